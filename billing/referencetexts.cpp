/*
 * Adds and removes texts in three one-column reference tables, picking the table and column
 * through tableOf. "on conflict do nothing" lets each table's unique index keep a text once.
 */
#include "referencetexts.h"

#include "alternativeinitialstable.h"
#include "namedquery.h"
#include "tdemodm.h"
#include "transaction.h"

namespace {

struct Table {
    const char *table;
    const char *column;
};

// Summaries, and any value not listed, map to x_zyb and zymc.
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
    // The list's unique index decides: a text another workstation adds at the
    // same moment is added once, and this insert then does nothing.
    const Table t = tableOf(list);
    // Makers also store initials and alternative initials, in one transaction with the insert.
    // When the insert changes no row, the function returns before saving the alternatives or
    // committing.
    if (list == List::Makers) {
        Transaction tx(dm.db());
        SqlStatement add = dm.statement(QStringLiteral("insert into x_sccjb(sccj,pyzjh) values(:sccj,:pyzjh) on conflict do nothing"));
        add.bind(QStringLiteral("sccj"), text).bind(QStringLiteral("pyzjh"), initials);
        if (add.changed() == 0)
            return false;
        AlternativeInitialsTable::save(dm, text, alternatives);
        tx.commit();
        return true;
    }
    SqlStatement add = dm.statement(
        QStringLiteral("insert into %1(%2) values(:%2) on conflict do nothing").arg(QLatin1String(t.table), QLatin1String(t.column)));
    add.bind(QLatin1String(t.column), text);
    return add.changed() == 1;
}

void remove(TDemoDM &dm, List list, qint64 iid)
{
    // Deletes by iid alone; an iid with no row deletes nothing and is not reported.
    dm.statement(QStringLiteral("delete from %1 where iid= :iid ").arg(QLatin1String(tableOf(list).table)))
        .bind(QStringLiteral("iid"), iid)
        .run();
}

} // namespace ReferenceTexts
