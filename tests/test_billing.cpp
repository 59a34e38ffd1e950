// Bill entry: numbering, the line amount and the draft bill operations.
#include "billfields.h"
#include "catalogue.h"
#include "draftbill.h"
#include "errors.h"
#include "lineamount.h"
#include "numbering.h"
#include "pickerqueries.h"
#include "programpaths.h"
#include "scriptedprompter.h"
#include "tdemodm.h"
#include "testdatabase.h"
#include "textconv.h"
#include "tglobal.h"
#include "upgrades.h"

#include <QSqlRecord>
#include <QtTest>

// Exercises bill entry against a fresh test database: day-based bill and receipt numbering, the
// rounding of a line amount, the DraftBill operations that confirm, correct and delete draft
// lines, the PickerQueries searches, and the readers that turn stored rows into BatchKey,
// LineFields and BillHeader. Each data-driven slot has a matching _data slot whose rows QFETCH
// reads by column name. Draft tests build a DraftFixture and script on its ScriptedPrompter,
// before the call, the exact warnings and questions they expect. Each then checks done(), which
// fails the test when the prompts shown differ from the script. Many tests set str_kc to "N" first
// so the stock check cannot refuse their lines.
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

    void lineAmountRounding_data();
    void lineAmountRounding();
    void confirmChecksInOrder();
    void amountIsPriceTimesQuantity_data();
    void amountIsPriceTimesQuantity();
    void correctedAmountIsPriceTimesQuantity();
    void approvalAgainstTheRegistration_data();
    void approvalAgainstTheRegistration();
    void stockCheck_data();
    void stockCheck();
    void stockCheckOverTheDraft_data();
    void stockCheckOverTheDraft();
    void expiredBatchAsksWithNoAsDefault_data();
    void expiredBatchAsksWithNoAsDefault();
    void confirmStoresZerosAndCatalogueCost();
    void confirmKeepsPartiesByKind();
    void confirmAddsMakerOnce();
    void rememberedPrice();
    void badDateWritesNothing();
    void hostilePartyNameIsJustText();
    void correctionUpdatesOneLine();
    void deleteLineAsksFirst();
    void pickerSearchRules();
    void productDeletionInPicker();
    void billLineReaders();
    void lookupsKnowEveryReading_data();
    void lookupsKnowEveryReading();
    void namesSavedBeforeFoundAfterUpgrade();
};

namespace {
// A fixed day keeps every generated number the same on every run; bill numbers start with its
// eight date digits, receipt numbers with six.
const QDate kToday(2026, 12, 13);

// Writes a saved bill line holding only its bill number, which is all the bill numbering reads.
void saveLine(TestDatabase &t, const QString &djh)
{
    t.dm().statement(QStringLiteral("insert into x_djmxb (djh) values (:djh)")).bind(QStringLiteral("djh"), djh).run();
}

// Writes a receipt row with its number and kind; the numbering counts these rows whatever kind
// they hold.
void book(TestDatabase &t, const QString &zddh, const QString &bz)
{
    t.dm()
        .statement(QStringLiteral("insert into x_hkb (zddh, bz) values (:zddh, :bz)"))
        .bind(QStringLiteral("zddh"), zddh)
        .bind(QStringLiteral("bz"), bz)
        .run();
}
} // namespace

// A bill number is the day's date digits plus a six-digit counter, and the next one is the highest
// counter saved under today's digits plus one. In the "after 9" row, ...000009 and ...000003 give
// ...000010, so the maximum counts, not the row count. In "five digits", ...099999 gives
// ...100000, so the counter keeps its six places.
void TestBilling::billNumbers_data()
{
    QTest::addColumn<QStringList>("saved");
    QTest::addColumn<QString>("next");
    QTest::newRow("empty table") << QStringList() << "20261213000001";
    QTest::newRow("yesterday only") << QStringList { "20261212000041" } << "20261213000001";
    QTest::newRow("after 9") << QStringList { "20261213000009", "20261213000003" } << "20261213000010";
    QTest::newRow("after 41") << QStringList { "20261213000041", "20261212000099" } << "20261213000042";
    // A later day's number sorts above today's but does not share its prefix, so it is ignored and
    // ...000001 gives ...000002.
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
    // Only x_djmxb is read, so the ...000077 draft line written above does not move the result.
    QCOMPARE(Numbering::nextBillNumber(t.dm(), kToday), next);
}

// The next number follows the highest saved one, so deleting the top number makes it available
// again.
void TestBilling::billNumberAfterDeletion()
{
    TestDatabase t;
    QVERIFY(t.ok());
    saveLine(t, QStringLiteral("20261213000001"));
    saveLine(t, QStringLiteral("20261213000002"));
    QCOMPARE(Numbering::nextBillNumber(t.dm(), kToday), QStringLiteral("20261213000003"));
    // After this only ...000001 is left, so ...000002 comes back.
    QVERIFY(t.exec(QStringLiteral("delete from x_djmxb where djh='20261213000002'")));
    QCOMPARE(Numbering::nextBillNumber(t.dm(), kToday), QStringLiteral("20261213000002"));
}

// A counter part that is not an integer throws a ConversionError quoting the six-character tail;
// it is not skipped.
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

// Counter 999999 is the last; the next would need a seventh digit, so a QuvoError is thrown
// instead.
void TestBilling::billNumbersUsedUp()
{
    TestDatabase t;
    QVERIFY(t.ok());
    saveLine(t, QStringLiteral("20261213999999"));
    QVERIFY_THROWS_EXCEPTION(QuvoError, Numbering::nextBillNumber(t.dm(), kToday));
}

// Deposits and payments draw on one receipt sequence: the two kinds booked today take ...00001 and
// ...00002, yesterday's row is ignored, and a new day starts again at 00001.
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

// A counter of 99999 in the last five digits uses the day up, as 999999 does for bills.
void TestBilling::receiptNumbersUsedUp()
{
    TestDatabase t;
    QVERIFY(t.ok());
    book(t, QStringLiteral("HK26121300199999"), QStringLiteral("应收款"));
    QVERIFY_THROWS_EXCEPTION(QuvoError, Numbering::nextReceiptNumber(t.dm(), kToday));
}

namespace {

// A draft bill on a test database with its own settings and a scripted prompter.
struct DraftFixture {
    // Members are initialized in declaration order, so draft stays last: its initializer uses t,
    // global and prompter.
    TestDatabase t;
    // Tests switch options by assigning this object's fields directly (str_kc, strgspkz, strjyjg)
    // before the call under test.
    TGlobal global { ProgramPaths::iniFile() };
    ScriptedPrompter prompter;
    DraftBill draft { t.dm(), global, prompter };

