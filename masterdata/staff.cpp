#include "staff.h"

#include "errors.h"
#include "passwordhash.h"
#include "prompter.h"
#include "tdemodm.h"
#include "transaction.h"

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
    tx.commit();
    return Field::None;
}

bool remove(TDemoDM &dm, Prompter &prompter, const QString &name, const QString &number)
{
    if (!prompter.ask(QStringLiteral("您确定要删除员工姓名为：") + name + QStringLiteral("记录吗？")))
        return false;
    if (number == kSuperUser) {
        prompter.warn(QStringLiteral("系统超级用户不能删除"));
        return false;
    }
    // Every row of that name goes, but never the super user's.
    dm.statement(QStringLiteral("delete from zgxxb where zgxm= :zgxm and py<> :py "))
        .bind(QStringLiteral("zgxm"), name)
        .bind(QStringLiteral("py"), kSuperUser)
        .run();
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
    tx.commit();
    prompter.info(QStringLiteral("登录密码修改成功！"));
    return true;
}

} // namespace Staff
