#include "connection.h"

#include "databaseerrors.h"
#include "sqlfunctions.h"
#include "upgrades.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QSysInfo>

#include <unistd.h>

namespace {
// How long a workstation's name is waited for while another session holds it.
constexpr int kClaimPatienceMs = 2000;

// The server's settings the program relies on, set for the session when it
// starts (libpq's "options"): a setting set so is the session's own, and a
// changed postgresql.conf, reloaded while the program runs, does not reach
// it. The literal writer (withLiterals) writes text for standard strings,
// the program reads dates as ISO text and numbers as their exact shortest
// text. (Qt's driver sets the encoding and the bytes' output for the session
// itself.)
struct PinnedSetting {
    const char *name;
    const char *value;
};
constexpr PinnedSetting kPinned[] = {
    { "standard_conforming_strings", "on" },
    { "client_encoding", "UTF8" },
    { "DateStyle", "ISO, YMD" },
    { "extra_float_digits", "1" },
};

QString pinnedOptions()
{
    QStringList options;
    for (const PinnedSetting &s : kPinned)
        options << QStringLiteral("-c %1=%2").arg(QLatin1String(s.name), QString::fromLatin1(s.value).remove(QLatin1Char(' ')));
    return QStringLiteral("options='%1'").arg(options.join(QLatin1Char(' ')));
}

// What of the pinned settings the session does not hold as its own, said as
// "name=value（应为…）"; empty when it holds them all.
QStringList unpinned(QSqlDatabase &db)
{
    QStringList wrong;
    QSqlQuery q(db);
    for (const PinnedSetting &s : kPinned) {
        q.prepare(QStringLiteral("select setting, source from pg_settings where lower(name) = lower(:name)"));
        q.bindValue(QStringLiteral(":name"), QString::fromLatin1(s.name));
        if (!q.exec() || !q.next()) {
            wrong << QString::fromLatin1(s.name);
            continue;
        }
        QString setting = q.value(0).toString();
        if (setting == QLatin1String("UNICODE")) // the driver's name for it
            setting = QStringLiteral("UTF8");
        const QString source = q.value(1).toString();
        // Set at the session's start ("client") or by the driver ("session"):
        // anything else a reload may change.
        if (setting.compare(QString::fromLatin1(s.value), Qt::CaseInsensitive) != 0
            || (source != QLatin1String("client") && source != QLatin1String("session")))
            wrong << QStringLiteral("%1=%2（%3，应为%4）").arg(QLatin1String(s.name), setting, source, QLatin1String(s.value));
    }
    return wrong;
}
} // namespace

QString ServerSettings::displayName() const
{
    if (!service.isEmpty())
        return QStringLiteral("service=") + service;
    return QStringList { host, port, database }.join(QLatin1Char('/'));
}

void ServerSettings::applyTo(QSqlDatabase &db) const
{
    db.setHostName(host);
    if (!port.isEmpty())
        db.setPort(port.toInt());
    db.setDatabaseName(database);
    db.setUserName(user);
    db.setConnectOptions((service.isEmpty() ? QString() : QStringLiteral("service=") + service + QLatin1Char(' ')) + pinnedOptions());
}

DatabaseConnection::DatabaseConnection(const QString &name, const QString &file)
    : m_name(name)
    , m_file(file)
{
    QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
}

DatabaseConnection::~DatabaseConnection()
{
    close();
    QSqlDatabase::removeDatabase(m_name);
}

void DatabaseConnection::useServer(const ServerSettings &server)
{
    close();
    QSqlDatabase::removeDatabase(m_name);
    QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_name);
    m_server = server;
    m_file = server.displayName();
}

