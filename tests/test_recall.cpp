// The review at dispatch, batches locked on a quality problem, and recalls:
// the lock's refusals at confirm and save, its right, the recall list against
// the batch trace, contacts until closed, the review record, and an older
// file upgraded.
#include "batchtracedialog.h"
#include "dispatchreview.h"
#include "dispatchreviewdialog.h"
#include "dispatchreviewwindows.h"
#include "qualitylockwindow.h"
#include "recallwindow.h"
#include "draftbill.h"
#include "errors.h"
#include "lockholder.h"
#include "gridcolumns.h"
#include "namedquery.h"
#include "operatorrights.h"
#include "programpaths.h"
#include "qualitylock.h"
#include "recall.h"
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
#include <QLabel>
#include <QTableView>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

using QualityLock::Batch;

namespace {

// The gauze shares batch number P001 with the syringes under another name, so the rows below can
// check that a lock or recall on P001 matches by product and specification as well as by number.
const QString kProduct = QStringLiteral("一次性使用无菌注射器");
const QString kSpec = QStringLiteral("5ml");
const QString kGauze = QStringLiteral("医用纱布");
const QString kSupplier = QStringLiteral("康健医疗器械公司");
// This is the batch that is locked and recalled throughout. Data rows that differ from it in
// product, specification or number are expected to pass untouched.
const Batch kP001 { kProduct, kSpec, QStringLiteral("P001") };

// The tests stamp bills, reviews and locks with the current day, so expected strings are built
// from this same text and match whatever day the tests run.
QString today()
{
    return TextConv::dateText(QDate::currentDate());
}

// Bills of one product in two batches, bought in and sold on, without the
// GSP controls (which this does not change).
struct World {
    // The draft and bills members are initialised from t, global and prompter, so those three must
    // stay declared above them: members are constructed in declaration order.
    TestDatabase t;
    TGlobal global { ProgramPaths::iniFile() };
    // Each prompt is queued with expectAsk or expectWarn before the call that raises it. Tests
    // then check done(), and print report() if any queued prompt is left unused.
    ScriptedPrompter prompter;
    DraftBill draft { t.dm(), global, prompter };
    SavedBills bills { t.dm(), global, prompter };

    World()
    {
        global.str_kc = QStringLiteral("N");
        global.strjyjg = QStringLiteral("N");
        t.dm().setOperator(QStringLiteral("005"), QStringLiteral("系统管理员"));
    }

    // The specification follows the name: 5ml for the syringes and 8x10 for anything else. The
    // amount is 1.5 per piece, so a quantity of 3 gives 4.5 and the return of −5 gives −7.5.
    static LineFields line(const QString &batch, int quantity, const QString &name = kProduct,
        const QString &productionDate = QStringLiteral("2026-01-01"))
    {
        LineFields f;
        f.spec = name == kProduct ? kSpec : QStringLiteral("8x10");
        f.name = name;
        f.unit = QStringLiteral("支");
        f.price = QStringLiteral("1.5");
        f.quantity = QString::number(quantity);
        f.amount = TextConv::shortestText(1.5 * quantity);
        f.maker = QStringLiteral("江西洪达医疗器械集团有限公司");
        f.batch = batch;
        f.productionDate = productionDate;
        f.expiryDate = QStringLiteral("2029-12-31");
        f.approval = QStringLiteral("赣械注准20153150001");
        return f;
    }

    // The phone number is built from the party's length, so 仁和医院 (four characters) gives 0571-4.
    // Paid is "1" so that saving asks the plain question; the return test sets it to "0" and
    // expects the longer one.
    BillHeader header(bool outbound, const QString &party)
    {
        BillHeader h;
        h.date = today();
        h.billNumber = draft.nextBillNumberText();
        h.party = party;
        h.phone = QStringLiteral("0571-%1").arg(party.size());
        h.address = party + QStringLiteral("路1号");
        h.handler = QStringLiteral("张三");
        h.paid = QStringLiteral("1");
        h.outbound = outbound;
        return h;
    }

    // A new bill of `lines`, confirmed and saved: its number (empty when refused, said).
    QString bill(bool outbound, const QString &party, const QList<LineFields> &lines)
    {
        // Lines are confirmed one at a time. The first refusal returns an empty number before the
        // save question is queued, so no unused save prompt is left behind; a refusal warning must
        // be queued by the caller.
        newDraft();
        const BillHeader h = header(outbound, party);
        for (LineFields l : lines) {
            if (!draft.confirmLine(h, l))
                return {};
        }
        // The question's text depends on the direction, and it is queued just before save because
        // save is what asks it.
        prompter.expectAsk(outbound ? QStringLiteral("您选择的是出库单，确认要保存吗？") : QStringLiteral("您选择的是入库单，确认要保存吗？"), true);
        // savedNumber is read only after a successful save; a refused save gives an empty number.
        return bills.save(h) ? bills.savedNumber() : QString();
    }

    void newDraft()
    {
        // Empties x_djmxlsb, where confirmed lines land (the return test counts 1 there after a
        // confirm, 0 after a refusal). It also calls forgetOrigin, so each new bill starts from an
        // empty draft.
        t.exec(QStringLiteral("delete from x_djmxlsb"));
        bills.forgetOrigin();
    }

    // Stock of both batches and of the gauze, bought in.
    void stockUp()
    {
        // Buys 100 of P001, 100 of P002 and 50 of the gauze P001. Later stock checks count from
        // these figures; for example, selling 3 of P001 leaves 97.
        QVERIFY(!bill(false, kSupplier,
            { line(QStringLiteral("P001"), 100), line(QStringLiteral("P002"), 100), line(QStringLiteral("P001"), 50, kGauze) })
                     .isEmpty());
    }

    // Every saved bill adds one row to x_djhzb, so the difference before and after a save tells
    // whether it was kept.
    int savedBills() { return t.scalar(QStringLiteral("select count(*) from x_djhzb")).toInt(); }
    QString lastLog(const QString &action)
    {
        // Reads the log content for one action, ordered by xh descending so that the newest entry
        // comes first.
        return t.scalar(QStringLiteral("select nr from x_czrz where dz='%1' order by xh desc").arg(action));
    }

    // Operator 006 with every right but "质量管理", logged in.
    void withoutQualityRight()
    {
        // This inserts operator 006 each time it is called, so it is used at most once per World.
        t.exec(QStringLiteral("insert into zgxxb (zgxm, py, mm, bz) values ('李四', '006', 'x', '经手人')"));
        QList<OperatorRights::Right> others = OperatorRights::all();
        others.removeAll(OperatorRights::Right::Quality);
        OperatorRights::set(t.dm(), QStringLiteral("006"), others);
        t.dm().setOperator(QStringLiteral("006"), QStringLiteral("李四"));
    }
};

// This is the exact warning expected whenever an outbound line or save of syringes P001 meets the
// lock "召回".
const QString kRefusedP001 = QStringLiteral("批号P001（一次性使用无菌注射器 5ml）已质量锁定（原因：召回），不能出库。");

} // namespace

class TestRecall : public QObject {
    Q_OBJECT
private slots:
    void lockedBatchRefusedOnOutboundLines_data();
    void lockedBatchRefusedOnOutboundLines();
    void returnOfARestrictedBatchNeedsTheRight_data();
    void returnOfARestrictedBatchNeedsTheRight();
    void lockAndUnlockNeedTheRight_data();
    void lockAndUnlockNeedTheRight();
    void recallListEqualsTheBatchTrace();
    void contactsRecordedUntilClosed_data();
    void contactsRecordedUntilClosed();
    void reviewRecordHoldsTheBillsFields();
    void resaveVoidsAndDeletionMarksTheReview();
    void reviewAskedAfterSaveWithTheOption();
    void olderFileUpgraded();
    void lockTakenWhileSaleWaits();
    void twoLocksAtOnceSaidPlainly();
    void filterTextStaysTextWhateverTheServerReloads();
    void windowsFitTheScreen();
};

