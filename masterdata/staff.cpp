#include "staff.h"

#include "errors.h"
#include "operationlog.h"
#include "operatorrights.h"
#include "passwordhash.h"
#include "prompter.h"
#include "serverlocks.h"
#include "staffnumber.h"
#include "tdemodm.h"
#include "transaction.h"

#include <QDateTime>
#include <QSqlQuery>
#include <QStringList>

namespace {

const QString kSuperUser = QStringLiteral("005");
const QString kTooShort = QStringLiteral("登录密码不能少于%1位！").arg(PasswordHash::kMinimumLength);

// Why `number` (normalised) cannot be given, or nothing: a number of the
// table (the super user's always counting as there) the same with letter case
// ignored, one that reads like it, or one a deleted operator had.
QString numberRefused(TDemoDM &dm, const QString &number)
{
    const QString wanted = StaffNumber::comparable(number);
    const QString alike = StaffNumber::lookAlike(number);
    QStringList inUse { kSuperUser };
    SqlStatement all = dm.statement(QStringLiteral("select py from zgxxb"));
    QSqlQuery &q = all.exec();
    while (q.next())
        inUse << q.value(0).toString();
    q.finish();
    for (const QString &other : inUse) {
        if (StaffNumber::comparable(other) == wanted)
            return QStringLiteral("员工编号相同，不能保存！");
    }
    for (const QString &other : inUse) {
        if (StaffNumber::lookAlike(other) == alike)
            return QStringLiteral("员工编号%1与已有的编号%2容易看混，不能保存！").arg(number, other);
    }
    SqlStatement retired = dm.statement(QStringLiteral("select py from x_tyzgbh"));
    QSqlQuery &r = retired.exec();
    while (r.next()) {
        const QString other = r.value(0).toString();
        if (StaffNumber::lookAlike(other) == alike)
            return QStringLiteral("员工编号%1是已删除职员用过的编号，不能再给新职员。").arg(other);
    }
    return {};
}

} // namespace

