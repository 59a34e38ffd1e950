#include "clearing.h"

#include "errors.h"
#include "namedquery.h"
#include "operationlog.h"
#include "operatorrights.h"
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
    try {
        OperatorRights::demand(dm, OperatorRights::Right::ClearBills);
    } catch (const QuvoError &e) {
        prompter.warn(e.message());
        return false;
    }
    if (!prompter.ask(QStringLiteral("您确定要清除本日期段的数据吗？")))
        return false;
    try {
        const QDate start = TextConv::toDate(from);
        const QDate end = TextConv::toDate(to);
        Transaction tx(dm.db());
        ServerLocks::lockAllBills(dm);
        int bills = -1;
        for (const char *table : { "x_djhzb", "x_djmxb" }) {
            SqlStatement del
                = dm.statement(QStringLiteral("delete from %1 where drq>= :rq0 and drq<= :rq1 ").arg(QLatin1String(table)));
            del.bind(QStringLiteral("rq0"), start).bind(QStringLiteral("rq1"), end);
            const int n = del.changed();
            if (bills < 0)
                bills = n; // the headers: one per bill
        }
        // The log stays: the clearing is one more entry of it.
        OperationLog::append(dm, OperationLog::kClear, QString(),
            QStringLiteral("%1 至 %2，%3张单据").arg(TextConv::dateText(start), TextConv::dateText(end)).arg(bills));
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
