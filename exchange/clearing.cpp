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
    return clearBills(dm, prompter, from, to, progress, Retention {});
}

namespace {

    // Whether the bill of header `h` (lines in `lines`) is kept by the retention.
    QString kept(const char *lines)
    {
        return QStringLiteral("(h.drq> :cut"
                              " or exists (select 1 from %1 k where k.djh=h.djh and expiry_date(k.yxrq)> :xcut)"
                              " or exists (select 1 from x_ysjl y where y.djh=h.djh and y.ysrq> :cut)"
                              " or exists (select 1 from x_ckfh f where f.djh=h.djh and f.fhrq> :cut)"
                              " or exists (select 1 from x_bksl b where b.djh=h.djh))")
            .arg(QLatin1String(lines));
    }

    SqlStatement &bindRange(SqlStatement &st, const QDate &first, const QDate &last)
    {
        return st.bind(QStringLiteral("rq0"), first).bind(QStringLiteral("rq1"), last);
    }

    // One month's part with the retention: the numbers cleared recorded, the
    // bills kept counted (returned), the rest removed with their records.
    int clearKeepingRecords(TDemoDM &dm, const Retention &r, const QDate &first, const QDate &last, int *cleared)
    {
        const QDate cut = r.today.addYears(-r.years);
        const QDate expiryCut = r.today.addYears(-2);
        int keptBills = 0;
        const std::pair<const char *, const char *> tables[] = { { "x_djhzb", "x_djmxb" }, { "x_zfdjhzb", "x_zfdjmxb" } };
        for (const auto &[headers, lines] : tables) {
            const QString from = QStringLiteral(" from %1 h where h.drq>= :rq0 and h.drq<= :rq1 and ").arg(QLatin1String(headers));
            SqlStatement count = dm.statement(QStringLiteral("select count(*)") + from + kept(lines));
            bindRange(count, first, last).bind(QStringLiteral("cut"), cut).bind(QStringLiteral("xcut"), expiryCut);
            keptBills += count.scalar().toInt();
            SqlStatement numbers = dm.statement(
                QStringLiteral("insert into x_qcdjh(djh,drq,qcrq) select h.djh,h.drq,:qcrq") + from + QStringLiteral("not ")
                + kept(lines));
            bindRange(numbers, first, last)
                .bind(QStringLiteral("cut"), cut)
                .bind(QStringLiteral("xcut"), expiryCut)
                .bind(QStringLiteral("qcrq"), r.today);
            numbers.run();
        }
        // What the numbers recorded for the range name goes: no number cleared
        // before is used again, so each names only the bill cleared now.
        const QString numbers = QStringLiteral("(select q.djh from x_qcdjh q where q.drq>= :rq0 and q.drq<= :rq1)");
        const std::pair<const char *, const char *> removals[] = { { "x_djmxb", "djh" }, { "x_djhzb", "djh" },
            { "x_zfdjmxb", "djh" }, { "x_zfdjhzb", "djh" }, { "x_zfhkb", "qkdh" }, { "x_ysjl", "djh" }, { "x_ckfh", "djh" } };
        for (const auto &[table, column] : removals) {
            SqlStatement del = dm.statement(QStringLiteral("delete from %1 where %2 in ").arg(QLatin1String(table), QLatin1String(column))
                + numbers);
            bindRange(del, first, last);
            const int n = del.changed();
            if (QLatin1String(table) == QLatin1String("x_djhzb") || QLatin1String(table) == QLatin1String("x_zfdjhzb"))
                *cleared += n; // the headers: one per bill
        }
        return keptBills;
    }

} // namespace

bool clearBills(TDemoDM &dm, Prompter &prompter, const QString &from, const QString &to, Progress &progress,
    const Retention &retention)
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
    int keptBills = 0;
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
            if (retention.on) {
                keptBills += clearKeepingRecords(dm, retention, first, last, &bills);
            } else {
                for (const char *table : { "x_djhzb", "x_djmxb" }) {
                    SqlStatement del = dm.statement(
                        QStringLiteral("delete from %1 where drq>= :rq0 and drq<= :rq1 ").arg(QLatin1String(table)));
                    bindRange(del, first, last);
                    const int n = del.changed();
                    if (QLatin1String(table) == QLatin1String("x_djhzb"))
                        bills += n; // the headers: one per bill
                }
            }
            progress.setValue(month + 1);
            first = next;
        }
        // The log stays: the clearing is one more entry of it.
        QString details = QStringLiteral("%1 至 %2，%3张单据").arg(TextConv::dateText(start), TextConv::dateText(end)).arg(bills);
        if (keptBills > 0)
            details += QStringLiteral("，%1张单据在GSP记录保存年限内保留").arg(keptBills);
        OperationLog::append(dm, OperationLog::kClear, QString(), details);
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
    if (keptBills > 0)
        prompter.info(QStringLiteral("数据清除成功！%1张单据在GSP记录保存年限内，没有清除（保存%2年；器械有效期满后2年内的记录也保留）。")
                          .arg(keptBills)
                          .arg(retention.years));
    else
        prompter.info(QStringLiteral("数据清除成功！"));
    return true;
}

} // namespace Clearing