bool DatabaseConnection::openServer()
{
    QSqlDatabase db = QSqlDatabase::database(m_name, false);
    m_server->applyTo(db);
    if (!db.open()) {
        m_state = FileState::Unreadable;
        m_detail = databaseMessage(db.lastError());
        return false;
    }
    if (const QStringList wrong = unpinned(db); !wrong.isEmpty()) {
        m_state = FileState::Unpinned;
        m_detail = wrong.join(QStringLiteral("；"));
        db.close();
        return false;
    }
    QSqlQuery probe(db);
    if (!probe.exec(QStringLiteral("select count(*) from zgxxb"))) {
        m_state = FileState::NotOurs;
        m_detail = databaseMessage(probe.lastError());
        probe = QSqlQuery();
        db.close();
        return false;
    }
    probe = QSqlQuery();
    // The workstation's name is this program's while it runs: a second program
    // under the same name would save and clear this one's draft.
    // A program of this workstation that has just closed its connection (a
    // restart, a reopen) can hold the name for a moment while the server ends
    // its session: a claim is tried again for a short while before it is refused.
    QSqlQuery claim(db);
    claim.prepare(QStringLiteral("select pg_try_advisory_lock(hashtext('quvo-workstation'), hashtext(:ws))"));
    claim.bindValue(QStringLiteral(":ws"), workstationSchema(m_server->workstation));
    bool claimed = false;
    for (QDeadlineTimer patience(kClaimPatienceMs);;) {
        claimed = claim.exec() && claim.next() && claim.value(0).toBool();
        if (claimed || claim.lastError().isValid() || patience.hasExpired())
            break;
        QThread::msleep(50);
    }
    if (!claimed) {
        m_state = claim.lastError().isValid() ? FileState::Unreadable : FileState::Locked;
        m_detail = claim.lastError().isValid() ? databaseMessage(claim.lastError()) : QString();
        claim = QSqlQuery();
        db.close();
        return false;
    }
    claim = QSqlQuery();
    // Before the workstation's schema comes first on the search path: what
    // the steps make is the database's, beside its tables.
    if (!bringUpToDate(db)) {
        db.close();
        return false;
    }
    if (!prepareWorkstation(db)) {
        m_state = FileState::Unreadable;
        db.close();
        return false;
    }
    return true;
}

QString DatabaseConnection::workstationSchema(const QString &workstation)
{
    QString name = workstation.toLower();
    name.replace(QRegularExpression(QStringLiteral("[^a-z0-9_]")), QStringLiteral("_"));
    // A name that had to change ("柜台1" and "仓库1" both read "___1", "Counter1"
    // reads "counter1") keeps what made it distinct as a short digest of the
    // name itself.
    if (name != workstation || name.size() > 40)
        name = name.left(40) + QLatin1Char('_')
            + QString::fromLatin1(QCryptographicHash::hash(workstation.toUtf8(), QCryptographicHash::Md5).toHex().left(12));
    return QStringLiteral("ws_") + name;
}

bool DatabaseConnection::prepareWorkstation(QSqlDatabase &db)
{
    const QString schema = workstationSchema(m_server->workstation);
    // Draft lines take their iid from the one shared sequence: saved lines keep
    // the iid of their draft line, and no two workstations' lines share one.
    const QStringList statements {
        // "already exists, skipping" at every start is nobody's business.
        QStringLiteral("SET client_min_messages = warning"),
        QStringLiteral("CREATE SCHEMA IF NOT EXISTS %1").arg(schema),
        QStringLiteral("CREATE TABLE IF NOT EXISTS %1.x_djmxlsb (LIKE public.x_djmxlsb INCLUDING DEFAULTS)").arg(schema),
        QStringLiteral(
            "ALTER TABLE %1.x_djmxlsb ALTER iid SET DEFAULT nextval(pg_get_serial_sequence('public.x_djmxlsb', 'iid'))")
            .arg(schema),
        QStringLiteral("CREATE TABLE IF NOT EXISTS %1.x_djblb (LIKE public.x_djblb INCLUDING DEFAULTS)").arg(schema),
        QStringLiteral("CREATE TABLE IF NOT EXISTS %1.tb_khb (LIKE public.tb_khb INCLUDING DEFAULTS)").arg(schema),
        QStringLiteral("CREATE TABLE IF NOT EXISTS %1.tb_mxb (LIKE public.tb_mxb INCLUDING DEFAULTS)").arg(schema),
        QStringLiteral("SET search_path = %1, public").arg(schema),
        // A workstation's statements are lists and saves of a few thousand
        // rows. Compiling them costs more than it saves (a party's lines over
        // all dates spent 26-98 ms of 355 compiling); a list of twenty
        // thousand lines sorts in memory, not on disk; and one list takes one
        // of the server's cores, the others serving the other workstations
        // (the same list took 191 ms on three workers, 100 ms on one).
        QStringLiteral("SET jit = off"),
        QStringLiteral("SET work_mem = '32MB'"),
        QStringLiteral("SET max_parallel_workers_per_gather = 0"),
    };
    QSqlQuery q(db);
    for (const QString &sql : statements) {
        if (!q.exec(sql)) {
            m_detail = databaseMessage(q.lastError());
            return false;
        }
    }
    return true;
}

