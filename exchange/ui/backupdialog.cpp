#include "backupdialog.h"

#include "backup.h"
#include "keyfilter.h"
#include "lookupfield.h"
#include "programpaths.h"
#include "progresswindow.h"
#include "prompter.h"
#include "seams.h"
#include "tdemodm.h"
#include "tglobal.h"

#include <QButtonGroup>
#include <QDateTime>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

BackupDialog::BackupDialog(TDemoDM &dm, Prompter &prompter, std::function<void()> restored, QWidget *parent)
    : QDialog(parent)
    , m_dm(dm)
    , m_prompter(prompter)
    , m_restored(std::move(restored))
{
    setObjectName(QStringLiteral("BackupDialog"));
    setWindowTitle(QStringLiteral("数据备份与恢复"));
    auto *layout = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    layout->addLayout(grid);
    m_default = new QRadioButton(QStringLiteral("备份到系统默认路径"), this);
    m_default->setObjectName(QStringLiteral("rbDefault"));
    m_chosen = new QRadioButton(QStringLiteral("备份到指定路径"), this);
    m_chosen->setObjectName(QStringLiteral("rbChosen"));
    m_restore = new QRadioButton(QStringLiteral("数据恢复时需选择的源数据路径"), this);
    m_restore->setObjectName(QStringLiteral("rbRestore"));
    auto *modes = new QButtonGroup(this);
    for (QRadioButton *r : { m_default, m_chosen, m_restore })
        modes->addButton(r);
    m_default->setChecked(true);

    m_path = new QLineEdit(this);
    m_path->setObjectName(QStringLiteral("edPath"));
    m_path->setMinimumWidth(380);
    KeyFilter::installKeysOnly(m_path, QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"));
    auto *pathLabel = new QLabel(QStringLiteral("路径:"), this);
    pathLabel->setBuddy(m_path);
    m_pathButton = new QPushButton(QStringLiteral("..."), this);
    m_pathButton->setObjectName(QStringLiteral("btnPath"));
    m_source = new LookupField(QStringLiteral("edSource"), this);
    m_source->button()->setText(QStringLiteral("..."));
    auto *sourceLabel = new QLabel(QStringLiteral("源数据文件:"), this);
    sourceLabel->setBuddy(m_source);

    grid->addWidget(m_default, 0, 0, 1, 3);
    grid->addWidget(m_chosen, 1, 0, 1, 3);
    grid->addWidget(pathLabel, 2, 0);
    grid->addWidget(m_path, 2, 1);
    grid->addWidget(m_pathButton, 2, 2);
    grid->addWidget(m_restore, 3, 0, 1, 3);
    grid->addWidget(sourceLabel, 4, 0);
    grid->addWidget(m_source, 4, 1, 1, 2);
    auto *hint = new QLabel(QStringLiteral("提示：只有005操作员登录才有数据恢复功能！"), this);
    hint->setStyleSheet(QStringLiteral("color: #d00000;"));
    layout->addWidget(hint);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto add = [&](const QString &text, const char *name) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    QPushButton *backupButton = add(QStringLiteral("备份"), "btnBackup");
    QPushButton *restoreButton = add(QStringLiteral("恢复"), "btnRestore");
    QPushButton *back = add(QStringLiteral("返回"), "btnReturn");
    layout->addLayout(buttons);

    // Restoring is the super user's; the right is checked again when "恢复" runs.
    const bool superUser = dm.operatorNumber().trimmed().toUpper() == QLatin1String("005");
    for (QWidget *w : std::initializer_list<QWidget *> { restoreButton, m_restore, m_source, sourceLabel })
        w->setVisible(superUser);

    connect(modes, &QButtonGroup::buttonClicked, this, &BackupDialog::modeChosen);
    connect(m_pathButton, &QPushButton::clicked, this, &BackupDialog::chooseFolder);
    connect(m_source, &LookupField::buttonClicked, this, &BackupDialog::chooseSource);
    connect(backupButton, &QPushButton::clicked, this, &BackupDialog::backup);
    connect(restoreButton, &QPushButton::clicked, this, &BackupDialog::restore);
    connect(back, &QPushButton::clicked, this, &QDialog::reject);
    m_path->setText(QDir::toNativeSeparators(defaultFolder()));
    modeChosen();
}

void BackupDialog::open(TDemoDM &dm, TGlobal &global, Prompter &prompter, std::function<int()> unsavedLines,
    std::function<void()> restored, QWidget *parent)
{
    BackupDialog dialog(dm, prompter, std::move(restored), parent);
    dialog.setSettings(&global);
    dialog.setUnsavedLines(std::move(unsavedLines));
    ModalRunner::instance().run(dialog);
}

QString BackupDialog::defaultFolder()
{
    return QDir(ProgramPaths::dir()).filePath(QStringLiteral("backup"));
}

void BackupDialog::modeChosen()
{
    const bool chosen = m_chosen->isChecked();
    const bool restoring = m_restore->isChecked();
    if (m_default->isChecked())
        m_path->setText(QDir::toNativeSeparators(defaultFolder()));
    m_path->setEnabled(chosen);
    m_pathButton->setEnabled(chosen);
    m_source->setEnabled(restoring);
    if (chosen)
        m_path->setFocus();
    if (restoring)
        m_source->edit()->setFocus();
}

void BackupDialog::chooseFolder()
{
    const QString folder = FileDialogs::instance().directory(this, QStringLiteral("确定路径"), m_path->text());
    if (!folder.isEmpty())
        m_path->setText(QDir::toNativeSeparators(folder));
}

void BackupDialog::chooseSource()
{
    // Backups are looked for where they are made; the database in use is never offered.
    QString folder = QDir::fromNativeSeparators(m_path->text());
    if (!QDir(folder).exists())
        folder = defaultFolder();
    const QString file = FileDialogs::instance().openFileHiding(
        this, QStringLiteral("选择备份数据"), folder, QStringLiteral("数据库文件 (*.mdb);;mdb文件 (*.mdb)"), m_dm.databaseFile());
    if (!file.isEmpty())
        m_source->setText(QDir::toNativeSeparators(file));
}

bool BackupDialog::backup()
{
    if (m_restore->isChecked()) {
        m_prompter.warn(QStringLiteral("请您先选择备份路径！"));
        return false;
    }
    bool written = false;
    {
        ProgressWindow progress(this, windowTitle(), QStringLiteral("正在备份数据，请稍候……"), ProgressWindow::Cancellable);
        written = Backup::manualBackup(m_dm, m_prompter, QDir::fromNativeSeparators(m_path->text()), progress);
    }
    if (!written)
        return false;
    accept();
    return true;
}

bool BackupDialog::restore()
{
    if (!m_restore->isChecked()) {
        m_prompter.warn(QStringLiteral("请您先选择需恢复的源数据路径！"));
        return false;
    }
    bool restored = false;
    {
        ProgressWindow progress(this, windowTitle(), QStringLiteral("正在恢复数据，请稍候……"), ProgressWindow::Cancellable);
        restored = Backup::restore(m_dm, m_prompter, QDir::fromNativeSeparators(m_source->text()), defaultFolder(),
            QDateTime::currentDateTime(), progress, m_unsavedLines ? m_unsavedLines() : 0);
    }
    if (!restored)
        return false;
    restoreSettings();
    if (m_restored)
        m_restored();
    accept();
    return true;
}

void BackupDialog::restoreSettings()
{
    if (!m_global)
        return;
    const QString settings = Backup::settingsBeside(QDir::fromNativeSeparators(m_source->text()), m_global->fileName());
    if (settings.isEmpty() || !m_prompter.ask(QStringLiteral("同时恢复公司资料和选项吗？")))
        return;
    if (!Backup::takeSettings(*m_global, settings))
        m_prompter.warn(QStringLiteral("设置文件不能写入：%1\n设置只在本次运行中有效。").arg(m_global->fileName()));
}
