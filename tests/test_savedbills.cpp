// Saving, deleting and browsing bills: the database after each, to the cent.
#include "accountstatement.h"
#include "billentrypage.h"
#include "dispatchreview.h"
#include "errors.h"
#include "inspection.h"
#include "numbering.h"
#include "programpaths.h"
#include "savedbills.h"
#include "scriptedprompter.h"
#include "seams.h"
#include "tdemodm.h"
#include "testdatabase.h"
#include "tglobal.h"
#include "voidbills.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSignalSpy>
#include <QtTest>

namespace {

const QString kToday = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));

struct SaveFixture {
    TestDatabase t;
    TGlobal global { ProgramPaths::iniFile() };
    ScriptedPrompter prompter;
    SavedBills bills { t.dm(), global, prompter };

    SaveFixture()
    {
        // The bills here are dated on a fixed day: with the records on, that day's reason.
        bills.setDateReasonAsker([](const QString &, const QString &) { return std::optional<QString>(QStringLiteral("补录")); });
        t.dm().setOperator(QStringLiteral("005"), QStringLiteral("系统管理员"));
        // The lines below go into the draft past the entry's stock check; the
        // save's own check on a server is tested with several workstations.
        global.str_kc = QStringLiteral("N");
    }

    // A draft line of batch `ph` (other key values fixed).
    void line(const QString &djh, const QString &ph, double dj, double sl, const QString &type = QStringLiteral("出库单"))
    {
        t.dm()
            .statement(QStringLiteral("insert into x_djmxlsb (djh, khmc, khzjh, drq, spmc, xhgg, dw, dj, sl, je, ph, zl, yxrq, "
                                      "sccj, scrq, djlx) values (:djh, '康健大药房', 'kjdyf', '2026-12-13', '纱布', '8x10', '包', "
                                      ":dj, :sl, :je, :ph, '国械备', '2028-01-01', '稳健', '2026-01-01', :djlx)"))
            .bind(QStringLiteral("djh"), djh)
            .bind(QStringLiteral("dj"), dj)
            .bind(QStringLiteral("sl"), sl)
            .bind(QStringLiteral("je"), dj * sl)
            .bind(QStringLiteral("ph"), ph)
            .bind(QStringLiteral("djlx"), type)
            .run();
    }
    // A catalogue batch with its stock row.
    void batch(const QString &ph, double dj, double jhdj, double stock)
    {
        t.exec(QStringLiteral("insert into x_spmcb (spmc, xhgg, ph, yxrq, pzwj, sccj, scrq, dw, dj, jhdj) values "
                              "('纱布', '8x10', '%1', '2028-01-01', '国械备', '稳健', '2026-01-01', '包', %2, %3)")
                   .arg(ph)
                   .arg(dj)
                   .arg(jhdj));
        t.exec(QStringLiteral("insert into x_jxcb (spmc, xhgg, ph, yxrq, pzwj, sccj, scrq, dw, sl, je) values "
                              "('纱布', '8x10', '%1', '2028-01-01', '国械备', '稳健', '2026-01-01', '包', %2, %3)")
                   .arg(ph)
                   .arg(stock)
                   .arg(stock * jhdj));
    }
    static BillHeader header(const QString &djh, const QString &paid, bool outbound = true)
    {
        BillHeader h;
        h.date = QStringLiteral("2026-12-13");
        h.billNumber = djh;
        h.party = QStringLiteral("康健大药房");
        h.phone = QStringLiteral("88886666");
        h.handler = QStringLiteral("张三");
        h.salesman = QStringLiteral("李四");
        h.storage = QStringLiteral("常温");
        h.note = QStringLiteral("急");
        h.paid = paid;
        h.manualNumber = QStringLiteral("SG1");
        h.outbound = outbound;
        return h;
    }
    bool save(const BillHeader &h)
    {
        prompter.expectAsk(saveQuestion(h), true);
        const bool saved = bills.save(h);
        if (!saved)
            qWarning().noquote() << "not saved:" << prompter.report();
        return saved;
    }
    static bool TextConvPaidIsZero(const QString &paid) { return paid == QLatin1String("0"); }
    // The one question of a save whose payment is not more than the bill.
    static QString saveQuestion(const BillHeader &h)
    {
        return QStringLiteral("您选择的是%1，%2确认要保存吗？")
            .arg(h.outbound ? QStringLiteral("出库单") : QStringLiteral("入库单"),
                TextConvPaidIsZero(h.paid) ? QStringLiteral("已付款金额为0，") : QString());
    }
    // Re-open a saved bill into the draft, as browsing does.
    void reopen(const QString &djh) { bills.copyToDraft(djh); }
    QString stock(const QString &ph)
    {
        return t.joined(QStringLiteral("select sl, je from x_jxcb where ph='%1'").arg(ph));
    }
    QString catalogue(const QString &ph)
    {
        return t.joined(QStringLiteral("select dj, jhdj, pyzjh from x_spmcb where ph='%1'").arg(ph));
    }
    QString head(const QString &djh)
    {
        return t.joined(QStringLiteral("select zsl, zje, yfkje, wfkje, djlx, khmc, ylk, bz, sgdh, drq from x_djhzb where djh='%1'")
                            .arg(djh));
    }
    QString receipts(const QString &djh)
    {
        return t.joined(QStringLiteral("select zy, hkje, bz, czy from x_hkb where qkdh='%1' order by zddh")
                            .arg(djh), QStringLiteral(":"), QStringLiteral(","));
    }
    // Every row of every table, for "exactly as before".
    QString dump()
    {
        QStringList out;
        for (const char *table : { "x_djmxb", "x_djmxlsb", "x_djhzb", "x_jxcb", "x_spmcb", "x_hkb" }) {
            QSqlQuery q(t.dm().db());
            q.exec(QStringLiteral("select * from %1").arg(QLatin1String(table)));
            while (q.next()) {
                QStringList cells;
                for (int i = 0; i < q.record().count(); ++i)
                    cells << q.value(i).toString();
                out << QLatin1String(table) + QLatin1Char(':') + cells.join(QLatin1Char('|'));
            }
        }
        out.sort(); // rows in no particular order on a server
        return out.join(QLatin1Char('\n'));
    }
};

} // namespace

