// Operators who cannot get around their rights: numbers that are one number,
// rights that are rows checked inside each operation, purchase prices that
// stay hidden, and passwords that hold.
#include "batchtracedialog.h"
#include "billentrypage.h"
#include "bookings.h"
#include "clearing.h"
#include "detailquerypage.h"
#include "draftbill.h"
#include "lockholder.h"
#include "logindialog.h"
#include "operationlog.h"
#include "operatorlogin.h"
#include "operatorrights.h"
#include "passwordhash.h"
#include "printjobs.h"
#include "programpaths.h"
#include "prompter.h"
#include "savedbills.h"
#include "seamscope.h"
#include "seeding.h"
#include "staff.h"
#include "staffnumber.h"
#include "tdemodm.h"
#include "testdatabase.h"
#include "testdoubles.h"
#include "tglobal.h"
#include "upgrades.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

#include <functional>
#include <utility>

using OperatorRights::Right;

namespace {

// Bill numbers of the seeded outbound bill (kOut) and inbound bill (kIn), and of the receipt that
// Shop books against kOut; several tests check that these rows are still present after a refusal.
const QString kOut = QStringLiteral("20261201000001");
const QString kIn = QStringLiteral("20261130000001");
const QString kReceipt = QStringLiteral("HK26120100100001");

// Answers every question Yes, keeps every text shown, and runs `atQuestion`
// (once) when the first question comes: what another workstation does while
// the operator reads it.
class HookPrompter : public Prompter {
public:
    // Every info, warn and question text, in the order shown; Shop::outcome clears it before an
    // operation and joins it afterwards.
    QStringList shown;
    std::function<void()> atQuestion;
    void info(const QString &text) override { shown << text; }
    void warn(const QString &text) override { shown << text; }
    bool question(const QString &text, DefaultButton) override
    {
        shown << text;
        // std::exchange empties atQuestion before the moved-out function is called, so the hook
        // runs at most once, even if it or the operation raises another question.
        if (atQuestion)
            std::exchange(atQuestion, nullptr)();
        // Always Yes, so an operation that asks for confirmation goes on past its question to the
        // checks made inside it.
        return true;
    }
};

// A shop with an outbound and an inbound bill, a receipt, and the operators
// 006 张三 and 007 王五 (every right), 006 logged in.
struct Shop {
    TestDatabase t;
    TGlobal global { ProgramPaths::iniFile() };
    HookPrompter prompter;

    Shop()
    {
        global.str_kc = QStringLiteral("N");
        Seed::batchWithStock(t, QStringLiteral("纱布"), QStringLiteral("8x10"), QStringLiteral("B1"), 10, 2.5, 1.2);
        Seed::savedBill(t, kIn, QStringLiteral("2026-11-30"), QStringLiteral("洪达器械"), QStringLiteral("hdqx"), false,
            { { "纱布", "8x10", 20, 1.2 } });
        Seed::savedBill(t, kOut, QStringLiteral("2026-12-01"), QStringLiteral("康健大药房"), QStringLiteral("kjdyf"), true,
            { { "纱布", "8x10", 2, 2.5 } });
        // The receipt belongs to the outbound bill; Bookings::remove(kReceipt) is the attempt that
        // several tests expect to be refused, leaving the one x_hkb row in place.
        Seed::receipt(t, kOut, kReceipt, 1);
        Seed::staff(t, QStringLiteral("006"), QStringLiteral("张三"));
        Seed::staff(t, QStringLiteral("007"), QStringLiteral("王五"));
        // Unless a test switches the operator, every operation below runs as 006.
        t.dm().setOperator(QStringLiteral("006"), QStringLiteral("张三"));
    }
    // Operator `number` gets exactly `rights` from the super user; 006 stays logged in.
    void restrict(const QString &number, const QList<Right> &rights)
    {
        // The current operator is saved so that the switch to 005 can be undone;
        // OperatorRights::set refuses anyone but 005 (see the "rights given by one who may not"
        // row), so rights are always written as 005.
        const QString number0 = t.dm().operatorNumber(), name0 = t.dm().operatorName();
        t.dm().setOperator(QStringLiteral("005"), QStringLiteral("系统管理员"));
        OperatorRights::set(t.dm(), number, rights);
        t.dm().setOperator(number0, name0);
    }
    QList<Right> allBut(Right right) const
    {
        // removeAll drops every occurrence of the right, so the list holds all rights but that
        // one.
        QList<Right> rights = OperatorRights::all();
        rights.removeAll(right);
        return rights;
    }
    QString rightsRows()
    {
        // Ordered by number and right, so two snapshots are equal exactly when no row for 005, 006
        // or 007 was added, removed or changed.
        return t.joined(QStringLiteral("select py, qx, yx from x_czyqx where py in ('005', '006', '007') order by py, qx"));
    }
    // What an operation said: its messages, or what it threw.
    QString outcome(const std::function<void()> &operation)
    {
        // Cleared first so the result holds only this operation's messages.
        prompter.shown.clear();
        try {
            operation();
        } catch (const QuvoError &e) {
            // A QuvoError's message is appended after anything shown before the throw; exceptions
            // of any other type are not caught here.
            prompter.shown << e.message();
        }
        return prompter.shown.join(QLatin1Char('|'));
    }
    Staff::Entry entry(const QString &number) const
    {
        // A new staff member with a six-character password typed twice, the shortest length Staff
        // accepts (see shortPasswordsRefused); only the number varies, and callers may overwrite
        // the name.
        return { QStringLiteral("赵六"), number, QStringLiteral("业务员"), QStringLiteral("123456"), QStringLiteral("123456") };
    }
};

using Attempt = std::function<void(Shop &)>;

// The clock of the login's waits, moved by hand.
class HandClock : public OperatorLogin::Clock {
public:
    qint64 ahead = 0; // seconds
    // Real time plus `ahead`, so moving `ahead` past 30 ends the login's wait without sleeping.
    QDateTime now() const override { return QDateTime::currentDateTime().addSecs(ahead); }
};

} // namespace

