// The PostgreSQL engine for several workstations: a private cluster, the same
// schema made by the new-database tool, and the program's operations and
// queries run against it.
#include "bookings.h"
#include "expiry.h"
#include "faultfixture.h"
#include "gbk.h"
#include "keptdraft.h"
#include "lockholder.h"
#include "migrate.h"
#include "newdatabase.h"
#include "numbering.h"
#include "operationlog.h"
#include "pgcluster.h"
#include "pickerqueries.h"
#include "savedbills.h"
#include "seeding.h"
#include "sqldialect.h"
#include "sqlfunctions.h"
#include "stocktaking.h"
#include "tdemodm.h"
#include "testdatabase.h"
#include "textconv.h"
#include "tglobal.h"
#include "upgrades.h"

#include <QProcess>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <future>
#include <thread>
#include <QtTest>

namespace {

QString worker()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/quvo_faultworker");
}

// A fresh server database with the fault batches.
bool freshDatabase(PgCluster &cluster, const QString &name, QString *why)
{
    if (!cluster.createDatabase(name, why) || !createServerDatabase(cluster.server(name), QStringLiteral("1"), why))
        return false;
    TDemoDM dm(QStringLiteral("unused.mdb"));
    dm.useServer(cluster.server(name));
    if (!dm.reopen()) {
        *why = dm.stateMessage();
        return false;
    }
    Fault::seed(dm);
    return true;
}

// Runs the workers side by side and returns what each printed.
QList<QByteArray> runTogether(const QList<QStringList> &arguments)
{
    QList<QProcess *> running;
    for (const QStringList &args : arguments) {
        auto *p = new QProcess;
        p->start(worker(), args);
        running << p;
    }
    QList<QByteArray> out;
    for (QProcess *p : running) {
        p->waitForFinished(180000);
        out << p->readAllStandardOutput();
        delete p;
    }
    return out;
}

QString scalar(TDemoDM &dm, const QString &sql)
{
    SqlStatement st = dm.statement(sql);
    return st.scalar().toString();
}

// A third session on the database holding a lock, as a slow workstation
// would: what the others do waits behind it until release().
class HeldLock {
public:
    HeldLock(const ServerSettings &server, const QString &lockingSql)
        : m_name(QStringLiteral("held-") + QString::number(++s_count))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_name);
        server.applyTo(db);
        m_ok = db.open() && db.transaction() && QSqlQuery(db).exec(lockingSql);
        // Watched from outside the transaction, whose view of the sessions stays as it began.
        QSqlDatabase watch = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_name + QStringLiteral("-watch"));
        server.applyTo(watch);
        m_ok = m_ok && watch.open();
    }
    ~HeldLock()
    {
        release();
        QSqlDatabase::database(m_name + QStringLiteral("-watch"), false).close();
        QSqlDatabase::removeDatabase(m_name);
        QSqlDatabase::removeDatabase(m_name + QStringLiteral("-watch"));
    }
    bool ok() const { return m_ok; }
    // Sessions of the database waiting for a lock (this one's or another's).
    int waiting() { return sessionsWaitingForALock(QSqlDatabase::database(m_name + QStringLiteral("-watch"))); }
    bool waitForWaiting(int sessions) { return untilSessionsWait(QSqlDatabase::database(m_name + QStringLiteral("-watch")), sessions); }
    void release()
    {
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        if (db.isOpen()) {
            db.commit();
            db.close();
        }
    }

private:
    static inline int s_count = 0;
    QString m_name;
    bool m_ok = false;
};

// One workstation's operation, prepared as a user would and run when told.
class Actor {
public:
    Actor(const QString &service, const QString &workstation, const QStringList &action)
    {
        m_process.start(worker(), QStringList { QStringLiteral("act"), service, workstation } + action);
        m_ready = m_process.waitForReadyRead(30000) && m_process.readLine().trimmed() == "ready";
    }
    ~Actor() { m_process.waitForFinished(30000); }
    bool ready() const { return m_ready; }
    void go()
    {
        m_process.write("go\n");
        m_process.waitForBytesWritten(5000);
    }
    // "done", or "refused" and what the user read.
    QString outcome()
    {
        m_process.waitForFinished(60000);
        return QString::fromUtf8(m_process.readAllStandardOutput()).trimmed();
    }

private:
    QProcess m_process;
    bool m_ready = false;
};

} // namespace

class TestPostgres : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void newDatabaseOnTheServer();
    void dialectOfSearchesAndOrder();
    void expiryDatesAsOnSQLite_data();
    void expiryDatesAsOnSQLite();
    void olderServerUpgradedToTheNewSchema();
    void functionsAgreeOnBothEngines_data();
    void functionsAgreeOnBothEngines();
    void operationsKeepTheBooks();
    void eachWorkstationItsOwnDraft();
    void workstationSchemaNames();
    void simultaneousSavesGetDistinctNumbers_data();
    void simultaneousSavesGetDistinctNumbers();
    void renumberedBillManualNumber_data();
    void renumberedBillManualNumber();
    void lastUnitsSoldOnlyOnce();
    void keptDraftSavesAgainstItsBillAsItWas();
    void overlappingWritesKeepTheBooks_data();
    void overlappingWritesKeepTheBooks();
    void newBillTakesTheNextNumberWithoutWaiting_data();
    void newBillTakesTheNextNumberWithoutWaiting();
    void mixedWorkOfFourWorkstations();
    void workstationNameHeldWhileRunning();
    void workstationNameFreedAMomentLater();
    void prefixSearchesUseIndexes();
    void fileMovedOntoTheServer();
    void fileMovedWhileAProgramSaves();
    void moveRefusesWhatTheServerWouldChange();
    void failedUpgradeStepLeavesNothing_data();
    void failedUpgradeStepLeavesNothing();

private:
    PgCluster m_cluster;
    QString m_why;
    bool m_up = false;
};

void TestPostgres::initTestCase()
{
    m_up = m_cluster.start(&m_why);
    QVERIFY2(m_up, qPrintable(m_why));
}

void TestPostgres::newDatabaseOnTheServer()
{
    QVERIFY2(m_cluster.createDatabase(QStringLiteral("quvonew"), &m_why), qPrintable(m_why));
    QString error;
    QVERIFY2(
        createServerDatabase(m_cluster.server(QStringLiteral("quvonew")), QStringLiteral("1234"), &error), qPrintable(error));
    // A database that already has tables is not touched.
    QVERIFY(!createServerDatabase(m_cluster.server(QStringLiteral("quvonew")), QStringLiteral("1234"), &error));
    QVERIFY2(error.contains(QStringLiteral("不是空的")), qPrintable(error));
    {
        TDemoDM dm(QStringLiteral("unused.mdb"));
        dm.useServer(m_cluster.server(QStringLiteral("quvonew")));
        QVERIFY2(dm.reopen(), qPrintable(dm.stateMessage()));
        QCOMPARE(dm.databaseFile(), QStringLiteral("service=quvonew"));
        QCOMPARE(scalar(dm, QStringLiteral("select zgxm from zgxxb where py='005'")), QStringLiteral("系统管理员"));
        // The same tables and columns as a new SQLite file.
        QTemporaryDir dir;
        QVERIFY(createNewDatabase(dir.filePath(QStringLiteral("v.mdb")), QStringLiteral("1"), &error));
        {
            QSqlDatabase file = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("layout"));
            file.setDatabaseName(dir.filePath(QStringLiteral("v.mdb")));
            QVERIFY(file.open());
            QSqlQuery tables(file);
            QVERIFY(tables.exec(QStringLiteral("select name from sqlite_master where type='table' and name "
                                               "not like 'sqlite%' order by name")));
            while (tables.next()) {
                const QString table = tables.value(0).toString();
                QStringList sqliteColumns;
                QSqlQuery cols(file);
                QVERIFY(cols.exec(QStringLiteral("select name from pragma_table_info('%1') order by name").arg(table)));
                while (cols.next())
                    sqliteColumns << cols.value(0).toString();
                SqlStatement pg = dm.statement(
                    QStringLiteral("select string_agg(column_name::text, ',' order by column_name::text) "
                                   "from information_schema.columns where table_schema = 'public' and table_name = :t"));
                pg.bind(QStringLiteral("t"), table);
                QCOMPARE(pg.scalar().toString(), sqliteColumns.join(QLatin1Char(',')));
            }
            file.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("layout"));
    }
    // A server that is not there is said with its name.
    TDemoDM nowhere(QStringLiteral("unused.mdb"));
    ServerSettings wrong;
    wrong.host = m_cluster.socketDir();
    wrong.database = QStringLiteral("nosuchdb");
    wrong.user = QStringLiteral("quvo");
    nowhere.useServer(wrong);
    QVERIFY(!nowhere.reopen());
    QVERIFY2(nowhere.stateMessage().startsWith(QStringLiteral("数据库服务器“%1//nosuchdb”连接不上").arg(m_cluster.socketDir())),
        qPrintable(nowhere.stateMessage()));
}

