// The quality base data: licences, first-time approval, the checks at
// confirm and save, the licence list and the login warning.
#include "booksettings.h"
#include "changereasondialog.h"
#include "draftbill.h"
#include "masterdatapage.h"
#include "errors.h"
#include "expirymarker.h"
#include "imports.h"
#include "licencelist.h"
#include "licencelistwindow.h"
#include "lockholder.h"
#include "operationlog.h"
#include "operatorrights.h"
#include "programpaths.h"
#include "qualificationdialog.h"
#include "qualifications.h"
#include "qualitycheck.h"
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
#include "worksheetreader.h"

#include <QCheckBox>
#include <QDir>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

using Qualifications::Owner;

namespace {

// Exercises the quality controls on bills and base data against a small World: a TestDatabase
// holding an approved customer and supplier plus a class III product, all with licences running a
// year from the day the test runs. Most tests drive DraftBill::confirmLine then SavedBills::save,
// or Qualifications::read then save, then read the tables back through scalar and joined, whose
// columns come '/'-joined. Prompts are scripted on the ScriptedPrompter before the call that
// raises them and checked with done() after, so each expectWarn/expectAsk must follow the order in
// which the code prompts. Modal dialogs run through a SeamScope over ModalRunner, answered by
// DialogScript handlers keyed by dialog class name.
const QString kCustomer = QStringLiteral("仁和医院器械部");
const QString kSupplier = QStringLiteral("康健医疗器械公司");
const QString kProduct = QStringLiteral("一次性使用无菌注射器");
const QString kSpec = QStringLiteral("5ml");

// Today moved by offset days, written as TextConv date text, so every case stays relative to the
// day the test runs: day(-1) is yesterday, day(365) a year on.
QString day(int offset)
{
    return TextConv::dateText(QDate::currentDate().addDays(offset));
}

// A bill world: a customer and a supplier approved with licences valid a
// year, a class III product approved, registered for a year, in stock.
struct World {
    // Members are built in declaration order, so t, global and prompter exist before draft and
    // bills are built from them on the lines below; moving draft or bills above them would hand
    // over unbuilt members.
    TestDatabase t;
    TGlobal global { ProgramPaths::iniFile() };
    ScriptedPrompter prompter;
    DraftBill draft { t.dm(), global, prompter };
    SavedBills bills { t.dm(), global, prompter };

    World()
    {
        global.str_kc = QStringLiteral("N");
        global.strjyjg = QStringLiteral("N");
        // Operator 005 stays current unless a test switches; saves made under it record its name
        // in shr, as approvalNeedsItsLicences expects.
        t.dm().setOperator(QStringLiteral("005"), QStringLiteral("系统管理员"));
        // One x_dwzz row per kind, told apart only by bz, which is how the tests' update
        // statements pick the customer or the supplier; both get jylb 'II,III' and a licence
        // ending day(365).
        for (const auto &[name, kind] : { std::pair { kCustomer, QStringLiteral("客户") }, std::pair { kSupplier, QStringLiteral("供应商") } }) {
            t.exec(QStringLiteral("insert into x_dwzz (khmc, bz, yyzzyxq, jyxkz, jyxkzyxq, jylb, shzt) values "
                                  "('%1', '%2', '长期', '浙杭食药监械经营许20150001号', '%3', 'II,III', '已审核')")
                       .arg(name, kind, day(365)));
        }
        // The only x_cpzz row, keyed by kProduct and kSpec with gllb 'III'; line() carries the
        // same name, spec and approval number, so every line it builds refers to this product and
        // needs class III in the party's scope.
        t.exec(QStringLiteral("insert into x_cpzz (spmc, xhgg, zczh, zczyxq, gllb, shzt) values "
                              "('%1', '%2', '赣械注准20153150001', '%3', 'III', '已审核')")
                   .arg(kProduct, kSpec, day(365)));
    }

    // An outbound header names kCustomer and an inbound one kSupplier, so the party checks read
    // the customer row on outbound bills and the supplier row on inbound ones.
    BillHeader header(bool outbound) const
    {
        BillHeader h;
        h.date = day(0);
        h.billNumber = QStringLiteral("20261201000001");
        h.party = outbound ? kCustomer : kSupplier;
        h.handler = QStringLiteral("张三");
        h.paid = QStringLiteral("3");
        h.outbound = outbound;
        return h;
    }

    // The default expiry is far enough ahead that the batch-expiry check never fires unless a test
    // passes a past date; passing QString() gives a line with no expiry at all.
    static LineFields line(const QString &expiry = QStringLiteral("2099-12-31"))
    {
        LineFields f;
        f.spec = kSpec;
        f.name = kProduct;
        f.unit = QStringLiteral("支");
        f.price = QStringLiteral("1.5");
        f.quantity = QStringLiteral("2");
        f.amount = QStringLiteral("3");
        f.maker = QStringLiteral("江西洪达医疗器械集团有限公司");
        f.batch = QStringLiteral("P001");
        f.productionDate = QStringLiteral("2026-01-01");
        f.expiryDate = expiry;
        f.approval = QStringLiteral("赣械注准20153150001");
        return f;
    }

    // Rows in x_djmxlsb are the lines confirmLine has taken; a refused save leaves them there, as
    // refusedAtConfirmAndSave checks.
    int draftLines() { return t.scalar(QStringLiteral("select count(*) from x_djmxlsb")).toInt(); }
    // 006 李四, who has every right but "质量管理".
    bool addClerkWithoutQuality()
    {
        // Returns false instead of failing, so callers wrap it in QVERIFY; the clerk is granted
        // every right from OperatorRights::all() except Quality.
        if (!t.exec(QStringLiteral("insert into zgxxb (zgxm, py, mm, bz) values ('李四', '006', 'x', '经手人')")))
            return false;
        QList<OperatorRights::Right> others = OperatorRights::all();
        others.removeAll(OperatorRights::Right::Quality);
        OperatorRights::set(t.dm(), QStringLiteral("006"), others);
        return true;
    }
    // One x_djhzb row for each bill that save has kept.
    int savedBills() { return t.scalar(QStringLiteral("select count(*) from x_djhzb")).toInt(); }
};

} // namespace

// Each *_data slot fills a table whose rows run the slot of the same name once each.
class TestQuality : public QObject {
    Q_OBJECT
private slots:
    void refusedAtConfirmAndSave_data();
    void refusedAtConfirmAndSave();
    void expiredBatchRefusedOutrightWhenOn();
    void onlyQualityStaffChange();
    void approvalNeedsItsLicences_data();
    void approvalNeedsItsLicences();
    void gspOptionsBelongToTheBooks();
    void gspOptionsOnTheFormAsTheRightAllows_data();
    void gspOptionsOnTheFormAsTheRightAllows();
    void pictureKeptInDatabase();
    void loginWarningWithFixedToday();
    void listOrderAndColours();
    void olderFileUpgradedWithDataIntact();
    void dialogSavesAndFitsTheScreen();
    void saveWaitsForAnotherWorkstation();
    void approvalWithdrawnWhileASaveWaits();
    void importTakesQualificationColumns_data();
    void importTakesQualificationColumns();
};

