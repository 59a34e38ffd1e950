#pragma once

#include <QString>

class QDialog;
class QFileDialog;
class QWidget;

// Each seam has a standard implementation; tests put theirs in place with
// SeamScope (seamscope.h) for one scope.

// Modal dialogs (pickers, correction, receipts …) are run through this, so a
// test can fill and accept a dialog instead of blocking on it.
class ModalRunner {
public:
    virtual ~ModalRunner() = default;
    // Returns QDialog::Accepted or QDialog::Rejected.
    virtual int run(QDialog &dialog);

    static ModalRunner &instance();
    // The replacement a test put in place, or nullptr.
    static ModalRunner *installed();
    static void setInstance(ModalRunner *runner);
};

// The common file dialogs.
class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    virtual QString openFile(QWidget *parent, const QString &caption, const QString &dir, const QString &filter);
    // As openFile(), never listing `hidden` (the database in use, say).
    virtual QString openFileHiding(
        QWidget *parent, const QString &caption, const QString &dir, const QString &filter, const QString &hidden);
    virtual QString saveFile(QWidget *parent, const QString &caption, const QString &dir, const QString &filter);
    virtual QString directory(QWidget *parent, const QString &caption, const QString &dir);

    // Qt's own dialog, the same on every desktop, with sizes, kinds and dates
    // in Chinese whatever the system's locale; `hidden` is never listed.
    static void prepare(QFileDialog &dialog, const QString &hidden = QString());

    static FileDialogs &instance();
    // The replacement a test put in place, or nullptr.
    static FileDialogs *installed();
    static void setInstance(FileDialogs *dialogs);
};

// Opens a folder in the file manager or a file in its application.
class DesktopLauncher {
public:
    virtual ~DesktopLauncher() = default;
    // False when nothing could open it.
    virtual bool open(const QString &path);

    static DesktopLauncher &instance();
    // The replacement a test put in place, or nullptr.
    static DesktopLauncher *installed();
    static void setInstance(DesktopLauncher *launcher);
};
