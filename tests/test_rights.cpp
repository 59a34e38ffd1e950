// Operators' rights and the log of what was done.
#include "backup.h"
#include "bookings.h"
#include "catalogue.h"
#include "clearing.h"
#include "gridcolumns.h"
#include "imports.h"
#include "logindialog.h"
#include "masterdatapage.h"
#include "logwitness.h"
#include "operationlog.h"
#include "operationlogpage.h"
#include "operatorrights.h"
#include "parties.h"
#include "passwordhash.h"
#include "pickerqueries.h"
#include "productlist.h"
#include "programpaths.h"
#include "prompter.h"
#include "savedbills.h"
#include "seamscope.h"
#include "seeding.h"
#include "staff.h"
#include "stockreportpage.h"
#include "stocktaking.h"
#include "tdemodm.h"
#include "testdatabase.h"
#include "testdoubles.h"
#include "tglobal.h"
#include "transaction.h"
#include "upgrades.h"

#include "worksheetreader.h"
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include <QProcess>
#include <QtTest>
#include <functional>

using OperatorRights::Right;

namespace {

// Bill number of the bill that World seeds, of World::header() and of the operation lambdas. The
// re-save and delete cases reach the saved bill through it. newBillAndRolledBackSave uses
// 20261201000002 instead, so its save is a new bill.
const QString kBill = QStringLiteral("20261201000001");

// A database with a little of everything, operator 006 logged in.
struct World {
    // The members are declared in this order so that t, global and prompter already exist when
    // bills is built from them; member initialisation follows declaration order.
    TestDatabase t;
    TGlobal global { ProgramPaths::iniFile() };
    // Tests read prompter.shown to see every message a page or operation put up, including
    // refusals that come as a message and not as an exception.
    YesPrompter prompter;
    SavedBills bills { t.dm(), global, prompter };

    // Seeds one batch of stock 10 with sale price 2.5 and purchase price 1.2, so its cost value is
    // 10 × 1.2 = 12. It also seeds a saved outbound bill of 2 × 2.5 = 5, a receipt of 1 against
    // that bill, one customer row, staff 006 and 007 with password 111111, and a count row with
    // book and counted quantity both 10, so its difference is 0.
    World()
    {
        global.str_kc = QStringLiteral("N");
        Seed::batchWithStock(t, QStringLiteral("纱布"), QStringLiteral("8x10"), QStringLiteral("B1"), 10, 2.5, 1.2);
        Seed::savedBill(t, kBill, QStringLiteral("2026-12-01"), QStringLiteral("康健大药房"), QStringLiteral("kjdyf"), true,
            { { "纱布", "8x10", 2, 2.5 } });
        Seed::receipt(t, kBill, QStringLiteral("HK26120100100001"), 1);
        t.exec(QStringLiteral("insert into x_khmcb (khmc, pyzjh, bz) values ('康健大药房', 'kjdyf', '客户')"));
        Seed::staff(t, QStringLiteral("006"), QStringLiteral("张三"), QStringLiteral("111111"));
        Seed::staff(t, QStringLiteral("007"), QStringLiteral("王五"), QStringLiteral("111111"));
        t.exec(
            QStringLiteral("insert into x_ckpdb (spmc, xhgg, ph, yxrq, pzwj, sccj, scrq, kcsl, pdsl, yksl, drq) values "
                           "('纱布', '8x10', 'B1', '2028-12-31', '国械注准1', '洪达', '2026-01-01', 10, 10, 0, '2026-12-01')"));
    }
    // Holds the same seven values as the x_ckpdb row seeded above. Stocktaking, Catalogue::modify
    // and PickerQueries::deleteBatch find the seeded batch through it.
    BatchKey key() const
    {
        return { QStringLiteral("纱布"), QStringLiteral("8x10"), QStringLiteral("B1"), QStringLiteral("2028-12-31"),
            QStringLiteral("国械注准1"), QStringLiteral("洪达"), QStringLiteral("2026-01-01") };
    }
    // Returns the seeded batch as a catalogue entry in which only the purchase price varies.
    // Passing "1.5" or "0.9" changes the stored 1.2 and logs a price change. Passing an empty
    // string saves without a purchase price.
    Catalogue::Product product(const QString &purchase) const
    {
        Catalogue::Product p;
        p.name = QStringLiteral("纱布");
        p.spec = QStringLiteral("8x10");
        p.unit = QStringLiteral("包");
        p.purchasePrice = purchase;
        p.salePrice = QStringLiteral("2.5");
        p.batch = QStringLiteral("B1");
        p.expiry = QStringLiteral("2028-12-31");
        p.approval = QStringLiteral("国械注准1");
        p.maker = QStringLiteral("洪达");
        p.productionDate = QStringLiteral("2026-01-01");
        return p;
    }
    // The paid amount "1" matches the receipt seeded for kBill. outbound marks this as the 出库单
    // that the resave log details name.
    BillHeader header() const
    {
        BillHeader h;
        h.date = QStringLiteral("2026-12-01");
        h.billNumber = kBill;
        h.party = QStringLiteral("康健大药房");
        h.handler = QStringLiteral("张三");
        h.paid = QStringLiteral("1");
        h.outbound = true;
        return h;
    }
    // Reads the first column of the query as a 64-bit id. It is used on x_spmcb, x_khmcb and
    // x_ckpdb, where the seeded world puts one row, so it returns that row's iid.
    qint64 iidOf(const QString &sql) { return t.scalar(sql).toLongLong(); }
};

using Operation = std::function<bool(World &)>;

} // namespace

// QTest data columns and QFETCH need these types registered, so rows can carry Operation lambdas
// and Right values.
Q_DECLARE_METATYPE(Operation)
Q_DECLARE_METATYPE(OperatorRights::Right)

