#include "logwitness.h"

#include "programpaths.h"
#include "tdemodm.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSqlDatabase>
#include <QSqlQuery>

namespace LogWitness {

namespace {

    const QString kLocal = QStringLiteral("本机");
    const QString kBackup = QStringLiteral("备份");
    // Lines of heads a local file keeps; the oldest go first.
    constexpr int kHeadsKept = 500;

    QString fileTime(const QString &time)
    {
        return QString(time).replace(QLatin1Char(' '), QLatin1Char('T'));
    }

    QString shownTime(const QByteArray &time)
    {
        return QString::fromLatin1(time).replace(QLatin1Char('T'), QLatin1Char(' '));
    }

    QByteArray readAll(const QString &file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // The files beside manual backups a local file names.
    QStringList namedCopies(const QByteArray &text)
    {
        QStringList files;
        for (const QByteArray &l : text.split('\n')) {
            if (l.startsWith("copy ")) {
                const QString file = QString::fromUtf8(l.mid(5)).trimmed();
                if (!files.contains(file))
                    files << file;
            }
        }
        return files;
    }

    bool writeLocal(const QString &file, const QList<QByteArray> &lines)
    {
        QDir().mkpath(QFileInfo(file).absolutePath());
        QSaveFile out(file);
        if (!out.open(QIODevice::WriteOnly))
            return false;
        for (const QByteArray &l : lines)
            out.write(l + '\n');
        return out.commit();
    }

} // namespace

QString folder()
{
    return QDir(ProgramPaths::userDataDir()).filePath(QStringLiteral("日志见证"));
}

QString localFile(const TDemoDM &dm)
{
    const QString name = dm.onServer() ? QStringLiteral("server:") + dm.databaseFile()
                                       : QFileInfo(dm.databaseFile()).absoluteFilePath();
    const QByteArray key = QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    return QDir(folder()).filePath(QString::fromLatin1(key) + QStringLiteral(".txt"));
}

QByteArray line(const OperationLog::Head &head, const QDateTime &written)
{
    return "loghead " + QByteArray::number(head.number) + ' ' + head.hash.toLatin1() + ' '
        + fileTime(head.time).toUtf8() + ' ' + written.toString(QStringLiteral("yyyy-MM-ddThh:mm:ss")).toLatin1();
}

QList<OperationLog::Witness> parse(const QByteArray &text, const QString &source)
{
    QList<OperationLog::Witness> out;
    for (const QByteArray &l : text.split('\n')) {
        QList<QByteArray> parts = l.trimmed().split(' ');
        // A restore line: a head, then the backup file (which may hold spaces).
        if (parts.size() >= 6 && parts.at(0) == "restored")
            parts.resize(5);
        else if (parts.size() != 5 || parts.at(0) != "loghead")
            continue;
        OperationLog::Witness w;
        bool number = false;
        w.head.number = parts.at(1).toLongLong(&number);
        w.head.hash = QString::fromLatin1(parts.at(2));
        w.head.time = shownTime(parts.at(3));
        w.written = shownTime(parts.at(4));
        w.source = source;
        if (number)
            out << w;
    }
    return out;
}

std::optional<OperationLog::Head> headOfFile(const QString &file)
{
    static int count = 0;
    const QString name = QStringLiteral("witness-read-") + QString::number(++count);
    std::optional<OperationLog::Head> head;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(QStringLiteral("select h.xh, h.hash, coalesce(e.sj, '') from x_czrzt h "
                                      "left join x_czrz e on e.xh = h.xh where h.id=1"))
                && q.next())
                head = OperationLog::Head { q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString() };
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return head;
}

bool recordLocally(TDemoDM &dm, const QDateTime &now)
{
    const OperationLog::Head head = OperationLog::head(dm);
    if (head.number == 0)
        return true;
    const QString file = localFile(dm);
    QList<QByteArray> lines = readAll(file).split('\n');
    lines.removeAll(QByteArray());
    const QList<OperationLog::Witness> before = parse(lines.join('\n'), kLocal);
    if (!before.isEmpty() && before.last().head == head)
        return true;
    lines << line(head, now);
    // The oldest heads go; the files named stay.
    qsizetype heads = before.size() + 1;
    for (auto it = lines.begin(); it != lines.end() && heads > kHeadsKept;) {
        if (it->startsWith("loghead ")) {
            it = lines.erase(it);
            --heads;
        } else {
            ++it;
        }
    }
    return writeLocal(file, lines);
}

bool writeBeside(TDemoDM &dm, const QString &backupFile, const QDateTime &now)
{
    const std::optional<OperationLog::Head> head = headOfFile(backupFile);
    if (!head || head->number == 0)
        return true;
    const QString beside = backupFile + QStringLiteral(".日志见证.txt");
    QSaveFile out(beside);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    out.write(line(*head, now) + '\n');
    if (!out.commit())
        return false;
    const QString file = localFile(dm);
    QList<QByteArray> lines = readAll(file).split('\n');
    lines.removeAll(QByteArray());
    const QString named = QFileInfo(beside).absoluteFilePath();
    if (namedCopies(lines.join('\n')).contains(named))
        return true;
    lines << "copy " + named.toUtf8();
    return writeLocal(file, lines);
}

bool recordRestore(TDemoDM &dm, const QString &backupFile, const QDateTime &now)
{
    const OperationLog::Head head = OperationLog::head(dm);
    const QString file = localFile(dm);
    QList<QByteArray> lines = readAll(file).split('\n');
    lines.removeAll(QByteArray());
    const QByteArray name = QDir::toNativeSeparators(QFileInfo(backupFile).absoluteFilePath()).toUtf8();
    lines << "restored" + line(head, now).mid(int(qstrlen("loghead"))) + ' ' + name;
    return writeLocal(file, lines);
}

bool holds(const QString &file, const OperationLog::Head &head)
{
    static int count = 0;
    const QString name = QStringLiteral("witness-holds-") + QString::number(++count);
    bool held = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery q(db);
            q.prepare(QStringLiteral("select hash from x_czrz where xh = ?"));
            q.addBindValue(head.number);
            held = q.exec() && q.next() && q.value(0).toString() == head.hash;
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return held;
}

QList<OperationLog::Witness> found(const TDemoDM &dm, const QString &automaticFolder)
{
    QByteArray local = readAll(localFile(dm));
    // The newest restore: what was written before it is of the data it replaced.
    QString restored;
    if (const qsizetype at = local.lastIndexOf("\nrestored "); at >= 0 || local.startsWith("restored ")) {
        local = local.mid(at + 1);
        const QList<OperationLog::Witness> restore = parse(local.left(local.indexOf('\n')), kLocal);
        if (!restore.isEmpty())
            restored = restore.first().written;
    }
    QList<OperationLog::Witness> all = parse(local, kLocal);
    QList<OperationLog::Witness> others;
    for (const QString &file : namedCopies(readAll(localFile(dm))))
        others << parse(readAll(file), kBackup);
    if (!automaticFolder.isEmpty() && !dm.onServer()) {
        const QDir dir(automaticFolder);
        static const QRegularExpression record(QStringLiteral("^\\d{10}vidozer(-\\d+)?\\.mdb\\.sum$"));
        for (const QString &name : dir.entryList(QDir::Files, QDir::Name)) {
            if (record.match(name).hasMatch())
                others << parse(readAll(dir.filePath(name)), kBackup);
        }
    }
    for (const OperationLog::Witness &w : std::as_const(others)) {
        if (restored.isEmpty() || w.written >= restored)
            all << w;
    }
    return all;
}

Verdict check(TDemoDM &dm, const QString &automaticFolder)
{
    OperationLog::Findings findings;
    const QString chain = OperationLog::verify(dm, found(dm, automaticFolder), &findings);
    if (chain != OperationLog::kIntact)
        return { Verdict::Level::Broken, chain };
    QStringList doubts;
    const QString file = localFile(dm);
    QFile local(file);
    if (!QFileInfo::exists(file))
        doubts << kMissing;
    else if (!QFileInfo(file).isFile() || !local.open(QIODevice::ReadOnly))
        doubts << kUnreadable;
    else if (parse(local.readAll(), kLocal).isEmpty())
        doubts << kEmpty;
    if (!findings.backwards.isEmpty())
        doubts << QStringLiteral("时间倒流：") + findings.backwards.join(QStringLiteral("；"));
    const QString compared = findings.witnesses == 0
        ? QStringLiteral("没有可核对的见证")
        : QStringLiteral("核对了%1份见证，最新的写于%2").arg(findings.witnesses).arg(findings.newestWitness.left(10));
    if (!doubts.isEmpty())
        return { Verdict::Level::Doubtful, doubts.join(QLatin1Char('\n')) + QStringLiteral("（%1）").arg(compared) };
    return { Verdict::Level::Good, OperationLog::kIntact + QStringLiteral("（%1）").arg(compared) };
}

} // namespace LogWitness