    // outbound true makes lines of kind 出库单 and false lines of kind 入库单, as the stored djlx
    // columns in confirmStoresZerosAndCatalogueCost show.
    BillHeader header(bool outbound = true) const
    {
        BillHeader h;
        h.date = QStringLiteral("2026-12-13");
        h.billNumber = QStringLiteral("20261213000001");
        h.party = QStringLiteral("康健大药房");
        h.phone = QStringLiteral("0571-1234567");
        h.address = QStringLiteral("杭州市文三路1号");
        h.handler = QStringLiteral("张三");
        h.salesman = QStringLiteral("李四");
        h.outbound = outbound;
        return h;
    }
    // The amount comes from lineAmount on the same price and quantity, so every line built here
    // passes the rule that the amount is price times quantity; the default is 1.5 × 2 = 3.
    static LineFields line(const QString &quantity = QStringLiteral("2"))
    {
        LineFields f;
        f.spec = QStringLiteral("5ml");
        f.name = QStringLiteral("一次性使用无菌注射器");
        f.unit = QStringLiteral("支");
        f.price = QStringLiteral("1.5");
        f.quantity = quantity;
        f.amount = lineAmount(f.price, quantity, 2);
        f.maker = QStringLiteral("江西洪达医疗器械集团有限公司");
        f.batch = QStringLiteral("P001");
        f.productionDate = QStringLiteral("2026-01-01");
        f.expiryDate = QStringLiteral("2028-12-31");
        f.approval = QStringLiteral("赣械注准20152150001");
        return f;
    }
    // A catalogue row and a stock row for the batch of line().
    void stock(double quantity, double purchasePrice = 1.0)
    {
        // The same name, spec, batch, expiry, approval, maker and production date go into the
        // catalogue and the stock table, so the line's batch key finds a row in both.
        const LineFields f = line();
        for (const char *table : { "x_spmcb", "x_jxcb" }) {
            t.dm()
                .statement(QStringLiteral("insert into %1 (spmc, xhgg, ph, yxrq, pzwj, sccj, scrq, dw) values "
                                          "(:spmc, :xhgg, :ph, :yxrq, :pzwj, :sccj, :scrq, '支')")
                               .arg(QLatin1String(table)))
                .bind(QStringLiteral("spmc"), f.name)
                .bind(QStringLiteral("xhgg"), f.spec)
                .bind(QStringLiteral("ph"), f.batch)
                .bind(QStringLiteral("yxrq"), f.expiryDate)
                .bind(QStringLiteral("pzwj"), f.approval)
                .bind(QStringLiteral("sccj"), f.maker)
                .bind(QStringLiteral("scrq"), f.productionDate)
                .run();
        }
        // Sets the quantity on every stock row; there is only the one just written.
        t.dm().statement(QStringLiteral("update x_jxcb set sl= :sl")).bind(QStringLiteral("sl"), quantity).run();
        // jhdj is the catalogue cost that outbound lines copy; pyzjh lets products be found by
        // initials such as "sywj".
        t.dm()
            .statement(QStringLiteral("update x_spmcb set jhdj= :p, dj=2.5, pyzjh='ycxsywjzsq'"))
            .bind(QStringLiteral("p"), purchasePrice)
            .run();
    }
    // Returns the draft-line count as text, "0" or "1" in the comparisons below.
    QString draftLines() { return t.scalar(QStringLiteral("select count(*) from x_djmxlsb")); }
};

} // namespace

// Amounts round to two places, half to even, and print in shortest form: 4 × 2.5 gives "10", not
// "10.00". Empty or unreadable input gives an empty amount rather than an exception.
void TestBilling::lineAmountRounding_data()
{
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<QString>("amount"); // empty: the amount is emptied
    QTest::newRow("2.5 x 3") << "2.5"
                             << "3"
                             << "7.5";
    QTest::newRow("4 x 2.5") << "4"
                             << "2.5"
                             << "10";
    // 0.125 sits exactly halfway and rounds to the even 0.12, while 0.375 rounds to the even 0.38.
    QTest::newRow("half down to even") << "0.125"
                                       << "1"
                                       << "0.12";
    QTest::newRow("half up to even") << "0.375"
                                     << "1"
                                     << "0.38";
    // 1.111 × 3 = 3.333, cut to 3.33.
    QTest::newRow("three places") << "1.111"
                                  << "3"
                                  << "3.33";
    QTest::newRow("negative quantity") << "2.5"
                                       << "-3"
                                       << "-7.5";
    QTest::newRow("empty quantity") << "2.5"
                                    << ""
                                    << "";
    QTest::newRow("empty price") << ""
                                 << "3"
                                 << "";
    QTest::newRow("zero price") << "0"
                                << "3"
                                << "0";
    QTest::newRow("zero quantity") << "5"
                                   << "0"
                                   << "0";
    // A lone "-" or "." is not a number, so it empties the amount like an empty field.
    QTest::newRow("lone minus") << "-"
                                << "3"
                                << "";
    QTest::newRow("dot only") << "."
                              << "3"
                              << "";
}

void TestBilling::lineAmountRounding()
{
    QFETCH(QString, price);
    QFETCH(QString, quantity);
    QFETCH(QString, amount);
    // Two decimal places, the precision the draft uses for amounts.
    QCOMPARE(lineAmount(price, quantity, 2), amount);
}

void TestBilling::amountIsPriceTimesQuantity_data()
{
    // What the fields hold at "输入完一行确定" (the page's live amount aside).
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("stored"); // dj:sl:je, empty when refused
    QTest::addColumn<QString>("refusal");
    // The stored column is dj:sl:je as floating text, so 5 × 10 stores "5.0:10.0:50.0".
    QTest::newRow("5 x 10") << "5" << "10" << "50" << "5.0:10.0:50.0" << "";
    // Changing the price to 0 does not excuse an old amount: 0 × 100 = 0 against 50 is refused
    // with a message naming the product, the product of price and quantity, and the amount typed.
    QTest::newRow("price changed to 0, stale amount") << "0" << "100" << "50" << ""
                                                      << "一次性使用无菌注射器 5ml：单价0 × 数量100 = 0，金额却是50，金额必须等于单价乘数量。";
    QTest::newRow("price 0, amount 0") << "0" << "100" << "0" << "0.0:100.0:0.0" << "";
    // An empty amount is filled from price × quantity, 2.5 × 4 = 10; an all-empty line stores
    // zeros.
    QTest::newRow("amount left empty") << "2.5" << "4" << "" << "2.5:4.0:10.0" << "";
    QTest::newRow("everything empty") << "" << "" << "" << "0.0:0.0:0.0" << "";
    QTest::newRow("half to even") << "0.125" << "1" << "0.12" << "0.125:1.0:0.12" << "";
    // The amount must match the half-to-even result exactly, so 0.13 is refused where 0.12 is
    // accepted.
    QTest::newRow("rounded the other way") << "0.125" << "1" << "0.13" << ""
                                           << "一次性使用无菌注射器 5ml：单价0.125 × 数量1 = 0.12，金额却是0.13，金额必须等于单价乘数量。";
    QTest::newRow("amount typed over") << "1.5" << "2" << "2" << ""
                                       << "一次性使用无菌注射器 5ml：单价1.5 × 数量2 = 3，金额却是2，金额必须等于单价乘数量。";
    // An unreadable price is reported with the conversion message and nothing is stored.
    QTest::newRow("unreadable price") << "-" << "2" << "" << "" << "'-' is not a valid floating point value";
}