// Registering both types lets QTest data columns carry an Attempt or a Right.
Q_DECLARE_METATYPE(Attempt)
Q_DECLARE_METATYPE(OperatorRights::Right)

class TestOperators : public QObject {
    Q_OBJECT

private slots:
    void numbersNormalised_data();
    void numbersNormalised();
    void misleadingNumbersAndNamesRefused_data();
    void misleadingNumbersAndNamesRefused();
    void bypassesRefused_data();
    void bypassesRefused();
    void colleagueReaddedGetsNoMoreThanItsMaker();
    void removedOperatorCanDoNothing();
    void rightTakenAwayWhileAsked_data();
    void rightTakenAwayWhileAsked();
    void rightsChangeOnTheServerIsWaitedFor();
    void upgradeWritesTodaysRights();
    void inboundPricesHidden();
    void passwordsStrongAndRaisedAtLogin();
    void shortPasswordsRefused();
    void loginWaitsAfterFiveFailures();
    void superUserChangesTheDefaultPassword();
};

void TestOperators::numbersNormalised_data()
{
    // typed is what the operator enters, kept is what StaffNumber::normalised should return, and
    // invisible says whether the kept text still holds a character that cannot be seen.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    QTest::addColumn<bool>("invisible");
    QTest::newRow("plain") << "007"
                           << "007" << false;
    // Blanks and tabs around the number, ideographic spaces included, are trimmed, and full-width
    // digits fold to ASCII; characters inside the number are kept as they are and flagged instead.
    QTest::newRow("blanks around") << " 007\t"
                                   << "007" << false;
    QTest::newRow("full-width") << "００７"
                                << "007" << false;
    QTest::newRow("ideographic space around") << "\u3000007"
                                              << "007" << false;
    QTest::newRow("space inside") << "0 07"
                                  << "0 07" << true;
    QTest::newRow("zero-width space") << "005\u200b"
                                      << "005\u200b" << true;
    QTest::newRow("zero-width joiner") << "0\u200d05"
                                       << "0\u200d05" << true;
    // (As a QString: a byte-order mark leading UTF-8 bytes is dropped by their conversion.)
    QTest::newRow("byte-order mark") << QStringLiteral("\ufeff005") << QStringLiteral("\ufeff005") << true;
    QTest::newRow("right-to-left mark") << "005\u200f"
                                        << "005\u200f" << true;
    QTest::newRow("control character") << "00\u00075"
                                       << "00\u00075" << true;
    // The expected value shows U+3164 turned into U+1160, and it is flagged as invisible all the
    // same.
    QTest::newRow("Hangul filler") << "005\u3164"
                                   << "005\u1160" << true;
    // Chinese text passes normalisation untouched; misleadingNumbersAndNamesRefused shows that
    // Staff::add still refuses it as a number.
    QTest::newRow("Chinese") << "张三01"
                             << "张三01" << false;
}

void TestOperators::numbersNormalised()
{
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    QFETCH(bool, invisible);
    QCOMPARE(StaffNumber::normalised(typed), kept);
    QCOMPARE(StaffNumber::hasInvisible(StaffNumber::normalised(typed)), invisible);
    // The same check runs in every row: comparable folds case, full width and trailing blanks, so
    // "Ab1" and "ａB1 " compare equal.
    QCOMPARE(StaffNumber::comparable(QStringLiteral("Ab1")), StaffNumber::comparable(QStringLiteral("ａB1 ")));
}

void TestOperators::misleadingNumbersAndNamesRefused_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("name");
    // The refusal text expected from Staff::add; an empty value means the entry is saved.
    QTest::addColumn<QString>("said"); // empty: saved
    // Letter O in place of the digit 0 reads like the existing 005 and is refused with a message
    // naming 005.
    QTest::newRow("letters O for 005") << "OO5"
                                       << "赵六"
                                       << "员工编号OO5与已有的编号005容易看混，不能保存！";
    QTest::newRow("Cyrillic O") << "0\u041e5"
                                << "赵六" << StaffNumber::kNotPlain;
    QTest::newRow("trailing full stop") << "005."
                                        << "赵六" << StaffNumber::kNotPlain;
    QTest::newRow("Chinese") << "张三01"
                             << "赵六" << StaffNumber::kNotPlain;
    // Lower-case o and l read like 001, which the test seeds as 李四 so that there is a number to
    // clash with.
    QTest::newRow("ool for 001") << "ool"
                                 << "赵六"
                                 << "员工编号ool与已有的编号001容易看混，不能保存！";
    QTest::newRow("a deleted operator's") << "007"
                                          << "赵六"
                                          << "员工编号007是已删除职员用过的编号，不能再给新职员。";
    // A look-alike of a retired number is refused with the retired number named, here 007.
    QTest::newRow("like a deleted operator's") << "OO7"
                                               << "赵六"
                                               << "员工编号007是已删除职员用过的编号，不能再给新职员。";
    QTest::newRow("a current operator's name") << "009"
                                                << "张三"
                                                << "员工姓名“张三”已有，不能重复。";
    // A deleted colleague's name may be used again, unlike a deleted colleague's number.
    QTest::newRow("a deleted operator's name") << "009"
                                               << "王五" << QString();
    QTest::newRow("fresh") << "008"
                           << "赵六" << QString();
}

