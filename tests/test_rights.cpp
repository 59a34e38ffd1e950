// Operators' rights and the log of what was done.
#include "operationlog.h"
#include "operatorrights.h"
#include "scriptedprompter.h"
#include "tdemodm.h"
#include "testdatabase.h"
#include "transaction.h"
#include "upgrades.h"

#include <QProcess>
#include <QtTest>

using OperatorRights::Right;

namespace {

// Changes the database behind the program's back: the sqlite3 tool on a file,
// a connection of its own on a server.
bool tamper(TestDatabase &t, const QString &sql)
{
    if (TestDatabase::onServer())
        return t.execElsewhere(sql);
    QProcess p;
    p.start(QStringLiteral("sqlite3"), { t.file(), sql });
    return p.waitForFinished() && p.exitCode() == 0;
}

void logSome(TDemoDM &dm, int n)
{
    for (int i = 1; i <= n; ++i)
        OperationLog::append(dm, OperationLog::kBackup, QString(), QStringLiteral("第%1次").arg(i));
}

} // namespace

class TestRights : public QObject {
    Q_OBJECT

private slots:
    void schemaIsCurrent();
    void everyoneHasEveryRightByDefault();
    void onlyTheSuperUserGivesRights();
    void rightsChangesAreLogged();
    void chainOfAnUntouchedLog();
    void tamperingIsFound_data();
    void tamperingIsFound();
    void rolledBackChangeLeavesNoEntry();
    void entriesCarryWhoAndWhere();
};

void TestRights::schemaIsCurrent()
{
    TestDatabase t;
    QVERIFY(t.ok());
    QCOMPARE(SchemaUpgrades::versionOf(t.dm().db()), SchemaUpgrades::currentVersion());
    QCOMPARE(t.scalar(QStringLiteral("select count(*) from x_czrzt")), QStringLiteral("1"));
}

void TestRights::everyoneHasEveryRightByDefault()
{
    TestDatabase t;
    QVERIFY(t.ok());
    for (const QString &number : { QStringLiteral("005"), QStringLiteral("006"), QString() }) {
        QCOMPARE(OperatorRights::granted(t.dm(), number), OperatorRights::all());
    }
    QCOMPARE(OperatorRights::all().size(), 8);
    QStringList names;
    for (Right r : OperatorRights::all())
        names << OperatorRights::name(r);
    QCOMPARE(names.join(QLatin1Char(',')),
        QStringLiteral("查看进价,修改删除单据,收付款登记,盘点与期初,编辑单位商品,管理职员,清除单据,数据备份"));
}

void TestRights::onlyTheSuperUserGivesRights()
{
    TestDatabase t;
    QVERIFY(t.ok());
    TDemoDM &dm = t.dm();
    dm.setOperator(QStringLiteral("006"), QStringLiteral("张三"));
    QVERIFY_THROWS_EXCEPTION(QuvoError, OperatorRights::set(dm, QStringLiteral("007"), {}));
    QVERIFY(OperatorRights::has(dm, QStringLiteral("007"), Right::Backup));

    dm.setOperator(QStringLiteral("005"), QStringLiteral("系统管理员"));
    OperatorRights::set(dm, QStringLiteral("006"), { Right::Bookings, Right::Backup });
    QCOMPARE(OperatorRights::granted(dm, QStringLiteral("006")), QList<Right>({ Right::Bookings, Right::Backup }));
    QCOMPARE(OperatorRights::granted(dm, QStringLiteral("007")), OperatorRights::all());
    // The super user keeps every right whatever the table says.
    QVERIFY_THROWS_EXCEPTION(QuvoError, OperatorRights::set(dm, QStringLiteral("005"), {}));
    QVERIFY(t.exec(QStringLiteral("insert into x_czyqx(py,qx,yx) values('005','查看进价','N')")));
    QVERIFY(OperatorRights::has(dm, QStringLiteral("005"), Right::PurchasePrices));

    dm.setOperator(QStringLiteral("006"), QStringLiteral("张三"));
    QVERIFY(OperatorRights::has(dm, Right::Backup));
    try {
        OperatorRights::demand(dm, Right::PurchasePrices);
        QFAIL("no refusal");
    } catch (const OperatorRights::Missing &e) {
        QCOMPARE(e.message(), QStringLiteral("您没有“查看进价”权限，不能进行此操作！"));
    }
}