void TestBilling::amountIsPriceTimesQuantity()
{
    QFETCH(QString, price);
    QFETCH(QString, quantity);
    QFETCH(QString, amount);
    QFETCH(QString, stored);
    QFETCH(QString, refusal);
    DraftFixture f;
    QVERIFY(f.t.ok());
    // A stock of 1000 keeps the stock check from refusing any row here.
    f.stock(1000);
    LineFields line = DraftFixture::line();
    line.price = price;
    line.quantity = quantity;
    line.amount = amount;
    // A warning is scripted only for refused rows, so done() also proves accepted rows prompt
    // nothing.
    if (!refusal.isEmpty())
        f.prompter.expectWarn(refusal);
    QCOMPARE(f.draft.confirmLine(f.header(), line), refusal.isEmpty());
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
    // Joins the draft row's columns; an empty string means no row was written.
    QCOMPARE(f.t.joined(QStringLiteral("select dj, sl, je from x_djmxlsb"), QStringLiteral(":")), stored);
}

// updateLine applies the same rule as confirmLine: the price changes to 0.5 with the amount still
// 3, so 0.5 × 2 = 1 is refused and the row stays unchanged until the amount becomes 1.
void TestBilling::correctedAmountIsPriceTimesQuantity()
{
    DraftFixture f;
    QVERIFY(f.t.ok());
    f.stock(1000);
    LineFields line = DraftFixture::line();
    QVERIFY(f.draft.confirmLine(f.header(), line));
    // The row's iid is what updateLine addresses.
    const qint64 iid = f.t.scalar(QStringLiteral("select iid from x_djmxlsb")).toLongLong();
    // "数据修改" to another price, the amount left as it was: refused, the line as it was.
    LineFields corrected = line;
    corrected.price = QStringLiteral("0.5");
    f.prompter.expectWarn(QStringLiteral("一次性使用无菌注射器 5ml：单价0.5 × 数量2 = 1，金额却是3，金额必须等于单价乘数量。"));
    QVERIFY(!f.draft.updateLine(iid, f.header(), corrected));
    QCOMPARE(f.t.joined(QStringLiteral("select dj, sl, je from x_djmxlsb"), QStringLiteral(":")), QStringLiteral("1.5:2.0:3.0"));
    corrected.amount = QStringLiteral("1");
    QVERIFY(f.draft.updateLine(iid, f.header(), corrected));
    QCOMPARE(f.t.joined(QStringLiteral("select dj, sl, je from x_djmxlsb"), QStringLiteral(":")), QStringLiteral("0.5:2.0:1.0"));
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
}

// A line's approval is compared with the zczh kept for the product in x_cpzz. An empty
// registration skips the check. A mismatch asks with No as the default, or only warns and refuses
// when strgspkz is "Y".
void TestBilling::approvalAgainstTheRegistration_data()
{
    QTest::addColumn<QString>("registered"); // the product's 注册证号 (approval in the books off)
    QTest::addColumn<bool>("gsp");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QString>("message"); // empty: nothing said
    QTest::addColumn<bool>("written");
    const QString differs = QStringLiteral("批准文号“赣械注准20152150001”与商品“一次性使用无菌注射器 5ml”登记的注册证号“国械注准2020”不同");
    QTest::newRow("the same") << "赣械注准20152150001" << false << false << "" << true;
    QTest::newRow("no registration kept") << "" << false << false << "" << true;
    QTest::newRow("another, declined") << "国械注准2020" << false << false << differs + "，确认要录入吗？" << false;
    QTest::newRow("another, confirmed") << "国械注准2020" << false << true << differs + "，确认要录入吗？" << true;
    QTest::newRow("another, GSP control") << "国械注准2020" << true << false << differs + "，按GSP控制开单时不能录入。" << false;
}

void TestBilling::approvalAgainstTheRegistration()
{
    QFETCH(QString, registered);
    QFETCH(bool, gsp);
    QFETCH(bool, answer);
    QFETCH(QString, message);
    QFETCH(bool, written);
    DraftFixture f;
    QVERIFY(f.t.ok());
    // The option is read only as "Y" or "N" here.
    f.global.strgspkz = gsp ? QStringLiteral("Y") : QStringLiteral("N");
    // Supplier and product approved: only the registration number can stop the line.
    f.t.dm()
        .statement(QStringLiteral("insert into x_cpzz (spmc, xhgg, zczh, zczyxq, gllb, shzt) values "
                                  "('一次性使用无菌注射器', '5ml', :zczh, '长期', 'I', '已审核')"))
        .bind(QStringLiteral("zczh"), registered)
        .run();
    // The supplier is approved with long-term licences, so the party cannot be what stops the
    // line.
    QVERIFY(f.t.exec(QStringLiteral("insert into x_dwzz (khmc, bz, yyzzyxq, jyxkzyxq, shzt) values "
                                    "('康健大药房', '供应商', '长期', '长期', '已审核')")));
    // Under GSP control the mismatch is a warning; otherwise a question is scripted only when a
    // message is expected.
    if (gsp)
        f.prompter.expectWarn(message);
    else if (!message.isEmpty())
        f.prompter.expectAsk(message, answer, Prompter::DefaultButton::No);
    LineFields line = DraftFixture::line();
    // An inbound header: the party is checked as a supplier, matching the x_dwzz row.
    QCOMPARE(f.draft.confirmLine(f.header(false), line), written);
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
    QCOMPARE(f.draftLines(), written ? QStringLiteral("1") : QStringLiteral("0"));
}

// Checks run in a fixed order (unit, date, party, spec) and only the first failure is shown. Each
// call therefore fixes one field so the next warning surfaces. None of the refused calls writes a
// draft line or a party row.
void TestBilling::confirmChecksInOrder()
{
    DraftFixture f;
    QVERIFY(f.t.ok());
    BillHeader empty;
    LineFields nothing;
    f.prompter.expectWarn(QStringLiteral("单位不能为空！"));
    QVERIFY(!f.draft.confirmLine(empty, nothing));
    // With the unit filled, the empty header's date is the next failure.
    nothing.unit = QStringLiteral("支");
    f.prompter.expectWarn(QStringLiteral("日期不能为空！"));
    QVERIFY(!f.draft.confirmLine(empty, nothing));
    // A full header with only the party cleared brings the party warning.
    BillHeader h = f.header();
    h.party.clear();
    f.prompter.expectWarn(QStringLiteral("客户名称不能为空！"));
    QVERIFY(!f.draft.confirmLine(h, nothing));
    f.prompter.expectWarn(QStringLiteral("商品规格不能为空！"));
    QVERIFY(!f.draft.confirmLine(f.header(), nothing));
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
    QCOMPARE(f.draftLines(), QStringLiteral("0"));
    QCOMPARE(f.t.scalar(QStringLiteral("select count(*) from x_khmcb")), QStringLiteral("0"));
}

