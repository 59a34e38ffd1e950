#include "staff.h"

#include "errors.h"
#include "operationlog.h"
#include "operatorrights.h"
#include "passwordhash.h"
#include "prompter.h"
#include "tdemodm.h"
#include "transaction.h"

#include <QSqlQuery>
#include <QStringList>

namespace {

const QString kSuperUser = QStringLiteral("005");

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
    OperatorRights::demand(dm, OperatorRights::Right::Staff);
    Transaction tx(dm.db());
    SqlStatement count = dm.statement(QStringLiteral("select count(*) as expr1001 from zgxxb where py= :py "));
    count.bind(QStringLiteral("py"), e.number);
    // " 005" would log in as the super user's number in every check that trims.
    if (count.scalar(QStringLiteral("expr1001")).toInt() > 0 || e.number.trimmed().toUpper() == kSuperUser) {
        prompter.warn(QStringLiteral("员工编号相同，不能保存！"));
        return Field::Nothing;
    }
    dm.statement(QStringLiteral("insert into zgxxb(py,zgxm,bz,mm) values(:py,:zgxm,:bz,:mm)"))
        .bind(QStringLiteral("py"), e.number)
        .bind(QStringLiteral("zgxm"), e.name)
        .bind(QStringLiteral("bz"), e.kind)
        .bind(QStringLiteral("mm"), PasswordHash::make(e.confirm))
        .run();
    // Nobody but 005 makes an operator with more rights than their own.
    OperatorRights::inheritFromMaker(dm, e.number);
    OperationLog::append(
        dm, OperationLog::kStaff, QString(), QStringLiteral("新增职员：%1（%2，%3）").arg(e.name, e.number, e.kind));
    tx.commit();
    return Field::None;
}

bool remove(TDemoDM &dm, Prompter &prompter, const QString &name, const QString &number)
{
    OperatorRights::demand(dm, OperatorRights::Right::Staff);
    if (!prompter.ask(QStringLiteral("您确定要删除员工姓名为：") + name + QStringLiteral("记录吗？")))
        return false;
    if (number == kSuperUser) {
        prompter.warn(QStringLiteral("系统超级用户不能删除"));
        return false;
    }
    // Every row of that name goes, but never the super user's; their rights with them.
    Transaction tx(dm.db());
    SqlStatement del = dm.statement(QStringLiteral("delete from zgxxb where zgxm= :zgxm and py<> :py returning py"));
    del.bind(QStringLiteral("zgxm"), name).bind(QStringLiteral("py"), kSuperUser);
    QStringList numbers;
    QSqlQuery &gone = del.exec();
    while (gone.next())
        numbers << gone.value(0).toString();
    gone.finish();
    for (const QString &n : numbers)
        OperatorRights::forget(dm, n);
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
    // One's own password is one's own business; others' take the right.
    if (number.trimmed() != dm.operatorNumber().trimmed())
        OperatorRights::demand(dm, OperatorRights::Right::Staff);
    Transaction tx(dm.db());
    SqlStatement stored = dm.statement(QStringLiteral("select mm from zgxxb where py= :py "));
    stored.bind(QStringLiteral("py"), number);
    const QVariant hash = stored.scalar(QStringLiteral("mm"));
    if (!hash.isValid() || !PasswordHash::verify(oldPassword, hash.toString())) {
        prompter.warn(QStringLiteral("原密码输入不对！"));
        return false;
    }
    dm.statement(QStringLiteral("update zgxxb set mm= :mm where py= :py "))
        .bind(QStringLiteral("mm"), PasswordHash::make(confirm))
        .bind(QStringLiteral("py"), number)
        .run();
    OperationLog::append(dm, OperationLog::kStaff, QString(), QStringLiteral("修改密码：职员%1").arg(number));
    tx.commit();
    prompter.info(QStringLiteral("登录密码修改成功！"));
    return true;
}

} // namespace Staff
