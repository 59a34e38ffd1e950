#pragma once

#include <QDateTime>
#include <QString>

class Prompter;
class TDemoDM;

// Backups of the database file and its restore. Copies go through SQLite's
// online backup into a temporary file beside the target, renamed over the old
// copy only when complete: a copy that fails half-way never harms the previous
// one, and a copy taken while the program runs is consistent.
namespace Backup {

// The folder backups never write into: program folder + "dat".
bool isRefusedFolder(const QString &folder);

// Whether two paths name the same file: by canonical path (relative paths and
// symbolic links resolved), or by their absolute paths in any letter case.
bool sameFile(const QString &a, const QString &b);

// Copies the SQLite database `source` to `target` as described above. Returns
// an empty text, or why it failed.
QString safeCopy(const QString &source, const QString &target);

// The copy made when the main window closes: <folder>/<yyyyMMddhh>vidozer.mdb,
// one per hour. The folder is created (one level) when missing. Reports nothing;
// returns whether a copy was written.
bool automaticBackup(const QString &folder, const QString &databaseFile,
    const QDateTime &now = QDateTime::currentDateTime());

// "备份" into `folder`: <folder>/vidozer.mdb. Says what happened; true when written.
bool manualBackup(TDemoDM &dm, Prompter &prompter, const QString &folder);

// Why `file` cannot be restored (not an SQLite file, damaged, not this program's
// tables and columns, no super user), or an empty text when it can.
QString checkRestorable(TDemoDM &dm, const QString &file);

// "恢复" from `source` (operator 005 only, checked here): asks, checks the file,
// keeps the current data as <safetyFolder>/恢复前<yyyyMMddhhmmss>vidozer.mdb, then
// puts the backup in place of the database and opens it again. Says what happened;
// true when restored.
bool restore(TDemoDM &dm, Prompter &prompter, const QString &source, const QString &safetyFolder,
    const QDateTime &now = QDateTime::currentDateTime());

} // namespace Backup