// The check applies only to outbound lines with str_kc exactly "Y", so lower-case "y" turns it
// off. A missing stock row counts as 0, and a quantity equal to the stock passes. A negative
// quantity passes even without a row. An empty quantity reads as 0, which exceeds a stock of -1
// and is refused.
void TestBilling::stockCheck_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<bool>("outbound");
    QTest::addColumn<bool>("hasStockRow");
    QTest::addColumn<double>("stock");
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("equal passes") << "Y" << true << true << 10.0 << "10" << true;
    QTest::newRow("more refused") << "Y" << true << true << 10.0 << "10.5" << false;
    QTest::newRow("no stock row") << "Y" << true << false << 0.0 << "1" << false;
    QTest::newRow("negative quantity") << "Y" << true << false << 0.0 << "-1" << true;
    QTest::newRow("negative stock, empty quantity") << "Y" << true << true << -1.0 << "" << false;
    QTest::newRow("inbound never checked") << "Y" << false << false << 0.0 << "100" << true;
    QTest::newRow("option off") << "N" << true << false << 0.0 << "100" << true;
    QTest::newRow("lower-case y is off") << "y" << true << true << 1.0 << "100" << true;
}

void TestBilling::stockCheck()
{
    QFETCH(QString, option);
    QFETCH(bool, outbound);
    QFETCH(bool, hasStockRow);
    QFETCH(double, stock);
    QFETCH(QString, quantity);
    QFETCH(bool, accepted);
    DraftFixture f;
    QVERIFY(f.t.ok());
    f.global.str_kc = option;
    if (hasStockRow)
        f.stock(stock);
    // The warning quotes the batch and its stock in shortest form, 10 as "10", a missing row as 0.
    if (!accepted) {
        f.prompter.expectWarn(QStringLiteral("数量超出库存数量，不能出库！\n批号P001：库存%1。")
                                  .arg(TextConv::shortestText(hasStockRow ? stock : 0)));
    }
    LineFields line = DraftFixture::line(quantity);
    QCOMPARE(f.draft.confirmLine(f.header(outbound), line), accepted);
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
    QCOMPARE(f.draftLines(), accepted ? QStringLiteral("1") : QStringLiteral("0"));
}

// The check adds the quantities of the draft's other lines of the batch and allows back what the
// saved version of the bill already took. "two lines over": 5 + 18 = 23 > 20. "a return between":
// 15 − 2 + 7 = 20 ≤ 20. "re-opened bill over": 40.5 > 10 + 30. "new line of the batch": 30 + 11 =
// 41 > 40. "correction over": correcting the second of two 5s to 8 gives 5 + 8 = 13 > 12.
void TestBilling::stockCheckOverTheDraft_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<bool>("outbound");
    QTest::addColumn<double>("stock");
    QTest::addColumn<double>("savedBill"); // what the saved version of this bill number took (0: a new bill)
    QTest::addColumn<QList<double>>("draft"); // quantities already on the draft, entered before the option was on
    QTest::addColumn<int>("corrected"); // the draft line (1-based) "数据修改" changes; 0: a new line
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<QString>("figures"); // the refusal's second line; empty: accepted
    const QList<double> none;
    QTest::newRow("two lines under") << "Y" << true << 20.0 << 0.0 << QList<double> { 5 } << 0 << "15"
                                     << "";
    QTest::newRow("two lines over") << "Y" << true << 20.0 << 0.0 << QList<double> { 5 } << 0 << "18"
                                    << "批号P001：库存20，本单其他行已有5。";
    QTest::newRow("three lines, a return between") << "Y" << true << 20.0 << 0.0 << QList<double> { 15, -2 } << 0 << "7"
                                                   << "";
    QTest::newRow("re-opened bill within old quantity and stock")
        << "Y" << true << 10.0 << 30.0 << QList<double> { 30 } << 1 << "40"
        << "";
    QTest::newRow("re-opened bill over") << "Y" << true << 10.0 << 30.0 << QList<double> { 30 } << 1 << "40.5"
                                         << "批号P001：库存10，原单据已出库30。";
    QTest::newRow("re-opened bill, a new line of the batch") << "Y" << true << 10.0 << 30.0 << QList<double> { 30 } << 0 << "11"
                                                             << "批号P001：库存10，原单据已出库30，本单其他行已有30。";
    QTest::newRow("correction over") << "Y" << true << 12.0 << 0.0 << QList<double> { 5, 5 } << 2 << "8"
                                     << "批号P001：库存12，本单其他行已有5。";
    QTest::newRow("correction within") << "Y" << true << 12.0 << 0.0 << QList<double> { 5, 5 } << 2 << "7"
                                       << "";
    // Stock 0, yet lowering the line from 5 to 3 is accepted.
    QTest::newRow("correction lowers a short line") << "Y" << true << 0.0 << 0.0 << QList<double> { 5 } << 1 << "3"
                                                    << "";
    QTest::newRow("option off") << "N" << true << 20.0 << 0.0 << QList<double> { 5 } << 0 << "18"
                                << "";
    QTest::newRow("option off, correction") << "N" << true << 20.0 << 0.0 << QList<double> { 5 } << 1 << "100"
                                            << "";
    QTest::newRow("inbound") << "Y" << false << 0.0 << 0.0 << QList<double> { 5 } << 0 << "100"
                             << "";
    QTest::newRow("inbound correction") << "Y" << false << 0.0 << 0.0 << QList<double> { 5 } << 1 << "100"
                                        << "";
}

