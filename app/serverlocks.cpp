#include "serverlocks.h"

#include "errors.h"
#include "sqldialect.h"
#include "tdemodm.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

bool onServer(TDemoDM &dm)
{
    return SqlDialect::engineOf(dm.db()) == SqlDialect::Engine::PostgreSQL;
}

} // namespace

namespace ServerLocks {

void lockBill(TDemoDM &dm, const QString &billNumber)
{
    if (!onServer(dm))
        return;
    // Shared among the bill writes, exclusive for clearing: a clearing waits
    // for the writes under way, and a write that comes later waits for the
    // clearing, before either reads what the other changes.
    dm.statement(QStringLiteral("select pg_advisory_xact_lock_shared(hashtext('quvo-task'), hashtext('bills'))")).run();
    dm.statement(QStringLiteral("select pg_advisory_xact_lock(hashtext(:djh))")).bind(QStringLiteral("djh"), billNumber).run();
}

void lockTask(TDemoDM &dm, const QString &task)
{
    if (onServer(dm))
        dm.statement(QStringLiteral("select pg_advisory_xact_lock(hashtext('quvo-task'), hashtext(:task))"))
            .bind(QStringLiteral("task"), task)
            .run();
}

void lockAllBills(TDemoDM &dm)
{
    // In the order a save touches them: lines, then headers.
    if (!onServer(dm))
        return;
    // Every bill write under way ends first (each holds this shared, lockBill).
    dm.statement(QStringLiteral("select pg_advisory_xact_lock(hashtext('quvo-task'), hashtext('bills'))")).run();
    // Not a statement the server prepares: run as it stands.
    QSqlQuery lock(dm.db());
    if (!lock.exec(QStringLiteral("lock table x_djmxb, x_djhzb in share row exclusive mode")))
        throw DatabaseError(databaseMessage(lock.lastError()), lock.lastError().nativeErrorCode());
}

QString forUpdate(TDemoDM &dm)
{
    return onServer(dm) ? QStringLiteral(" for update") : QString();
}

void lockStockOfBill(TDemoDM &dm, const QString &billNumber)
{
    if (!onServer(dm))
        return;
    dm.statement(QStringLiteral(
                     "select s.sl from x_jxcb s where exists (select 1 from x_djmxb d where d.djh= :djh and d.spmc=s.spmc "
                     "and d.xhgg=s.xhgg and d.ph=s.ph and d.yxrq=s.yxrq and d.zl=s.pzwj and d.sccj=s.sccj and d.scrq=s.scrq) "
                     "or exists (select 1 from x_djmxlsb d where d.spmc=s.spmc and d.xhgg=s.xhgg and d.ph=s.ph and "
                     "d.yxrq=s.yxrq and d.zl=s.pzwj and d.sccj=s.sccj and d.scrq=s.scrq) "
                     "order by s.spmc, s.xhgg, s.ph, s.yxrq, s.pzwj, s.sccj, s.scrq for update of s"))
        .bind(QStringLiteral("djh"), billNumber)
        .run();
}

} // namespace ServerLocks
