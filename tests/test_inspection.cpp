// The inspection on arrival: the lines kept from sale until accepted, the
// records through re-saves and deletions, the record list, the reason asked
// for changing a saved bill, the upgrade, and two workstations at once.
#include "billentrypage.h"
#include "changereasondialog.h"
#include "draftbill.h"
#include "entryfields.h"
#include "gridcolumns.h"
#include "booksettings.h"
#include "dispatchreview.h"
#include "errors.h"
#include "inspection.h"
#include "lockholder.h"
#include "inspectiondialog.h"
#include "inspectionrecordwindow.h"
#include "namedquery.h"
#include "operationlog.h"
#include "operatorrights.h"
#include "passwordhash.h"
#include "programpaths.h"
#include "savedbills.h"
#include "scriptedprompter.h"
#include "seamscope.h"
#include "sqldialect.h"
#include "tdemodm.h"
#include "testdatabase.h"
#include "testdoubles.h"
#include "textconv.h"
#include "tglobal.h"
#include "upgrades.h"

#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTableView>
#include <QTableWidget>
#include <QtTest>
#include <optional>

namespace {

// Tests the arrival inspection end to end against a fresh test database, through the same
// DraftBill, SavedBills, Inspection, DispatchReview and window classes the program uses. Most
// tests build a World, which saves one inbound bill of 10 and then drives confirm, save, inspect,
// review, re-save or delete. Each test then checks the tables with scalar or joined queries and
// checks every prompt through ScriptedPrompter. Each ask or warning must be queued with expectAsk
// or expectWarn before the call that raises it, and prompter.done() is checked afterwards.
// Messages are compared as whole strings built from the constants below, so a change to any
// wording must be made in both places.
const QString kSupplier = QStringLiteral("康健医疗器械公司");
const QString kCustomer = QStringLiteral("仁和医院器械部");
const QString kProduct = QStringLiteral("一次性使用无菌注射器");
const QString kSpec = QStringLiteral("5ml");
const QString kInbound = QStringLiteral("20261201000001");
const QString kOutbound = QStringLiteral("20261201000002");
// The save confirmations differ by bill kind, and the prompter matches the text exactly, so asking
// with the wrong one fails the test.
const QString kSaveInbound = QStringLiteral("您选择的是入库单，确认要保存吗？");
const QString kSaveOutbound = QStringLiteral("您选择的是出库单，确认要保存吗？");

// Every date a test writes or expects goes through TextConv::dateText, so it compares as the same
// text the code stores.
QString today()
{
    return TextConv::dateText(QDate::currentDate());
}

// A database with the records on, the stock check off (only what the
// inspection keeps stops a sale), and an inbound bill of 10 saved, not yet
// inspected.
struct World {
    // Members are initialised in declaration order, so t and global must stay above draft and
    // bills, whose initialisers use t.dm() and global.
    TestDatabase t;
    TGlobal global { ProgramPaths::iniFile() };
    // draft and bills share this prompter, so one queue of expectations covers both confirm and
    // save.
    ScriptedPrompter prompter;
    DraftBill draft { t.dm(), global, prompter };
    SavedBills bills { t.dm(), global, prompter };
    std::optional<QString> reason; // the answer of the reason dialog; nothing: cancelled
    // Counts calls to the reason asker, so reasonForChanges can show that a new bill, or a change
    // with the records off, asks nothing.
    int reasonsAsked = 0;

    explicit World(bool saveInbound = true)
    {
        // strgspjl is the switch reasonForChanges flips to turn the records and the change reasons
        // on or off; the two N flags stay off for every test.
        global.str_kc = QStringLiteral("N");
        global.strjyjg = QStringLiteral("N");
        global.strgspjl = QStringLiteral("Y");
        // Tests expect this number and name in the inspector, saver and log fields.
        t.dm().setOperator(QStringLiteral("005"), QStringLiteral("系统管理员"));
        // The asker ignores its arguments and returns whatever reason holds at the moment of the
        // call, so a test can change the answer between a re-save and a delete.
        bills.setReasonAsker([this](const QString &, bool) {
            ++reasonsAsked;
            return reason;
        });
        // Tests that need an empty database, or their own first bill, pass false.
        if (saveInbound)
            saveBill(false, kInbound, QStringLiteral("10"));
    }

    // The party follows the direction: the customer for a sale, the supplier for an inbound bill.
    BillHeader header(bool outbound, const QString &number) const
    {
        BillHeader h;
        h.date = today();
        h.billNumber = number;
        h.party = outbound ? kCustomer : kSupplier;
        h.handler = QStringLiteral("张三");
        h.paid = QStringLiteral("1");
        h.outbound = outbound;
        return h;
    }

    // Price is 1, so amount equals quantity: quantity "10" gives amount "10". The batch defaults
    // to P001, the batch every refusal text names.
    static LineFields line(const QString &quantity, const QString &batch = QStringLiteral("P001"))
    {
        LineFields f;
        f.spec = kSpec;
        f.name = kProduct;
        f.unit = QStringLiteral("支");
        f.price = QStringLiteral("1");
        f.quantity = quantity;
        f.amount = quantity;
        f.maker = QStringLiteral("江西洪达医疗器械集团有限公司");
        f.batch = batch;
        f.productionDate = QStringLiteral("2026-01-01");
        f.expiryDate = QStringLiteral("2099-12-31");
        f.approval = QStringLiteral("赣械注准20153150001");
        return f;
    }

    // A new bill of one line, confirmed and saved.
    bool saveBill(bool outbound, const QString &number, const QString &quantity, const QString &batch = QStringLiteral("P001"))
    {
        newDraft();
        LineFields f = line(quantity, batch);
        if (!draft.confirmLine(header(outbound, number), f))
            return false;
        prompter.expectAsk(outbound ? kSaveOutbound : kSaveInbound, true);
        return bills.save(header(outbound, number));
    }

    // Empties the draft lines in x_djmxlsb and the origin kept by SavedBills, so lines or the
    // number of an earlier bill do not carry into the next save.
    void newDraft()
    {
        t.exec(QStringLiteral("delete from x_djmxlsb"));
        bills.forgetOrigin();
    }

    // zt='' skips records that were set aside. Ordering by iid makes scalar return the oldest live
    // record: with both P001 and P002 live, that is P001, saved first.
    qint64 recordOf(const QString &billNumber)
    {
        return t.scalar(QStringLiteral("select iid from x_ysjl where djh='%1' and zt='' order by iid").arg(billNumber)).toLongLong();
    }

    // The inspector defaults to 005, the logged-in operator, and the date to today; tests
    // overwrite single fields from here.
    Inspection::Result result(qint64 id, const QString &conclusion, const QString &accepted) const
    {
        Inspection::Result r;
        r.id = id;
        r.conclusion = conclusion;
        r.accepted = accepted;
        r.inspector = QStringLiteral("005");
        r.date = today();
        return r;
    }

    // One "djh/lb/sl" row per held quantity, joined by ';'. Right after World saves, this is
    // "20261201000001/待验收/10.0"; it is empty when nothing is held.
    QString held() { return t.joined(QStringLiteral("select djh, lb, sl from x_bksl order by djh, lb")); }
};

// Builds the refusal raised when a sale exceeds what may leave stock. held may still contain %1
// for the inbound number: each arg here is applied to its own literal, and QString::arg does not
// rescan text it has substituted, so that %1 survives for the caller. For example, (10,
// "入库单%1待验收10", 0) ends "库存10，其中入库单%1待验收10，可出库0。".
QString heldRefusal(double stock, const QString &held, double sellable, double otherLines = 0)
{
    QString text = QStringLiteral("数量超出可出库数量，不能出库！未验收或验收不合格的数量不能出库。\n批号P001：库存%1，其中%2")
                       .arg(TextConv::shortestText(stock), held);
    // The clause about other lines of the same bill appears only when they already take some
    // quantity.
    if (otherLines != 0)
        text += QStringLiteral("，本单其他行已有%1").arg(TextConv::shortestText(otherLines));
    return text + QStringLiteral("，可出库%1。").arg(TextConv::shortestText(sellable));
}

} // namespace

