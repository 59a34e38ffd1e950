#include "serverlocks.h"

#include "errors.h"
#include "namedquery.h"
#include "tdemodm.h"

#include <QSqlError>
#include <QSqlQuery>

namespace ServerLocks {

namespace {

// Shared among the bill writes, exclusive for clearing: a clearing waits for
// the writes under way, and a write that comes later waits for the clearing,
// before either reads what the other changes.
void lockAgainstClearing(TDemoDM &dm)
{
    dm.statement(QStringLiteral("select pg_advisory_xact_lock_shared(hashtext('quvo-task'), hashtext('bills'))")).runLater();
}

} // namespace

void lockBill(TDemoDM &dm, const QString &billNumber)
{
    if (!dm.onServer())
        return;
    lockAgainstClearing(dm);
    dm.statement(QStringLiteral("select pg_advisory_xact_lock(hashtext(:djh))")).bind(QStringLiteral("djh"), billNumber).runLater();
}

bool tryLockBill(TDemoDM &dm, const QString &billNumber)
{
    if (!dm.onServer())
        return true;
    lockAgainstClearing(dm);
    SqlStatement st = dm.statement(QStringLiteral("select pg_try_advisory_xact_lock(hashtext(:djh))"));
    st.bind(QStringLiteral("djh"), billNumber);
    return st.scalar().toBool();
}

bool tryLockReceipt(TDemoDM &dm, const QString &zddh)
{
    if (!dm.onServer())
        return true;
    SqlStatement st = dm.statement(QStringLiteral("select pg_try_advisory_xact_lock(hashtext('quvo-receipt'), hashtext(:zddh))"));
    st.bind(QStringLiteral("zddh"), zddh);
    return st.scalar().toBool();
}

void lockTask(TDemoDM &dm, const QString &task)
{
    if (dm.onServer())
        dm.statement(QStringLiteral("select pg_advisory_xact_lock(hashtext('quvo-task'), hashtext(:task))"))
            .bind(QStringLiteral("task"), task)
            .run();
}

void lockAllBills(TDemoDM &dm)
{
    // In the order a save touches them: lines, then headers.
    if (!dm.onServer())
        return;
    // Every bill write under way ends first (each holds this shared, lockBill).
    dm.statement(QStringLiteral("select pg_advisory_xact_lock(hashtext('quvo-task'), hashtext('bills'))")).run();
    // Run as it stands, after anything of the transaction still waiting to be sent.
    QSqlQuery lock(dm.db());
    WaitingStatements::execAfter(lock, QStringLiteral("lock table x_djmxb, x_djhzb in share row exclusive mode"));
}

QString forUpdate(TDemoDM &dm)
{
    return dm.onServer() ? QStringLiteral(" for update") : QString();
}

} // namespace ServerLocks
