#include "backup.h"

#include "logwitness.h"
#include "operationlog.h"
#include "operatorrights.h"
#include "programpaths.h"
#include "progress.h"
#include "prompter.h"
#include "tdemodm.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QStorageInfo>
#include <QUrl>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <future>
#include <sqlite3.h>
#include <sys/sendfile.h>
#include <unistd.h>

namespace {

// Closes the handle whatever happens.
struct Connection {
    sqlite3 *db = nullptr;
    ~Connection() { sqlite3_close(db); }
};

QString lastError(sqlite3 *db, int rc)
{
    return QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
}

// The tables and their columns of an open database.
QHash<QString, QSet<QString>> layoutOf(sqlite3 *db)
{
    QHash<QString, QSet<QString>> tables;
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db,
            "select m.name, p.name from sqlite_master m join pragma_table_info(m.name) p "
            "where m.type='table' and m.name not like 'sqlite_%'",
            -1, &st, nullptr)
        != SQLITE_OK)
        return tables;
    while (sqlite3_step(st) == SQLITE_ROW) {
        tables[QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)))].insert(
            QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 1))));
    }
    sqlite3_finalize(st);
    return tables;
}

QString text(sqlite3 *db, const char *sql)
{
    sqlite3_stmt *st = nullptr;
    QString out;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        out = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    return out;
}