class TestSavedBills : public QObject {
    Q_OBJECT

private slots:
    void newOutboundWithUnknownBatch();
    void newInboundWithUnknownBatch();
    void inboundKeepsCataloguePurchasePrice();
    void saleLeavesTheCataloguePriceAlone();
    void newBatchTakesItsProductsPrice();
    void saveRefusesAnAmountNotPriceTimesQuantity();
    void paymentBeyondTheBillAsksWithNoAsDefault_data();
    void paymentBeyondTheBillAsksWithNoAsDefault();
    void depositOfAHundredBill();
    void resaveMovesFirstReceiptOnly();
    void outboundResavedAsInbound();
    void saveRechecksStockBehindThePage();
    void typeChangeMovesReceipts();
    void negativeTotal();
    void inboundDeletedAndResaved();
    void depositRules_data();
    void depositRules();
    void unknownApprovalNumberIsANewBatch();
    void zeroPaidAsksAndBooksNothing();
    void checksAndQuestionsWriteNothing();
    void badInputWritesNothing();
    void faultMidwayLeavesDatabaseAsBefore();
    void missingStockRowsStillSaveAndDelete();
    void browsedBillWithItsOnlyLineReplaced();
    void deleteAtTodaysPrices();
    void deleteNeverSavedDraft();
    void browsingTodaysBills();
    void pageSavesAndBrowsesBack();
    void deletionVoidsWithTheRecordsOn_data();
    void deletionVoidsWithTheRecordsOn();
    void usedNumbersAreNotGivenAgain_data();
    void usedNumbersAreNotGivenAgain();
    void reviewAndInspectionFollowTheirBill();
};

void TestSavedBills::saveRechecksStockBehindThePage()
{
    SaveFixture f;
    f.global.str_kc = QStringLiteral("Y");
    f.batch(QStringLiteral("S1"), 9, 5, 10);
    f.batch(QStringLiteral("S2"), 9, 5, 10);
    const QString djh = kToday + QStringLiteral("000001");
    f.line(djh, QStringLiteral("S1"), 9, 6);
    f.line(djh, QStringLiteral("S2"), 9, 4);
    f.line(djh, QStringLiteral("S1"), 9, 2);
    // The lines were checked when entered; meanwhile another program on the
    // same database sells from S1.
    QVERIFY(f.t.execElsewhere(QStringLiteral("update x_jxcb set sl=5, je=25 where ph='S1'")));
    const QString before = f.dump();
    f.prompter.expectAsk(QStringLiteral("您选择的是出库单，确认要保存吗？"), true);
    f.prompter.expectWarn(QStringLiteral("数量超出库存数量，不能出库！\n批号S1：库存5，本单其他行已有6。"));
    QVERIFY(!f.bills.save(SaveFixture::header(djh, QStringLiteral("20"))));
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
    QCOMPARE(f.dump(), before);
    // Goods came in: the same draft saves, each batch down to what is left.
    QVERIFY(f.t.execElsewhere(QStringLiteral("update x_jxcb set sl=8, je=40 where ph='S1'")));
    QVERIFY(f.save(SaveFixture::header(djh, QStringLiteral("20"))));
    QCOMPARE(f.stock(QStringLiteral("S1")), QStringLiteral("0.0/0.0"));
    QCOMPARE(f.stock(QStringLiteral("S2")), QStringLiteral("6.0/30.0"));
    // Re-saved unchanged while the stock is short by another's doing: not this save's fault.
    QVERIFY(f.t.execElsewhere(QStringLiteral("update x_jxcb set sl=-1, je=-5 where ph='S1'")));
    f.reopen(djh);
    QVERIFY(f.save(SaveFixture::header(djh, QStringLiteral("20"))));
    QCOMPARE(f.stock(QStringLiteral("S1")), QStringLiteral("-1.0/-5.0"));
    // With the option off a short sale is saved as before.
    f.global.str_kc = QStringLiteral("N");
    const QString next = kToday + QStringLiteral("000002");
    f.t.exec(QStringLiteral("delete from x_djmxlsb"));
    f.line(next, QStringLiteral("S2"), 9, 9);
    QVERIFY(f.save(SaveFixture::header(next, QStringLiteral("20"))));
    QCOMPARE(f.stock(QStringLiteral("S2")), QStringLiteral("-3.0/-15.0"));
}

void TestSavedBills::typeChangeMovesReceipts()
{
    SaveFixture f;
    f.batch(QStringLiteral("K1"), 10, 5, 50);
    const QString djh = kToday + QStringLiteral("000001");
    f.line(djh, QStringLiteral("K1"), 10, 10);
    QVERIFY(f.save(SaveFixture::header(djh, QStringLiteral("40"))));
    QCOMPARE(f.receipts(djh), QStringLiteral("定金:40.0:应收款:005"));
    // The sale was a purchase: saved again as 入库单, its deposit becomes a payment.
    f.reopen(djh);
    QVERIFY(f.save(SaveFixture::header(djh, QStringLiteral("40"), false)));
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
    QCOMPARE(f.receipts(djh), QStringLiteral("定金:40.0:应付款:005"));
    QCOMPARE(f.t.scalar(QStringLiteral("select sum(wfkje) from x_djhzb where djlx='入库单'")).toDouble(), 60.0);
    const AccountStatement payables
        = AccountStatement::build(f.t.dm(), QStringLiteral("康健大药房"), Bookings::Direction::Payment, {}, {});
    QCOMPARE(payables.lines.size(), 2);
    QCOMPARE(payables.payments, 40.0);
    QCOMPARE(payables.closing, 60.0);
    const AccountStatement receivables
        = AccountStatement::build(f.t.dm(), QStringLiteral("康健大药房"), Bookings::Direction::Receipt, {}, {});
    QCOMPARE(receivables.lines.size(), 0);
    QCOMPARE(receivables.closing, 0.0);
    // And back again.
    f.reopen(djh);
    QVERIFY(f.save(SaveFixture::header(djh, QStringLiteral("40"))));
    QCOMPARE(f.receipts(djh), QStringLiteral("定金:40.0:应收款:005"));
}

void TestSavedBills::newOutboundWithUnknownBatch()
{
    SaveFixture f;
    const QString djh = kToday + QStringLiteral("000001");
    f.line(djh, QStringLiteral("N1"), 12.5, 2);
    f.line(djh, QStringLiteral("N1"), 12.5, 3);
    QVERIFY(f.save(SaveFixture::header(djh, QStringLiteral("0"))));
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
    // A sale's price is that customer's: the new batch has no sale price of its own.
    QCOMPARE(f.catalogue(QStringLiteral("N1")), QStringLiteral("0.0/0.0/sb"));
    QCOMPARE(f.t.scalar(QStringLiteral("select count(*) from x_spmcb")), QStringLiteral("1"));
    QCOMPARE(f.stock(QStringLiteral("N1")), QStringLiteral("-5.0/0.0"));
    QCOMPARE(f.head(djh), QStringLiteral("5.0/62.5/0.0/62.5/出库单/康健大药房/常温/急/SG1/2026-12-13"));
    QCOMPARE(f.t.scalar(QStringLiteral("select count(*) from x_djmxb where djh='%1' and jsr='张三' and ywy='李四' and khdh='88886666'").arg(djh)),
        QStringLiteral("2"));
    QCOMPARE(f.receipts(djh), QString());
    QCOMPARE(f.global.str_skr, QStringLiteral("张三"));
    // Lines keep their iid in the saved table.
    QCOMPARE(f.t.joined(QStringLiteral("select iid from x_djmxb"), QStringLiteral("/"), QStringLiteral(",")), QStringLiteral("1,2"));
}

