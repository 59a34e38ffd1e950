#include "licencelist.h"

#include "listconditions.h"
#include "namedquery.h"
#include "tdemodm.h"

#include <QSqlQuery>
#include <algorithm>

namespace LicenceList {

QStringList licenceKinds()
{
    return { QStringLiteral("营业执照"), QStringLiteral("医疗器械经营许可证"), QStringLiteral("医疗机构执业许可证"),
        QStringLiteral("生产许可证"), QStringLiteral("医疗器械注册证") };
}

namespace {

    // Every licence with a last valid day, one row each.
    QString licences()
    {
        const QStringList kinds = licenceKinds();
        return QStringLiteral(
            "select '%1' as zzlx, bz as lb, khmc as cyr, xydm as zzbh, yyzzyxq as yxq, shzt from x_dwzz where yyzzyxq<>'' "
            "union all select '%2', bz, khmc, jyxkz, jyxkzyxq, shzt from x_dwzz where jyxkzyxq<>'' "
            "union all select '%3', bz, khmc, yljgxkz, yljgyxq, shzt from x_dwzz where yljgyxq<>'' "
            "union all select '%4', '生产厂家', sccj, scxkz, scxkzyxq, '' from x_cjzz where scxkzyxq<>'' "
            "union all select '%5', '商品', spmc || ' ' || xhgg, zczh, zczyxq, shzt from x_cpzz where zczyxq<>'' ")
            .arg(kinds[0], kinds[1], kinds[2], kinds[3], kinds[4]);
    }

    const char kOrder[] = " order by case when expiry_date(yxq) is null then 1 else 0 end, expiry_date(yxq), cyr collate gbk, zzlx";

    ListConditions conditionsOf(const ListFilter &filter, const QDate &today, int warnDays)
    {
        ListConditions c(QStringLiteral(" where 1=1 "));
        c.addEqual(QStringLiteral(" and zzlx= :zzlx "), "zzlx", filter.licenceKind);
        c.addStart(QStringLiteral(" and cyr like :cyr "), { "cyr" }, filter.holder);
        c.addEqual(QStringLiteral(" and shzt= :shzt "), "shzt", filter.state);
        switch (filter.due) {
        case ListFilter::Expired:
            c.add(QStringLiteral(" and expiry_date(yxq)< :d1 "), "d1", today);
            break;
        case ListFilter::Soon:
            c.add(QStringLiteral(" and expiry_date(yxq)>= :d1 "), "d1", today);
            c.add(QStringLiteral(" and expiry_date(yxq)<= :d2 "), "d2", today.addDays(warnDays));
            break;
        case ListFilter::ExpiredOrSoon:
            c.add(QStringLiteral(" and expiry_date(yxq)<= :d2 "), "d2", today.addDays(warnDays));
            break;
        case ListFilter::All:
            break;
        }
        return c;
    }

    QString listSql(const ListConditions &c)
    {
        return QStringLiteral("select zzlx, lb, cyr, zzbh, yxq, coalesce(cast(expiry_days(yxq, :today) as text), '') as sysd, shzt from (")
            + licences() + QStringLiteral(") z") + c.sql() + QLatin1String(kOrder);
    }

} // namespace

void openList(NamedQuery &list, const ListFilter &filter, const QDate &today, int warnDays)
{
    const ListConditions c = conditionsOf(filter, today, warnDays);
    list.close();
    list.setSql(listSql(c));
    c.bindTo(list);
    list.bind(QStringLiteral("today"), today);
    list.open();
}

QList<Due> due(TDemoDM &dm, const QDate &today, int warnDays)
{
    ListFilter filter;
    filter.due = ListFilter::ExpiredOrSoon;
    const ListConditions c = conditionsOf(filter, today, warnDays);
    SqlStatement st = dm.statement(listSql(c));
    c.bindTo(st);
    st.bind(QStringLiteral("today"), today);
    QSqlQuery &q = st.exec();
    QList<Due> out;
    while (q.next()) {
        out.append({ q.value(QStringLiteral("zzlx")).toString(), q.value(QStringLiteral("cyr")).toString(),
            q.value(QStringLiteral("zzbh")).toString(), q.value(QStringLiteral("yxq")).toString(),
            q.value(QStringLiteral("sysd")).toInt() });
    }
    return out;
}

QString dueSummary(const QList<Due> &due, int warnDays)
{
    if (due.isEmpty())
        return {};
    const auto expired = std::count_if(due.begin(), due.end(), [](const Due &d) { return d.daysLeft < 0; });
    QStringList parts;
    if (expired > 0)
        parts << QStringLiteral("%1个证照已过期").arg(expired);
    if (due.size() > expired)
        parts << QStringLiteral("%1个证照将在%2天内到期").arg(due.size() - expired).arg(warnDays);
    return QStringLiteral("证照效期提示：") + parts.join(QStringLiteral("，")) + QStringLiteral("。");
}

} // namespace LicenceList