// A temporary file renamed into place only when whole needs no journal of its own.
sqlite3_backup *startCopy(sqlite3 *to, sqlite3 *from)
{
    sqlite3_exec(to, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF", nullptr, nullptr, nullptr);
    return sqlite3_backup_init(to, "main", from, "main");
}

// fdatasync() of `fd` (the bytes and the file's length, all a copy needs to be
// read back) on a thread of its own while `progress` keeps the window painted:
// writing out a gigabyte can take seconds. False (errno set) when the disk refused.
bool durable(int fd, Progress &progress)
{
    auto synced = std::async(std::launch::async, [fd] { return ::fdatasync(fd) == 0 ? 0 : errno; });
    while (synced.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready)
        progress.pulse();
    const int error = synced.get();
    errno = error;
    return error == 0;
}

// Bytes copied between two looks at the progress and its "取消".
constexpr qint64 kCopyBlock = 8 << 20;

// Copies `source` to `target` block by block, telling `progress` the bytes
// done, and sums the bytes on the way when asked (one reading of the file).
// Without a checksum the kernel copies (sendfile): the bytes never pass
// through this process, several times faster than a buffer on a busy machine.
// Stops when the progress is cancelled.
QString copyBlocks(const QString &source, const QString &target, QByteArray *checksum, Progress &progress)
{
    QFile in(source);
    QFile out(target);
    if (!in.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return in.errorString();
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        return out.errorString();
    const qint64 size = in.size();
    progress.setRange(size);
    progress.setValue(0);
    QCryptographicHash hash(QCryptographicHash::Sha1);
    QByteArray block;
    bool kernelCopy = !checksum;
    if (!kernelCopy)
        block.resize(kCopyBlock);
    qint64 done = 0;
    for (;;) {
        if (progress.wasCancelled())
            return QStringLiteral("cancelled");
        qint64 n = 0;
        if (kernelCopy) {
            n = ::sendfile(out.handle(), in.handle(), nullptr, static_cast<size_t>(kCopyBlock));
            if (n < 0 && done == 0 && (errno == EINVAL || errno == ENOSYS)) {
                // A file system that cannot: through a buffer, as with a checksum.
                kernelCopy = false;
                block.resize(kCopyBlock);
                continue;
            }
            if (n < 0)
                return QString::fromLocal8Bit(std::strerror(errno));
        } else {
            n = in.read(block.data(), block.size());
            if (n < 0)
                return in.errorString();
            if (checksum)
                hash.addData(QByteArrayView(block.constData(), n));
            if (n > 0 && out.write(block.constData(), n) != n)
                return out.errorString();
        }
        if (n == 0)
            break;
        done += n;
        progress.setValue(std::min(done, size));
    }
    // On the disk before it takes the old copy's place.
    if (!durable(out.handle(), progress))
        return QString::fromLocal8Bit(std::strerror(errno));
    if (checksum)
        *checksum = hash.result().toHex();
    progress.setValue(size);
    return QString();
}

// The unlinking of a replaced copy's last name on a thread of its own; waited
// for (the window kept painted) when the caller is done, or when this goes.
class Release {
public:
    ~Release() { wait(Progress::none()); }
    void start(const QByteArray &name)
    {
        m_done = std::async(std::launch::async, [name] { ::unlink(name.constData()); });
    }
    void wait(Progress &progress)
    {
        if (!m_done.valid())
            return;
        while (m_done.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready)
            progress.pulse();
        m_done.get();
    }

private:
    std::future<void> m_done;
};

// Puts the whole copy `partial` in the place of `target` in one step (a rename
// over it). The copy it replaces keeps a second name until then, so the rename
// only moves names; freeing its blocks (most of a second for a large file on a
// disk that discards) is left to `release`, a thread the caller waits for when
// it is done telling the user.
QString replaceWith(const QString &partial, const QString &target, Release &release)
{
    const QByteArray to = QFile::encodeName(target);
    const QByteArray old = to + ".superseded";
    ::unlink(old.constData()); // left by a run that was stopped, or nothing
    const bool held = ::link(to.constData(), old.constData()) == 0;
    std::error_code error;
    std::filesystem::rename(QFile::encodeName(partial).toStdString(), to.toStdString(), error);
    if (held && error)
        ::unlink(old.constData()); // the target still holds the data: only a name goes
    else if (held)
        release.start(old);
    return error ? QString::fromStdString(error.message()) : QString();
}

// Pages copied between two looks at the progress (4 MB of 4 KB pages).
constexpr int kPagesPerStep = 1024;

// A database in WAL mode, page by page through SQLite's online backup.
QString copyPages(sqlite3 *from, const QString &target, Progress &progress)
{
    Connection to;
    int rc = sqlite3_open_v2(QFile::encodeName(target).constData(), &to.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK)
        return lastError(to.db, rc);
    sqlite3_backup *copy = startCopy(to.db, from);
    if (!copy)
        return lastError(to.db, SQLITE_ERROR);
    progress.setValue(0);
    do {
        rc = sqlite3_backup_step(copy, kPagesPerStep);
        const int pages = sqlite3_backup_pagecount(copy);
        progress.setRange(pages);
        progress.setValue(pages - sqlite3_backup_remaining(copy));
        if (rc != SQLITE_DONE && progress.wasCancelled()) {
            sqlite3_backup_finish(copy);
            return QStringLiteral("cancelled");
        }
    } while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
    sqlite3_backup_finish(copy);
    if (rc != SQLITE_DONE)
        return QString::fromUtf8(sqlite3_errstr(rc));
    QFile written(target);
    if (!written.open(QIODevice::ReadWrite))
        return written.errorString();
    if (!durable(written.handle(), progress))
        return QString::fromLocal8Bit(std::strerror(errno));
    return QString();
}

// safeCopy(), the replaced copy's blocks freed by `release`.
QString copyInto(const QString &source, const QString &target, QByteArray *checksum, Progress &progress, Release &release)
{
    const QString partial = target + QStringLiteral(".part");
    QFile::remove(partial);
    QString failure;
    {
        Connection from;
        int rc = sqlite3_open_v2(QFile::encodeName(source).constData(), &from.db, SQLITE_OPEN_READONLY, nullptr);
        if (rc != SQLITE_OK)
            return lastError(from.db, rc);
        if (text(from.db, "PRAGMA journal_mode").compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0) {
            // A read transaction holds off every writer: the file's bytes are one
            // consistent state of the database while they are copied.
            if (sqlite3_exec(from.db, "BEGIN; SELECT count(*) FROM sqlite_master;", nullptr, nullptr, nullptr) != SQLITE_OK)
                return lastError(from.db, SQLITE_ERROR);
            failure = copyBlocks(source, partial, checksum, progress);
            sqlite3_exec(from.db, "COMMIT", nullptr, nullptr, nullptr);
        } else {
            failure = copyPages(from.db, partial, progress);
            if (failure.isEmpty() && checksum)
                *checksum = Backup::checksumOf(partial);
        }
    }
    // A cancelled copy leaves nothing behind, and the old copy as it was.
    if (failure.isEmpty() && !progress.wasCancelled()) {
        // Replaces the old copy only now that the new one is whole.
        failure = replaceWith(partial, target, release);
        if (failure.isEmpty())
            return QString();
    }
    QFile::remove(partial);
    if (progress.wasCancelled())
        return QStringLiteral("cancelled");
    return failure.isEmpty() ? QStringLiteral("unknown error") : failure;
}

} // namespace

namespace Backup {

QByteArray checksumOf(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // Tells one state of the data from another; nobody forges a backup to fool it.
    QCryptographicHash hash(QCryptographicHash::Sha1);
    if (!hash.addData(&f))
        return {};
    return hash.result().toHex();
}

bool isRefusedFolder(const QString &folder)
{
    const QString refused = QDir(ProgramPaths::dir()).filePath(QStringLiteral("dat"));
    return QDir::cleanPath(folder.trimmed()).toUpper() == QDir::cleanPath(refused.trimmed()).toUpper()
        || sameFile(folder.trimmed(), refused);
}

bool sameFile(const QString &a, const QString &b)
{
    const QFileInfo fa(a);
    const QFileInfo fb(b);
    if (fa.exists() && fb.exists() && fa.canonicalFilePath() == fb.canonicalFilePath())
        return true;
    return QDir::cleanPath(fa.absoluteFilePath()).compare(QDir::cleanPath(fb.absoluteFilePath()), Qt::CaseInsensitive) == 0;
}

QString safeCopy(const QString &source, const QString &target, QByteArray *checksum)
{
    return safeCopy(source, target, checksum, Progress::none());
}

QString safeCopy(const QString &source, const QString &target, QByteArray *checksum, Progress &progress)
{
    Release release;
    return copyInto(source, target, checksum, progress, release);
}

namespace {

    // What a copy's <name>.sum says: its checksum, its place in the order of writing
    // (0 for a copy made before copies kept one) and when it was written.
    struct CopyRecord {
        QString name;
        QByteArray checksum;
        QByteArray stamp;
        qint64 order = 0;
        QDateTime written;
        QByteArray logHead; // the copy's log head, as a witness line
    };

    QString recordFile(const QDir &dir, const QString &name)
    {
        return dir.filePath(name + QStringLiteral(".sum"));
    }

    CopyRecord readRecord(const QDir &dir, const QString &name)
    {
        CopyRecord r;
        r.name = name;
        QFile f(recordFile(dir, name));
        if (f.open(QIODevice::ReadOnly)) {
            for (const QByteArray &line : f.readAll().split('\n')) {
                const qsizetype space = line.indexOf(' ');
                const QByteArray key = line.left(space);
                const QByteArray value = space < 0 ? QByteArray() : line.mid(space + 1).trimmed();
                if (key == "sha1")
                    r.checksum = value;
                else if (key == "stamp")
                    r.stamp = value;
                else if (key == "order")
                    r.order = value.toLongLong();
                else if (key == "written")
                    r.written = QDateTime::fromString(QString::fromLatin1(value), Qt::ISODate);
                else if (key == "loghead")
                    r.logHead = line.trimmed();
            }
        }
        // A copy without its record: the time its name gives.
        if (!r.written.isValid())
            r.written = QDateTime::fromString(name.left(10), QStringLiteral("yyyyMMddhh"));
        return r;
    }

    bool writeRecord(const QDir &dir, const CopyRecord &r)
    {
        QFile f(recordFile(dir, r.name));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        const QByteArray text = "sha1 " + r.checksum + "\nstamp " + r.stamp + "\norder " + QByteArray::number(r.order)
            + "\nwritten " + r.written.toString(Qt::ISODate).toLatin1() + '\n'
            + (r.logHead.isEmpty() ? QByteArray() : r.logHead + '\n');
        return f.write(text) == text.size() && f.flush();
    }

    // The automatic copies of a folder with their records, oldest first: in the
    // order of writing, copies without a record before the others, by name.
    QList<CopyRecord> copyRecords(const QString &folder)
    {
        static const QRegularExpression pattern(QStringLiteral("^\\d{10}vidozer(-\\d+)?\\.mdb$"));
        const QDir dir(folder);
        QList<CopyRecord> copies;
        for (const QString &name : dir.entryList(QDir::Files, QDir::Name)) {
            if (pattern.match(name).hasMatch())
                copies << readRecord(dir, name);
        }
        std::stable_sort(
            copies.begin(), copies.end(), [](const CopyRecord &a, const CopyRecord &b) { return a.order < b.order; });
        return copies;
    }

} // namespace

QStringList automaticCopies(const QString &folder)
{
    QStringList names;
    for (const CopyRecord &r : copyRecords(folder))
        names << r.name;
    return names;
}

namespace {

    // What SQLite changes on every committed write: the file change counter in the
    // header (bytes 24–27), with the file's size. Different stamps: different data;
    // the same stamp may still be other data (after a restore), so the checksum decides.
    QByteArray dataStamp(const QString &file)
    {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        const QByteArray header = f.read(100);
        if (header.size() < 100 || !header.startsWith("SQLite format 3"))
            return {};
        return header.mid(24, 4).toHex() + '-' + QByteArray::number(f.size());
    }

    // The log head the copy holds, as a witness line for its record.
    QByteArray logWitnessOf(const QString &copy, const QDateTime &now)
    {
        const std::optional<OperationLog::Head> head = LogWitness::headOfFile(copy);
        return head && head->number > 0 ? LogWitness::line(*head, now) : QByteArray();
    }

    // Whether the automatic copy `name` may be written over by a copy of
    // `databaseFile`: it holds no log head the database does not hold.
    bool replaceable(const QDir &dir, const QString &name, const QString &databaseFile)
    {
        const QString copy = dir.filePath(name);
        QList<OperationLog::Head> heads;
        if (const std::optional<OperationLog::Head> head = LogWitness::headOfFile(copy); head && head->number > 0)
            heads << *head;
        for (const OperationLog::Witness &w : LogWitness::parse(readRecord(dir, name).logHead, QString()))
            heads << w.head;
        return std::all_of(heads.cbegin(), heads.cend(),
            [&databaseFile](const OperationLog::Head &h) { return LogWitness::holds(databaseFile, h); });
    }

    QString megabytes(qint64 bytes)
    {
        return QString::number((bytes + (1 << 20) - 1) >> 20);
    }

} // namespace

Outcome automaticBackup(
    const QString &folder, const QString &databaseFile, int keep, const QDateTime &now, const FreeSpace &freeSpace, bool restored)
{
    if (folder.trimmed().isEmpty())
        return { Outcome::Refused, {} };
    QDir dir(folder);
    if (!dir.exists())
        QDir().mkdir(folder);
    if (!dir.exists() || isRefusedFolder(folder))
        return { Outcome::Refused, {} };
    const QList<CopyRecord> copies = copyRecords(folder);
    const QByteArray stamp = dataStamp(databaseFile);
    if (!restored && !copies.isEmpty() && !stamp.isEmpty()) {
        const CopyRecord &newest = copies.last();
        if (!newest.checksum.isEmpty() && newest.stamp == stamp && checksumOf(databaseFile) == newest.checksum)
            return { Outcome::Unchanged, {} };
    }

    // Room for the copy and a margin, or no copy and nothing removed.
    const qint64 size = QFileInfo(databaseFile).size();
    const qint64 needed = size + std::max<qint64>(64ll << 20, size / 10);
    const qint64 free = freeSpace ? freeSpace(folder) : QStorageInfo(folder).bytesAvailable();
    if (free >= 0 && free < needed) {
        qint64 held = 0;
        for (const CopyRecord &c : copies)
            held += QFileInfo(dir.filePath(c.name)).size();
        return { Outcome::NoSpace,
            QStringLiteral(
                "自动备份没有进行：备份目录 %1 所在的磁盘只剩 %2 MB，需要 %3 MB。\n该目录中的 %4 份自动备份共占 %5 MB，"
                "可以删去其中较早的，或在“在线帮助”页换一个备份目录。")
                .arg(QDir::toNativeSeparators(folder), megabytes(free), megabytes(needed))
                .arg(copies.size())
                .arg(megabytes(held)) };
    }
    CopyRecord written;
    const QString hour = now.toString(QStringLiteral("yyyyMMddhh"));
    written.name = hour + QStringLiteral("vidozer.mdb");
    // A copy of the hour whose log the database no longer holds (its head
    // gone or with another hash) is a witness: kept, with its record, and
    // this copy takes a name beside it.
    for (int n = 2; QFileInfo::exists(dir.filePath(written.name)) && !replaceable(dir, written.name, databaseFile); ++n)
        written.name = hour + QStringLiteral("vidozer-%1.mdb").arg(n);
    written.stamp = stamp;
    written.written = now;
    written.order = 1;
    for (const CopyRecord &c : copies)
        written.order = std::max(written.order, c.order + 1);
    // The record goes first: a copy is never newer than what its record says.
    QFile::remove(recordFile(dir, written.name));
    if (!safeCopy(databaseFile, dir.filePath(written.name), &written.checksum).isEmpty())
        return { Outcome::Failed, {} };
    written.logHead = logWitnessOf(dir.filePath(written.name), now);
    if (!writeRecord(dir, written))
        return { Outcome::Failed, {} };
    // Only now that the new copy is whole: the oldest beyond the number kept go.
    if (keep > 0) {
        const QList<CopyRecord> all = copyRecords(folder);
        for (qsizetype i = 0; i + keep < all.size(); ++i) {
            if (all.at(i).name == written.name)
                continue;
            QFile::remove(dir.filePath(all.at(i).name));
            QFile::remove(recordFile(dir, all.at(i).name));
        }
    }
    QString message;
    if (!copies.isEmpty() && copies.last().written.isValid() && now < copies.last().written)
        message = QStringLiteral("电脑的日期时间（%1）比最近一份自动备份的时间（%2）还早，请检查电脑的日期和时间。\n"
                                 "这次的自动备份已经保存为 %3，较早的备份都保留着。")
                      .arg(now.toString(QStringLiteral("yyyy-MM-dd hh:mm")),
                          copies.last().written.toString(QStringLiteral("yyyy-MM-dd hh:mm")),
                          QDir::toNativeSeparators(dir.filePath(written.name)));
    return { Outcome::Written, message };
}

bool manualBackup(TDemoDM &dm, Prompter &prompter, const QString &folder)
{
    return manualBackup(dm, prompter, folder, Progress::none());
}

bool manualBackup(TDemoDM &dm, Prompter &prompter, const QString &folder, Progress &progress)
{
    if (dm.onServer()) {
        prompter.warn(QStringLiteral("数据在服务器（%1）上，由各工作站共用，不能在这里备份成文件。\n"
                                     "请在服务器上用 pg_dump 备份，见使用指南“多台电脑同时使用一套账”。")
                          .arg(dm.databaseFile()));
        return false;
    }
    try {
        OperatorRights::demand(dm, OperatorRights::Right::Backup);
    } catch (const QuvoError &e) {
        prompter.warn(e.message());
        return false;
    }
    QDir dir(folder);
    if (!folder.trimmed().isEmpty() && !dir.exists())
        QDir().mkdir(folder);
    if (folder.trimmed().isEmpty() || !dir.exists()) {
        prompter.warn(QStringLiteral("路径不存在，不能备份！"));
        return false;
    }
    const QString target = dir.filePath(QStringLiteral("vidozer.mdb"));
    if (isRefusedFolder(folder) || sameFile(target, dm.databaseFile())) {
        prompter.warn(QStringLiteral("备份路径不对，不能备份！"));
        return false;
    }
    // The previous copy's blocks are freed while the user reads the message.
    Release release;
    const QString failure = copyInto(dm.databaseFile(), target, nullptr, progress, release);
    progress.finish();
    if (progress.wasCancelled()) {
        prompter.info(QStringLiteral("数据备份已取消，原有的备份没有改动。"));
        return false;
    }
    if (!failure.isEmpty()) {
        prompter.info(QStringLiteral("数据备份出错，请确定退出了所有应用程序！\n%1").arg(failure));
        return false;
    }
    LogWitness::writeBeside(dm, target);
    OperationLog::note(dm, OperationLog::kBackup, QString(), QDir::toNativeSeparators(target));
    // The company details and options go with the data.
    copySettingsBeside(ProgramPaths::iniFile(), folder);
    prompter.info(QStringLiteral("数据备份完毕\n备份文件：%1").arg(QDir::toNativeSeparators(target)));
    release.wait(progress);
    return true;
}

QString checkRestorable(TDemoDM &dm, const QString &file)
{
    return checkRestorable(dm, file, Progress::none());
}

QString checkRestorable(TDemoDM &dm, const QString &file, Progress &progress)
{
    const QString refused = QStringLiteral("所选文件不是本系统的备份数据，不能恢复！");
    Connection backup;
    const QByteArray uri
        = "file:" + QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath()).toEncoded(QUrl::RemoveScheme) + "?mode=ro";
    if (sqlite3_open_v2(uri.constData(), &backup.db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) != SQLITE_OK)
        return refused;
    // The check reads the whole file in one step of SQLite's machine: it runs on
    // a thread of its own while the window stays painted, and "取消" interrupts it.
    progress.setRange(1);
    progress.setValue(0);
    auto check = std::async(std::launch::async, [db = backup.db] { return text(db, "PRAGMA quick_check"); });
    while (check.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
        progress.pulse();
        if (progress.wasCancelled())
            sqlite3_interrupt(backup.db);
    }
    const QString checked = check.get();
    if (progress.wasCancelled())
        return QStringLiteral("cancelled");
    progress.setValue(1);
    if (checked != QLatin1String("ok"))
        return refused + QStringLiteral("（文件已损坏）");
    // Every table and column of this program, and the super user.
    Connection live;
    if (sqlite3_open_v2(QFile::encodeName(dm.databaseFile()).constData(), &live.db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        return refused;
    auto wanted = layoutOf(live.db);
    // What the upgrade steps bring comes with the opening of an older backup.
    for (const char *table : { "x_czyqx", "x_czrz", "x_czrzt", "x_dwzz", "x_cjzz", "x_cpzz", "x_zztp" })
        wanted.remove(QLatin1String(table));
    const auto found = layoutOf(backup.db);
    for (auto it = wanted.cbegin(); it != wanted.cend(); ++it) {
        if (!found.contains(it.key()) || !found.value(it.key()).contains(it.value()))
            return refused;
    }
    if (text(backup.db, "select count(*) from zgxxb where py='005'") != QLatin1String("1"))
        return refused;
    return QString();
}

QString restoreQuestion(const QString &source, const QDateTime &backupTime, const QString &safety, int unsavedLines)
{
    const QString question
        = QStringLiteral("备份文件：%1\n备份时间：%2\n\n恢复后现在的数据换成这个备份中的数据。现在的数据先另存为：\n%3\n"
                         "恢复错了可以用它再恢复回来。\n\n您确定要恢复数据吗？")
              .arg(QDir::toNativeSeparators(source), backupTime.toString(QStringLiteral("yyyy-MM-dd hh:mm")),
                  QDir::toNativeSeparators(safety));
    if (unsavedLines <= 0)
        return question;
    return QStringLiteral("当前有未保存的单据（%1行），恢复后将丢失。\n\n").arg(unsavedLines) + question;
}

QString safetyCopy(const QString &safetyFolder, const QDateTime &now)
{
    return QDir(safetyFolder)
        .filePath(QStringLiteral("恢复前") + now.toString(QStringLiteral("yyyyMMddhhmmss")) + QStringLiteral("vidozer.mdb"));
}

bool restore(TDemoDM &dm, Prompter &prompter, const QString &source, const QString &safetyFolder, const QDateTime &now,
    int unsavedLines)
{
    return restore(dm, prompter, source, safetyFolder, now, Progress::none(), unsavedLines);
}

bool restore(TDemoDM &dm, Prompter &prompter, const QString &source, const QString &safetyFolder, const QDateTime &now,
    Progress &progress, int unsavedLines)
{
    if (dm.onServer()) {
        prompter.warn(QStringLiteral("数据在服务器（%1）上，由各工作站共用，不能在这里用备份文件恢复。\n"
                                     "请在服务器上用 pg_restore 恢复，见使用指南“多台电脑同时使用一套账”。")
                          .arg(dm.databaseFile()));
        return false;
    }
    if (dm.operatorNumber().trimmed().toUpper() != QLatin1String("005")) {
        prompter.warn(QStringLiteral("只有005操作员登录才有数据恢复功能！"));
        return false;
    }
    if (source.trimmed().isEmpty()) {
        prompter.warn(QStringLiteral("请您先选择需恢复的源数据路径！"));
        return false;
    }
    if (!QFileInfo(source).isFile()) {
        prompter.warn(QStringLiteral("以前备份的路径或文件找不到,不能恢复！"));
        return false;
    }
    if (sameFile(source, dm.databaseFile())) {
        prompter.warn(QStringLiteral("以前备份的路径或文件不对，不能备份！"));
        return false;
    }
    const QString safety = safetyCopy(safetyFolder, now);
    // Nothing is lost by a hasty Enter: the default is 否.
    if (!prompter.askTitled(QStringLiteral("提示"),
            restoreQuestion(source, QFileInfo(source).lastModified(), safety, unsavedLines), Prompter::DefaultButton::No))
        return false;
    // One bar over the three steps, each by the bytes it reads: the check, the copy of now, the restore.
    const qint64 sourceSize = QFileInfo(source).size();
    const qint64 liveSize = QFileInfo(dm.databaseFile()).size();
    progress.setRange(2 * sourceSize + liveSize);
    progress.setValue(0);
    const auto cancelled = [&prompter, &progress] {
        progress.finish();
        prompter.info(QStringLiteral("数据恢复已取消，数据没有改动。"));
        return false;
    };
    {
        ProgressPart check(progress, 0, sourceSize);
        const QString why = checkRestorable(dm, source, check);
        if (progress.wasCancelled())
            return cancelled();
        if (!why.isEmpty()) {
            progress.finish();
            prompter.warn(why);
            return false;
        }
    }
    // The data of now is kept first, so a restore can be undone.
    QDir().mkpath(safetyFolder);
    ProgressPart keep(progress, sourceSize, liveSize);
    if (const QString failure = safeCopy(dm.databaseFile(), safety, nullptr, keep); !failure.isEmpty()) {
        if (progress.wasCancelled())
            return cancelled();
        // The copy of the data of now is a backup like any other: its failure is told as one.
        progress.finish();
        prompter.info(QStringLiteral("数据备份出错，请确定退出了所有应用程序！\n%1").arg(failure));
        return false;
    }
    dm.closeConnection();
    // Until the rename at the end of this copy the database file is untouched.
    ProgressPart put(progress, sourceSize + liveSize, sourceSize);
    Release release;
    const QString failure = copyInto(source, dm.databaseFile(), nullptr, put, release);
    const bool reopened = dm.reopen();
    progress.finish();
    if (progress.wasCancelled() && !failure.isEmpty()) {
        QFile::remove(safety);
        return cancelled();
    }
    if (!failure.isEmpty() || !reopened) {
        prompter.info(QStringLiteral("出错!系统恢复数据时,应关闭所有数据表,建议您先退出本系统,再登录进行恢复!\n%1").arg(failure));
        return false;
    }
    OperationLog::note(dm, OperationLog::kRestore, QString(),
        QStringLiteral("从%1恢复；恢复前的数据另存为%2").arg(QDir::toNativeSeparators(source), QDir::toNativeSeparators(safety)));
    // Outside the database: the witnesses before this belong to the data replaced.
    LogWitness::recordRestore(dm, source, now);
    prompter.info(QStringLiteral("数据已经恢复!\n恢复前的数据已另存为：%1").arg(QDir::toNativeSeparators(safety)));
    release.wait(progress);
    return true;
}

} // namespace Backup