// Each *_data slot fills the rows that the slot of the same name fetches with QFETCH; the other
// slots run once.
class TestInspection : public QObject {
    Q_OBJECT
private slots:
    void saleOfKeptQuantity_data();
    void saleOfKeptQuantity();
    void inspectionRules_data();
    void inspectionRules();
    void signedAndDatedWithinReason_data();
    void signedAndDatedWithinReason();
    void dutiesSeparatedWhenTheShopAsks_data();
    void dutiesSeparatedWhenTheShopAsks();
    void reviewDatedWithinReason_data();
    void reviewDatedWithinReason();
    void billDatedOtherThanTodayTakesAReason_data();
    void billDatedOtherThanTodayTakesAReason();
    void recordsOutliveResaveAndDeletion();
    void reasonForChanges_data();
    void reasonForChanges();
    void recordFieldsAgainstBills();
    void olderFileUpgraded();
    void secondInspectorWaitsAndIsRefused();
    void windowsAsAUserSeesThem();
};

void TestInspection::saleOfKeptQuantity_data()
{
    QTest::addColumn<QString>("conclusion"); // empty: not inspected
    QTest::addColumn<QString>("accepted");
    QTest::addColumn<QString>("sold");
    QTest::addColumn<QString>("refusal"); // %1 the inbound bill; empty: sold

    QTest::newRow("not inspected") << QString() << QString() << QStringLiteral("1")
                                   << heldRefusal(10, QStringLiteral("入库单%1待验收10"), 0);
    // An undecided conclusion still holds the quantity as 待验收, exactly as if no inspection had
    // been recorded.
    QTest::newRow("undecided still kept") << QStringLiteral("待处理") << QString() << QStringLiteral("1")
                                          << heldRefusal(10, QStringLiteral("入库单%1待验收10"), 0);
    // A rejection moves all 10 to 不合格, and nothing of it may be sold.
    QTest::newRow("rejected never") << QStringLiteral("不合格") << QString() << QStringLiteral("1")
                                    << heldRefusal(10, QStringLiteral("入库单%1不合格10"), 0);
    // Accepting all 10 releases the hold, so a sale of all 10 goes through.
    QTest::newRow("accepted whole") << QStringLiteral("合格") << QStringLiteral("10") << QStringLiteral("10") << QString();
    QTest::newRow("accepted part, within") << QStringLiteral("合格") << QStringLiteral("7") << QStringLiteral("7") << QString();
    // Accepting 7 of 10 leaves 3 held as 不合格, so at most 10 − 3 = 7 may be sold; 8 is refused with
    // sellable 7.
    QTest::newRow("accepted part, beyond") << QStringLiteral("合格") << QStringLiteral("7") << QStringLiteral("8")
                                           << heldRefusal(10, QStringLiteral("入库单%1不合格3"), 7);
}

// At confirm and again at save (a line confirmed before the goods were kept,
// as another workstation would have).
void TestInspection::saleOfKeptQuantity()
{
    QFETCH(QString, conclusion);
    QFETCH(QString, accepted);
    QFETCH(QString, sold);
    QFETCH(QString, refusal);
    World w;
    QVERIFY(w.t.ok());
    // Right after the inbound save, all 10 arrived are held awaiting inspection.
    QCOMPARE(w.held(), QStringLiteral("%1/待验收/10.0").arg(kInbound));
    // An empty conclusion leaves the record uninspected.
    if (!conclusion.isEmpty())
        Inspection::record(w.t.dm(), { w.result(w.recordOf(kInbound), conclusion, accepted) });
    // The row's refusal still carries %1 for the inbound bill number, filled in here.
    const QString refused = refusal.isEmpty() ? QString() : refusal.arg(kInbound);

    // At confirm.
    w.newDraft();
    LineFields f = World::line(sold);
    // The warning is queued only for the refused rows; accepted rows expect no prompt at confirm.
    if (!refused.isEmpty())
        w.prompter.expectWarn(refused);
    QCOMPARE(w.draft.confirmLine(w.header(true, kOutbound), f), refused.isEmpty());
    QVERIFY2(w.prompter.done(), qPrintable(w.prompter.report()));

    // At save: the line in the draft already.
    if (!refused.isEmpty()) {
        // A refused line never reached the draft, so it is copied straight from the inbound bill's
        // saved line in x_djmxb, with quantity sold and amount dj*sold. Save must then refuse it
        // by its own check.
        QVERIFY(w.t.exec(QStringLiteral("insert into x_djmxlsb (djh, khmc, drq, spmc, xhgg, dw, dj, sl, je, sccj, ph, zl, yxrq, "
                                        "djlx, scrq) select '%1', '%2', drq, spmc, xhgg, dw, dj, %3, dj*%3, sccj, ph, zl, yxrq, "
                                        "'出库单', scrq from x_djmxb where djh='%4'")
                             .arg(kOutbound, kCustomer, sold, kInbound)));
        // The save confirmation comes first and the refusal after it, so the order of the queue
        // matters.
        w.prompter.expectAsk(kSaveOutbound, true).expectWarn(refused);
    } else {
        w.prompter.expectAsk(kSaveOutbound, true);
    }
    QCOMPARE(w.bills.save(w.header(true, kOutbound)), refused.isEmpty());
    QVERIFY2(w.prompter.done(), qPrintable(w.prompter.report()));
    QCOMPARE(w.t.scalar(QStringLiteral("select count(*) from x_djhzb where djh='%1'").arg(kOutbound)),
        refused.isEmpty() ? QStringLiteral("1") : QStringLiteral("0"));
    // The stock moved at the inbound save as always; a refused sale moved nothing.
    QCOMPARE(w.t.scalar(QStringLiteral("select sl from x_jxcb")).toDouble(), refused.isEmpty() ? 10 - sold.toDouble() : 10.0);
}