void TestBilling::stockCheckOverTheDraft()
{
    QFETCH(QString, option);
    QFETCH(bool, outbound);
    QFETCH(double, stock);
    QFETCH(double, savedBill);
    QFETCH(QList<double>, draft);
    QFETCH(int, corrected);
    QFETCH(QString, quantity);
    QFETCH(QString, figures);
    DraftFixture f;
    QVERIFY(f.t.ok());
    f.stock(stock);
    const BillHeader header = f.header(outbound);
    // The saved bill's line goes through confirmLine with the check off, then is copied to x_djmxb
    // so the bill number reads as saved while the line stays on the draft.
    if (savedBill != 0) {
        // A saved bill of this number, re-opened: its lines are the draft's.
        f.global.str_kc = QStringLiteral("N");
        LineFields saved = DraftFixture::line(TextConv::shortestText(savedBill));
        QVERIFY(f.draft.confirmLine(f.header(), saved));
        QVERIFY(f.t.exec(QStringLiteral("insert into x_djmxb select * from x_djmxlsb")));
        // That copied line is already the first draft quantity, so it is not entered a second
        // time.
        draft.removeFirst(); // that line is the draft's first
    }
    // Earlier lines go in with the check off, so they may exceed the stock.
    f.global.str_kc = QStringLiteral("N");
    for (double q : draft) {
        LineFields earlier = DraftFixture::line(TextConv::shortestText(q));
        QVERIFY(f.draft.confirmLine(header, earlier));
    }
    f.global.str_kc = option;
    // Snapshot of every draft row, used to prove a refusal changes nothing.
    const QString before = f.t.joined(QStringLiteral("select iid, sl from x_djmxlsb order by iid"));
    if (!figures.isEmpty())
        f.prompter.expectWarn(QStringLiteral("数量超出库存数量，不能出库！\n") + figures);
    LineFields line = DraftFixture::line(quantity);
    bool accepted = false;
    qint64 iid = 0;
    if (corrected > 0) {
        // corrected is 1-based, and offset counts from 0.
        iid = f.t.scalar(QStringLiteral("select iid from x_djmxlsb order by iid limit 1 offset %1").arg(corrected - 1))
                  .toLongLong();
        accepted = f.draft.updateLine(iid, header, line);
    } else {
        accepted = f.draft.confirmLine(header, line);
    }
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
    QCOMPARE(accepted, figures.isEmpty());
    if (!accepted) {
        QCOMPARE(f.t.joined(QStringLiteral("select iid, sl from x_djmxlsb order by iid")), before);
        return;
    }
    // A correction is checked on its own iid, a new line on the highest iid.
    const QString where
        = corrected > 0 ? QStringLiteral("iid=%1").arg(iid) : QStringLiteral("iid=(select max(iid) from x_djmxlsb)");
    QCOMPARE(f.t.scalar(QStringLiteral("select sl from x_djmxlsb where ") + where).toDouble(), quantity.toDouble());
}

// The question names the direction, 出库 or 入库, and must be shown with No as its default.
void TestBilling::expiredBatchAsksWithNoAsDefault_data()
{
    QTest::addColumn<bool>("outbound");
    QTest::addColumn<bool>("correction");
    QTest::addColumn<QString>("question");
    QTest::newRow("outbound line") << true << false << "该批号已过有效期，确认要出库吗？";
    QTest::newRow("inbound line") << false << false << "该批号已过有效期，确认要入库吗？";
    QTest::newRow("outbound correction to an expired date") << true << true << "该批号已过有效期，确认要出库吗？";
}

void TestBilling::expiredBatchAsksWithNoAsDefault()
{
    QFETCH(bool, outbound);
    QFETCH(bool, correction);
    QFETCH(QString, question);
    DraftFixture f;
    QVERIFY(f.t.ok());
    f.global.str_kc = QStringLiteral("N");
    const BillHeader header = f.header(outbound);
    LineFields line = DraftFixture::line();
    if (correction)
        QVERIFY(f.draft.confirmLine(header, line));
    const QString before = f.t.joined(QStringLiteral("select yxrq from x_djmxlsb"));
    // An expiry label of a month only: the month's end, long past.
    line.expiryDate = QStringLiteral("2020年3月");
    // Draft iids start at 1 on a fresh database, so a correction updates the line confirmed just
    // above.
    auto enter = [&] { return correction ? f.draft.updateLine(1, header, line) : f.draft.confirmLine(header, line); };
    // Enter presses No: the line stays out.
    f.prompter.expectAsk(question, false, Prompter::DefaultButton::No);
    QVERIFY(!enter());
    QCOMPARE(f.t.joined(QStringLiteral("select yxrq from x_djmxlsb")), before);
    f.prompter.expectAsk(question, true, Prompter::DefaultButton::No);
    QVERIFY(enter());
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
    // Once confirmed, the month-only label is stored as typed.
    QCOMPARE(f.t.scalar(QStringLiteral("select count(*) from x_djmxlsb where yxrq='2020年3月'")), QStringLiteral("1"));
    // A question shown with Yes as its default is caught.
    ScriptedPrompter strict;
    strict.expectAsk(question, true);
    strict.question(question, Prompter::DefaultButton::No);
    QVERIFY(!strict.done());
}

// Confirming fills an empty price and amount with "0" in the caller's LineFields. Outbound lines
// of a catalogued batch copy its purchase price, 7.25 here. A batch missing from the catalogue and
// inbound lines store 0 for it.
void TestBilling::confirmStoresZerosAndCatalogueCost()
{
    DraftFixture f;
    QVERIFY(f.t.ok());
    f.stock(10, 7.25);
    LineFields line = DraftFixture::line();
    line.price.clear();
    line.amount.clear();
    QVERIFY(f.draft.confirmLine(f.header(), line));
    QCOMPARE(line.price, QStringLiteral("0"));
    QCOMPARE(line.amount, QStringLiteral("0"));
    // Lines of one batch share its stock: 2 + 8 + 8 of 20.
    f.t.exec(QStringLiteral("update x_jxcb set sl=20"));
    LineFields again = DraftFixture::line(QStringLiteral("8"));
    QVERIFY(f.draft.confirmLine(f.header(), again));
    QVERIFY(f.draft.confirmLine(f.header(), again));
    // An inbound line and a batch outside the catalogue keep no purchase price.
    LineFields unknown = DraftFixture::line();
    unknown.batch = QStringLiteral("P999");
    // The check is turned off because P999 has no stock row.
    f.global.str_kc = QStringLiteral("N");
    QVERIFY(f.draft.confirmLine(f.header(), unknown));
    // Reuses the zero-price line as inbound; its stored cost is 0 although the batch is
    // catalogued.
    QVERIFY(f.draft.confirmLine(f.header(false), line));
    QCOMPARE(f.t.joined(QStringLiteral("select dj, sl, je, jhdj, djlx from x_djmxlsb order by iid")),
        QStringLiteral("0.0/2.0/0.0/7.25/出库单;1.5/8.0/12.0/7.25/出库单;1.5/8.0/12.0/7.25/出库单;"
                       "1.5/2.0/3.0/0.0/出库单;0.0/2.0/0.0/0.0/入库单"));
    // The draft row keeps the party's and product's initials and the date as typed.
    QCOMPARE(f.t.joined(QStringLiteral("select khzjh, spzjh, drq from x_djmxlsb limit 1"), QStringLiteral("|")),
        QStringLiteral("kjdyf|ycxsywjzsq|2026-12-13"));
    if (!TestDatabase::onServer()) // a server's columns have their types
        QCOMPARE(f.t.scalar(QStringLiteral("select typeof(drq) from x_djmxlsb limit 1")), QStringLiteral("text"));
    // Confirming remembers the header's handler and salesman in the settings for the next bill.
    QCOMPARE(f.global.str_skr, QStringLiteral("张三"));
    QCOMPARE(f.global.str_ywy, QStringLiteral("李四"));
    // Totals cover every draft line whatever its direction: quantities 2 + 8 + 8 + 2 + 2 = 22 and
    // amounts 0 + 12 + 12 + 3 + 0 = 27.
    DraftBill::Totals totals = f.draft.totals();
    QCOMPARE(totals.quantity, QStringLiteral("22"));
    QCOMPARE(totals.amount, QStringLiteral("27"));
}