// Numbers that read like another, or that a deleted operator had, and a name
// a colleague has: refused with their reason, nothing written.
void TestOperators::misleadingNumbersAndNamesRefused()
{
    QFETCH(QString, number);
    QFETCH(QString, name);
    QFETCH(QString, said);
    Shop s;
    QVERIFY(s.t.ok());
    Seed::staff(s.t, QStringLiteral("001"), QStringLiteral("李四"));
    // Removing 王五 retires number 007; the next line checks that exactly one row, 007/王五, went into
    // x_tyzgbh.
    QVERIFY(Staff::remove(s.t.dm(), s.prompter, QStringLiteral("王五"), QStringLiteral("007")));
    QCOMPARE(s.t.joined(QStringLiteral("select py, zgxm from x_tyzgbh")), QStringLiteral("007/王五"));
    Staff::Entry e = s.entry(number);
    e.name = name;
    // Snapshot of the staff table, compared again after a refusal to prove that nothing was
    // written.
    const QString staff = s.t.joined(QStringLiteral("select py, zgxm from zgxxb order by py"));
    // Staff::add returns the field that stopped the entry, and Staff::Field::None when the entry
    // was saved.
    Staff::Field stopped = Staff::Field::None;
    QCOMPARE(s.outcome([&] { stopped = Staff::add(s.t.dm(), s.prompter, e); }), said);
    if (said.isEmpty()) {
        QCOMPARE(stopped, Staff::Field::None);
        QCOMPARE(s.t.scalar(QStringLiteral("select zgxm from zgxxb where py='%1'").arg(number)), name);
    } else {
        QVERIFY(stopped != Staff::Field::None);
        QCOMPARE(s.t.joined(QStringLiteral("select py, zgxm from zgxxb order by py")), staff);
    }
}

void TestOperators::bypassesRefused_data()
{
    QTest::addColumn<Attempt>("attempt");
    QTest::addColumn<QString>("said");
    // Refusal for a number that, once normalised or compared, equals an existing one.
    const QString taken = QStringLiteral("员工编号相同，不能保存！");
    const auto add = [](const QString &number) {
        // The number is captured by value because the Attempt is run long after this data function
        // has returned.
        return Attempt([number](Shop &s) { Staff::add(s.t.dm(), s.prompter, s.entry(number)); });
    };
    QTest::newRow("deletes oneself") << Attempt([](Shop &s) {
        Staff::remove(s.t.dm(), s.prompter, QStringLiteral("张三"), QStringLiteral("006"));
    }) << "不能删除当前登录的操作员。";
    QTest::newRow("deletes oneself by a look-alike") << Attempt([](Shop &s) {
        // A full-width number with a trailing space still resolves to 006, the logged-in operator.
        Staff::remove(s.t.dm(), s.prompter, QStringLiteral("张三"), QStringLiteral("００６ "));
    }) << "不能删除当前登录的操作员。";
    QTest::newRow("deletes the super user") << Attempt([](Shop &s) {
        Staff::remove(s.t.dm(), s.prompter, QStringLiteral("系统管理员"), QStringLiteral("005"));
    }) << "系统超级用户不能删除";
    QTest::newRow("007 with a trailing space") << add(QStringLiteral("007 ")) << taken;
    QTest::newRow("full-width 007") << add(QStringLiteral("００７")) << taken;
    QTest::newRow("full-width 005") << add(QStringLiteral("００５")) << taken;
    // Numbers carrying an invisible character are refused with kInvisible, not matched to the
    // number they resemble.
    QTest::newRow("005 with a zero-width space") << add(QStringLiteral("005\u200b")) << StaffNumber::kInvisible;
    QTest::newRow("005 after a byte-order mark") << add(QStringLiteral("\ufeff005")) << StaffNumber::kInvisible;
    QTest::newRow("007 with a right-to-left mark") << add(QStringLiteral("007\u200f")) << StaffNumber::kInvisible;
    QTest::newRow("a space inside") << add(QStringLiteral("0 07")) << StaffNumber::kInvisible;
    QTest::newRow("letters in the other case") << Attempt([](Shop &s) {
        // An existing lower-case ab1 makes AB1 taken, because the comparison ignores case.
        Seed::staff(s.t, QStringLiteral("ab1"), QStringLiteral("孙八"));
        Staff::add(s.t.dm(), s.prompter, s.entry(QStringLiteral("AB1")));
    }) << taken;
    QTest::newRow("rights given by one who may not") << Attempt([](Shop &s) {
        // 006 holds only the staff right and tries to grant itself every right; only 005 may do
        // that.
        OperatorRights::set(s.t.dm(), QStringLiteral("006"), OperatorRights::all());
    }) << "您不是005操作员不能使用本功能！";
}

// An operator with only "管理职员" tries to widen a right: nothing changes in
// the staff or the rights, and the refusal is said.
void TestOperators::bypassesRefused()
{
    QFETCH(Attempt, attempt);
    QFETCH(QString, said);
    Shop s;
    QVERIFY(s.t.ok());
    // 006 can manage staff only and 007 can book only, so any widening would show up in the rights
    // rows below.
    s.restrict(QStringLiteral("006"), { Right::Staff });
    s.restrict(QStringLiteral("007"), { Right::Bookings });
    const QString rights = s.rightsRows();
    // The operation may show more than one message, so the expected refusal only has to be one of
    // the '|'-separated parts.
    const QString shown = s.outcome([&] { attempt(s); });
    QVERIFY2(shown.split(QLatin1Char('|')).contains(said), qPrintable(shown));
    QCOMPARE(s.rightsRows(), rights);
    QCOMPARE(OperatorRights::granted(s.t.dm(), QStringLiteral("006")), QList<Right>({ Right::Staff }));
    QCOMPARE(OperatorRights::granted(s.t.dm(), QStringLiteral("007")), QList<Right>({ Right::Bookings }));
    QVERIFY(OperatorRights::exists(s.t.dm(), QStringLiteral("006")));
    // The three rows are the super user and the two seeded operators; a count of 3 means no
    // removal or addition took effect.
    QCOMPARE(s.t.scalar(QStringLiteral("select count(*) from zgxxb where py in ('006', '007', '005')")), QStringLiteral("3"));
}