void TestPostgres::dialectOfSearchesAndOrder()
{
    QVERIFY2(m_cluster.createDatabase(QStringLiteral("quvodialect"), &m_why), qPrintable(m_why));
    QString error;
    QVERIFY2(
        createServerDatabase(m_cluster.server(QStringLiteral("quvodialect")), QStringLiteral("1"), &error), qPrintable(error));
    TDemoDM dm(QStringLiteral("unused.mdb"));
    dm.useServer(m_cluster.server(QStringLiteral("quvodialect")));
    QVERIFY(dm.reopen());
    dm.statement(QStringLiteral("insert into x_khmcb (khmc, pyzjh, bz) values ('张三', 'zs', '客户'), ('阿胶堂', 'ajt', '客户'), "
                                "('李四', 'ls', '客户'), ('Bravo', 'BRAVO', '客户')"))
        .run();
    // Chinese names in pinyin order, as the gbk collation gives them on SQLite.
    SqlStatement ordered = dm.statement(QStringLiteral("select khmc from x_khmcb order by khmc collate gbk"));
    QSqlQuery &order = ordered.exec();
    QStringList names;
    while (order.next())
        names << order.value(0).toString();
    QCOMPARE(names,
        QStringList({ QStringLiteral("Bravo"), QStringLiteral("阿胶堂"), QStringLiteral("李四"), QStringLiteral("张三") }));
    // Searches ignore the case of Latin letters, as SQLite's like does.
    QCOMPARE(PickerQueries::findParties(dm, QStringLiteral("ZS"), true), 1);
    QCOMPARE(PickerQueries::findParties(dm, QStringLiteral("bra"), true), 1);
    QCOMPARE(
        SqlDialect::adapt(QStringLiteral("select * from t where a like :a order by b collate gbk"), SqlDialect::Engine::SQLite),
        QStringLiteral("select * from t where a like :a escape '\\' order by b collate gbk"));
}

void TestPostgres::expiryDatesAsOnSQLite_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("date");
    QTest::newRow("dashes") << "2027-5-1"
                            << "2027-05-01";
    QTest::newRow("dots") << "2027.05.01"
                          << "2027-05-01";
    QTest::newRow("slashes, blanks") << " 2027/12/31 "
                                     << "2027-12-31";
    QTest::newRow("compact") << "20270501"
                             << "2027-05-01";
    QTest::newRow("mixed separators") << "2027-05/01"
                                      << "";
    QTest::newRow("no such day") << "2027-02-30"
                                 << "";
    QTest::newRow("words") << "长期"
                           << "";
}

void TestPostgres::expiryDatesAsOnSQLite()
{
    QFETCH(QString, text);
    QFETCH(QString, date);
    TDemoDM dm(QStringLiteral("unused.mdb"));
    dm.useServer(m_cluster.server(QStringLiteral("quvodialect")));
    QVERIFY2(dm.reopen(), qPrintable(dm.stateMessage()));
    SqlStatement st = dm.statement(QStringLiteral("select expiry_date(:t)"));
    st.bind(QStringLiteral("t"), text);
    QCOMPARE(st.scalar().toString(), date);
}

void TestPostgres::olderServerUpgradedToTheNewSchema()
{
    // A server made by an earlier program: no schema version, its
    // expiry_date() knew full dates only, expiry_days() did not exist and the
    // search indexes were not there yet.
    QVERIFY2(m_cluster.createDatabase(QStringLiteral("quvoolder"), &m_why), qPrintable(m_why));
    QString error;
    QVERIFY2(createServerDatabase(m_cluster.server(QStringLiteral("quvoolder")), QStringLiteral("1"), &error), qPrintable(error));
    // Every relation by kind and name, and every table's columns by what they are
    // (name, type, null, default) rather than how they were written.
    const QString everything = QStringLiteral(
        "select (select string_agg(c.relkind::text || ' ' || c.relname::text, ',' order by c.relname) from pg_class c "
        "join pg_namespace n on n.oid = c.relnamespace where n.nspname = 'public') || ';' || "
        "(select string_agg(table_name || '.' || column_name || ' ' || data_type || ' ' || is_nullable || ' ' || "
        "coalesce(column_default, ''), ',' order by table_name, ordinal_position) from information_schema.columns "
        "where table_schema = 'public')");
    QString newServer;
    QString rows;
    {
        TDemoDM dm(QStringLiteral("unused.mdb"));
        dm.useServer(m_cluster.server(QStringLiteral("quvoolder")));
        QVERIFY(dm.reopen());
        QCOMPARE(scalar(dm, QStringLiteral("select version from quvo_schema_version")),
            QString::number(SchemaUpgrades::currentVersion()));
        newServer = scalar(dm, everything);
        dm.statement(QStringLiteral("insert into x_khmcb (khmc, pyzjh, bz) values ('华康医院', 'HKYY', '客户')")).run();
        dm.statement(QStringLiteral("insert into x_jxcb (spmc, yxrq, sl, je) values ('注射器', '2027年3月', 70, 56)")).run();
        rows = scalar(dm, QStringLiteral("select string_agg(khmc || pyzjh || bz, ',') from x_khmcb"))
            + scalar(dm, QStringLiteral("select string_agg(spmc || yxrq || sl || je, ',') from x_jxcb"));
        QSqlQuery q(dm.db());
        for (const char *sql : { "drop table public.quvo_schema_version", "drop function public.expiry_days(text, text)",
                 "create or replace function public.expiry_date(t text) returns text language sql immutable as "
                 "$$ select case when t ~ '^[0-9]{4}-[0-9]{2}-[0-9]{2}$' then t end $$",
                 "drop index public.x_djmxb_khmc_lower", "drop index public.x_spmcb_pyzjh_lower" })
            QVERIFY2(q.exec(QLatin1String(sql)), qPrintable(q.lastError().text()));
        QCOMPARE(scalar(dm, QStringLiteral("select coalesce(expiry_date('2027-03'), 'NULL')")), QStringLiteral("NULL"));
        QVERIFY(scalar(dm, everything) != newServer);
    }
    // The next workstation that connects brings it up to date, data and all.
    TDemoDM dm(QStringLiteral("unused.mdb"));
    dm.useServer(m_cluster.server(QStringLiteral("quvoolder")));
    QVERIFY2(dm.reopen(), qPrintable(dm.stateMessage()));
    QCOMPARE(scalar(dm, QStringLiteral("select expiry_date('2027-03')")), QStringLiteral("2027-03-31"));
    QCOMPARE(scalar(dm, QStringLiteral("select expiry_days('2027年3月', '2027-03-01')")), QStringLiteral("30"));
    QCOMPARE(
        scalar(dm, QStringLiteral("select version from quvo_schema_version")), QString::number(SchemaUpgrades::currentVersion()));
    QCOMPARE(scalar(dm, everything), newServer);
    QCOMPARE(scalar(dm, QStringLiteral("select string_agg(khmc || pyzjh || bz, ',') from x_khmcb"))
            + scalar(dm, QStringLiteral("select string_agg(spmc || yxrq || sl || je, ',') from x_jxcb")),
        rows);
    // The functions are the database's, not one workstation's.
    QCOMPARE(scalar(dm,
                 QStringLiteral("select string_agg(n.nspname, ',') from pg_proc p join pg_namespace n on n.oid = "
                                "p.pronamespace where p.proname in ('expiry_date', 'expiry_days')")),
        QStringLiteral("public,public"));

    // A server of the version before the void bills: a review in force is tied
    // to the header row it names; one of a bill no longer there to none.
    QSqlQuery q(dm.db());
    for (const QString &sql : { QStringLiteral("insert into x_djhzb (djh, drq, khmc, djlx) values ('20261201000001', "
                                               "'2026-12-01', '仁和诊所', '出库单')"),
             QStringLiteral("insert into x_ckfh (djh, drq, khmc, spmc, zt) values ('20261201000001', '2026-12-01', '仁和诊所', "
                            "'纱布', '有效'), ('20261201000001', '2026-11-30', '华康医院', '口罩', '有效')"),
             QStringLiteral("alter table x_ckfh drop column hzid"),
             QStringLiteral("drop table x_zfdjhzb, x_zfdjmxb, x_zfhkb, x_qcdjh"),
             QStringLiteral("update quvo_schema_version set version = %1")
                 .arg(SchemaUpgrades::versionBringing("作废单据与GSP记录保存") - 1) })
        QVERIFY2(q.exec(sql), qPrintable(q.lastError().text()));
    QVERIFY(scalar(dm, everything) != newServer);
    TDemoDM next(QStringLiteral("unused.mdb"));
    next.useServer(m_cluster.server(QStringLiteral("quvoolder")));
    QVERIFY2(next.reopen(), qPrintable(next.stateMessage()));
    QCOMPARE(scalar(next, everything), newServer);
    QCOMPARE(scalar(next, QStringLiteral("select string_agg(spmc || ':' || (hzid = (select iid from x_djhzb where djh = "
                                         "'20261201000001'))::text || ':' || (hzid = 0)::text, ',' order by iid) from x_ckfh")),
        QStringLiteral("纱布:true:false,口罩:false:true"));
}