void TestQuality::refusedAtConfirmAndSave_data()
{
    // outbound picks the bill kind and so which party row the checks read.
    QTest::addColumn<bool>("outbound");
    QTest::addColumn<QString>("change"); // statements on the world ("; " between): %1 yesterday, %2 today, %1X "长期"
    QTest::addColumn<QString>("refusal"); // %1 yesterday

    // No change and no refusal: the bill must pass with the option both off and on.
    QTest::newRow("all valid") << true << QString() << QString();
    QTest::newRow("customer never approved") << true << QStringLiteral("delete from x_dwzz where bz='客户'")
                                             << QStringLiteral("购货单位“仁和医院器械部”的首营审核状态为“待审核”，不能开单。");
    QTest::newRow("customer stopped") << true << QStringLiteral("update x_dwzz set shzt='停用' where bz='客户'")
                                      << QStringLiteral("购货单位“仁和医院器械部”的首营审核状态为“停用”，不能开单。");
    QTest::newRow("customer licence expired") << true << QStringLiteral("update x_dwzz set jyxkzyxq='%1' where bz='客户'")
                                              << QStringLiteral("购货单位“仁和医院器械部”的医疗器械经营许可证已于%1过期，不能开单。");
    QTest::newRow("customer business licence expired")
        << true << QStringLiteral("update x_dwzz set yyzzyxq='%1' where bz='客户'")
        << QStringLiteral("购货单位“仁和医院器械部”的营业执照已于%1过期，不能开单。");
    QTest::newRow("scope lacks class III") << true << QStringLiteral("update x_dwzz set jylb='II' where bz='客户'")
                                           << QStringLiteral("购货单位“仁和医院器械部”的经营范围不含第III类医疗器械，不能开单。");
    // Two statements split on "; ": the product becomes class II and the customer's scope is
    // narrowed to III, so the missing class named is II.
    QTest::newRow("scope lacks class II") << true
                                          << QStringLiteral("update x_cpzz set gllb='II'; update x_dwzz set jylb='III' where bz='客户'")
                                          << QStringLiteral("购货单位“仁和医院器械部”的经营范围不含第II类医疗器械，不能开单。");
    // A customer with an empty jylb but yljgxkz and a long-term yljgyxq still passes, so these
    // values stand in for the scope check.
    QTest::newRow("hospital buys without scope")
        << true << QStringLiteral("update x_dwzz set jylb='', yljgxkz='PDY00001', yljgyxq='%1X' where bz='客户'") << QString();
    QTest::newRow("product not approved") << true << QStringLiteral("update x_cpzz set shzt='待审核'")
                                          << QStringLiteral("商品“一次性使用无菌注射器 5ml”的首营审核状态为“待审核”，不能开单。");
    QTest::newRow("registration expired") << true << QStringLiteral("update x_cpzz set zczyxq='%1'")
                                          << QStringLiteral("商品“一次性使用无菌注射器 5ml”的医疗器械注册证（备案凭证）已于%1过期，不能开单。");
    QTest::newRow("supplier licence expired") << false << QStringLiteral("update x_dwzz set jyxkzyxq='%1' where bz='供应商'")
                                              << QStringLiteral("供货单位“康健医疗器械公司”的医疗器械经营许可证已于%1过期，不能开单。");
    // A licence ending today is still valid on that day; only an end before today refuses.
    QTest::newRow("supplier licence ends today") << false
                                                 << QStringLiteral("update x_dwzz set jyxkzyxq='%2' where bz='供应商'") << QString();
}

// Each row runs twice, first with strgspkz "N", then "Y", each time in a fresh World so the first
// run's lines and bills cannot leak into the second.
void TestQuality::refusedAtConfirmAndSave()
{
    QFETCH(bool, outbound);
    QFETCH(QString, change);
    QFETCH(QString, refusal);
    const QString yesterday = day(-1);
    const QString question = outbound ? QStringLiteral("您选择的是出库单，确认要保存吗？") : QStringLiteral("您选择的是入库单，确认要保存吗？");

    for (const bool on : { false, true }) {
        World w;
        QVERIFY(w.t.ok());
        // %1X must be replaced before %1: otherwise "%1X" would turn into yesterday's date
        // followed by a literal X.
        for (const QString &statement : change.split(QStringLiteral("; "), Qt::SkipEmptyParts))
            QVERIFY(w.t.exec(QString(statement).replace(QStringLiteral("%1X"), QStringLiteral("长期")).replace(QStringLiteral("%1"), yesterday).replace(QStringLiteral("%2"), day(0))));
        // arg is applied only when the message has a %1, since QString::arg on a string without
        // one leaves it unchanged and prints a warning.
        const QString refused = refusal.contains(QLatin1String("%1")) ? refusal.arg(yesterday) : refusal;
        w.global.strgspkz = on ? QStringLiteral("Y") : QStringLiteral("N");
        const BillHeader h = w.header(outbound);

        // At confirm.
        LineFields line = World::line();
        // The line is refused only with the option on and a refusal in the row; with it off every
        // row confirms and saves, invalid ones included.
        const bool stops = on && !refused.isEmpty();
        if (stops)
            w.prompter.expectWarn(refused);
        QCOMPARE(w.draft.confirmLine(h, line), !stops);
        QVERIFY2(w.prompter.done(), qPrintable(w.prompter.report()));
        // A refused line is not kept among the draft lines.
        QCOMPARE(w.draftLines(), stops ? 0 : 1);

        // At save: the line entered while the option was off.
        if (stops) {
            w.global.strgspkz = QStringLiteral("N");
            QVERIFY(w.draft.confirmLine(h, line));
            w.global.strgspkz = QStringLiteral("Y");
            w.prompter.expectWarn(refused);
        } else {
            // Without a refusal, save asks its confirmation question for the bill kind, answered
            // yes.
            w.prompter.expectAsk(question, true);
        }
        QCOMPARE(w.bills.save(h), !stops);
        QVERIFY2(w.prompter.done(), qPrintable(w.prompter.report()));
        QCOMPARE(w.savedBills(), stops ? 0 : 1);
        // A refused save keeps the confirmed line for later.
        if (stops)
            QCOMPARE(w.draftLines(), 1);
    }
}

void TestQuality::expiredBatchRefusedOutrightWhenOn()
{
    World w;
    QVERIFY(w.t.ok());
    const BillHeader h = w.header(true);
    // Off: the question of the bill entry, answered no.
    LineFields expired = World::line(day(-1));
    // Answering No, the default button, makes confirmLine return false.
    w.prompter.expectAsk(QStringLiteral("该批号已过有效期，确认要出库吗？"), false, Prompter::DefaultButton::No);
    QVERIFY(!w.draft.confirmLine(h, expired));
    // On: no question, a refusal.
    w.global.strgspkz = QStringLiteral("Y");
    // With the option on there is no question: a warning names the batch and its expiry date.
    w.prompter.expectWarn(QStringLiteral("批号P001已于%1过期，不能出库。").arg(day(-1)));
    QVERIFY(!w.draft.confirmLine(h, expired));
    // On: batch and expiry are needed.
    LineFields noBatch = World::line();
    // With the option on an empty batch is refused, and so is an empty expiry below.
    noBatch.batch.clear();
    w.prompter.expectWarn(QStringLiteral("按GSP控制开单时批号不能为空！"));
    QVERIFY(!w.draft.confirmLine(h, noBatch));
    LineFields noExpiry = World::line(QString());
    w.prompter.expectWarn(QStringLiteral("按GSP控制开单时有效期不能为空！"));
    QVERIFY(!w.draft.confirmLine(h, noExpiry));
    QVERIFY2(w.prompter.done(), qPrintable(w.prompter.report()));
    // None of the four lines was taken.
    QCOMPARE(w.draftLines(), 0);
}