namespace {

// Changes the database behind the program's back: the sqlite3 tool on a file,
// a connection of its own on a server.
bool tamper(TestDatabase &t, const QString &sql)
{
    // On a server the statement runs over a second connection. On a file the sqlite3 command-line
    // tool runs it against the database file. Either way the row changes without going through
    // OperationLog.
    if (TestDatabase::onServer())
        return t.execElsewhere(sql);
    QProcess p;
    p.start(QStringLiteral("sqlite3"), { t.file(), sql });
    // Gives true only when the process finished within waitForFinished's default wait and exited
    // with 0. If sqlite3 cannot start, the result is false and the caller's QVERIFY fails.
    return p.waitForFinished() && p.exitCode() == 0;
}

// Appends n backup entries with details 第1次 to 第n次 and no bill number. On a fresh database the
// tests expect them to take xh 1 to n; tamperingIsFound_data addresses rows by those numbers.
void logSome(TDemoDM &dm, int n)
{
    for (int i = 1; i <= n; ++i)
        OperationLog::append(dm, OperationLog::kBackup, QString(), QStringLiteral("第%1次").arg(i));
}

} // namespace

// QTest runs the slots in declaration order and runs each *_data slot before its test. Every test
// builds its own TestDatabase or World, so no test depends on what an earlier one left.
class TestRights : public QObject {
    Q_OBJECT

private slots:
    void schemaIsCurrent();
    void superUserAloneHasRightsWithoutRows();
    void onlyTheSuperUserGivesRights();
    void operatorsMadeByOthersGetNoMoreRights();
    void rightsChangesAreLogged();
    void chainOfAnUntouchedLog();
    void tamperingIsFound_data();
    void tamperingIsFound();
    void rolledBackChangeLeavesNoEntry();
    void entriesCarryWhoAndWhere();
    void operationsAskForTheirRight_data();
    void operationsAskForTheirRight();
    void newBillAndRolledBackSave();
    void purchasePricesHiddenWithoutTheRight();
    void rightsDialogAndLogPage();
    void loginWrittenWithTheFirstChange();
    void failedAndGoodLoginsInTheLog();
};

void TestRights::schemaIsCurrent()
{
    // A fresh database must already be at the current schema version and hold exactly one row in
    // x_czrzt.
    TestDatabase t;
    QVERIFY(t.ok());
    QCOMPARE(SchemaUpgrades::versionOf(t.dm().db()), SchemaUpgrades::currentVersion());
    QCOMPARE(t.scalar(QStringLiteral("select count(*) from x_czrzt")), QStringLiteral("1"));
}

// Rights are rows: the super user needs none, anyone else without their rows
// (or not in the staff table at all) has no right.
void TestRights::superUserAloneHasRightsWithoutRows()
{
    TestDatabase t;
    QVERIFY(t.ok());
    // The super user 005 holds every right with no rows in x_czyqx.
    QCOMPARE(OperatorRights::granted(t.dm(), QStringLiteral("005")), OperatorRights::all());
    Seed::staff(t, QStringLiteral("006"), QStringLiteral("张三"));
    // A seeded operator gets every right through rows. The delete on the next line proves this:
    // removing one row takes that one right away.
    QCOMPARE(OperatorRights::granted(t.dm(), QStringLiteral("006")), OperatorRights::all());
    QVERIFY(t.exec(QStringLiteral("delete from x_czyqx where py='006' and qx='数据备份'")));
    QVERIFY(!OperatorRights::has(t.dm(), QStringLiteral("006"), Right::Backup));
    // 008 is put straight into zgxxb with no rights rows, 009 does not exist, and the number is
    // empty in the last pass. All three get an empty list.
    QVERIFY(t.exec(QStringLiteral("insert into zgxxb (zgxm, py, mm, bz) values ('李四', '008', '', '经手人')")));
    for (const QString &number : { QStringLiteral("008"), QStringLiteral("009"), QString() })
        QCOMPARE(OperatorRights::granted(t.dm(), number), QList<Right>());
    // The ten names come in the order of all(). RightsDialog numbers its checkboxes in the same
    // order, so cbRight0 is 查看进价 and cbRight1 is 修改删除单据.
    QCOMPARE(OperatorRights::all().size(), 10);
    QStringList names;
    for (Right r : OperatorRights::all())
        names << OperatorRights::name(r);
    QCOMPARE(names.join(QLatin1Char(',')),
        QStringLiteral("查看进价,修改删除单据,收付款登记,盘点与期初,编辑单位商品,管理职员,清除单据,数据备份,质量管理,验收"));
}

void TestRights::onlyTheSuperUserGivesRights()
{
    TestDatabase t;
    QVERIFY(t.ok());
    Seed::staff(t, QStringLiteral("006"), QStringLiteral("张三"));
    Seed::staff(t, QStringLiteral("007"), QStringLiteral("王五"));
    TDemoDM &dm = t.dm();
    dm.setOperator(QStringLiteral("006"), QStringLiteral("张三"));
    // Only 005 may set rights. For 006 the call throws QuvoError and 007's rights stay as they
    // were, Backup included.
    QVERIFY_THROWS_EXCEPTION(QuvoError, OperatorRights::set(dm, QStringLiteral("007"), {}));
    QVERIFY(OperatorRights::has(dm, QStringLiteral("007"), Right::Backup));

    dm.setOperator(QStringLiteral("005"), QStringLiteral("系统管理员"));
    // set replaces the operator's whole list: 006 keeps only the two rights given. 007, untouched,
    // keeps all ten.
    OperatorRights::set(dm, QStringLiteral("006"), { Right::Bookings, Right::Backup });
    QCOMPARE(OperatorRights::granted(dm, QStringLiteral("006")), QList<Right>({ Right::Bookings, Right::Backup }));
    QCOMPARE(OperatorRights::granted(dm, QStringLiteral("007")), OperatorRights::all());
    // The super user keeps every right whatever the table says.
    QVERIFY_THROWS_EXCEPTION(QuvoError, OperatorRights::set(dm, QStringLiteral("005"), {}));
    // A row for 005 with yx='N' changes nothing, because has() grants 005 every right regardless
    // of the rows.
    QVERIFY(t.exec(QStringLiteral("insert into x_czyqx(py,qx,yx) values('005','查看进价','N')")));
    QVERIFY(OperatorRights::has(dm, QStringLiteral("005"), Right::PurchasePrices));

    dm.setOperator(QStringLiteral("006"), QStringLiteral("张三"));
    // Without an operator number, has() and demand() check the operator set on dm.
    QVERIFY(OperatorRights::has(dm, Right::Backup));
    try {
        // demand() throws Missing. Its message names the right between quotes.
        OperatorRights::demand(dm, Right::PurchasePrices);
        QFAIL("no refusal");
    } catch (const OperatorRights::Missing &e) {
        QCOMPARE(e.message(), QStringLiteral("您没有“查看进价”权限，不能进行此操作！"));
    }
}