void TestPostgres::functionsAgreeOnBothEngines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("today");
    for (const char *text : { "2027-03-09", "2027-3-9", "2027.03.09", "2027/3/9", "20270309", "2027年3月1日", "2027 年 3 月",
             "2027-03", "2027.3", "202703", "2027年2月", "202802", " 2027-03 ", "\u30002027年3月\u3000", "2027-13", "202700",
             "2027年2月30日", "27-03", "20273", "2027", "长期有效", "2027-03/09", "２０２７-03" })
        QTest::newRow(text) << QString::fromUtf8(text) << QStringLiteral("2027-03-01");
    QTest::newRow("empty") << QString() << QStringLiteral("2027-03-01");
    QTest::newRow("leap day ahead") << QStringLiteral("2028-02") << QStringLiteral("2027-12-31");
}

void TestPostgres::functionsAgreeOnBothEngines()
{
    QFETCH(QString, text);
    QFETCH(QString, today);
    const QString sql = QStringLiteral("select expiry_date(:t), expiry_days(:t2, :today)");
    const auto results = [&](const QSqlDatabase &db) {
        QSqlQuery q(db);
        q.prepare(sql);
        q.bindValue(QStringLiteral(":t"), text);
        q.bindValue(QStringLiteral(":t2"), text);
        q.bindValue(QStringLiteral(":today"), today);
        if (!q.exec() || !q.next())
            return QStringList { q.lastError().text() };
        return QStringList { q.value(0).isNull() ? QStringLiteral("NULL") : q.value(0).toString(),
            q.value(1).isNull() ? QStringLiteral("NULL") : q.value(1).toString() };
    };
    TDemoDM server(QStringLiteral("unused.mdb"));
    server.useServer(m_cluster.server(QStringLiteral("quvodialect")));
    QVERIFY2(server.reopen(), qPrintable(server.stateMessage()));
    QStringList onFile;
    {
        QSqlDatabase file = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("functions"));
        file.setDatabaseName(QStringLiteral(":memory:"));
        QVERIFY(file.open());
        QVERIFY(SqlFunctions::registerOn(file));
        onFile = results(file);
        file.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("functions"));
    QCOMPARE(results(server.db()), onFile);
    // And both as the program reads the text.
    const std::optional<QDate> read = Expiry::parse(text);
    QCOMPARE(onFile.value(0), read ? read->toString(QStringLiteral("yyyy-MM-dd")) : QStringLiteral("NULL"));
}

void TestPostgres::operationsKeepTheBooks()
{
    // The program's writing operations, three hundred of them at random, on
    // the server: the books hold as they do on SQLite.
    QVERIFY2(m_cluster.createDatabase(QStringLiteral("quvoops"), &m_why), qPrintable(m_why));
    QString error;
    QVERIFY2(createServerDatabase(m_cluster.server(QStringLiteral("quvoops")), QStringLiteral("1"), &error), qPrintable(error));
    TDemoDM dm(QStringLiteral("unused.mdb"));
    dm.useServer(m_cluster.server(QStringLiteral("quvoops")));
    QVERIFY(dm.reopen());
    dm.setOperator(QStringLiteral("005"), QStringLiteral("系统管理员"));
    Fault::seed(dm);
    QTemporaryDir dir;
    TGlobal global(dir.filePath(QStringLiteral("quvo.ini")));
    global.str_kc = QStringLiteral("N");
    Fault::Operations ops(dm, global, 7);
    for (int i = 0; i < 300; ++i)
        ops.runOne();
    QSqlDatabase db = dm.db();
    const QStringList broken = Fault::brokenRules(db);
    QVERIFY2(broken.isEmpty(), qPrintable(broken.join(QLatin1Char('\n'))));
    QVERIFY(scalar(dm, QStringLiteral("select count(*) from x_djhzb")).toInt() > 10);
    QVERIFY(scalar(dm, QStringLiteral("select count(*) from x_hkb")).toInt() > 10);
}

void TestPostgres::eachWorkstationItsOwnDraft()
{
    QVERIFY2(freshDatabase(m_cluster, QStringLiteral("quvodraft"), &m_why), qPrintable(m_why));
    auto draftOf = [this](const QString &workstation, const QString &product) {
        ServerSettings server = m_cluster.server(QStringLiteral("quvodraft"));
        server.workstation = workstation;
        TDemoDM dm(QStringLiteral("unused.mdb"));
        dm.useServer(server);
        if (!dm.reopen())
            return QStringLiteral("not opened");
        if (!product.isEmpty())
            dm.statement(QStringLiteral("insert into x_djmxlsb (djh, spmc) values ('1', :spmc)"))
                .bind(QStringLiteral("spmc"), product)
                .run();
        dm.statement(QStringLiteral("insert into tb_khb (djh) values (:d)")).bind(QStringLiteral("d"), workstation).run();
        return scalar(dm, QStringLiteral("select string_agg(spmc, ',' order by iid) from x_djmxlsb")) + QLatin1Char('/')
            + scalar(dm, QStringLiteral("select string_agg(djh, ',') from tb_khb"));
    };
    QCOMPARE(draftOf(QStringLiteral("counter"), QStringLiteral("纱布")), QStringLiteral("纱布/counter"));
    QCOMPARE(draftOf(QStringLiteral("office"), QStringLiteral("口罩")), QStringLiteral("口罩/office"));
    QCOMPARE(draftOf(QStringLiteral("counter"), QString()), QStringLiteral("纱布/counter,counter"));
    // Chinese names, as a shop gives them: two that differ only in Chinese stay two.
    QCOMPARE(draftOf(QStringLiteral("柜台1"), QStringLiteral("棉签")), QStringLiteral("棉签/柜台1"));
    QCOMPARE(draftOf(QStringLiteral("仓库1"), QStringLiteral("体温计")), QStringLiteral("体温计/仓库1"));
    QCOMPARE(draftOf(QStringLiteral("柜台1"), QString()), QStringLiteral("棉签/柜台1,柜台1"));
}

void TestPostgres::workstationSchemaNames()
{
    QCOMPARE(TDemoDM::workstationSchema(QStringLiteral("counter1")), QStringLiteral("ws_counter1"));
    const QStringList names
        = { QStringLiteral("柜台1"), QStringLiteral("仓库1"), QStringLiteral("Counter1"), QStringLiteral("counter1"),
              QStringLiteral("柜台三"), QStringLiteral("柜台七"), QStringLiteral("counter 1"), QStringLiteral("counter_1"),
              QString(51, QLatin1Char('a')), QString(52, QLatin1Char('a')), QStringLiteral("x\"; drop table x_djhzb; --") };
    QSet<QString> schemas;
    static const QRegularExpression identifier(QStringLiteral("^ws_[a-z0-9_]{1,60}$"));
    for (const QString &n : names) {
        const QString s = TDemoDM::workstationSchema(n);
        QVERIFY2(identifier.match(s).hasMatch(), qPrintable(s));
        schemas << s;
    }
    QCOMPARE(schemas.size(), names.size());
}

void TestPostgres::simultaneousSavesGetDistinctNumbers_data()
{
    QTest::addColumn<int>("workstations");
    QTest::newRow("two") << 2;
    QTest::newRow("eight") << 8;
}

