/*
 * Answers whether an operator may do something, using the x_czyqx rows keyed by the trimmed staff
 * number with each right's display name as qx, and writes those rows. Every question goes through
 * has(), which settles the super user first, then checks that the operator is still in zgxxb, and
 * then reads the yx flag, share-locking what it reads inside a server transaction. demand() and
 * demandPresent() turn a negative answer into a logged refusal and an exception. set(),
 * inheritFromMaker() and forget() are the writers, and keep() updates each right's row in place or
 * inserts it.
 */
#include "operatorrights.h"

#include "operationlog.h"
#include "tdemodm.h"
#include "transaction.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace OperatorRights {

namespace {

    // Pairs each right with the name stored in x_czyqx.qx and shown to the operator; the order of
    // kNames is the order all() returns.
    struct Named {
        Right right;
        const char *name;
    };
    // A right added here is had by new operators as their maker has it, and
    // by existing ones only once an upgrade step writes their rows for it.
    const Named kNames[] = {
        { Right::PurchasePrices, "查看进价" },
        { Right::ChangeBills, "修改删除单据" },
        { Right::Bookings, "收付款登记" },
        { Right::StockCounts, "盘点与期初" },
        { Right::MasterLists, "编辑单位商品" },
        { Right::Staff, "管理职员" },
        { Right::ClearBills, "清除单据" },
        { Right::Backup, "数据备份" },
        { Right::Quality, "质量管理" },
        { Right::Inspection, "验收" },
    };

    // The key under which rows are written and read in x_czyqx: only surrounding spaces are
    // removed, and letter case is kept.
    QString key(const QString &number)
    {
        return number.trimmed();
    }

    // Inside a transaction on a server: the rows read stay share-locked until
    // it ends.
    QString lockedRead(TDemoDM &dm)
    {
        // Appended to the end of a select, so callers must put it last in their statement; outside
        // a transaction, or off a server, it adds nothing.
        return dm.onServer() && Transaction::isOpen(dm.db()) ? QStringLiteral(" for share") : QString();
    }

    // Notes a refused attempt: at once, or when the transaction around it has
    // ended (its own work rolled back, the note kept).
    void noteRefusal(TDemoDM &dm, const QString &billNumber, const QString &details)
    {
        // The operator is read now and copied into the deferred call, so the note names whoever
        // was current at the refusal; only the module is held by pointer, so it must outlive that
        // transaction.
        const QString number = dm.operatorNumber();
        const QString operatorName = dm.operatorName();
        TDemoDM *module = &dm;
        Transaction::afterwards(dm.db(), [=] {
            OperationLog::noteFor(*module, number, operatorName, OperationLog::kRefused, billNumber, details);
        });
    }

} // namespace

const QList<Right> &all()
{
    // Built once on first use from kNames, so a right missing from kNames is also missing here and
    // from everything that loops over all().
    static const QList<Right> rights = [] {
        QList<Right> out;
        for (const Named &n : kNames)
            out << n.right;
        return out;
    }();
    return rights;
}

QString name(Right right)
{
    // A linear search; a right with no entry gets an empty name.
    for (const Named &n : kNames) {
        if (n.right == right)
            return QString::fromUtf8(n.name);
    }
    return {};
}

bool isSuperUser(const QString &number)
{
    // Only surrounding spaces and letter case are ignored here.
    return number.trimmed().toUpper() == QLatin1String("005");
}

bool exists(TDemoDM &dm, const QString &number)
{
    // The super user needs no zgxxb row.
    if (isSuperUser(number))
        return true;
    SqlStatement q = dm.statement(QStringLiteral("select iid from zgxxb where py= :py") + lockedRead(dm));
    q.bind(QStringLiteral("py"), number);
    // A valid iid means a row with this py was found.
    return q.scalar(QStringLiteral("iid")).isValid();
}

bool has(TDemoDM &dm, const QString &number, Right right)
{
    if (isSuperUser(number))
        return true;
    // Checked first, so an operator removed from zgxxb reads as having no rights even while their
    // x_czyqx rows remain.
    if (!exists(dm, number))
        return false;
    SqlStatement q = dm.statement(QStringLiteral("select yx from x_czyqx where py= :py and qx= :qx ") + lockedRead(dm));
    q.bind(QStringLiteral("py"), key(number)).bind(QStringLiteral("qx"), name(right));
    // Only a yx of exactly "Y" grants; "N", any other value or a missing row refuses.
    return q.scalar(QStringLiteral("yx")).toString() == QLatin1String("Y");
}

bool has(TDemoDM &dm, Right right)
{
    return has(dm, dm.operatorNumber(), right);
}

// Each right costs has() an existence check plus its own query, so with ten rights this runs up to
// twenty statements.
QList<Right> granted(TDemoDM &dm, const QString &number)
{
    QList<Right> out;
    for (Right r : all()) {
        if (has(dm, number, r))
            out << r;
    }
    return out;
}

