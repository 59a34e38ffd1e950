#include "parties.h"

#include "alternativeinitials.h"
#include "operationlog.h"
#include "operatorrights.h"
#include "serverlocks.h"
#include "tdemodm.h"
#include "transaction.h"

#include <QSqlQuery>

namespace Parties {

Saved save(TDemoDM &dm, const Party &party)
{
    Transaction tx(dm.db());
    OperatorRights::demandPresent(dm);
    // Inside a transaction, two workstations adding the same party take turns.
    ServerLocks::lockTask(dm, QStringLiteral("party:") + party.kind + QLatin1Char(':') + party.name);
    SqlStatement count = dm.statement(QStringLiteral("select count(*) as expr1001 from x_khmcb where khmc= :khmc and bz= :bz  "));
    count.bind(QStringLiteral("khmc"), party.name).bind(QStringLiteral("bz"), party.kind);
    if (count.scalar(QStringLiteral("expr1001")).toInt() != 0) {
        dm.statement(QStringLiteral("update x_khmcb set khdh= :khdh,khdz= :khdz where khmc= :khmc and bz= :bz "))
            .bind(QStringLiteral("khdh"), party.phone)
            .bind(QStringLiteral("khdz"), party.address)
            .bind(QStringLiteral("khmc"), party.name)
            .bind(QStringLiteral("bz"), party.kind)
            .run();
        AlternativeInitials::save(dm, party.name, party.alternatives);
        tx.commit();
        return Saved::Updated;
    }
    dm.statement(QStringLiteral("insert into x_khmcb(khmc,khdh,khdz,pyzjh,bz) values(:khmc,:khdh,:khdz,:pyzjh,:bz)"))
        .bind(QStringLiteral("khmc"), party.name)
        .bind(QStringLiteral("khdh"), party.phone)
        .bind(QStringLiteral("khdz"), party.address)
        .bind(QStringLiteral("pyzjh"), party.initials)
        .bind(QStringLiteral("bz"), party.kind)
        .run();
    AlternativeInitials::save(dm, party.name, party.alternatives);
    tx.commit();
    return Saved::Added;
}
Saved saveInList(TDemoDM &dm, const Party &party)
{
    OperatorRights::demand(dm, OperatorRights::Right::MasterLists);
    Transaction tx(dm.db());
    OperatorRights::demand(dm, OperatorRights::Right::MasterLists);
    const Saved saved = save(dm, party);
    tx.commit();
    return saved;
}


void modify(TDemoDM &dm, qint64 iid, const Party &party)
{
    OperatorRights::demand(dm, OperatorRights::Right::MasterLists);
    Transaction tx(dm.db());
    OperatorRights::demand(dm, OperatorRights::Right::MasterLists);
    dm.statement(QStringLiteral("update x_khmcb set khmc= :khmc,khdh= :khdh,khdz= :khdz,pyzjh= :pyzjh,bz= :bz  where iid= :iid "))
        .bind(QStringLiteral("khmc"), party.name)
        .bind(QStringLiteral("khdh"), party.phone)
        .bind(QStringLiteral("khdz"), party.address)
        .bind(QStringLiteral("pyzjh"), party.initials)
        .bind(QStringLiteral("bz"), party.kind)
        .bind(QStringLiteral("iid"), iid)
        .run();
    AlternativeInitials::save(dm, party.name, party.alternatives);
    tx.commit();
}

void remove(TDemoDM &dm, qint64 iid)
{
    OperatorRights::demand(dm, OperatorRights::Right::MasterLists);
    Transaction tx(dm.db());
    OperatorRights::demand(dm, OperatorRights::Right::MasterLists);
    SqlStatement del = dm.statement(QStringLiteral("delete from x_khmcb where iid= :iid returning khmc, bz"));
    del.bind(QStringLiteral("iid"), iid);
    QSqlQuery &row = del.exec();
    if (row.next()) {
        const QString what = row.value(0).toString() + QLatin1Char(' ') + row.value(1).toString();
        row.finish();
        OperationLog::append(dm, OperationLog::kDeleteParty, QString(), what);
    }
    tx.commit();
}

} // namespace Parties