// An operator who may manage staff cannot make one with rights of their own
// lacking (and then log in as it); 005's new operators have every right.
void TestRights::operatorsMadeByOthersGetNoMoreRights()
{
    World w;
    QVERIFY(w.t.ok());
    TDemoDM &dm = w.t.dm();
    dm.setOperator(QStringLiteral("005"), QStringLiteral("系统管理员"));
    // 006 may manage staff but holds only Staff and Bookings.
    OperatorRights::set(dm, QStringLiteral("006"), { Right::Staff, Right::Bookings });
    QCOMPARE(Staff::add(dm, w.prompter, { QStringLiteral("赵六"), QStringLiteral("098"), QStringLiteral("业务员"),
                                           QStringLiteral("123456"), QStringLiteral("123456") }),
        Staff::Field::None);
    // An operator added by 005 gets all ten rights.
    QCOMPARE(OperatorRights::granted(dm, QStringLiteral("098")), OperatorRights::all());
    dm.setOperator(QStringLiteral("006"), QStringLiteral("张三"));
    QCOMPARE(Staff::add(dm, w.prompter, { QStringLiteral("钱七"), QStringLiteral("099"), QStringLiteral("业务员"),
                                           QStringLiteral("123456"), QStringLiteral("123456") }),
        Staff::Field::None);
    // An operator added by 006 gets only the rights 006 holds. The expected list follows all()'s
    // order, although set was given Staff first.
    QCOMPARE(OperatorRights::granted(dm, QStringLiteral("099")), QList<Right>({ Right::Bookings, Right::Staff }));
    // Adding staff and changing rights keep the hash chain whole.
    QCOMPARE(OperationLog::verify(dm), OperationLog::kIntact);
}

void TestRights::rightsChangesAreLogged()
{
    TestDatabase t;
    QVERIFY(t.ok());
    Seed::staff(t, QStringLiteral("006"), QStringLiteral("张三"));
    t.dm().setOperator(QStringLiteral("005"), QStringLiteral("系统管理员"));
    // Each set writes one 权限修改 entry by 005 that lists only the difference. Going from all ten
    // rights to Bookings takes back the other nine. The second call then grants only Backup,
    // because Bookings is already held.
    OperatorRights::set(t.dm(), QStringLiteral("006"), { Right::Bookings });
    OperatorRights::set(t.dm(), QStringLiteral("006"), { Right::Bookings, Right::Backup });
    QCOMPARE(t.joined(QStringLiteral("select czy, dz, nr from x_czrz order by xh")),
        QStringLiteral(
            "005/权限修改/操作员006；收回：查看进价、修改删除单据、盘点与期初、编辑单位商品、管理职员、清除单据、数据备份、质量管理、验收;"
            "005/权限修改/操作员006；授予：数据备份"));
}

void TestRights::chainOfAnUntouchedLog()
{
    TestDatabase t;
    QVERIFY(t.ok());
    // An empty log that never held entries counts as intact. Compare this with the 全部日志被删除 case in
    // tamperingIsFound_data.
    QCOMPARE(OperationLog::verify(t.dm()), OperationLog::kIntact);
    logSome(t.dm(), 3);
    QCOMPARE(OperationLog::verify(t.dm()), OperationLog::kIntact);
    // Each of the three entries carries its own hash.
    QCOMPARE(t.scalar(QStringLiteral("select count(distinct hash) from x_czrz")), QStringLiteral("3"));
}

void TestRights::tamperingIsFound_data()
{
    // sql is run behind the program's back. said is a regular expression for the verdict after its
    // 日志不完整： prefix.
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("said");
    QTest::newRow("details changed") << "update x_czrz set nr='第9次' where xh=2"
                                     << "第2条（.*）被改动";
    // The verdict quotes the entry as it now stands, so the changed operator 001 shows up in the
    // parentheses.
    QTest::newRow("operator changed") << "update x_czrz set czy='001' where xh=3"
                                      << "第3条（.* 001 数据备份）被改动";
    QTest::newRow("hash rewritten") << "update x_czrz set hash='00' where xh=1"
                                    << "第1条（.*）被改动";
    // Removing entry 2 is reported at entry 3, the first row whose predecessor is gone.
    QTest::newRow("entry removed") << "delete from x_czrz where xh=2"
                                   << "第3条（.*）之前的日志被删除";
    // After the newest entry is removed, the remaining three rows still link to one another, yet
    // the loss after entry 3 is reported.
    QTest::newRow("newest removed") << "delete from x_czrz where xh=4"
                                    << "第3条（.*）之后的日志被删除";
    // An emptied table that once held entries gets its own verdict.
    QTest::newRow("all removed") << "delete from x_czrz"
                                 << "全部日志被删除";
    // Every column the hash seals, on an entry in the middle and on the newest.
    for (const char *column : { "djh", "sj", "czy", "czyxm", "gzz", "dz", "nr" }) {
        for (const int entry : { 2, 4 }) {
            QTest::addRow("%s of entry %d changed", column, entry)
                << QStringLiteral("update x_czrz set %1='改' where xh=%2").arg(QLatin1String(column)).arg(entry)
                << QStringLiteral("第%1条（.*）被改动").arg(entry);
        }
    }
}