void TestRecall::lockedBatchRefusedOnOutboundLines_data()
{
    QTest::addColumn<QString>("locked");  // the batch number locked (of the syringes)
    QTest::addColumn<bool>("unlocked");   // and unlocked again
    QTest::addColumn<bool>("outbound");
    QTest::addColumn<QString>("line");    // the batch number of the line
    QTest::addColumn<QString>("lineName"); // and its product
    QTest::addColumn<QString>("lineSpec"); // and specification
    QTest::addColumn<bool>("refused");

    // Here P001 of the syringes is both locked and sold, and the sale is refused.
    QTest::newRow("locked batch sold") << "P001" << false << true << "P001" << kProduct << kSpec << true;
    QTest::newRow("unlocked sells again") << "P001" << true << true << "P001" << kProduct << kSpec << false;
    // The lock is on P002 while P001 is sold, so the batch number has to match.
    QTest::newRow("other batch sold") << "P002" << false << true << "P001" << kProduct << kSpec << false;
    // The gauze carries the same number P001, but the lock is on the syringes, so the product has
    // to match too.
    QTest::newRow("same number, other product") << "P001" << false << true << "P001" << kGauze << "8x10" << false;
    // The product name matches but the line is 10ml, so the specification has to match as well.
    QTest::newRow("same name, other specification") << "P001" << false << true << "P001" << kProduct << "10ml" << false;
    // An inbound line of the locked batch is never refused; only outbound lines are checked.
    QTest::newRow("locked batch bought in") << "P001" << false << false << "P001" << kProduct << kSpec << false;
}

void TestRecall::lockedBatchRefusedOnOutboundLines()
{
    QFETCH(QString, locked);
    QFETCH(bool, unlocked);
    QFETCH(bool, outbound);
    QFETCH(QString, line);
    QFETCH(QString, lineName);
    QFETCH(QString, lineSpec);
    QFETCH(bool, refused);

    // Locked before the line is confirmed, then after it (refused at save).
    for (const bool atSave : { false, true }) {
        // Each stage gets a fresh World, so a lock taken in the confirm stage cannot carry over
        // into the save stage.
        World w;
        QVERIFY(w.t.ok());
        w.stockUp();
        LineFields l = World::line(line, 3, lineName);
        l.spec = lineSpec;
        // Only the "other specification" row differs from the default spec (10ml against 5ml). For
        // that row, 100 of the 10ml item are bought first, and the final stock check counts from
        // those 100.
        if (lineSpec != World::line(line, 3, lineName).spec) {
            LineFields bought = World::line(line, 100, lineName);
            bought.spec = lineSpec;
            QVERIFY(!w.bill(false, kSupplier, { bought }).isEmpty());
        }
        // The lock always goes on syringes 5ml with the row's batch number. The line's own product
        // and specification decide whether it meets the lock.
        const Batch batch { kProduct, kSpec, locked };
        // Locking and unlocking are delayed in this lambda so that each stage can choose its
        // moment; "unlocked sells again" unlocks straight after the lock.
        const auto lockIt = [&] {
            QualityLock::lock(w.t.dm(), batch, QStringLiteral("召回"), QStringLiteral("厂家召回通知"));
            if (unlocked)
                QualityLock::unlock(w.t.dm(), batch, QStringLiteral("厂家撤回通知"));
        };
        w.newDraft();
        const BillHeader h = w.header(outbound, QStringLiteral("仁和医院"));
        // In the confirm stage the batch is locked first, and the warning is queued only when a
        // refusal is expected. The continue statement skips the save part.
        if (!atSave) {
            lockIt();
            if (refused)
                w.prompter.expectWarn(kRefusedP001);
            QCOMPARE(w.draft.confirmLine(h, l), !refused);
            QVERIFY2(w.prompter.done(), qPrintable(w.prompter.report()));
            continue;
        }
        // In the save stage the line is confirmed before the lock exists, so only the save itself
        // can refuse it.
        QVERIFY(w.draft.confirmLine(h, l));
        lockIt();
        const int before = w.savedBills();
        w.prompter.expectAsk(outbound ? QStringLiteral("您选择的是出库单，确认要保存吗？") : QStringLiteral("您选择的是入库单，确认要保存吗？"), true);
        if (refused)
            w.prompter.expectWarn(kRefusedP001);
        QCOMPARE(w.bills.save(h), !refused);
        QVERIFY2(w.prompter.done(), qPrintable(w.prompter.report()));
        // One more saved bill only when allowed. The stock check below expects 100 − 3 = 97 for an
        // outbound sale, 103 for the inbound row and 47 for the gauze; a refused bill leaves 100
        // (or 50) untouched.
        QCOMPARE(w.savedBills(), before + (refused ? 0 : 1));
        // Nothing of a refused bill moved: the stock stays as bought.
        QCOMPARE(w.t.scalar(QStringLiteral("select sum(sl) from x_jxcb where spmc='%1' and xhgg='%3' and ph='%2'").arg(lineName, line, lineSpec)).toDouble(),
            (lineName == kGauze ? 50.0 : 100.0) + (refused ? 0 : (outbound ? -3 : 3)));
    }
}

void TestRecall::returnOfARestrictedBatchNeedsTheRight_data()
{
    QTest::addColumn<QString>("restriction"); // of batch P001: locked, expired, held (x_bksl 4), or none
    QTest::addColumn<bool>("right"); // the saving operator's "质量管理"
    QTest::addColumn<bool>("atSave"); // the line confirmed by one who may, saved by this operator
    QTest::addColumn<QString>("refusal"); // empty: saved
    QTest::addColumn<QString>("logged"); // the end of the save's log entry

    // Each refusal is this batch text, then the state, then the sentence about the right. For
    // example, the locked case reads batch + 已质量锁定（召回） + needs.
    const QString batch = QStringLiteral("一次性使用无菌注射器 5ml 批号P001");
    const QString needs = QStringLiteral("，退回供应商需要“质量管理”权限！");
    const QString locked = QStringLiteral("已质量锁定（召回）");
    const QString expired = QStringLiteral("已过有效期");
    const QString held = QStringLiteral("有未验收或验收不合格数量4");
    // Builds the log suffix expected after a permitted restricted return. The quantity 5 is the
    // size of the −5 line.
    const auto logged = [&](const QString &what) {
        return QStringLiteral("退回供应商：%1 数量5（%2），有质量管理权限").arg(batch, what);
    };
    // Each case runs at both stages. An ordinary return is never refused and logs no 退回供应商 note,
    // so its expected log text stays empty.
    for (const bool atSave : { false, true }) {
        const char *stage = atSave ? "at save" : "at confirm";
        QTest::addRow("locked, no right, %s", stage) << "locked" << false << atSave << batch + locked + needs << QString();
        QTest::addRow("locked, with the right, %s", stage) << "locked" << true << atSave << QString() << logged(locked);
        QTest::addRow("expired, no right, %s", stage) << "expired" << false << atSave << batch + expired + needs << QString();
        QTest::addRow("expired, with the right, %s", stage) << "expired" << true << atSave << QString() << logged(expired);
        QTest::addRow("held, no right, %s", stage) << "held" << false << atSave << batch + held + needs << QString();
        QTest::addRow("held, with the right, %s", stage) << "held" << true << atSave << QString() << logged(held);
        QTest::addRow("ordinary return, no right, %s", stage) << "none" << false << atSave << QString() << QString();
    }
}