// A party is kept once per name and kind, so one name makes a customer row and a supplier row.
// Confirming overwrites the phone and address with whatever the header holds.
void TestBilling::confirmKeepsPartiesByKind()
{
    DraftFixture f;
    QVERIFY(f.t.ok());
    f.global.str_kc = QStringLiteral("N");
    LineFields line = DraftFixture::line();
    QVERIFY(f.draft.confirmLine(f.header(true), line));
    QVERIFY(f.draft.confirmLine(f.header(false), line));
    QCOMPARE(f.t.joined(QStringLiteral("select bz, pyzjh, khdh from x_khmcb"), QStringLiteral(":"), QStringLiteral(",")),
        QStringLiteral("客户:kjdyf:0571-1234567,供应商:kjdyf:0571-1234567"));
    // A known customer confirmed with empty telephone and address loses them.
    BillHeader retyped = f.header(true);
    retyped.phone.clear();
    retyped.address.clear();
    QVERIFY(f.draft.confirmLine(retyped, line));
    QCOMPARE(
        f.t.joined(QStringLiteral("select khdh, khdz from x_khmcb where bz='客户'"), QStringLiteral("|")), QStringLiteral("|"));
    // Retyping the customer updated its row rather than adding a third.
    QCOMPARE(f.t.scalar(QStringLiteral("select count(*) from x_khmcb")), QStringLiteral("2"));
}

// A manufacturer is added to x_sccjb only once, and an empty maker adds nothing.
void TestBilling::confirmAddsMakerOnce()
{
    DraftFixture f;
    QVERIFY(f.t.ok());
    f.global.str_kc = QStringLiteral("N");
    LineFields line = DraftFixture::line();
    QVERIFY(f.draft.confirmLine(f.header(), line));
    QVERIFY(f.draft.confirmLine(f.header(), line));
    line.maker.clear();
    QVERIFY(f.draft.confirmLine(f.header(), line));
    QCOMPARE(f.t.joined(QStringLiteral("select sccj, pyzjh from x_sccjb"), QStringLiteral(":"), QStringLiteral(",")),
        QStringLiteral("江西洪达医疗器械集团有限公司:jxhdylqxjtyxgs"));
}

// x_jyb keeps one price per party and product: the later outbound price 13 replaces 12.5. It is
// offered back only for that party, and only while strjyjg allows it.
void TestBilling::rememberedPrice()
{
    DraftFixture f;
    QVERIFY(f.t.ok());
    f.global.str_kc = QStringLiteral("N");
    LineFields line = DraftFixture::line();
    line.price = QStringLiteral("12.5");
    line.amount.clear();
    QVERIFY(f.draft.confirmLine(f.header(), line));
    line.price = QStringLiteral("13");
    line.amount.clear();
    QVERIFY(f.draft.confirmLine(f.header(), line));
    // One row, holding the latest price.
    QCOMPARE(f.t.joined(QStringLiteral("select count(*), max(dj) from x_jyb"), QStringLiteral(":")), QStringLiteral("1:13.0"));
    QCOMPARE(f.draft.rememberedPrice(DraftFixture::line(), QStringLiteral("康健大药房")),
        std::optional<QString>(QStringLiteral("13")));
    QCOMPARE(f.draft.rememberedPrice(DraftFixture::line(), QStringLiteral("仁和诊所")), std::nullopt);
    // Inbound lines and the option off remember nothing and offer nothing.
    line.price = QStringLiteral("9");
    line.amount.clear();
    QVERIFY(f.draft.confirmLine(f.header(false), line));
    // The inbound price 9 left the remembered price at 13.
    QCOMPARE(f.t.scalar(QStringLiteral("select max(dj) from x_jyb")), QStringLiteral("13"));
    f.global.strjyjg = QStringLiteral("N");
    QCOMPARE(f.draft.rememberedPrice(DraftFixture::line(), QStringLiteral("康健大药房")), std::nullopt);
}

// Validation comes before any write: a date in another format and an unreadable price are each
// warned and refused. No draft line, party or manufacturer is saved.
void TestBilling::badDateWritesNothing()
{
    DraftFixture f;
    QVERIFY(f.t.ok());
    f.global.str_kc = QStringLiteral("N");
    BillHeader h = f.header();
    h.date = QStringLiteral("2026/12/13");
    LineFields line = DraftFixture::line();
    f.prompter.expectWarn(QStringLiteral("'2026/12/13' is not a valid date"));
    QVERIFY(!f.draft.confirmLine(h, line));
    line.price = QStringLiteral("1.2.3");
    f.prompter.expectWarn(QStringLiteral("'1.2.3' is not a valid floating point value"));
    QVERIFY(!f.draft.confirmLine(f.header(), line));
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
    QCOMPARE(f.draftLines(), QStringLiteral("0"));
    QCOMPARE(f.t.scalar(QStringLiteral("select count(*) from x_khmcb")), QStringLiteral("0"));
    QCOMPARE(f.t.scalar(QStringLiteral("select count(*) from x_sccjb")), QStringLiteral("0"));
}

// A party name full of quotes is stored as typed and found by its own text, while a different
// quoted string matches no party.
void TestBilling::hostilePartyNameIsJustText()
{
    DraftFixture f;
    QVERIFY(f.t.ok());
    f.global.str_kc = QStringLiteral("N");
    BillHeader h = f.header();
    h.party = QStringLiteral("x' or '1'='1");
    LineFields line = DraftFixture::line();
    QVERIFY(f.draft.confirmLine(h, line));
    QCOMPARE(f.t.scalar(QStringLiteral("select khmc from x_khmcb")), h.party);
    QCOMPARE(PickerQueries::findParties(f.t.dm(), h.party, true), 1);
    QCOMPARE(PickerQueries::findParties(f.t.dm(), QStringLiteral("' or 1=1 --"), true), 0);
}

// updateLine rewrites only the row with iid 2 and takes its party, the party's initials and
// direction from the new header. The salesman is the same in both headers. An unreadable quantity
// here throws a ConversionError instead of warning.
void TestBilling::correctionUpdatesOneLine()
{
    DraftFixture f;
    QVERIFY(f.t.ok());
    f.global.str_kc = QStringLiteral("N");
    LineFields line = DraftFixture::line();
    QVERIFY(f.draft.confirmLine(f.header(), line));
    QVERIFY(f.draft.confirmLine(f.header(), line));
    QVERIFY(!f.draft.isSaved(QStringLiteral("20261213000001")));
    BillHeader h = f.header(false);
    h.party = QStringLiteral("仁和诊所");
    LineFields changed = DraftFixture::line(QStringLiteral("4"));
    changed.price = QStringLiteral("2");
    changed.amount = QStringLiteral("8");
    f.draft.updateLine(2, h, changed);
    QCOMPARE(f.t.joined(QStringLiteral("select khmc, khzjh, sl, je, djlx, ywy from x_djmxlsb order by iid")),
        QStringLiteral("康健大药房/kjdyf/2.0/3.0/出库单/李四;仁和诊所/rhzs/4.0/8.0/入库单/李四"));
    changed.quantity = QStringLiteral("x");
    QVERIFY_THROWS_EXCEPTION(ConversionError, f.draft.updateLine(2, h, changed));
    // isSaved looks at the saved lines, so the number counts as saved only after this insert.
    f.t.exec(QStringLiteral("insert into x_djmxb (djh) values ('20261213000001')"));
    QVERIFY(f.draft.isSaved(QStringLiteral("20261213000001")));
}