void TestRights::tamperingIsFound()
{
    QFETCH(QString, sql);
    QFETCH(QString, said);
    TestDatabase t;
    QVERIFY(t.ok());
    logSome(t.dm(), 4);
    // Four entries are logged first, so each sql above has rows 1 to 4 to act on.
    QVERIFY(tamper(t, sql));
    const QString verdict = OperationLog::verify(t.dm());
    // The pattern is anchored at both ends, and said is used as a regular expression. On a
    // mismatch the real verdict is printed.
    QVERIFY2(QRegularExpression(QStringLiteral("^日志不完整：") + said + QLatin1Char('$')).match(verdict).hasMatch(),
        qPrintable(verdict));
}

void TestRights::rolledBackChangeLeavesNoEntry()
{
    TestDatabase t;
    QVERIFY(t.ok());
    logSome(t.dm(), 1);
    {
        // The block is left without a commit, so the entry appended inside it is rolled back
        // together with the transaction.
        Transaction tx(t.dm().db());
        OperationLog::append(t.dm(), OperationLog::kDeleteBill, QStringLiteral("20260101000001"), QString());
    }
    QCOMPARE(t.scalar(QStringLiteral("select count(*) from x_czrz")), QStringLiteral("1"));
    logSome(t.dm(), 1);
    QCOMPARE(OperationLog::verify(t.dm()), OperationLog::kIntact);
    // The rolled-back append uses up no xh. The next entry gets 2, and the chain links straight
    // from 1 to 2.
    QCOMPARE(t.joined(QStringLiteral("select xh from x_czrz order by xh")), QStringLiteral("1;2"));
}

