#include "referencetexts.h"

#include "alternativeinitials.h"
#include "namedquery.h"
#include "tdemodm.h"
#include "transaction.h"

namespace {

struct Table {
    const char *table;
    const char *column;
};

Table tableOf(ReferenceTexts::List list)
{
    switch (list) {
    case ReferenceTexts::List::Makers:
        return { "x_sccjb", "sccj" };
    case ReferenceTexts::List::Approvals:
        return { "x_pzwjb", "pzwj" };
    case ReferenceTexts::List::Summaries:
        break;
    }
    return { "x_zyb", "zymc" };
}

} // namespace

namespace ReferenceTexts {

bool addIfAbsent(TDemoDM &dm, List list, const QString &text, const QString &initials, const QStringList &alternatives)
{
    const Table t = tableOf(list);
    SqlStatement count = dm.statement(QStringLiteral("select count(*) as expr1001 from %1 where %2= :%2 ")
                                          .arg(QLatin1String(t.table), QLatin1String(t.column)));
    count.bind(QLatin1String(t.column), text);
    if (count.scalar(QStringLiteral("expr1001")).toInt() != 0)
        return false;
    if (list == List::Makers) {
        Transaction tx(dm.db());
        dm.statement(QStringLiteral("insert into x_sccjb(sccj,pyzjh) values(:sccj,:pyzjh)"))
            .bind(QStringLiteral("sccj"), text)
            .bind(QStringLiteral("pyzjh"), initials)
            .run();
        AlternativeInitials::save(dm, text, alternatives);
        tx.commit();
        return true;
    }
    dm.statement(QStringLiteral("insert into %1(%2) values(:%2)").arg(QLatin1String(t.table), QLatin1String(t.column)))
        .bind(QLatin1String(t.column), text)
        .run();
    return true;
}

void remove(TDemoDM &dm, List list, qint64 iid)
{
    dm.statement(QStringLiteral("delete from %1 where iid= :iid ").arg(QLatin1String(tableOf(list).table)))
        .bind(QStringLiteral("iid"), iid)
        .run();
}

} // namespace ReferenceTexts
