#include "seams.h"

#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QSortFilterProxyModel>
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

namespace {

// The files of a file dialog but one.
class HidingFilter : public QSortFilterProxyModel {
public:
    HidingFilter(const QString &hidden, QObject *parent)
        : QSortFilterProxyModel(parent)
        , m_hidden(QFileInfo(hidden).canonicalFilePath())
    {
    }

protected:
    bool filterAcceptsRow(int row, const QModelIndex &parent) const override
    {
        const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel());
        if (!files || m_hidden.isEmpty())
            return true;
        const QString path = files->filePath(files->index(row, 0, parent));
        return QFileInfo(path).canonicalFilePath() != m_hidden;
    }

private:
    QString m_hidden;
};

} // namespace

QString FileDialogs::openFileHiding(
    QWidget *parent, const QString &caption, const QString &dir, const QString &filter, const QString &hidden)
{
    QFileDialog dialog(parent, caption, dir, filter);
    dialog.setFileMode(QFileDialog::ExistingFile);
    // The platform's own dialog cannot leave a file out; ours can.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setProxyModel(new HidingFilter(hidden, &dialog));
    return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles().first() : QString();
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