void TestPostgres::simultaneousSavesGetDistinctNumbers()
{
    QFETCH(int, workstations);
    const QString name = QStringLiteral("quvoconc%1").arg(workstations);
    QVERIFY2(freshDatabase(m_cluster, name, &m_why), qPrintable(m_why));
    const int bills = 160 / workstations;
    QList<QStringList> args;
    for (int w = 0; w < workstations; ++w)
        args << QStringList { QStringLiteral("server"), name, QStringLiteral("ws%1").arg(w), QString::number(w + 1),
            QString::number(bills) };
    const QList<QByteArray> out = runTogether(args);
    QStringList numbers;
    for (const QByteArray &o : out) {
        for (const QByteArray &line : o.split('\n')) {
            if (line.startsWith("saved "))
                numbers << QString::fromUtf8(line.mid(6));
        }
    }
    // Every bill saved, each under its own number; every movement and receipt kept.
    QCOMPARE(numbers.size(), workstations * bills);
    QStringList twice;
    for (const QString &n : numbers) {
        if (numbers.count(n) > 1 && !twice.contains(n))
            twice << n;
    }
    QVERIFY2(twice.isEmpty(), qPrintable(QStringLiteral("saved twice: ") + twice.join(QLatin1Char(','))));
    TDemoDM dm(QStringLiteral("unused.mdb"));
    dm.useServer(m_cluster.server(name));
    QVERIFY(dm.reopen());
    QCOMPARE(scalar(dm, QStringLiteral("select count(*) from x_djhzb")).toInt(), numbers.size());
    QCOMPARE(scalar(dm, QStringLiteral("select count(distinct zddh) = count(*) from x_hkb")), QStringLiteral("true"));
    // One log entry for each bill, in one chain that never forked.
    QCOMPARE(scalar(dm, QStringLiteral("select count(*) from x_czrz where dz = '保存新单据'")).toInt(), numbers.size());
    QCOMPARE(OperationLog::verify(dm), OperationLog::kIntact);
    QSqlDatabase db = dm.db();
    const QStringList broken = Fault::brokenRules(db);
    QVERIFY2(broken.isEmpty(), qPrintable(broken.join(QLatin1Char('\n'))));
}

void TestPostgres::renumberedBillManualNumber_data()
{
    QTest::addColumn<QString>("manual");
    QTest::addColumn<QString>("saved");
    QTest::newRow("left as proposed: follows the number") << "20261214000001"
                                                          << "20261214000002";
    QTest::newRow("typed by the user: kept") << "SG-7"
                                             << "SG-7";
}

void TestPostgres::renumberedBillManualNumber()
{
    QFETCH(QString, manual);
    QFETCH(QString, saved);
    QVERIFY2(freshDatabase(m_cluster, QStringLiteral("quvomanual"), &m_why), qPrintable(m_why));
    const QString proposed = QStringLiteral("20261214000001");
    // Both workstations proposed the same number; the counter saved first.
    for (const QString &workstation : { QStringLiteral("counter"), QStringLiteral("office") }) {
        ServerSettings server = m_cluster.server(QStringLiteral("quvomanual"));
        server.workstation = workstation;
        TDemoDM dm(QStringLiteral("unused.mdb"));
        dm.useServer(server);
        QVERIFY(dm.reopen());
        dm.setOperator(QStringLiteral("005"), QStringLiteral("系统管理员"));
        QTemporaryDir ini;
        TGlobal global(ini.filePath(QStringLiteral("quvo.ini")));
        Fault::YesPrompter yes;
        SqlStatement line
            = dm.statement(QStringLiteral("insert into x_djmxlsb (djh, khmc, drq, spmc, xhgg, dw, dj, sl, je, ph, "
                                          "yxrq, zl, sccj, scrq, djlx) values (:djh, '康健大药房', '2026-12-14', "
                                          ":spmc, :xhgg, '支', 3, 1, 3, :ph, :yxrq, :pzwj, :sccj, :scrq, '出库单')"));
        Fault::keyOf(Fault::movedBatches().first()).bind(line);
        line.bind(QStringLiteral("djh"), proposed).run();
        BillHeader h;
        h.date = QStringLiteral("2026-12-14");
        h.billNumber = proposed;
        h.party = QStringLiteral("康健大药房");
        h.paid = QStringLiteral("3");
        h.manualNumber = workstation == QLatin1String("office") ? manual : proposed;
        h.outbound = true;
        SavedBills bills(dm, global, yes);
        QVERIFY(bills.save(h));
    }
    TDemoDM dm(QStringLiteral("unused.mdb"));
    dm.useServer(m_cluster.server(QStringLiteral("quvomanual")));
    QVERIFY(dm.reopen());
    QCOMPARE(scalar(dm, QStringLiteral("select string_agg(djh || ':' || sgdh, ',' order by djh) from x_djhzb")),
        proposed + QLatin1Char(':') + proposed + QStringLiteral(",20261214000002:") + saved);
    QCOMPARE(scalar(dm, QStringLiteral("select string_agg(distinct sgdh, ',') from x_djmxb where djh='20261214000002'")), saved);
}

void TestPostgres::lastUnitsSoldOnlyOnce()
{
    QVERIFY2(freshDatabase(m_cluster, QStringLiteral("quvolast"), &m_why), qPrintable(m_why));
    TDemoDM dm(QStringLiteral("unused.mdb"));
    dm.useServer(m_cluster.server(QStringLiteral("quvolast")));
    QVERIFY(dm.reopen());
    const Fault::Batch &b = Fault::movedBatches().first();
    for (int round = 0; round < 3; ++round) {
        // Five left; two counters sell five each at the same moment.
        SqlStatement set = dm.statement(QStringLiteral("update x_jxcb set sl = 5 where ph = :ph"));
        set.bind(QStringLiteral("ph"), QString::fromUtf8(b.batch)).run();
        dm.statement(QStringLiteral("delete from x_djmxb")).run();
        dm.statement(QStringLiteral("delete from x_djhzb")).run();
        const QList<QByteArray> out
            = runTogether({ { QStringLiteral("sell"), QStringLiteral("quvolast"), QStringLiteral("a"), QStringLiteral("5") },
                { QStringLiteral("sell"), QStringLiteral("quvolast"), QStringLiteral("b"), QStringLiteral("5") } });
        QCOMPARE(out.count("saved\n") + out.count("refused\n"), 2);
        QCOMPARE(out.count("saved\n"), 1);
        SqlStatement stock = dm.statement(QStringLiteral("select sl from x_jxcb where ph = :ph"));
        stock.bind(QStringLiteral("ph"), QString::fromUtf8(b.batch));
        QCOMPARE(stock.scalar().toDouble(), 0.0);
        QCOMPARE(scalar(dm, QStringLiteral("select count(*) from x_djhzb")), QStringLiteral("1"));
    }
}

void TestPostgres::keptDraftSavesAgainstItsBillAsItWas()
{
    QVERIFY2(freshDatabase(m_cluster, QStringLiteral("quvokept"), &m_why), qPrintable(m_why));
    const auto open = [this](TDemoDM &dm, const QString &workstation) {
        ServerSettings server = m_cluster.server(QStringLiteral("quvokept"));
        server.workstation = workstation;
        dm.useServer(server);
        dm.setOperator(QStringLiteral("005"), QStringLiteral("系统管理员"));
        return dm.reopen();
    };
    const QString number = QStringLiteral("20261214000001");
    QTemporaryDir ini;
    TGlobal global(ini.filePath(QStringLiteral("quvo.ini")));
    global.str_kc = QStringLiteral("N");
    Fault::YesPrompter yes;
    BillHeader h;
    h.date = QStringLiteral("2026-12-14");
    h.billNumber = number;
    h.party = QStringLiteral("康健大药房");
    h.paid = QStringLiteral("3");
    h.manualNumber = number;
    h.outbound = true;
    {
        // The counter saves a bill, browses it back, changes a line and closes.
        TDemoDM counter(QStringLiteral("unused.mdb"));
        QVERIFY(open(counter, QStringLiteral("counter")));
        SqlStatement line = counter.statement(QStringLiteral(
            "insert into x_djmxlsb (djh, khmc, drq, spmc, xhgg, dw, dj, sl, je, ph, yxrq, zl, sccj, scrq, djlx) values (:djh, "
            "'康健大药房', '2026-12-14', :spmc, :xhgg, '支', 3, 1, 3, :ph, :yxrq, :pzwj, :sccj, :scrq, '出库单')"));
        Fault::keyOf(Fault::movedBatches().first()).bind(line);
        line.bind(QStringLiteral("djh"), number).run();
        SavedBills bills(counter, global, yes);
        QVERIFY(bills.save(h));
        bills.copyToDraft(number);
        QVERIFY(bills.origin());
        counter.statement(QStringLiteral("update x_djmxlsb set sl=2, je=6")).run();
        KeptDraft::store(counter, { number, QStringLiteral("3"), QStringLiteral("急"), bills.origin() });
    }
    {
        // Meanwhile another workstation changes the bill; the kept draft is not its.
        TDemoDM office(QStringLiteral("unused.mdb"));
        QVERIFY(open(office, QStringLiteral("office")));
        QVERIFY(!KeptDraft::load(office));
        office.statement(QStringLiteral("update x_djhzb set bz='改过' where djh= :djh")).bind(QStringLiteral("djh"), number).run();
    }
    // The counter's next start resumes the draft against the bill as it was when copied: refused.
    TDemoDM counter(QStringLiteral("unused.mdb"));
    QVERIFY(open(counter, QStringLiteral("counter")));
    const std::optional<KeptDraft> kept = KeptDraft::load(counter);
    QVERIFY(kept && kept->origin);
    QCOMPARE(kept->origin->billNumber, number);
    QCOMPARE(kept->paid, QStringLiteral("3"));
    SavedBills resumed(counter, global, yes);
    resumed.resumeOrigin(*kept->origin);
    QVERIFY(!resumed.save(h));
    QVERIFY2(yes.last.contains(QStringLiteral("已被其他工作站修改")), qPrintable(yes.last));
    QCOMPARE(scalar(counter, QStringLiteral("select sum(sl) from x_djmxb")), QStringLiteral("1"));
    // Taken up again from the bill as it is now, it saves.
    resumed.copyToDraft(number);
    counter.statement(QStringLiteral("update x_djmxlsb set sl=2, je=6")).run();
    QVERIFY(resumed.save(h));
    QCOMPARE(scalar(counter, QStringLiteral("select sum(sl) from x_djmxb")), QStringLiteral("2"));
}