void TestRights::entriesCarryWhoAndWhere()
{
    TestDatabase t;
    QVERIFY(t.ok());
    t.dm().setOperator(QStringLiteral("006"), QStringLiteral("张三"));
    OperationLog::append(t.dm(), OperationLog::kDeleteBill, QStringLiteral("20260101000001"), QStringLiteral("客户甲"));
    // An entry records operator number, name, workstation, action, bill number and details.
    // kDeleteBill is written as 删除单据.
    QCOMPARE(t.joined(QStringLiteral("select czy, czyxm, gzz, dz, djh, nr from x_czrz")),
        QStringLiteral("006/张三/%1/删除单据/20260101000001/客户甲").arg(t.dm().workstation()));
    QVERIFY(!t.dm().workstation().isEmpty());
    // sj is text in local time to the second, and the check allows a minute of slack.
    const QDateTime when
        = QDateTime::fromString(t.scalar(QStringLiteral("select sj from x_czrz")), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    QVERIFY(qAbs(when.secsTo(QDateTime::currentDateTime())) < 60);
}

void TestRights::operationsAskForTheirRight_data()
{
    // right is the right the operation needs. The operation returns whether it succeeded. action
    // is the expected dz, with an empty value meaning no entry. details is a regular expression
    // for nr.
    QTest::addColumn<Right>("right");
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("details");

    // The saved bill is copied to the draft, and quantity 2 becomes 3, so the amount goes from 2 ×
    // 2.5 = 5 to 3 × 2.5 = 7.5. The resave entry lists the total and each changed line.
    QTest::newRow("re-save") << Right::ChangeBills << Operation([](World &w) {
        w.bills.copyToDraft(kBill);
        w.t.exec(QStringLiteral("update x_djmxlsb set sl=3, je=7.5"));
        return w.bills.save(w.header());
    }) << OperationLog::kResave
                             << "出库单 康健大药房 合计7.5；(.*；)?纱布 8x10 批号.* 数量2 → 3 金额5 → 7.5";
    if (!TestDatabase::onServer()) {
        // On a file the draft keeps its number: the saved bill is replaced, a change of it.
        QTest::newRow("re-save of a draft that forgot its origin") << Right::ChangeBills << Operation([](World &w) {
            w.bills.copyToDraft(kBill);
            w.t.exec(QStringLiteral("update x_djmxlsb set sl=1, je=2.5"));
            SavedBills restarted(w.t.dm(), w.global, w.prompter);
            return restarted.save(w.header());
        }) << OperationLog::kResave << "出库单 康健大药房 合计2.5；替换原单据；.*数量2 → 1 金额5 → 2.5";
    }
    QTest::newRow("delete bill") << Right::ChangeBills << Operation([](World &w) {
        // The stock row the bill's goods go back to.
        w.t.exec(QStringLiteral("insert into x_jxcb (spmc, xhgg, ph, yxrq, pzwj, sccj, scrq, dw) values ('纱布', '8x10', "
                                "'B-8x10', '2028-12-31', '国械注准1', '洪达', '2026-01-01', '支')"));
        w.bills.copyToDraft(kBill);
        // The details list the deleted line and the receipt HK26120100100001 of 1 dated 2026-12-01
        // that went with the bill.
        return w.bills.deleteBill(true);
    }) << OperationLog::kDeleteBill
                                 << "出库单 康健大药房 合计5；删除行：纱布 8x10 .*；收付款：HK26120100100001 1（2026-12-01）";
    // Books 2 more against kBill under a new auto number, next to the seeded receipt
    // HK26120100100001.
    QTest::newRow("booking") << Right::Bookings << Operation([](World &w) {
        Bookings::Entry e;
        e.billNumber = kBill;
        e.party = QStringLiteral("康健大药房");
        e.autoNumber = QStringLiteral("HK26120100100002");
        e.amount = QStringLiteral("2");
        e.date = QStringLiteral("2026-12-02");
        return Bookings(w.t.dm(), w.prompter).book(e);
    }) << OperationLog::kBooking
                             << "应收款 康健大药房 单号HK26120100100002 金额2";
    QTest::newRow("booking removed") << Right::Bookings << Operation([](World &w) {
        // Removes the seeded receipt of amount 1.
        return Bookings(w.t.dm(), w.prompter).remove(QStringLiteral("HK26120100100001"));
    }) << OperationLog::kRemoveBooking
                                     << "单号HK26120100100001 金额1";
    QTest::newRow("opening stock") << Right::StockCounts << Operation([](World &w) {
        // Moves the seeded batch's opening stock from 10 to 20.
        return Stocktaking::setOpeningStock(w.t.dm(), w.prompter, w.key(), QStringLiteral("10"), QStringLiteral("20"));
    }) << OperationLog::kOpeningStock
                                   << "纱布 8x10 批号B1 库存10 → 20";
    QTest::newRow("count") << Right::StockCounts << Operation([](World &w) {
        Stocktaking::Count c;
        c.key = w.key();
        c.bookQuantity = QStringLiteral("10");
        c.counted = QStringLiteral("7");
        // Records a count of 7 against a book quantity of 10.
        return Stocktaking::record(w.t.dm(), w.prompter, c);
    }) << OperationLog::kCount
                           << "纱布 8x10 批号B1 账面10 盘点7";
    QTest::newRow("count removed") << Right::StockCounts << Operation([](World &w) {
        // Removes the seeded count row, whose book and counted quantities are both 10, hence 盘盈亏0.
        return Stocktaking::remove(w.t.dm(), w.iidOf(QStringLiteral("select iid from x_ckpdb")));
    }) << OperationLog::kRemoveCount
                                   << "纱布 8x10 批号B1 盘盈亏0";
    QTest::newRow("product saved") << Right::MasterLists << Operation([](World &w) {
        // Saving the seeded batch with purchase price 1.5 must replace the stored entry, which
        // logs the price move from 1.2.
        return Catalogue::save(w.t.dm(), w.product(QStringLiteral("1.5"))) == Catalogue::Saved::Replaced;
    }) << OperationLog::kPriceChange
                                   << "纱布 8x10 批号B1 进价1.2 → 1.5";
    QTest::newRow("product modified") << Right::MasterLists << Operation([](World &w) {
        // Edits the one x_spmcb row in place, with purchase price 0.9 this time.
        return Catalogue::modify(
                   w.t.dm(), w.iidOf(QStringLiteral("select iid from x_spmcb")), w.key(), w.product(QStringLiteral("0.9")))
            == Catalogue::Modified::Done;
    }) << OperationLog::kPriceChange << "纱布 8x10 批号B1 进价1.2 → 0.9";
    QTest::newRow("product deleted") << Right::MasterLists << Operation([](World &w) {
        w.t.exec(QStringLiteral("update x_jxcb set sl = 0, je = 0 where ph = 'B1'")); // sold out: only then deleted
        // The lambda returns true whatever happens here. A refusal must therefore come as a
        // Missing exception or a prompter message, and the log entry is the evidence that the
        // deletion ran.
        PickerQueries::deleteBatch(w.t.dm(), w.key());
        return true;
    }) << OperationLog::kDeleteBatch
                                     << "纱布 8x10 批号B1 有效期2028-12-31 批准文号国械注准1 生产厂家洪达 生产日期2026-01-01 库存数量0";
    QTest::newRow("party saved") << Right::MasterLists << Operation([](World &w) {
        // A new customer with empty phone and address. The details still name both fields.
        Parties::saveInList(w.t.dm(), { QStringLiteral("华康"), QStringLiteral("hk"), {}, {}, Parties::customer, {} });
        return true;
    }) << OperationLog::kPartySave << "新增单位：华康（客户） 电话 地址";
    QTest::newRow("party modified") << Right::MasterLists << Operation([](World &w) {
        // Only the name and the pinyin code change, so only those two appear in the details.
        Parties::modify(w.t.dm(), w.iidOf(QStringLiteral("select iid from x_khmcb")),
            { QStringLiteral("康健"), QStringLiteral("kj"), {}, {}, Parties::customer, {} });
        return true;
    }) << OperationLog::kPartySave << "修改单位：康健大药房（客户） 名称康健大药房 → 康健 拼音助记符kjdyf → kj";
    QTest::newRow("party deleted") << Right::MasterLists << Operation([](World &w) {
        Parties::remove(w.t.dm(), w.iidOf(QStringLiteral("select iid from x_khmcb")));
        return true;
    }) << OperationLog::kDeleteParty
                                   << "康健大药房 客户";
    // Row 1 is new and row 2 is the existing customer with a phone of 1, giving one added and one
    // updated. Three entries follow. Rows join with ";" and fields with "|", so the "|" between
    // fields is escaped in the pattern, and the first entry's "006|单位保存|" comes from the pattern
    // built in the test.
    QTest::newRow("import") << Right::MasterLists << Operation([](World &w) {
        Worksheet sheet;
        sheet.columns = 5;
        sheet.rows = { { 1, { QStringLiteral("华康"), {}, {}, {}, QStringLiteral("客户") } },
            { 2, { QStringLiteral("康健大药房"), {}, QStringLiteral("1"), {}, QStringLiteral("客户") } } };
        const Imports::Result r = Imports::parties(w.t.dm(), sheet, Parties::customer);
        return r.added == 1 && r.updated == 1;
    }) << OperationLog::kPartySave
                            << "新增单位：华康（客户） 电话 地址;006\\|单位保存\\|修改单位：康健大药房（客户） 电话 → 1;"
                               "006\\|导入数据\\|客户信息：新增1条，更新1条";
    QTest::newRow("staff added") << Right::Staff << Operation([](World &w) {
        return Staff::add(w.t.dm(), w.prompter,
                   { QStringLiteral("赵六"), QStringLiteral("008"), QStringLiteral("业务员"), QStringLiteral("123456"),
                       QStringLiteral("123456") })
            == Staff::Field::None;
    }) << OperationLog::kStaff << "新增职员：赵六（008，业务员）";
    QTest::newRow("staff deleted") << Right::Staff << Operation([](World &w) {
        return Staff::remove(w.t.dm(), w.prompter, QStringLiteral("王五"), QStringLiteral("007"));
    }) << OperationLog::kStaff << "删除职员：王五（007）";
    // Changes 007's seeded password 111111 to 222222, with the new one entered twice.
    QTest::newRow("other's password") << Right::Staff << Operation([](World &w) {
        return Staff::changePassword(
            w.t.dm(), w.prompter, QStringLiteral("007"), QStringLiteral("111111"), QStringLiteral("222222"), QStringLiteral("222222"));
    }) << OperationLog::kStaff << "修改密码：职员007";
    QTest::newRow("clearing") << Right::ClearBills << Operation([](World &w) {
        // The range covers the one saved bill, dated 2026-12-01.
        return Clearing::clearBills(w.t.dm(), w.prompter, QStringLiteral("2026-12-01"), QStringLiteral("2026-12-31"));
    }) << OperationLog::kClear << "2026-12-01 至 2026-12-31，1张单据";
    // Manual backup runs only on a file database. The details must name the copies folder under
    // the test directory.
    if (!TestDatabase::onServer()) {
        QTest::newRow("backup") << Right::Backup << Operation([](World &w) {
            return Backup::manualBackup(w.t.dm(), w.prompter, w.t.dir() + QStringLiteral("/copies"));
        }) << OperationLog::kBackup
                                << ".*copies.vidozer.mdb";
    }
}

void TestRights::operationsAskForTheirRight()
{
    QFETCH(Right, right);
    QFETCH(Operation, operation);
    QFETCH(QString, action);
    QFETCH(QString, details);
    // Each pass starts from a fresh World. The first takes the right away and the second leaves
    // all ten.
    for (const bool granted : { false, true }) {
        World w;
        QVERIFY(w.t.ok());
        // Only 005 may set rights, so it is the operator while 006's list is written.
        w.t.dm().setOperator(QStringLiteral("005"), QStringLiteral("系统管理员"));
        QList<Right> rights = OperatorRights::all();
        if (!granted)
            rights.removeAll(right);
        OperatorRights::set(w.t.dm(), QStringLiteral("006"), rights);
        w.t.dm().setOperator(QStringLiteral("006"), QStringLiteral("张三"));
        // The entries after this xh are the ones the operation itself wrote.
        const QString before = w.t.scalar(QStringLiteral("select max(xh) from x_czrz"));
        bool done = false;
        QString refused;
        try {
            done = operation(w);
        } catch (const OperatorRights::Missing &e) {
            refused = e.message();
        }
        // Some operations refuse by showing the refusal text through the prompter and not by
        // throwing, so both routes count.
        if (w.prompter.shown.contains(OperatorRights::refusal(right)))
            refused = OperatorRights::refusal(right);
        const QString entries = w.t.joined(
            QStringLiteral("select czy, dz, nr from x_czrz where xh> %1 order by xh").arg(before), QStringLiteral("|"));
        if (!granted) {
            QCOMPARE(refused, QStringLiteral("您没有“%1”权限，不能进行此操作！").arg(OperatorRights::name(right)));
            QVERIFY(!done);
            // The attempt is logged, and nothing else is.
            QCOMPARE(entries, QStringLiteral("006|操作被拒绝|缺少权限：") + OperatorRights::name(right));
            continue;
        }
        // On failure, every message the operation showed is printed.
        QVERIFY2(done && refused.isEmpty(), qPrintable(w.prompter.shown.join(QLatin1Char('\n'))));
        if (action.isEmpty()) {
            QCOMPARE(entries, QString());
        } else {
            // Anchored on both sides. action and details are joined with escaped "|" because
            // joined() separates fields with "|".
            QVERIFY2(QRegularExpression(QStringLiteral("^006\\|") + action + QStringLiteral("\\|") + details + QLatin1Char('$'))
                         .match(entries)
                         .hasMatch(),
                qPrintable(entries));
        }
        QCOMPARE(OperationLog::verify(w.t.dm()), OperationLog::kIntact);
    }
}

void TestRights::newBillAndRolledBackSave()
{
    World w;
    QVERIFY(w.t.ok());
    w.t.dm().setOperator(QStringLiteral("006"), QStringLiteral("张三"));
    QVERIFY(w.t.exec(QStringLiteral("delete from x_djmxb"))); // the draft's line takes the first iid
    const QString number = QStringLiteral("20261201000002");
    // One draft line for the new bill: 4 × 3 = 12.
    const auto draft = [&] {
        w.t.exec(QStringLiteral("insert into x_djmxlsb (djh, khmc, drq, spmc, xhgg, dw, dj, sl, je, ph, zl, yxrq, sccj, scrq, "
                                "djlx) values ('%1', '华康', '2026-12-01', '纱布', '8x10', '支', 3, 4, 12, 'B1', '国械注准1', "
                                "'2028-12-31', '洪达', '2026-01-01', '出库单')")
                     .arg(number));
    };
    BillHeader h = w.header();
    h.billNumber = number;
    h.party = QStringLiteral("华康");
    // A save that fails half-way (the header cannot be written) leaves no entry.
    draft();
    // Inserts into x_djhzb now fail with "disk full", so the save stops after the lines and before
    // the header is written.
    QVERIFY(w.t.failOn(QStringLiteral("x_djhzb"), QStringLiteral("insert"), QStringLiteral("disk full")));
    QVERIFY(!w.bills.save(h));
    // After breakOff the next save can write the header.
    QVERIFY(w.t.breakOff(QStringLiteral("x_djhzb")));
    // The failed save left no entry, and setOperator alone writes none.
    QCOMPARE(w.t.scalar(QStringLiteral("select count(*) from x_czrz")), QStringLiteral("0"));
    // Clears the failed save's messages so a failure below prints only the second save's.
    w.prompter.shown.clear();
    // draft() is not called again. The second save succeeds on the same line, so the failed save
    // left the draft in place.
    QVERIFY2(w.bills.save(h), qPrintable(w.prompter.shown.join(QLatin1Char('\n'))));
    // A new bill logs 保存新单据 with its number and the total 12.
    QCOMPARE(w.t.joined(QStringLiteral("select czy, dz, djh, nr from x_czrz"), QStringLiteral("|")),
        QStringLiteral("006|保存新单据|%1|出库单 华康 合计12").arg(number));
    QCOMPARE(OperationLog::verify(w.t.dm()), OperationLog::kIntact);
}

void TestRights::purchasePricesHiddenWithoutTheRight()
{
    // Each pass builds a fresh World and gives 006 either all rights or all but PurchasePrices.
    for (const bool granted : { true, false }) {
        World w;
        QVERIFY(w.t.ok());
        TDemoDM &dm = w.t.dm();
        dm.setOperator(QStringLiteral("005"), QStringLiteral("系统管理员"));
        QList<Right> rights = OperatorRights::all();
        if (!granted)
            rights.removeAll(Right::PurchasePrices);
        OperatorRights::set(dm, QStringLiteral("006"), rights);
        dm.setOperator(QStringLiteral("006"), QStringLiteral("张三"));

        // The catalogue: its grid (what its export writes) and its entry field.
        ProductList catalogue(dm, w.prompter);
        catalogue.reload();
        // The column title and the entry field both depend on the right. The export writes what
        // the grid shows.
        QCOMPARE(gridTitles(catalogue.grid()).contains(QStringLiteral("进货单价")), granted);
        QCOMPARE(catalogue.findChild<QLineEdit *>(QStringLiteral("edPurchasePrice"))->isVisibleTo(&catalogue), granted);
        // The stock report: its value column and total.
        StockReportPage stock(dm, w.global, w.prompter);
        QVERIFY(stock.query());
        QCOMPARE(gridTitles(stock.grid()).contains(QStringLiteral("库存金额(成本金额)")), granted);
        // With the right the total value is 10 × 1.2 = 12. Without it the label is empty.
        QCOMPARE(stock.findChild<QLabel *>(QStringLiteral("lblTotalValue"))->text(), granted ? QStringLiteral("12") : QString());
        // Without the right the kcje2 column stays in the query's record, but its value is null.
        const int valueColumn = dm.qtj->record().indexOf(QStringLiteral("kcje2"));
        QCOMPARE(dm.qtj->value(0, QStringLiteral("kcje2")).isNull(), !granted);
        QVERIFY(valueColumn >= 0);
        // The product picker on an inbound line offers the purchase price only with the right.
        QVERIFY(PickerQueries::searchProducts(dm, QStringLiteral("纱布"), PickerQueries::ProductOrder::NameAndSpec) > 0);
        // On an inbound line the picker gives the purchase price 1.2 only with the right. The
        // sale-side call on the next line gives 2.5 either way.
        QCOMPARE(PickerQueries::productLine(dm, 0, false).price, granted ? QStringLiteral("1.2") : QString());
        QCOMPARE(PickerQueries::productLine(dm, 0, true).price, QStringLiteral("2.5"));
        // Saving the batch without seeing its purchase price keeps the stored one.
        Catalogue::save(dm, w.product(QString()));
        QCOMPARE(w.t.scalar(QStringLiteral("select jhdj from x_spmcb")), granted ? QStringLiteral("0") : QStringLiteral("1.2"));
    }
}

void TestRights::rightsDialogAndLogPage()
{
    World w;
    QVERIFY(w.t.ok());
    TDemoDM &dm = w.t.dm();
    DialogScript dialogs;
    // While scope lives, dialogs stands in as the ModalRunner. Its handlers, keyed by dialog name,
    // do the clicking.
    SeamScope<ModalRunner> scope { &dialogs };
    dm.setOperator(QStringLiteral("005"), QStringLiteral("系统管理员"));
    MasterDataPage page(dm, w.global, w.prompter);
    page.resize(1300, 700);
    // pageShown() decides whether btnRights shows; here the operator is 005.
    page.pageShown();
    auto *rights = page.findChild<QPushButton *>(QStringLiteral("btnRights"));
    QVERIFY(rights && rights->isVisibleTo(&page));
    // 005 takes "查看进价" and "修改删除单据" from 007 (the last row).
    QTableView *staff = nullptr;
    // The staff grid is found as the view whose model is dm.qzg.
    for (QTableView *v : page.findChildren<QTableView *>()) {
        if (v->model() == dm.qzg)
            staff = v;
    }
    QVERIFY(staff);
    staff->setCurrentIndex(dm.qzg->index(dm.qzg->rowCount() - 1, 0));
    dialogs.handlers[QStringLiteral("RightsDialog")] = [](QDialog &d) {
        // One checkbox per right, ten in all.
        QCOMPARE(d.findChildren<QCheckBox *>().size(), OperatorRights::all().size());
        d.findChild<QCheckBox *>(QStringLiteral("cbRight0"))->setChecked(false);
        d.findChild<QCheckBox *>(QStringLiteral("cbRight1"))->setChecked(false);
        // Screenshots are taken only when QUVO_SHOTS names a folder.
        if (!qEnvironmentVariableIsEmpty("QUVO_SHOTS")) {
            d.resize(d.sizeHint());
            d.grab().save(qEnvironmentVariable("QUVO_SHOTS") + QStringLiteral("/rights-dialog.png"));
        }
        d.accept();
    };
    rights->click();
    // Two of ten unchecked leaves 007 with eight rights.
    QCOMPARE(OperatorRights::granted(dm, QStringLiteral("007")).size(), OperatorRights::all().size() - 2);
    QVERIFY(!OperatorRights::has(dm, QStringLiteral("007"), Right::ChangeBills));

    // The log page lists it and says the chain is whole; a row changed behind
    // the program's back is found.
    OperationLogPage log(dm, w.prompter);
    log.resize(1200, 600);
    log.pageShown();
    // The rights change is the log's only entry.
    QCOMPARE(dm.qczrz->rowCount(), 1);
    QCOMPARE(dm.qczrz->text(0, QStringLiteral("dz")), OperationLog::kRights);
    // The chain is whole, but no close has written its head down on this machine yet.
    QCOMPARE(log.findChild<QLabel *>(QStringLiteral("lblLogIntegrity"))->text(),
        LogWitness::kMissing + QStringLiteral("（没有可核对的见证）"));
    // The head's short hash, for the owner's notes.
    QCOMPARE(log.findChild<QLabel *>(QStringLiteral("lblLogHead"))->text(),
        QStringLiteral("链头：第1条 ") + OperationLog::head(dm).hash.left(12));
    // check() reads the rows again and names entry 1 as changed.
    QVERIFY(tamper(w.t, QStringLiteral("update x_czrz set nr='无' where xh=1")));
    QVERIFY(log.check().contains(QStringLiteral("第1条")));
    if (!qEnvironmentVariableIsEmpty("QUVO_SHOTS")) {
        log.grab().save(qEnvironmentVariable("QUVO_SHOTS") + QStringLiteral("/operation-log.png"));
        page.grab().save(qEnvironmentVariable("QUVO_SHOTS") + QStringLiteral("/master-data-rights.png"));
    }
    // Another operator sees no "权限" button.
    dm.setOperator(QStringLiteral("007"), QStringLiteral("王五"));
    // 007 is not 005, so after the page is shown again the button is hidden.
    page.pageShown();
    QVERIFY(!rights->isVisibleTo(&page));
}

void TestRights::loginWrittenWithTheFirstChange()
{
    TestDatabase t;
    QVERIFY(t.ok());
    t.dm().setOperator(QStringLiteral("006"), QStringLiteral("张三"));
    // noteLogin() writes nothing by itself. The login entry waits for the first change.
    OperationLog::noteLogin(t.dm());
    // Logging in and looking changes nothing in the database.
    QCOMPARE(t.scalar(QStringLiteral("select count(*) from x_czrz")), QStringLiteral("0"));
    {
        // The first change rolls back, and the login written with it.
        Transaction rolledBack(t.dm().db());
        // Rolling back the first change also rolls back the login written with it.
        OperationLog::append(t.dm(), OperationLog::kBackup, QString(), QString());
    }
    QCOMPARE(t.scalar(QStringLiteral("select count(*) from x_czrz")), QStringLiteral("0"));
    // The first committed append writes the login first. The second append does not repeat it,
    // which leaves three rows.
    OperationLog::append(t.dm(), OperationLog::kBackup, QString(), QString());
    OperationLog::append(t.dm(), OperationLog::kBackup, QString(), QString());
    QCOMPARE(t.joined(QStringLiteral("select czy, dz from x_czrz order by xh"), QStringLiteral("|")),
        QStringLiteral("006|登录;006|数据备份;006|数据备份"));
    QCOMPARE(OperationLog::verify(t.dm()), OperationLog::kIntact);
}

void TestRights::failedAndGoodLoginsInTheLog()
{
    TestDatabase t;
    QVERIFY(t.ok());
    // Stores a hash of secret1 as 005's password, so only that password is accepted.
    QVERIFY(t.exec(QStringLiteral("update zgxxb set mm='%1' where py='005'").arg(PasswordHash::make(QStringLiteral("secret1"), 1000))));
    TGlobal global(ProgramPaths::iniFile());
    YesPrompter prompter;
    LoginDialog dialog(t.dm(), global, prompter);
    DialogScript runner;
    QStringList passwords { QStringLiteral("wrong"), QStringLiteral("secret1") };
    // While the dialog is up, the runner enters 005 and clicks OK once per password in order:
    // first the wrong one, then secret1.
    runner.onAny = [&](QDialog &d) {
        for (const QString &password : passwords) {
            d.findChild<QComboBox *>(QStringLiteral("cbNumber"))->setEditText(QStringLiteral("005"));
            d.findChild<QLineEdit *>(QStringLiteral("edPassword"))->setText(password);
            d.findChild<QPushButton *>(QStringLiteral("btnOk"))->click();
        }
    };
    SeamScope<ModalRunner> scope(&runner);
    QVERIFY(dialog.login());
    // The failed attempt at once, and the login after it too: it ends the
    // failures in a row.
    QCOMPARE(t.joined(QStringLiteral("select czy, czyxm, dz from x_czrz order by xh"), QStringLiteral("|")),
        QStringLiteral("005||登录失败;005|系统管理员|登录"));
    // A later change does not write a second login.
    OperationLog::append(t.dm(), OperationLog::kBackup, QString(), QString());
    QCOMPARE(t.joined(QStringLiteral("select czy, czyxm, dz from x_czrz order by xh"), QStringLiteral("|")),
        QStringLiteral("005||登录失败;005|系统管理员|登录;005|系统管理员|数据备份"));
}

QTEST_MAIN(TestRights)
#include "test_rights.moc"