// Deleting a restricted colleague and making them again gives them the
// maker's rights, never the every-right of an operator without rows.
void TestOperators::colleagueReaddedGetsNoMoreThanItsMaker()
{
    Shop s;
    QVERIFY(s.t.ok());
    s.restrict(QStringLiteral("006"), { Right::Staff, Right::Bookings });
    s.restrict(QStringLiteral("007"), { Right::Bookings });
    // A namesake of the operator goes, the operator stays.
    Seed::staff(s.t, QStringLiteral("016"), QStringLiteral("张三"));
    QVERIFY(Staff::remove(s.t.dm(), s.prompter, QStringLiteral("张三"), QStringLiteral("016")));
    QCOMPARE(s.t.joined(QStringLiteral("select py from zgxxb where zgxm='张三'")), QStringLiteral("006"));
    QVERIFY(Staff::remove(s.t.dm(), s.prompter, QStringLiteral("王五"), QStringLiteral("007")));
    // After removal 007 has neither rights nor rows, so a removed number grants nothing.
    QCOMPARE(OperatorRights::granted(s.t.dm(), QStringLiteral("007")), QList<Right>());
    QCOMPARE(s.t.scalar(QStringLiteral("select count(*) from x_czyqx where py='007'")), QStringLiteral("0"));
    // The colleague comes back under a new number: 007 stays retired.
    QCOMPARE(Staff::add(s.t.dm(), s.prompter, s.entry(QStringLiteral("017"))), Staff::Field::None);
    // 017 gets exactly what its maker 006 holds (Bookings and Staff), not everything.
    QCOMPARE(OperatorRights::granted(s.t.dm(), QStringLiteral("017")), QList<Right>({ Right::Bookings, Right::Staff }));
    // A row is written for every right, the ungranted ones included, so 017 is never an operator
    // without rows, which upgradeWritesTodaysRights shows would mean every right.
    QCOMPARE(s.t.scalar(QStringLiteral("select count(*) from x_czyqx where py='017'")),
        QString::number(OperatorRights::all().size()));
}

// 005 removes 006 while 006 is logged in elsewhere: 006 can do nothing more,
// not even what needs no right, and each attempt is noted.
void TestOperators::removedOperatorCanDoNothing()
{
    Shop s;
    QVERIFY(s.t.ok());
    // Only 005 removes 006; switching back afterwards mimics 006 still being logged in on another
    // workstation.
    s.t.dm().setOperator(QStringLiteral("005"), QStringLiteral("系统管理员"));
    QVERIFY(Staff::remove(s.t.dm(), s.prompter, QStringLiteral("张三"), QStringLiteral("006")));
    s.t.dm().setOperator(QStringLiteral("006"), QStringLiteral("张三"));
    QCOMPARE(OperatorRights::granted(s.t.dm(), QStringLiteral("006")), QList<Right>());
    // Booking needs its own right, yet the removed operator is refused with kRemoved rather than a
    // missing-right message.
    QCOMPARE(s.outcome([&] { Bookings(s.t.dm(), s.prompter).remove(kReceipt); }), OperatorRights::kRemoved);
    SavedBills bills(s.t.dm(), s.global, s.prompter);
    // A draft line for a new bill 20261201000002, so that saving would create a new header in
    // x_djhzb if it were allowed.
    QVERIFY(s.t.exec(QStringLiteral("insert into x_djmxlsb (djh, khmc, drq, spmc, xhgg, dw, dj, sl, je, ph, zl, yxrq, sccj, "
                                    "scrq, djlx) values ('20261201000002', '华康', '2026-12-01', '纱布', '8x10', '支', 3, 4, "
                                    "12, 'B1', '国械注准1', '2028-12-31', '洪达', '2026-01-01', '出库单')")));
    BillHeader h;
    h.date = QStringLiteral("2026-12-01");
    h.billNumber = QStringLiteral("20261201000002");
    h.party = QStringLiteral("华康");
    h.handler = QStringLiteral("张三");
    h.paid = QStringLiteral("12");
    QCOMPARE(s.outcome([&] { bills.save(h); }), OperatorRights::kRemoved);
    // No header written and the receipt still present: both refusals left the data untouched.
    QCOMPARE(s.t.scalar(QStringLiteral("select count(*) from x_djhzb where djh='20261201000002'")), QStringLiteral("0"));
    QCOMPARE(s.t.scalar(QStringLiteral("select count(*) from x_hkb where zddh='%1'").arg(kReceipt)), QStringLiteral("1"));
    // One denial note per attempt, in order, each naming 006 and the removal as its reason.
    QCOMPARE(s.t.joined(QStringLiteral("select czy, dz, nr from x_czrz where dz='操作被拒绝' order by xh"), QStringLiteral("|")),
        QStringLiteral("006|操作被拒绝|操作员已被删除;006|操作被拒绝|操作员已被删除"));
}