void TestPostgres::overlappingWritesKeepTheBooks_data()
{
    // Two workstations on one bill or batch, the second starting while the
    // first waits behind a lock a third session holds; both orders of the
    // held lock's release are forced by who starts first.
    QTest::addColumn<QString>("held");
    QTest::addColumn<QStringList>("first");
    QTest::addColumn<QStringList>("second");
    QTest::addColumn<QString>("outcomes");
    QTest::addColumn<QString>("check"); // a query on the books afterwards …
    QTest::addColumn<QString>("expected"); // … and what it must give
    const QString stockRow = QStringLiteral("select * from x_jxcb where ph = 'M1' for update");
    const QString stock = QStringLiteral("select sum(sl) from x_jxcb where ph = 'M1'");
    // The fixture: bill $BILL sells 3 of M1 with 2 paid ($RECEIPT); count $COUNT found 10 more.
    QTest::newRow("deleted while re-saved") << stockRow << QStringList { "delete", "$BILL" }
                                            << QStringList { "resave", "$BILL", "8" } << "done/refused" << stock << "100010";
    QTest::newRow("deleted twice") << stockRow << QStringList { "delete", "$BILL" } << QStringList { "delete", "$BILL" }
                                   << "done/refused" << stock << "100010";
    QTest::newRow("re-saved twice") << stockRow << QStringList { "resave", "$BILL", "8" }
                                    << QStringList { "resave", "$BILL", "9" } << "done/refused" << stock << "100002";
    QTest::newRow("booked while deleted") << stockRow << QStringList { "delete", "$BILL" } << QStringList { "book", "$BILL", "5" }
                                          << "done/refused"
                                          << "select count(*) from x_hkb"
                                          << "0";
    QTest::newRow("booked while re-saved") << stockRow << QStringList { "resave", "$BILL", "8" }
                                           << QStringList { "book", "$BILL", "5" } << "done/done"
                                           << "select yfkje from x_djhzb"
                                           << "5";
    // The re-save was opened before the booking: its money is not the bill's any more.
    QTest::newRow("re-saved while booked") << "select * from x_djhzb for update" << QStringList { "book", "$BILL", "5" }
                                           << QStringList { "resave", "$BILL", "8" } << "done/refused"
                                           << "select yfkje || '/' || (select sum(sl) from x_jxcb where ph = 'M1') from x_djhzb"
                                           << "7/100007";
    QTest::newRow("deleted while booked") << "select * from x_djhzb for update" << QStringList { "book", "$BILL", "5" }
                                          << QStringList { "delete", "$BILL" } << "done/refused"
                                          << "select yfkje || '/' || (select count(*) from x_hkb) from x_djhzb"
                                          << "7/2";
    QTest::newRow("receipt removed twice") << "select * from x_djhzb for update" << QStringList { "unbook", "$RECEIPT" }
                                           << QStringList { "unbook", "$RECEIPT" } << "done/refused"
                                           << "select yfkje || '/' || wfkje from x_djhzb"
                                           << "0/3";
    QTest::newRow("count removed twice") << stockRow << QStringList { "uncount", "$COUNT" } << QStringList { "uncount", "$COUNT" }
                                         << "done/refused" << stock << "99997";
    QTest::newRow("counted after a sale") << stockRow << QStringList { "sell", "5" } << QStringList { "count", "100000" }
                                          << "done/refused" << stock << "100002";
    // A batch that has bills keeps its key: the rename is refused, whichever comes first.
    QTest::newRow("batch renamed while sold")
        << stockRow << QStringList { "rename", "2030-12-31" } << QStringList { "sell", "5" } << "refused/done"
        << "select string_agg(yxrq || ':' || sl, ',') from x_jxcb where ph = 'M1'"
        << "2028-12-31:100002";
    QTest::newRow("batch sold while renamed")
        << stockRow << QStringList { "sell", "5" } << QStringList { "rename", "2030-12-31" } << "done/refused"
        << "select string_agg(yxrq || ':' || sl, ',') from x_jxcb where ph = 'M1'"
        << "2028-12-31:100002";
    // Clearing today and a write of today's bill: one after the other, never
    // interleaved (the clearing's books keep the stock the bill moved).
    const QString billsShared = QStringLiteral("select pg_advisory_xact_lock_shared(hashtext('quvo-task'), hashtext('bills'))");
    const QString books = QStringLiteral("select (select sum(sl) from x_jxcb where ph = 'M1') || '/' || (select count(*) from "
                                         "x_djhzb) || '/' || (select count(*) from x_hkb)");
    QTest::newRow("cleared while re-saved") << stockRow << QStringList { "resave", "$BILL", "8" } << QStringList { "clear" }
                                            << "done/done" << books << "100002/0/1";
    QTest::newRow("re-saved while cleared") << billsShared << QStringList { "clear" } << QStringList { "resave", "$BILL", "8" }
                                            << "done/refused" << books << "100007/0/1";
    QTest::newRow("cleared while deleted") << stockRow << QStringList { "delete", "$BILL" } << QStringList { "clear" }
                                           << "done/done" << books << "100010/0/0";
    QTest::newRow("deleted while cleared") << billsShared << QStringList { "clear" } << QStringList { "delete", "$BILL" }
                                           << "done/refused" << books << "100007/0/1";
    QTest::newRow("maker entered twice") << "lock table x_sccjb in share mode" << QStringList { "maker", "新厂家" }
                                         << QStringList { "maker", "新厂家" } << "done/done"
                                         << "select count(*) from x_sccjb where sccj = '新厂家'"
                                         << "1";
    QTest::newRow("summary entered twice") << "lock table x_zyb in share mode" << QStringList { "summary", "新摘要" }
                                           << QStringList { "summary", "新摘要" } << "done/done"
                                           << "select count(*) from x_zyb where zymc = '新摘要'"
                                           << "1";
    QTest::newRow("imported twice") << "select pg_advisory_xact_lock(hashtext('quvo-task'), hashtext('import'))"
                                    << QStringList { "import", "$CSV" } << QStringList { "import", "$CSV" } << "done/done"
                                    << "select count(*) || '/' || count(distinct khmc) from x_khmcb where khmc like '导入%'"
                                    << "40/40";
    QTest::newRow("identifier linked twice")
        << "select pg_advisory_xact_lock(hashtext('quvo-task'), hashtext('udi'))" << QStringList { "link", "06901234567892" }
        << QStringList { "link", "06901234567892" } << "done/done"
        << "select count(*) || '/' || min(cpbs) from x_cpbsb"
        << "1/06901234567892";
}

