#include "booksettings.h"

#include "errors.h"
#include "operationlog.h"
#include "operatorrights.h"
#include "serverlocks.h"
#include "tdemodm.h"
#include "tglobal.h"
#include "transaction.h"

#include <QHash>
#include <QSqlQuery>

namespace BookSettings {

const QList<Setting> &all()
{
    static const QList<Setting> settings = {
        { "strgspkz", &TGlobal::strgspkz, "按GSP控制开单", true },
        { "strgspjl", &TGlobal::strgspjl, "GSP记录", true },
        { "strphbt", &TGlobal::strphbt, "批号和有效期必须填写", true },
        { "strjxqxc", &TGlobal::strjxqxc, "近效期先出", true },
        { "strzzyjts", &TGlobal::strzzyjts, "证照预警天数", false },
        { "strjxqts", &TGlobal::strjxqts, "近效期预警天数", false },
        { "strgspnx", &TGlobal::strgspnx, "GSP记录保存年限", false },
        { "strzlfl", &TGlobal::strzlfl, "质量审核与操作分离", true },
    };
    return settings;
}

const Setting *find(const QString &key)
{
    for (const Setting &s : all()) {
        if (key == QLatin1String(s.key))
            return &s;
    }
    return nullptr;
}

QString readable(const Setting &setting, const QString &value)
{
    if (!setting.isSwitch)
        return value.isEmpty() ? QStringLiteral("（空）") : value;
    return TGlobal::isOn(value) ? QStringLiteral("是") : QStringLiteral("否");
}

bool isOn(TDemoDM &dm, const QString &key)
{
    SqlStatement st = dm.statement(QStringLiteral("select z from x_ztsz where mc= :mc"));
    st.bind(QStringLiteral("mc"), key);
    return TGlobal::isOn(st.scalar().toString());
}

void load(TDemoDM &dm, TGlobal &global)
{
    QHash<QString, QString> stored;
    {
        SqlStatement read = dm.statement(QStringLiteral("select mc, z from x_ztsz"));
        QSqlQuery &q = read.exec();
        while (q.next())
            stored.insert(q.value(0).toString(), q.value(1).toString());
    }
    QList<const Setting *> missing;
    for (const Setting &s : all()) {
        if (stored.contains(QLatin1String(s.key)))
            global.*s.member = stored.value(QLatin1String(s.key));
        else
            missing.append(&s);
    }
    if (missing.isEmpty())
        return;
    // The first start that knows them: the books keep what this workstation's
    // file says; another workstation that stored its values first wins.
    try {
        Transaction tx(dm.db());
        for (const Setting *s : missing) {
            dm.statement(QStringLiteral("insert into x_ztsz (mc, z) values (:mc, :z) on conflict do nothing"))
                .bind(QStringLiteral("mc"), QString::fromLatin1(s->key))
                .bind(QStringLiteral("z"), global.*s->member)
                .run();
        }
        tx.commit();
    } catch (const DatabaseError &e) {
        qWarning("The settings of the books stay the file's for now: %s", qPrintable(e.message()));
        return;
    }
    SqlStatement again = dm.statement(QStringLiteral("select mc, z from x_ztsz"));
    QSqlQuery &q = again.exec();
    while (q.next()) {
        if (const Setting *s = find(q.value(0).toString()))
            global.*s->member = q.value(1).toString();
    }
}

void change(TDemoDM &dm, TGlobal &global, const QString &key, const QString &value, const QString &reason)
{
    const Setting *setting = find(key);
    if (!setting)
        throw QuvoError(QStringLiteral("没有这项设置：%1").arg(key));
    OperatorRights::demand(dm, OperatorRights::Right::Quality);
    if (reason.trimmed().isEmpty())
        throw QuvoError(QStringLiteral("请说明更改的原因。"));
    if (!setting->isSwitch) {
        bool number = false;
        const int n = value.trimmed().toInt(&number);
        if (!number || n < 0)
            throw QuvoError(QStringLiteral("“%1”应填天数或年数（整数）。").arg(QString::fromUtf8(setting->caption)));
        if (key == QLatin1String("strgspnx") && n < 5)
            throw QuvoError(QStringLiteral("GSP记录保存年限不能少于5年。"));
    }
    Transaction tx(dm.db());
    OperatorRights::demand(dm, OperatorRights::Right::Quality);
    // Two workstations changing settings take turns; each reads what the other wrote.
    ServerLocks::lockTask(dm, QStringLiteral("booksettings"));
    SqlStatement read = dm.statement(QStringLiteral("select z from x_ztsz where mc= :mc"));
    read.bind(QStringLiteral("mc"), QString::fromLatin1(setting->key));
    const QVariant stored = read.scalar();
    const QString before = stored.isValid() ? stored.toString() : global.*setting->member;
    if (stored.isValid() && before == value) {
        tx.commit();
        global.*setting->member = value;
        return;
    }
    SqlStatement write = dm.statement(stored.isValid() ? QStringLiteral("update x_ztsz set z= :z where mc= :mc")
                                                       : QStringLiteral("insert into x_ztsz (mc, z) values (:mc, :z)"));
    write.bind(QStringLiteral("mc"), QString::fromLatin1(setting->key)).bind(QStringLiteral("z"), value);
    if (write.changed() != 1)
        throw DatabaseError(QStringLiteral("设置“%1”没有保存。").arg(QString::fromUtf8(setting->caption)));
    OperationLog::append(dm, OperationLog::kSettingChange, QString(),
        QStringLiteral("%1：%2 → %3，原因：%4")
            .arg(QString::fromUtf8(setting->caption), readable(*setting, before), readable(*setting, value), reason.trimmed()));
    tx.commit();
    global.*setting->member = value;
}

} // namespace BookSettings
