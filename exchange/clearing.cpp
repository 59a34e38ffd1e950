#include "clearing.h"

#include "errors.h"
#include "namedquery.h"
#include "prompter.h"
#include "serverlocks.h"
#include "tdemodm.h"
#include "textconv.h"
#include "transaction.h"

namespace Clearing {

bool clearBills(TDemoDM &dm, Prompter &prompter, const QString &from, const QString &to)
{
    if (from.isEmpty() || to.isEmpty()) {
        prompter.warn(QStringLiteral("日期不能为空！"));
        return false;
    }
    if (!prompter.ask(QStringLiteral("您确定要清除本日期段的数据吗？")))
        return false;
    try {
        const QDate start = TextConv::toDate(from);
        const QDate end = TextConv::toDate(to);
        Transaction tx(dm.db());
        ServerLocks::lockAllBills(dm);
        for (const char *table : { "x_djhzb", "x_djmxb" }) {
            dm.statement(QStringLiteral("delete from %1 where drq>= :rq0 and drq<= :rq1 ").arg(QLatin1String(table)))
                .bind(QStringLiteral("rq0"), start)
                .bind(QStringLiteral("rq1"), end)
                .run();
        }
        tx.commit();
    } catch (const QuvoError &e) {
        prompter.warn(e.message());
        return false;
    }
    // Lists that show removed bills, or could book against them, start over.
    for (NamedQuery *q : { dm.qdjhz, dm.qdjcx, dm.qhkmxcx, dm.qzqk, dm.qhkmx, dm.qfx, dm.qllcx, dm.qphzs })
        q->close();
    prompter.info(QStringLiteral("数据清除成功！"));
    return true;
}

} // namespace Clearing
