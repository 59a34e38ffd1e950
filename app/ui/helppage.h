#pragma once

#include "framepage.h"

#include <functional>

class QLineEdit;
class QPushButton;
class QVBoxLayout;
class Prompter;
class TGlobal;

// "在线帮助": the reference lists, the automatic backup folder, support
// information, backup, clearing and the user's guide.
class HelpPage : public FramePage {
    Q_OBJECT
public:
    HelpPage(TGlobal &global, Prompter &prompter, QWidget *parent = nullptr);

    // The folder the automatic backup writes into at closing: the field's text.
    QString backupDir() const;
    void setBackupDir(const QString &dir);

    // Where the manufacturer and approval-number lists go.
    void setListsWidget(QWidget *lists);
    // The folder chooser of the automatic backup; by default a plain folder dialog.
    void setBackupDirChooser(std::function<QString(const QString &current)> chooser);
    void setBackupAction(std::function<void()> action) { m_backup = std::move(action); }
    void setClearAction(std::function<void()> action) { m_clear = std::move(action); }
    // "操作日志", shown only while the super user is logged in.
    void setLogAction(std::function<void()> action) { m_log = std::move(action); }
    void setLogVisible(bool visible);
    void setShownAction(std::function<void()> action) { m_shown = std::move(action); }
    // "操作说明": the guide window of the main window.
    void setGuideAction(std::function<void()> action) { m_guide = std::move(action); }

    void pageShown() override;

    void chooseBackupDir();
    void showSupport();
    void openGuide();

private:
    TGlobal &m_global;
    Prompter &m_prompter;
    QVBoxLayout *m_listsArea;
    QLineEdit *m_backupDir;
    std::function<QString(const QString &)> m_chooser;
    std::function<void()> m_backup;
    std::function<void()> m_clear;
    std::function<void()> m_log;
    QPushButton *m_logButton;
    std::function<void()> m_shown;
    std::function<void()> m_guide;
};