void TestRecall::returnOfARestrictedBatchNeedsTheRight()
{
    QFETCH(QString, restriction);
    QFETCH(bool, right);
    QFETCH(bool, atSave);
    QFETCH(QString, refusal);
    QFETCH(QString, logged);
    World w;
    QVERIFY(w.t.ok());
    TDemoDM &dm = w.t.dm();
    w.stockUp();
    QVERIFY2(w.prompter.done(), qPrintable(w.prompter.report()));
    // The expired case needs two steps: the stock row's yxrq is set to yesterday, and the returned
    // line carries the same expiry date, so that the line and the stock row agree.
    const QString yesterday = TextConv::dateText(QDate::currentDate().addDays(-1));
    if (restriction == QStringLiteral("locked"))
        QualityLock::lock(dm, kP001, QStringLiteral("召回"), QString());
    else if (restriction == QStringLiteral("expired"))
        QVERIFY(w.t.exec(QStringLiteral("update x_jxcb set yxrq='%1' where ph='P001' and spmc='%2'").arg(yesterday, kProduct)));
    else if (restriction == QStringLiteral("held"))
        QVERIFY(w.t.exec(QStringLiteral("insert into x_bksl (djh,mxid,spmc,xhgg,ph,yxrq,pzwj,sccj,scrq,lb,sl)"
                                        " select 'RK9',1,spmc,xhgg,ph,yxrq,pzwj,sccj,scrq,'待验收',4 from x_jxcb"
                                        " where ph='P001' and spmc='%1'").arg(kProduct)));
    // Operator 006 gets every right, minus 质量管理 when the row says so.
    w.t.exec(QStringLiteral("insert into zgxxb (zgxm, py, mm, bz) values ('李四', '006', 'x', '经手人')"));
    QList<OperatorRights::Right> rights = OperatorRights::all();
    if (!right)
        rights.removeAll(OperatorRights::Right::Quality);
    OperatorRights::set(dm, QStringLiteral("006"), rights);
    // Confirmed by 005, who may, when the save is what is tried.
    if (!atSave)
        dm.setOperator(QStringLiteral("006"), QStringLiteral("李四"));

    // At confirm, 006 (already logged in above) confirms. At save, 005 confirms and 006 is
    // switched in only for the save further down.
    w.newDraft();
    BillHeader h = w.header(false, kSupplier);
    // With paid at "0", the save question expected below is the one that mentions a zero amount
    // paid.
    h.paid = QStringLiteral("0");
    // A line of −5 on an inbound bill to the supplier is the return under test.
    LineFields back = World::line(QStringLiteral("P001"), -5);
    if (restriction == QStringLiteral("expired"))
        back.expiryDate = yesterday;
    // When refused at confirm, the warning is the only prompt. Otherwise an expired batch first
    // asks whether to take it in, with No as the default, answered yes.
    const bool refusedAtConfirm = !atSave && !refusal.isEmpty();
    if (refusedAtConfirm)
        w.prompter.expectWarn(refusal);
    else if (restriction == QStringLiteral("expired"))
        w.prompter.expectAsk(QStringLiteral("该批号已过有效期，确认要入库吗？"), true, Prompter::DefaultButton::No);
    const bool confirmed = w.draft.confirmLine(h, back);
    QVERIFY2(w.prompter.done(), qPrintable(w.prompter.report()));
    QCOMPARE(confirmed, !refusedAtConfirm);
    // One confirmed line sits in x_djmxlsb, or none after a refusal at confirm.
    QCOMPARE(w.t.scalar(QStringLiteral("select count(*) from x_djmxlsb")).toInt(), refusedAtConfirm ? 0 : 1);
    const int saved = w.savedBills();
    if (!refusedAtConfirm) {
        dm.setOperator(QStringLiteral("006"), QStringLiteral("李四"));
        w.prompter.expectAsk(QStringLiteral("您选择的是入库单，已付款金额为0，确认要保存吗？"), true);
        if (!refusal.isEmpty())
            w.prompter.expectWarn(refusal);
        // The save succeeds only when no refusal is expected. In the rows without the right at the
        // save stage, the refusal comes here.
        QCOMPARE(w.bills.save(h), refusal.isEmpty());
        QVERIFY2(w.prompter.done(), qPrintable(w.prompter.report()));
    }
    QCOMPARE(w.savedBills(), saved + (refusal.isEmpty() ? 1 : 0));
    // A saved return takes 5 off P001's 100, leaving 95; any refusal leaves 100.
    QCOMPARE(w.t.scalar(QStringLiteral("select sl from x_jxcb where ph='P001' and spmc='%1'").arg(kProduct)).toDouble(),
        refusal.isEmpty() ? 95.0 : 100.0);
    if (refusal.isEmpty()) {
        // Expects the newest new-bill log entry to end with "；" followed by the expected note. An
        // ordinary return must carry no such note at all.
        const QString entry = w.lastLog(OperationLog::kNewBill);
        if (logged.isEmpty())
            QVERIFY2(!entry.contains(QStringLiteral("退回供应商")), qPrintable(entry));
        else
            QVERIFY2(entry.endsWith(QStringLiteral("；") + logged), qPrintable(entry));
    }
}

void TestRecall::lockAndUnlockNeedTheRight_data()
{
    QTest::addColumn<bool>("right");
    QTest::newRow("quality staff") << true;
    QTest::newRow("without 质量管理") << false;
}