void TestInspection::inspectionRules_data()
{
    // setup runs before the operator is switched, to mark the product as cold chain or to grant
    // 006 a right.
    QTest::addColumn<QString>("setup"); // a statement first
    QTest::addColumn<QString>("operatorNumber"); // the logged-in operator
    QTest::addColumn<QString>("conclusion");
    QTest::addColumn<QString>("accepted");
    QTest::addColumn<QString>("arrivalTemperature");
    QTest::addColumn<QString>("refusal"); // empty: recorded

    // Every inspection message names the line by bill, product, spec and batch, in this order.
    const QString what = QStringLiteral("入库单%1 %2 %3 批号P001").arg(kInbound, kProduct, kSpec);
    QTest::newRow("accepted") << QString() << QStringLiteral("005") << QStringLiteral("合格") << QStringLiteral("10") << QString()
                              << QString();
    QTest::newRow("no conclusion") << QString() << QStringLiteral("005") << QString() << QStringLiteral("10") << QString()
                                   << QStringLiteral("请选择%1的验收结论！").arg(what);
    // The accepted quantity must lie in (0, arrived]: with 10 arrived, 11 is refused here and 0 in
    // the next row.
    QTest::newRow("more than arrived") << QString() << QStringLiteral("005") << QStringLiteral("合格") << QStringLiteral("11")
                                       << QString() << QStringLiteral("%1的验收合格数量应大于0且不超过到货数量10！").arg(what);
    QTest::newRow("accepted nothing") << QString() << QStringLiteral("005") << QStringLiteral("合格") << QStringLiteral("0")
                                      << QString() << QStringLiteral("%1的验收合格数量应大于0且不超过到货数量10！").arg(what);
    // A product registered in x_cpzz with ccyq '冷藏' is treated as cold chain, so accepting it
    // needs a transport and an arrival temperature.
    const QString cold = QStringLiteral("insert into x_cpzz (spmc, xhgg, ccyq) values ('%1', '%2', '冷藏')").arg(kProduct, kSpec);
    QTest::newRow("cold chain without temperature") << cold << QStringLiteral("005") << QStringLiteral("合格")
                                                    << QStringLiteral("10") << QString()
                                                    << QStringLiteral("%1是冷链商品，请填写运输方式和到货温度！").arg(what);
    QTest::newRow("cold chain with temperature") << cold << QStringLiteral("005") << QStringLiteral("合格") << QStringLiteral("10")
                                                 << QStringLiteral("4℃") << QString();
    // An undecided conclusion skips the cold-chain check, even with no temperature given.
    QTest::newRow("cold chain undecided needs none") << cold << QStringLiteral("005") << QStringLiteral("待处理") << QString()
                                                     << QString() << QString();
    // 006 has every right except 验收 and 质量管理, so the refusal names 验收.
    QTest::newRow("operator without the right") << QString() << QStringLiteral("006") << QStringLiteral("合格")
                                                << QStringLiteral("10") << QString()
                                                << QStringLiteral("您没有“验收”权限，不能进行此操作！");
    // Either right on its own lets 006 inspect: 验收 here, 质量管理 in the next row.
    QTest::newRow("operator with 验收") << QStringLiteral("update x_czyqx set yx='Y' where py='006' and qx='验收'")
                                        << QStringLiteral("006") << QStringLiteral("合格") << QStringLiteral("10") << QString()
                                        << QString();
    QTest::newRow("operator with 质量管理") << QStringLiteral("update x_czyqx set yx='Y' where py='006' and qx='质量管理'")
                                            << QStringLiteral("006") << QStringLiteral("合格") << QStringLiteral("10") << QString()
                                            << QString();
}

void TestInspection::signedAndDatedWithinReason_data()
{
    QTest::addColumn<QString>("inspector");
    QTest::addColumn<QString>("signature"); // the password typed for the inspector
    QTest::addColumn<int>("dayOffset"); // the inspection's date from today; the bill is today's
    QTest::addColumn<QString>("refusal"); // empty: recorded; %1 the date
    const QString what = QStringLiteral("入库单%1 %2 %3 批号P001").arg(kInbound, kProduct, kSpec);
    // The "%1" passed as the second argument puts a %1 back into the text, which the test fills
    // with the date it tried.
    const QString outside = QStringLiteral("%1的验收日期%2应在入库日期%3和今天之间！").arg(what, QStringLiteral("%1"), today());
    const QString badSignature = QStringLiteral("验收人（编号006）的密码不对，验收没有保存。");
    QTest::newRow("the operator, today") << "005" << "" << 0 << "";
    QTest::newRow("another with their password") << "006" << "zhijian6" << 0 << "";
    QTest::newRow("another, wrong password") << "006" << "zhijian5" << 0 << badSignature;
    // Choosing another inspector without typing their password is refused the same way as a wrong
    // password.
    QTest::newRow("another, picked only") << "006" << "" << 0 << badSignature;
    // The bill is dated today, so yesterday falls before its arrival and tomorrow after today;
    // both are outside the allowed range.
    QTest::newRow("before the goods arrived") << "005" << "" << -1 << outside;
    QTest::newRow("tomorrow") << "005" << "" << 1 << outside;
}

void TestInspection::signedAndDatedWithinReason()
{
    QFETCH(QString, inspector);
    QFETCH(QString, signature);
    QFETCH(int, dayOffset);
    QFETCH(QString, refusal);
    World w;
    QVERIFY(w.t.ok());
    // 006, the quality clerk, may inspect; 005 enters it.
    w.t.dm()
        .statement(QStringLiteral("insert into zgxxb (zgxm, py, mm, bz) values ('王质检', '006', :mm, '质量')"))
        .bind(QStringLiteral("mm"), PasswordHash::make(QStringLiteral("zhijian6"), 1000))
        .run();
    // Grants 006 only the inspection right, which is enough to sign.
    OperatorRights::set(w.t.dm(), QStringLiteral("006"), { OperatorRights::Right::Inspection });
    Inspection::Result r = w.result(w.recordOf(kInbound), QStringLiteral("合格"), QStringLiteral("10"));
    r.inspector = inspector;
    r.signature = signature;
    const QString date = TextConv::dateText(QDate::currentDate().addDays(dayOffset));
    r.date = date;
    // A snapshot taken before the attempt: a refusal must leave x_ysjl exactly as it was.
    const QString before = w.t.joined(QStringLiteral("select jl, ysrbh, lrrbh from x_ysjl"));
    if (!refusal.isEmpty()) {
        try {
            Inspection::record(w.t.dm(), { r });
            QFAIL("recorded");
        } catch (const QuvoError &e) {
            QCOMPARE(e.message(), refusal.arg(date));
        }
        QCOMPARE(w.t.joined(QStringLiteral("select jl, ysrbh, lrrbh from x_ysjl")), before);
        return;
    }
    Inspection::record(w.t.dm(), { r });
    // Who signed and who entered it.
    QCOMPARE(w.t.joined(QStringLiteral("select jl, ysr, ysrbh, lrrbh from x_ysjl")),
        inspector == QLatin1String("005") ? QStringLiteral("合格/系统管理员/005/005") : QStringLiteral("合格/王质检/006/005"));
}

void TestInspection::dutiesSeparatedWhenTheShopAsks_data()
{
    QTest::addColumn<bool>("separated"); // "质量审核与操作分离" in the books
    QTest::addColumn<QString>("inspector"); // who inspects the inbound bill 005 saved
    QTest::addColumn<QString>("refusal"); // empty: recorded
    // World's save was made by 005, so 005 inspecting its own bill is refused once the option is
    // on.
    const QString own = QStringLiteral("质量审核与操作分离：入库单%1是验收人系统管理员保存的，须由另一人验收。").arg(kInbound);
    QTest::newRow("off: the saver inspects") << false << "005" << "";
    QTest::newRow("on: the saver inspects") << true << "005" << own;
    QTest::newRow("on: another inspects") << true << "006" << "";
}

void TestInspection::dutiesSeparatedWhenTheShopAsks()
{
    QFETCH(bool, separated);
    QFETCH(QString, inspector);
    QFETCH(QString, refusal);
    World w; // 005 saved the inbound bill
    QVERIFY(w.t.ok());
    TDemoDM &dm = w.t.dm();
    w.t.dm()
        .statement(QStringLiteral("insert into zgxxb (zgxm, py, mm, bz) values ('王质检', '006', :mm, '质量')"))
        .bind(QStringLiteral("mm"), PasswordHash::make(QStringLiteral("zhijian6"), 1000))
        .run();
    OperatorRights::set(dm, QStringLiteral("006"), { OperatorRights::Right::Inspection });
    // The settings are loaded into global before one of them is changed; the change is given a
    // reason.
    BookSettings::load(dm, w.global);
    if (separated)
        BookSettings::change(dm, w.global, QStringLiteral("strzlfl"), QStringLiteral("Y"), QStringLiteral("药监要求"));
    Inspection::Result r = w.result(w.recordOf(kInbound), QStringLiteral("合格"), QStringLiteral("10"));
    r.inspector = inspector;
    r.signature = QStringLiteral("zhijian6");
    if (refusal.isEmpty()) {
        Inspection::record(dm, { r });
        QCOMPARE(w.t.scalar(QStringLiteral("select ysrbh from x_ysjl")), inspector);
    } else {
        try {
            Inspection::record(dm, { r });
            QFAIL("recorded");
        } catch (const QuvoError &e) {
            QCOMPARE(e.message(), refusal);
        }
        // A refused inspection leaves the conclusion empty.
        QCOMPARE(w.t.scalar(QStringLiteral("select jl from x_ysjl")), QString());
    }
    // The review of a sale: its saver may review it only with the option off.
    QVERIFY(w.t.exec(QStringLiteral("insert into x_djhzb (djh, djlx, drq, khmc) values ('%1', '出库单', '%2', '%3')")
                         .arg(kOutbound, today(), kCustomer)));
    QVERIFY(w.t.exec(QStringLiteral("insert into x_djmxb (iid, djh, djlx, drq, khmc, spmc, xhgg, sl) values "
                                    "(9001, '%1', '出库单', '%2', '%3', '%4', '%5', 2)")
                         .arg(kOutbound, today(), kCustomer, kProduct, kSpec)));
    OperationLog::append(dm, OperationLog::kNewBill, kOutbound, QStringLiteral("出库单"));
    const DispatchReview::Review review { kOutbound, today(), DispatchReview::kPassed, QString() };
    if (separated)
        QVERIFY_THROWS_EXCEPTION(QuvoError, DispatchReview::record(dm, review));
    else
        DispatchReview::record(dm, review);
    // The review lands in x_ckfh only when separation is off; with it on, the saver's own review
    // throws and nothing is written.
    QCOMPARE(w.t.scalar(QStringLiteral("select count(*) from x_ckfh")), separated ? QStringLiteral("0") : QStringLiteral("1"));
}

