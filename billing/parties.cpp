#include "parties.h"

#include "alternativeinitialstable.h"
#include "operationlog.h"
#include "operatorrights.h"
#include "serverlocks.h"
#include "tdemodm.h"
#include "transaction.h"

#include <QSqlQuery>
#include <QStringList>
#include <functional>

namespace Parties {

namespace {

    // The party's row as it stands (name, phone, address, initials, kind);
    // empty when there is none.
    QStringList rowOf(TDemoDM &dm, const QString &condition, const std::function<void(SqlStatement &)> &bind)
    {
        SqlStatement st = dm.statement(QStringLiteral("select khmc, khdh, khdz, pyzjh, bz from x_khmcb where ") + condition);
        bind(st);
        QSqlQuery &q = st.exec();
        QStringList row;
        if (q.next()) {
            for (int i = 0; i < 5; ++i)
                row << q.value(i).toString();
        }
        return row;
    }

    // A party added, or each field of one changed before → after; nothing when
    // nothing changed.
    void logParty(TDemoDM &dm, const QStringList &before, const Party &party)
    {
        const QStringList after { party.name, party.phone, party.address, party.initials, party.kind };
        if (before.isEmpty()) {
            OperationLog::append(dm, OperationLog::kPartySave, QString(),
                QStringLiteral("新增单位：%1（%2） 电话%3 地址%4").arg(party.name, party.kind, party.phone, party.address));
            return;
        }
        static const char *const captions[] = { "名称", "电话", "地址", "拼音助记符", "类别" };
        QStringList changed;
        for (int i = 0; i < 5; ++i) {
            // An empty text is kept as it was where the caller gives none (initials on a save).
            if (before.at(i) != after.at(i) && !(i == 3 && after.at(i).isEmpty()))
                changed << QString::fromUtf8(captions[i]) + OperationLog::change(before.at(i), after.at(i));
        }
        if (!changed.isEmpty())
            OperationLog::append(dm, OperationLog::kPartySave, QString(),
                QStringLiteral("修改单位：%1（%2） ").arg(before.at(0), before.at(4)) + changed.join(QLatin1Char(' ')));
    }

} // namespace

Saved save(TDemoDM &dm, const Party &party)
{
    Transaction tx(dm.db());
    OperatorRights::demandPresent(dm);
    // Inside a transaction, two workstations adding the same party take turns.
    ServerLocks::lockTask(dm, QStringLiteral("party:") + party.kind + QLatin1Char(':') + party.name);
    SqlStatement count = dm.statement(QStringLiteral("select count(*) as expr1001 from x_khmcb where khmc= :khmc and bz= :bz  "));
    count.bind(QStringLiteral("khmc"), party.name).bind(QStringLiteral("bz"), party.kind);
    const QStringList before = rowOf(dm, QStringLiteral("khmc= :khmc and bz= :bz"), [&party](SqlStatement &st) {
        st.bind(QStringLiteral("khmc"), party.name).bind(QStringLiteral("bz"), party.kind);
    });
    if (count.scalar(QStringLiteral("expr1001")).toInt() != 0) {
        dm.statement(QStringLiteral("update x_khmcb set khdh= :khdh,khdz= :khdz where khmc= :khmc and bz= :bz "))
            .bind(QStringLiteral("khdh"), party.phone)
            .bind(QStringLiteral("khdz"), party.address)
            .bind(QStringLiteral("khmc"), party.name)
            .bind(QStringLiteral("bz"), party.kind)
            .run();
        AlternativeInitialsTable::save(dm, party.name, party.alternatives);
        // A save keeps the initials the party has.
        Party saved = party;
        saved.initials = before.value(3);
        logParty(dm, before, saved);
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
    AlternativeInitialsTable::save(dm, party.name, party.alternatives);
    logParty(dm, {}, party);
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
    const QStringList before
        = rowOf(dm, QStringLiteral("iid= :iid"), [iid](SqlStatement &st) { st.bind(QStringLiteral("iid"), iid); });
    dm.statement(QStringLiteral("update x_khmcb set khmc= :khmc,khdh= :khdh,khdz= :khdz,pyzjh= :pyzjh,bz= :bz  where iid= :iid "))
        .bind(QStringLiteral("khmc"), party.name)
        .bind(QStringLiteral("khdh"), party.phone)
        .bind(QStringLiteral("khdz"), party.address)
        .bind(QStringLiteral("pyzjh"), party.initials)
        .bind(QStringLiteral("bz"), party.kind)
        .bind(QStringLiteral("iid"), iid)
        .run();
    AlternativeInitialsTable::save(dm, party.name, party.alternatives);
    if (!before.isEmpty())
        logParty(dm, before, party);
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