// Deletion asks first, naming the line's spec; declining keeps the line, and the totals follow the
// deletion.
void TestBilling::deleteLineAsksFirst()
{
    DraftFixture f;
    QVERIFY(f.t.ok());
    f.global.str_kc = QStringLiteral("N");
    LineFields line = DraftFixture::line();
    QVERIFY(f.draft.confirmLine(f.header(), line));
    f.prompter.expectAsk(QStringLiteral("您确定要删除型号规格为5ml的一行记录吗？"), false);
    QVERIFY(!f.draft.deleteLine(1, QStringLiteral("5ml")));
    QCOMPARE(f.draftLines(), QStringLiteral("1"));
    f.prompter.expectAsk(QStringLiteral("您确定要删除型号规格为5ml的一行记录吗？"), true);
    QVERIFY(f.draft.deleteLine(1, QStringLiteral("5ml")));
    QCOMPARE(f.draftLines(), QStringLiteral("0"));
    QCOMPARE(f.draft.totals().quantity, QStringLiteral("0"));
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
}

// Parties and products match anywhere in the name or initials. Makers, stock and summaries match
// only at the start. The bool passed to findParties picks the kind: true found the customer, false
// the supplier. Each call returns the number of rows found.
void TestBilling::pickerSearchRules()
{
    DraftFixture f;
    QVERIFY(f.t.ok());
    f.stock(5);
    // A catalogue row without stock is never offered.
    f.t.exec(QStringLiteral("insert into x_spmcb (spmc, xhgg, pyzjh) values ('医用口罩', '平面', 'yykz')"));
    f.t.exec(QStringLiteral("insert into x_khmcb (khmc, pyzjh, bz) values ('杭州康健大药房', 'hzkjdyf', '客户'), "
                            "('康健医疗', 'kjyl', '供应商')"));
    f.t.exec(QStringLiteral("insert into x_sccjb (sccj, pyzjh) values ('江西洪达', 'jxhd'), ('山东威高', 'sdwg')"));
    TDemoDM &dm = f.t.dm();
    // Parties and products: anywhere in the text.
    QCOMPARE(PickerQueries::findParties(dm, QStringLiteral("康健"), true), 1);
    QCOMPARE(PickerQueries::findParties(dm, QStringLiteral("kjd"), true), 1);
    QCOMPARE(PickerQueries::findParties(dm, QStringLiteral("康健"), false), 1);
    // The supplier search left its row in qdckh, read here by row 0 and column name.
    QCOMPARE(dm.qdckh->text(0, QStringLiteral("khmc")), QStringLiteral("康健医疗"));
    QCOMPARE(PickerQueries::findProducts(dm, QStringLiteral("注射")), 1);
    QCOMPARE(PickerQueries::findProducts(dm, QStringLiteral("ml")), 1);
    QCOMPARE(PickerQueries::findProducts(dm, QStringLiteral("sywj")), 1);
    QCOMPARE(PickerQueries::findProducts(dm, QStringLiteral("口罩")), 0);
    QCOMPARE(PickerQueries::searchProducts(dm, QString(), PickerQueries::ProductOrder::Expiry), 1);
    // Manufacturers, stock and summaries: only at the beginning.
    QCOMPARE(PickerQueries::findMakers(dm, QStringLiteral("江西")), 1);
    QCOMPARE(PickerQueries::findMakers(dm, QStringLiteral("洪达")), 0);
    QCOMPARE(PickerQueries::findMakers(dm, QStringLiteral("sd")), 1);
    QCOMPARE(PickerQueries::searchStock(dm, QStringLiteral("一次性")), 1);
    QCOMPARE(PickerQueries::searchStock(dm, QStringLiteral("注射")), 0);
    // A leading % in the typed text lets a start-only stock search match inside the name.
    QCOMPARE(PickerQueries::searchStock(dm, QStringLiteral("%注射")), 1);
    f.t.exec(QStringLiteral("insert into x_zyb (zymc) values ('定金'), ('货款定金')"));
    // Only 定金 itself is found; 货款定金 does not start with the text.
    QCOMPARE(PickerQueries::searchSummaries(dm, QStringLiteral("定金")), 1);
}

// A batch cannot be deleted while it has stock; once the quantity and value are zero, its
// catalogue and stock rows both go. Saved bill lines of the product stay.
void TestBilling::productDeletionInPicker()
{
    DraftFixture f;
    QVERIFY(f.t.ok());
    f.stock(5);
    f.t.exec(QStringLiteral("insert into x_djmxb (djh, spmc) values ('20261201000001', '一次性使用无菌注射器')"));
    QCOMPARE(PickerQueries::searchProducts(f.t.dm(), QStringLiteral("5ml"), PickerQueries::ProductOrder::Batch), 1);
    // Reads the batch key from row 0 of the search just run.
    const BatchKey key = PickerQueries::productKey(f.t.dm(), 0);
    // Not while it has stock on hand.
    QString refused;
    try {
        PickerQueries::deleteBatch(f.t.dm(), key);
    } catch (const QuvoError &e) {
        refused = e.message();
    }
    // The refusal quotes the stock on hand, and the stock row is still there.
    QCOMPARE(refused, QStringLiteral("该批号还有库存5，不能删除。"));
    QCOMPARE(f.t.scalar(QStringLiteral("select count(*) from x_jxcb")), QStringLiteral("1"));
    f.t.exec(QStringLiteral("update x_jxcb set sl = 0, je = 0"));
    PickerQueries::deleteBatch(f.t.dm(), key);
    QCOMPARE(f.t.scalar(QStringLiteral("select count(*) from x_spmcb")), QStringLiteral("0"));
    QCOMPARE(f.t.scalar(QStringLiteral("select count(*) from x_jxcb")), QStringLiteral("0"));
    QCOMPARE(f.t.scalar(QStringLiteral("select count(*) from x_djmxb")), QStringLiteral("1"));
}