void TestInspection::reviewDatedWithinReason_data()
{
    QTest::addColumn<int>("dayOffset"); // the review's date from today; the bill is today's
    QTest::addColumn<bool>("recorded");
    QTest::newRow("today") << 0 << true;
    QTest::newRow("before the bill") << -1 << false;
    QTest::newRow("tomorrow") << 1 << false;
}

// World(false) leaves no inbound bill, because the review only needs the sale bill inserted below.
void TestInspection::reviewDatedWithinReason()
{
    QFETCH(int, dayOffset);
    QFETCH(bool, recorded);
    World w(false);
    QVERIFY(w.t.ok());
    // The sale bill is dated today, so the allowed review dates run from today to today.
    QVERIFY(w.t.exec(QStringLiteral("insert into x_djhzb (djh, djlx, drq, khmc) values ('%1', '出库单', '%2', '%3')")
                         .arg(kOutbound, today(), kCustomer)));
    QVERIFY(w.t.exec(QStringLiteral("insert into x_djmxb (djh, djlx, drq, khmc, spmc, xhgg, sl) values "
                                    "('%1', '出库单', '%2', '%3', '%4', '%5', 2)")
                         .arg(kOutbound, today(), kCustomer, kProduct, kSpec)));
    const QString date = TextConv::dateText(QDate::currentDate().addDays(dayOffset));
    const DispatchReview::Review review { kOutbound, date, DispatchReview::kPassed, QString() };
    if (recorded) {
        DispatchReview::record(w.t.dm(), review);
    } else {
        try {
            DispatchReview::record(w.t.dm(), review);
            QFAIL("recorded");
        } catch (const QuvoError &e) {
            // The refusal names the tried date and the bill's date, which here is always today.
            QCOMPARE(e.message(), QStringLiteral("复核日期%1应在单据日期%2和今天之间！").arg(date, today()));
        }
    }
    QCOMPARE(w.t.scalar(QStringLiteral("select count(*) from x_ckfh")), recorded ? QStringLiteral("1") : QStringLiteral("0"));
}

void TestInspection::billDatedOtherThanTodayTakesAReason_data()
{
    QTest::addColumn<int>("dayOffset");
    // Cancelling is modelled as an empty reason, which the asker below turns into nullopt.
    QTest::addColumn<QString>("reason"); // empty: the question cancelled
    // "-" marks a bill that is saved but whose log entry must not mention the date at all.
    QTest::addColumn<QString>("logged"); // what the entry says of the date; empty: nothing saved
    const QString yesterday = TextConv::dateText(QDate::currentDate().addDays(-1));
    QTest::newRow("yesterday's, with a reason") << -1 << "补录昨天到货" << QStringLiteral("单据日期%1（不是当天，原因：补录昨天到货）").arg(yesterday);
    QTest::newRow("yesterday's, cancelled") << -1 << "" << "";
    QTest::newRow("today's, nothing asked") << 0 << "" << "-";
}

void TestInspection::billDatedOtherThanTodayTakesAReason()
{
    QFETCH(int, dayOffset);
    QFETCH(QString, reason);
    QFETCH(QString, logged);
    World w(false);
    QVERIFY(w.t.ok());
    int asked = 0;
    // The asker counts its calls and cancels by returning nullopt when the row has no reason.
    w.bills.setDateReasonAsker([&](const QString &, const QString &) -> std::optional<QString> {
        ++asked;
        if (reason.isEmpty())
            return std::nullopt;
        return reason;
    });
    BillHeader h = w.header(false, kInbound);
    h.date = TextConv::dateText(QDate::currentDate().addDays(dayOffset));
    LineFields f = World::line(QStringLiteral("10"));
    QVERIFY(w.draft.confirmLine(h, f));
    w.prompter.expectAsk(kSaveInbound, true);
    // Save succeeds exactly when the row expects something logged; a cancelled question leaves the
    // bill unsaved.
    QCOMPARE(w.bills.save(h), !logged.isEmpty());
    QVERIFY2(w.prompter.done(), qPrintable(w.prompter.report()));
    // Only a date other than today asks for a reason; today's bill asks nothing.
    QCOMPARE(asked, dayOffset == 0 ? 0 : 1);
    if (logged.isEmpty()) {
        QCOMPARE(w.t.scalar(QStringLiteral("select count(*) from x_djhzb")), QStringLiteral("0"));
        return;
    }
    // The reason, when given, is written into the save's log entry together with the bill's date.
    const QString entry = w.t.scalar(QStringLiteral("select nr from x_czrz where dz='保存新单据'"));
    if (logged == QLatin1String("-"))
        QVERIFY2(!entry.contains(QStringLiteral("单据日期")), qPrintable(entry));
    else
        QVERIFY2(entry.contains(logged), qPrintable(entry));
}

void TestInspection::inspectionRules()
{
    QFETCH(QString, setup);
    QFETCH(QString, operatorNumber);
    QFETCH(QString, conclusion);
    QFETCH(QString, accepted);
    QFETCH(QString, arrivalTemperature);
    QFETCH(QString, refusal);
    World w;
    QVERIFY(w.t.ok());
    TDemoDM &dm = w.t.dm();
    // 006 may do everything but inspect.
    QVERIFY(w.t.exec(QStringLiteral("insert into zgxxb (zgxm, py, mm, bz) values ('李四', '006', 'x', '经手人')")));
    // All rights except the two that allow inspection, so 006 can be refused for this reason
    // alone.
    QList<OperatorRights::Right> rights = OperatorRights::all();
    rights.removeAll(OperatorRights::Right::Quality);
    rights.removeAll(OperatorRights::Right::Inspection);
    OperatorRights::set(dm, QStringLiteral("006"), rights);
    if (!setup.isEmpty())
        QVERIFY(w.t.exec(setup));
    // The operator is switched only after setup, and the name given is the one expected in ysr on
    // success.
    dm.setOperator(operatorNumber, operatorNumber == QStringLiteral("005") ? QStringLiteral("系统管理员") : QStringLiteral("李四"));

    Inspection::Result r = w.result(w.recordOf(kInbound), conclusion, accepted);
    r.inspector = operatorNumber;
    // The transport is always filled in, so the cold-chain rows differ only in arrival temperature
    // and conclusion.
    r.transport = QStringLiteral("冷藏车");
    r.arrivalTemperature = arrivalTemperature;
    // The log count before the attempt: a success adds one 到货验收 entry, and a refusal adds none.
    const int logged = w.t.scalar(QStringLiteral("select count(*) from x_czrz where dz='到货验收'")).toInt();
    QString said;
    try {
        Inspection::record(dm, { r });
    } catch (const QuvoError &e) {
        said = e.message();
    }
    QCOMPARE(said, refusal);
    QCOMPARE(w.t.scalar(QStringLiteral("select jl from x_ysjl")), refusal.isEmpty() ? conclusion : QString());
    QCOMPARE(w.t.scalar(QStringLiteral("select count(*) from x_czrz where dz='到货验收'")).toInt(), logged + (refusal.isEmpty() ? 1 : 0));
    // The quantity stays held as 待验收 when the conclusion is undecided or the attempt is refused.
    // Accepting 10 of 10 releases it all.
    const QString held = conclusion == QStringLiteral("待处理") || !refusal.isEmpty() ? QStringLiteral("%1/待验收/10.0").arg(kInbound)
                                                                                    : QString();
    QCOMPARE(w.held(), held);
    if (refusal.isEmpty()) {
        QCOMPARE(w.t.joined(QStringLiteral("select ysr, ysrbh, ysrq from x_ysjl")),
            QStringLiteral("%1/%2/%3").arg(operatorNumber == QStringLiteral("005") ? QStringLiteral("系统管理员") : QStringLiteral("李四"),
                operatorNumber, today()));
        // Concluded: not again.
        if (conclusion != QStringLiteral("待处理")) {
            QVERIFY_THROWS_EXCEPTION(QuvoError, Inspection::record(dm, { r }));
            QCOMPARE(w.t.scalar(QStringLiteral("select count(*) from x_czrz where dz='到货验收'")).toInt(), logged + 1);
        }
    }
}

