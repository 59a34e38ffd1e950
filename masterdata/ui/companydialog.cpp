#include "companydialog.h"

#include "enterchain.h"
#include "seams.h"
#include "tglobal.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CompanyDialog::CompanyDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("CompanyDialog"));
    setWindowTitle(QStringLiteral("公司资料"));
    auto *layout = new QVBoxLayout(this);
    auto *hint = new QLabel(QStringLiteral("请填写本公司的名称、电话和地址，它们印在每一张单据上。\n"
                                           "以后可以在“基础数据管理”页的“公司信息”中修改。"),
        this);
    layout->addWidget(hint);
    auto *form = new QFormLayout;
    layout->addLayout(form);
    auto field = [&](const QString &label, const char *objectName) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QLatin1String(objectName));
        e->setMinimumWidth(320);
        auto *caption = new QLabel(label, this);
        caption->setBuddy(e);
        form->addRow(caption, e);
        return e;
    };
    name = field(QStringLiteral("公司名称"), "edCompany");
    phone = field(QStringLiteral("公司电话"), "edCompanyPhone");
    address = field(QStringLiteral("公司地址"), "edCompanyAddress");
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    save = new QPushButton(QStringLiteral("保存"), this);
    save->setObjectName(QStringLiteral("btnSaveCompany"));
    skip = new QPushButton(QStringLiteral("以后再填"), this);
    skip->setObjectName(QStringLiteral("btnSkip"));
    buttons->addWidget(save);
    buttons->addWidget(skip);
    layout->addLayout(buttons);
    connect(save, &QPushButton::clicked, this, &QDialog::accept);
    connect(skip, &QPushButton::clicked, this, &QDialog::reject);
    EnterChain::install({ name, phone, address }, save);
}

bool CompanyDialog::ask(TGlobal &global, QWidget *parent)
{
    CompanyDialog dialog(parent);
    dialog.name->setText(global.str_gsmc);
    dialog.phone->setText(global.str_gsdh);
    dialog.address->setText(global.str_gsdz);
    if (ModalRunner::instance().run(dialog) != QDialog::Accepted)
        return false;
    global.str_gsmc = dialog.name->text().trimmed();
    global.str_gsdh = dialog.phone->text().trimmed();
    global.str_gsdz = dialog.address->text().trimmed();
    return global.save();
}