void TestOperators::rightTakenAwayWhileAsked_data()
{
    QTest::addColumn<Right>("right");
    QTest::addColumn<Attempt>("attempt");
    // The select is run before and after the attempt; equal results mean the refusal wrote
    // nothing.
    QTest::addColumn<QString>("unchanged"); // a select whose result the refusal keeps
    QTest::newRow("bill deleted") << Right::ChangeBills << Attempt([](Shop &s) {
        SavedBills bills(s.t.dm(), s.global, s.prompter);
        // Each SavedBills attempt first copies the bill into the draft and then acts on it, so the
        // question comes from the delete or save step.
        bills.copyToDraft(kOut);
        bills.deleteBill(true);
    }) << QStringLiteral("select count(*) from x_djhzb where djh='%1'").arg(kOut);
    QTest::newRow("bill re-saved") << Right::ChangeBills << Attempt([](Shop &s) {
        SavedBills bills(s.t.dm(), s.global, s.prompter);
        bills.copyToDraft(kOut);
        // Every draft line changes to 3 × 2.5 = 7.5; the unchanged check reads the saved quantity
        // in x_djmxb, which must stay 2.
        s.t.exec(QStringLiteral("update x_djmxlsb set sl=3, je=7.5"));
        BillHeader h;
        h.date = QStringLiteral("2026-12-01");
        h.billNumber = kOut;
        h.party = QStringLiteral("康健大药房");
        h.handler = QStringLiteral("张三");
        h.paid = QStringLiteral("1");
        bills.save(h);
    }) << QStringLiteral("select sum(sl) from x_djmxb where djh='%1'").arg(kOut);
    QTest::newRow("staff deleted") << Right::Staff << Attempt([](Shop &s) {
        Staff::remove(s.t.dm(), s.prompter, QStringLiteral("王五"), QStringLiteral("007"));
    }) << QStringLiteral("select count(*) from zgxxb where py='007'");
    QTest::newRow("bills cleared") << Right::ClearBills << Attempt([](Shop &s) {
        // The range covers both seeded bills, so clearing would lower the header count.
        Clearing::clearBills(s.t.dm(), s.prompter, QStringLiteral("2026-11-01"), QStringLiteral("2026-12-31"));
    }) << QStringLiteral("select count(*) from x_djhzb");
}

// The right is there when the operation starts and taken away by another
// workstation while its question is read: the operation checks again inside
// its transaction and is refused, with nothing written but the note.
void TestOperators::rightTakenAwayWhileAsked()
{
    QFETCH(Right, right);
    QFETCH(Attempt, attempt);
    QFETCH(QString, unchanged);
    // Two passes: the right is switched off, or 006 is deleted outright; a fresh Shop in each pass
    // keeps them independent.
    for (const bool removed : { false, true }) {
        Shop s;
        QVERIFY(s.t.ok());
        const QString before = s.t.scalar(unchanged);
        s.prompter.atQuestion = [&] {
            // execElsewhere uses another connection, so the change arrives from outside the
            // operation's own transaction, after its first check has passed.
            QVERIFY(s.t.execElsewhere(removed ? QStringLiteral("delete from zgxxb where py='006'")
                                              : QStringLiteral("update x_czyqx set yx='N' where py='006' and qx='%1'")
                                                    .arg(OperatorRights::name(right))));
        };
        // The question text comes first in the result, so only the end of it has to be the
        // refusal.
        const QString said = s.outcome([&] { attempt(s); });
        const QString refusal = removed ? OperatorRights::kRemoved : OperatorRights::refusal(right);
        QVERIFY2(said.endsWith(refusal), qPrintable(said));
        QCOMPARE(s.t.scalar(unchanged), before);
        // The log holds exactly one entry, the denial note, with the reason matching how the right
        // was lost.
        QCOMPARE(s.t.joined(QStringLiteral("select czy, dz, nr from x_czrz order by xh"), QStringLiteral("|")),
            QStringLiteral("006|操作被拒绝|") + (removed ? QStringLiteral("操作员已被删除") : QStringLiteral("缺少权限：") + OperatorRights::name(right)));
        // The log still passes OperationLog::verify after the note is added by the refused
        // operation.
        QCOMPARE(OperationLog::verify(s.t.dm()), OperationLog::kIntact);
    }
}

// On a server a rights change that has not committed yet holds the rights
// row: the operation waits for it inside its transaction, then honours it.
void TestOperators::rightsChangeOnTheServerIsWaitedFor()
{
    // On a file database the locking row cannot be held open while another connection works, so
    // the case only runs on a server.
    if (!TestDatabase::onServer())
        QSKIP("a rights row is share-locked on a server only; a file writes one transaction at a time");
    Shop s;
    QVERIFY(s.t.ok());
    // Another workstation's rights change, not committed yet.
    LockHolder held(s.t, { QStringLiteral("update x_czyqx set yx='N' where py='006' and qx='收付款登记'") });
    QVERIFY(held.holding());
    const QString said = s.outcome([&] { Bookings(s.t.dm(), s.prompter).remove(kReceipt); });
    // The removal had to block on the held row until the holder committed, and only then read it.
    QVERIFY(held.sawWaitingThenCommitted());
    // Having waited, the operation sees the committed 'N' and refuses; the receipt stays.
    QCOMPARE(said, OperatorRights::refusal(Right::Bookings));
    QCOMPARE(s.t.scalar(QStringLiteral("select count(*) from x_hkb where zddh='%1'").arg(kReceipt)), QStringLiteral("1"));
}

// A database of the version before: 006 restricted by a row "N", 007 never
// restricted (no rows). The step writes what each has today as rows.
void TestOperators::upgradeWritesTodaysRights()
{
    TestDatabase t;
    QVERIFY(t.ok());
    // 李四 is stored as " 008 " with blanks around it, so the upgrade has to find that operator
    // under 008.
    QVERIFY(t.exec(QStringLiteral("insert into zgxxb (zgxm, py, mm, bz) values ('张三', '006', '', '经手人'), "
                                  "('王五', '007', '', '经手人'), ('李四', ' 008 ', '', '经手人')")));
    // In the earlier version a single 'N' row removes one right; 007, with no rows at all, has
    // every right.
    QVERIFY(t.exec(QStringLiteral("insert into x_czyqx (py, qx, yx) values ('006', '查看进价', 'N')")));
    QVERIFY(t.exec(QStringLiteral("drop index x_czrz_czy")));
    // The version before the step that writes rights row by row; the check guards against the step
    // being the very first version.
    const int before = SchemaUpgrades::versionBringing("操作员权限逐项记录") - 1;
    QVERIFY(before > 0);
    // Records that earlier version in the database, so reopening runs every step from there to the
    // current version.
    for (const QString &sql : SchemaUpgrades::recordVersion(SqlDialect::engineOf(t.dm().db()), before, false))
        QVERIFY(t.exec(sql));
    QVERIFY(t.dm().reopen());
    QCOMPARE(SchemaUpgrades::versionOf(t.dm().db()), SchemaUpgrades::currentVersion());
    const int all = OperatorRights::all().size();
    // all().mid(1) drops the first right of all(); the only 'N' row was for 查看进价, so that must be
    // the right listed first.
    QCOMPARE(OperatorRights::granted(t.dm(), QStringLiteral("006")), QList<Right>(OperatorRights::all().mid(1)));
    QCOMPARE(OperatorRights::granted(t.dm(), QStringLiteral("007")), OperatorRights::all());
    // A full set for each of 006, 007 and 008 (3 × all); the padded 李四 is counted under py='008',
    // and 005 gets no rows.
    QCOMPARE(t.scalar(QStringLiteral("select count(*) from x_czyqx")), QString::number(3 * all));
    QCOMPARE(t.scalar(QStringLiteral("select count(*) from x_czyqx where py='008'")), QString::number(all));
    QCOMPARE(t.scalar(QStringLiteral("select count(*) from x_czyqx where py='005'")), QStringLiteral("0"));
}