// A record stands while its line does: a changed line is inspected again, its
// old record kept and set aside; a deleted bill's records are kept, nothing
// of them kept from sale. Each logged.
void TestInspection::recordsOutliveResaveAndDeletion()
{
    World w;
    QVERIFY(w.t.ok());
    // A re-save or delete with the records on asks for a reason, and this is the answer it gets.
    w.reason = QStringLiteral("供货单位补发");
    // A second line, then both inspected.
    w.newDraft();
    // Loads the saved bill's lines into the draft, so adding P002 and saving re-saves the same
    // bill number.
    w.bills.copyToDraft(kInbound);
    LineFields second = World::line(QStringLiteral("5"), QStringLiteral("P002"));
    QVERIFY(w.draft.confirmLine(w.header(false, kInbound), second));
    w.prompter.expectAsk(kSaveInbound, true);
    QVERIFY(w.bills.save(w.header(false, kInbound)));
    // The replace turns "…/待验收/15.0" into "…/待验收/10.0;…/待验收/5.0", one held row per line.
    QCOMPARE(w.held(), QStringLiteral("%1/待验收/15.0").arg(kInbound).replace(QStringLiteral("15.0"), QStringLiteral("10.0;%1/待验收/5.0").arg(kInbound)));
    const qint64 first = w.recordOf(kInbound);
    const qint64 other = w.t.scalar(QStringLiteral("select iid from x_ysjl where ph='P002'")).toLongLong();
    // Accepting 8 of P001's 10 and all 5 of P002 leaves only P001's 2 held, as 不合格.
    Inspection::record(w.t.dm(), { w.result(first, QStringLiteral("合格"), QStringLiteral("8")), w.result(other, QStringLiteral("合格"), QStringLiteral("5")) });
    QCOMPARE(w.held(), QStringLiteral("%1/不合格/2.0").arg(kInbound));

    // Re-saved with the first line's quantity changed: its record set aside and a new one to inspect; the other kept.
    QVERIFY(w.t.exec(QStringLiteral("update x_djmxlsb set sl=12, je=12 where ph='P001'")));
    w.prompter.expectAsk(kSaveInbound, true);
    QVERIFY(w.bills.save(w.header(false, kInbound)));
    // The old P001 record is kept, marked kSetAsideByChange, and P002's record is untouched. A new
    // P001 record with 12 arrived and nothing accepted is added.
    QCOMPARE(w.t.joined(QStringLiteral("select ph, dhsl, hgsl, jl, zt from x_ysjl order by iid")),
        QStringLiteral("P001/10.0/8.0/合格/%1;P002/5.0/5.0/合格/;P001/12.0/0.0//").arg(Inspection::kSetAsideByChange));
    // The 2 that were rejected are no longer held, because their record was set aside; the new 12
    // await inspection.
    QCOMPARE(w.held(), QStringLiteral("%1/待验收/12.0").arg(kInbound));
    const QString resaved = w.t.scalar(QStringLiteral("select nr from x_czrz where dz='修改单据' order by xh desc"));
    QVERIFY2(resaved.contains(QStringLiteral("修改原因：供货单位补发")), qPrintable(resaved));
    // The re-save log lists each record set aside, with its conclusion, accepted quantity,
    // inspector and date.
    QVERIFY2(resaved.contains(QStringLiteral("验收记录作废：入库单%1 %2 %3 批号P001（合格，验收合格数量8，验收人系统管理员，%4）")
                                  .arg(kInbound, kProduct, kSpec, today())),
        qPrintable(resaved));

    // Deleted with the records on, the bill is voided: every record kept and set aside, the one never
    // inspected too, nothing kept from sale.
    w.reason = QStringLiteral("重复录入");
    w.prompter.expectAsk(QStringLiteral("您选择的是入库单，确定要删除整张单据吗？"), true);
    QVERIFY(w.bills.deleteBill(false));
    QVERIFY2(w.prompter.done(), qPrintable(w.prompter.report()));
    // The record already set aside keeps its change mark, while the live P002 record and the
    // never-inspected P001 record both get the void mark.
    QCOMPARE(w.t.joined(QStringLiteral("select ph, jl, zt from x_ysjl order by iid")),
        QStringLiteral("P001/合格/%1;P002/合格/%2;P001//%2").arg(Inspection::kSetAsideByChange, Inspection::kSetAsideByVoid));
    QCOMPARE(w.held(), QString());
    const QString deleted = w.t.scalar(QStringLiteral("select nr from x_czrz where dz='作废单据' order by xh desc"));
    QVERIFY2(deleted.contains(QStringLiteral("作废原因：重复录入")), qPrintable(deleted));
    QVERIFY2(deleted.contains(QStringLiteral("验收记录作废：入库单%1 %2 %3 批号P002").arg(kInbound, kProduct, kSpec)), qPrintable(deleted));
    // A set-aside inspected record and a never-inspected line are logged under different headings.
    QVERIFY2(deleted.contains(QStringLiteral("待验收行作废：入库单%1 %2 %3 批号P001").arg(kInbound, kProduct, kSpec)), qPrintable(deleted));
}

void TestInspection::reasonForChanges_data()
{
    QTest::addColumn<bool>("on");
    QTest::addColumn<bool>("deleting");
    QTest::addColumn<QString>("answer"); // "-": cancelled
    QTest::addColumn<bool>("done");

    for (const bool deleting : { false, true }) {
        const char *what = deleting ? "delete" : "re-save";
        // With the records off, no question is asked, and the change goes through.
        QTest::addRow("%s, off: not asked", what) << false << deleting << QStringLiteral("-") << true;
        QTest::addRow("%s, on: given", what) << true << deleting << QStringLiteral("数量录错") << true;
        QTest::addRow("%s, on: cancelled", what) << true << deleting << QStringLiteral("-") << false;
        // An answer of only spaces counts as empty and is refused with a warning.
        QTest::addRow("%s, on: empty", what) << true << deleting << QStringLiteral("  ") << false;
    }
}