void TestRecall::lockAndUnlockNeedTheRight()
{
    QFETCH(bool, right);
    World w;
    QVERIFY(w.t.ok());
    TDemoDM &dm = w.t.dm();
    w.t.exec(QStringLiteral("insert into zgxxb (zgxm, py, mm, bz) values ('李四', '006', 'x', '经手人')"));
    QList<OperatorRights::Right> rights = OperatorRights::all();
    if (!right)
        rights.removeAll(OperatorRights::Right::Quality);
    OperatorRights::set(dm, QStringLiteral("006"), rights);

    // Locking.
    dm.setOperator(QStringLiteral("006"), QStringLiteral("李四"));
    // A fixed day makes the stamps compare exactly: the lock is dated 2026-12-14 and the unlock
    // one day later, 2026-12-15.
    const QDate day(2026, 12, 14);
    if (right)
        QualityLock::lock(dm, kP001, QStringLiteral("质量问题"), QStringLiteral("包装破损"), day);
    else
        QVERIFY_THROWS_EXCEPTION(OperatorRights::Missing, QualityLock::lock(dm, kP001, QStringLiteral("质量问题"), QString(), day));
    // joined separates columns with '/' and rows with ';'. Without the right, no lock row may
    // exist.
    QCOMPARE(w.t.joined(QStringLiteral("select spmc, ph, yy, bz, sdr, sdrq, zt from x_zlsd")),
        right ? QStringLiteral("一次性使用无菌注射器/P001/质量问题/包装破损/李四/2026-12-14/锁定") : QString());
    if (right)
        QCOMPARE(w.lastLog(QualityLock::kLogLock),
            QStringLiteral("一次性使用无菌注射器 5ml 批号P001：状态 未锁定 → 锁定；原因 质量问题；说明 包装破损"));
    // A second lock of the batch, and an unknown reason, are refused.
    if (right) {
        // A second lock of a batch that is already locked must throw.
        QVERIFY_THROWS_EXCEPTION(QuvoError, QualityLock::lock(dm, kP001, QStringLiteral("待检"), QString(), day));
        // A lock whose reason is not one the program knows must also throw.
        QVERIFY_THROWS_EXCEPTION(QuvoError, QualityLock::lock(dm, { kGauze, QString(), QStringLiteral("P9") }, QStringLiteral("过期"), QString(), day));
    }

    // Unlocking a batch the quality staff locked.
    if (!right) {
        // Operator 005 takes the lock so that 006, lacking the right, has a real lock to try to
        // lift.
        dm.setOperator(QStringLiteral("005"), QStringLiteral("系统管理员"));
        QualityLock::lock(dm, kP001, QStringLiteral("质量问题"), QStringLiteral("包装破损"), day);
        dm.setOperator(QStringLiteral("006"), QStringLiteral("李四"));
        // The refused unlock must leave the lock in place and write no unlock log entry.
        QVERIFY_THROWS_EXCEPTION(OperatorRights::Missing, QualityLock::unlock(dm, kP001, QString(), day));
        QVERIFY(QualityLock::lockOf(dm, kP001).has_value());
        QCOMPARE(w.t.scalar(QStringLiteral("select count(*) from x_czrz where dz='%1'").arg(QualityLock::kLogUnlock)), QStringLiteral("0"));
        return;
    }
    QualityLock::unlock(dm, kP001, QStringLiteral("复检合格"), day.addDays(1));
    QVERIFY(!QualityLock::lockOf(dm, kP001).has_value());
    // The unlock is recorded on the same row: status, the unlocking operator, the date and the
    // note.
    QCOMPARE(w.t.joined(QStringLiteral("select zt, jsr, jsrq, jsbz from x_zlsd")), QStringLiteral("已解锁/李四/2026-12-15/复检合格"));
    QCOMPARE(w.lastLog(QualityLock::kLogUnlock),
        QStringLiteral("一次性使用无菌注射器 5ml 批号P001：状态 锁定 → 已解锁；原锁定原因 质量问题（李四 2026-12-14）；解锁说明 复检合格"));
    // Unlocked twice: the second finds nothing to lift.
    QVERIFY_THROWS_EXCEPTION(QuvoError, QualityLock::unlock(dm, kP001, QString(), day));
    // Locked again later: a new lock, the history kept.
    QualityLock::lock(dm, kP001, QStringLiteral("召回"), QString(), day.addDays(2));
    // A new lock adds a second row, and the unlocked row is kept as history.
    QCOMPARE(w.t.joined(QStringLiteral("select zt from x_zlsd order by iid")), QStringLiteral("已解锁;锁定"));
}

void TestRecall::recallListEqualsTheBatchTrace()
{
    World w;
    QVERIFY(w.t.ok());
    w.stockUp();
    // Customers of P001 (one twice, one with another production date typed),
    // a customer of P002 and one of the gauze's P001: only the first ones are called.
    QVERIFY(!w.bill(true, QStringLiteral("仁和医院"), { World::line(QStringLiteral("P001"), 3) }).isEmpty());
    QVERIFY(!w.bill(true, QStringLiteral("城东诊所"), { World::line(QStringLiteral("P001"), 5), World::line(QStringLiteral("P002"), 1) }).isEmpty());
    QVERIFY(!w.bill(true, QStringLiteral("仁和医院"), { World::line(QStringLiteral("P001"), 2) }).isEmpty());
    QVERIFY(!w.bill(true, QStringLiteral("西湖药房"), { World::line(QStringLiteral("P001"), 4, kProduct, QStringLiteral("2026-02-01")) }).isEmpty());
    QVERIFY(!w.bill(true, QStringLiteral("北山门诊"), { World::line(QStringLiteral("P002"), 6) }).isEmpty());
    QVERIFY(!w.bill(true, QStringLiteral("南湖卫生院"), { World::line(QStringLiteral("P001"), 7, kGauze) }).isEmpty());
    QVERIFY2(w.prompter.done(), qPrintable(w.prompter.report()));

    TDemoDM &dm = w.t.dm();
    // Opening a recall on P001 gives a record whose iid keys its customers and contacts.
    const Recall::Record r = Recall::open(dm, kP001);
    // Opening the same batch again while the recall is open returns the same iid instead of a
    // second recall.
    QCOMPARE(Recall::open(dm, kP001).iid, r.iid); // opened once
    // Fills qzhkh with the outbound rows for the batch. Each row is reduced to bill number,
    // customer, phone and quantity.
    Recall::openCustomers(*dm.qzhkh, kP001, r.iid);
    QStringList recalled;
    for (int i = 0; i < dm.qzhkh->count(); ++i)
        recalled << QStringList { dm.qzhkh->text(i, QStringLiteral("djh")), dm.qzhkh->text(i, QStringLiteral("khmc")),
            dm.qzhkh->text(i, QStringLiteral("khdh")), dm.qzhkh->text(i, QStringLiteral("sl")) }
                        .join(QLatin1Char('/'));

    // The trace of the same batch, its outbound rows.
    BatchTraceDialog trace(dm, w.prompter, TracedBatch { QStringLiteral("P001"), kProduct, kSpec, false });
    QStringList traced;
    for (int i = 0; i < dm.qphzs->count(); ++i) {
        if (dm.qphzs->text(i, QStringLiteral("djlx")) == QStringLiteral("出库单"))
            traced << QStringList { dm.qphzs->text(i, QStringLiteral("djh")), dm.qphzs->text(i, QStringLiteral("khmc")),
                dm.qphzs->text(i, QStringLiteral("khdh")), dm.qphzs->text(i, QStringLiteral("sl")) }
                          .join(QLatin1Char('/'));
    }
    QCOMPARE(recalled, traced);
    // There are four P001 syringe sales, one per bill line. 西湖药房 is among them despite its other
    // production date, so that date plays no part in the match.
    QCOMPARE(recalled.size(), 4);
    QStringList customers;
    for (const QString &row : recalled)
        customers << row.section(QLatin1Char('/'), 1, 1) + QLatin1Char('/') + row.section(QLatin1Char('/'), 3, 3);
    QCOMPARE(customers, QStringList({ "仁和医院/3", "城东诊所/5", "仁和医院/2", "西湖药房/4" }));
    QCOMPARE(w.lastLog(Recall::kLogOpen), QStringLiteral("一次性使用无菌注射器 5ml 批号P001：召回 无 → 进行中"));
}

void TestRecall::contactsRecordedUntilClosed_data()
{
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("way");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("refusal"); // empty: recorded

    QTest::newRow("by phone") << "2026-12-14" << "电话" << "已通知停用，剩余2支待退回" << QString();
    // A date without a leading zero on the day is accepted.
    QTest::newRow("short date") << "2026-12-5" << "上门" << "已收回" << QString();
    // An unreadable date is refused with this exact message, and nothing is written.
    QTest::newRow("bad date") << "12/14" << "电话" << "已通知" << "'12/14' is not a valid date";
    // A way of contact that is only a space counts as empty.
    QTest::newRow("no way") << "2026-12-14" << " " << "已通知" << "联系方式不能为空！";
    QTest::newRow("no result") << "2026-12-14" << "电话" << "" << "联系结果不能为空！";
}