void TestSavedBills::newInboundWithUnknownBatch()
{
    SaveFixture f;
    const QString djh = kToday + QStringLiteral("000001");
    f.line(djh, QStringLiteral("N2"), 6, 10, QStringLiteral("入库单"));
    QVERIFY(f.save(SaveFixture::header(djh, QStringLiteral("0"), false)));
    QCOMPARE(f.catalogue(QStringLiteral("N2")), QStringLiteral("0.0/6.0/sb"));
    QCOMPARE(f.stock(QStringLiteral("N2")), QStringLiteral("10.0/60.0"));
}

void TestSavedBills::inboundKeepsCataloguePurchasePrice()
{
    SaveFixture f;
    f.batch(QStringLiteral("K1"), 9, 5, 0);
    const QString djh = kToday + QStringLiteral("000001");
    f.line(djh, QStringLiteral("K1"), 6, 4, QStringLiteral("入库单"));
    QVERIFY(f.save(SaveFixture::header(djh, QStringLiteral("0"), false)));
    QCOMPARE(f.catalogue(QStringLiteral("K1")), QStringLiteral("9.0/5.0/"));
    QCOMPARE(f.stock(QStringLiteral("K1")), QStringLiteral("4.0/20.0"));
}

void TestSavedBills::saleLeavesTheCataloguePriceAlone()
{
    SaveFixture f;
    f.batch(QStringLiteral("K1"), 0, 5, 10);
    QString djh = kToday + QStringLiteral("000001");
    f.line(djh, QStringLiteral("K1"), 8, 1);
    QVERIFY(f.save(SaveFixture::header(djh, QStringLiteral("0"))));
    // What one customer paid does not become every customer's price.
    QCOMPARE(f.catalogue(QStringLiteral("K1")), QStringLiteral("0.0/5.0/"));
    f.t.exec(QStringLiteral("delete from x_djmxlsb"));
    djh = kToday + QStringLiteral("000002");
    f.line(djh, QStringLiteral("K1"), 9, 1);
    QVERIFY(f.save(SaveFixture::header(djh, QStringLiteral("0"))));
    QCOMPARE(f.catalogue(QStringLiteral("K1")), QStringLiteral("0.0/5.0/"));
    QCOMPARE(f.stock(QStringLiteral("K1")), QStringLiteral("8.0/40.0"));
}

void TestSavedBills::newBatchTakesItsProductsPrice()
{
    SaveFixture f;
    f.batch(QStringLiteral("K1"), 9, 5, 0); // the product (纱布 8x10) sells at 9
    QString djh = kToday + QStringLiteral("000001");
    f.line(djh, QStringLiteral("N2"), 6, 10, QStringLiteral("入库单"));
    QVERIFY(f.save(SaveFixture::header(djh, QStringLiteral("0"), false)));
    QCOMPARE(f.catalogue(QStringLiteral("N2")), QStringLiteral("9.0/6.0/sb"));
    f.t.exec(QStringLiteral("delete from x_djmxlsb"));
    djh = kToday + QStringLiteral("000002");
    f.line(djh, QStringLiteral("N3"), 12, 1);
    QVERIFY(f.save(SaveFixture::header(djh, QStringLiteral("0"))));
    QCOMPARE(f.catalogue(QStringLiteral("N3")), QStringLiteral("9.0/0.0/sb"));
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
}

void TestSavedBills::saveRefusesAnAmountNotPriceTimesQuantity()
{
    SaveFixture f;
    const QString djh = kToday + QStringLiteral("000001");
    f.line(djh, QStringLiteral("N1"), 5, 10);
    f.line(djh, QStringLiteral("N1"), 0, 100);
    // The amount worked out for an earlier price, as an older program version kept it.
    QVERIFY(f.t.exec(QStringLiteral("update x_djmxlsb set je=50 where dj=0")));
    const BillHeader h = SaveFixture::header(djh, QStringLiteral("0"));
    f.prompter.expectAsk(SaveFixture::saveQuestion(h), true);
    f.prompter.expectWarn(QStringLiteral("第2行 纱布 8x10：单价0 × 数量100 = 0，金额却是50，金额必须等于单价乘数量。"
                                         "单据没有保存，请双击这一行修改。"));
    QVERIFY(!f.bills.save(h));
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
    QCOMPARE(f.t.scalar(QStringLiteral("select (select count(*) from x_djmxb) + (select count(*) from x_djhzb)")),
        QStringLiteral("0"));
    // Corrected, the bill's total is the sum of its lines.
    QVERIFY(f.t.exec(QStringLiteral("update x_djmxlsb set je=0 where dj=0")));
    QVERIFY(f.save(h));
    QCOMPARE(f.head(djh), QStringLiteral("110.0/50.0/0.0/50.0/出库单/康健大药房/常温/急/SG1/2026-12-13"));
}

void TestSavedBills::paymentBeyondTheBillAsksWithNoAsDefault_data()
{
    QTest::addColumn<QString>("paid");
    QTest::addColumn<QString>("question"); // the save's one question
    QTest::addColumn<bool>("defaultNo");
    QTest::newRow("under") << "30" << "您选择的是出库单，确认要保存吗？" << false;
    QTest::newRow("equal") << "50" << "您选择的是出库单，确认要保存吗？" << false;
    QTest::newRow("over") << "500" << "您选择的是出库单，已付款金额500超过单据金额50，确认要保存吗？" << true;
    QTest::newRow("nothing") << "0" << "您选择的是出库单，已付款金额为0，确认要保存吗？" << false;
}

void TestSavedBills::paymentBeyondTheBillAsksWithNoAsDefault()
{
    QFETCH(QString, paid);
    QFETCH(QString, question);
    QFETCH(bool, defaultNo);
    SaveFixture f;
    const QString djh = kToday + QStringLiteral("000001");
    f.line(djh, QStringLiteral("N1"), 5, 10);
    f.prompter.expectAsk(question, false, defaultNo ? Prompter::DefaultButton::No : Prompter::DefaultButton::Yes);
    QVERIFY(!f.bills.save(SaveFixture::header(djh, paid)));
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
    QCOMPARE(f.t.scalar(QStringLiteral("select count(*) from x_djhzb")), QStringLiteral("0"));
}

void TestSavedBills::depositOfAHundredBill()
{
    SaveFixture f;
    const QString djh = kToday + QStringLiteral("000001");
    f.line(djh, QStringLiteral("N1"), 25, 4);
    QVERIFY(f.save(SaveFixture::header(djh, QStringLiteral("30"))));
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
    QCOMPARE(f.receipts(djh), QStringLiteral("定金:30.0:应收款:005"));
    QCOMPARE(f.t.joined(QStringLiteral("select zddh, djrq, lxdh, khmc, sddh from x_hkb"), QStringLiteral("|")),
        QStringLiteral("HK") + QDate::currentDate().toString(QStringLiteral("yyMMdd")) + QStringLiteral("00100001|2026-12-13|88886666|康健大药房|"));
    QCOMPARE(f.head(djh), QStringLiteral("4.0/100.0/30.0/70.0/出库单/康健大药房/常温/急/SG1/2026-12-13"));
}

