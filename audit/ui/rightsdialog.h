#pragma once

#include <QString>

class Prompter;
class QWidget;
class TDemoDM;

// "权限" of the staff list: a box for each right of one operator, checked as
// the operator has it today; "确定" stores the rights chosen (with its log
// entry, see OperatorRights::set), "取消" changes nothing. The super user
// has every right and is only told so.
namespace RightsDialog {

// Shows the dialog for operator `number` (named `name` in the title); true when
// new rights were stored.
bool edit(TDemoDM &dm, Prompter &prompter, const QString &number, const QString &name, QWidget *parent);

} // namespace RightsDialog