void TestRecall::contactsRecordedUntilClosed()
{
    QFETCH(QString, date);
    QFETCH(QString, way);
    QFETCH(QString, result);
    QFETCH(QString, refusal);
    World w;
    QVERIFY(w.t.ok());
    w.stockUp();
    QVERIFY(!w.bill(true, QStringLiteral("仁和医院"), { World::line(QStringLiteral("P001"), 3) }).isEmpty());
    QVERIFY(!w.bill(true, QStringLiteral("城东诊所"), { World::line(QStringLiteral("P001"), 5) }).isEmpty());
    TDemoDM &dm = w.t.dm();
    // The recall is opened on a fixed day, before the contact and close dates used below.
    const Recall::Record r = Recall::open(dm, kP001, QDate(2026, 12, 13));

    const Recall::Contact c { QStringLiteral("仁和医院"), date, way, result };
    // In the refused rows the exception's message must equal the expected text, and x_zhlx must
    // stay empty.
    if (!refusal.isEmpty()) {
        try {
            Recall::addContact(dm, r.iid, c);
            QFAIL("the contact was recorded");
        } catch (const QuvoError &e) {
            QCOMPARE(e.message(), refusal);
        }
        QCOMPARE(w.t.scalar(QStringLiteral("select count(*) from x_zhlx")), QStringLiteral("0"));
        return;
    }
    Recall::addContact(dm, r.iid, c);
    QCOMPARE(w.t.joined(QStringLiteral("select khmc, lxrq, fs, jg, czy from x_zhlx")),
        QStringLiteral("仁和医院/%1/%2/%3/系统管理员").arg(TextConv::dateText(TextConv::toDate(date)), way, result));
    QVERIFY(w.lastLog(Recall::kLogContact).contains(QStringLiteral("仁和医院 %1 %2，结果 %3").arg(TextConv::dateText(TextConv::toDate(date)), way, result)));
    // The customer's line counts the contact and shows its result; the other's none.
    Recall::openCustomers(*dm.qzhkh, kP001, r.iid);
    // Two customers bought P001. 仁和医院 shows a contact count of 1 and the result; 城东诊所's count 0
    // and empty result together make "0".
    QCOMPARE(dm.qzhkh->count(), 2);
    QCOMPARE(dm.qzhkh->text(0, QStringLiteral("khmc")) + dm.qzhkh->text(0, QStringLiteral("lxcs")) + dm.qzhkh->text(0, QStringLiteral("zhjg")),
        QStringLiteral("仁和医院1") + result);
    QCOMPARE(dm.qzhkh->text(1, QStringLiteral("lxcs")) + dm.qzhkh->text(1, QStringLiteral("zhjg")), QStringLiteral("0"));

    // Closed: no more contacts, not closed twice; a new recall of the batch may start.
    Recall::close(dm, r.iid, QStringLiteral("全部收回"), QDate(2026, 12, 20));
    QCOMPARE(w.t.joined(QStringLiteral("select zt, gbr, gbrq, bz from x_zh")), QStringLiteral("已关闭/系统管理员/2026-12-20/全部收回"));
    QCOMPARE(w.lastLog(Recall::kLogClose),
        QStringLiteral("一次性使用无菌注射器 5ml 批号P001：召回 进行中 → 已关闭；联系记录1条；说明 全部收回"));
    // Once closed, both a new contact and a second close throw, and the single contact stays.
    QVERIFY_THROWS_EXCEPTION(QuvoError, Recall::addContact(dm, r.iid, c));
    QVERIFY_THROWS_EXCEPTION(QuvoError, Recall::close(dm, r.iid, QString()));
    QCOMPARE(w.t.scalar(QStringLiteral("select count(*) from x_zhlx")), QStringLiteral("1"));
    QVERIFY(!Recall::openOf(dm, kP001));
    // With no recall open, open starts a new one with a new iid.
    QVERIFY(Recall::open(dm, kP001).iid != r.iid);

    // Without the right nothing is recorded.
    const qint64 again = Recall::openOf(dm, kP001)->iid;
    w.withoutQualityRight();
    QVERIFY_THROWS_EXCEPTION(OperatorRights::Missing, Recall::addContact(dm, again, c));
    QVERIFY_THROWS_EXCEPTION(OperatorRights::Missing, Recall::close(dm, again, QString()));
    QCOMPARE(w.t.scalar(QStringLiteral("select count(*) from x_zhlx")), QStringLiteral("1"));
}

void TestRecall::reviewRecordHoldsTheBillsFields()
{
    World w;
    QVERIFY(w.t.ok());
    w.stockUp();
    // Only the syringes get a registration row; the gauze has none.
    w.t.exec(QStringLiteral("insert into x_cpzz (spmc, xhgg, zczh) values ('%1', '%2', '赣械注准20153150001')").arg(kProduct, kSpec));
    const QString sale = w.bill(true, QStringLiteral("仁和医院"), { World::line(QStringLiteral("P001"), 3), World::line(QStringLiteral("P001"), 2, kGauze) });
    const QString other = w.bill(true, QStringLiteral("城东诊所"), { World::line(QStringLiteral("P002"), 4) });
    QVERIFY(!sale.isEmpty() && !other.isEmpty());
    TDemoDM &dm = w.t.dm();

    // A saved outbound bill waits for review until a review is recorded.
    QVERIFY(DispatchReview::pending(dm, sale));
    DispatchReview::record(dm, { sale, today(), DispatchReview::kPassed, QStringLiteral("包装完好") });
    QVERIFY(!DispatchReview::pending(dm, sale));
    QVERIFY(DispatchReview::pending(dm, other));
    // Reviewed once; a bill that is not outbound, or not saved, is not reviewed.
    QVERIFY_THROWS_EXCEPTION(QuvoError, DispatchReview::record(dm, { sale, today(), DispatchReview::kPassed, QString() }));
    // The inbound bill from stockUp must be refused as a review target.
    const QString bought = w.t.scalar(QStringLiteral("select djh from x_djhzb where djlx='入库单'"));
    QVERIFY_THROWS_EXCEPTION(QuvoError, DispatchReview::record(dm, { bought, today(), DispatchReview::kPassed, QString() }));
    // A bill number that was never saved is refused.
    QVERIFY_THROWS_EXCEPTION(QuvoError, DispatchReview::record(dm, { QStringLiteral("20990101000001"), today(), DispatchReview::kPassed, QString() }));
    // A conclusion the program does not know is refused.
    QVERIFY_THROWS_EXCEPTION(QuvoError, DispatchReview::record(dm, { other, today(), QStringLiteral("待定"), QString() }));

    // The record: one row per line, with the fields the requirements name.
    DispatchReview::openRecords(*dm.qckfh, {});
    QStringList rows;
    const QStringList fields { "djh", "drq", "khmc", "spmc", "xhgg", "zczh", "sccj", "ph", "yxrq", "sl", "fhr", "fhrq", "jl", "zt" };
    for (int i = 0; i < dm.qckfh->count(); ++i) {
        QStringList cells;
        for (const QString &f : fields)
            cells << dm.qckfh->text(i, f);
        rows << cells.join(QLatin1Char('/'));
    }
    // The columns shared by both lines. %1 is filled with each line's quantity, 3 and 2.
    const QString common = QStringLiteral("江西洪达医疗器械集团有限公司/P001/2029-12-31/%1/系统管理员/") + today() + QStringLiteral("/合格/有效");
    // One row per line of the sale: the syringes' registration comes from x_cpzz, and the gauze's
    // from the approval typed on its line.
    QCOMPARE(rows, QStringList({ QStringLiteral("%1/%2/仁和医院/一次性使用无菌注射器/5ml/赣械注准20153150001/").arg(sale, today()) + common.arg(3),
                       // No registration row for the gauze: the approval number typed on the line.
                       QStringLiteral("%1/%2/仁和医院/医用纱布/8x10/赣械注准20153150001/").arg(sale, today()) + common.arg(2) }));
    // The log counts 2 lines, the two lines of the sale.
    QCOMPARE(w.lastLog(DispatchReview::kLogReview),
        QStringLiteral("出库复核 待复核 → 已复核；复核人系统管理员 %1，结论合格，2行，备注：包装完好").arg(today()));

    // The filters: customer, product, batch, dates.
    const auto count = [&](const DispatchReview::Filter &f) {
        // From the calls below, the filter's fields are from-date, to-date, customer, product and
        // batch. 城东 and P002 belong only to the unreviewed bill, so they give 0; 医用 matches only
        // the gauze line, giving 1.
        DispatchReview::openRecords(*dm.qckfh, f);
        return dm.qckfh->count();
    };
    QCOMPARE(count({ QString(), QString(), QStringLiteral("城东"), QString(), QString() }), 0);
    QCOMPARE(count({ QString(), QString(), QString(), QStringLiteral("医用"), QString() }), 1);
    QCOMPARE(count({ QString(), QString(), QString(), QString(), QStringLiteral("P002") }), 0);
    QCOMPARE(count({ today(), today(), QString(), QString(), QString() }), 2);
    // A from-date of tomorrow excludes both of today's lines.
    QCOMPARE(count({ TextConv::dateText(QDate::currentDate().addDays(1)), QString(), QString(), QString(), QString() }), 0);
    // The bills waiting: the other one only.
    DispatchReview::openPending(*dm.qdfh, {});
    QCOMPARE(dm.qdfh->count(), 1);
    QCOMPARE(dm.qdfh->text(0, QStringLiteral("djh")), other);

    // Without the right: refused, nothing kept.
    w.withoutQualityRight();
    // Without the right the review throws, and the bill still waits.
    QVERIFY_THROWS_EXCEPTION(OperatorRights::Missing, DispatchReview::record(dm, { other, today(), DispatchReview::kPassed, QString() }));
    QVERIFY(DispatchReview::pending(dm, other));
}