bool DatabaseConnection::open()
{
    close();
    m_state = FileState::Good;
    m_detail.clear();
    m_readOnly = false;
    m_copy.clear();
    if (m_server)
        return openServer();
    // SQLite would create a missing file: a missing database is an error here.
    const QFileInfo info(m_file);
    if (!info.isFile()) {
        m_state = FileState::Missing;
        return false;
    }
    QSqlDatabase db = QSqlDatabase::database(m_name, false);
    db.setDatabaseName(m_file);
    db.setConnectOptions(QString());
    if (!db.open()) {
        m_state = FileState::Unreadable;
        m_detail = databaseMessage(db.lastError());
        return false;
    }
    QSqlQuery(db).exec(QStringLiteral("PRAGMA busy_timeout = 3000"));
    m_state = diagnose(db, &m_detail);
    if (m_state != FileState::Good && m_state != FileState::Damaged) {
        db.close();
        return false;
    }
    m_readOnly = ::access(QFile::encodeName(m_file).constData(), W_OK) != 0
        || ::access(QFile::encodeName(info.absolutePath()).constData(), W_OK) != 0;
    if (m_state == FileState::Damaged) {
        // Opened only for looking and for restoring a backup over it: nothing
        // the program does may write into a damaged file.
        db.close();
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!db.open())
            return false;
        QSqlQuery(db).exec(QStringLiteral("PRAGMA busy_timeout = 3000"));
        m_readOnly = true;
        // Without its staff nobody can log in to restore a backup over it.
        QSqlQuery staff(db);
        bool readable = staff.exec(QStringLiteral("select * from zgxxb"));
        while (readable && staff.next()) { }
        readable = readable && !staff.lastError().isValid();
        staff = QSqlQuery();
        if (!readable) {
            db.close();
            return false;
        }
    }
    SqlFunctions::registerOn(db);
    // A page cache that holds the catalogue, the stock and their indexes of a
    // ten-year file (the default 2 MB re-reads them for every report).
    QSqlQuery(db).exec(QStringLiteral("PRAGMA cache_size=-65536"));
    // A damaged file is only looked at, whatever its version.
    if (m_state == FileState::Good && !bringUpToDate(db)) {
        db.close();
        return false;
    }
    return true;
}

bool DatabaseConnection::bringUpToDate(QSqlDatabase &db)
{
    const int version = SchemaUpgrades::versionOf(db);
    if (version > SchemaUpgrades::currentVersion()) {
        m_state = FileState::Newer;
        return false;
    }
    // A file that cannot be written is worked with as it is, and a version
    // that cannot be read is left to the program's statements to find out.
    if (version < 0 || version == SchemaUpgrades::currentVersion() || m_readOnly)
        return true;
    if (!m_server) {
        // The file as it was, beside it, before the first step changes it.
        const QFileInfo info(m_file);
        const QString copy = info.dir().filePath(
            QStringLiteral("%1-v%2-backup.%3").arg(info.completeBaseName()).arg(version).arg(info.suffix()));
        QFile::remove(copy);
        QSqlQuery vacuum(db);
        vacuum.prepare(QStringLiteral("VACUUM INTO :copy"));
        vacuum.bindValue(QStringLiteral(":copy"), copy);
        if (!vacuum.exec()) {
            m_state = FileState::NotUpgraded;
            m_detail = databaseMessage(vacuum.lastError());
            return false;
        }
        m_copy = copy;
    }
    if (!SchemaUpgrades::upgrade(db, &m_detail)) {
        m_state = FileState::NotUpgraded;
        return false;
    }
    return true;
}