void TestQuality::gspOptionsBelongToTheBooks()
{
    World w;
    QVERIFY(w.t.ok());
    TDemoDM &dm = w.t.dm();
    // The first start on the books: they keep what this workstation's file says.
    w.global.strgspkz = QStringLiteral("Y");
    BookSettings::load(dm, w.global);
    QCOMPARE(w.t.scalar(QStringLiteral("select z from x_ztsz where mc='strgspkz'")), QStringLiteral("Y"));
    // Another workstation, whose file says otherwise, follows the books.
    TGlobal other(ProgramPaths::iniFile());
    other.strgspkz = QStringLiteral("N");
    BookSettings::load(dm, other);
    QVERIFY(other.gspControlOn());

    // Without "质量管理": refused, the refusal logged, nothing changed.
    QVERIFY(w.addClerkWithoutQuality());
    dm.setOperator(QStringLiteral("006"), QStringLiteral("李四"));
    // An operator without Quality gets OperatorRights::Missing; the stored value and w.global stay
    // as they were, and one 操作被拒绝 entry is logged.
    QVERIFY_THROWS_EXCEPTION(OperatorRights::Missing,
        BookSettings::change(dm, w.global, QStringLiteral("strgspkz"), QStringLiteral("N"), QStringLiteral("不想管")));
    QCOMPARE(w.t.scalar(QStringLiteral("select z from x_ztsz where mc='strgspkz'")), QStringLiteral("Y"));
    QVERIFY(w.global.gspControlOn());
    QCOMPARE(w.t.scalar(QStringLiteral("select count(*) from x_czrz where dz='操作被拒绝'")), QStringLiteral("1"));

    // With it: a reason is required, and the change is logged before → after with it.
    dm.setOperator(QStringLiteral("005"), QStringLiteral("系统管理员"));
    // A reason of spaces only counts as none and throws QuvoError before anything changes.
    QVERIFY_THROWS_EXCEPTION(QuvoError,
        BookSettings::change(dm, w.global, QStringLiteral("strgspkz"), QStringLiteral("N"), QStringLiteral("  ")));
    QCOMPARE(w.t.scalar(QStringLiteral("select z from x_ztsz where mc='strgspkz'")), QStringLiteral("Y"));
    BookSettings::change(dm, w.global, QStringLiteral("strgspkz"), QStringLiteral("N"), QStringLiteral("盘点期间暂停"));
    QVERIFY(!w.global.gspControlOn());
    // The log row joins czy and nr: the operator number, then the setting's label, the old and new
    // value as 是 → 否, and the reason.
    QCOMPARE(w.t.joined(QStringLiteral("select czy, nr from x_czrz where dz='账套设置修改'")),
        QStringLiteral("005/按GSP控制开单：是 → 否，原因：盘点期间暂停"));
    // A second setting changed; reloading the other TGlobal picks up both, licenceWarningDays
    // reading 60.
    BookSettings::change(dm, w.global, QStringLiteral("strzzyjts"), QStringLiteral("60"), QStringLiteral("提前两个月"));
    BookSettings::load(dm, other);
    QVERIFY(!other.gspControlOn());
    QCOMPARE(other.licenceWarningDays(), 60);
    // The same value again changes nothing and logs nothing.
    BookSettings::change(dm, w.global, QStringLiteral("strgspkz"), QStringLiteral("N"), QStringLiteral("再次"));
    // Two entries: the strgspkz and the strzzyjts change; the repeated "N" added none.
    QCOMPARE(w.t.scalar(QStringLiteral("select count(*) from x_czrz where dz='账套设置修改'")), QStringLiteral("2"));
}

void TestQuality::gspOptionsOnTheFormAsTheRightAllows_data()
{
    QTest::addColumn<QString>("operatorNumber");
    QTest::addColumn<bool>("mayChange");
    QTest::newRow("without 质量管理") << "006" << false;
    QTest::newRow("005") << "005" << true;
}

void TestQuality::gspOptionsOnTheFormAsTheRightAllows()
{
    QFETCH(QString, operatorNumber);
    QFETCH(bool, mayChange);
    World w;
    QVERIFY(w.t.ok());
    TDemoDM &dm = w.t.dm();
    QVERIFY(w.addClerkWithoutQuality());
    // The operator's name is chosen by its number, matching the rows World and
    // addClerkWithoutQuality made.
    dm.setOperator(operatorNumber, operatorNumber == QLatin1String("005") ? QStringLiteral("系统管理员") : QStringLiteral("李四"));
    BookSettings::load(dm, w.global);
    DialogScript dialogs;
    // While the scope lives, modal dialogs opened by the page go to the handlers in dialogs.
    SeamScope<ModalRunner> scope(&dialogs);
    MasterDataPage page(dm, w.global, w.prompter);
    page.prepareAfterLogin();
    auto *gsp = page.findChild<QCheckBox *>(QStringLiteral("cbGspControl"));
    // The three book settings are enabled, and the note hidden, only for an operator with the
    // right; cbStockCheck is enabled either way.
    QCOMPARE(gsp->isEnabled(), mayChange);
    QCOMPARE(page.findChild<QCheckBox *>(QStringLiteral("cbGspRecords"))->isEnabled(), mayChange);
    QCOMPARE(page.findChild<QLineEdit *>(QStringLiteral("edLicenceDays"))->isEnabled(), mayChange);
    QCOMPARE(page.findChild<QLabel *>(QStringLiteral("lblBookSettingsNote"))->isHidden(), mayChange);
    QCOMPARE(page.findChild<QCheckBox *>(QStringLiteral("cbStockCheck"))->isEnabled(), true);
    // A screenshot is saved only when QUVO_SHOTS names a directory, and only in the refused case.
    if (const QString shots = qEnvironmentVariable("QUVO_SHOTS"); !shots.isEmpty() && !mayChange) {
        page.resize(1366, 700);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        page.grab().save(QDir(shots).filePath(QStringLiteral("master-data-gsp-options.png")));
    }
    if (!mayChange)
        return;
    // Ticked: the reason asked; cancelled, the box goes back and the books stay.
    dialogs.handlers.insert(QStringLiteral("ChangeReasonDialog"), [](QDialog &d) { d.reject(); });
    gsp->click();
    QVERIFY(!gsp->isChecked());
    QVERIFY(!w.global.gspControlOn());
    // This handler replaces the one above: it types a reason and presses OK, so the second click
    // goes through.
    dialogs.handlers.insert(QStringLiteral("ChangeReasonDialog"), [](QDialog &d) {
        d.findChild<QPlainTextEdit *>(QStringLiteral("edReason"))->setPlainText(QStringLiteral("药监检查前启用"));
        d.findChild<QPushButton *>(QStringLiteral("btnOk"))->click();
    });
    gsp->click();
    QVERIFY(gsp->isChecked());
    QVERIFY(w.global.gspControlOn());
    QCOMPARE(w.t.scalar(QStringLiteral("select z from x_ztsz where mc='strgspkz'")), QStringLiteral("Y"));
    // Read through scalar, so only nr is compared; the change runs 否 → 是 because the books held
    // "N" after load.
    QCOMPARE(w.t.scalar(QStringLiteral("select nr from x_czrz where dz='账套设置修改'")),
        QStringLiteral("按GSP控制开单：否 → 是，原因：药监检查前启用"));
    QVERIFY2(w.prompter.done(), qPrintable(w.prompter.report()));
}

