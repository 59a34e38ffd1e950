#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

class Progress;
class Prompter;
class TDemoDM;
class TGlobal;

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
// an empty text, or why it failed. With `checksum`, it receives the checksum of
// the bytes copied. `progress` hears the bytes (or pages) copied; when it is
// cancelled the copy stops, the partial file is removed and `target` stays as
// it was.
QString safeCopy(const QString &source, const QString &target, QByteArray *checksum = nullptr);
QString safeCopy(const QString &source, const QString &target, QByteArray *checksum, Progress &progress);

// The checksum the automatic copies keep beside them, of a whole file (empty
// when it cannot be read).
QByteArray checksumOf(const QString &file);

// The copy made when the main window closes: <folder>/<yyyyMMddhh>vidozer.mdb,
// one per hour, with <name>.sum beside it: the copy's checksum, its place in the
// order of writing and the time it was written. The folder is created (one
// level) when missing. No copy is made when the newest automatic copy holds
// exactly the data of the database (same checksum) and no restore happened in
// this session (`restored`), nor when the disk lacks room for the database and
// a margin. After a new copy only the `keep` newest automatic copies stay (0
// keeps all), newest by the order of writing, whatever the clock said: a clock
// set back never removes the copy just written. Nothing else in the folder is
// touched. A copy of the same hour is written over only when the database's log
// still holds that copy's log head; otherwise it stays with its record and the
// new copy is <yyyyMMddhh>vidozer-<n>.mdb (n from 2).
struct Outcome {
    enum Kind { Written, Unchanged, Refused, NoSpace, Failed } kind;
    // What to tell the user: for NoSpace why not; for Written a clock that is
    // behind the newest copy's time.
    QString message;
};
using FreeSpace = std::function<qint64(const QString &folder)>;
Outcome automaticBackup(const QString &folder, const QString &databaseFile, int keep = 30,
    const QDateTime &now = QDateTime::currentDateTime(), const FreeSpace &freeSpace = {}, bool restored = false);
// The automatic copies in `folder`, oldest first (in the order they were written).
QStringList automaticCopies(const QString &folder);

// "备份" into `folder`: <folder>/vidozer.mdb. Says what happened; true when written.
// Cancelled through `progress`, the previous vidozer.mdb of the folder stays.
bool manualBackup(TDemoDM &dm, Prompter &prompter, const QString &folder);
bool manualBackup(TDemoDM &dm, Prompter &prompter, const QString &folder, Progress &progress);

// Why `file` cannot be restored (not an SQLite file, damaged, not this program's
// tables and columns, no super user), or an empty text when it can.
QString checkRestorable(TDemoDM &dm, const QString &file);
QString checkRestorable(TDemoDM &dm, const QString &file, Progress &progress);

// "恢复" from `source` (operator 005 only, checked here): asks, naming the
// backup's time and the safety copy, checks the file, keeps the current data
// as safetyCopy(safetyFolder, now), then
// puts the backup in place of the database and opens it again. Says what happened;
// true when restored. `progress` runs once over the check and both copies; it
// can be cancelled until the backup takes the database's place: the database
// then stays as it was and the copy kept of it is removed.
// `unsavedLines`: the lines of a bill typed and not saved, named in the question
// (they go with the data of now).
bool restore(TDemoDM &dm, Prompter &prompter, const QString &source, const QString &safetyFolder,
    const QDateTime &now = QDateTime::currentDateTime(), int unsavedLines = 0);
bool restore(TDemoDM &dm, Prompter &prompter, const QString &source, const QString &safetyFolder, const QDateTime &now,
    Progress &progress, int unsavedLines = 0);
// The question "恢复" asks (its default button is 否): the backup file and the
// time it was written (`backupTime`, its file's), and the copy of the data of
// now kept at `safety` before it is replaced.
QString restoreQuestion(const QString &source, const QDateTime &backupTime, const QString &safety, int unsavedLines);
// Where a restore at `now` keeps the data it replaces: <safetyFolder>/恢复前<yyyyMMddhhmmss>vidozer.mdb.
QString safetyCopy(const QString &safetyFolder, const QDateTime &now);

// The settings file (company details, options) beside a manual backup:
// <folder>/<its name>, written whole or not at all. The copy's path, or empty
// when there is no settings file or it could not be written.
QString copySettingsBeside(const QString &settingsFile, const QString &folder);
// Beside the automatic copies: <folder>/<yyyyMMdd><its name>, one per day (the
// last of the day), the `keep` newest days kept (0 keeps all). The copy's path or empty.
QString keepDailySettings(const QString &settingsFile, const QString &folder, int keep, const QDateTime &now);
// The settings file that came with the backup `databaseCopy` (a manual backup's,
// or the day's of an automatic copy); empty when there is none.
QString settingsBeside(const QString &databaseCopy, const QString &settingsFile);
// Takes the company details and the options from a backup's settings file into
// `global` and writes it; folders, names and the server stay this computer's.
bool takeSettings(TGlobal &global, const QString &backupSettings);

} // namespace Backup