QString billLineColumns(TDemoDM &dm, const QString &table)
{
    // With the right, every column comes back unchanged.
    if (has(dm, Right::PurchasePrices))
        return QStringLiteral("*");
    // The column names come from the table as it is now, so a column not named below passes
    // through unchanged.
    const QSqlRecord columns = dm.db().record(table);
    QStringList out;
    for (int i = 0; i < columns.count(); ++i) {
        const QString column = columns.fieldName(i);
        // For columns x, jhdj and dj the list reads "x,null as jhdj,case when djlx='入库单' then null
        // else dj end as dj"; the aliases keep the original column names.
        if (column == QLatin1String("jhdj"))
            out << QStringLiteral("null as jhdj");
        else if (column == QLatin1String("dj") || column == QLatin1String("je"))
            out << QStringLiteral("case when djlx='入库单' then null else %1 end as %1").arg(column);
        else
            out << column;
    }
    return out.join(QLatin1Char(','));
}

QString billLineAmount(TDemoDM &dm)
{
    // Hides je exactly as billLineColumns() does, so the totals agree with what the lines show.
    return has(dm, Right::PurchasePrices) ? QStringLiteral("je") : QStringLiteral("case when djlx='入库单' then null else je end");
}

QString refusal(Right right)
{
    return QStringLiteral("您没有“%1”权限，不能进行此操作！").arg(name(right));
}

Removed::Removed()
    : QuvoError(kRemoved)
{
}

void demandPresent(TDemoDM &dm, const QString &billNumber)
{
    // Looks up the operator by the number they logged in with.
    if (exists(dm, dm.operatorNumber()))
        return;
    noteRefusal(dm, billNumber, QStringLiteral("操作员已被删除"));
    throw Removed();
}

void demand(TDemoDM &dm, Right right, const QString &billNumber, const QString &said)
{
    // Presence is checked first, so a removed operator gets Removed, not Missing, even for a right
    // they once had.
    demandPresent(dm, billNumber);
    if (has(dm, right))
        return;
    noteRefusal(dm, billNumber, QStringLiteral("缺少权限：") + name(right));
    throw Missing(right, said);
}

namespace {

    // What is kept for operator `number`: exactly `rights`, a row for each
    // right. Rows are changed in place, so an operation waiting for one of them
    // on a server reads its new value.
    void keep(TDemoDM &dm, const QString &number, const QList<Right> &rights)
    {
        // Every right in all() gets a row, Y or N, including those not listed in rights.
        for (Right r : all()) {
            const QString yx = rights.contains(r) ? QStringLiteral("Y") : QStringLiteral("N");
            SqlStatement update = dm.statement(QStringLiteral("update x_czyqx set yx= :yx where py= :py and qx= :qx"));
            update.bind(QStringLiteral("yx"), yx).bind(QStringLiteral("py"), key(number)).bind(QStringLiteral("qx"), name(r));
            // An existing row is updated in place, and a row is inserted only when the update
            // matched none.
            if (update.changed() > 0)
                continue;
            if (dm.statement(QStringLiteral("insert into x_czyqx(py,qx,yx) values(:py,:qx,:yx)"))
                    .bind(QStringLiteral("py"), key(number))
                    .bind(QStringLiteral("qx"), name(r))
                    .bind(QStringLiteral("yx"), yx)
                    .changed()
                != 1)
                throw DatabaseError(QStringLiteral("操作员%1的权限没有保存").arg(key(number)));
        }
    }

} // namespace

void inheritFromMaker(TDemoDM &dm, const QString &number)
{
    // Reads the maker's rights through has(), so the super user as maker passes on every right.
    keep(dm, number, granted(dm, dm.operatorNumber()));
}

void set(TDemoDM &dm, const QString &number, const QList<Right> &rights)
{
    if (!isSuperUser(dm.operatorNumber()))
        throw QuvoError(QStringLiteral("您不是005操作员不能使用本功能！"));
    if (isSuperUser(number))
        throw QuvoError(QStringLiteral("系统超级用户拥有全部权限，不能修改！"));
    // The rights change and its log entry share one transaction, so neither is kept without the
    // other.
    Transaction tx(dm.db());
    // Read before keep() overwrites it, so the log can say what changed.
    const QList<Right> before = granted(dm, number);
    keep(dm, number, rights);
    QStringList given, taken;
    for (Right r : all()) {
        const bool on = rights.contains(r);
        if (on && !before.contains(r))
            given << name(r);
        if (!on && before.contains(r))
            taken << name(r);
    }
    // For operator 12 gaining 验收 and losing 清除单据 the text reads "操作员12；授予：验收；收回：清除单据"; with no
    // difference it ends in "未变".
    QStringList details { QStringLiteral("操作员%1").arg(key(number)) };
    if (!given.isEmpty())
        details << QStringLiteral("授予：") + given.join(QChar(0x3001));
    if (!taken.isEmpty())
        details << QStringLiteral("收回：") + taken.join(QChar(0x3001));
    if (given.isEmpty() && taken.isEmpty())
        details << QStringLiteral("未变");
    OperationLog::append(dm, OperationLog::kRights, QString(), details.join(QStringLiteral("；")));
    tx.commit();
}

void forget(TDemoDM &dm, const QString &number)
{
    // Removes every row of the number, whatever right each names.
    dm.statement(QStringLiteral("delete from x_czyqx where py= :py ")).bind(QStringLiteral("py"), key(number)).run();
}

} // namespace OperatorRights