DatabaseConnection::FileState DatabaseConnection::diagnose(QSqlDatabase &db, QString *detail)
{
    {
        // Reading the staff table also rolls back what a cut-off save left in the journal.
        QSqlQuery probe(db);
        if (!probe.exec(QStringLiteral("select count(*) from zgxxb"))) {
            *detail = databaseMessage(probe.lastError());
            switch (probe.lastError().nativeErrorCode().toInt() & 0xFF) {
            case 5: // SQLITE_BUSY
            case 6: // SQLITE_LOCKED
                return FileState::Locked;
            case 11: // SQLITE_CORRUPT
            case 10: // SQLITE_IOERR: a short read of a cut-off file
                return FileState::Damaged;
            case 14: // SQLITE_CANTOPEN
                return FileState::Unreadable;
            default: // not a database (26), or a database without our tables
                return FileState::NotOurs;
            }
        }
    }
    // The header's page count against the file's size: a cut-off copy.
    QFile file(m_file);
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray head = file.read(100);
        if (head.size() == 100) {
            const auto be = [&head](int at, int bytes) {
                quint32 v = 0;
                for (int i = 0; i < bytes; ++i)
                    v = (v << 8) | static_cast<unsigned char>(head.at(at + i));
                return v;
            };
            const qint64 pageSize = be(16, 2) == 1 ? 65536 : be(16, 2);
            const qint64 pages = be(28, 4);
            // The count is valid when the change counter matches its copy.
            if (pages > 0 && be(24, 4) == be(92, 4) && pageSize * pages > file.size()) {
                *detail = QStringLiteral("文件应有%1字节，只有%2字节").arg(pageSize * pages).arg(file.size());
                return FileState::Damaged;
            }
        }
    }
    // Login and start-up both open the file: one check of the same file is enough.
    const QFileInfo info(m_file);
    const QString identity
        = QString::number(info.size()) + QLatin1Char('@') + QString::number(info.lastModified().toMSecsSinceEpoch());
    if (info.size() <= kQuickCheckLimit && identity != m_checkedGood) {
        QSqlQuery check(db);
        if (!check.exec(QStringLiteral("PRAGMA quick_check"))) {
            *detail = databaseMessage(check.lastError());
            return FileState::Damaged;
        }
        QStringList problems;
        while (check.next() && problems.size() < 3)
            problems << check.value(0).toString();
        if (problems != QStringList { QStringLiteral("ok") }) {
            *detail = problems.join(QLatin1Char('\n'));
            return FileState::Damaged;
        }
        m_checkedGood = identity;
    }
    return FileState::Good;
}

