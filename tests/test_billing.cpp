// Bill entry: numbering.
#include "errors.h"
#include "numbering.h"
#include "tdemodm.h"
#include "testdatabase.h"

#include <QtTest>

class TestBilling : public QObject {
    Q_OBJECT

private slots:
    void billNumbers_data();
    void billNumbers();
    void billNumberAfterDeletion();
    void billNumberNotAnInteger();
    void billNumbersUsedUp();
    void receiptNumbersShareOneSequence();
    void receiptNumbersUsedUp();
};

namespace {
const QDate kToday(2026, 12, 13);

void saveLine(TestDatabase &t, const QString &djh)
{
    t.dm().statement(QStringLiteral("insert into x_djmxb (djh) values (:djh)")).bind(QStringLiteral("djh"), djh).run();
}

void book(TestDatabase &t, const QString &zddh, const QString &bz)
{
    t.dm()
        .statement(QStringLiteral("insert into x_hkb (zddh, bz) values (:zddh, :bz)"))
        .bind(QStringLiteral("zddh"), zddh)
        .bind(QStringLiteral("bz"), bz)
        .run();
}
} // namespace

void TestBilling::billNumbers_data()
{
    QTest::addColumn<QStringList>("saved");
    QTest::addColumn<QString>("next");
    QTest::newRow("empty table") << QStringList() << "20261213000001";
    QTest::newRow("yesterday only") << QStringList { "20261212000041" } << "20261213000001";
    QTest::newRow("after 9") << QStringList { "20261213000009", "20261213000003" } << "20261213000010";
    QTest::newRow("after 41") << QStringList { "20261213000041", "20261212000099" } << "20261213000042";
    QTest::newRow("tomorrow ignored") << QStringList { "20261214000005", "20261213000001" } << "20261213000002";
    QTest::newRow("five digits") << QStringList { "20261213099999" } << "20261213100000";
}

void TestBilling::billNumbers()
{
    QFETCH(QStringList, saved);
    QFETCH(QString, next);
    TestDatabase t;
    QVERIFY(t.ok());
    for (const QString &djh : saved)
        saveLine(t, djh);
    // The draft does not count: a started, unsaved bill does not use up its number.
    t.dm().statement(QStringLiteral("insert into x_djmxlsb (djh) values ('20261213000077')")).run();
    QCOMPARE(Numbering::nextBillNumber(t.dm(), kToday), next);
}

void TestBilling::billNumberAfterDeletion()
{
    TestDatabase t;
    QVERIFY(t.ok());
    saveLine(t, QStringLiteral("20261213000001"));
    saveLine(t, QStringLiteral("20261213000002"));
    QCOMPARE(Numbering::nextBillNumber(t.dm(), kToday), QStringLiteral("20261213000003"));
    QVERIFY(t.exec(QStringLiteral("delete from x_djmxb where djh='20261213000002'")));
    QCOMPARE(Numbering::nextBillNumber(t.dm(), kToday), QStringLiteral("20261213000002"));
}

void TestBilling::billNumberNotAnInteger()
{
    TestDatabase t;
    QVERIFY(t.ok());
    saveLine(t, QStringLiteral("2026121300000x"));
    try {
        Numbering::nextBillNumber(t.dm(), kToday);
        QFAIL("no error");
    } catch (const ConversionError &e) {
        QCOMPARE(e.message(), QStringLiteral("'00000x' is not a valid integer value"));
    }
}

void TestBilling::billNumbersUsedUp()
{
    TestDatabase t;
    QVERIFY(t.ok());
    saveLine(t, QStringLiteral("20261213999999"));
    QVERIFY_THROWS_EXCEPTION(QuvoError, Numbering::nextBillNumber(t.dm(), kToday));
}

void TestBilling::receiptNumbersShareOneSequence()
{
    TestDatabase t;
    QVERIFY(t.ok());
    QCOMPARE(Numbering::nextReceiptNumber(t.dm(), kToday), QStringLiteral("HK26121300100001"));
    book(t, QStringLiteral("HK26121300100001"), QStringLiteral("应收款")); // a deposit booked on saving
    const QString payment = Numbering::nextReceiptNumber(t.dm(), kToday);
    QCOMPARE(payment, QStringLiteral("HK26121300100002"));
    book(t, payment, QStringLiteral("应付款"));
    book(t, QStringLiteral("HK26121200100077"), QStringLiteral("应收款")); // yesterday
    QCOMPARE(Numbering::nextReceiptNumber(t.dm(), kToday), QStringLiteral("HK26121300100003"));
    QCOMPARE(Numbering::nextReceiptNumber(t.dm(), QDate(2026, 12, 14)), QStringLiteral("HK26121400100001"));
}

void TestBilling::receiptNumbersUsedUp()
{
    TestDatabase t;
    QVERIFY(t.ok());
    book(t, QStringLiteral("HK26121300199999"), QStringLiteral("应收款"));
    QVERIFY_THROWS_EXCEPTION(QuvoError, Numbering::nextReceiptNumber(t.dm(), kToday));
}

QTEST_MAIN(TestBilling)
#include "test_billing.moc"