void TestSavedBills::resaveMovesFirstReceiptOnly()
{
    SaveFixture f;
    const QString djh = kToday + QStringLiteral("000001");
    f.line(djh, QStringLiteral("N1"), 25, 4);
    QVERIFY(f.save(SaveFixture::header(djh, QStringLiteral("30"))));
    f.t.exec(QStringLiteral("insert into x_hkb (zddh, qkdh, zy, hkje, bz) values ('HK99999999999999', '%1', '货款', 20, '应收款')").arg(djh));
    f.reopen(djh);
    QVERIFY(f.save(SaveFixture::header(djh, QStringLiteral("40"))));
    QCOMPARE(f.receipts(djh), QStringLiteral("定金:40.0:应收款:005,货款:20.0:应收款:"));
    QCOMPARE(f.head(djh), QStringLiteral("4.0/100.0/60.0/40.0/出库单/康健大药房/常温/急/SG1/2026-12-13"));
    QCOMPARE(f.t.scalar(QStringLiteral("select count(*) from x_djhzb")), QStringLiteral("1"));
    QCOMPARE(f.t.scalar(QStringLiteral("select count(*) from x_djmxb")), QStringLiteral("1"));
    // Saved once and re-saved unchanged: the stock moved once.
    QCOMPARE(f.stock(QStringLiteral("N1")), QStringLiteral("-4.0/0.0"));
}

void TestSavedBills::outboundResavedAsInbound()
{
    SaveFixture f;
    f.batch(QStringLiteral("K1"), 9, 5, 10);
    const QString djh = kToday + QStringLiteral("000001");
    f.line(djh, QStringLiteral("K1"), 9, 3);
    QVERIFY(f.save(SaveFixture::header(djh, QStringLiteral("0"))));
    QCOMPARE(f.stock(QStringLiteral("K1")), QStringLiteral("7.0/35.0"));
    f.reopen(djh);
    QVERIFY(f.save(SaveFixture::header(djh, QStringLiteral("0"), false)));
    QCOMPARE(f.stock(QStringLiteral("K1")), QStringLiteral("13.0/65.0"));
    QCOMPARE(f.t.joined(QStringLiteral("select djlx from x_djmxb"), QStringLiteral("/"), QStringLiteral(",")), QStringLiteral("入库单"));
}

void TestSavedBills::negativeTotal()
{
    SaveFixture f;
    const QString djh = kToday + QStringLiteral("000001");
    f.line(djh, QStringLiteral("N1"), 10, -3);
    QVERIFY(f.save(SaveFixture::header(djh, QStringLiteral("-5"))));
    QCOMPARE(f.head(djh), QStringLiteral("-3.0/-30.0/-5.0/-25.0/出库单/康健大药房/常温/急/SG1/2026-12-13"));
    QCOMPARE(f.stock(QStringLiteral("N1")), QStringLiteral("3.0/0.0"));
}

void TestSavedBills::inboundDeletedAndResaved()
{
    SaveFixture f;
    f.batch(QStringLiteral("K1"), 9, 5, 10);
    const QString djh = kToday + QStringLiteral("000001");
    f.line(djh, QStringLiteral("K1"), 6, 4, QStringLiteral("入库单"));
    QVERIFY(f.save(SaveFixture::header(djh, QStringLiteral("0"), false)));
    QCOMPARE(f.stock(QStringLiteral("K1")), QStringLiteral("14.0/70.0"));
    // Re-saved unchanged: the old arrival taken back, the new one booked.
    f.reopen(djh);
    QVERIFY(f.save(SaveFixture::header(djh, QStringLiteral("0"), false)));
    QCOMPARE(f.stock(QStringLiteral("K1")), QStringLiteral("14.0/70.0"));
    // Deleted: the goods leave the stock again.
    f.reopen(djh);
    f.prompter.expectAsk(QStringLiteral("您选择的是入库单，确定要删除整张单据吗？"), true);
    QVERIFY(f.bills.deleteBill(false));
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
    QCOMPARE(f.stock(QStringLiteral("K1")), QStringLiteral("10.0/50.0"));
    QCOMPARE(f.t.scalar(QStringLiteral("select count(*) from x_djhzb")), QStringLiteral("0"));
}

void TestSavedBills::depositRules_data()
{
    QTest::addColumn<bool>("outbound");
    QTest::addColumn<QString>("firstPaid");
    QTest::addColumn<QString>("resavePaid"); // empty: saved once
    QTest::addColumn<QString>("receipts");
    QTest::addColumn<QString>("paidAndUnpaid");
    QTest::newRow("inbound deposit is a payment") << false << "30" << "" << "定金:30.0:应付款:005" << "30.0/70.0";
    QTest::newRow("no receipt yet, re-saved with a paid amount") << true << "0" << "25" << "定金:25.0:应收款:005"
                                                                << "25.0/75.0";
    QTest::newRow("paid changed to 0 over a deposit") << true << "30" << "0" << "定金:0.0:应收款:005" << "0.0/100.0";
}

void TestSavedBills::depositRules()
{
    QFETCH(bool, outbound);
    QFETCH(QString, firstPaid);
    QFETCH(QString, resavePaid);
    QFETCH(QString, receipts);
    QFETCH(QString, paidAndUnpaid);
    SaveFixture f;
    const QString djh = kToday + QStringLiteral("000001");
    f.line(djh, QStringLiteral("N1"), 25, 4, outbound ? QStringLiteral("出库单") : QStringLiteral("入库单"));
    QVERIFY(f.save(SaveFixture::header(djh, firstPaid, outbound)));
    if (!resavePaid.isEmpty()) {
        f.reopen(djh);
        QVERIFY(f.save(SaveFixture::header(djh, resavePaid, outbound)));
    }
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
    QCOMPARE(f.receipts(djh), receipts);
    QCOMPARE(f.t.joined(QStringLiteral("select yfkje, wfkje from x_djhzb where djh='%1'").arg(djh)), paidAndUnpaid);
}