void TestPostgres::overlappingWritesKeepTheBooks()
{
    QFETCH(QString, held);
    QFETCH(QStringList, first);
    QFETCH(QStringList, second);
    QFETCH(QString, outcomes);
    QFETCH(QString, check);
    QFETCH(QString, expected);
    const QString name = QStringLiteral("quvooverlap");
    m_cluster.dropDatabase(name);
    QVERIFY2(freshDatabase(m_cluster, name, &m_why), qPrintable(m_why));
    QTemporaryDir dir;
    QStringList values;
    {
        TDemoDM dm(QStringLiteral("unused.mdb"));
        dm.useServer(m_cluster.server(name));
        QVERIFY(dm.reopen());
        dm.setOperator(QStringLiteral("005"), QStringLiteral("系统管理员"));
        TGlobal global(dir.filePath(QStringLiteral("quvo.ini")));
        global.str_kc = QStringLiteral("N");
        Fault::Operations ops(dm, global, 1);
        QVERIFY(ops.sell(3));
        dm.statement(QStringLiteral("update x_djhzb set yfkje = 0, wfkje = zje")).run();
        Bookings::Entry e { Bookings::Direction::Receipt, scalar(dm, QStringLiteral("select djh from x_djhzb")),
            QStringLiteral("客户甲"), QString(), Numbering::nextReceiptNumber(dm), QString(), QStringLiteral("2"),
            QStringLiteral("货款"), TextConv::dateText(QDate::currentDate()) };
        QVERIFY(Bookings(dm, ops.prompter()).book(e));
        Stocktaking::Count c { Fault::keyOf(Fault::movedBatches().first()), QStringLiteral("支"), QString(),
            QStringLiteral("99997"), QStringLiteral("100007"), QString() };
        QVERIFY(Stocktaking::record(dm, ops.prompter(), c));
        values << scalar(dm, QStringLiteral("select djh from x_djhzb")) << scalar(dm, QStringLiteral("select zddh from x_hkb"))
               << scalar(dm, QStringLiteral("select iid from x_ckpdb"));
    }
    QFile csv(dir.filePath(QStringLiteral("parties.csv")));
    QVERIFY(csv.open(QIODevice::WriteOnly));
    csv.write(Gbk::encode(QStringLiteral("客户名称,拼音助记符,电话,地址,类别\r\n")));
    for (int i = 0; i < 40; ++i)
        csv.write(Gbk::encode(QStringLiteral("导入%1,,,,客户\r\n").arg(i)));
    csv.close();
    values << csv.fileName();
    const auto fill = [&values](QStringList args) {
        const QStringList names { QStringLiteral("$BILL"), QStringLiteral("$RECEIPT"), QStringLiteral("$COUNT"),
            QStringLiteral("$CSV") };
        for (QString &a : args) {
            if (names.contains(a))
                a = values[names.indexOf(a)];
        }
        return args;
    };

    HeldLock lock(m_cluster.server(name), held);
    QVERIFY(lock.ok());
    Actor a(name, QStringLiteral("counter"), fill(first));
    Actor b(name, QStringLiteral("office"), fill(second));
    QVERIFY(a.ready() && b.ready());
    a.go();
    QVERIFY(lock.waitForWaiting(1));
    b.go();
    QVERIFY(lock.waitForWaiting(2));
    lock.release();
    const QString outA = a.outcome();
    const QString outB = b.outcome();
    QCOMPARE(outA.section(QLatin1Char(' '), 0, 0) + QLatin1Char('/') + outB.section(QLatin1Char(' '), 0, 0), outcomes);
    TDemoDM dm(QStringLiteral("unused.mdb"));
    dm.useServer(m_cluster.server(name));
    QVERIFY(dm.reopen());
    QCOMPARE(scalar(dm, check), expected);
    QSqlDatabase db = dm.db();
    QStringList broken = Fault::brokenRules(db);
    // Clearing keeps the stock a cleared bill moved (its row's check says how
    // much): the batch's stock no longer follows from the bills left.
    if (first.contains(QStringLiteral("clear")) || second.contains(QStringLiteral("clear")))
        broken.removeIf([](const QString &rule) { return rule.startsWith(QStringLiteral("stock of M1:")); });
    QVERIFY2(
        broken.isEmpty(), qPrintable(broken.join(QLatin1Char('\n')) + QStringLiteral("\n") + outA + QStringLiteral("\n") + outB));
}

void TestPostgres::newBillTakesTheNextNumberWithoutWaiting_data()
{
    // Another workstation is saving a new bill at this moment, holding the
    // number it claimed (a third session holds that lock): a new bill of the
    // same number does not queue behind it but takes the next one at once.
    QTest::addColumn<QString>("held");
    QTest::addColumn<QString>("paid");
    QTest::addColumn<QString>("check");
    QTest::addColumn<QString>("expected");
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    const QString receipts = QStringLiteral("HK") + QDate::currentDate().toString(QStringLiteral("yyMMdd")) + QStringLiteral("001");
    QTest::newRow("bill number") << QStringLiteral("select pg_advisory_xact_lock(hashtext('%1'))").arg(today + QStringLiteral("000001"))
                                 << "0"
                                 << "select string_agg(djh, ',') from x_djhzb" << today + QStringLiteral("000002");
    QTest::newRow("receipt number")
        << QStringLiteral("select pg_advisory_xact_lock(hashtext('quvo-receipt'), hashtext('%1'))").arg(receipts + QStringLiteral("00001"))
        << "1"
        << "select string_agg(qkdh || ':' || zddh || ':' || hkje, ',') from x_hkb"
        << today + QStringLiteral("000001:") + receipts + QStringLiteral("00002:1");
}

void TestPostgres::newBillTakesTheNextNumberWithoutWaiting()
{
    QFETCH(QString, held);
    QFETCH(QString, paid);
    QFETCH(QString, check);
    QFETCH(QString, expected);
    const QString name = QStringLiteral("quvonowait");
    m_cluster.dropDatabase(name);
    QVERIFY2(freshDatabase(m_cluster, name, &m_why), qPrintable(m_why));
    HeldLock lock(m_cluster.server(name), held);
    QVERIFY(lock.ok());
    Actor a(name, QStringLiteral("counter"), { QStringLiteral("sell"), QStringLiteral("1"), paid });
    QVERIFY(a.ready());
    a.go();
    // Done while the lock is still held: the save never waited for it.
    QCOMPARE(a.outcome(), QStringLiteral("done"));
    QCOMPARE(lock.waiting(), 0);
    lock.release();
    TDemoDM dm(QStringLiteral("unused.mdb"));
    dm.useServer(m_cluster.server(name));
    QVERIFY(dm.reopen());
    QCOMPARE(scalar(dm, check), expected);
    QSqlDatabase db = dm.db();
    const QStringList broken = Fault::brokenRules(db);
    QVERIFY2(broken.isEmpty(), qPrintable(broken.join(QLatin1Char('\n'))));
}

void TestPostgres::mixedWorkOfFourWorkstations()
{
    const QString name = QStringLiteral("quvomixed");
    QVERIFY2(freshDatabase(m_cluster, name, &m_why), qPrintable(m_why));
    QList<QStringList> args;
    for (int w = 0; w < 4; ++w)
        args << QStringList { QStringLiteral("mixed"), name, QStringLiteral("ws%1").arg(w), QString::number(100 + w),
            QStringLiteral("150") };
    const QList<QByteArray> out = runTogether(args);
    QCOMPARE(out.count("finished\n"), 4);
    TDemoDM dm(QStringLiteral("unused.mdb"));
    dm.useServer(m_cluster.server(name));
    QVERIFY(dm.reopen());
    QVERIFY(scalar(dm, QStringLiteral("select count(*) from x_djhzb")).toInt() > 20);
    QSqlDatabase db = dm.db();
    const QStringList broken = Fault::brokenRules(db);
    QVERIFY2(broken.isEmpty(), qPrintable(broken.join(QLatin1Char('\n'))));
}

