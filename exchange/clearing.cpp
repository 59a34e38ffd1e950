#include "clearing.h"

#include "errors.h"
#include "namedquery.h"
#include "progress.h"
#include "operationlog.h"
#include "operatorrights.h"
#include "prompter.h"
#include "serverlocks.h"
#include "statementpulse.h"
#include "tdemodm.h"
#include "textconv.h"
#include "transaction.h"

namespace Clearing {

bool clearBills(TDemoDM &dm, Prompter &prompter, const QString &from, const QString &to)
{
    return clearBills(dm, prompter, from, to, Progress::none());
}

bool clearBills(TDemoDM &dm, Prompter &prompter, const QString &from, const QString &to, Progress &progress)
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
        OperatorRights::demand(dm, OperatorRights::Right::ClearBills);
        ServerLocks::lockAllBills(dm);
        // Month by month, so the window can tell how far it is; one transaction all the same.
        const int months = start > end ? 1 : (end.year() - start.year()) * 12 + end.month() - start.month() + 1;
        progress.setRange(months);
        progress.setValue(0);
        StatementPulse pulse(dm.db(), [&progress] {
            progress.pulse();
            return false;
        });
        int bills = 0;
        QDate first = start;
        for (int month = 0; month < months; ++month) {
            const QDate next = QDate(first.year(), first.month(), 1).addMonths(1);
            const QDate last = month + 1 == months ? end : next.addDays(-1);
            for (const char *table : { "x_djhzb", "x_djmxb" }) {
                SqlStatement del = dm.statement(
                    QStringLiteral("delete from %1 where drq>= :rq0 and drq<= :rq1 ").arg(QLatin1String(table)));
                del.bind(QStringLiteral("rq0"), first).bind(QStringLiteral("rq1"), last);
                const int n = del.changed();
                if (QLatin1String(table) == QLatin1String("x_djhzb"))
                    bills += n; // the headers: one per bill
            }
            progress.setValue(month + 1);
            first = next;
        }
        // The log stays: the clearing is one more entry of it.
        OperationLog::append(dm, OperationLog::kClear, QString(),
            QStringLiteral("%1 至 %2，%3张单据").arg(TextConv::dateText(start), TextConv::dateText(end)).arg(bills));
        tx.commit();
    } catch (const QuvoError &e) {
        progress.finish();
        prompter.warn(e.message());
        return false;
    }
    // Lists that show removed bills, or could book against them, start over.
    for (NamedQuery *q : { dm.qdjhz, dm.qdjcx, dm.qhkmxcx, dm.qzqk, dm.qhkmx, dm.qfx, dm.qllcx, dm.qphzs })
        q->close();
    progress.finish();
    prompter.info(QStringLiteral("数据清除成功！"));
    return true;
}

} // namespace Clearing
