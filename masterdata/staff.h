#pragma once

#include <QString>

class Prompter;
class TDemoDM;

// The staff table (zgxxb): who logs in, and whose names fill the handler and
// salesman lists. Passwords are kept only as salted hashes.
namespace Staff {

struct Entry {
    QString name;     // zgxm
    QString number;   // py
    QString kind;     // bz
    QString password;
    QString confirm;
};

// The field a check stopped at (its message shown), or None when saved.
enum class Field { None, Name, Number, Kind, Password, Confirm, Nothing };

// "保存": the checks in order, then the row with the password hashed. The
// number is kept trimmed and NFKC-normalised and must be ASCII letters and
// digits; one equal to a number in the table (or to "005") with letter case
// ignored counts as taken, one that reads like it ("OO5" for "005") or like a
// deleted operator's number is refused, and so is a name a current operator
// already has. A password shorter than six characters is refused.
Field add(TDemoDM &dm, Prompter &prompter, const Entry &entry);

// "删除": asks, refuses the super user and the logged-in operator, then
// removes every row of that name but theirs, keeping their numbers retired
// (x_tyzgbh). True when removed.
bool remove(TDemoDM &dm, Prompter &prompter, const QString &name, const QString &number);

// "确定" of "登录密码修改" for the staff member `number`. True when changed.
bool changePassword(TDemoDM &dm, Prompter &prompter, const QString &number, const QString &oldPassword,
    const QString &newPassword, const QString &confirm);

} // namespace Staff
