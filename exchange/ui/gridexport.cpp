#include "gridexport.h"

#include "busycursor.h"
#include "gridcolumns.h"
#include "progresswindow.h"
#include "prompter.h"
#include "seams.h"
#include "xlswriter.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QTableView>
#include <future>
#include <xlsxwriter.h>

namespace {

constexpr int kMaxDataRows = 65535; // the 16-bit row field, less the title row

struct Column {
    int position; // visual position in the grid, hidden columns counted
    int logical;
    QString title;
};

QList<Column> visibleColumns(const QTableView *grid)
{
    QList<Column> columns;
    const QHeaderView *header = grid->horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (header->isSectionHidden(logical))
            continue;
        columns.append({ visual, logical, gridTitle(grid, logical) });
    }
    return columns;
}

// Rows of a lazily fetching model, fetched until there are more than `limit`:
// a list of years is never read whole only to be refused.
int fetchBeyond(QAbstractItemModel *model, int limit)
{
    while (model->rowCount() <= limit && model->canFetchMore(QModelIndex()))
        model->fetchMore(QModelIndex());
    return model->rowCount();
}

bool isInteger(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

bool isNumber(const QVariant &v)
{
    return v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float;
}

void writeXlsCell(XlsFile &xls, int row, int column, const QVariant &v)
{
    if (isInteger(v))
        XlsWriteInteger(xls, row, column, v.isNull() ? 0 : v.toLongLong());
    else if (isNumber(v))
        XlsWriteNumber(xls, row, column, v.isNull() ? 0.0 : v.toDouble());
    else
        XlsWriteLabel(xls, row, column, v.isNull() ? QString() : v.toString());
}

} // namespace

namespace GridExport {

bool toXls(QTableView *grid, Prompter &prompter)
{
    QAbstractItemModel *model = grid->model();
    if (!model)
        return false;
    const int rows = fetchBeyond(model, kMaxDataRows);
    if (rows == 0)
        return false;
    if (rows > kMaxDataRows) {
        prompter.warn(
            QStringLiteral("需要导出的数据超过%1行，.xls文件最多只能容纳%1行数据，请缩小查询范围后再导出！").arg(kMaxDataRows));
        return false;
    }
    QString file = FileDialogs::instance().saveFile(grid, QString(), QString(), QStringLiteral("Excel 97-2003 工作簿 (*.xls)"));
    if (file.isEmpty())
        return false;
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".xls");

    bool written = false;
    QString reason;
    {
        BusyCursor busy;
        std::unique_ptr<XlsFile> xls = XlsCreate(file);
        if (!xls->file.isOpen()) {
            reason = xls->error();
        } else {
            XlsWriteFormat(*xls, QStringLiteral("yyyy-mm-dd hh:mm:ss"));
            const QList<Column> columns = visibleColumns(grid);
            grid->setUpdatesEnabled(false);
            for (const Column &c : columns)
                XlsWriteLabel(*xls, 0, c.position, c.title);
            ProgressWindow progress(grid, QStringLiteral("导出Excel"), QStringLiteral("正在导出数据，请稍候……"));
            progress.setRange(rows);
            for (int r = 0; r < rows && !xls->failed; ++r) {
                for (const Column &c : columns)
                    writeXlsCell(*xls, r + 1, c.position, model->data(model->index(r, c.logical), Qt::EditRole));
                progress.setValue(r + 1);
            }
            grid->setCurrentIndex(model->index(0, grid->horizontalHeader()->logicalIndex(0)));
            grid->setUpdatesEnabled(true);
            written = XlsClose(*xls);
            if (!written)
                reason = xls->error();
        }
    }
    if (!written) {
        prompter.warn(QStringLiteral("数据导出失败：%1\n%2").arg(QDir::toNativeSeparators(file), reason));
        return false;
    }
    prompter.info(QStringLiteral("数据导出完毕！\n文件：%1").arg(QDir::toNativeSeparators(file)));
    DesktopLauncher::instance().open(QFileInfo(file).absolutePath());
    return true;
}

