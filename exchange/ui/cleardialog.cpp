#include "cleardialog.h"

#include "busycursor.h"
#include "clearing.h"
#include "datefield.h"
#include "progresswindow.h"
#include "seams.h"
#include "textconv.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

ClearDialog::ClearDialog(TDemoDM &dm, Prompter &prompter, QWidget *parent, const Clearing::Retention &retention)
    : QDialog(parent)
    , m_dm(dm)
    , m_prompter(prompter)
    , m_retention(retention)
{
    setObjectName(QStringLiteral("ClearDialog"));
    setWindowTitle(QStringLiteral("清除数据"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    layout->addLayout(form);
    m_from = new DateField(QStringLiteral("Edit1"), this);
    m_to = new DateField(QStringLiteral("Edit2"), this);
    m_from->setNext(m_to->edit());
    form->addRow(QStringLiteral("清除日期从"), m_from);
    form->addRow(QStringLiteral("到"), m_to);
    DateField::setPeriod(m_from, m_to, 30);
    if (m_retention.on) {
        auto *note = new QLabel(QStringLiteral("已启用GSP记录：%1年内的单据及其GSP记录、器械有效期满后2年内的记录不清除。")
                                    .arg(m_retention.years),
            this);
        note->setObjectName(QStringLiteral("lblRetention"));
        note->setWordWrap(true);
        layout->addWidget(note);
    }
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("btnOk"));
    auto *cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    for (QPushButton *b : { ok, cancel }) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &ClearDialog::clear);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void ClearDialog::open(TDemoDM &dm, Prompter &prompter, QWidget *parent, const Clearing::Retention &retention)
{
    ClearDialog dialog(dm, prompter, parent, retention);
    ModalRunner::instance().run(dialog);
}

bool ClearDialog::clear()
{
    bool cleared = false;
    {
        BusyCursor busy;
        ProgressWindow progress(this, windowTitle(), QStringLiteral("正在清除数据，请稍候……"));
        cleared = Clearing::clearBills(m_dm, m_prompter, m_from->text(), m_to->text(), progress, m_retention);
    }
    if (!cleared)
        return false;
    accept();
    return true;
}
