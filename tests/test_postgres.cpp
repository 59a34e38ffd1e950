// The PostgreSQL engine for several workstations: a private cluster, the same
// schema made by the new-database tool, and the program's operations and
// queries run against it.
#include "faultfixture.h"
#include "newdatabase.h"
#include "pgcluster.h"
#include "pickerqueries.h"
#include "seeding.h"
#include "sqldialect.h"
#include "tdemodm.h"
#include "tglobal.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QString scalar(TDemoDM &dm, const QString &sql)
{
    SqlStatement st = dm.statement(sql);
    return st.scalar().toString();
}

} // namespace

class TestPostgres : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void newDatabaseOnTheServer();
    void dialectOfSearchesAndOrder();
    void expiryDatesAsOnSQLite_data();
    void expiryDatesAsOnSQLite();
    void operationsKeepTheBooks();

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
                SqlStatement pg
                    = dm.statement(QStringLiteral("select string_agg(column_name::text, ',' order by column_name::text) "
                                                  "from information_schema.columns where table_name = :t"));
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
        QStringLiteral("select * from t where a like :a order by b collate gbk"));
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
    QVERIFY(dm.reopen());
    SqlStatement st = dm.statement(QStringLiteral("select expiry_date(:t)"));
    st.bind(QStringLiteral("t"), text);
    QCOMPARE(st.scalar().toString(), date);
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

QTEST_MAIN(TestPostgres)
#include "test_postgres.moc"