void TestRecall::resaveVoidsAndDeletionMarksTheReview()
{
    World w;
    QVERIFY(w.t.ok());
    w.stockUp();
    const QString sale = w.bill(true, QStringLiteral("仁和医院"), { World::line(QStringLiteral("P001"), 3) });
    QVERIFY(!sale.isEmpty());
    TDemoDM &dm = w.t.dm();
    // The first review is recorded as failed, with a note.
    DispatchReview::record(dm, { sale, today(), DispatchReview::kFailed, QStringLiteral("外箱受潮") });

    // Saved again with another quantity: the review is void, the bill waits again.
    w.bills.copyToDraft(sale);
    w.t.exec(QStringLiteral("update x_djmxlsb set sl=4, je=6"));
    w.prompter.expectAsk(QStringLiteral("您选择的是出库单，确认要保存吗？"), true);
    // The header is rebuilt from the first draft line. Paid is set to "1" so that the plain save
    // question queued above is the one asked.
    SqlStatement first = w.t.dm().statement(QStringLiteral("select * from x_djmxlsb"));
    QSqlQuery &q = first.exec();
    QVERIFY(q.next());
    BillHeader h = BillHeader::fromLine(q.record());
    h.paid = QStringLiteral("1");
    QVERIFY(w.bills.save(h));
    QVERIFY2(w.prompter.done(), qPrintable(w.prompter.report()));
    // The old review keeps its quantity 3.0 and conclusion, marked void, and the bill waits for
    // review again.
    QCOMPARE(w.t.joined(QStringLiteral("select sl, jl, zt from x_ckfh")), QStringLiteral("3.0/不合格/已作废"));
    QVERIFY(DispatchReview::pending(dm, sale));
    QCOMPARE(w.lastLog(DispatchReview::kLogVoid),
        QStringLiteral("单据重新保存，原复核（复核人系统管理员 %1 不合格）有效 → 已作废，待重新复核").arg(today()));

    // Reviewed anew, then the bill deleted: both reviews stay, the valid one marked.
    DispatchReview::record(dm, { sale, today(), DispatchReview::kPassed, QString() });
    // The deletion question must be answered before deleteBill can go on.
    w.prompter.expectAsk(QStringLiteral("您选择的是出库单,确定要删除整张单据吗？"), true);
    QVERIFY(w.bills.deleteBill(true));
    QVERIFY2(w.prompter.done(), qPrintable(w.prompter.report()));
    // Both review rows stay. The second, valid one (quantity 4.0) is marked as belonging to a
    // deleted bill, and the bill no longer waits.
    QCOMPARE(w.t.joined(QStringLiteral("select sl, jl, zt from x_ckfh order by iid")),
        QStringLiteral("3.0/不合格/已作废;4.0/合格/单据已删除"));
    QVERIFY(!DispatchReview::pending(dm, sale));
    DispatchReview::openRecords(*dm.qckfh, {});
    QCOMPARE(dm.qckfh->count(), 2);
}

void TestRecall::reviewAskedAfterSaveWithTheOption()
{
    World w;
    QVERIFY(w.t.ok());
    w.stockUp();
    const QString sale = w.bill(true, QStringLiteral("仁和医院"), { World::line(QStringLiteral("P001"), 3) });
    // Dialogs run while the seam is in scope are counted in runs() and named in seen. The handler
    // registered under the dialog's name fills it in: conclusion, note, then OK.
    DialogScript dialogs;
    SeamScope<ModalRunner> seam(&dialogs);
    dialogs.handlers.insert(QStringLiteral("DispatchReviewDialog"), [](QDialog &d) {
        d.findChild<QComboBox *>(QStringLiteral("cbConclusion"))->setCurrentText(DispatchReview::kPassed);
        QTest::keyClicks(d.findChild<QLineEdit *>(QStringLiteral("edNote")), QStringLiteral("OK 12"));
        d.findChild<QPushButton *>(QStringLiteral("btnOk"))->click();
    });
    TDemoDM &dm = w.t.dm();
    // Off: nothing asked. An inbound bill: nothing asked.
    DispatchReviewDialog::askAfterSave(dm, w.global, w.prompter, sale, true);
    w.global.strgspjl = QStringLiteral("Y");
    DispatchReviewDialog::askAfterSave(dm, w.global, w.prompter, sale, false);
    QCOMPARE(dialogs.runs(), 0);
    // On: asked and recorded; the bill no longer waits.
    DispatchReviewDialog::askAfterSave(dm, w.global, w.prompter, sale, true);
    QCOMPARE(dialogs.seen, QStringList { QStringLiteral("DispatchReviewDialog") });
    QCOMPARE(w.t.joined(QStringLiteral("select djh, jl, bz from x_ckfh")), sale + QStringLiteral("/合格/OK 12"));
    // Reviewed: not asked again.
    DispatchReviewDialog::askAfterSave(dm, w.global, w.prompter, sale, true);
    QCOMPARE(dialogs.runs(), 1);
    QVERIFY2(w.prompter.done(), qPrintable(w.prompter.report()));

    // Postponed: the bill is in the list of bills waiting, reviewed from there.
    const QString later = w.bill(true, QStringLiteral("城东诊所"), { World::line(QStringLiteral("P002"), 1) });
    // The handler now postpones, so the bill keeps waiting for review.
    dialogs.handlers.insert(QStringLiteral("DispatchReviewDialog"),
        [](QDialog &d) { d.findChild<QPushButton *>(QStringLiteral("btnLater"))->click(); });
    DispatchReviewDialog::askAfterSave(dm, w.global, w.prompter, later, true);
    QVERIFY(DispatchReview::pending(dm, later));
    // The window fills qdfh with the waiting bills, here the postponed one only.
    PendingReviewWindow window(dm, w.prompter);
    QCOMPARE(dm.qdfh->count(), 1);
    QCOMPARE(dm.qdfh->text(0, QStringLiteral("djh")), later);
    // Pressing OK with the dialog's defaults records a review from the window, which then lists no
    // more waiting bills.
    dialogs.handlers.insert(QStringLiteral("DispatchReviewDialog"),
        [](QDialog &d) { d.findChild<QPushButton *>(QStringLiteral("btnOk"))->click(); });
    window.reviewCurrent();
    QVERIFY(!DispatchReview::pending(dm, later));
    QCOMPARE(dm.qdfh->count(), 0);
    // An operator without "质量管理" is not asked.
    const QString third = w.bill(true, QStringLiteral("西湖药房"), { World::line(QStringLiteral("P002"), 1) });
    w.withoutQualityRight();
    DispatchReviewDialog::askAfterSave(dm, w.global, w.prompter, third, true);
    // The count is 3: the first review, the postponed one and the one from the window. An operator
    // without the right adds none.
    QCOMPARE(dialogs.runs(), 3);
    QVERIFY2(w.prompter.done(), qPrintable(w.prompter.report()));
}

