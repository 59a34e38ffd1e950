#include "worksheetreader.h"

#include "gbk.h"
#include "textconv.h"

#include <QFile>
#include <QHash>
#include <QMap>
#include <QStringDecoder>
#include <QtEndian>
#include <freexl.h>

namespace {

const QByteArray kCompoundFile = QByteArrayLiteral("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1");

// Cells gathered by (row, column), rows from 0, then laid out as a worksheet.
class Cells {
public:
    // An empty cell still widens its row: optional last columns left empty in
    // every row are columns of the file all the same.
    void put(int row, int column, const QString &text)
    {
        int &width = m_widths[row];
        width = std::max(width, column + 1);
        if (!text.trimmed().isEmpty())
            m_rows[row][column] = text;
    }
    Worksheet sheet() const
    {
        Worksheet w;
        for (auto r = m_rows.cbegin(); r != m_rows.cend(); ++r) {
            const int width = std::max(r->lastKey() + 1, m_widths.value(r.key()));
            QStringList cells(r->lastKey() + 1);
            for (auto c = r->cbegin(); c != r->cend(); ++c)
                cells[c.key()] = c.value();
            w.columns = std::max(w.columns, width);
            w.rows.append({ r.key() + 1, cells });
        }
        return w;
    }

private:
    QMap<int, QMap<int, QString>> m_rows;
    QHash<int, int> m_widths;
};

QString notAWorksheet(const QString &fileName)
{
    return QStringLiteral("文件“%1”不是能导入的工作表：请用本程序导出的 .xls 文件、Excel 97-2003 工作簿（.xls）或 .csv 文件。")
        .arg(fileName);
}

Worksheet fromCompoundFile(const QString &fileName)
{
    const void *handle = nullptr;
    const QByteArray path = QFile::encodeName(fileName);
    if (freexl_open(path.constData(), &handle) != FREEXL_OK) {
        if (handle)
            freexl_close(handle);
        throw WorksheetError(notAWorksheet(fileName));
    }
    struct Closer {
        const void *h;
        ~Closer() { freexl_close(h); }
    } closer { handle };
    unsigned int sheets = 0;
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK || sheets == 0
        || freexl_select_active_worksheet(handle, 0) != FREEXL_OK
        || freexl_worksheet_dimensions(handle, &rows, &columns) != FREEXL_OK)
        throw WorksheetError(notAWorksheet(fileName));
    Cells cells;
    for (unsigned int r = 0; r < rows; ++r) {
        for (unsigned short c = 0; c < columns; ++c) {
            FreeXL_CellValue v;
            if (freexl_get_cell_value(handle, r, c, &v) != FREEXL_OK)
                throw WorksheetError(QStringLiteral("文件“%1”第%2行不能读取。").arg(fileName).arg(r + 1));
            QString text;
            switch (v.type) {
            case FREEXL_CELL_INT:
                text = QString::number(v.value.int_value);
                break;
            case FREEXL_CELL_DOUBLE:
                text = TextConv::shortestText(v.value.double_value);
                break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
            case FREEXL_CELL_TIME:
                text = QString::fromUtf8(v.value.text_value);
                break;
            default:
                break;
            }
            cells.put(static_cast<int>(r), c, text);
        }
    }
    return cells.sheet();
}

} // namespace