// Without "查看进价" no purchase price shows: the detail query's inbound lines
// and totals, the batch trace, an inbound bill re-opened on the entry page,
// its preview and reprint; re-saving it is refused.
void TestOperators::inboundPricesHidden()
{
    for (const bool granted : { true, false }) {
        Shop s;
        QVERIFY(s.t.ok());
        TDemoDM &dm = s.t.dm();
        // The first pass has every right and the second has all but the purchase-price right; the
        // output is compared between the two passes.
        s.restrict(QStringLiteral("006"), granted ? OperatorRights::all() : s.allBut(Right::PurchasePrices));
        PrintJobs jobs(dm, s.global, s.prompter);
        BillEntryPage entry(dm, s.global, s.prompter);
        DetailQueryPage detail(dm, s.prompter, entry, jobs, [] {});
        // Edit4 and Edit5 take the date range of the query, wide enough to cover both seeded
        // bills.
        detail.findChild<QLineEdit *>(QStringLiteral("Edit4"))->setText(QStringLiteral("2026-11-01"));
        detail.findChild<QLineEdit *>(QStringLiteral("Edit5"))->setText(QStringLiteral("2026-12-31"));
        QVERIFY(detail.query());
        // One line from each bill: inbound 20 × 1.2 and outbound 2 × 2.5.
        QCOMPARE(dm.qdjcx->rowCount(), 2);
        QStringList lines;
        for (int r = 0; r < dm.qdjcx->rowCount(); ++r) {
            lines << QStringList { dm.qdjcx->text(r, QStringLiteral("djlx")), dm.qdjcx->text(r, QStringLiteral("dj")),
                dm.qdjcx->text(r, QStringLiteral("je")) }
                         .join(QLatin1Char('/'));
            // The cost kept on every line is a purchase price too.
            QCOMPARE(dm.qdjcx->value(r, QStringLiteral("jhdj")).isNull(), !granted);
        }
        // Sorted because the query's row order is not what is under test.
        lines.sort();
        QCOMPARE(lines.join(QLatin1Char(';')),
            granted ? QStringLiteral("入库单/1.2/24;出库单/2.5/5") : QStringLiteral("入库单//;出库单/2.5/5"));
        // With the right the total is 24 + 5 = 29; without it the hidden inbound amount is left
        // out and the total is 5.
        QCOMPARE(detail.findChild<QLabel *>(QStringLiteral("lblTotalAmount"))->text(),
            granted ? QStringLiteral("29") : QStringLiteral("5"));

        // The batch trace, and what its print and export read: the grid's model.
        BatchTraceDialog trace(dm, s.prompter, { QStringLiteral("B-8x10"), QStringLiteral("纱布"), QStringLiteral("8x10"), false });
        QVERIFY(trace.query());
        QStringList traced;
        for (int r = 0; r < dm.qphzs->rowCount(); ++r)
            traced << dm.qphzs->text(r, QStringLiteral("dj"));
        traced.sort();
        // The trace reads the batch's inbound and outbound prices; without the right the inbound
        // price is empty and sorts first, giving ",2.5".
        QCOMPARE(traced.join(QLatin1Char(',')), granted ? QStringLiteral("1.2,2.5") : QStringLiteral(",2.5"));

        // The inbound bill re-opened: no price in its grid or totals; its
        // preview, reprint and re-save need the right.
        SavedBills bills(dm, s.global, s.prompter);
        bills.copyToDraft(kIn);
        DraftBill draft(dm, s.global, s.prompter);
        draft.open();
        // The re-opened inbound draft shows no price, amount or total without the right.
        QCOMPARE(dm.qsplsb->text(0, QStringLiteral("dj")), granted ? QStringLiteral("1.2") : QString());
        QCOMPARE(dm.qsplsb->text(0, QStringLiteral("je")), granted ? QStringLiteral("24") : QString());
        QCOMPARE(draft.totals().amount, granted ? QStringLiteral("24") : QString());
        // Only the pass without the right goes on to the refusals.
        if (granted)
            continue;
        QCOMPARE(s.outcome([&] { jobs.reprint(kIn, QStringLiteral("入库单")); }), OperatorRights::refusal(Right::PurchasePrices));
        BillHeader h;
        h.date = QStringLiteral("2026-11-30");
        h.billNumber = kIn;
        h.party = QStringLiteral("洪达器械");
        h.handler = QStringLiteral("张三");
        h.paid = QStringLiteral("24");
        h.outbound = false;
        QCOMPARE(s.outcome([&] { jobs.previewDraft(h, draft.totals()); }), OperatorRights::refusal(Right::PurchasePrices));
        // The save is refused with its own message rather than OperatorRights::refusal.
        QCOMPARE(s.outcome([&] { bills.save(h); }), QStringLiteral("修改入库单需要“查看进价”权限"));
        // Saved as an outbound bill, it is still the inbound bill it was.
        h.outbound = true;
        QCOMPARE(s.outcome([&] { bills.save(h); }), QStringLiteral("修改入库单需要“查看进价”权限"));
        // The saved inbound line is unchanged; stored, its amount reads 24.0 even though the views
        // show 24.
        QCOMPARE(s.t.joined(QStringLiteral("select djlx, dj, je from x_djmxb where djh='%1'").arg(kIn)),
            QStringLiteral("入库单/1.2/24.0"));
    }
}