void TestSavedBills::unknownApprovalNumberIsANewBatch()
{
    SaveFixture f;
    f.batch(QStringLiteral("K1"), 9, 5, 10);
    const QString djh = kToday + QStringLiteral("000001");
    f.line(djh, QStringLiteral("K1"), 9, 3);
    f.t.exec(QStringLiteral("update x_djmxlsb set zl='国械注准2026'"));
    QVERIFY(f.save(SaveFixture::header(djh, QStringLiteral("0"))));
    QCOMPARE(f.t.joined(QStringLiteral("select pzwj, dj, jhdj from x_spmcb order by iid"), QStringLiteral(":"), QStringLiteral(",")),
        QStringLiteral("国械备:9.0:5.0,国械注准2026:9.0:0.0"));
    QCOMPARE(f.t.joined(QStringLiteral("select pzwj, sl from x_jxcb order by pzwj"), QStringLiteral(":"), QStringLiteral(",")),
        QStringLiteral("国械备:10.0,国械注准2026:-3.0"));
}

void TestSavedBills::zeroPaidAsksAndBooksNothing()
{
    SaveFixture f;
    const QString djh = kToday + QStringLiteral("000001");
    f.line(djh, QStringLiteral("N1"), 10, 1);
    f.prompter.expectAsk(QStringLiteral("您选择的是出库单，已付款金额为0，确认要保存吗？"), false);
    QVERIFY(!f.bills.save(SaveFixture::header(djh, QStringLiteral("0"))));
    QCOMPARE(f.t.scalar(QStringLiteral("select count(*) from x_djmxb")), QStringLiteral("0"));
    QVERIFY(f.save(SaveFixture::header(djh, QStringLiteral("0"))));
    QCOMPARE(f.t.scalar(QStringLiteral("select count(*) from x_hkb")), QStringLiteral("0"));
    QCOMPARE(f.head(djh), QStringLiteral("1.0/10.0/0.0/10.0/出库单/康健大药房/常温/急/SG1/2026-12-13"));
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
}

void TestSavedBills::checksAndQuestionsWriteNothing()
{
    SaveFixture f;
    const QString djh = kToday + QStringLiteral("000001");
    // An empty draft stops silently.
    QVERIFY(!f.bills.save(SaveFixture::header(djh, QStringLiteral("1"))));
    f.line(djh, QStringLiteral("N1"), 10, 1);
    const QString before = f.dump();
    BillHeader h = SaveFixture::header(djh, QStringLiteral("1"));
    h.date.clear();
    f.prompter.expectWarn(QStringLiteral("日期不能为空！"));
    QVERIFY(!f.bills.save(h));
    h = SaveFixture::header(QString(), QStringLiteral("1"));
    f.prompter.expectWarn(QStringLiteral("单据号不能为空！"));
    QVERIFY(!f.bills.save(h));
    h = SaveFixture::header(djh, QStringLiteral("1"));
    h.party.clear();
    f.prompter.expectWarn(QStringLiteral("客户名称不能为空！"));
    QVERIFY(!f.bills.save(h));
    f.prompter.expectAsk(QStringLiteral("您选择的是入库单，确认要保存吗？"), false);
    QVERIFY(!f.bills.save(SaveFixture::header(djh, QStringLiteral("1"), false)));
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
    QCOMPARE(f.dump(), before);
}

void TestSavedBills::badInputWritesNothing()
{
    SaveFixture f;
    const QString djh = kToday + QStringLiteral("000001");
    f.line(djh, QStringLiteral("N1"), 10, 1);
    const QString before = f.dump();
    f.prompter.expectWarn(QStringLiteral("'abc' is not a valid floating point value"));
    QVERIFY(!f.bills.save(SaveFixture::header(djh, QStringLiteral("abc"))));
    BillHeader h = SaveFixture::header(djh, QStringLiteral("1"));
    h.date = QStringLiteral("13/12/2026");
    h.outbound = false;
    f.prompter.expectAsk(QStringLiteral("您选择的是入库单，确认要保存吗？"), true);
    f.prompter.expectWarn(QStringLiteral("'13/12/2026' is not a valid date"));
    QVERIFY(!f.bills.save(h));
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
    // Not even the draft's type was stamped.
    QCOMPARE(f.dump(), before);
}

void TestSavedBills::faultMidwayLeavesDatabaseAsBefore()
{
    SaveFixture f;
    f.batch(QStringLiteral("K1"), 9, 5, 10);
    const QString djh = kToday + QStringLiteral("000001");
    f.line(djh, QStringLiteral("K1"), 9, 3);
    f.line(djh, QStringLiteral("N9"), 9, 3);
    QVERIFY(f.save(SaveFixture::header(djh, QStringLiteral("30"))));
    f.reopen(djh);
    f.t.exec(QStringLiteral("update x_djmxlsb set sl=2, je=18"));
    const QString before = f.dump();
    // The header insert fails after stock, catalogue and lines have been written.
    QVERIFY(f.t.failOn(QStringLiteral("x_djhzb"), QStringLiteral("insert"), QStringLiteral("磁盘已满")));
    f.prompter.expectAsk(QStringLiteral("您选择的是出库单，确认要保存吗？"), true);
    f.prompter.expectWarn(QStringLiteral("磁盘已满"));
    QVERIFY(!f.bills.save(SaveFixture::header(djh, QStringLiteral("30"))));
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
    QCOMPARE(f.dump(), before);
    // Mended, the same press of the button saves.
    QVERIFY(f.t.breakOff(QStringLiteral("x_djhzb")));
    QVERIFY(f.save(SaveFixture::header(djh, QStringLiteral("30"))));
    QCOMPARE(f.stock(QStringLiteral("K1")), QStringLiteral("8.0/40.0"));
}

void TestSavedBills::missingStockRowsStillSaveAndDelete()
{
    SaveFixture f;
    f.batch(QStringLiteral("K1"), 9, 5, 10);
    const QString djh = kToday + QStringLiteral("000001");
    f.line(djh, QStringLiteral("K1"), 9, 3);
    QVERIFY(f.save(SaveFixture::header(djh, QStringLiteral("0"))));
    f.t.exec(QStringLiteral("delete from x_jxcb"));
    f.t.exec(QStringLiteral("delete from x_spmcb"));
    f.reopen(djh);
    // The catalogue row is made again with an empty stock row, which then takes
    // the undoing of the old save (+3) and the new one (-3).
    QVERIFY(f.save(SaveFixture::header(djh, QStringLiteral("0"))));
    QCOMPARE(f.catalogue(QStringLiteral("K1")), QStringLiteral("0.0/0.0/sb"));
    QCOMPARE(f.stock(QStringLiteral("K1")), QStringLiteral("0.0/0.0"));
    // A deletion has nowhere to take the goods back to: refused, nothing written.
    f.t.exec(QStringLiteral("delete from x_jxcb"));
    f.prompter.expectAsk(QStringLiteral("您选择的是出库单,确定要删除整张单据吗？"), true);
    f.prompter.expectWarn(QStringLiteral("商品纱布（批号K1）的资料或库存记录已被修改或删除，本次操作没有执行。"));
    QVERIFY(!f.bills.deleteBill(true));
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
    QCOMPARE(f.t.scalar(QStringLiteral("select count(*) from x_jxcb")), QStringLiteral("0"));
    QCOMPARE(f.t.scalar(QStringLiteral("select count(*) from x_djmxb")), QStringLiteral("1"));
}

