#include "backup.h"

#include "programpaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace Backup {

bool isRefusedFolder(const QString &folder)
{
    const QString refused = QDir(ProgramPaths::dir()).filePath(QStringLiteral("dat"));
    return QDir::cleanPath(folder.trimmed()).toUpper() == QDir::cleanPath(refused.trimmed()).toUpper();
}

bool automaticBackup(const QString &folder, const QString &databaseFile, const QDateTime &now)
{
    if (folder.trimmed().isEmpty())
        return false;
    QDir dir(folder);
    if (!dir.exists())
        QDir().mkdir(folder);
    if (!dir.exists() || isRefusedFolder(folder))
        return false;
    const QString target = dir.filePath(now.toString(QStringLiteral("yyyyMMddhh")) + QStringLiteral("vidozer.mdb"));
    const QString partial = target + QStringLiteral(".part");
    QFile::remove(partial);
    if (!QFile::copy(databaseFile, partial))
        return false;
    // Replace the hour's earlier copy only once the new one is complete.
    QFile::remove(target);
    return QFile::rename(partial, target);
}

} // namespace Backup