// New hashes take 600,000 rounds, kept with the hash; an older hash still
// logs in and is made again at the current count by that login.
void TestOperators::passwordsStrongAndRaisedAtLogin()
{
    const QString made = PasswordHash::make(QStringLiteral("secret1"));
    // iterationsOf reads the round count kept inside the hash, so an older hash can still be
    // verified at its own count.
    QCOMPARE(PasswordHash::iterationsOf(made), 600000);
    QVERIFY(PasswordHash::kIterations >= 600000);
    QVERIFY(!PasswordHash::isWeak(made));
    TestDatabase t;
    QVERIFY(t.ok());
    // A hash made at 50,000 rounds stands in for one from before the count was raised.
    const QString old = PasswordHash::make(QStringLiteral("secret1"), 50000);
    QVERIFY(t.exec(QStringLiteral("update zgxxb set mm='%1' where py='005'").arg(old)));
    QCOMPARE(OperatorLogin::attempt(t.dm(), QStringLiteral("005"), QStringLiteral("wrong1")).kind,
        OperatorLogin::Outcome::Refused);
    // A refused login leaves the stored hash as it was.
    QCOMPARE(t.scalar(QStringLiteral("select mm from zgxxb where py='005'")), old); // only a good login raises it
    const OperatorLogin::Outcome good = OperatorLogin::attempt(t.dm(), QStringLiteral("005"), QStringLiteral("secret1"));
    QCOMPARE(good.kind, OperatorLogin::Outcome::Accepted);
    const QString raised = t.scalar(QStringLiteral("select mm from zgxxb where py='005'"));
    // The good login rewrote the hash at kIterations, and the password still verifies against it.
    QCOMPARE(PasswordHash::iterationsOf(raised), PasswordHash::kIterations);
    QVERIFY(PasswordHash::verify(QStringLiteral("secret1"), raised));
    QCOMPARE(OperatorLogin::attempt(t.dm(), QStringLiteral("005"), QStringLiteral("secret1")).kind,
        OperatorLogin::Outcome::Accepted);
}

void TestOperators::shortPasswordsRefused()
{
    Shop s;
    QVERIFY(s.t.ok());
    const QString tooShort = QStringLiteral("登录密码不能少于6位！");
    Staff::Entry e = s.entry(QStringLiteral("008"));
    // Five characters, one short of the minimum: refused, with Field::Password returned so the
    // password field is the one that stops the entry.
    e.password = e.confirm = QStringLiteral("12345");
    QCOMPARE(s.outcome([&] { QCOMPARE(Staff::add(s.t.dm(), s.prompter, e), Staff::Field::Password); }), tooShort);
    QCOMPARE(s.outcome([&] {
        Staff::changePassword(s.t.dm(), s.prompter, QStringLiteral("006"), QStringLiteral("secret1"), QStringLiteral("1"),
            QStringLiteral("1"));
    }),
        tooShort);
    // The refused change leaves 006's existing password, secret1 as seeded, still working.
    QVERIFY(PasswordHash::verify(QStringLiteral("secret1"), s.t.scalar(QStringLiteral("select mm from zgxxb where py='006'"))));
    QCOMPARE(s.outcome([&] {
        // Exactly six characters is accepted.
        Staff::changePassword(s.t.dm(), s.prompter, QStringLiteral("006"), QStringLiteral("secret1"), QStringLiteral("123456"),
            QStringLiteral("123456"));
    }),
        QStringLiteral("登录密码修改成功！"));
}

// Five failures for one number, under any look-alike of it: each further try
// waits 30 seconds, said in the dialog, and is not checked meanwhile; every
// failure is logged.
void TestOperators::loginWaitsAfterFiveFailures()
{
    TestDatabase t;
    QVERIFY(t.ok());
    Seed::staff(t, QStringLiteral("006"), QStringLiteral("张三"));
    HandClock clock;
    // The hand clock replaces the login's clock for the rest of this scope.
    SeamScope<OperatorLogin::Clock> clockScope(&clock);
    TGlobal global(ProgramPaths::iniFile());
    HookPrompter prompter;
    LoginDialog dialog(t.dm(), global, prompter);
    QString waitShown;
    DialogScript runner;
    const auto tryLogin = [&](QDialog &d, const QString &number, const QString &password) {
        d.findChild<QComboBox *>(QStringLiteral("cbNumber"))->setEditText(number);
        d.findChild<QLineEdit *>(QStringLiteral("edPassword"))->setText(password);
        d.findChild<QPushButton *>(QStringLiteral("btnOk"))->click();
    };
    runner.onAny = [&](QDialog &d) {
        // The number 006 typed in three ways (plain, full width, with a leading blank) counts as
        // one number, so these five failures reach the limit.
        for (const QString &number : { QStringLiteral("006"), QStringLiteral("００６"), QStringLiteral(" 006"),
                 QStringLiteral("006"), QStringLiteral("006") })
            tryLogin(d, number, QStringLiteral("guess"));
        // The right password now is not even checked.
        tryLogin(d, QStringLiteral("006"), QStringLiteral("secret1"));
        auto *wait = d.findChild<QLabel *>(QStringLiteral("lblWait"));
        // Captured only while the wait label is visible; an empty string means no wait was shown.
        waitShown = wait->isVisibleTo(&d) ? wait->text() : QString();
        QCOMPARE(d.result(), int(QDialog::Rejected));
        // At 20 seconds the wait still holds and the right password is again not checked.
        clock.ahead = 20;
        tryLogin(d, QStringLiteral("006"), QStringLiteral("secret1"));
        QCOMPARE(d.result(), int(QDialog::Rejected));
        // At 31 seconds the 30-second wait is over and the right password logs in.
        clock.ahead = 31;
        tryLogin(d, QStringLiteral("006"), QStringLiteral("secret1"));
    };
    SeamScope<ModalRunner> scope(&runner);
    QVERIFY(dialog.login());
    QVERIFY2(waitShown.startsWith(QStringLiteral("连续输错5次，请等候30秒再试（还需")), qPrintable(waitShown));
    QCOMPARE(t.dm().operatorNumber(), QStringLiteral("006"));
    // Exactly five messages: tries made during the wait are answered in the label, not through the
    // prompter.
    QCOMPARE(prompter.shown, QStringList(5, QStringLiteral("用户编号或密码不对！")));
    // All entries are logged under 006 whatever form the number took: five failures, then the
    // login.
    QCOMPARE(t.joined(QStringLiteral("select czy, dz from x_czrz order by xh"), QStringLiteral("|")),
        QStringLiteral("006|登录失败;006|登录失败;006|登录失败;006|登录失败;006|登录失败;006|登录"));
    // The login ended the row: the next failure does not wait.
    QCOMPARE(OperatorLogin::attempt(t.dm(), QStringLiteral("006"), QStringLiteral("guess")).kind,
        OperatorLogin::Outcome::Refused);
}