void TestSavedBills::browsedBillWithItsOnlyLineReplaced()
{
    // Browse a saved one-line bill, "删除一行", enter the corrected line, save:
    // the bill is replaced under its own number, on a server as on a file.
    SaveFixture f;
    f.batch(QStringLiteral("K1"), 9, 5, 100);
    const QString djh = kToday + QStringLiteral("000001");
    f.line(djh, QStringLiteral("K1"), 9, 3);
    QVERIFY(f.save(SaveFixture::header(djh, QStringLiteral("10"))));
    f.reopen(djh);
    QCOMPARE(f.bills.origin()->billNumber, djh);
    f.t.exec(QStringLiteral("delete from x_djmxlsb"));
    f.line(djh, QStringLiteral("K1"), 9, 5);
    QVERIFY(f.save(SaveFixture::header(djh, QStringLiteral("10"))));
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report())); // no "已被其他工作站使用"
    QCOMPARE(f.bills.savedNumber(), djh);
    QCOMPARE(f.t.scalar(QStringLiteral("select count(*) from x_djhzb")), QStringLiteral("1"));
    QCOMPARE(f.t.joined(QStringLiteral("select djh, sl from x_djmxb")), djh + QStringLiteral("/5.0"));
    QCOMPARE(f.stock(QStringLiteral("K1")), QStringLiteral("95.0/475.0"));
    QCOMPARE(f.receipts(djh), QStringLiteral("定金:10.0:应收款:005"));
    // Saved once more as it stands: still the one bill.
    QVERIFY(f.save(SaveFixture::header(djh, QStringLiteral("10"))));
    QCOMPARE(f.t.scalar(QStringLiteral("select count(*) from x_djhzb")), QStringLiteral("1"));
    QCOMPARE(f.stock(QStringLiteral("K1")), QStringLiteral("95.0/475.0"));
}

void TestSavedBills::deleteAtTodaysPrices()
{
    SaveFixture f;
    f.batch(QStringLiteral("K1"), 9, 2, 10);
    const QString djh = kToday + QStringLiteral("000001");
    f.line(djh, QStringLiteral("K1"), 9, 3);
    QVERIFY(f.save(SaveFixture::header(djh, QStringLiteral("5"))));
    QCOMPARE(f.stock(QStringLiteral("K1")), QStringLiteral("7.0/14.0"));
    f.t.exec(QStringLiteral("update x_spmcb set jhdj=4"));
    f.reopen(djh);
    // The saved type decides, not the radio button.
    f.prompter.expectAsk(QStringLiteral("您选择的是入库单，确定要删除整张单据吗？"), false);
    QVERIFY(!f.bills.deleteBill(false));
    f.prompter.expectAsk(QStringLiteral("您选择的是入库单，确定要删除整张单据吗？"), true);
    QVERIFY(f.bills.deleteBill(false));
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
    QCOMPARE(f.stock(QStringLiteral("K1")), QStringLiteral("10.0/26.0"));
    for (const char *table : { "x_djmxb", "x_djhzb", "x_hkb", "x_djmxlsb" })
        QCOMPARE(f.t.scalar(QStringLiteral("select count(*) from %1").arg(QLatin1String(table))), QStringLiteral("0"));
    QCOMPARE(f.t.scalar(QStringLiteral("select count(*) from x_spmcb")), QStringLiteral("1"));
}

void TestSavedBills::deleteNeverSavedDraft()
{
    SaveFixture f;
    f.batch(QStringLiteral("K1"), 9, 2, 10);
    f.line(kToday + QStringLiteral("000001"), QStringLiteral("K1"), 9, 3);
    f.prompter.expectAsk(QStringLiteral("您选择的是出库单,确定要删除整张单据吗？"), true);
    QVERIFY(f.bills.deleteBill(true));
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
    QCOMPARE(f.stock(QStringLiteral("K1")), QStringLiteral("10.0/20.0"));
    QCOMPARE(f.t.scalar(QStringLiteral("select count(*) from x_djmxlsb")), QStringLiteral("0"));
    // Nothing to delete: a silent stop.
    QVERIFY(!f.bills.deleteBill(true));
}

void TestSavedBills::browsingTodaysBills()
{
    SaveFixture f;
    for (int n : { 1, 2, 4 }) {
        const QString djh = kToday + QStringLiteral("%1").arg(n, 6, 10, QLatin1Char('0'));
        f.t.exec(QStringLiteral("delete from x_djmxlsb"));
        f.line(djh, QStringLiteral("B%1").arg(n), n, n + 2);
        QVERIFY(f.save(SaveFixture::header(djh, n == 2 ? QStringLiteral("7") : QStringLiteral("0"))));
    }
    f.prompter.reset();
    auto step = [&](const QString &from, bool next) { return f.bills.step(kToday + from, next); };

    auto b = step(QStringLiteral("000005"), false);
    QVERIFY(b);
    QCOMPARE(b->billNumber, kToday + QStringLiteral("000004"));
    QCOMPARE(b->firstLine.value(QStringLiteral("ph")).toString(), QStringLiteral("B4"));
    QVERIFY(b->extras.hasHeader);
    QVERIFY(!b->extras.firstPayment);
    QCOMPARE(f.t.scalar(QStringLiteral("select count(*) from x_djmxlsb")), QStringLiteral("1"));

    b = step(QStringLiteral("000004"), false); // a gap: number 3 was never saved
    QVERIFY(b);
    QVERIFY(b->firstLine.isEmpty());
    QVERIFY(!b->extras.hasHeader);
    QCOMPARE(f.t.scalar(QStringLiteral("select count(*) from x_djmxlsb")), QStringLiteral("0"));

    b = step(QStringLiteral("000003"), false);
    QCOMPARE(b->extras.firstPayment, std::optional<QString>(QStringLiteral("7")));
    QCOMPARE(b->extras.note, QStringLiteral("急"));

    f.prompter.expectInfo(QStringLiteral("已经是今天第一张了！"));
    QVERIFY(!step(QStringLiteral("000001"), false));
    QCOMPARE(f.t.scalar(QStringLiteral("select count(*) from x_djmxlsb")), QStringLiteral("0"));

    b = step(QStringLiteral("000003"), true);
    QCOMPARE(b->billNumber, kToday + QStringLiteral("000004"));
    QVERIFY(!b->pastLast);
    b = step(QStringLiteral("000004"), true);
    QVERIFY(b->pastLast);
    QVERIFY(b->firstLine.isEmpty());

    // Another day's number steps within today.
    b = step(QStringLiteral("000003"), false);
    b = f.bills.step(QStringLiteral("20200101000003"), false);
    QCOMPARE(b->billNumber, kToday + QStringLiteral("000002"));

    f.prompter.expectWarn(QStringLiteral("'00000x' is not a valid integer value"));
    QVERIFY(!f.bills.step(kToday + QStringLiteral("00000x"), true));
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
}