void TestRecall::olderFileUpgraded()
{
    TestDatabase t;
    QVERIFY(t.ok());
    // A database of the version before: none of these tables, a bill.
    for (const char *table : { "x_ckfh", "x_zlsd", "x_zh", "x_zhlx" })
        QVERIFY(t.exec(QStringLiteral("drop table %1").arg(QLatin1String(table))));
    // A bill saved under the older version must survive the upgrade and then wait for review.
    QVERIFY(t.exec(QStringLiteral("insert into x_djhzb (djh, khmc, khzjh, djlx, zje) values ('20261201000001', '仁和医院', 'rhyy', '出库单', 12.5)")));
    // The version is marked as the one just before the upgrade that brings these tables, so
    // reopening has to run that upgrade.
    const int before = SchemaUpgrades::versionBringing("出库复核与质量锁定") - 1;
    QVERIFY(before > 0);
    for (const QString &sql : SchemaUpgrades::recordVersion(SqlDialect::engineOf(t.dm().db()), before, false))
        QVERIFY(t.exec(sql));
    // Reopening brings the file to the current version.
    QVERIFY(t.dm().reopen());
    QCOMPARE(SchemaUpgrades::versionOf(t.dm().db()), SchemaUpgrades::currentVersion());
    QCOMPARE(t.joined(QStringLiteral("select djh, zje from x_djhzb")), QStringLiteral("20261201000001/12.5"));
    // The bill waits for its review; a batch locks once at a time.
    QVERIFY(DispatchReview::pending(t.dm(), QStringLiteral("20261201000001")));
    t.dm().setOperator(QStringLiteral("005"), QStringLiteral("系统管理员"));
    QualityLock::lock(t.dm(), kP001, QStringLiteral("待检"), QString());
    // Two unlocked rows for one batch are allowed together.
    QVERIFY(t.exec(QStringLiteral("insert into x_zlsd (spmc, xhgg, ph, zt) values ('a', 'b', 'c', '已解锁')")));
    QVERIFY(t.exec(QStringLiteral("insert into x_zlsd (spmc, xhgg, ph, zt) values ('a', 'b', 'c', '已解锁')")));
    // A second locked row for P001, the batch locked above, must be refused.
    QVERIFY(!t.execElsewhere(QStringLiteral("insert into x_zlsd (spmc, xhgg, ph, zt) values ('%1', '%2', 'P001', '锁定')").arg(kProduct, kSpec)));
    QVERIFY(t.exec(QStringLiteral("insert into x_zh (spmc, xhgg, ph, zt) values ('a', 'b', 'c', '进行中')")));
    // A second in-progress recall of the same batch must be refused.
    QVERIFY(!t.execElsewhere(QStringLiteral("insert into x_zh (spmc, xhgg, ph, zt) values ('a', 'b', 'c', '进行中')")));
}

void TestRecall::lockTakenWhileSaleWaits()
{
    // This needs two connections writing at once, which SQLite does not allow.
    if (!TestDatabase::onServer())
        QSKIP("one computer: SQLite writes one transaction at a time");
    World w;
    QVERIFY(w.t.ok());
    w.stockUp();
    // The sale's line is confirmed before the batch is locked.
    w.newDraft();
    const BillHeader h = w.header(true, QStringLiteral("仁和医院"));
    LineFields l = World::line(QStringLiteral("P001"), 3);
    // The line is confirmed before any lock exists, so only the save can meet it.
    QVERIFY(w.draft.confirmLine(h, l));
    const int before = w.savedBills();

    // Another workstation locks the batch: it holds the batch's stock rows and
    // has written its lock, not yet committed, while this one saves.
    const QString lockRows = QStringLiteral("select * from x_jxcb where spmc='%1' and xhgg='%2' and ph='P001' "
                                            "order by spmc, xhgg, ph, yxrq, pzwj, sccj, scrq for update")
                                 .arg(kProduct, kSpec);
    const QString insertLock = QStringLiteral("insert into x_zlsd (spmc, xhgg, ph, yy, sdr, sdrq, zt) values "
                                              "('%1', '%2', 'P001', '召回', '王五', '%3', '锁定')")
                                   .arg(kProduct, kSpec, today());
    LockHolder other(w.t, { lockRows, insertLock });
    QVERIFY(other.holding());
    w.prompter.expectAsk(QStringLiteral("您选择的是出库单，确认要保存吗？"), true);
    w.prompter.expectWarn(kRefusedP001);
    // The save waits, then sees the committed lock and refuses it with the usual warning. The
    // holder confirms that it saw the wait before it committed.
    QVERIFY(!w.bills.save(h));
    QVERIFY(other.sawWaitingThenCommitted());
    QVERIFY2(w.prompter.done(), qPrintable(w.prompter.report()));
    QCOMPARE(w.savedBills(), before);
    // Nothing moved: P001 stays at the 100 bought.
    QCOMPARE(w.t.scalar(QStringLiteral("select sum(sl) from x_jxcb where spmc='%1' and ph='P001'").arg(kProduct)).toDouble(), 100.0);
}

// Two workstations lock a batch without stock rows (nothing to wait on) at
// the same moment: the second is told in the program's words, nothing of it
// written.
void TestRecall::twoLocksAtOnceSaidPlainly()
{
    if (!TestDatabase::onServer())
        QSKIP("one computer: SQLite writes one transaction at a time");
    World w;
    QVERIFY(w.t.ok());
    // Batch P009 has no stock rows, so the only thing the two connections compete for is the lock
    // row itself.
    LockHolder other(w.t, { QStringLiteral("insert into x_zlsd (spmc, xhgg, ph, yy, sdr, sdrq, zt) values "
                                           "('%1', '%2', 'P009', '召回', '王五', '%3', '锁定')")
                                .arg(kProduct, kSpec, today()) });
    QVERIFY(other.holding());
    QString said;
    try {
        QualityLock::lock(w.t.dm(), { kProduct, kSpec, QStringLiteral("P009") }, QStringLiteral("质量问题"), QString());
    } catch (const QuvoError &e) {
        said = e.message();
    }
    // The refusal must come only after the other connection commits, and in the program's own
    // words.
    QVERIFY(other.sawWaitingThenCommitted());
    QCOMPARE(said, QStringLiteral("该批号已被其他工作站锁定（批号P009，%1 %2），本次锁定没有保存。").arg(kProduct, kSpec));
    // Only the other connection's row exists, and this connection wrote no lock log.
    QCOMPARE(w.t.joined(QStringLiteral("select sdr from x_zlsd")), QStringLiteral("王五"));
    QCOMPARE(w.t.scalar(QStringLiteral("select count(*) from x_czrz where dz='%1'").arg(QualityLock::kLogLock)), QStringLiteral("0"));
}

