#include "imports.h"

#include "catalogue.h"
#include "operationlog.h"
#include "operatorrights.h"
#include "parties.h"
#include "pinyin.h"
#include "progress.h"
#include "qualifications.h"
#include "serverlocks.h"
#include "tdemodm.h"
#include "transaction.h"
#include "worksheetreader.h"

#include <QRegularExpression>
#include <functional>

namespace {

const QStringList kPartyTitles = { QStringLiteral("客户名称"), QStringLiteral("供应商名称") };
const QStringList kProductTitles = { QStringLiteral("商品名称") };
constexpr int kPartyColumns = 5;
constexpr int kProductColumns = 11; // and the device identifier, when the file has it

bool isNumber(const QString &text)
{
    bool ok = false;
    text.trimmed().toDouble(&ok);
    return ok;
}

// A first row of titles, ours or another program's: text where a data row
// holds numbers.
using TitleRule = std::function<bool(const QStringList &cells)>;

bool isPartyTitle(const QStringList &c)
{
    const QString phone = c.value(2).trimmed();
    const QString kind = c.value(4).trimmed();
    const bool phoneWithoutDigits = !phone.isEmpty() && !phone.contains(QRegularExpression(QStringLiteral("\\d")));
    return kPartyTitles.contains(c.value(0).trimmed()) || phoneWithoutDigits
        || (!kind.isEmpty() && kind != Parties::customer && kind != Parties::supplier);
}

bool isProductTitle(const QStringList &c)
{
    const auto notNumber = [&c](int i) { return !c.value(i).trimmed().isEmpty() && !isNumber(c.value(i)); };
    return kProductTitles.contains(c.value(0).trimmed()) || notNumber(4) || notNumber(5);
}

// Runs `row` over the data rows in one transaction. `row` returns true for
// an added row, false for an updated one, and throws what stops the import.
Imports::Result each(TDemoDM &dm, const Worksheet &sheet, int columns, const TitleRule &isTitle, const QString &what,
    Progress &progress,
    const std::function<bool(const QStringList &)> &row)
{
    OperatorRights::demand(dm, OperatorRights::Right::MasterLists);
    QList<WorksheetRow> rows = sheet.rows;
    if (!rows.isEmpty() && isTitle(rows.first().cells))
        rows.removeFirst();
    if (rows.isEmpty())
        throw WorksheetError(QStringLiteral("文件中没有可导入的数据。"));
    if (sheet.columns < columns)
        throw WorksheetError(
            QStringLiteral("文件只有%1列，导入需要%2列（与“导出Excel”的列相同）。").arg(sheet.columns).arg(columns));
    Imports::Result result;
    Transaction tx(dm.db());
    OperatorRights::demand(dm, OperatorRights::Right::MasterLists);
    // Two imports from two workstations run one after the other.
    ServerLocks::lockTask(dm, QStringLiteral("import"));
    progress.setRange(rows.size());
    progress.setValue(0);
    qint64 done = 0;
    for (const WorksheetRow &r : rows) {
        QStringList cells = r.cells;
        while (cells.size() < columns)
            cells.append(QString());
        try {
            (row(cells) ? result.added : result.updated)++;
        } catch (const QuvoError &e) {
            throw WorksheetError(QStringLiteral("第%1行：%2\n没有导入任何数据。").arg(r.number).arg(e.message()));
        }
        progress.setValue(++done);
    }
    OperationLog::append(dm, OperationLog::kImport, QString(),
        QStringLiteral("%1：新增%2条，更新%3条").arg(what).arg(result.added).arg(result.updated));
    tx.commit();
    return result;
}

} // namespace

namespace Imports {

Result parties(TDemoDM &dm, const Worksheet &sheet, const QString &kind, Progress &progress)
{
    return each(dm, sheet, kPartyColumns, isPartyTitle, QStringLiteral("客户信息"), progress, [&dm, &kind](const QStringList &c) {
        Parties::Party p { c[0], c[1], c[2], c[3], c[4].trimmed(), {} };
        if (p.name.trimmed().isEmpty())
            throw WorksheetError(QStringLiteral("客户名称不能为空！"));
        if (p.kind.isEmpty())
            p.kind = kind;
        if (p.kind != Parties::customer && p.kind != Parties::supplier)
            throw WorksheetError(QStringLiteral("类别“%1”应是“客户”或“供应商”。").arg(p.kind));
        if (p.initials.isEmpty())
            p.initials = Pinyin::initials(p.name);
        p.alternatives = Pinyin::alternativeInitials(p.name);
        const bool added = Parties::save(dm, p) == Parties::Saved::Added;
        Qualifications::importCells(dm, Qualifications::Owner::party(p.name, p.kind), c.mid(kPartyColumns));
        return added;
    });
}

Result products(TDemoDM &dm, const Worksheet &sheet, Progress &progress)
{
    return each(dm, sheet, kProductColumns, isProductTitle, QStringLiteral("商品信息"), progress, [&dm](const QStringList &c) {
        Catalogue::Product p;
        p.name = c[0];
        p.initials = c[1];
        p.spec = c[2];
        p.unit = c[3];
        p.salePrice = c[4].trimmed();
        p.purchasePrice = c[5].trimmed();
        p.batch = c[6];
        p.expiry = c[7];
        p.approval = c[8];
        p.maker = c[9];
        p.productionDate = c[10];
        p.udi = c.value(11);
        const Catalogue::Field missing = Catalogue::firstMissing(p);
        if (missing != Catalogue::Field::None)
            throw WorksheetError(Catalogue::missingMessage(missing));
        const bool added = Catalogue::save(dm, p, Catalogue::Initials::AsGiven) == Catalogue::Saved::Added;
        Qualifications::importCells(dm, Qualifications::Owner::product(p.name, p.spec), c.mid(kProductColumns + 1));
        return added;
    });
}

QString summary(const Result &result)
{
    return QStringLiteral("导入完成：新增%1条，更新%2条。").arg(result.added).arg(result.updated);
}

} // namespace Imports