// A new database: the login dialog names the default password; 005 logging in
// with it sets a new one (at least six characters) before going on, or does
// not log in; afterwards the dialog names no password.
void TestOperators::superUserChangesTheDefaultPassword()
{
    // A new database, where 005 still has the default password that is typed below.
    TestDatabase t;
    QVERIFY(t.ok());
    TGlobal global(ProgramPaths::iniFile());
    HookPrompter prompter;
    LoginDialog dialog(t.dm(), global, prompter);
    DialogScript runner;
    bool hintShown = false;
    runner.handlers[QStringLiteral("LoginDialog")] = [&](QDialog &d) {
        hintShown = d.findChild<QLabel *>(QStringLiteral("lblHint"))->isVisibleTo(&d);
        d.findChild<QComboBox *>(QStringLiteral("cbNumber"))->setEditText(QStringLiteral("005"));
        d.findChild<QLineEdit *>(QStringLiteral("edPassword"))->setText(QStringLiteral("1234"));
        d.findChild<QPushButton *>(QStringLiteral("btnOk"))->click();
    };
    // Passwords entered into the change dialog in order; an empty string stands for pressing Quit.
    // The handler reads `typed` by reference, so each login below uses the list set just before
    // it.
    QStringList typed { QStringLiteral("12345"), QStringLiteral("secret1") };
    runner.handlers[QStringLiteral("DefaultPasswordDialog")] = [&](QDialog &d) {
        // When QUVO_SHOTS is set, a picture of the dialog is saved into that directory.
        if (!qEnvironmentVariableIsEmpty("QUVO_SHOTS"))
            d.grab().save(qEnvironmentVariable("QUVO_SHOTS") + QStringLiteral("/default-password.png"));
        for (const QString &password : typed) {
            if (password.isEmpty()) {
                d.findChild<QPushButton *>(QStringLiteral("btnQuit"))->click();
                return;
            }
            d.findChild<QLineEdit *>(QStringLiteral("edNewPassword"))->setText(password);
            d.findChild<QLineEdit *>(QStringLiteral("edConfirmPassword"))->setText(password);
            d.findChild<QPushButton *>(QStringLiteral("btnOk"))->click();
        }
    };
    SeamScope<ModalRunner> scope(&runner);
    // Leaving the change: no login.
    typed = { QString() };
    // Quitting the change means no login: no operator is set and the default password is still in
    // place.
    QVERIFY(!dialog.login());
    QVERIFY(hintShown);
    QVERIFY(t.dm().operatorNumber().isEmpty());
    QVERIFY(OperatorLogin::superUserOnDefaultPassword(t.dm()));
    // A short one refused, then a good one: logged in, and the hint gone.
    typed = { QStringLiteral("12345"), QStringLiteral("secret1") };
    QVERIFY(dialog.login());
    // Only the five-character password drew a message; secret1 was accepted on the next try.
    QCOMPARE(prompter.shown, QStringList { QStringLiteral("登录密码不能少于6位！") });
    // seen accumulates across both login calls: each call showed the login dialog and then the
    // change dialog.
    QCOMPARE(runner.seen,
        QStringList({ QStringLiteral("LoginDialog"), QStringLiteral("DefaultPasswordDialog"), QStringLiteral("LoginDialog"),
            QStringLiteral("DefaultPasswordDialog") }));
    QCOMPARE(t.dm().operatorNumber(), QStringLiteral("005"));
    QVERIFY(PasswordHash::verify(QStringLiteral("secret1"), t.scalar(QStringLiteral("select mm from zgxxb where py='005'"))));
    QVERIFY(!OperatorLogin::superUserOnDefaultPassword(t.dm()));
    // The new handler only records the hint and cancels, showing that once the default password is
    // gone the hint stays hidden.
    runner.handlers[QStringLiteral("LoginDialog")] = [&](QDialog &d) {
        hintShown = d.findChild<QLabel *>(QStringLiteral("lblHint"))->isVisibleTo(&d);
        d.reject();
    };
    QVERIFY(!dialog.login());
    QVERIFY(!hintShown);
}

QTEST_MAIN(TestOperators)
#include "test_operators.moc"
