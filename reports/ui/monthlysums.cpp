#include "monthlysums.h"

#include "namedquery.h"
#include "saleschart.h"
#include "tdemodm.h"
#include "textconv.h"

#include <QHash>

MonthlySums MonthlySums::read(TDemoDM &dm, const ListConditions &conditions, const QList<QPair<QString, QString>> &sums,
    const QString &from, const QString &to)
{
    QString select = QStringLiteral("select substr(drq,1,7) as ym");
    for (const auto &sum : sums)
        select += QStringLiteral(", sum(%1)").arg(sum.second);
    SqlStatement st = dm.statement(select + QStringLiteral(" from x_djmxb") + conditions.sql()
        + QStringLiteral(" group by substr(drq,1,7) order by ym"));
    conditions.bindTo(st);
    QSqlQuery &q = st.exec();
    QHash<QString, QList<double>> found;
    QString first, last;
    while (q.next()) {
        const QString month = q.value(0).toString();
        QList<double> values;
        for (int i = 0; i < sums.size(); ++i)
            values << q.value(i + 1).toDouble();
        found.insert(month, values);
        if (first.isEmpty())
            first = month;
        last = month;
    }
    MonthlySums out;
    const QDate start = from.isEmpty() ? QDate::fromString(first + QStringLiteral("-01"), QStringLiteral("yyyy-MM-dd"))
                                       : TextConv::toDate(from);
    const QDate end = to.isEmpty() ? QDate::fromString(last + QStringLiteral("-01"), QStringLiteral("yyyy-MM-dd"))
                                   : TextConv::toDate(to);
    if (start.isValid() && end.isValid())
        out.months = SalesChart::months(start, end);
    for (qsizetype s = 0; s < sums.size(); ++s) {
        QList<double> points;
        for (const QString &m : out.months)
            points << found.value(m, QList<double>(sums.size(), 0.0)).at(s);
        out.series.append({ sums[s].first, points });
    }
    return out;
}