void TestSavedBills::pageSavesAndBrowsesBack()
{
    SaveFixture f;
    f.batch(QStringLiteral("K1"), 9, 5, 10);
    BillEntryPage page(f.t.dm(), f.global, f.prompter);
    page.prepareAfterLogin();
    const QString djh = page.header().billNumber;
    f.line(djh, QStringLiteral("K1"), 9, 3);
    page.reopenDraft();
    page.refreshTotals();
    BillHeader h = SaveFixture::header(djh, QStringLiteral("10"));
    h.manualNumber = djh;
    page.setHeaderTexts(h);

    QSignalSpy saved(&page, &BillEntryPage::billSaved);
    f.prompter.expectAsk(QStringLiteral("您选择的是出库单，确认要保存吗？"), true);
    page.findChild<QPushButton *>(QStringLiteral("btnSaveBill"))->click();
    QCOMPARE(f.stock(QStringLiteral("K1")), QStringLiteral("7.0/35.0"));
    // The frame's status bar names the saved bill.
    QCOMPARE(saved.count(), 1);
    QCOMPARE(saved.first().first().toString(), djh);
    // A new bill: the next number, an empty draft and an empty paid amount.
    QCOMPARE(page.header().billNumber, kToday + QStringLiteral("000002"));
    QVERIFY(page.header().paid.isEmpty());
    QCOMPARE(f.t.scalar(QStringLiteral("select count(*) from x_djmxlsb")), QStringLiteral("0"));

    page.findChild<QLineEdit *>(QStringLiteral("Edit57"))->setText(QStringLiteral("999"));
    page.findChild<QPushButton *>(QStringLiteral("btnPreviousBill"))->click();
    QCOMPARE(page.header().billNumber, djh);
    QCOMPARE(page.header().paid, QStringLiteral("10"));
    QCOMPARE(page.header().party, QStringLiteral("康健大药房"));
    QCOMPARE(page.line().batch, QStringLiteral("K1"));
    QCOMPARE(f.t.dm().qsplsb->rowCount(), 1);

    // Corrected and saved again: stock, header and receipt follow.
    f.t.exec(QStringLiteral("update x_djmxlsb set sl=4, je=36"));
    page.reopenDraft();
    page.refreshTotals();
    f.prompter.expectAsk(QStringLiteral("您选择的是出库单，确认要保存吗？"), true);
    page.saveBill();
    QCOMPARE(f.stock(QStringLiteral("K1")), QStringLiteral("6.0/30.0"));
    QCOMPARE(f.head(djh), QStringLiteral("4.0/36.0/10.0/26.0/出库单/康健大药房/常温/急/") + djh + QStringLiteral("/2026-12-13"));
    QCOMPARE(f.receipts(djh), QStringLiteral("定金:10.0:应收款:005"));

    // Browsed again and deleted: the stock is back.
    QCOMPARE(saved.count(), 2);
    page.stepBill(false);
    f.prompter.expectAsk(QStringLiteral("您选择的是出库单,确定要删除整张单据吗？"), true);
    page.findChild<QPushButton *>(QStringLiteral("btnDeleteBill"))->click();
    QCOMPARE(f.stock(QStringLiteral("K1")), QStringLiteral("10.0/50.0"));
    QCOMPARE(page.header().billNumber, djh);
    QVERIFY(page.header().party.isEmpty());
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
}

void TestSavedBills::deletionVoidsWithTheRecordsOn_data()
{
    QTest::addColumn<bool>("on");
    QTest::newRow("records on: voided") << true;
    QTest::newRow("records off: deleted") << false;
}