void TestInspection::reasonForChanges()
{
    QFETCH(bool, on);
    QFETCH(bool, deleting);
    QFETCH(QString, answer);
    QFETCH(bool, done);
    World w(false);
    QVERIFY(w.t.ok());
    // Overrides World's default so each row chooses whether reasons are required.
    w.global.strgspjl = on ? QStringLiteral("Y") : QStringLiteral("N");
    // There is no inbound bill, so nothing is held and the stock check is off; a sale of 2 saves.
    QVERIFY(w.saveBill(true, kOutbound, QStringLiteral("2")));
    QCOMPARE(w.reasonsAsked, 0); // a new bill needs none
    // "-" in the row stands for a cancelled question, given to the asker as nullopt.
    w.reason = answer == QStringLiteral("-") ? std::nullopt : std::optional<QString>(answer);
    // With the records on a saved bill is voided rather than deleted.
    const QString action = deleting ? (on ? QStringLiteral("作废单据") : QStringLiteral("删除单据")) : QStringLiteral("修改单据");
    // Only a blank answer with the records on produces a warning; a cancelled question fails
    // quietly.
    const bool refusedEmpty = on && answer != QStringLiteral("-") && answer.trimmed().isEmpty();
    if (deleting) {
        // The deletion prompt for a sale is matched exactly as written, including its punctuation.
        w.prompter.expectAsk(QStringLiteral("您选择的是出库单,确定要删除整张单据吗？"), true);
        if (refusedEmpty)
            w.prompter.expectWarn(QStringLiteral("请填写删除原因！"));
        QCOMPARE(w.bills.deleteBill(true), done);
    } else {
        // Changes the draft from 2 to 3, so a successful re-save shows 3 and a refused one still
        // shows 2.
        QVERIFY(w.t.exec(QStringLiteral("update x_djmxlsb set sl=3, je=3")));
        w.prompter.expectAsk(kSaveOutbound, true);
        if (refusedEmpty)
            w.prompter.expectWarn(QStringLiteral("请填写修改原因！"));
        QCOMPARE(w.bills.save(w.header(true, kOutbound)), done);
    }
    QVERIFY2(w.prompter.done(), qPrintable(w.prompter.report()));
    // The question is asked once whenever the records are on, whether the answer is given,
    // cancelled or blank.
    QCOMPARE(w.reasonsAsked, on ? 1 : 0);
    QCOMPARE(w.t.scalar(QStringLiteral("select count(*) from x_czrz where dz='%1'").arg(action)).toInt(), done ? 1 : 0);
    // Cancelled: the bill as it was.
    const QString quantity = w.t.scalar(QStringLiteral("select zsl from x_djhzb"));
    if (done && deleting)
        QCOMPARE(quantity, QStringLiteral("<no row>"));
    else
        QCOMPARE(quantity.toDouble(), done ? 3.0 : 2.0);
    if (done && on) {
        // The bill's history: the log filtered by its number shows the reason.
        const QString entry = w.t.scalar(QStringLiteral("select nr from x_czrz where djh='%1' and dz='%2'").arg(kOutbound, action));
        QVERIFY2(entry.contains((deleting ? QStringLiteral("作废原因：") : QStringLiteral("修改原因：")) + answer), qPrintable(entry));
    }
}

// The fields of an acceptance record, from two inbound bills (one cold-chain
// product with its registration number), filtered as the window filters.
void TestInspection::recordFieldsAgainstBills()
{
    World w;
    QVERIFY(w.t.ok());
    // Registers the product as cold chain with its registration number; both records below show
    // that number through the join.
    QVERIFY(w.t.exec(QStringLiteral("insert into x_cpzz (spmc, xhgg, zczh, ccyq) values ('%1', '%2', '赣械注准20153150001', '冷藏')")
                         .arg(kProduct, kSpec)));
    // A second inbound bill of 4 in batch P003; it is new, so no reason is asked.
    QVERIFY(w.saveBill(false, QStringLiteral("20261201000003"), QStringLiteral("4"), QStringLiteral("P003")));
    Inspection::Result cold = w.result(w.recordOf(kInbound), QStringLiteral("合格"), QStringLiteral("9"));
    cold.transport = QStringLiteral("冷藏车");
    cold.startTemperature = QStringLiteral("3℃");
    cold.arrivalTemperature = QStringLiteral("5℃");
    cold.transportRecord = QStringLiteral("温度记录仪全程2-8℃");
    // No accepted quantity on a rejection reads back as 0 in hgsl.
    Inspection::Result rejected = w.result(w.recordOf(QStringLiteral("20261201000003")), QStringLiteral("不合格"), QString());
    rejected.transport = QStringLiteral("冷藏箱");
    rejected.arrivalTemperature = QStringLiteral("12℃");
    Inspection::record(w.t.dm(), { cold, rejected });

    const QString columns = QStringLiteral("spmc,xhgg,zczh,sccj,khmc,ph,scrq,yxrq,dhsl,hgsl,jl,ysr,ysrq,ysfs,qywd,dhwd,ysjlnr,djh");
    // Opens the named query on the test database's connection with the given filter. It reads each
    // listed column by name, joining the cells with '/' and the rows with ';'.
    const auto rows = [&](const Inspection::Filter &f) {
        NamedQuery q(QStringLiteral("qysjl"));
        q.setConnectionName(w.t.dm().db().connectionName());
        Inspection::openRecords(q, f);
        QStringList out;
        for (int r = 0; r < q.count(); ++r) {
            QStringList cells;
            for (const QString &c : columns.split(QLatin1Char(',')))
                cells << q.text(r, c);
            out << cells.join(QLatin1Char('/'));
        }
        return out.join(QLatin1Char(';'));
    };
    const QString first = QStringLiteral("%1/%2/赣械注准20153150001/江西洪达医疗器械集团有限公司/%3/P001/2026-01-01/2099-12-31/10/9/合格/"
                                         "系统管理员/%4/冷藏车/3℃/5℃/温度记录仪全程2-8℃/%5")
                              .arg(kProduct, kSpec, kSupplier, today(), kInbound);
    // No start temperature or transport record was given, so those cells are empty and show as
    // adjacent slashes.
    const QString second = QStringLiteral("%1/%2/赣械注准20153150001/江西洪达医疗器械集团有限公司/%3/P003/2026-01-01/2099-12-31/4/0/不合格/"
                                          "系统管理员/%4/冷藏箱//12℃//20261201000003")
                               .arg(kProduct, kSpec, kSupplier, today());
    Inspection::Filter all;
    QCOMPARE(rows(all), first + QLatin1Char(';') + second);
    Inspection::Filter byBatch;
    // "P00" matches both P001 and P003, so the batch filter matches on part of the batch, not only
    // on the whole of it.
    byBatch.batch = QStringLiteral("P00");
    QCOMPARE(rows(byBatch), first + QLatin1Char(';') + second);
    byBatch.batch = QStringLiteral("P003");
    QCOMPARE(rows(byBatch), second);
    Inspection::Filter bySupplier;
    bySupplier.supplier = QStringLiteral("别家");
    QCOMPARE(rows(bySupplier), QString());
    Inspection::Filter byDate;
    // No record is dated from tomorrow onward, so the list is empty.
    byDate.from = TextConv::dateText(QDate::currentDate().addDays(1));
    QCOMPARE(rows(byDate), QString());
    byDate.from = today();
    byDate.to = today();
    // The first three characters of the product name still match both records.
    byDate.product = kProduct.left(3);
    QCOMPARE(rows(byDate), first + QLatin1Char(';') + second);
    // Nothing left to inspect.
    NamedQuery awaiting(QStringLiteral("qdys"));
    awaiting.setConnectionName(w.t.dm().db().connectionName());
    // Both lines now have a conclusion, so the awaiting list finds nothing.
    Inspection::openAwaiting(awaiting, all);
    QCOMPARE(awaiting.count(), 0);
}