namespace WorksheetReader {

Worksheet fromBiff2(const QByteArray &bytes)
{
    // Records: id (16 bits), length (16 bits), body. Cells start with row,
    // column and three attribute bytes.
    Cells cells;
    qsizetype at = 0;
    bool ended = false;
    while (at + 4 <= bytes.size() && !ended) {
        const quint16 id = qFromLittleEndian<quint16>(bytes.constData() + at);
        const quint16 length = qFromLittleEndian<quint16>(bytes.constData() + at + 2);
        if (at + 4 + length > bytes.size())
            throw WorksheetError(QStringLiteral("工作表文件不完整（在第%1字节处截断）。").arg(at));
        const char *body = bytes.constData() + at + 4;
        at += 4 + length;
        const auto row = [&] { return static_cast<int>(qFromLittleEndian<quint16>(body)); };
        const auto column = [&] { return static_cast<int>(qFromLittleEndian<quint16>(body + 2)); };
        switch (id) {
        case 0x0002: // INTEGER
            if (length >= 9)
                cells.put(row(), column(), QString::number(qFromLittleEndian<quint16>(body + 7)));
            break;
        case 0x0003: // NUMBER
            if (length >= 15)
                cells.put(row(), column(), TextConv::shortestText(qFromLittleEndian<double>(body + 7)));
            break;
        case 0x0004: { // LABEL: a length byte, then the text
            if (length < 8)
                break;
            const int size = std::min<int>(static_cast<unsigned char>(body[7]), length - 8);
            cells.put(row(), column(), Gbk::decode(QByteArray(body + 8, size)));
            break;
        }
        case 0x0006: // FORMULA: its last value, a number
            if (length >= 15)
                cells.put(row(), column(), TextConv::shortestText(qFromLittleEndian<double>(body + 7)));
            break;
        case 0x000A: // EOF
            ended = true;
            break;
        default:
            break;
        }
    }
    // A file cut off between two records would give part of its rows.
    if (!ended)
        throw WorksheetError(QStringLiteral("工作表文件不完整（缺少结束标记，文件可能只复制了一部分），没有导入任何数据。"));
    return cells.sheet();
}

Worksheet fromCsv(const QByteArray &bytes)
{
    QByteArray data = bytes;
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(data);
    if (utf8.hasError())
        text = Gbk::decode(data);
    // A sheet saved with tabs has no commas on its first line.
    const QString firstLine = text.section(QLatin1Char('\n'), 0, 0);
    const QChar separator = !firstLine.contains(QLatin1Char(',')) && firstLine.contains(QLatin1Char('\t'))
        ? QLatin1Char('\t')
        : QLatin1Char(',');
    Cells cells;
    int row = 0;
    int column = 0;
    QString cell;
    bool quoted = false;
    int line = 1;        // the line of the file, from 1
    int quoteLine = 0;   // where the open quote began
    // A quote that never closes, or closes where the cell does not end, would
    // swallow the lines after it into one cell: the file is refused instead.
    const auto unpaired = [](int at) {
        return WorksheetError(QStringLiteral("文件第%1行的引号（\"）没有配对，这一行以后的内容会被当成一个单元格。"
                                             "请改正这一行后再导入，没有导入任何数据。")
                                  .arg(at));
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        if (ch == QLatin1Char('\n') || (ch == QLatin1Char('\r') && (i + 1 >= text.size() || text.at(i + 1) != QLatin1Char('\n'))))
            ++line;
        if (quoted) {
            if (ch == QLatin1Char('"')) {
                if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                    cell += ch;
                    ++i;
                } else {
                    quoted = false;
                    qsizetype next = i + 1;
                    while (next < text.size() && text.at(next) == QLatin1Char(' '))
                        ++next;
                    if (next < text.size() && text.at(next) != separator && text.at(next) != QLatin1Char('\n')
                        && text.at(next) != QLatin1Char('\r'))
                        throw unpaired(quoteLine);
                    i = next - 1;
                }
            } else {
                cell += ch;
            }
        } else if (ch == QLatin1Char('"') && cell.isEmpty()) {
            quoted = true;
            quoteLine = line;
        } else if (ch == separator) {
            cells.put(row, column++, cell);
            cell.clear();
        } else if (ch == QLatin1Char('\n') || ch == QLatin1Char('\r')) {
            if (ch == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n')) {
                ++i;
                ++line;
            }
            cells.put(row++, column, cell);
            column = 0;
            cell.clear();
        } else {
            cell += ch;
        }
    }
    if (quoted)
        throw unpaired(quoteLine);
    cells.put(row, column, cell);
    return cells.sheet();
}

Worksheet read(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw WorksheetError(QStringLiteral("文件“%1”不能打开：%2").arg(fileName, file.errorString()));
    const QByteArray head = file.peek(8);
    if (head.startsWith(kCompoundFile))
        return fromCompoundFile(fileName);
    const QByteArray bytes = file.readAll();
    if (bytes.size() >= 4 && bytes.startsWith(QByteArrayLiteral("\x09\x00")))
        return fromBiff2(bytes);
    // Text with no NUL bytes is read as comma-separated, whatever the name says: a
    // workbook (.xlsx, a zip) or any other binary file named .csv is not.
    if (bytes.contains('\0') || bytes.startsWith("PK\x03\x04"))
        throw WorksheetError(notAWorksheet(fileName));
    return fromCsv(bytes);
}

} // namespace WorksheetReader