void TestPostgres::workstationNameHeldWhileRunning()
{
    const QString name = QStringLiteral("quvonames");
    QVERIFY2(freshDatabase(m_cluster, name, &m_why), qPrintable(m_why));
    // A program runs as 柜台1 …
    Actor running(name, QStringLiteral("柜台1"), { QStringLiteral("sell"), QStringLiteral("1") });
    QVERIFY(running.ready());
    ServerSettings server = m_cluster.server(name);
    server.workstation = QStringLiteral("柜台1");
    {
        // … a second under the same name is refused, saying which name and what to set …
        TDemoDM dm(QStringLiteral("unused.mdb"));
        dm.useServer(server);
        QVERIFY(!dm.reopen());
        QVERIFY2(dm.stateMessage().contains(QStringLiteral("工作站名称“柜台1”")), qPrintable(dm.stateMessage()));
        QVERIFY(dm.stateMessage().contains(QStringLiteral("strworkstation")));
        // … another name works …
        server.workstation = QStringLiteral("柜台2");
        dm.useServer(server);
        QVERIFY2(dm.reopen(), qPrintable(dm.stateMessage()));
    }
    // … and the name is free again once the first program has ended.
    running.go();
    QCOMPARE(running.outcome(), QStringLiteral("done"));
    server.workstation = QStringLiteral("柜台1");
    TDemoDM dm(QStringLiteral("unused.mdb"));
    dm.useServer(server);
    QVERIFY2(dm.reopen(), qPrintable(dm.stateMessage()));
}

// The name is still held for a moment by a session that is ending (a program
// restarting, a reopen): the claim waits for it instead of refusing.
void TestPostgres::workstationNameFreedAMomentLater()
{
    const QString name = QStringLiteral("quvonamelater");
    QVERIFY2(freshDatabase(m_cluster, name, &m_why), qPrintable(m_why));
    ServerSettings server = m_cluster.server(name);
    server.workstation = QStringLiteral("柜台3");
    std::promise<bool> held;
    std::thread ending([&] {
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("ending"));
            server.applyTo(db);
            QSqlQuery lock(db);
            held.set_value(db.open()
                && lock.exec(QStringLiteral("select pg_advisory_lock(hashtext('quvo-workstation'), hashtext('%1'))")
                                 .arg(DatabaseConnection::workstationSchema(server.workstation))));
            QThread::msleep(600);
            lock = QSqlQuery();
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("ending"));
    });
    const bool wasHeld = held.get_future().get();
    TDemoDM dm(QStringLiteral("unused.mdb"));
    dm.useServer(server);
    const bool opened = dm.reopen();
    ending.join();
    QVERIFY(wasHeld);
    QVERIFY2(opened, qPrintable(dm.stateMessage()));
}

void TestPostgres::prefixSearchesUseIndexes()
{
    const QString sql = QStringLiteral("select * from x_djmxb where (khmc like :khmc or khzjh like :khzjh ) and djh like :djh");
    const QString adapted = SqlDialect::adapt(sql, SqlDialect::Engine::PostgreSQL);
    QCOMPARE(adapted,
        QStringLiteral("select * from x_djmxb where (lower(khmc) like lower(:khmc) escape '\\' or lower(khzjh) like "
                       "lower(:khzjh) escape '\\' ) and lower(djh) like lower(:djh) escape '\\'"));
    const QString name = QStringLiteral("quvoindexes");
    QVERIFY2(freshDatabase(m_cluster, name, &m_why), qPrintable(m_why));
    TDemoDM dm(QStringLiteral("unused.mdb"));
    dm.useServer(m_cluster.server(name));
    QVERIFY(dm.reopen());
    // Made by the new database and by the upgrade of a server made before them.
    QVERIFY(QSqlQuery(dm.db()).exec(QStringLiteral("drop index x_djmxb_khzjh_lower")));
    QVERIFY(QSqlQuery(dm.db()).exec(QStringLiteral("update quvo_schema_version set version = 0")));
    QVERIFY(dm.reopen());
    QSqlQuery q(dm.db());
    QVERIFY(q.exec(QStringLiteral("set enable_seqscan = off")));
    QString explain = SqlDialect::adapt(
        QStringLiteral("select * from x_djmxb where (khmc like :khmc or khzjh like :khzjh )"), SqlDialect::Engine::PostgreSQL);
    explain.replace(QStringLiteral(":khmc"), QStringLiteral("'KJ%'")).replace(QStringLiteral(":khzjh"), QStringLiteral("'KJ%'"));
    QVERIFY2(q.exec(QStringLiteral("explain ") + explain), qPrintable(q.lastError().text()));
    QStringList plan;
    while (q.next())
        plan << q.value(0).toString();
    const QString text = plan.join(QLatin1Char('\n'));
    QVERIFY2(text.contains(QStringLiteral("x_djmxb_khzjh_lower")) && text.contains(QStringLiteral("x_djmxb_khmc_lower")),
        qPrintable(text));
    // The search finds what ILIKE found: the case of Latin letters is ignored.
    dm.statement(QStringLiteral("insert into x_djmxb (djh, khmc, khzjh) values ('20261214000001', 'Kang', 'KJDYF')")).run();
    SqlStatement found = dm.statement(sql);
    found.bind(QStringLiteral("khmc"), QStringLiteral("kj%")).bind(QStringLiteral("khzjh"), QStringLiteral("kj%"));
    found.bind(QStringLiteral("djh"), QStringLiteral("2026%"));
    QCOMPARE(found.scalar(QStringLiteral("khmc")).toString(), QStringLiteral("Kang"));
}

void TestPostgres::fileMovedOntoTheServer()
{
    // A year of a shop's work in its file …
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("vidOzer.mdb"));
    const QString tables = QStringLiteral("x_djmxb,x_djhzb,x_hkb,x_jxcb,x_spmcb,x_khmcb,x_ckpdb,zgxxb,x_zyb,x_sccjb");
    QStringList counts;
    {
        TestDatabase t;
        Fault::seed(t.dm());
        t.dm().setOperator(QStringLiteral("005"), QStringLiteral("系统管理员"));
        {
            TGlobal global(t.dir() + QStringLiteral("/quvo.ini"));
            global.str_kc = QStringLiteral("N");
            Fault::Operations ops(t.dm(), global, 11);
            for (int i = 0; i < 150; ++i)
                ops.runOne();
        }
        for (const QString &table : tables.split(QLatin1Char(',')))
            counts << t.scalar(QStringLiteral("select count(*) from ") + table);
        t.dm().closeConnection();
        QVERIFY(QFile::copy(t.file(), file));
    }
    // … moved into an empty server database, checked and committed.
    QVERIFY2(m_cluster.createDatabase(QStringLiteral("quvomig"), &m_why), qPrintable(m_why));
    QString report;
    QString error;
    QVERIFY2(migrateToServer(file, m_cluster.server(QStringLiteral("quvomig")), &report, &error), qPrintable(error));
    QVERIFY(report.contains(QStringLiteral("x_djmxb: ") + counts.first() + QStringLiteral(" 行")));
    TDemoDM dm(QStringLiteral("unused.mdb"));
    dm.useServer(m_cluster.server(QStringLiteral("quvomig")));
    QVERIFY(dm.reopen());
    QStringList moved;
    for (const QString &table : tables.split(QLatin1Char(',')))
        moved << scalar(dm, QStringLiteral("select count(*) from ") + table);
    QCOMPARE(moved, counts);
    QSqlDatabase db = dm.db();
    QVERIFY(Fault::brokenRules(db).isEmpty());
    // Work goes on there: new ids follow the moved ones.
    dm.setOperator(QStringLiteral("005"), QStringLiteral("系统管理员"));
    TGlobal global(dir.filePath(QStringLiteral("quvo.ini")));
    global.str_kc = QStringLiteral("N");
    Fault::Operations more(dm, global, 12);
    for (int i = 0; i < 40; ++i)
        more.runOne();
    const QStringList broken = Fault::brokenRules(db);
    QVERIFY2(broken.isEmpty(), qPrintable(broken.join(QLatin1Char('\n'))));
    // A database that is not empty is not touched.
    QVERIFY(!migrateToServer(file, m_cluster.server(QStringLiteral("quvomig")), &report, &error));
    QVERIFY2(error.contains(QStringLiteral("不是空的")), qPrintable(error));
}

// Counts the rows the move has copied and, once every table up to `after`
// is on the server, lets a program on the file save a receipt and its bill's
// new paid amount (one transaction), as the shop's counter would.
class SaveDuringMove : public Progress {
public:
    SaveDuringMove(const QString &file, qint64 after)
        : m_file(file)
        , m_after(after)
    {
    }
    void setValue(qint64 rows) override
    {
        if (m_tried || rows < m_after)
            return;
        m_tried = true;
        m_saved = save();
    }
    bool save()
    {
        bool saved = false;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("counter"));
            db.setDatabaseName(m_file);
            QSqlQuery q(db);
            saved = db.open() && q.exec(QStringLiteral("PRAGMA busy_timeout = 200")) && db.transaction()
                && q.exec(QStringLiteral("insert into x_hkb (zddh, qkdh, zy, hkje, bz) select 'HK99999999999999', djh, '货款', 7, "
                                         "'应收款' from x_djhzb order by djh limit 1"))
                && q.exec(QStringLiteral("update x_djhzb set yfkje = yfkje + 7, wfkje = wfkje - 7 where djh = (select min(djh) "
                                         "from x_djhzb)"))
                && db.commit();
            if (!saved)
                db.rollback();
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("counter"));
        return saved;
    }
    bool tried() const { return m_tried; }
    bool saved() const { return m_saved; }

