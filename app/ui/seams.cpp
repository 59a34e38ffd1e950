#include "seams.h"

#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QUrl>

namespace {
ModalRunner *g_runner = nullptr;
FileDialogs *g_dialogs = nullptr;
DesktopLauncher *g_launcher = nullptr;
} // namespace

int ModalRunner::run(QDialog &dialog)
{
    return dialog.exec();
}

ModalRunner &ModalRunner::instance()
{
    static ModalRunner standard;
    return g_runner ? *g_runner : standard;
}

ModalRunner *ModalRunner::installed()
{
    return g_runner;
}

void ModalRunner::setInstance(ModalRunner *runner)
{
    g_runner = runner;
}

QString FileDialogs::openFile(QWidget *parent, const QString &caption, const QString &dir, const QString &filter)
{
    return QFileDialog::getOpenFileName(parent, caption, dir, filter);
}

QString FileDialogs::saveFile(QWidget *parent, const QString &caption, const QString &dir, const QString &filter)
{
    // The caller asks its own overwrite question.
    return QFileDialog::getSaveFileName(parent, caption, dir, filter, nullptr, QFileDialog::DontConfirmOverwrite);
}

QString FileDialogs::directory(QWidget *parent, const QString &caption, const QString &dir)
{
    return QFileDialog::getExistingDirectory(parent, caption, dir);
}

FileDialogs &FileDialogs::instance()
{
    static FileDialogs standard;
    return g_dialogs ? *g_dialogs : standard;
}

FileDialogs *FileDialogs::installed()
{
    return g_dialogs;
}

void FileDialogs::setInstance(FileDialogs *dialogs)
{
    g_dialogs = dialogs;
}

bool DesktopLauncher::open(const QString &path)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

DesktopLauncher &DesktopLauncher::instance()
{
    static DesktopLauncher standard;
    return g_launcher ? *g_launcher : standard;
}

DesktopLauncher *DesktopLauncher::installed()
{
    return g_launcher;
}

void DesktopLauncher::setInstance(DesktopLauncher *launcher)
{
    g_launcher = launcher;
}