void TestQuality::onlyQualityStaffChange()
{
    World w;
    QVERIFY(w.t.ok());
    TDemoDM &dm = w.t.dm();
    // The clerk and a bare product row with no qualification columns filled; read reports the
    // product as kPending.
    QVERIFY(w.t.exec(QStringLiteral("insert into zgxxb (zgxm, py, mm, bz) values ('李四', '006', 'x', '经手人')")));
    QVERIFY(w.t.exec(QStringLiteral("insert into x_cpzz (spmc, xhgg) values ('纱布', '8x10')")));
    const Owner gauze = Owner::product(QStringLiteral("纱布"), QStringLiteral("8x10"));
    Qualifications::Values v = Qualifications::read(dm, gauze);
    QCOMPARE(v.value(QStringLiteral("shzt")), QualityCheck::kPending);
    v.insert(QStringLiteral("shzt"), QualityCheck::kApproved);
    v.insert(QStringLiteral("gllb"), QStringLiteral("II"));
    v.insert(QStringLiteral("zczh"), QStringLiteral("苏械备20150001号"));
    // Written without leading zeros; save hands back 2027-01-31, as checked below.
    v.insert(QStringLiteral("zczyxq"), QStringLiteral("2027-1-31"));

    // Without the right: refused, nothing written.
    QList<OperatorRights::Right> others = OperatorRights::all();
    others.removeAll(OperatorRights::Right::Quality);
    OperatorRights::set(dm, QStringLiteral("006"), others);
    dm.setOperator(QStringLiteral("006"), QStringLiteral("李四"));
    QVERIFY(!OperatorRights::has(dm, OperatorRights::Right::Quality));
    // Both save and addPicture need Quality, and both refuse before writing.
    QVERIFY_THROWS_EXCEPTION(OperatorRights::Missing, Qualifications::save(dm, gauze, v));
    QVERIFY_THROWS_EXCEPTION(OperatorRights::Missing,
        Qualifications::addPicture(dm, gauze, QStringLiteral("a.pdf"), QByteArrayLiteral("%PDF-1.4\n")));
    // The empty zczyxq shows as nothing after the '/'.
    QCOMPARE(w.t.joined(QStringLiteral("select shzt, zczyxq from x_cpzz where spmc='纱布'")), QStringLiteral("待审核/"));

    // With it: approved by this operator today, the change logged.
    dm.setOperator(QStringLiteral("005"), QStringLiteral("系统管理员"));
    OperatorRights::set(dm, QStringLiteral("006"), OperatorRights::all());
    dm.setOperator(QStringLiteral("006"), QStringLiteral("李四"));
    // The date passed becomes shrq, and the current operator's name becomes shr.
    const Qualifications::Values kept = Qualifications::save(dm, gauze, v, QDate(2026, 12, 14));
    QCOMPARE(kept.value(QStringLiteral("zczyxq")), QStringLiteral("2027-01-31"));
    QCOMPARE(w.t.joined(QStringLiteral("select shzt, shr, shrq, gllb from x_cpzz where spmc='纱布'")),
        QStringLiteral("已审核/李四/2026-12-14/II"));
    const QString logged = w.t.scalar(QStringLiteral("select nr from x_czrz where dz='首营资料修改' order by xh desc"));
    QVERIFY2(logged.contains(QStringLiteral("商品“纱布 8x10”")), qPrintable(logged));
    QVERIFY2(logged.contains(QStringLiteral("首营审核状态 待审核 → 已审核")), qPrintable(logged));
    // An empty before value is written as （空） in the log.
    QVERIFY2(logged.contains(QStringLiteral("注册证有效期至 （空） → 2027-01-31")), qPrintable(logged));
    // The log still verifies after the new entry.
    QCOMPARE(OperationLog::verify(dm), OperationLog::kIntact);

    // A text that is no date is refused before anything is written.
    v.insert(QStringLiteral("zczyxq"), QStringLiteral("明年"));
    // 明年 is no date, so ConversionError is thrown and the stored 2027-01-31 stays.
    QVERIFY_THROWS_EXCEPTION(ConversionError, Qualifications::save(dm, gauze, v));
    QCOMPARE(w.t.scalar(QStringLiteral("select zczyxq from x_cpzz where spmc='纱布'")), QStringLiteral("2027-01-31"));
}

void TestQuality::approvalNeedsItsLicences_data()
{
    QTest::addColumn<bool>("product"); // a product, else a customer
    // Each entry is split at its first '=' into column and value; an empty value clears the
    // column.
    QTest::addColumn<QStringList>("given"); // "column=value" over a complete record
    QTest::addColumn<QString>("refusal"); // empty: approved
    // The text save returns under kWarning; empty when nothing has expired.
    QTest::addColumn<QString>("warning"); // what the save names as expired

    // The prefix every product refusal below starts with.
    const QString gauze = QStringLiteral("商品“血压计 A1”不能审核：");
    const QString party = QStringLiteral("客户“仁和诊所”不能审核：");
    QTest::newRow("product complete") << true << QStringList() << QString() << QString();
    QTest::newRow("product no class") << true << QStringList { QStringLiteral("gllb=") }
                                      << gauze + QStringLiteral("管理类别不能为空。") << QString();
    // A value of one space counts as empty.
    QTest::newRow("product no registration")
        << true << QStringList { QStringLiteral("zczh= ") } << gauze + QStringLiteral("注册证号或备案凭证号不能为空。") << QString();
    QTest::newRow("product no validity")
        << true << QStringList { QStringLiteral("zczyxq=") } << gauze + QStringLiteral("注册证有效期至不能为空。") << QString();
    // All three missing fields are named in one message, in this order, joined by 、.
    QTest::newRow("product nothing")
        << true << QStringList { QStringLiteral("gllb="), QStringLiteral("zczh="), QStringLiteral("zczyxq=") }
        << gauze + QStringLiteral("管理类别、注册证号或备案凭证号、注册证有效期至不能为空。") << QString();
    // 长期 is accepted as a validity.
    QTest::newRow("product permanent") << true << QStringList { QStringLiteral("zczyxq=长期") } << QString() << QString();
    // Ended the day before the fixed today: saved and approved, but the returned warning names it.
    QTest::newRow("product expired") << true << QStringList { QStringLiteral("zczyxq=2026-12-13") } << QString()
                                     << QStringLiteral("商品“血压计 A1”的证照已过期：注册证有效期至 2026-12-13。请尽快取得新证。");
    QTest::newRow("product valid through today")
        << true << QStringList { QStringLiteral("zczyxq=2026-12-14") } << QString() << QString();

    QTest::newRow("party complete") << false << QStringList() << QString() << QString();
    QTest::newRow("party no licence")
        << false << QStringList { QStringLiteral("jyxkz=") }
        << party + QStringLiteral("医疗器械经营许可证号（医疗机构填执业许可证号）不能为空。") << QString();
    QTest::newRow("party no validity")
        << false << QStringList { QStringLiteral("jyxkzyxq=") } << party + QStringLiteral("经营许可证有效期至不能为空。") << QString();
    QTest::newRow("party neither")
        << false << QStringList { QStringLiteral("jyxkz="), QStringLiteral("jyxkzyxq=") }
        << party + QStringLiteral("医疗器械经营许可证号（医疗机构填执业许可证号）、经营许可证有效期至不能为空。") << QString();
    // A yljgxkz with its yljgyxq lets a party leave jyxkz and jyxkzyxq empty.
    QTest::newRow("hospital with practice licence")
        << false
        << QStringList { QStringLiteral("jyxkz="), QStringLiteral("jyxkzyxq="), QStringLiteral("yljgxkz=PDY12345"),
               QStringLiteral("yljgyxq=长期") }
        << QString() << QString();
    // yljgxkz alone is not enough: its validity is then required.
    QTest::newRow("hospital without its validity")
        << false << QStringList { QStringLiteral("jyxkz="), QStringLiteral("jyxkzyxq="), QStringLiteral("yljgxkz=PDY12345") }
        << party + QStringLiteral("执业许可证有效期至不能为空。") << QString();
    // The warning shows the date as save keeps it, with leading zeros.
    QTest::newRow("party licence expired")
        << false << QStringList { QStringLiteral("jyxkzyxq=2026-1-31") } << QString()
        << QStringLiteral("客户“仁和诊所”的证照已过期：经营许可证有效期至 2026-01-31。请尽快取得新证。");
    // Two expired licences are listed in one warning, joined by ；, the yyzzyxq one first.
    QTest::newRow("party two expired")
        << false << QStringList { QStringLiteral("yyzzyxq=2025-06-30"), QStringLiteral("jyxkzyxq=2026-12-13") } << QString()
        << QStringLiteral("客户“仁和诊所”的证照已过期：营业执照有效期至 2025-06-30；经营许可证有效期至 2026-12-13。请尽快取得新证。");
}