private:
    QString m_file;
    qint64 m_after;
    bool m_tried = false;
    bool m_saved = false;
};

void TestPostgres::fileMovedWhileAProgramSaves()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("vidOzer.mdb"));
    qint64 rowsUpToBills = 0;
    QString receipts;
    {
        TestDatabase t;
        Fault::seed(t.dm());
        t.dm().setOperator(QStringLiteral("005"), QStringLiteral("系统管理员"));
        TGlobal global(t.dir() + QStringLiteral("/quvo.ini"));
        global.str_kc = QStringLiteral("N");
        Fault::Operations ops(t.dm(), global, 3);
        for (int i = 0; i < 3; ++i)
            QVERIFY(ops.sell(1 + i));
        // The move copies the tables in name order: the save comes between the bills and the receipts.
        rowsUpToBills = t.scalar(QStringLiteral("select (select count(*) from x_djhzb) + (select count(*) from x_czrz) + "
                                                "(select count(*) from x_czrzt) + (select count(*) from x_ckpdb) + "
                                                "(select count(*) from x_czyqx)"))
                            .toLongLong();
        receipts = t.scalar(QStringLiteral("select count(*) from x_hkb"));
        t.dm().closeConnection();
        QVERIFY(QFile::copy(t.file(), file));
    }
    QVERIFY2(m_cluster.createDatabase(QStringLiteral("quvomigsave"), &m_why), qPrintable(m_why));
    SaveDuringMove counter(file, rowsUpToBills);
    QString report;
    QString error;
    QVERIFY2(migrateToServer(file, m_cluster.server(QStringLiteral("quvomigsave")), &report, &error, counter), qPrintable(error));
    QVERIFY(counter.tried());
    // The move read the file at one moment: the save waited for it (and gave up), nothing of it half moved.
    QVERIFY(!counter.saved());
    TDemoDM dm(QStringLiteral("unused.mdb"));
    dm.useServer(m_cluster.server(QStringLiteral("quvomigsave")));
    QVERIFY(dm.reopen());
    QCOMPARE(scalar(dm, QStringLiteral("select count(*) from x_hkb")), receipts);
    QSqlDatabase db = dm.db();
    const QStringList broken = Fault::brokenRules(db);
    QVERIFY2(broken.isEmpty(), qPrintable(broken.join(QLatin1Char('\n'))));
    // Once the move is over, the same save goes through on the file.
    QVERIFY(counter.save());
}

void TestPostgres::moveRefusesWhatTheServerWouldChange()
{
    // Text another program wrote in GBK, and a bill number given twice: said
    // plainly, naming where, and nothing is moved.
    const std::pair<QString, QStringList> cases[] = {
        { QStringLiteral("insert into x_khmcb (khmc, bz) values (cast(X'B9F1CCA8' as text), '客户')"),
            { QStringLiteral("x_khmcb"), QStringLiteral("khmc"), QStringLiteral("不是有效的文字") } },
        { QStringLiteral("insert into x_djhzb (djh, khmc) values ('20261214000001', 'a'), ('20261214000001', 'b')"),
            { QStringLiteral("x_djhzb"), QStringLiteral("20261214000001"), QStringLiteral("不止一次") } },
    };
    int n = 0;
    for (const auto &[planted, said] : cases) {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("vidOzer.mdb"));
        QString error;
        QVERIFY2(createNewDatabase(file, QStringLiteral("1"), &error), qPrintable(error));
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("planting"));
            db.setDatabaseName(file);
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY2(q.exec(planted), qPrintable(q.lastError().text()));
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("planting"));
        const QString name = QStringLiteral("quvorefuse%1").arg(++n);
        QVERIFY2(m_cluster.createDatabase(name, &m_why), qPrintable(m_why));
        QString report;
        QVERIFY(!migrateToServer(file, m_cluster.server(name), &report, &error));
        for (const QString &word : said)
            QVERIFY2(error.contains(word), qPrintable(error));
        QVERIFY2(!error.contains(QStringLiteral("ERROR")), qPrintable(error));
        TDemoDM dm(QStringLiteral("unused.mdb"));
        dm.useServer(m_cluster.server(name));
        QVERIFY(!dm.reopen()); // still empty: no tables
    }
}

void TestPostgres::failedUpgradeStepLeavesNothing_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("said");
    // The log's head made by someone else without its hash: the step fails
    // part-way, after it has made the rights and the log tables.
    QTest::newRow("on the step's table") << QStringLiteral("create table x_czrzt (id integer primary key, xh integer not null)")
                                         << QStringLiteral("hash");
    // The step's work done, its version refused: the work goes with it.
    QTest::newRow("on the version record")
        << QStringLiteral("create function refuse_version() returns trigger language plpgsql as $$ begin "
                          "raise exception 'version refused'; end $$; create trigger refuse_version before update on "
                          "quvo_schema_version for each row execute function refuse_version()")
        << QStringLiteral("version refused");
}

void TestPostgres::failedUpgradeStepLeavesNothing()
{
    QFETCH(QString, fault);
    QFETCH(QString, said);
    // A server one step behind: the step of the rights and the log still to come.
    const int step = SchemaUpgrades::versionBringing("操作员权限与操作日志");
    QVERIFY(step > 0);
    static int made = 0;
    const QString name = QStringLiteral("quvostepfails%1").arg(++made);
    QVERIFY2(m_cluster.createDatabase(name, &m_why), qPrintable(m_why));
    QString error;
    QVERIFY2(createServerDatabase(m_cluster.server(name), QStringLiteral("1"), &error), qPrintable(error));
    const QString connection = QStringLiteral("step-") + name;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connection);
        m_cluster.server(name).applyTo(db);
        QVERIFY(db.open());
        QSqlQuery q(db);
        for (const QString &sql : { QStringLiteral("drop table x_czyqx, x_czrz, x_czrzt"),
                 QStringLiteral("update quvo_schema_version set version = %1").arg(step - 1), fault })
            QVERIFY2(q.exec(sql), qPrintable(q.lastError().text()));
    }
    auto look = [&](const QString &sql) {
        QSqlQuery q(QSqlDatabase::database(connection));
        return q.exec(sql) && q.next() ? q.value(0).toString() : q.lastError().text();
    };
    const QString headBefore
        = look(QStringLiteral("select coalesce(string_agg(column_name, ',' order by column_name), '') from information_schema.columns "
                              "where table_schema = 'public' and table_name = 'x_czrzt'"));

    // The next workstation to connect tries the step: it fails and says why.
    TDemoDM dm(QStringLiteral("unused.mdb"));
    dm.useServer(m_cluster.server(name));
    QVERIFY(!dm.reopen());
    QCOMPARE(dm.fileState(), TDemoDM::FileState::NotUpgraded);
    QVERIFY2(dm.stateMessage().contains(QStringLiteral("第%1步（操作员权限与操作日志）").arg(step)), qPrintable(dm.stateMessage()));
    QVERIFY2(dm.stateMessage().contains(said), qPrintable(dm.stateMessage()));
    // The database stays at its version, and nothing of the step is left.
    QCOMPARE(look(QStringLiteral("select version from quvo_schema_version")), QString::number(step - 1));
    QCOMPARE(look(QStringLiteral("select count(*) from quvo_schema_version")), QStringLiteral("1"));
    QCOMPARE(look(QStringLiteral("select coalesce(to_regclass('x_czyqx')::text, '') || coalesce(to_regclass('x_czrz')::text, '')"
                                 " || coalesce(to_regclass('x_czrz_xh')::text, '')")),
        QString());
    QCOMPARE(look(QStringLiteral("select coalesce(string_agg(column_name, ',' order by column_name), '') from "
                                 "information_schema.columns where table_schema = 'public' and table_name = 'x_czrzt'")),
        headBefore);
    if (!headBefore.isEmpty())
        QCOMPARE(look(QStringLiteral("select count(*) from x_czrzt")), QStringLiteral("0"));
    QSqlDatabase::database(connection).close();
    QSqlDatabase::removeDatabase(connection);
}

QTEST_MAIN(TestPostgres)
#include "test_postgres.moc"
