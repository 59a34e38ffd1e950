#include "searchdialog.h"

#include "enterchain.h"
#include "seams.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

SearchDialog::SearchDialog(const QString &objectName, const QString &title, const QString &firstLabel,
    const QString &secondLabel, QWidget *parent)
    : QDialog(parent)
    , first(new QLineEdit(this))
    , second(new QLineEdit(this))
{
    setObjectName(objectName);
    setWindowTitle(title);
    auto *layout = new QVBoxLayout(this);
    auto *group = new QGroupBox(QStringLiteral("查询条件"), this);
    auto *form = new QFormLayout(group);
    first->setObjectName(QStringLiteral("Edit1"));
    second->setObjectName(QStringLiteral("Edit2"));
    first->setMinimumWidth(220);
    form->addRow(firstLabel, first);
    form->addRow(secondLabel, second);
    layout->addWidget(group);
    addOkCancel(this, layout, { first, second });
}

std::optional<std::pair<QString, QString>> SearchDialog::ask(const QString &objectName, const QString &title,
    const QString &firstLabel, const QString &secondLabel, QWidget *parent)
{
    SearchDialog dialog(objectName, title, firstLabel, secondLabel, parent);
    if (ModalRunner::instance().run(dialog) != QDialog::Accepted)
        return std::nullopt;
    return std::pair { dialog.first->text(), dialog.second->text() };
}