void TestQuality::approvalNeedsItsLicences()
{
    QFETCH(bool, product);
    QFETCH(QStringList, given);
    QFETCH(QString, refusal);
    QFETCH(QString, warning);
    World w;
    QVERIFY(w.t.ok());
    TDemoDM &dm = w.t.dm();
    // A fixed today, so the expiry cases can use fixed dates.
    const QDate today(2026, 12, 14);
    // Neither owner exists in World; a refused save must therefore leave the table with no
    // matching row at all.
    const Owner owner = product ? Owner::product(QStringLiteral("血压计"), QStringLiteral("A1"))
                                : Owner::party(QStringLiteral("仁和诊所"), QStringLiteral("客户"));
    // Values start from read and are filled to a complete record, then the row's given entries
    // override that.
    Qualifications::Values v = Qualifications::read(dm, owner);
    if (product) {
        v.insert(QStringLiteral("gllb"), QStringLiteral("II"));
        v.insert(QStringLiteral("zczh"), QStringLiteral("国械注准20263140001"));
        v.insert(QStringLiteral("zczyxq"), QStringLiteral("2030-12-31"));
    } else {
        v.insert(QStringLiteral("jyxkz"), QStringLiteral("浙杭食药监械经营许20260001号"));
        v.insert(QStringLiteral("jyxkzyxq"), QStringLiteral("2030-12-31"));
    }
    // section(0, 0) takes the text before the first '=' and section(1) everything after it, so
    // "zczh= " yields a single space.
    for (const QString &g : given)
        v.insert(g.section(QLatin1Char('='), 0, 0), g.section(QLatin1Char('='), 1));
    // Every case asks for approval, so the completeness checks always apply.
    v.insert(QStringLiteral("shzt"), QualityCheck::kApproved);
    const QString table = product ? QStringLiteral("x_cpzz where spmc='血压计'") : QStringLiteral("x_dwzz where khmc='仁和诊所'");
    const int logBefore = w.t.scalar(QStringLiteral("select count(*) from x_czrz")).toInt();

    // message stays empty when save succeeds, so it compares equal to an empty refusal.
    QString message;
    Qualifications::Values kept;
    try {
        kept = Qualifications::save(dm, owner, v, today);
    } catch (const QuvoError &e) {
        message = e.message();
    }
    QCOMPARE(message, refusal);
    if (!refusal.isEmpty()) {
        // Refused before anything is written or logged.
        QCOMPARE(w.t.scalar(QStringLiteral("select count(*) from %1").arg(table)).toInt(), 0);
        QCOMPARE(w.t.scalar(QStringLiteral("select count(*) from x_czrz")).toInt(), logBefore);
        return;
    }
    QCOMPARE(kept.value(QStringLiteral("shzt")), QualityCheck::kApproved);
    QCOMPARE(kept.value(Qualifications::kWarning), warning);
    QCOMPARE(w.t.joined(QStringLiteral("select shzt, shr, shrq from %1").arg(table)),
        QStringLiteral("已审核/系统管理员/2026-12-14"));
    QCOMPARE(w.t.scalar(QStringLiteral("select count(*) from x_czrz where dz='首营资料修改'")).toInt(), 1);
    QCOMPARE(OperationLog::verify(dm), OperationLog::kIntact);
    // Kept, saving again says the same.
    QCOMPARE(Qualifications::save(dm, owner, kept, today).value(Qualifications::kWarning), warning);
    QCOMPARE(Qualifications::expiryWarning(owner, kept, today), warning);
}

void TestQuality::pictureKeptInDatabase()
{
    World w;
    QVERIFY(w.t.ok());
    TDemoDM &dm = w.t.dm();
    const Owner supplier = Owner::party(kSupplier, QStringLiteral("供应商"));
    // A body of 8 + 3000 + 3 = 3011 bytes with zero bytes inside, so the round trip below shows
    // that storage keeps every byte.
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    png.append(QByteArray(3000, '\0')).append("end");
    // A .txt file is refused.
    QVERIFY_THROWS_EXCEPTION(QuvoError, Qualifications::addPicture(dm, supplier, QStringLiteral("a.txt"), "hello"));
    const qint64 id = Qualifications::addPicture(dm, supplier, QStringLiteral("许可证.png"), png, QDate(2026, 12, 14));
    const QList<Qualifications::Picture> kept = Qualifications::pictures(dm, supplier);
    QCOMPARE(kept.size(), 1);
    QCOMPARE(kept.first().fileName, QStringLiteral("许可证.png"));
    QCOMPARE(kept.first().date, QStringLiteral("2026-12-14"));
    QCOMPARE(Qualifications::pictureBytes(dm, id), png);
    // Another party of the same name but the other kind has none.
    QVERIFY(Qualifications::pictures(dm, Owner::party(kSupplier, QStringLiteral("客户"))).isEmpty());
    Qualifications::removePicture(dm, supplier, id);
    QVERIFY(Qualifications::pictures(dm, supplier).isEmpty());
    // Removing a picture that is already gone throws.
    QVERIFY_THROWS_EXCEPTION(QuvoError, Qualifications::removePicture(dm, supplier, id));
}

void TestQuality::loginWarningWithFixedToday()
{
    World w;
    QVERIFY(w.t.ok());
    const QDate today(2026, 12, 14);
    // Against the fixed today: the supplier's licence ends in 10 days, the customer's months
    // later, the registration ended 13 days before, and the maker's never ends.
    QVERIFY(w.t.exec(QStringLiteral("update x_dwzz set jyxkzyxq='2026-12-24' where bz='供应商'")));
    QVERIFY(w.t.exec(QStringLiteral("update x_dwzz set jyxkzyxq='2027-06-30' where bz='客户'")));
    QVERIFY(w.t.exec(QStringLiteral("update x_cpzz set zczyxq='2026-12-01'")));
    QVERIFY(w.t.exec(QStringLiteral("insert into x_cjzz (sccj, scxkz, scxkzyxq) values ('洪达', '赣食药监械生产许1', '长期')")));
    // Within 30 days two are due: the expired registration first at -13, then the supplier's at
    // 10; the customer's is beyond the period and 长期 never comes due.
    const QList<LicenceList::Due> due = LicenceList::due(w.t.dm(), today, 30);
    QCOMPARE(due.size(), 2);
    QCOMPARE(due[0].licenceKind, QStringLiteral("医疗器械注册证"));
    QCOMPARE(due[0].daysLeft, -13);
    QCOMPARE(due[1].holder, kSupplier);
    QCOMPARE(due[1].until, QStringLiteral("2026-12-24"));
    QCOMPARE(due[1].daysLeft, 10);

    DialogScript script;
    SeamScope<ModalRunner> scope(&script);
    QList<int> listed;
    // The handler records how many rows the dialog lists, then ticks cbSilence before accepting.
    script.handlers.insert(QStringLiteral("LicenceWarningDialog"), [&listed](QDialog &d) {
        listed << d.findChild<QTableView *>(QStringLiteral("tblDue"))->model()->rowCount();
        d.findChild<QCheckBox *>(QStringLiteral("cbSilence"))->setChecked(true);
        d.accept();
    });
    const QString line = QStringLiteral("证照效期提示：1个证照已过期，1个证照将在30天内到期。");
    // atLogin returns the status-bar line, counting expired and soon-due licences apart.
    QCOMPARE(LicenceWarningDialog::atLogin(w.t.dm(), w.global, nullptr, today), line);
    // Ticking cbSilence stores the day in strzzbts.
    QCOMPARE(w.global.strzzbts, QStringLiteral("2026-12-14"));
    // Silenced for today: the status-bar line stays, the window does not come again.
    QCOMPARE(LicenceWarningDialog::atLogin(w.t.dm(), w.global, nullptr, today), line);
    QCOMPARE(script.runs(), 1);
    // The next day it comes again; a shorter warning period names only the expired one.
    w.global.strzzyjts = QStringLiteral("5");
    QCOMPARE(LicenceWarningDialog::atLogin(w.t.dm(), w.global, nullptr, today.addDays(1)),
        QStringLiteral("证照效期提示：1个证照已过期。"));
    QCOMPARE(script.runs(), 2);
    // Two rows listed on the first run, one on the second.
    QCOMPARE(listed, QList<int>({ 2, 1 }));
}

