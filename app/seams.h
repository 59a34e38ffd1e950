#pragma once

#include <QString>

class QDialog;
class QWidget;

// Modal dialogs (pickers, correction, receipts …) are run through this, so a
// test can fill and accept a dialog instead of blocking on it.
class ModalRunner {
public:
    virtual ~ModalRunner() = default;
    // Returns QDialog::Accepted or QDialog::Rejected.
    virtual int run(QDialog &dialog);

    static ModalRunner &instance();
    static void setInstance(ModalRunner *runner);
};

// The common file dialogs.
class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    virtual QString openFile(QWidget *parent, const QString &caption, const QString &dir, const QString &filter);
    virtual QString saveFile(QWidget *parent, const QString &caption, const QString &dir, const QString &filter);
    virtual QString directory(QWidget *parent, const QString &caption, const QString &dir);

    static FileDialogs &instance();
    static void setInstance(FileDialogs *dialogs);
};

// Opens a folder in the file manager or a file in its application.
class DesktopLauncher {
public:
    virtual ~DesktopLauncher() = default;
    // False when nothing could open it.
    virtual bool open(const QString &path);

    static DesktopLauncher &instance();
    static void setInstance(DesktopLauncher *launcher);
};