// A product filter typed to leave its literal finds nothing and changes
// nothing; on a server also after standard_conforming_strings was turned off
// and reloaded while this workstation is connected (its session keeps the
// setting it started with).
void TestRecall::filterTextStaysTextWhateverTheServerReloads()
{
    World w;
    QVERIFY(w.t.ok());
    w.stockUp();
    QualityLock::lock(w.t.dm(), kP001, QStringLiteral("召回"), QStringLiteral("厂家召回通知"));
    // The destructor also runs when a failed QVERIFY returns early, so the server setting is
    // always reset and reloaded.
    struct Reset {
        TestDatabase &t;
        ~Reset()
        {
            if (!TestDatabase::onServer())
                return;
            t.execElsewhere(QStringLiteral("alter system reset standard_conforming_strings"));
            t.execElsewhere(QStringLiteral("select pg_reload_conf()"));
        }
    } reset { w.t };
    if (TestDatabase::onServer()) {
        QVERIFY(w.t.execElsewhere(QStringLiteral("alter system set standard_conforming_strings = off")));
        QVERIFY(w.t.execElsewhere(QStringLiteral("select pg_reload_conf()")));
        // A session that did not set it sees the reload.
        QSqlDatabase plain = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("plain"));
        w.t.pointElsewhere(plain);
        // Strips the options='…' part of the connection options, so this session does not set
        // standard_conforming_strings itself and sees the server's reloaded value.
        plain.setConnectOptions(plain.connectOptions().remove(QRegularExpression(QStringLiteral("\\s*options='[^']*'"))));
        bool off = false;
        // The reload takes effect shortly after it is requested, so this polls up to 250 times at
        // 20 ms, about 5 seconds, until a fresh session reports off.
        for (int i = 0; i < 250 && !off; ++i) {
            QSqlQuery q(plain);
            off = plain.open() && q.exec(QStringLiteral("show standard_conforming_strings")) && q.next()
                && q.value(0).toString() == QLatin1String("off");
            plain.close();
            if (!off)
                QTest::qWait(20);
        }
        // The handle is dropped before removeDatabase, so no copy of the connection is still in
        // use when it is removed.
        plain = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("plain"));
        QVERIFY(off);
        // The program's own connection, opened before the reload, still reports on.
        QCOMPARE(w.t.dm().statement(QStringLiteral("show standard_conforming_strings")).scalar().toString(), QStringLiteral("on"));
    }
    const QString before = w.t.joined(QStringLiteral("select spmc, ph, sl from x_jxcb order by iid"));
    // The filter text holds a backslash, a quote and a further statement. It must find no lock and
    // leave the stock rows as they were.
    QualityLock::openList(*w.t.dm().qzlsd, false, QStringLiteral("x\\') or true; update x_jxcb set sl = 0; --"), QString());
    QCOMPARE(w.t.dm().qzlsd->count(), 0);
    QCOMPARE(w.t.joined(QStringLiteral("select spmc, ph, sl from x_jxcb order by iid")), before);
    // The filter still finds what it should.
    QualityLock::openList(*w.t.dm().qzlsd, false, kProduct.left(3), QString());
    QCOMPARE(w.t.dm().qzlsd->count(), 1);
}

void TestRecall::windowsFitTheScreen()
{
    World w;
    QVERIFY(w.t.ok());
    w.stockUp();
    TDemoDM &dm = w.t.dm();
    const QString sale = w.bill(true, QStringLiteral("仁和医院"), { World::line(QStringLiteral("P001"), 3), World::line(QStringLiteral("P002"), 2) });
    QVERIFY(!w.bill(true, QStringLiteral("城东诊所"), { World::line(QStringLiteral("P001"), 5) }).isEmpty());
    QVERIFY(!w.bill(true, QStringLiteral("西湖药房"), { World::line(QStringLiteral("P001"), 4) }).isEmpty());
    w.t.exec(QStringLiteral("insert into x_cpzz (spmc, xhgg, zczh) values ('%1', '%2', '赣械注准20153150001')").arg(kProduct, kSpec));
    DispatchReview::record(dm, { sale, today(), DispatchReview::kPassed, QStringLiteral("核对无误") });
    QualityLock::lock(dm, kP001, QStringLiteral("召回"), QStringLiteral("厂家召回通知"));
    const Recall::Record r = Recall::open(dm, kP001);
    Recall::addContact(dm, r.iid, { QStringLiteral("仁和医院"), today(), QStringLiteral("电话"), QStringLiteral("已通知停用，剩余2支待退回") });

    const QString shots = qEnvironmentVariable("QUVO_SHOTS");
    // The screen size checked against is 1366×768. The widget may be up to 738 high, and its size
    // hint up to 708.
    const QSize screen(1366, 768);
    const auto shoot = [&](QWidget &widget, const char *file) {
        QVERIFY2(widget.width() <= screen.width() && widget.height() <= screen.height() - 30
                && widget.sizeHint().width() <= screen.width() && widget.sizeHint().height() <= screen.height() - 60,
            qPrintable(QStringLiteral("%1: %2x%3").arg(widget.objectName()).arg(widget.sizeHint().width()).arg(widget.sizeHint().height())));
        // Every field's label names it.
        for (QLabel *label : widget.findChildren<QLabel *>()) {
            // A label with a "(&" mnemonic must have a buddy, so that the key moves to its field.
            if (label->text().contains(QLatin1String("(&")))
                QVERIFY2(label->buddy(), qPrintable(label->text()));
        }
        // Screenshots are saved only when QUVO_SHOTS names a directory; otherwise only the size
        // and label checks run.
        if (!shots.isEmpty()) {
            widget.show();
            QVERIFY(QTest::qWaitForWindowExposed(&widget));
            widget.grab().save(QDir(shots).filePath(QLatin1String(file)));
            widget.hide();
        }
    };
    {
        const QString later = w.bill(true, QStringLiteral("北山门诊"), { World::line(QStringLiteral("P002"), 6) });
        DispatchReviewDialog d(dm, w.prompter, later);
        shoot(d, "dispatch-review.png");
        PendingReviewWindow pending(dm, w.prompter);
        // Three bills wait for review: 城东诊所, 西湖药房 and 北山门诊. The sale is reviewed and so is not
        // listed.
        QCOMPARE(dm.qdfh->count(), 3);
        shoot(pending, "pending-review.png");
    }
    {
        ReviewRecordWindow records(dm, w.prompter);
        // The two rows are the two lines of the reviewed sale.
        QCOMPARE(dm.qckfh->count(), 2);
        // The first 13 grid titles must follow the record's fields in order.
        QCOMPARE(gridTitles(records.findChild<QTableView *>(QStringLiteral("DBGrid1"))).mid(0, 13),
            QStringList({ "出库单号", "销售日期", "购货单位", "名称", "规格型号", "注册证号", "生产企业", "批号", "有效期", "数量", "复核人",
                "复核日期", "结论" }));
        shoot(records, "review-records.png");
    }
    {
        LockDialog d(dm, w.prompter, { kProduct, kSpec, QStringLiteral("P002") });
        shoot(d, "quality-lock.png");
        QualityLockWindow locks(dm, w.prompter);
        // The one lock is the one on P001.
        QCOMPARE(dm.qzlsd->count(), 1);
        shoot(locks, "quality-locks.png");
    }
    {
        RecallWindow recall(dm, w.prompter, r);
        // P001 went to 仁和医院, 城东诊所 and 西湖药房, and the single contact recorded is the one for 仁和医院.
        QCOMPARE(dm.qzhkh->count(), 3);
        QCOMPARE(dm.qzhlx->count(), 1);
        shoot(recall, "recall.png");
        ContactDialog contact(dm, w.prompter, r.iid, QStringLiteral("城东诊所"));
        shoot(contact, "recall-contact.png");
    }
    QVERIFY2(w.prompter.done(), qPrintable(w.prompter.report()));
}

QTEST_MAIN(TestRecall)
#include "test_recall.moc"