void TestInspection::olderFileUpgraded()
{
    TestDatabase t;
    QVERIFY(t.ok());
    // The version before: no inspection tables, no right "验收"; operators 006
    // with "质量管理" and 007 without, an inbound bill.
    QVERIFY(t.exec(QStringLiteral("drop table x_ysjl")));
    QVERIFY(t.exec(QStringLiteral("drop table x_bksl")));
    QVERIFY(t.exec(QStringLiteral("insert into zgxxb (zgxm, py, mm, bz) values ('李四', '006', 'x', ''), ('王五', '007', 'x', '')")));
    QVERIFY(t.exec(QStringLiteral("insert into x_czyqx (py, qx, yx) values ('006', '质量管理', 'Y'), ('007', '质量管理', 'N'), "
                                  "('006', '查看进价', 'Y'), ('007', '查看进价', 'Y')")));
    QVERIFY(t.exec(QStringLiteral("insert into x_djhzb (djh, khmc, djlx, zje) values ('%1', '%2', '入库单', 12.5)").arg(kInbound, kSupplier)));
    // The schema version just before the one named, which must exist; recordVersion returns the
    // statements that stamp the database as that version.
    const int before = SchemaUpgrades::versionBringing("验收记录与修改原因") - 1;
    QVERIFY(before > 0);
    for (const QString &sql : SchemaUpgrades::recordVersion(SqlDialect::engineOf(t.dm().db()), before, false))
        QVERIFY(t.exec(sql));
    // Reopening runs the pending upgrades, which must bring the database to the current version.
    QVERIFY(t.dm().reopen());
    QCOMPARE(SchemaUpgrades::versionOf(t.dm().db()), SchemaUpgrades::currentVersion());
    // The bill saved before the upgrade survives unchanged.
    QCOMPARE(t.joined(QStringLiteral("select djh, zje from x_djhzb")), QStringLiteral("%1/12.5").arg(kInbound));
    // The new 验收 right is taken from each operator's 质量管理 right: 006 had Y and gets Y, 007 had N
    // and gets N.
    QCOMPARE(t.joined(QStringLiteral("select py, yx from x_czyqx where qx='验收' order by py")), QStringLiteral("006/Y;007/N"));
    TDemoDM &dm = t.dm();
    QVERIFY(OperatorRights::has(dm, QStringLiteral("005"), OperatorRights::Right::Inspection));
    QVERIFY(OperatorRights::has(dm, QStringLiteral("006"), OperatorRights::Right::Inspection));
    QVERIFY(!OperatorRights::has(dm, QStringLiteral("007"), OperatorRights::Right::Inspection));
    // Other rights are left untouched by the upgrade.
    QVERIFY(OperatorRights::has(dm, QStringLiteral("007"), OperatorRights::Right::PurchasePrices));
    // The new tables work as on a new database.
    QVERIFY(t.exec(QStringLiteral("insert into x_ysjl (djh, mxid, dhsl) values ('%1', 1, 3)").arg(kInbound)));
    QVERIFY(t.exec(QStringLiteral("insert into x_bksl (djh, mxid, lb, sl) values ('%1', 1, '待验收', 3)").arg(kInbound)));
    QCOMPARE(t.joined(QStringLiteral("select y.djh, y.jl, b.lb, b.sl from x_ysjl y join x_bksl b on b.mxid=y.mxid")),
        QStringLiteral("%1//待验收/3.0").arg(kInbound));
}

// Two workstations inspect the same line: the other holds the record (its
// inspection under way); this one waits for it, then is refused instead of
// writing over it.
void TestInspection::secondInspectorWaitsAndIsRefused()
{
    // Needs a server database, where a second connection can hold row locks while this one waits.
    if (!TestDatabase::onServer())
        QSKIP("one computer: SQLite writes one transaction at a time");
    World w;
    QVERIFY(w.t.ok());
    const qint64 id = w.recordOf(kInbound);
    // Another connection applies a rejection by 李四 to the same record and its held row, and keeps
    // the transaction open.
    LockHolder other(w.t,
        { QStringLiteral("update x_ysjl set jl='不合格', ysr='李四', ysrbh='006' where iid=%1").arg(id),
            QStringLiteral("update x_bksl set lb='不合格' where mxid=(select mxid from x_ysjl where iid=%1)").arg(id) });
    QVERIFY(other.holding());
    QString said;
    try {
        // Blocks on the locked rows until the other side commits, then finds the record already
        // concluded and throws.
        Inspection::record(w.t.dm(), { w.result(id, QStringLiteral("合格"), QStringLiteral("10")) });
    } catch (const QuvoError &e) {
        said = e.message();
    }
    QVERIFY(other.sawWaitingThenCommitted());
    QCOMPARE(said, QStringLiteral("入库单%1 %2 %3 批号P001已被验收或单据已修改，本次验收没有保存，请重新查询。").arg(kInbound, kProduct, kSpec));
    // The other workstation's rejection stands; this acceptance wrote nothing over it.
    QCOMPARE(w.t.joined(QStringLiteral("select jl, ysr from x_ysjl")), QStringLiteral("不合格/李四"));
    QCOMPARE(w.held(), QStringLiteral("%1/不合格/10.0").arg(kInbound));
    // Nor is the rejected quantity sold.
    w.newDraft();
    LineFields f = World::line(QStringLiteral("1"));
    w.prompter.expectWarn(heldRefusal(10, QStringLiteral("入库单%1不合格10").arg(kInbound), 0));
    QVERIFY(!w.draft.confirmLine(w.header(true, kOutbound), f));
    QVERIFY2(w.prompter.done(), qPrintable(w.prompter.report()));
}

