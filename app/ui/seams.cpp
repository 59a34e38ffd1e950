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

namespace {

// A file's size as Chinese file managers write it: "980 字节", "2.9 KB", "1.5 MB".
QString sizeText(qint64 bytes)
{
    if (bytes < 1024)
        return QStringLiteral("%1 字节").arg(bytes);
    double size = double(bytes) / 1024;
    for (const char *unit : { "KB", "MB", "GB" }) {
        if (size < 1024 || QByteArray(unit) == "GB")
            return QString::number(size, 'f', 1) + QLatin1Char(' ') + QLatin1String(unit);
        size /= 1024;
    }
    return QString();
}

// The files of Qt's file dialog with their sizes, kinds and dates in Chinese,
// whatever the system's locale; a file left out when one is named.
class ChineseFiles : public QSortFilterProxyModel {
public:
    ChineseFiles(const QString &hidden, QObject *parent)
        : QSortFilterProxyModel(parent)
        , m_hidden(QFileInfo(hidden).canonicalFilePath())
    {
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel());
        if (!files || role != Qt::DisplayRole || index.column() == 0)
            return QSortFilterProxyModel::data(index, role);
        const QFileInfo info = files->fileInfo(mapToSource(index));
        switch (index.column()) {
        case 1:
            return info.isDir() ? QString() : sizeText(info.size());
        case 2:
            if (info.isDir())
                return QStringLiteral("文件夹");
            return info.suffix().isEmpty() ? QStringLiteral("文件") : info.suffix().toUpper() + QStringLiteral(" 文件");
        case 3:
            return info.lastModified().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
        default:
            return QSortFilterProxyModel::data(index, role);
        }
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

QString chosen(QFileDialog &dialog)
{
    return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles().first() : QString();
}

} // namespace

void FileDialogs::prepare(QFileDialog &dialog, const QString &hidden)
{
    // The platform's own dialog speaks the system's language and cannot leave a file out; ours can.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setProxyModel(new ChineseFiles(hidden, &dialog));
}

QString FileDialogs::openFile(QWidget *parent, const QString &caption, const QString &dir, const QString &filter)
{
    return openFileHiding(parent, caption, dir, filter, QString());
}

QString FileDialogs::openFileHiding(
    QWidget *parent, const QString &caption, const QString &dir, const QString &filter, const QString &hidden)
{
    QFileDialog dialog(parent, caption, dir, filter);
    dialog.setFileMode(QFileDialog::ExistingFile);
    prepare(dialog, hidden);
    return chosen(dialog);
}

QString FileDialogs::saveFile(QWidget *parent, const QString &caption, const QString &dir, const QString &filter)
{
    QFileDialog dialog(parent, caption, dir, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // The caller asks its own overwrite question.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    prepare(dialog);
    return chosen(dialog);
}

QString FileDialogs::directory(QWidget *parent, const QString &caption, const QString &dir)
{
    QFileDialog dialog(parent, caption, dir);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    prepare(dialog);
    return chosen(dialog);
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