void TestQuality::listOrderAndColours()
{
    World w;
    QVERIFY(w.t.ok());
    w.global.strzzyjts = QStringLiteral("30");
    // The supplier's licence ends in 10 days, the registration ended 3 days ago, the maker's
    // licence ends in 100 days.
    QVERIFY(w.t.exec(QStringLiteral("update x_dwzz set jyxkzyxq='%1' where bz='供应商'").arg(day(10))));
    QVERIFY(w.t.exec(QStringLiteral("update x_cpzz set zczyxq='%1'").arg(day(-3))));
    QVERIFY(w.t.exec(QStringLiteral("insert into x_cjzz (sccj, scxkz, scxkzyxq) values ('洪达', '赣食药监械生产许1', '%1')").arg(day(100))));
    LicenceListWindow window(w.t.dm(), w.global, w.prompter);
    window.resize(1100, 640);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *grid = window.findChild<QTableView *>(QStringLiteral("DBGrid1"));
    QAbstractItemModel *m = grid->model();
    // Expired first, then by the last day; licences without end last.
    QStringList rows;
    // Columns 0, 2 and 5 are read as kind, holder and days left.
    for (int r = 0; r < m->rowCount(); ++r)
        rows << m->index(r, 0).data().toString() + QLatin1Char('|') + m->index(r, 2).data().toString() + QLatin1Char('|')
                + m->index(r, 5).data().toString();
    // Expired first, then by days left: -3, 10, 100, 365; the 长期 business licences have no days
    // and come last.
    QCOMPARE(rows,
        QStringList({ QStringLiteral("医疗器械注册证|一次性使用无菌注射器 5ml|-3"), QStringLiteral("医疗器械经营许可证|康健医疗器械公司|10"),
            QStringLiteral("生产许可证|洪达|100"), QStringLiteral("医疗器械经营许可证|仁和医院器械部|365"),
            QStringLiteral("营业执照|康健医疗器械公司|"), QStringLiteral("营业执照|仁和医院器械部|") }));
    // Selection and current index are cleared so no highlight covers the row colours being
    // sampled.
    grid->clearSelection();
    grid->setCurrentIndex(QModelIndex());
    const QImage shot = grid->viewport()->grab().toImage();
    // Samples a pixel 3 pixels into the column 1 cell of the given row.
    auto colourOf = [&](int row) { return shot.pixelColor(grid->columnViewportPosition(1) + 3, grid->rowViewportPosition(row) + 3); };
    QCOMPARE(colourOf(0), ExpiryMarker::expiredColour());
    QCOMPARE(colourOf(1), ExpiryMarker::soonColour());
    // Row 2, at 100 days, is outside the 30-day period, and row 4 has no end: neither is coloured.
    QVERIFY(colourOf(2) != ExpiryMarker::soonColour() && colourOf(2) != ExpiryMarker::expiredColour());
    QVERIFY(colourOf(4) != ExpiryMarker::soonColour() && colourOf(4) != ExpiryMarker::expiredColour());
}

void TestQuality::olderFileUpgradedWithDataIntact()
{
    TestDatabase t;
    QVERIFY(t.ok());
    // A database of the version before: no quality tables, a party and a bill.
    for (const char *table : { "x_dwzz", "x_cjzz", "x_cpzz", "x_zztp" })
        QVERIFY(t.exec(QStringLiteral("drop table %1").arg(QLatin1String(table))));
    QVERIFY(t.exec(QStringLiteral("insert into x_khmcb (khmc, pyzjh, bz) values ('康健医疗器械公司', 'kjylqxgs', '供应商')")));
    QVERIFY(t.exec(QStringLiteral("insert into x_djhzb (djh, khmc, khzjh, djlx, zje) values ('20261201000001', '康健医疗器械公司', 'kj', '入库单', 12.5)")));
    // The version just before the upgrade that brings the quality tables; it must exist, hence the
    // check.
    const int before = SchemaUpgrades::versionBringing("首营资料与证照") - 1;
    QVERIFY(before > 0);
    // These statements record that version in the database, so the reopen below upgrades from it.
    for (const QString &sql : SchemaUpgrades::recordVersion(SqlDialect::engineOf(t.dm().db()), before, false))
        QVERIFY(t.exec(sql));
    // Reopening runs the upgrades up to currentVersion, keeping the rows written above.
    QVERIFY(t.dm().reopen());
    QCOMPARE(SchemaUpgrades::versionOf(t.dm().db()), SchemaUpgrades::currentVersion());
    QCOMPARE(t.joined(QStringLiteral("select khmc, bz from x_khmcb")), QStringLiteral("康健医疗器械公司/供应商"));
    QCOMPARE(t.joined(QStringLiteral("select djh, zje from x_djhzb")), QStringLiteral("20261201000001/12.5"));
    // The new tables are there, as a new database has them.
    t.dm().setOperator(QStringLiteral("005"), QStringLiteral("系统管理员"));
    const Owner supplier = Owner::party(QStringLiteral("康健医疗器械公司"), QStringLiteral("供应商"));
    Qualifications::Values v = Qualifications::read(t.dm(), supplier);
    QCOMPARE(v.value(QStringLiteral("shzt")), QualityCheck::kPending);
    // Saving only a validity leaves shzt pending: the state is not part of what changed.
    v.insert(QStringLiteral("jyxkzyxq"), QStringLiteral("长期"));
    Qualifications::save(t.dm(), supplier, v);
    QCOMPARE(t.joined(QStringLiteral("select khmc, jyxkzyxq, shzt from x_dwzz")), QStringLiteral("康健医疗器械公司/长期/待审核"));
}

