#include "operatorrights.h"

#include "operationlog.h"
#include "tdemodm.h"
#include "transaction.h"

#include <QSqlQuery>

namespace OperatorRights {

namespace {

    struct Named {
        Right right;
        const char *name;
    };
    const Named kNames[] = {
        { Right::PurchasePrices, "查看进价" },
        { Right::ChangeBills, "修改删除单据" },
        { Right::Bookings, "收付款登记" },
        { Right::StockCounts, "盘点与期初" },
        { Right::MasterLists, "编辑单位商品" },
        { Right::Staff, "管理职员" },
        { Right::ClearBills, "清除单据" },
        { Right::Backup, "数据备份" },
        { Right::Quality, "质量管理" },
    };

    QString key(const QString &number)
    {
        return number.trimmed();
    }

} // namespace

const QList<Right> &all()
{
    static const QList<Right> rights = [] {
        QList<Right> out;
        for (const Named &n : kNames)
            out << n.right;
        return out;
    }();
    return rights;
}

QString name(Right right)
{
    for (const Named &n : kNames) {
        if (n.right == right)
            return QString::fromUtf8(n.name);
    }
    return {};
}

bool isSuperUser(const QString &number)
{
    return number.trimmed().toUpper() == QLatin1String("005");
}

bool has(TDemoDM &dm, const QString &number, Right right)
{
    if (isSuperUser(number))
        return true;
    SqlStatement q = dm.statement(QStringLiteral("select yx from x_czyqx where py= :py and qx= :qx "));
    q.bind(QStringLiteral("py"), key(number)).bind(QStringLiteral("qx"), name(right));
    const QVariant v = q.scalar(QStringLiteral("yx"));
    return !v.isValid() || v.toString() != QLatin1String("N");
}

bool has(TDemoDM &dm, Right right)
{
    return has(dm, dm.operatorNumber(), right);
}

QList<Right> granted(TDemoDM &dm, const QString &number)
{
    QList<Right> out;
    for (Right r : all()) {
        if (has(dm, number, r))
            out << r;
    }
    return out;
}

QString refusal(Right right)
{
    return QStringLiteral("您没有“%1”权限，不能进行此操作！").arg(name(right));
}

void demand(TDemoDM &dm, Right right, const QString &billNumber)
{
    if (has(dm, right))
        return;
    OperationLog::note(dm, OperationLog::kRefused, billNumber, QStringLiteral("缺少权限：") + name(right));
    throw Missing(right);
}

namespace {

    // What is kept for operator `number`: exactly `rights`, a row for each right.
    void keep(TDemoDM &dm, const QString &number, const QList<Right> &rights)
    {
        forget(dm, number);
        for (Right r : all()) {
            dm.statement(QStringLiteral("insert into x_czyqx(py,qx,yx) values(:py,:qx,:yx)"))
                .bind(QStringLiteral("py"), key(number))
                .bind(QStringLiteral("qx"), name(r))
                .bind(QStringLiteral("yx"), rights.contains(r) ? QStringLiteral("Y") : QStringLiteral("N"))
                .run();
        }
    }

} // namespace

void inheritFromMaker(TDemoDM &dm, const QString &number)
{
    if (isSuperUser(dm.operatorNumber()))
        return;
    const QList<Right> mine = granted(dm, dm.operatorNumber());
    if (mine.size() != all().size())
        keep(dm, number, mine);
}

void set(TDemoDM &dm, const QString &number, const QList<Right> &rights)
{
    if (!isSuperUser(dm.operatorNumber()))
        throw QuvoError(QStringLiteral("您不是005操作员不能使用本功能！"));
    if (isSuperUser(number))
        throw QuvoError(QStringLiteral("系统超级用户拥有全部权限，不能修改！"));
    Transaction tx(dm.db());
    const QList<Right> before = granted(dm, number);
    keep(dm, number, rights);
    QStringList given, taken;
    for (Right r : all()) {
        const bool on = rights.contains(r);
        if (on && !before.contains(r))
            given << name(r);
        if (!on && before.contains(r))
            taken << name(r);
    }
    QStringList details { QStringLiteral("操作员%1").arg(key(number)) };
    if (!given.isEmpty())
        details << QStringLiteral("授予：") + given.join(QChar(0x3001));
    if (!taken.isEmpty())
        details << QStringLiteral("收回：") + taken.join(QChar(0x3001));
    if (given.isEmpty() && taken.isEmpty())
        details << QStringLiteral("未变");
    OperationLog::append(dm, OperationLog::kRights, QString(), details.join(QStringLiteral("；")));
    tx.commit();
}

void forget(TDemoDM &dm, const QString &number)
{
    dm.statement(QStringLiteral("delete from x_czyqx where py= :py ")).bind(QStringLiteral("py"), key(number)).run();
}

} // namespace OperatorRights
