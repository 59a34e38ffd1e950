/*
 * Edits one operator's rights in a modal dialog: the rights the operator holds are read first, a
 * check box is built for each right in OperatorRights::all(), and on acceptance the checked ones
 * are stored in that same order. Reading and storing both run under runGuarded, so a failure in
 * either ends the call with false.
 */
#include "rightsdialog.h"

#include "enterchain.h"
#include "guarded.h"
#include "operatorrights.h"
#include "prompter.h"
#include "seams.h"

#include <QCheckBox>
#include <QDialog>
#include <QList>
#include <QPair>
#include <QVBoxLayout>

namespace RightsDialog {

bool edit(TDemoDM &dm, Prompter &prompter, const QString &number, const QString &name, QWidget *parent)
{
    // Checked before anything is read, so the super user never gets a dialog.
    if (OperatorRights::isSuperUser(number)) {
        prompter.warn(QStringLiteral("系统超级用户拥有全部权限，不能修改！"));
        return false;
    }
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("RightsDialog"));
    dialog.setWindowTitle(QStringLiteral("操作员权限：%1（%2）").arg(name, number));
    auto *layout = new QVBoxLayout(&dialog);
    QList<QPair<OperatorRights::Right, QCheckBox *>> boxes;
    QList<QWidget *> fields; // Enter moves down the boxes and presses 确定 on the last
    QList<OperatorRights::Right> granted;
    // If the read fails the dialog is never shown.
    if (!runGuarded(prompter, [&] { granted = OperatorRights::granted(dm, number); }))
        return false;
    int i = 0;
    for (OperatorRights::Right r : OperatorRights::all()) {
        auto *box = new QCheckBox(OperatorRights::name(r), &dialog);
        // Boxes are named cbRight0, cbRight1 and so on, in the order of OperatorRights::all().
        box->setObjectName(QStringLiteral("cbRight%1").arg(i++));
        box->setChecked(granted.contains(r));
        layout->addWidget(box);
        boxes.append({ r, box });
        fields.append(box);
    }
    addOkCancel(&dialog, layout, fields);
    if (ModalRunner::instance().run(dialog) != QDialog::Accepted)
        return false;
    QList<OperatorRights::Right> chosen;
    // Walks the pairs, not the granted list, so unchecking a held right drops it from what is
    // stored.
    for (const auto &[r, box] : boxes) {
        if (box->isChecked())
            chosen << r;
    }
    return runGuarded(prompter, [&] { OperatorRights::set(dm, number, chosen); });
}

} // namespace RightsDialog