void TestBilling::billLineReaders()
{
    TestDatabase t;
    QVERIFY(t.ok());
    // A saved line whose text columns are all left at their default (empty, not NULL).
    QVERIFY(t.exec(QStringLiteral("insert into x_djmxb (djh, spmc, zl, dj, sl, je, djlx) "
                                  "values ('20261201000001', '纱布', '国械注准1', 2.5, 4, 10, '入库单')")));
    QVERIFY(t.exec(QStringLiteral("insert into x_spmcb (spmc, pzwj) values ('纱布', '国械注准1')")));
    SqlStatement line = t.dm().statement(QStringLiteral("select * from x_djmxb"));
    QSqlQuery &lineRow = line.exec();
    QVERIFY(lineRow.next());
    const QSqlRecord r = lineRow.record();
    SqlStatement product = t.dm().statement(QStringLiteral("select * from x_spmcb"));
    QSqlQuery &productRow = product.exec();
    QVERIFY(productRow.next());

    // The approval number of a bill line is zl, of a catalogue row pzwj: both read as the key's pzwj.
    const BatchKey fromLine = BatchKey::fromRecord(r);
    const BatchKey fromProduct = BatchKey::fromRecord(productRow.record());
    QCOMPARE(fromLine.pzwj, QStringLiteral("国械注准1"));
    QCOMPARE(fromProduct.pzwj, QStringLiteral("国械注准1"));
    QVERIFY(!fromLine.ph.isNull()); // binds as '' and matches the stored ''
    // The condition compares seven key columns (six " and " joins), so the empty-but-not-null
    // batch must bind as '' to match.
    SqlStatement match = t.dm().statement(QStringLiteral("select count(*) from x_spmcb where ") + BatchKey::condition());
    fromLine.bind(match);
    QCOMPARE(match.scalar().toInt(), 1);
    QCOMPARE(BatchKey::join(QStringLiteral("a"), QStringLiteral("b")).count(QStringLiteral(" and ")), 6);

    const LineFields fields = LineFields::fromLine(r);
    QCOMPARE(fields.approval, QStringLiteral("国械注准1"));
    // Numbers are read back in shortest form, 10 rather than 10.0.
    QCOMPARE(fields.price + QLatin1Char('/') + fields.quantity + QLatin1Char('/') + fields.amount, QStringLiteral("2.5/4/10"));
    QVERIFY(fields.batch.isEmpty() && !fields.batch.isNull());
    const BillHeader header = BillHeader::fromLine(r);
    QCOMPARE(header.billNumber, QStringLiteral("20261201000001"));
    // A 入库单 line reads as an inbound header.
    QVERIFY(!header.outbound);

    LineFields blank;
    blank.price = QStringLiteral("3");
    // zeroFilled puts 0 into the empty quantity and amount and keeps the price given.
    const LineFields zero = blank.zeroFilled();
    QCOMPARE(zero.price + QLatin1Char('/') + zero.quantity + QLatin1Char('/') + zero.amount, QStringLiteral("3/0/0"));
}

// Each name holds a character with more than one reading, and each row gives initials from one
// reading. 重庆医药 must be found by both cq and zq.
void TestBilling::lookupsKnowEveryReading_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("typed");
    const char *rows[][2] = { { "重庆医药", "cq" }, { "重庆医药", "zq" }, { "长沙", "cs" }, { "厦门", "xm" }, { "长春", "cc" },
        { "弹力绷带", "tlbd" }, { "银行", "yh" }, { "乐山", "ls" }, { "朝阳", "cy" }, { "朝阳", "zy" } };
    for (const auto &r : rows)
        QTest::newRow(qPrintable(QString::fromUtf8(r[0]) + QLatin1Char('/') + QLatin1String(r[1])))
            << QString::fromUtf8(r[0]) << QString::fromLatin1(r[1]);
}

void TestBilling::lookupsKnowEveryReading()
{
    QFETCH(QString, name);
    QFETCH(QString, typed);
    DraftFixture f;
    QVERIFY(f.t.ok());
    f.global.str_kc = QStringLiteral("N");
    // The party and the manufacturer as bill entry keeps them, the product as the catalogue does.
    BillHeader h = f.header(false);
    h.party = name;
    LineFields line = DraftFixture::line();
    line.maker = name;
    // The name is saved through bill entry as both the party and the manufacturer, and as a
    // product through Catalogue::save.
    QVERIFY(f.draft.confirmLine(h, line));
    Catalogue::Product p;
    p.name = name;
    p.spec = QStringLiteral("1");
    p.batch = QStringLiteral("B1");
    p.expiry = QStringLiteral("2028-12-31");
    p.approval = QStringLiteral("械备");
    Catalogue::save(f.t.dm(), p);
    TDemoDM &dm = f.t.dm();
    QCOMPARE(PickerQueries::findParties(dm, typed, false), 1);
    QCOMPARE(dm.qdckh->text(0, QStringLiteral("khmc")), name);
    QCOMPARE(PickerQueries::findMakers(dm, typed), 1);
    QCOMPARE(PickerQueries::findProducts(dm, typed), 1);
    QCOMPARE(PickerQueries::findProductsForCorrection(dm, typed), 1);
    QCOMPARE(PickerQueries::searchStockForCount(dm, typed), 1);
    // Initials no reading gives still find nothing.
    QCOMPARE(PickerQueries::findParties(dm, typed + QLatin1Char('q'), false), 0);
    QCOMPARE(PickerQueries::findMakers(dm, QLatin1Char('q') + typed), 0);
}

// Starts from a database marked one version below the upgrade that brings other initials, with
// x_dyzjb dropped. A party and a bill summary are saved with only their stored initials. Reopening
// must run that upgrade, which makes them findable by every reading.
void TestBilling::namesSavedBeforeFoundAfterUpgrade()
{
    TestDatabase t;
    QVERIFY(t.ok());
    // A database of the version before: no other initials, names saved with their stored initials only.
    QVERIFY(t.exec(QStringLiteral("drop table x_dyzjb")));
    QVERIFY(t.exec(QStringLiteral("insert into x_khmcb (khmc, pyzjh, bz) values ('重庆医药', 'zqyy', '供应商')")));
    QVERIFY(t.exec(
        QStringLiteral("insert into x_djhzb (djh, khmc, khzjh, djlx) values ('20261201000001', '长沙康复', 'zskf', '入库单')")));
    const auto engine = SqlDialect::engineOf(t.dm().db());
    // One below the version of the named upgrade, so that upgrade still has to run on reopen.
    const int before = SchemaUpgrades::versionBringing("多音字的其他助记符") - 1;
    QVERIFY(before > 0);
    for (const QString &sql : SchemaUpgrades::recordVersion(engine, before, false))
        QVERIFY(t.exec(sql));
    // Reopening upgrades the schema; the version check that follows proves every step ran.
    QVERIFY(t.dm().reopen());
    QCOMPARE(SchemaUpgrades::versionOf(t.dm().db()), SchemaUpgrades::currentVersion());
    QCOMPARE(PickerQueries::findParties(t.dm(), QStringLiteral("cq"), false), 1);
    QCOMPARE(PickerQueries::findParties(t.dm(), QStringLiteral("zq"), false), 1);
    // The bill summary's name also gained its other initials, cskf beside the stored zskf.
    QCOMPARE(t.joined(QStringLiteral("select zjh from x_dyzjb where mc='长沙康复'")), QStringLiteral("cskf"));
}

// Builds a main that runs every private slot of TestBilling.
QTEST_MAIN(TestBilling)
#include "test_billing.moc"