namespace Staff {

Field add(TDemoDM &dm, Prompter &prompter, const Entry &e)
{
    const std::pair<const QString &, std::pair<Field, const char *>> checks[] = {
        { e.name, { Field::Name, "员工姓名不能为空！" } },
        { e.number, { Field::Number, "员工编号不能为空！" } },
        { e.kind, { Field::Kind, "员工类型不能为空！" } },
        { e.password, { Field::Password, "登录密码不能为空！" } },
        { e.confirm, { Field::Confirm, "确认密码不能为空！" } },
    };
    for (const auto &[text, check] : checks) {
        if (text.isEmpty()) {
            prompter.warn(QString::fromUtf8(check.second));
            return check.first;
        }
    }
    if (e.password != e.confirm) {
        prompter.warn(QStringLiteral("登密码和确认密码不相同，不能保存数据！"));
        return Field::Nothing;
    }
    const QString number = StaffNumber::normalised(e.number);
    if (number.isEmpty()) {
        prompter.warn(QStringLiteral("员工编号不能为空！"));
        return Field::Number;
    }
    if (StaffNumber::hasInvisible(number)) {
        prompter.warn(StaffNumber::kInvisible);
        return Field::Number;
    }
    if (!StaffNumber::isPlain(number)) {
        prompter.warn(StaffNumber::kNotPlain);
        return Field::Number;
    }
    if (e.confirm.size() < PasswordHash::kMinimumLength) {
        prompter.warn(kTooShort);
        return Field::Password;
    }
    OperatorRights::demand(dm, OperatorRights::Right::Staff);
    const QString hash = PasswordHash::make(e.confirm); // a quarter second: not while holding locks
    Transaction tx(dm.db());
    OperatorRights::demand(dm, OperatorRights::Right::Staff);
    // Two workstations adding "a01" and "A01" at once take turns here.
    ServerLocks::lockTask(dm, QStringLiteral("staff"));
    if (const QString refused = numberRefused(dm, number); !refused.isEmpty()) {
        prompter.warn(refused);
        return Field::Nothing;
    }
    SqlStatement namesake = dm.statement(QStringLiteral("select count(*) as expr1001 from zgxxb where zgxm= :zgxm"));
    namesake.bind(QStringLiteral("zgxm"), e.name);
    if (namesake.scalar(QStringLiteral("expr1001")).toInt() > 0) {
        prompter.warn(QStringLiteral("员工姓名“%1”已有，不能重复。").arg(e.name));
        return Field::Name;
    }
    dm.statement(QStringLiteral("insert into zgxxb(py,zgxm,bz,mm) values(:py,:zgxm,:bz,:mm)"))
        .bind(QStringLiteral("py"), number)
        .bind(QStringLiteral("zgxm"), e.name)
        .bind(QStringLiteral("bz"), e.kind)
        .bind(QStringLiteral("mm"), hash)
        .run();
    // Nobody but 005 makes an operator with more rights than their own.
    OperatorRights::inheritFromMaker(dm, number);
    OperationLog::append(
        dm, OperationLog::kStaff, QString(), QStringLiteral("新增职员：%1（%2，%3）").arg(e.name, number, e.kind));
    tx.commit();
    return Field::None;
}

bool remove(TDemoDM &dm, Prompter &prompter, const QString &name, const QString &number)
{
    OperatorRights::demand(dm, OperatorRights::Right::Staff);
    if (!prompter.ask(QStringLiteral("您确定要删除员工姓名为：") + name + QStringLiteral("记录吗？")))
        return false;
    if (OperatorRights::isSuperUser(StaffNumber::normalised(number))) {
        prompter.warn(QStringLiteral("系统超级用户不能删除"));
        return false;
    }
    if (StaffNumber::comparable(number) == StaffNumber::comparable(dm.operatorNumber())) {
        prompter.warn(QStringLiteral("不能删除当前登录的操作员。"));
        return false;
    }
    // Every row of that name goes, but never the super user's nor the
    // logged-in operator's (who would be left logged in as nobody); their
    // rights with them.
    Transaction tx(dm.db());
    OperatorRights::demand(dm, OperatorRights::Right::Staff);
    SqlStatement del
        = dm.statement(QStringLiteral("delete from zgxxb where zgxm= :zgxm and py<> :py and py<> :me returning py"));
    del.bind(QStringLiteral("zgxm"), name).bind(QStringLiteral("py"), kSuperUser).bind(QStringLiteral("me"), dm.operatorNumber());
    QStringList numbers;
    QSqlQuery &gone = del.exec();
    while (gone.next())
        numbers << gone.value(0).toString();
    gone.finish();
    const QString when = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    for (const QString &n : numbers) {
        OperatorRights::forget(dm, n);
        dm.statement(QStringLiteral("insert into x_tyzgbh(py,zgxm,sj) values(:py,:zgxm,:sj)"))
            .bind(QStringLiteral("py"), n)
            .bind(QStringLiteral("zgxm"), name)
            .bind(QStringLiteral("sj"), when)
            .run();
    }
    OperationLog::append(
        dm, OperationLog::kStaff, QString(), QStringLiteral("删除职员：%1（%2）").arg(name, numbers.join(QLatin1Char(','))));
    tx.commit();
    return true;
}

bool changePassword(TDemoDM &dm, Prompter &prompter, const QString &number, const QString &oldPassword,
    const QString &newPassword, const QString &confirm)
{
    if (oldPassword.isEmpty() || newPassword.isEmpty() || confirm.isEmpty()) {
        prompter.warn(QStringLiteral("密码录入不全！"));
        return false;
    }
    if (newPassword != confirm) {
        prompter.warn(QStringLiteral("密码和确认密码不相同！"));
        return false;
    }
    if (confirm.size() < PasswordHash::kMinimumLength) {
        prompter.warn(kTooShort);
        return false;
    }
    // One's own password is one's own business; others' take the right.
    const bool own = StaffNumber::comparable(number) == StaffNumber::comparable(dm.operatorNumber());
    if (!own)
        OperatorRights::demand(dm, OperatorRights::Right::Staff);
    const QString newHash = PasswordHash::make(confirm);
    Transaction tx(dm.db());
    if (own)
        OperatorRights::demandPresent(dm);
    else
        OperatorRights::demand(dm, OperatorRights::Right::Staff);
    SqlStatement stored = dm.statement(QStringLiteral("select mm from zgxxb where py= :py ") + ServerLocks::forUpdate(dm));
    stored.bind(QStringLiteral("py"), number);
    const QVariant hash = stored.scalar(QStringLiteral("mm"));
    if (!hash.isValid() || !PasswordHash::verify(oldPassword, hash.toString())) {
        prompter.warn(QStringLiteral("原密码输入不对！"));
        return false;
    }
    if (dm.statement(QStringLiteral("update zgxxb set mm= :mm where py= :py "))
            .bind(QStringLiteral("mm"), newHash)
            .bind(QStringLiteral("py"), number)
            .changed()
        != 1)
        throw DatabaseError(QStringLiteral("职员%1的密码没有修改").arg(number));
    OperationLog::append(dm, OperationLog::kStaff, QString(), QStringLiteral("修改密码：职员%1").arg(number));
    tx.commit();
    prompter.info(QStringLiteral("登录密码修改成功！"));
    return true;
}

} // namespace Staff
