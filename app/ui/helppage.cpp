#include "helppage.h"

#include "programpaths.h"
#include "prompter.h"
#include "seams.h"
#include "tglobal.h"

#include <QDialog>
#include <QDir>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const char *kSupportText = "Quvo医疗器械进销存财务管理系统单机版\n\n"
                           "技术支持电话：400-826-7886\n"
                           "服务时间：周一至周六 8:30-17:30\n"
                           "电子邮件：support@quvo.cn\n\n"
                           "遇到问题时请先查看“操作说明”，并记下出错时的提示文字。";

QString aboutText()
{
    return QStringLiteral("版本 %1　　数据文件夹：%2")
        .arg(QStringLiteral(QUVO_VERSION), QDir::toNativeSeparators(ProgramPaths::dir()));
}
}

HelpPage::HelpPage(TGlobal &global, Prompter &prompter, QWidget *parent)
    : FramePage(QStringLiteral("在线帮助"), parent)
    , m_global(global)
    , m_prompter(prompter)
    , m_listsArea(new QVBoxLayout)
    , m_backupDir(new QLineEdit(this))
{
    setObjectName(QStringLiteral("HelpPage"));
    m_backupDir->setObjectName(QStringLiteral("edAutoBackupDir"));

    auto *backupGroup = new QGroupBox(QStringLiteral("自动备份目录设置"), this);
    auto *chooseDir = new QPushButton(QStringLiteral("选择备份目录"), backupGroup);
    chooseDir->setObjectName(QStringLiteral("btnChooseBackupDir"));
    auto *dirRow = new QHBoxLayout(backupGroup);
    auto *dirLabel = new QLabel(QStringLiteral("自动备份目录"), backupGroup);
    dirLabel->setBuddy(m_backupDir);
    dirRow->addWidget(dirLabel);
    dirRow->addWidget(m_backupDir, 1);
    dirRow->addWidget(chooseDir);
    // What is kept there: one copy per hour with changes, the newest so many.
    const int kept = global.automaticCopiesKept();
    auto *retention = new QLabel(kept > 0 ? QStringLiteral("关闭程序时自动备份，保留最近 %1 份").arg(kept)
                                          : QStringLiteral("关闭程序时自动备份，保留全部备份"),
        backupGroup);
    retention->setObjectName(QStringLiteral("lblRetention"));
    dirRow->addWidget(retention);

    auto *support = new QPushButton(QStringLiteral("在线帮助"), this);
    support->setObjectName(QStringLiteral("btnSupport"));
    auto *backup = new QPushButton(QStringLiteral("数据备份"), this);
    backup->setObjectName(QStringLiteral("btnBackup"));
    auto *clear = new QPushButton(QStringLiteral("清除单据数据"), this);
    clear->setObjectName(QStringLiteral("btnClearBills"));
    auto *guide = new QPushButton(QStringLiteral("操作说明"), this);
    guide->setObjectName(QStringLiteral("btnGuide"));
    m_logButton = new QPushButton(QStringLiteral("操作日志"), this);
    m_logButton->setObjectName(QStringLiteral("btnOperationLog"));
    m_logButton->setVisible(false);

    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : { support, backup, m_logButton, clear, guide }) {
        b->setMinimumHeight(32);
        buttons->addWidget(b);
    }
    buttons->addStretch();
    // Which program this is, and where its books are (the user's data folder when installed).
    auto *about = new QLabel(aboutText(), this);
    about->setObjectName(QStringLiteral("lblAbout"));
    about->setTextInteractionFlags(Qt::TextSelectableByMouse);
    buttons->addWidget(about);

    backupGroup->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_listsArea->addStretch(1);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(m_listsArea, 1);
    layout->addWidget(backupGroup);
    layout->addLayout(buttons);

    connect(chooseDir, &QPushButton::clicked, this, &HelpPage::chooseBackupDir);
    connect(support, &QPushButton::clicked, this, &HelpPage::showSupport);
    connect(guide, &QPushButton::clicked, this, &HelpPage::openGuide);
    connect(backup, &QPushButton::clicked, this, [this] {
        if (m_backup)
            m_backup();
    });
    connect(clear, &QPushButton::clicked, this, [this] {
        if (m_clear)
            m_clear();
    });
    connect(m_logButton, &QPushButton::clicked, this, [this] {
        if (m_log)
            m_log();
    });
}

void HelpPage::setLogVisible(bool visible)
{
    m_logButton->setVisible(visible);
}

QString HelpPage::backupDir() const
{
    return m_backupDir->text();
}

void HelpPage::setBackupDir(const QString &dir)
{
    m_backupDir->setText(dir);
}

void HelpPage::setListsWidget(QWidget *lists)
{
    lists->setParent(this);
    // The lists take the page's height; the stretch that held their place goes.
    if (QLayoutItem *spacer = m_listsArea->takeAt(m_listsArea->count() - 1))
        delete spacer;
    m_listsArea->addWidget(lists, 1);
}

void HelpPage::setBackupDirChooser(std::function<QString(const QString &)> chooser)
{
    m_chooser = std::move(chooser);
}

void HelpPage::pageShown()
{
    if (m_shown)
        m_shown();
}

void HelpPage::chooseBackupDir()
{
    const QString dir = m_chooser
        ? m_chooser(m_backupDir->text())
        : FileDialogs::instance().directory(this, QStringLiteral("自动备份路径选择"), m_backupDir->text());
    if (dir.isEmpty())
        return;
    m_backupDir->setText(dir);
    m_global.strautobf = dir;
    m_global.save();
}

void HelpPage::showSupport()
{
    QDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("在线帮助"));
    auto *text = new QLabel(QString::fromUtf8(kSupportText) + QStringLiteral("\n\n") + aboutText(), &dialog);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *box = new QDialogButtonBox(QDialogButtonBox::Ok, &dialog);
    box->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    connect(box, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(text);
    layout->addWidget(box);
    ModalRunner::instance().run(dialog);
}

void HelpPage::openGuide()
{
    if (m_guide)
        m_guide();
}
