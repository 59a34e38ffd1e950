#pragma once

#include "operationlog.h"

#include <QDateTime>
#include <QString>
#include <optional>

class TDemoDM;

// Witnesses of the log: its head (entry number, hash, time) written down
// outside the database, where an editor of the database does not reach by
// editing it. A chain whose every hash was recomputed after an entry was
// changed or removed still checks as whole on its own; against a witness
// written before, it does not.
//
// Each line of a witness reads "loghead <number> <hash> <entry time> <written>"
// (times as yyyy-MM-ddThh:mm:ss). They are kept
// - in this user's data folder, one file per database (a file by its path, a
//   server by its address and name), a line added at every close of the
//   program: on a server every workstation keeps its own;
// - in the record of each automatic copy (<copy>.sum), the copy's own head;
// - beside each manual backup (<backup>.日志见证.txt), named in the file of
//   the user's data folder so the check finds it.
//
// A restore puts other data in place, whose log the witnesses of the data it
// replaced do not describe. The restore itself writes into the file of the
// user's data folder "restored <number> <hash> <entry time> <written> <backup
// file>": the restored chain's head and what was restored. Only such a line
// sets the witnesses written before it aside; nothing in the database can.
namespace LogWitness {

// <user data folder>/日志见证
QString folder();
// The witness file of the database `dm` works on.
QString localFile(const TDemoDM &dm);

// One witness line.
QByteArray line(const OperationLog::Head &head, const QDateTime &written);
// The witness lines of a file's text, said to be of `source`.
QList<OperationLog::Witness> parse(const QByteArray &text, const QString &source);

// The head of a database file (a backup copy), read without changing it;
// nothing when the file has no log.
std::optional<OperationLog::Head> headOfFile(const QString &file);

// At a close: adds the database's head to its file in the user's data folder
// (nothing when it is the last line already). False when it could not be written.
bool recordLocally(TDemoDM &dm, const QDateTime &now = QDateTime::currentDateTime());
// Beside a manual backup `backupFile`: its head into <backupFile>.日志见证.txt,
// and that file named in the witness file of the user's data folder.
bool writeBeside(TDemoDM &dm, const QString &backupFile, const QDateTime &now = QDateTime::currentDateTime());

// After a restore from `backupFile`: the restored chain's head and the file
// into the witness file of the user's data folder. False when it could not be written.
bool recordRestore(TDemoDM &dm, const QString &backupFile, const QDateTime &now = QDateTime::currentDateTime());

// Whether the log of the database file `file` holds `head`: its entry of that
// number has that hash (so the chain up to it is the one `head` was taken of).
bool holds(const QString &file, const OperationLog::Head &head);

// Every witness of the database found: its file in the user's data folder, the
// files beside manual backups it names (where they still are), and the records
// of the automatic copies in `automaticFolder` (none when empty). After the
// newest restore line of the file in the user's data folder: the lines before
// it and the other witnesses written before it are set aside; the restore
// line's head is a witness.
QList<OperationLog::Witness> found(const TDemoDM &dm, const QString &automaticFolder);

// The check of the log page: the chain, its witnesses and the times, said in
// one text. A local witness file missing, unreadable or without a head leaves
// the chain unconfirmed ("未找到本机日志见证，无法核对"), never "日志完整".
struct Verdict {
    enum class Level { Good, Doubtful, Broken };
    Level level = Level::Broken;
    QString text;
};
Verdict check(TDemoDM &dm, const QString &automaticFolder);

inline const QString kMissing = QStringLiteral("未找到本机日志见证，无法核对");
inline const QString kUnreadable = QStringLiteral("本机日志见证无法读取，无法核对");
inline const QString kEmpty = QStringLiteral("本机日志见证是空的，无法核对");

} // namespace LogWitness