void TestRights::rightsChangesAreLogged()
{
    TestDatabase t;
    QVERIFY(t.ok());
    t.dm().setOperator(QStringLiteral("005"), QStringLiteral("系统管理员"));
    OperatorRights::set(t.dm(), QStringLiteral("006"), { Right::Bookings });
    OperatorRights::set(t.dm(), QStringLiteral("006"), { Right::Bookings, Right::Backup });
    QCOMPARE(t.joined(QStringLiteral("select czy, dz, nr from x_czrz order by xh")),
        QStringLiteral(
            "005/权限修改/操作员006；收回：查看进价、修改删除单据、盘点与期初、编辑单位商品、管理职员、清除单据、数据备份;"
            "005/权限修改/操作员006；授予：数据备份"));
}

void TestRights::chainOfAnUntouchedLog()
{
    TestDatabase t;
    QVERIFY(t.ok());
    QCOMPARE(OperationLog::verify(t.dm()), OperationLog::kIntact);
    logSome(t.dm(), 3);
    QCOMPARE(OperationLog::verify(t.dm()), OperationLog::kIntact);
    QCOMPARE(t.scalar(QStringLiteral("select count(distinct hash) from x_czrz")), QStringLiteral("3"));
}

void TestRights::tamperingIsFound_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("said");
    QTest::newRow("details changed") << "update x_czrz set nr='第9次' where xh=2"
                                     << "第2条（.*）被改动";
    QTest::newRow("operator changed") << "update x_czrz set czy='001' where xh=3"
                                      << "第3条（.* 001 数据备份）被改动";
    QTest::newRow("hash rewritten") << "update x_czrz set hash='00' where xh=1"
                                    << "第1条（.*）被改动";
    QTest::newRow("entry removed") << "delete from x_czrz where xh=2"
                                   << "第3条（.*）之前的日志被删除";
    QTest::newRow("newest removed") << "delete from x_czrz where xh=4"
                                    << "第3条（.*）之后的日志被删除";
    QTest::newRow("all removed") << "delete from x_czrz"
                                 << "全部日志被删除";
}

void TestRights::tamperingIsFound()
{
    QFETCH(QString, sql);
    QFETCH(QString, said);
    TestDatabase t;
    QVERIFY(t.ok());
    logSome(t.dm(), 4);
    QVERIFY(tamper(t, sql));
    const QString verdict = OperationLog::verify(t.dm());
    QVERIFY2(QRegularExpression(QStringLiteral("^日志不完整：") + said + QLatin1Char('$')).match(verdict).hasMatch(),
        qPrintable(verdict));
}

void TestRights::rolledBackChangeLeavesNoEntry()
{
    TestDatabase t;
    QVERIFY(t.ok());
    logSome(t.dm(), 1);
    {
        Transaction tx(t.dm().db());
        OperationLog::append(t.dm(), OperationLog::kDeleteBill, QStringLiteral("20260101000001"), QString());
    }
    QCOMPARE(t.scalar(QStringLiteral("select count(*) from x_czrz")), QStringLiteral("1"));
    logSome(t.dm(), 1);
    QCOMPARE(OperationLog::verify(t.dm()), OperationLog::kIntact);
    QCOMPARE(t.joined(QStringLiteral("select xh from x_czrz order by xh")), QStringLiteral("1;2"));
}

void TestRights::entriesCarryWhoAndWhere()
{
    TestDatabase t;
    QVERIFY(t.ok());
    t.dm().setOperator(QStringLiteral("006"), QStringLiteral("张三"));
    OperationLog::append(t.dm(), OperationLog::kDeleteBill, QStringLiteral("20260101000001"), QStringLiteral("客户甲"));
    QCOMPARE(t.joined(QStringLiteral("select czy, czyxm, gzz, dz, djh, nr from x_czrz")),
        QStringLiteral("006/张三/%1/删除单据/20260101000001/客户甲").arg(t.dm().workstation()));
    QVERIFY(!t.dm().workstation().isEmpty());
    const QDateTime when
        = QDateTime::fromString(t.scalar(QStringLiteral("select sj from x_czrz")), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    QVERIFY(qAbs(when.secsTo(QDateTime::currentDateTime())) < 60);
}

QTEST_MAIN(TestRights)
#include "test_rights.moc"
