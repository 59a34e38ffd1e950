#pragma once

#include <QDateTime>
#include <QString>

namespace Backup {

// The folder backups never write into: program folder + "dat".
bool isRefusedFolder(const QString &folder);

// The copy made when the main window closes: <folder>/<yyyyMMddhh>vidozer.mdb,
// one per hour. The folder is created (one level) when missing. Reports nothing;
// returns whether a copy was written.
bool automaticBackup(const QString &folder, const QString &databaseFile,
    const QDateTime &now = QDateTime::currentDateTime());

} // namespace Backup