void TestQuality::dialogSavesAndFitsTheScreen()
{
    World w;
    QVERIFY(w.t.ok());
    TDemoDM &dm = w.t.dm();
    QVERIFY(w.t.exec(QStringLiteral("insert into x_spmcb (spmc, xhgg, ph, yxrq, pzwj, sccj, scrq) values "
                                    "('纱布', '8x10', 'B1', '2028-12-31', '苏械备20150001号', '洪达', '2026-01-01')")));
    const QString shots = qEnvironmentVariable("QUVO_SHOTS");
    const QSize screen(1366, 768);
    // Fails when the widget's size hint exceeds a 1366 by 768 screen less 60 pixels in height; it
    // shows and saves a screenshot only when QUVO_SHOTS is set.
    auto shoot = [&](QWidget &w, const char *file) {
        QVERIFY2(w.sizeHint().width() <= screen.width() && w.sizeHint().height() <= screen.height() - 60,
            qPrintable(QStringLiteral("%1: %2x%3").arg(w.objectName()).arg(w.sizeHint().width()).arg(w.sizeHint().height())));
        if (!shots.isEmpty()) {
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            w.grab().save(QDir(shots).filePath(QLatin1String(file)));
        }
    };

    // A party: typed, buddies, saved with its approval.
    {
        QualificationDialog d(dm, w.prompter, Owner::party(kSupplier, QStringLiteral("供应商")));
        // The validity label must be the buddy of its line edit.
        for (QLabel *label : d.findChildren<QLabel *>()) {
            if (label->text() == QStringLiteral("经营许可证有效期至"))
                QCOMPARE(label->buddy(), d.findChild<QLineEdit *>(QStringLiteral("ed_jyxkzyxq")));
        }
        auto *until = d.findChild<QLineEdit *>(QStringLiteral("ed_jyxkzyxq"));
        // Prefilled with the day(365) that World stored.
        QCOMPARE(until->text(), day(365));
        until->clear();
        // Typed without leading zeros, kept as 2027-03-01.
        QTest::keyClicks(until, QStringLiteral("2027-3-1"));
        d.findChild<QCheckBox *>(QStringLiteral("cbClassI"))->setChecked(true);
        shoot(d, "qualification-party.png");
        d.findChild<QPushButton *>(QStringLiteral("btnOk"))->click();
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QCOMPARE(w.t.joined(QStringLiteral("select jyxkzyxq, jylb from x_dwzz where bz='供应商'")), QStringLiteral("2027-03-01/I,II,III"));
    }
    // A product: its batches' approval numbers offered.
    {
        // The product has no x_cpzz row, yet the pzwj of its x_spmcb batch is offered first in
        // ed_zczh.
        QualificationDialog d(dm, w.prompter, Owner::product(QStringLiteral("纱布"), QStringLiteral("8x10")));
        auto *number = d.findChild<QComboBox *>(QStringLiteral("ed_zczh"));
        QCOMPARE(number->itemText(0), QStringLiteral("苏械备20150001号"));
        shoot(d, "qualification-product.png");
    }
    {
        QualificationDialog d(dm, w.prompter, Owner::maker(QStringLiteral("洪达")));
        shoot(d, "qualification-maker.png");
    }
    // Without "质量管理": seen, not changed.
    QVERIFY(w.addClerkWithoutQuality());
    dm.setOperator(QStringLiteral("006"), QStringLiteral("李四"));
    {
        QualificationDialog d(dm, w.prompter, Owner::party(kSupplier, QStringLiteral("供应商")));
        QVERIFY(d.findChild<QPushButton *>(QStringLiteral("btnOk"))->isHidden());
        QVERIFY(d.findChild<QPushButton *>(QStringLiteral("btnAddPicture"))->isHidden());
        QVERIFY(d.findChild<QLineEdit *>(QStringLiteral("ed_jyxkzyxq"))->isReadOnly());
    }
    dm.setOperator(QStringLiteral("005"), QStringLiteral("系统管理员"));

    // An expired registration and a soon-due licence, so the screenshots show both colours.
    QVERIFY(w.t.exec(QStringLiteral("update x_cpzz set zczyxq='%1'").arg(day(-3))));
    QVERIFY(w.t.exec(QStringLiteral("update x_dwzz set jyxkzyxq='%1' where bz='供应商'").arg(day(10))));
    {
        LicenceListWindow list(dm, w.global, w.prompter);
        list.resize(1100, 640);
        shoot(list, "licence-list.png");
    }
    {
        // Built from today's due list over a 30-day period.
        LicenceWarningDialog warning(LicenceList::due(dm, QDate::currentDate(), 30), 30);
        shoot(warning, "licence-warning.png");
    }
}

// Another workstation changes a supplier's licence and holds its row; this
// one's save waits for it, then logs the other's value as its "before".
void TestQuality::saveWaitsForAnotherWorkstation()
{
    // The waiting needs a server database; on SQLite the test is skipped.
    if (!TestDatabase::onServer())
        QSKIP("one computer: SQLite writes one transaction at a time");
    World w;
    QVERIFY(w.t.ok());
    // LockHolder runs the update on another connection and holds it uncommitted.
    LockHolder other(w.t, { QStringLiteral("update x_dwzz set jyxkzyxq='2030-01-31' where bz='供应商'") });
    QVERIFY(other.holding());
    const Owner supplier = Owner::party(kSupplier, QStringLiteral("供应商"));
    Qualifications::Values v = Qualifications::read(w.t.dm(), supplier);
    v.insert(QStringLiteral("jyxkzyxq"), QStringLiteral("2031-12-31"));
    // This save waits on that row until the other side commits, as sawWaitingThenCommitted then
    // confirms.
    Qualifications::save(w.t.dm(), supplier, v);
    QVERIFY(other.sawWaitingThenCommitted());
    QCOMPARE(w.t.scalar(QStringLiteral("select jyxkzyxq from x_dwzz where bz='供应商'")), QStringLiteral("2031-12-31"));
    const QString logged = w.t.scalar(QStringLiteral("select nr from x_czrz where dz='首营资料修改' order by xh desc"));
    // The logged before value is the other workstation's committed 2030-01-31, not what this one
    // read.
    QVERIFY2(logged.contains(QStringLiteral("经营许可证有效期至 2030-01-31 → 2031-12-31")), qPrintable(logged));
}

void TestQuality::approvalWithdrawnWhileASaveWaits()
{
    if (!TestDatabase::onServer())
        QSKIP("one computer: SQLite writes one transaction at a time");
    World w;
    QVERIFY(w.t.ok());
    w.global.strgspkz = QStringLiteral("Y");
    LineFields line = World::line();
    // The line is confirmed while the customer is still approved.
    QVERIFY(w.draft.confirmLine(w.header(true), line));
    // Another workstation withdraws the customer's approval and holds it
    // uncommitted until this save waits for it.
    LockHolder other(w.t, { QStringLiteral("update x_dwzz set shzt='停用' where bz='客户'") });
    QVERIFY(other.holding());
    // Its question answered while the approval stood; inside, the withdrawal is seen.
    w.prompter.expectAsk(QStringLiteral("您选择的是出库单，确认要保存吗？"), true);
    w.prompter.expectWarn(QStringLiteral("购货单位“%1”的首营审核状态为“停用”，不能开单。").arg(kCustomer));
    QVERIFY(!w.bills.save(w.header(true)));
    QVERIFY(other.sawWaitingThenCommitted());
    QVERIFY2(w.prompter.done(), qPrintable(w.prompter.report()));
    // Nothing saved once the withdrawal was seen.
    QCOMPARE(w.savedBills(), 0);
}