QString noApplicationMessage(const QString &file)
{
    return QStringLiteral(
        "数据已导出到：%1\n但无法调用Excel打开它（没有安装Excel、WPS或其他能打开.xlsx文件的软件）。文件已保留，请另行打开。")
        .arg(QDir::toNativeSeparators(file));
}

bool toWorkbook(QTableView *grid, Prompter &prompter)
{
    QAbstractItemModel *model = grid->model();
    if (!model)
        return false;
    const int rows = std::min(fetchBeyond(model, kMaxDataRows + 1), kMaxDataRows + 2);
    if (rows > kMaxDataRows + 1 && !prompter.ask(QStringLiteral("需要导出的数据过大，Excel最大只能容纳65536行,是否还要继续？")))
        return false;
    QString file = FileDialogs::instance().saveFile(grid, QString(), QString(), QStringLiteral("Excel文件(*.xlsx)"));
    if (file.isEmpty())
        return false;
    if (QFileInfo::exists(file)) {
        if (!prompter.ask(QStringLiteral("该文件已经存在，要覆盖吗？")))
            return false;
        QFile::remove(file);
    }
    if (!file.endsWith(QLatin1String(".xlsx")))
        file += QStringLiteral(".xlsx");

    lxw_error result = LXW_NO_ERROR;
    {
        BusyCursor busy;
        const QByteArray path = QFile::encodeName(file);
        // Rows are written in order: stream them instead of keeping the sheet in memory.
        lxw_workbook_options options {};
        options.constant_memory = LXW_TRUE;
        lxw_workbook *book = workbook_new_opt(path.constData(), &options);
        if (!book) {
            result = LXW_ERROR_CREATING_XLSX_FILE;
        } else {
            lxw_worksheet *sheet = workbook_add_worksheet(book, nullptr);
            lxw_format *bold = workbook_add_format(book);
            format_set_bold(bold);
            const QList<Column> columns = visibleColumns(grid);
            for (qsizetype c = 0; c < columns.size(); ++c)
                worksheet_write_string(sheet, 0, static_cast<lxw_col_t>(c), columns[c].title.toUtf8().constData(), bold);
            grid->setUpdatesEnabled(false);
            const int dataRows = std::min(rows, kMaxDataRows);
            ProgressWindow progress(grid, QStringLiteral("导出Excel"), QStringLiteral("正在导出数据，请稍候……"));
            progress.setRange(dataRows + 1);
            for (int r = 0; r < dataRows; ++r) {
                for (qsizetype c = 0; c < columns.size(); ++c) {
                    const QVariant v = model->data(model->index(r, columns[c].logical), Qt::EditRole);
                    const auto row = static_cast<lxw_row_t>(r + 1);
                    const auto col = static_cast<lxw_col_t>(c);
                    if (v.isNull() || !v.isValid())
                        continue;
                    if (isInteger(v) || isNumber(v))
                        worksheet_write_number(sheet, row, col, v.toDouble(), nullptr);
                    else
                        worksheet_write_string(sheet, row, col, v.toString().toUtf8().constData(), nullptr);
                }
                progress.setValue(r + 1);
            }
            grid->setUpdatesEnabled(true);
            // Closing zips the sheet, seconds for a full one: on a thread of its own
            // while the window stays painted; the last step of the bar.
            auto closed = std::async(std::launch::async, [book] { return workbook_close(book); });
            while (closed.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready)
                progress.pulse();
            result = closed.get();
            progress.setValue(dataRows + 1);
        }
    }
    if (result != LXW_NO_ERROR) {
        QFile::remove(file);
        prompter.warn(
            QStringLiteral("数据导出失败：%1\n%2").arg(QDir::toNativeSeparators(file), QString::fromUtf8(lxw_strerror(result))));
        return false;
    }
    // The file is written either way: say where when nothing can open it.
    if (!DesktopLauncher::instance().open(file))
        prompter.warn(noApplicationMessage(file));
    return true;
}

} // namespace GridExport