QString DatabaseConnection::stateMessage() const
{
    static const QString newer = QStringLiteral("这个数据库是较新版本的程序建立的，请先升级程序。");
    if (m_server) {
        if (m_state == FileState::Good)
            return QString();
        if (m_state == FileState::Newer)
            return QStringLiteral("数据库服务器“%1”：%2").arg(m_server->displayName(), newer);
        if (m_state == FileState::NotUpgraded)
            return QStringLiteral("数据库服务器“%1”上的数据库升级到本程序的版本时出错（%2）。\n没有完成的一步已经撤销，"
                                  "数据库还能用以前的程序打开；请把这段话告诉管理服务器的人。")
                .arg(m_server->displayName(), m_detail);
        if (m_state == FileState::Unpinned)
            return QStringLiteral("数据库服务器“%1”不能为本程序保持它需要的设置（%2），为了不把数据写错，程序不能继续。\n"
                                  "请把这段话告诉管理服务器的人：连接经过的中间程序（例如连接池）要转发连接参数 options。")
                .arg(m_server->displayName(), m_detail);
        if (m_state == FileState::Locked)
            return QStringLiteral("工作站名称“%1”正被另一台电脑上运行的程序使用，不能再用这个名称登录。\n"
                                  "每台电脑要有自己的名称：请在设置文件的 [Dadur] 段把 strworkstation 改为本机的名称"
                                  "（例如 strworkstation=柜台2）后重新启动。")
                .arg(m_server->workstation);
        return QStringLiteral("数据库服务器“%1”%2（%3）。\n请检查服务器是否开着、设置文件中的服务器设置是否正确。")
            .arg(m_server->displayName(),
                m_state == FileState::NotOurs ? QStringLiteral("上没有本程序的数据库") : QStringLiteral("连接不上"), m_detail);
    }
    const QString restore = QStringLiteral("可以用备份恢复：登录后在“在线帮助”页的“数据备份与恢复”中恢复；不能登录时，"
                                           "把最近的备份文件（例如 data 文件夹中的 *vidozer.mdb）复制为这个文件。");
    QString what;
    switch (m_state) {
    case FileState::Good:
        if (!m_readOnly)
            return QString();
        return QStringLiteral("数据库文件“%1”是只读的（或所在的文件夹不能写入）：可以查询，但不能保存任何数据。\n"
                              "请去掉文件的只读属性，或把它复制到可以写入的文件夹后重新启动。")
            .arg(QDir::toNativeSeparators(m_file));
    case FileState::Missing:
        return QStringLiteral("找不到数据库文件“%1”。\n%2").arg(QDir::toNativeSeparators(m_file), restore);
    case FileState::Unreadable:
        what = QStringLiteral("不能打开");
        break;
    case FileState::NotOurs:
        what = QStringLiteral("不是本程序的数据库");
        break;
    case FileState::Damaged:
        what = QStringLiteral("已损坏");
        break;
    case FileState::Locked:
        return QStringLiteral("数据库文件“%1”正被其他程序使用（%2）。\n请关闭那个程序后再启动。")
            .arg(QDir::toNativeSeparators(m_file), m_detail);
    case FileState::Newer:
        return QStringLiteral("数据库文件“%1”：%2\n程序没有改动这个文件。").arg(QDir::toNativeSeparators(m_file), newer);
    case FileState::Unpinned: // only a server's
    case FileState::NotUpgraded:
        return QStringLiteral("数据库文件“%1”升级到本程序的版本时出错（%2）。\n没有完成的一步已经撤销%3。")
            .arg(QDir::toNativeSeparators(m_file), m_detail,
                m_copy.isEmpty() ? QString() : QStringLiteral("，升级前的文件另存为“%1”").arg(QDir::toNativeSeparators(m_copy)));
    }
    return QStringLiteral("数据库文件“%1”%2（%3）。\n程序没有改动这个文件。%4")
        .arg(QDir::toNativeSeparators(m_file), what, m_detail, restore);
}

void DatabaseConnection::close()
{
    QSqlDatabase db = QSqlDatabase::database(m_name, false);
    // Closing writes nothing (no "PRAGMA optimize" either): a session that only
    // looked leaves the file as it was, and the automatic backup sees no change.
    if (db.isOpen())
        db.close();
}

bool DatabaseConnection::isOpen() const
{
    return QSqlDatabase::database(m_name, false).isOpen();
}

QSqlDatabase DatabaseConnection::db() const
{
    return QSqlDatabase::database(m_name, false);
}

QString DatabaseConnection::workstation() const
{
    return m_server && !m_server->workstation.isEmpty() ? m_server->workstation : QSysInfo::machineHostName();
}