void TestQuality::importTakesQualificationColumns_data()
{
    QTest::addColumn<bool>("product"); // a product sheet, else a party sheet
    QTest::addColumn<QStringList>("extra"); // the qualification cells after the list's columns; none: a sheet without them
    QTest::addColumn<bool>("quality"); // the operator has "质量管理"
    QTest::addColumn<QString>("refusal"); // empty: imported
    QTest::addColumn<QString>("kept"); // the owner's qualification row afterwards (%1 the operator, %2 today)

    const QString noRow;
    // Twelve party cells; index 2 is the licence number, 3 its validity, 11 the state.
    const QStringList partyCells = { QStringLiteral("91330100MA2H0001X"), QStringLiteral("长期"),
        QStringLiteral("浙杭食药监械经营许20260001号"), QStringLiteral("2027-1-31"), QString(), QString(), QString(),
        QStringLiteral("第II类、第III类医疗器械"), QStringLiteral("II,III"), QStringLiteral("王芳"), QStringLiteral("0571-1"),
        QStringLiteral("已审核") };
    // %1 is the importing operator, %2 today, filled in by the test.
    const QString partyKept = QStringLiteral("91330100MA2H0001X/长期/浙杭食药监械经营许20260001号/2027-01-31/II,III/王芳/"
                                             "0571-1/已审核/%1/%2");
    // A sheet without qualification columns imports only the list row and writes no x_dwzz row.
    QTest::newRow("party sheet without them") << false << QStringList() << true << QString() << noRow;
    QTest::newRow("party with them") << false << partyCells << true << QString() << partyKept;
    QStringList badDate = partyCells;
    badDate[3] = QStringLiteral("2027/1/31");
    QTest::newRow("party bad date") << false << badDate << true
                                    << QStringLiteral("第1行：经营许可证有效期“2027/1/31”应是日期（例如 2027-12-31）或“长期”。\n"
                                                      "没有导入任何数据。")
                                    << noRow;
    QTest::newRow("party approved without the right")
        << false << partyCells << false
        << QStringLiteral("第1行：客户“华康医疗”的首营状态“已审核”不能导入：只有有“质量管理”权限的操作员才能做首营审核。\n"
                          "没有导入任何数据。")
        << noRow;
    QStringList licenceOnly = partyCells;
    // An empty state cell keeps the current state, yet writing licence data still needs the right.
    licenceOnly[11] = QString(); // the state as kept
    QTest::newRow("party licence without the right")
        << false << licenceOnly << false << QStringLiteral("第1行：您没有“质量管理”权限，不能进行此操作！\n没有导入任何数据。")
        << noRow;
    // What a plain export carries for an owner with no data: nothing to write, no right needed.
    QStringList pendingOnly(12);
    pendingOnly[11] = QualityCheck::kPending;
    QTest::newRow("party as exported, nothing kept, without the right")
        << false << pendingOnly << false << QString() << noRow;

    const QStringList productCells = { QStringLiteral("国械注准20263140001"), QStringLiteral("2028-06-30"), QStringLiteral("III"),
        QStringLiteral("阴凉"), QStringLiteral("已审核") };
    QTest::newRow("product sheet without them") << true << QStringList() << true << QString() << noRow;
    QTest::newRow("product with them") << true << productCells << true << QString()
                                       << QStringLiteral("国械注准20263140001/2028-06-30/III/阴凉/已审核/%1/%2");
    QStringList permanent = productCells;
    permanent[1] = QStringLiteral("长期");
    permanent[4] = QString();
    // An empty state leaves the product pending, and shr and shrq stay empty.
    QTest::newRow("product permanent, state as kept") << true << permanent << true << QString()
                                                      << QStringLiteral("国械注准20263140001/长期/III/阴凉/待审核//");
    QStringList productBadDate = productCells;
    productBadDate[1] = QStringLiteral("明年");
    QTest::newRow("product bad date") << true << productBadDate << true
                                      << QStringLiteral("第1行：注册证有效期“明年”应是日期（例如 2027-12-31）或“长期”。\n"
                                                        "没有导入任何数据。")
                                      << noRow;
    QStringList noNumber = productCells;
    noNumber[0] = QString();
    QTest::newRow("product approved without registration")
        << true << noNumber << true
        << QStringLiteral("第1行：商品“纱布 8x10”不能审核：注册证号或备案凭证号不能为空。\n没有导入任何数据。") << noRow;
    QStringList partyNoLicence = partyCells;
    partyNoLicence[2] = QString();
    QTest::newRow("party approved without licence")
        << false << partyNoLicence << true
        << QStringLiteral("第1行：客户“华康医疗”不能审核：医疗器械经营许可证号（医疗机构填执业许可证号）不能为空。\n"
                          "没有导入任何数据。")
        << noRow;
    QTest::newRow("product approved without the right")
        << true << productCells << false
        << QStringLiteral("第1行：商品“纱布 8x10”的首营状态“已审核”不能导入：只有有“质量管理”权限的操作员才能做首营审核。\n"
                          "没有导入任何数据。")
        << noRow;
}

void TestQuality::importTakesQualificationColumns()
{
    QFETCH(bool, product);
    QFETCH(QStringList, extra);
    QFETCH(bool, quality);
    QFETCH(QString, refusal);
    QFETCH(QString, kept);
    World w;
    QVERIFY(w.t.ok());
    TDemoDM &dm = w.t.dm();
    // Operator 006 is made with or without Quality as the row asks, and becomes current for the
    // import.
    QVERIFY(w.t.exec(QStringLiteral("insert into zgxxb (zgxm, py, mm, bz) values ('李四', '006', 'x', '经手人')")));
    QList<OperatorRights::Right> rights = OperatorRights::all();
    if (!quality)
        rights.removeAll(OperatorRights::Right::Quality);
    OperatorRights::set(dm, QStringLiteral("006"), rights);
    dm.setOperator(QStringLiteral("006"), QStringLiteral("李四"));

    Worksheet sheet;
    // The list's own columns: twelve for a product sheet, five for a party sheet; the row's extra
    // cells follow them.
    QStringList cells = product
        ? QStringList { QStringLiteral("纱布"), QStringLiteral("sb"), QStringLiteral("8x10"), QStringLiteral("包"), QStringLiteral("2"),
              QStringLiteral("1"), QStringLiteral("B1"), QStringLiteral("2028-12-31"), QStringLiteral("国械注准20263140001"),
              QStringLiteral("洪达"), QStringLiteral("2026-01-01"), QString() }
        : QStringList { QStringLiteral("华康医疗"), QString(), QStringLiteral("0571-2"), QStringLiteral("杭州"), QStringLiteral("客户") };
    cells << extra;
    // The column count comes from the cells, so a sheet without extras has only the list's
    // columns.
    sheet.columns = int(cells.size());
    // A single row numbered 1, which is the 第1行 the refusals name.
    sheet.rows = { { 1, cells } };
    QString message;
    try {
        if (product)
            Imports::products(dm, sheet);
        else
            Imports::parties(dm, sheet, QStringLiteral("客户"));
    } catch (const QuvoError &e) {
        message = e.message();
    }
    QCOMPARE(message, refusal);
    // Nothing of a refused sheet is written; an imported one has its list row.
    const QString listRow = product ? QStringLiteral("select count(*) from x_spmcb where spmc='纱布'")
                                    : QStringLiteral("select count(*) from x_khmcb where khmc='华康医疗'");
    QCOMPARE(w.t.scalar(listRow).toInt(), refusal.isEmpty() ? 1 : 0);
    const QString row = product
        ? QStringLiteral("select zczh, zczyxq, gllb, ccyq, shzt, shr, shrq from x_cpzz where spmc='纱布' and xhgg='8x10'")
        : QStringLiteral("select xydm, yyzzyxq, jyxkz, jyxkzyxq, jylb, zllxr, zldh, shzt, shr, shrq from x_dwzz "
                         "where khmc='华康医疗' and bz='客户'");
    // The expected row gets the operator and today filled in only when it has placeholders; an
    // empty kept means no row.
    QCOMPARE(w.t.joined(row),
        kept.contains(QLatin1String("%1")) ? kept.arg(QStringLiteral("李四"), TextConv::dateText(QDate::currentDate())) : kept);
    // A written qualification row has its log entry, before → after.
    const int qualityLog = w.t.scalar(QStringLiteral("select count(*) from x_czrz where dz='首营资料修改'")).toInt();
    // One 首营资料修改 entry exactly when a qualification row was written.
    QCOMPARE(qualityLog, kept.isEmpty() ? 0 : 1);
    SqlStatement imports = dm.statement(QStringLiteral("select count(*) from x_czrz where dz= :dz"));
    // Each imported sheet logs one kImport entry; a refused one logs none.
    imports.bind(QStringLiteral("dz"), OperationLog::kImport);
    QCOMPARE(imports.scalar().toInt(), refusal.isEmpty() ? 1 : 0);
}

QTEST_MAIN(TestQuality)
#include "test_quality.moc"
