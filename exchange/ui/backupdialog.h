#pragma once

#include <QDialog>
#include <functional>

class LookupField;
class Prompter;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TDemoDM;
class TGlobal;

// "数据备份与恢复": a backup into the default or a chosen folder, and for the
// super user a restore from a chosen file.
class BackupDialog : public QDialog {
    Q_OBJECT
public:
    // `restored` runs after a successful restore (pages re-read the data).
    BackupDialog(TDemoDM &dm, Prompter &prompter, std::function<void()> restored, QWidget *parent = nullptr);

    static void open(TDemoDM &dm, TGlobal &global, Prompter &prompter, std::function<int()> unsavedLines,
        std::function<void()> restored, QWidget *parent = nullptr);
    // The settings a restore may take from the backup (none: the data only).
    void setSettings(TGlobal *global) { m_global = global; }
    // The lines of the bill typed and not saved, named before a restore.
    void setUnsavedLines(std::function<int()> count) { m_unsavedLines = std::move(count); }
    // The default backup folder: program folder + "backup".
    static QString defaultFolder();

    // "备份", "恢复"; true when done (the dialog then closes).
    bool backup();
    bool restore();
    // The "..." buttons.
    void chooseFolder();
    void chooseSource();

private:
    void modeChosen();
    // After a restore: the company details and options of the backup, when the user wants them.
    void restoreSettings();

    TDemoDM &m_dm;
    Prompter &m_prompter;
    std::function<void()> m_restored;
    TGlobal *m_global = nullptr;
    std::function<int()> m_unsavedLines;
    QRadioButton *m_default;
    QRadioButton *m_chosen;
    QRadioButton *m_restore;
    QLineEdit *m_path;
    QPushButton *m_pathButton;
    LookupField *m_source;
};
