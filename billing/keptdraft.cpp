#include "keptdraft.h"

#include "tdemodm.h"
#include "transaction.h"

void KeptDraft::store(TDemoDM &dm, const KeptDraft &kept)
{
    Transaction tx(dm.db());
    dm.statement(QStringLiteral("delete from x_djblb")).run();
    dm.statement(QStringLiteral("insert into x_djblb(id,djh,yfkje,bz,ydjh,ybb) values(1,:djh,:yfkje,:bz,:ydjh,:ybb)"))
        .bind(QStringLiteral("djh"), kept.billNumber)
        .bind(QStringLiteral("yfkje"), kept.paid)
        .bind(QStringLiteral("bz"), kept.note)
        .bind(QStringLiteral("ydjh"), kept.origin ? kept.origin->billNumber : QString())
        .bind(QStringLiteral("ybb"), kept.origin ? QString::fromLatin1(kept.origin->version.toHex()) : QString())
        .run();
    tx.commit();
}

std::optional<KeptDraft> KeptDraft::load(TDemoDM &dm)
{
    SqlStatement st = dm.statement(QStringLiteral("select djh,yfkje,bz,ydjh,ybb from x_djblb"));
    QSqlQuery &q = st.exec();
    if (!q.next())
        return std::nullopt;
    KeptDraft kept { q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), std::nullopt };
    const QString origin = q.value(3).toString();
    const QByteArray version = QByteArray::fromHex(q.value(4).toString().toLatin1());
    if (!origin.isEmpty() && !version.isEmpty())
        kept.origin = SavedBills::Origin { origin, version };
    return kept;
}

void KeptDraft::forget(TDemoDM &dm)
{
    if (dm.statement(QStringLiteral("select count(*) from x_djblb")).scalar().toInt() > 0)
        dm.statement(QStringLiteral("delete from x_djblb")).run();
}