void TestSavedBills::deletionVoidsWithTheRecordsOn()
{
    QFETCH(bool, on);
    SaveFixture f;
    f.global.strgspjl = on ? QStringLiteral("Y") : QStringLiteral("N");
    int asked = 0;
    f.bills.setReasonAsker([&asked](const QString &, bool deleting) {
        ++asked;
        return std::optional<QString>(deleting ? QStringLiteral("客户退单") : QString());
    });
    f.batch(QStringLiteral("V1"), 10, 5, 20);
    const QString djh = kToday + QStringLiteral("000001");
    f.line(djh, QStringLiteral("V1"), 10, 4);
    QVERIFY(f.save(SaveFixture::header(djh, QStringLiteral("15"))));
    QCOMPARE(f.stock(QStringLiteral("V1")), QStringLiteral("16.0/80.0"));
    f.reopen(djh);
    f.prompter.expectAsk(QStringLiteral("您选择的是出库单,确定要删除整张单据吗？"), true);
    QVERIFY(f.bills.deleteBill(true));
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
    QCOMPARE(asked, on ? 1 : 0);
    // Stock and money reversed exactly as by a deletion; the live tables know the bill no more.
    QCOMPARE(f.stock(QStringLiteral("V1")), QStringLiteral("20.0/100.0"));
    QCOMPARE(f.head(djh), QString());
    QCOMPARE(f.receipts(djh), QString());
    QCOMPARE(f.t.scalar(QStringLiteral("select count(*) from x_djmxb")), QStringLiteral("0"));
    // Voided: kept whole, with who, when and why.
    QCOMPARE(f.t.joined(QStringLiteral("select zfr, zfrbh, zfyy, djh, khmc, zje, yfkje, wfkje from x_zfdjhzb")),
        on ? QStringLiteral("系统管理员/005/客户退单/%1/康健大药房/40.0/15.0/25.0").arg(djh) : QString());
    QCOMPARE(f.t.joined(QStringLiteral("select djh, khmc, ph, sl, je, zfyy from x_zfdjmxb")),
        on ? QStringLiteral("%1/康健大药房/V1/4.0/40.0/客户退单").arg(djh) : QString());
    QCOMPARE(f.t.joined(QStringLiteral("select qkdh, zy, hkje, bz, zfyy from x_zfhkb")),
        on ? QStringLiteral("%1/定金/15.0/应收款/客户退单").arg(djh) : QString());
    QCOMPARE(f.t.scalar(QStringLiteral("select count(*) from x_zfdjhzb where zfsj like '%1%'")
                            .arg(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")))),
        on ? QStringLiteral("1") : QStringLiteral("0"));
    QCOMPARE(VoidBills::isVoid(f.t.dm(), djh), on);
    const QString logged = f.t.joined(QStringLiteral("select dz, nr from x_czrz where djh='%1' order by xh desc limit 1").arg(djh));
    QVERIFY2(logged.startsWith(on ? QStringLiteral("作废单据/出库单 康健大药房 合计40；作废原因：客户退单；作废行：")
                                  : QStringLiteral("删除单据/出库单 康健大药房 合计40；删除行：")),
        qPrintable(logged));
    // A void bill's number is never given again; a deleted one's is.
    QCOMPARE(Numbering::nextBillNumber(f.t.dm()), kToday + (on ? QStringLiteral("000002") : QStringLiteral("000001")));
}

void TestSavedBills::usedNumbersAreNotGivenAgain_data()
{
    QTest::addColumn<QString>("use"); // the row that names the number
    const QString n = kToday + QStringLiteral("000001");
    QTest::newRow("a void bill") << QStringLiteral("insert into x_zfdjhzb (djh, drq) values ('%1', '2026-12-13')").arg(n);
    QTest::newRow("a cleared bill") << QStringLiteral("insert into x_qcdjh (djh, drq) values ('%1', '2026-12-13')").arg(n);
    QTest::newRow("an inspection record") << QStringLiteral("insert into x_ysjl (djh, mxid, jl) values ('%1', 7, '合格')").arg(n);
    QTest::newRow("a review record") << QStringLiteral("insert into x_ckfh (djh, jl, zt) values ('%1', '合格', '已作废')").arg(n);
    QTest::newRow("receipts of a cleared bill") << QStringLiteral("insert into x_hkb (zddh, qkdh, hkje) values ('HK1', '%1', 5)").arg(n);
}

void TestSavedBills::usedNumbersAreNotGivenAgain()
{
    QFETCH(QString, use);
    SaveFixture f;
    const QString used = kToday + QStringLiteral("000001");
    const QString next = kToday + QStringLiteral("000002");
    QCOMPARE(Numbering::nextBillNumber(f.t.dm()), used);
    QVERIFY(f.t.exec(use));
    QCOMPARE(Numbering::nextBillNumber(f.t.dm()), next);
    // A draft that still shows the used number is saved under the next one.
    f.line(used, QStringLiteral("U1"), 2, 1);
    f.prompter.expectAsk(QStringLiteral("您选择的是出库单，确认要保存吗？"), true);
    f.prompter.expectInfo(QStringLiteral("单据号%1已被其他工作站使用，本单据保存为单据号%2。").arg(used, next));
    QVERIFY(f.bills.save(SaveFixture::header(used, QStringLiteral("2"))));
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
    QCOMPARE(f.bills.savedNumber(), next);
    QCOMPARE(f.t.joined(QStringLiteral("select djh from x_djhzb")), next);
}

void TestSavedBills::reviewAndInspectionFollowTheirBill()
{
    // An older program cleared a reviewed sale and an inspected purchase, and
    // gave their numbers to new bills of other goods: the records stay the old
    // bills', never the new ones'.
    SaveFixture f;
    f.global.strgspjl = QStringLiteral("Y");
    const QString sale = kToday + QStringLiteral("000001");
    const QString purchase = kToday + QStringLiteral("000002");
    f.line(sale, QStringLiteral("OLD"), 2, 1);
    QVERIFY(f.save(SaveFixture::header(sale, QStringLiteral("0"))));
    DispatchReview::record(f.t.dm(), { sale, QStringLiteral("2026-12-13"), DispatchReview::kPassed, QString() });
    QVERIFY(!DispatchReview::pending(f.t.dm(), sale));
    f.bills.forgetOrigin();
    f.t.exec(QStringLiteral("delete from x_djmxlsb"));
    f.line(purchase, QStringLiteral("OLD"), 2, 5, QStringLiteral("入库单"));
    QVERIFY(f.save(SaveFixture::header(purchase, QStringLiteral("0"), false)));
    QCOMPARE(Inspection::awaiting(f.t.dm(), purchase).size(), 1);
    for (const QString &table : { QStringLiteral("x_djhzb"), QStringLiteral("x_djmxb") })
        QVERIFY(f.t.exec(QStringLiteral("delete from %1").arg(table)));
    QVERIFY(f.t.exec(QStringLiteral("delete from x_bksl")));
    for (const auto &[number, type] : { std::pair { sale, QStringLiteral("出库单") }, std::pair { purchase, QStringLiteral("入库单") } }) {
        f.bills.forgetOrigin();
        f.t.exec(QStringLiteral("delete from x_djmxlsb"));
        f.line(number, QStringLiteral("NEW"), 3, 2, type);
        QVERIFY(f.t.exec(QStringLiteral("update x_djmxlsb set spmc='口罩'")));
        QVERIFY(f.t.exec(QStringLiteral("insert into x_djmxb select * from x_djmxlsb")));
        QVERIFY(f.t.exec(QStringLiteral("insert into x_djhzb (djh, khmc, drq, djlx, zsl, zje) values ('%1', '康健大药房', "
                                        "'2026-12-13', '%2', 2, 6)")
                             .arg(number, type)));
    }
    for (const char *table : { "x_jxcb", "x_spmcb" })
        QVERIFY(f.t.exec(QStringLiteral("insert into %1 (spmc, xhgg, ph, yxrq, pzwj, sccj, scrq, dw) values "
                                        "('口罩', '8x10', 'NEW', '2028-01-01', '国械备', '稳健', '2026-01-01', '包')")
                             .arg(QLatin1String(table))));
    // The new sale waits for its review and may be reviewed.
    QVERIFY(DispatchReview::pending(f.t.dm(), sale));
    DispatchReview::openPending(*f.t.dm().qckfh, {});
    QCOMPARE(f.t.dm().qckfh->count(), 1);
    DispatchReview::record(f.t.dm(), { sale, QStringLiteral("2026-12-14"), DispatchReview::kPassed, QString() });
    QVERIFY(!DispatchReview::pending(f.t.dm(), sale));
    QCOMPARE(f.t.joined(QStringLiteral("select spmc, zt from x_ckfh order by iid")), QStringLiteral("纱布/有效;口罩/有效"));
    // The new purchase shows its own goods to inspect, not the old bill's.
    const QList<Inspection::Line> awaiting = Inspection::awaiting(f.t.dm(), purchase);
    QCOMPARE(awaiting.size(), 0); // saved before the records were made for it
    Inspection::openAwaiting(*f.t.dm().qckfh, {});
    QCOMPARE(f.t.dm().qckfh->count(), 0);
    // Saved again, it gets its record; the old bill's stays as it was.
    f.reopen(purchase);
    f.bills.setReasonAsker([](const QString &, bool) { return std::optional<QString>(QStringLiteral("补录")); });
    QVERIFY(f.save(SaveFixture::header(purchase, QStringLiteral("0"), false)));
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
    QCOMPARE(f.t.joined(QStringLiteral("select spmc, dhsl, zt from x_ysjl order by iid")), QStringLiteral("纱布/5.0/;口罩/2.0/"));
    const QList<Inspection::Line> now = Inspection::awaiting(f.t.dm(), purchase);
    QCOMPARE(now.size(), 1);
    QCOMPARE(now.first().name, QStringLiteral("口罩"));
}

QTEST_MAIN(TestSavedBills)
#include "test_savedbills.moc"