// The entry page opens the inspection after an inbound save and asks the
// reason of a deletion; the dialogs and the two lists as a user sees them
// (QUVO_SHOTS: pictures for the guide), each fitting a 1366×768 screen.
void TestInspection::windowsAsAUserSeesThem()
{
    World w(false);
    QVERIFY(w.t.ok());
    TDemoDM &dm = w.t.dm();
    QVERIFY(w.t.exec(QStringLiteral("insert into x_cpzz (spmc, xhgg, zczh, ccyq) values ('%1', '%2', '赣械注准20153150001', '冷藏')")
                         .arg(kProduct, kSpec)));
    // When set, QUVO_SHOTS is the directory where the pictures are saved; when empty, only the
    // sizes are checked.
    const QString shots = qEnvironmentVariable("QUVO_SHOTS");
    const QSize screen(1366, 768);
    // Each window must fit within 1366 wide and 768 − 60 = 708 high. It is shown and grabbed to a
    // file only when a picture directory is given.
    auto shoot = [&](QWidget &widget, const char *file) {
        QVERIFY2(widget.width() <= screen.width() && widget.height() <= screen.height() - 60,
            qPrintable(QStringLiteral("%1: %2x%3").arg(widget.objectName()).arg(widget.width()).arg(widget.height())));
        if (!shots.isEmpty()) {
            widget.show();
            QVERIFY(QTest::qWaitForWindowExposed(&widget));
            widget.grab().save(QDir(shots).filePath(QLatin1String(file)));
        }
    };

    DialogScript dialogs;
    // While the scope lives, modal dialogs run through DialogScript. Each is passed to the handler
    // registered for its class name, and seen records which ones opened.
    SeamScope<ModalRunner> scope(&dialogs);
    BillEntryPage page(dm, w.global, w.prompter);
    page.resize(1366, 700);
    page.newBill();
    // Two lines on the page's draft, saved as an inbound bill.
    page.findChild<QRadioButton *>(QLatin1String(EntryFields::inbound))->click();
    page.findChild<QLineEdit *>(QLatin1String(EntryFields::party))->setText(kSupplier);
    page.findChild<QLineEdit *>(QLatin1String(EntryFields::paid))->setText(QStringLiteral("1"));
    // The page assigns a new bill number, which the later checks and messages use.
    const QString number = page.header().billNumber;
    for (const QString &batch : { QStringLiteral("P001"), QStringLiteral("P002") }) {
        LineFields f = World::line(QStringLiteral("10"), batch);
        QVERIFY(page.draft().confirmLine(page.header(), f));
    }
    // Runs when saving the inbound bill opens the inspection dialog, with one row per draft line.
    dialogs.handlers.insert(QStringLiteral("InspectionDialog"), [&](QDialog &d) {
        auto &dialog = static_cast<InspectionDialog &>(d);
        QTableWidget *table = dialog.table();
        QCOMPARE(table->rowCount(), 2);
        QCOMPARE(table->item(0, InspectionDialog::Arrived)->text(), QStringLiteral("10"));
        auto *inspector = dialog.findChild<QComboBox *>(QStringLiteral("cbInspector"));
        // The inspector defaults to the logged-in operator, 005.
        QCOMPARE(inspector->currentData().toString(), QStringLiteral("005"));
        // The 验收人 label must point at the inspector box, so keyboard focus through the label
        // reaches it.
        for (QLabel *label : dialog.findChildren<QLabel *>()) {
            if (label->text() == QStringLiteral("验收人"))
                QCOMPARE(label->buddy(), inspector);
        }
        dialog.resize(1240, 520);
        table->item(0, InspectionDialog::Transport)->setText(QStringLiteral("冷藏车"));
        table->item(0, InspectionDialog::StartTemp)->setText(QStringLiteral("3℃"));
        table->item(0, InspectionDialog::ArrivalTemp)->setText(QStringLiteral("5℃"));
        table->item(0, InspectionDialog::Record)->setText(QStringLiteral("温度记录仪全程2-8℃"));
        // Accepts 8 of row 0's 10; row 0 is cold chain, so transport and temperatures are filled
        // in first.
        table->item(0, InspectionDialog::Accepted)->setText(QStringLiteral("8"));
        dialog.conclusionOf(0)->setCurrentText(Inspection::kAccepted);
        shoot(dialog, "inspection-dialog.png");
        dialog.findChild<QPushButton *>(QStringLiteral("btnOk"))->click(); // the second line left 待验收
    });
    w.prompter.expectAsk(kSaveInbound, true);
    page.saveBill();
    QVERIFY2(w.prompter.done(), qPrintable(w.prompter.report()));
    QCOMPARE(dialogs.seen, QStringList { QStringLiteral("InspectionDialog") });
    // Only P001 is concluded; P002 keeps an empty conclusion and 0 accepted.
    QCOMPARE(w.t.joined(QStringLiteral("select ph, jl, hgsl from x_ysjl order by ph")), QStringLiteral("P001/合格/8.0;P002//0.0"));

    // The lists.
    {
        // The awaiting list shows only P002, the line left uninspected.
        InspectionRecordWindow awaiting(dm, w.prompter, InspectionRecordWindow::Kind::Awaiting);
        awaiting.resize(1280, 680);
        auto *grid = awaiting.findChild<QTableView *>(QStringLiteral("DBGrid1"));
        QCOMPARE(grid->model()->rowCount(), 1);
        shoot(awaiting, "inspection-awaiting.png");
        // "验收" on the chosen line: the rest of the bill inspected, the list empty.
        dialogs.handlers.insert(QStringLiteral("InspectionDialog"), [&](QDialog &d) {
            auto &dialog = static_cast<InspectionDialog &>(d);
            QCOMPARE(dialog.table()->rowCount(), 1);
            // Opened from the selected row, the dialog holds only the rest of that bill: the P002
            // line.
            QCOMPARE(dialog.table()->item(0, InspectionDialog::Batch)->text(), QStringLiteral("P002"));
            // Marks the line accepted, but leaves its cold-chain transport and temperature empty.
            dialog.findChild<QPushButton *>(QStringLiteral("btnAllAccepted"))->click();
            w.prompter.expectWarn(QStringLiteral("入库单%1 %2 %3 批号P002是冷链商品，请填写运输方式和到货温度！").arg(number, kProduct, kSpec));
            dialog.findChild<QPushButton *>(QStringLiteral("btnOk"))->click(); // refused, stays open
            // The refusal keeps the dialog open; it is not accepted.
            QCOMPARE(dialog.result(), int(QDialog::Rejected));
            dialog.table()->item(0, InspectionDialog::Transport)->setText(QStringLiteral("冷藏车"));
            dialog.table()->item(0, InspectionDialog::ArrivalTemp)->setText(QStringLiteral("6℃"));
            // With transport and arrival temperature filled in, this second OK records all 10 of
            // P002 as accepted.
            dialog.findChild<QPushButton *>(QStringLiteral("btnOk"))->click();
        });
        grid->selectRow(0);
        awaiting.findChild<QPushButton *>(QStringLiteral("btnInspect"))->click();
        QVERIFY2(w.prompter.done(), qPrintable(w.prompter.report()));
        QCOMPARE(grid->model()->rowCount(), 0);
        QCOMPARE(w.t.joined(QStringLiteral("select ph, jl, hgsl, dhwd from x_ysjl order by ph")),
            QStringLiteral("P001/合格/8.0/5℃;P002/合格/10.0/6℃"));
    }
    {
        InspectionRecordWindow records(dm, w.prompter, InspectionRecordWindow::Kind::Records);
        records.resize(1280, 680);
        auto *grid = records.findChild<QTableView *>(QStringLiteral("DBGrid1"));
        // The records window lists both concluded records.
        QCOMPARE(grid->model()->rowCount(), 2);
        QCOMPARE(gridTitles(grid).join(QLatin1Char(',')),
            QStringLiteral("名称,规格型号,注册证号,生产企业,供货单位,批号/序列号,生产日期,有效期,单位,到货数量,验收合格数量,结论,验收人,"
                           "验收日期,运输方式,启运温度,到货温度,运输记录,入库单号,状态"));
        QCOMPARE(grid->model()->index(0, 0).isValid(), true);
        shoot(records, "inspection-records.png");
    }

    // Deleting the bill on the page asks why.
    dialogs.handlers.insert(QStringLiteral("ChangeReasonDialog"), [&](QDialog &d) {
        auto *reason = d.findChild<QPlainTextEdit *>(QStringLiteral("edReason"));
        // Queued before the empty OK below, because pressing OK without a reason warns and keeps
        // the dialog open.
        w.prompter.expectWarn(QStringLiteral("请填写删除原因！"));
        d.findChild<QPushButton *>(QStringLiteral("btnOk"))->click(); // nothing typed: stays open
        QCOMPARE(d.result(), int(QDialog::Rejected));
        reason->insertPlainText(QStringLiteral("供货单位退货重开"));
        d.resize(460, 200);
        shoot(d, "change-reason.png");
        d.findChild<QPushButton *>(QStringLiteral("btnOk"))->click();
    });
    // Steps back to the bill just saved, so the deletion applies to it.
    page.stepBill(false); // back to the bill just saved
    QCOMPARE(page.header().billNumber, number);
    w.prompter.expectAsk(QStringLiteral("您选择的是入库单，确定要删除整张单据吗？"), true);
    page.deleteBill();
    QVERIFY2(w.prompter.done(), qPrintable(w.prompter.report()));
    QCOMPARE(w.t.scalar(QStringLiteral("select count(*) from x_djhzb where djh='%1'").arg(number)), QStringLiteral("0"));
    // With the records on, the deleted bill is moved to x_zfdjhzb rather than removed outright.
    QCOMPARE(w.t.scalar(QStringLiteral("select count(*) from x_zfdjhzb where djh='%1'").arg(number)), QStringLiteral("1"));
    const QString entry = w.t.scalar(QStringLiteral("select nr from x_czrz where djh='%1' and dz='作废单据'").arg(number));
    QVERIFY2(entry.contains(QStringLiteral("作废原因：供货单位退货重开")), qPrintable(entry));
}

// Supplies the main function that creates the application and runs every private slot of
// TestInspection.
QTEST_MAIN(TestInspection)
#include "test_inspection.moc"
