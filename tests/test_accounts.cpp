// Bill summary, receipts and payments, the debt pages and the statement of account.
#include "accountstatement.h"
#include "alternativeinitialstable.h"
#include "billentrypage.h"
#include "billrenderer.h"
#include "billsummarypage.h"
#include "bookingdialog.h"
#include "bookingfields.h"
#include "bookings.h"
#include "datefield.h"
#include "debtpage.h"
#include "detailquerypage.h"
#include "errors.h"
#include "gridcolumns.h"
#include "namedquery.h"
#include "pickerdialog.h"
#include "pinyin.h"
#include "printjobs.h"
#include "programpaths.h"
#include "scriptedprompter.h"
#include "seamscope.h"
#include "seeding.h"
#include "statementprint.h"
#include "tdemodm.h"
#include "testdatabase.h"
#include "testdoubles.h"
#include "tglobal.h"
#include "worksheetreader.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlRecord>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString kOut = QStringLiteral("20261201000001"); // 康健大药房, outbound, 1000
const QString kIn = QStringLiteral("20261202000001"); // 仁和器械, inbound, 80

struct AccountsFixture {
    TestDatabase t;
    TGlobal global { ProgramPaths::iniFile() };
    ScriptedPrompter prompter;
    DialogScript dialogs;
    SeamScope<ModalRunner> dialogsScope { &dialogs };

    AccountsFixture()
    {
        t.dm().setOperator(QStringLiteral("005"), QStringLiteral("系统管理员"));
        Seed::savedBill(t, kOut, QStringLiteral("2026-12-01"), QStringLiteral("康健大药房"), QStringLiteral("kjdyf"), true,
            { { "纱布", "5cm", 100, 10 } });
        Seed::receipt(t, kOut, QStringLiteral("HK26120100100001"), 200);
        Seed::savedBill(t, kIn, QStringLiteral("2026-12-02"), QStringLiteral("仁和器械"), QStringLiteral("rhqx"), false,
            { { "注射器", "5ml", 100, 0.8 } });
    }
    QString head(const QString &djh)
    {
        return t.joined(QStringLiteral("select yfkje, wfkje from x_djhzb where djh='%1'").arg(djh));
    }
    QString dump()
    {
        return t.joined(QStringLiteral("select zddh, hkje from x_hkb order by zddh"), QStringLiteral(":"), QStringLiteral(","))
            + QLatin1Char('|')
            + t.joined(
                QStringLiteral("select djh, yfkje, wfkje from x_djhzb order by djh"), QStringLiteral(":"), QStringLiteral(","))
            + QLatin1Char('|') + t.scalar(QStringLiteral("select count(*) from x_zyb"));
    }
    Bookings::Entry entry(const QString &amount, const QString &summary = QStringLiteral("货款"))
    {
        return { Bookings::Direction::Receipt, kOut, QStringLiteral("康健大药房"), QStringLiteral("0571-1"),
            QStringLiteral("HK26121300100001"), QStringLiteral("S1"), amount, summary, QStringLiteral("2026-12-13") };
    }
    QSqlRecord bill(const QString &djh)
    {
        NamedQuery &q = *t.dm().qdjhz;
        q.setSql(QStringLiteral("select * from x_djhzb where djh= :djh"));
        q.bind(QStringLiteral("djh"), djh);
        q.open();
        return q.record(0);
    }
};

// The booking dialog answered as a user would: fields filled, "保存" pressed.
std::function<void(QDialog &)> fillBooking(const QString &amount, const QString &summary = QString())
{
    return [amount, summary](QDialog &d) {
        d.findChild<QLineEdit *>(QLatin1String(BookingFields::amount))->setText(amount);
        d.findChild<QLineEdit *>(QLatin1String(BookingFields::summary))->setText(summary);
        d.findChild<QPushButton *>(QLatin1String(BookingFields::save))->click();
    };
}

} // namespace

class TestAccounts : public QObject {
    Q_OBJECT

private slots:
    void bookingRoundTrip();
    void bookingMovesHeaderAsStored();
    void paymentsThatFitTheBill_data();
    void paymentsThatFitTheBill();
    void bookingOnDeletedBillIsRefused();
    void bookingSavedFromTheKeyboard_data();
    void bookingSavedFromTheKeyboard();
    void badInputWritesNothing_data();
    void badInputWritesNothing();
    void summaryPage();
    void billTypeGuard();
    void binaryLeftoverCountsAsPaid();
    void debtTotals();
    void bookingList();
    void statementAgreesWithTotals();
    void statementPrints();
    void gridsKeepTheirOwnTitles();
    void statementShowsThePartyAndItsGoods();
    void statementFindsTheParty_data();
    void statementFindsTheParty();
    void partyByEitherReading();
};

void TestAccounts::bookingRoundTrip()
{
    AccountsFixture f;
    QCOMPARE(f.head(kOut), QStringLiteral("200.0/800.0"));
    Bookings bookings(f.t.dm(), f.prompter);
    QVERIFY(bookings.book(f.entry(QStringLiteral("300"))));
    QCOMPARE(f.head(kOut), QStringLiteral("500.0/500.0"));
    QCOMPARE(f.t.joined(QStringLiteral("select zddh, sddh, qkdh, zy, hkje, djrq, czy, lxdh, khmc, bz from x_hkb where sddh='S1'"),
                 QStringLiteral("|")),
        QStringLiteral("HK26121300100001|S1|%1|货款|300.0|2026-12-13|005|0571-1|康健大药房|应收款").arg(kOut));
    // The summary text is kept once, however often it is used.
    Bookings::Entry again = f.entry(QStringLiteral("50"));
    again.autoNumber = QStringLiteral("HK26121300100002");
    QVERIFY(bookings.book(again));
    QCOMPARE(f.t.scalar(QStringLiteral("select count(*) from x_zyb where zymc='货款'")), QStringLiteral("1"));
    bookings.remove(QStringLiteral("HK26121300100002"));
    bookings.remove(QStringLiteral("HK26121300100001"));
    QCOMPARE(f.head(kOut), QStringLiteral("200.0/800.0"));
    QCOMPARE(f.t.scalar(QStringLiteral("select count(*) from x_hkb")), QStringLiteral("1"));
    // A booking already gone changes nothing.
    bookings.remove(QStringLiteral("HK26121300100001"));
    QCOMPARE(f.head(kOut), QStringLiteral("200.0/800.0"));
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
}

void TestAccounts::paymentsThatFitTheBill_data()
{
    // The bill: 1000, 200 paid, 800 owed.
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("question"); // empty: none
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QString>("head"); // paid/unpaid after
    QTest::newRow("under") << "300" << "" << false << "500.0/500.0";
    QTest::newRow("equal") << "800" << "" << false << "1000.0/0.0";
    QTest::newRow("over, declined") << "900" << "还款金额超过未付金额800，确认要保存吗？" << false << "200.0/800.0";
    QTest::newRow("over, confirmed") << "900" << "还款金额超过未付金额800，确认要保存吗？" << true << "1100.0/-100.0";
    QTest::newRow("refund, declined") << "-50" << "还款金额为负数，是退还给对方的50元吗？确认要保存吗？" << false
                                      << "200.0/800.0";
    QTest::newRow("refund, confirmed") << "-50" << "还款金额为负数，是退还给对方的50元吗？确认要保存吗？" << true
                                       << "150.0/850.0";
}

void TestAccounts::paymentsThatFitTheBill()
{
    QFETCH(QString, amount);
    QFETCH(QString, question);
    QFETCH(bool, answer);
    QFETCH(QString, head);
    AccountsFixture f;
    if (!question.isEmpty())
        f.prompter.expectAsk(question, answer, Prompter::DefaultButton::No);
    QCOMPARE(Bookings(f.t.dm(), f.prompter).book(f.entry(amount)), question.isEmpty() || answer);
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
    QCOMPARE(f.head(kOut), head);
    // What is booked and what the bill says agree either way.
    QCOMPARE(f.t.scalar(QStringLiteral("select count(*) from x_djhzb where djh='%1' and abs(yfkje - "
                                       "(select sum(hkje) from x_hkb where qkdh='%1')) < 0.005").arg(kOut)),
        QStringLiteral("1"));
}

void TestAccounts::bookingMovesHeaderAsStored()
{
    AccountsFixture f;
    // The dialog reads the header, then the bill is re-saved with a deposit of 400.
    BookingDialog dialog(f.t.dm(), f.prompter, Bookings::Direction::Receipt, f.bill(kOut));
    QCOMPARE(dialog.findChild<QLineEdit *>(QLatin1String(BookingFields::paid))->text(), QStringLiteral("200"));
    QCOMPARE(dialog.findChild<QLineEdit *>(QLatin1String(BookingFields::owed))->text(), QStringLiteral("800"));
    f.t.exec(QStringLiteral("update x_hkb set hkje=400"));
    f.t.exec(QStringLiteral("update x_djhzb set yfkje=400, wfkje=600 where djh='%1'").arg(kOut));
    dialog.findChild<QLineEdit *>(QLatin1String(BookingFields::amount))->setText(QStringLiteral("300"));
    const QString booked = dialog.findChild<QLineEdit *>(QLatin1String(BookingFields::autoNumber))->text();
    QVERIFY(booked.startsWith(QStringLiteral("HK")));
    f.prompter.expectInfo(QStringLiteral("数据保存成功！"));
    QVERIFY(dialog.save());
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
    QCOMPARE(f.head(kOut), QStringLiteral("700.0/300.0"));
    QCOMPARE(f.t.scalar(QStringLiteral("select sum(hkje) from x_hkb where qkdh='%1'").arg(kOut)), QStringLiteral("700"));
    // Deleting reverses what the row holds, not what a grid showed.
    f.t.exec(QStringLiteral("update x_hkb set hkje=250 where zddh='%1'").arg(booked));
    f.t.exec(QStringLiteral("update x_djhzb set yfkje=650, wfkje=350 where djh='%1'").arg(kOut));
    Bookings(f.t.dm(), f.prompter).remove(booked);
    QCOMPARE(f.head(kOut), QStringLiteral("400.0/600.0"));
}

void TestAccounts::bookingOnDeletedBillIsRefused()
{
    AccountsFixture f;
    BookingDialog dialog(f.t.dm(), f.prompter, Bookings::Direction::Receipt, f.bill(kOut));
    dialog.show();
    f.t.exec(QStringLiteral("delete from x_djhzb where djh='%1'").arg(kOut));
    const QString before = f.dump();
    dialog.findChild<QLineEdit *>(QLatin1String(BookingFields::amount))->setText(QStringLiteral("300"));
    dialog.findChild<QLineEdit *>(QLatin1String(BookingFields::summary))->setText(QStringLiteral("新摘要"));
    f.prompter.expectWarn(QStringLiteral("该单据已不存在，请重新查询！"));
    QVERIFY(!dialog.save());
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
    QCOMPARE(f.dump(), before);
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    // Nothing is left to book against: the dialog closes.
    QVERIFY(!dialog.isVisible());
}

void TestAccounts::bookingSavedFromTheKeyboard_data()
{
    QTest::addColumn<QString>("field"); // where the key is pressed, after the amount is typed
    QTest::addColumn<QKeySequence>("keys");
    QTest::addColumn<int>("presses");
    QTest::newRow("Enter through the fields") << BookingFields::amount << QKeySequence(Qt::Key_Return) << 4;
    QTest::newRow("Enter in 手工单号") << BookingFields::manualNumber << QKeySequence(Qt::Key_Return) << 1;
    QTest::newRow("Enter of the keypad in 还款摘要") << BookingFields::summary << QKeySequence(Qt::Key_Enter) << 3;
    QTest::newRow("Ctrl+S in 还款金额") << BookingFields::amount << QKeySequence(Qt::CTRL | Qt::Key_S) << 1;
    QTest::newRow("Ctrl+S in 登记日期") << BookingFields::date << QKeySequence(Qt::CTRL | Qt::Key_S) << 1;
}

void TestAccounts::bookingSavedFromTheKeyboard()
{
    QFETCH(QString, field);
    QFETCH(QKeySequence, keys);
    QFETCH(int, presses);
    AccountsFixture f;
    BookingDialog dialog(f.t.dm(), f.prompter, Bookings::Direction::Receipt, f.bill(kOut));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("300"));
    QCOMPARE(dialog.findChild<QLineEdit *>(QLatin1String(BookingFields::amount))->text(), QStringLiteral("300"));
    dialog.findChild<QLineEdit *>(field)->setFocus();
    f.prompter.expectInfo(QStringLiteral("数据保存成功！"));
    for (int i = 0; i < presses; ++i)
        QTest::keySequence(QApplication::focusWidget(), keys);
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(f.head(kOut), QStringLiteral("500.0/500.0"));
}

void TestAccounts::badInputWritesNothing_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::newRow("no amount") << BookingFields::amount << ""
                               << "还款金额不能为空！";
    QTest::newRow("a lone minus") << BookingFields::amount << "-"
                                  << "'-' is not a valid floating point value";
    QTest::newRow("two points") << BookingFields::amount << "1.2.3"
                                << "'1.2.3' is not a valid floating point value";
    QTest::newRow("no such date") << BookingFields::date << "2026-13-01"
                                  << "'2026-13-01' is not a valid date";
    QTest::newRow("no bill number") << BookingFields::bill << ""
                                    << "欠款单号不能为空！";
    QTest::newRow("no party") << BookingFields::party << ""
                              << "客户名称单号不能为空！";
}

void TestAccounts::badInputWritesNothing()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QString, message);
    AccountsFixture f;
    BookingDialog dialog(f.t.dm(), f.prompter, Bookings::Direction::Receipt, f.bill(kOut));
    dialog.findChild<QLineEdit *>(QLatin1String(BookingFields::amount))->setText(QStringLiteral("30"));
    dialog.findChild<QLineEdit *>(QLatin1String(BookingFields::summary))->setText(QStringLiteral("新摘要"));
    dialog.findChild<QLineEdit *>(field)->setText(text);
    const QString before = f.dump();
    f.prompter.expectWarn(message);
    dialog.findChild<QPushButton *>(QLatin1String(BookingFields::save))->click();
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
    QCOMPARE(f.dump(), before);
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    // A negative amount is booked as a refund the user confirms.
    dialog.findChild<QLineEdit *>(QLatin1String(BookingFields::bill))->setText(kOut);
    dialog.findChild<QLineEdit *>(QLatin1String(BookingFields::party))->setText(QStringLiteral("康健大药房"));
    dialog.findChild<QLineEdit *>(QLatin1String(BookingFields::amount))->setText(QStringLiteral("-20"));
    dialog.findChild<QLineEdit *>(QLatin1String(BookingFields::date))->setText(QStringLiteral("2026-12-13"));
    f.prompter.expectAsk(QStringLiteral("还款金额为负数，是退还给对方的20元吗？确认要保存吗？"), true, Prompter::DefaultButton::No);
    f.prompter.expectInfo(QStringLiteral("数据保存成功！"));
    QVERIFY(dialog.save());
    QCOMPARE(f.head(kOut), QStringLiteral("180.0/820.0"));
}

void TestAccounts::summaryPage()
{
    AccountsFixture f;
    BillSummaryPage page(f.t.dm(), f.prompter);
    page.prepareAfterLogin();
    page.resize(1200, 760);
    page.show();
    auto *grid = page.findChild<QTableView *>(QStringLiteral("DBGrid1"));
    page.findChild<QLineEdit *>(QStringLiteral("Edit3"))->setText(QStringLiteral("2026-11-01"));
    page.findChild<QLineEdit *>(QStringLiteral("Edit4"))->setText(QStringLiteral("2026-12-31"));
    Seed::savedBill(f.t, QStringLiteral("20261203000001"), QStringLiteral("2026-12-03"), QStringLiteral("大康药店"),
        QStringLiteral("dkyd"), true, { { "口罩", "17cm", 4, 5 } });
    QVERIFY(page.query());
    QCOMPARE(page.list().rowCount(), 2); // outbound bills only
    QCOMPARE(page.findChild<QLabel *>(QStringLiteral("lblTotalQuantity"))->text(), QStringLiteral("104"));
    QCOMPARE(page.findChild<QLabel *>(QStringLiteral("lblTotalAmount"))->text(), QStringLiteral("1020"));
    // The party column reads "客户名称" until a type is clicked; then it is retitled, the rows stay.
    const int party = page.list().record().indexOf(QStringLiteral("khmc"));
    QCOMPARE(gridTitle(grid, party), QStringLiteral("客户名称"));
    page.findChild<QRadioButton *>(QStringLiteral("rbInbound"))->click();
    QCOMPARE(gridTitle(grid, party), QStringLiteral("供应商"));
    QCOMPARE(page.list().rowCount(), 2);
    page.findChild<QRadioButton *>(QStringLiteral("rbOutbound"))->click();
    QCOMPARE(gridTitle(grid, party), QStringLiteral("购货单位"));
    // The summary grid sits in its group.
    auto *group = qobject_cast<QGroupBox *>(grid->parentWidget());
    QVERIFY(group);
    QCOMPARE(group->title(), QStringLiteral("单据汇总信息"));
    // The tabs follow the current bill, by click or by keyboard.
    grid->setFocus();
    grid->setCurrentIndex(page.list().index(0, 0));
    QCOMPARE(f.t.dm().qdjcx->rowCount(), 1);
    QCOMPARE(f.t.dm().qdjcx->text(0, QStringLiteral("spmc")), QStringLiteral("纱布"));
    QTest::keyClick(grid, Qt::Key_Down);
    QCOMPARE(f.t.dm().qdjcx->text(0, QStringLiteral("spmc")), QStringLiteral("口罩"));
    QTest::keyClick(grid, Qt::Key_Up);
    page.tabs()->setCurrentIndex(BillSummaryPage::ReceiptsTab);
    QCOMPARE(f.t.dm().qhkmxcx->rowCount(), 1);
    // A receipt through the dialog: the list shows the new amounts, on the same bill.
    f.dialogs.handlers.insert(QLatin1String(BookingFields::dialog), fillBooking(QStringLiteral("300"), QStringLiteral("货款")));
    f.prompter.expectInfo(QStringLiteral("数据保存成功！"));
    page.findChild<QPushButton *>(QStringLiteral("btnAddReceipt"))->click();
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
    QCOMPARE(grid->currentIndex().row(), 0);
    QCOMPARE(page.currentRecord().value(QStringLiteral("yfkje")).toDouble(), 500.0);
    QCOMPARE(f.t.dm().qhkmxcx->rowCount(), 2);
    // The re-read list is fitted again: bill numbers are not cut.
    const int djh = page.list().record().indexOf(QStringLiteral("djh"));
    QVERIFY2(grid->columnWidth(djh) >= static_cast<QAbstractItemView *>(grid)->sizeHintForColumn(djh),
        qPrintable(QStringLiteral("%1 < %2")
                       .arg(grid->columnWidth(djh))
                       .arg(static_cast<QAbstractItemView *>(grid)->sizeHintForColumn(djh))));
    // Cancelled: nothing written, the list re-read, still on the bill.
    f.dialogs.handlers.insert(QLatin1String(BookingFields::dialog), [](QDialog &d) { d.reject(); });
    page.findChild<QPushButton *>(QStringLiteral("btnAddReceipt"))->click();
    QCOMPARE(f.t.scalar(QStringLiteral("select count(*) from x_hkb")), QStringLiteral("2"));
    QCOMPARE(grid->currentIndex().row(), 0);
    // Deleting the receipt booked above asks, then puts the header back.
    auto *receipts = page.findChild<QTableView *>(QStringLiteral("DBGrid3"));
    receipts->setCurrentIndex(f.t.dm().qhkmxcx->index(1, 0));
    const QString zddh = f.t.dm().qhkmxcx->text(1, QStringLiteral("zddh"));
    f.prompter.expectAsk(QStringLiteral("您确定要删除自动单号为：%1记录吗？").arg(zddh), false);
    page.findChild<QPushButton *>(QStringLiteral("btnDeleteReceipt"))->click();
    QCOMPARE(f.head(kOut), QStringLiteral("500.0/500.0"));
    f.prompter.expectAsk(QStringLiteral("您确定要删除自动单号为：%1记录吗？").arg(zddh), true);
    page.findChild<QPushButton *>(QStringLiteral("btnDeleteReceipt"))->click();
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
    QCOMPARE(f.head(kOut), QStringLiteral("200.0/800.0"));
    QCOMPARE(f.t.dm().qhkmxcx->rowCount(), 1);
    QCOMPARE(page.currentRecord().value(QStringLiteral("djh")).toString(), kOut);
    // Paid / unpaid.
    page.findChild<QRadioButton *>(QStringLiteral("rbUnpaid"))->click();
    QVERIFY(page.query());
    QCOMPARE(page.list().rowCount(), 2);
    page.findChild<QRadioButton *>(QStringLiteral("rbPaid"))->click();
    QVERIFY(page.query());
    QCOMPARE(page.list().rowCount(), 0);
    // Showing the page empties the bill lines under it; a click on the bill still
    // highlighted fills them again.
    page.findChild<QRadioButton *>(QStringLiteral("rbAll"))->click();
    QVERIFY(page.query());
    page.tabs()->setCurrentIndex(BillSummaryPage::LinesTab);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(page.list().index(0, djh)).center());
    QCOMPARE(f.t.dm().qdjcx->rowCount(), 1);
    page.pageShown();
    QVERIFY(!f.t.dm().qdjcx->isOpen());
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(page.list().index(0, djh)).center());
    QVERIFY(f.t.dm().qdjcx->isOpen());
    QCOMPARE(f.t.dm().qdjcx->text(0, QStringLiteral("djh")), page.currentRecord().value(QStringLiteral("djh")).toString());
    if (const QString shots = qEnvironmentVariable("QUVO_SHOTS"); !shots.isEmpty()) {
        page.findChild<QRadioButton *>(QStringLiteral("rbAll"))->click();
        page.query();
        grid->setCurrentIndex(page.list().index(0, 0));
        page.grab().save(QDir(shots).filePath(QStringLiteral("bill-summary.png")));
    }
}

void TestAccounts::billTypeGuard()
{
    AccountsFixture f;
    BillSummaryPage page(f.t.dm(), f.prompter);
    page.findChild<QRadioButton *>(QStringLiteral("rbInbound"))->click();
    QVERIFY(page.query());
    QCOMPARE(page.list().rowCount(), 1);
    f.prompter.expectWarn(QStringLiteral("请选择出库单"));
    page.addBooking(Bookings::Direction::Receipt);
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
    QCOMPARE(f.dialogs.runs(), 0);
    f.dialogs.handlers.insert(QLatin1String(BookingFields::dialog), [](QDialog &d) {
        QCOMPARE(d.windowTitle(), QStringLiteral("应付管理"));
        QCOMPARE(d.findChild<QLineEdit *>(QLatin1String(BookingFields::bill))->text(), kIn);
        d.reject();
    });
    page.addBooking(Bookings::Direction::Payment);
    QCOMPARE(f.dialogs.runs(), 1);
    page.findChild<QRadioButton *>(QStringLiteral("rbOutbound"))->click();
    QVERIFY(page.query());
    f.prompter.expectWarn(QStringLiteral("请选择入库单"));
    page.addBooking(Bookings::Direction::Payment);
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
    QCOMPARE(f.dialogs.runs(), 1);
}

void TestAccounts::binaryLeftoverCountsAsPaid()
{
    AccountsFixture f;
    Seed::savedBill(f.t, QStringLiteral("20261205000001"), QStringLiteral("2026-12-05"), QStringLiteral("小诊所"),
        QStringLiteral("xzs"), true, { { "棉签", "10", 1, 3.3 } });
    Bookings bookings(f.t.dm(), f.prompter);
    for (const char *amount : { "1.1", "2.2" }) {
        Bookings::Entry e = f.entry(QLatin1String(amount), QString());
        e.billNumber = QStringLiteral("20261205000001");
        e.autoNumber = QStringLiteral("HK") + QLatin1String(amount);
        QVERIFY(bookings.book(e));
    }
    const double left = f.t.scalar(QStringLiteral("select wfkje from x_djhzb where djh='20261205000001'")).toDouble();
    QVERIFY(left != 0.0); // the stored leftover stays as it is
    BillSummaryPage page(f.t.dm(), f.prompter);
    page.findChild<QLineEdit *>(QStringLiteral("Edit3"))->setText(QString());
    page.findChild<QLineEdit *>(QStringLiteral("Edit4"))->setText(QString());
    page.findChild<QRadioButton *>(QStringLiteral("rbPaid"))->click();
    QVERIFY(page.query());
    QCOMPARE(page.list().rowCount(), 1);
    const int wfkje = page.list().record().indexOf(QStringLiteral("wfkje"));
    QCOMPARE(page.list().data(page.list().index(0, wfkje)).toString(), QStringLiteral("0"));
    page.findChild<QRadioButton *>(QStringLiteral("rbUnpaid"))->click();
    QVERIFY(page.query());
    QCOMPARE(page.list().rowCount(), 1);
    QCOMPARE(page.currentRecord().value(QStringLiteral("djh")).toString(), kOut);
    // The debt per party shows it as 0 too.
    PrintJobs jobs(f.t.dm(), f.global, f.prompter);
    DebtPage debts(f.t.dm(), f.global, f.prompter, jobs, Bookings::Direction::Receipt);
    debts.findChild<QLineEdit *>(QStringLiteral("Edit1"))->setText(QStringLiteral("小"));
    QVERIFY(debts.count());
    QCOMPARE(f.t.dm().qzqk->data(f.t.dm().qzqk->index(0, 1)).toString(), QStringLiteral("0"));
    QCOMPARE(debts.findChild<QLabel *>(QStringLiteral("lblTotalDebt"))->text(), QStringLiteral("0"));
}

void TestAccounts::debtTotals()
{
    AccountsFixture f;
    // 康健大药房: 800 open + a return of −20 → 780; 大康药店 fully paid → 0; 仁和器械 is a supplier.
    Seed::savedBill(f.t, QStringLiteral("20261206000001"), QStringLiteral("2026-12-06"), QStringLiteral("康健大药房"),
        QStringLiteral("kjdyf"), true, { { "纱布", "5cm", -2, 10 } });
    Seed::savedBill(f.t, QStringLiteral("20261207000001"), QStringLiteral("2026-12-07"), QStringLiteral("大康药店"),
        QStringLiteral("dkyd"), true, { { "纱布", "5cm", 1, 50 } });
    Seed::receipt(f.t, QStringLiteral("20261207000001"), QStringLiteral("HK26120700100001"), 50);
    PrintJobs jobs(f.t.dm(), f.global, f.prompter);
    DebtPage page(f.t.dm(), f.global, f.prompter, jobs, Bookings::Direction::Receipt);
    QVERIFY(page.count());
    NamedQuery &q = *f.t.dm().qzqk;
    QCOMPARE(q.rowCount(), 2);
    QCOMPARE(q.text(0, QStringLiteral("khmc")) + q.text(1, QStringLiteral("khmc")), QStringLiteral("大康药店康健大药房"));
    QCOMPARE(q.number(0, QStringLiteral("wfkje")), 0.0);
    QCOMPARE(q.number(1, QStringLiteral("wfkje")), 780.0);
    QCOMPARE(page.findChild<QLabel *>(QStringLiteral("lblTotalDebt"))->text(), QStringLiteral("780"));
    // Both columns centred.
    for (int column : { q.record().indexOf(QStringLiteral("khmc")), q.record().indexOf(QStringLiteral("wfkje")) })
        QCOMPARE(q.data(q.index(0, column), Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
    // By initials.
    page.findChild<QLineEdit *>(QStringLiteral("Edit1"))->setText(QStringLiteral("KJ"));
    QVERIFY(page.count());
    QCOMPARE(q.rowCount(), 1);
    // The payables page counts only the supplier, and turning to a page empties both.
    DebtPage payables(f.t.dm(), f.global, f.prompter, jobs, Bookings::Direction::Payment);
    QVERIFY(payables.count());
    QCOMPARE(q.rowCount(), 1);
    QCOMPARE(q.text(0, QStringLiteral("khmc")), QStringLiteral("仁和器械"));
    QCOMPARE(payables.findChild<QLabel *>(QStringLiteral("lblTotalDebt"))->text(), QStringLiteral("80"));
    page.pageShown();
    QVERIFY(!q.isOpen());
    QVERIFY(page.findChild<QLabel *>(QStringLiteral("lblTotalDebt"))->text().isEmpty());
}

void TestAccounts::bookingList()
{
    AccountsFixture f;
    Bookings bookings(f.t.dm(), f.prompter);
    Bookings::Entry late = f.entry(QStringLiteral("30"));
    late.date = QStringLiteral("2026-12-20");
    QVERIFY(bookings.book(late));
    Bookings::Entry pay { Bookings::Direction::Payment, kIn, QStringLiteral("仁和器械"), {}, QStringLiteral("HK2"), {},
        QStringLiteral("80"), {}, QStringLiteral("2026-12-05") };
    QVERIFY(bookings.book(pay));
    PrintJobs jobs(f.t.dm(), f.global, f.prompter);
    DebtPage page(f.t.dm(), f.global, f.prompter, jobs, Bookings::Direction::Receipt);
    NamedQuery &q = *f.t.dm().qhkmx;
    // No dates: every date; payments never listed here.
    QVERIFY(page.queryBookings());
    QCOMPARE(q.rowCount(), 2);
    QCOMPARE(page.findChild<QLabel *>(QStringLiteral("lblTotalPaid"))->text(), QStringLiteral("230"));
    page.findChild<QLineEdit *>(QStringLiteral("Edit3"))->setText(QStringLiteral("2026-12-10"));
    QVERIFY(page.queryBookings());
    QCOMPARE(q.rowCount(), 1);
    QCOMPARE(page.findChild<QLabel *>(QStringLiteral("lblTotalPaid"))->text(), QStringLiteral("30"));
    // Initials are not names here.
    page.findChild<QLineEdit *>(QStringLiteral("Edit3"))->setText(QString());
    page.findChild<QLineEdit *>(QStringLiteral("Edit2"))->setText(QStringLiteral("kj"));
    QVERIFY(page.queryBookings());
    QCOMPARE(q.rowCount(), 0);
    // A bad date: its message, the list closed, the total kept.
    page.findChild<QLineEdit *>(QStringLiteral("Edit4"))->setText(QStringLiteral("12/31"));
    f.prompter.expectWarn(QStringLiteral("'12/31' is not a valid date"));
    QVERIFY(!page.queryBookings());
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
    QVERIFY(!q.isOpen());
}

void TestAccounts::statementAgreesWithTotals()
{
    AccountsFixture f;
    Bookings bookings(f.t.dm(), f.prompter);
    Seed::savedBill(f.t, QStringLiteral("20261110000001"), QStringLiteral("2026-11-10"), QStringLiteral("康健大药房"),
        QStringLiteral("kjdyf"), true, { { "口罩", "17cm", 10, 1.5 } });
    Bookings::Entry e = f.entry(QStringLiteral("100.5"));
    e.date = QStringLiteral("2026-12-10");
    QVERIFY(bookings.book(e));
    Bookings::Entry old = f.entry(QStringLiteral("5"));
    old.billNumber = QStringLiteral("20261110000001");
    old.autoNumber = QStringLiteral("HK261110");
    old.date = QStringLiteral("2026-11-20");
    QVERIFY(bookings.book(old));
    // Every date: closes at the figure of "统计".
    const AccountStatement all
        = AccountStatement::build(f.t.dm(), QStringLiteral("康健大药房"), Bookings::Direction::Receipt, {}, {});
    const double counted
        = f.t.scalar(QStringLiteral("select sum(wfkje) from x_djhzb where khmc='康健大药房' and djlx='出库单'")).toDouble();
    QCOMPARE(all.opening, 0.0);
    QCOMPARE(all.closing, counted);
    QCOMPARE(all.closing, 1015.0 - 200 - 100.5 - 5);
    // December: November's bill and payment brought forward, then the bill, its deposit and the payment.
    const AccountStatement dec = AccountStatement::build(f.t.dm(), QStringLiteral("康健大药房"), Bookings::Direction::Receipt,
        QStringLiteral("2026-12-1"), QStringLiteral("2026-12-31"));
    QCOMPARE(dec.opening, 10.0);
    QCOMPARE(dec.lines.size(), 3);
    QStringList seen;
    for (const AccountStatement::Line &l : dec.lines)
        seen << QStringLiteral("%1 %2 %3 %4 %5").arg(l.date, l.summary).arg(l.charge).arg(l.payment).arg(l.balance);
    QCOMPARE(seen,
        (QStringList { QStringLiteral("2026-12-01 销售单 1000 0 1010"), QStringLiteral("2026-12-01 收款 0 200 810"),
            QStringLiteral("2026-12-10 货款 0 100.5 709.5") }));
    QCOMPARE(dec.closing, all.closing);
    QCOMPARE(dec.from, QStringLiteral("2026-12-01"));
    // A supplier's statement holds only inbound bills and payments.
    const AccountStatement supplier
        = AccountStatement::build(f.t.dm(), QStringLiteral("仁和器械"), Bookings::Direction::Payment, {}, {});
    QCOMPARE(supplier.lines.size(), 1);
    QCOMPARE(supplier.closing, 80.0);
    QVERIFY_THROWS_EXCEPTION(ConversionError,
        AccountStatement::build(f.t.dm(), QStringLiteral("仁和器械"), Bookings::Direction::Payment, QStringLiteral("12-01"), {}));
}

void TestAccounts::statementPrints()
{
    AccountsFixture f;
    QDir(f.t.dir()).mkpath(QStringLiteral("report"));
    QFile::copy(QStringLiteral(QUVO_SOURCE_DIR "/printing/templates/dzd.rmf"),
        QDir(f.t.dir()).filePath(QStringLiteral("report/dzd.rmf")));
    f.global.str_gsmc = QStringLiteral("杭州康复医疗器械有限公司");
    PrintJobs jobs(f.t.dm(), f.global, f.prompter);
    DebtPage page(f.t.dm(), f.global, f.prompter, jobs, Bookings::Direction::Receipt);
    page.resize(1200, 760);
    QVERIFY(page.count());
    if (const QString shots = qEnvironmentVariable("QUVO_SHOTS"); !shots.isEmpty()) {
        page.show();
        page.grab().save(QDir(shots).filePath(QStringLiteral("receivables.png")));
    }
    page.tabs()->setCurrentIndex(DebtPage::StatementTab);
    QCOMPARE(page.findChild<QLineEdit *>(QStringLiteral("Edit5"))->text(), QStringLiteral("康健大药房"));
    page.findChild<QLineEdit *>(QStringLiteral("Edit6"))->setText(QString());
    QVERIFY(page.makeStatement());
    QCOMPARE(page.findChild<QLabel *>(QStringLiteral("lblClosing"))->text(), QStringLiteral("800.00"));
    auto *grid = page.findChild<QTableView *>(QStringLiteral("DBGrid3"));
    QCOMPARE(grid->model()->rowCount(), 3);
    QCOMPARE(grid->model()->index(2, 5).data().toString(), QStringLiteral("800.00"));
    QCOMPARE(grid->model()->index(2, 4).data(Qt::EditRole).toDouble(), 200.0);
    // The sheets carry the balances and the closing balance in capital numerals.
    const QList<PrintSheet> sheets = StatementPrint::sheets(page.statement(), f.global, 36);
    QCOMPARE(sheets.size(), 1);
    QCOMPARE(sheets[0].header.value(QStringLiteral("qmyedx")), QStringLiteral("捌佰元整"));
    QCOMPARE(sheets[0].lines.size(), 2);
    QCOMPARE(StatementPrint::sheets(page.statement(), f.global, 1).size(), 2);
    // The preview through the template (its print and PDF buttons are the bills').
    page.previewStatement();
    QCOMPARE(f.dialogs.seen, QStringList { QStringLiteral("PrintPreview") });
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
    if (const QString shots = qEnvironmentVariable("QUVO_SHOTS"); !shots.isEmpty()) {
        page.show();
        page.grab().save(QDir(shots).filePath(QStringLiteral("statement-tab.png")));
        BillRenderer renderer(BillTemplate::load(QDir(f.t.dir()).filePath(QStringLiteral("report/dzd.rmf"))), sheets);
        renderer.writePdf(QDir(shots).filePath(QStringLiteral("statement.pdf")));
        renderer.pageImage(0, 110).save(QDir(shots).filePath(QStringLiteral("statement.png")));
    }
}

void TestAccounts::gridsKeepTheirOwnTitles()
{
    AccountsFixture f;
    FixedFileDialogs files;
    RecordingLauncher launcher;
    SeamScope<FileDialogs> filesScope { &files };
    SeamScope<DesktopLauncher> launcherScope { &launcher };
    QTemporaryDir out;
    // Built in the program's order: the detail query, the summary, then the two debt pages.
    PrintJobs jobs(f.t.dm(), f.global, f.prompter);
    BillEntryPage entry(f.t.dm(), f.global, f.prompter);
    DetailQueryPage detail(f.t.dm(), f.prompter, entry, jobs, [] {});
    BillSummaryPage summary(f.t.dm(), f.prompter);
    DebtPage receivables(f.t.dm(), f.global, f.prompter, jobs, Bookings::Direction::Receipt);
    DebtPage payables(f.t.dm(), f.global, f.prompter, jobs, Bookings::Direction::Payment);
    auto grid = [](QWidget &page, const char *name) { return page.findChild<QTableView *>(QLatin1String(name)); };

    QVERIFY(receivables.count());
    QCOMPARE(gridTitles(grid(receivables, "DBGrid1")), QStringList({ QStringLiteral("客户名称"), QStringLiteral("总欠款金额") }));
    QCOMPARE(gridTitles(grid(payables, "DBGrid1")), QStringList({ QStringLiteral("供应商名称"), QStringLiteral("总欠款金额") }));
    // The export writes the titles the grid shows.
    files.name = out.filePath(QStringLiteral("debts.xls"));
    f.prompter.expectInfo(QStringLiteral("数据导出完毕！\n文件：") + files.name);
    receivables.findChild<QPushButton *>(QStringLiteral("btnExportTotals"))->click();
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
    const Worksheet sheet = WorksheetReader::read(files.name);
    QCOMPARE(sheet.rows.first().cells, QStringList({ QStringLiteral("客户名称"), QStringLiteral("总欠款金额") }));
    QCOMPARE(sheet.rows.at(1).cells.first(), QStringLiteral("康健大药房"));

    QVERIFY(receivables.queryBookings());
    QCOMPARE(gridTitles(grid(receivables, "DBGrid2")).mid(2, 2),
        QStringList({ QStringLiteral("销售单号"), QStringLiteral("客户姓名") }));
    QCOMPARE(gridTitles(grid(payables, "DBGrid2")).mid(2, 2),
        QStringList({ QStringLiteral("进货单号"), QStringLiteral("供应商姓名") }));

    // The detail query and the summary's line tab share their result, not their columns.
    detail.findChild<QLineEdit *>(QStringLiteral("Edit4"))->setText(QString());
    detail.findChild<QLineEdit *>(QStringLiteral("Edit5"))->setText(QString());
    QVERIFY(detail.query());
    QCOMPARE(gridTitles(detail.grid()),
        QStringList({ QStringLiteral("单据号"), QStringLiteral("购买单位"), QStringLiteral("电话"), QStringLiteral("地址"),
            QStringLiteral("商品名称"), QStringLiteral("商品规格包装"), QStringLiteral("单位"), QStringLiteral("数量"),
            QStringLiteral("单价"), QStringLiteral("金额"), QStringLiteral("日期"), QStringLiteral("经手人"),
            QStringLiteral("批号"), QStringLiteral("批准文号"), QStringLiteral("生产日期"), QStringLiteral("有效日期"),
            QStringLiteral("存储方式"), QStringLiteral("单据类型"), QStringLiteral("发货人"), QStringLiteral("生产厂家"),
            QStringLiteral("手工单号"), QStringLiteral("状态") }));
    QCOMPARE(gridTitles(grid(summary, "DBGrid2")),
        QStringList({ QStringLiteral("单据号"), QStringLiteral("商品名称"), QStringLiteral("型号规格"), QStringLiteral("单位"),
            QStringLiteral("数量"), QStringLiteral("单价"), QStringLiteral("金额"), QStringLiteral("日期"),
            QStringLiteral("经手人"), QStringLiteral("单据类型"), QStringLiteral("生产厂家"), QStringLiteral("批准文号"),
            QStringLiteral("生产日期"), QStringLiteral("有效期至") }));
}

void TestAccounts::statementShowsThePartyAndItsGoods()
{
    AccountsFixture f;
    f.global.str_gsdh = QStringLiteral("0571-88886666");
    f.global.str_gsdz = QStringLiteral("杭州市滨江区1号");
    f.t.exec(QStringLiteral("insert into x_khmcb (khmc, khdh, khdz, pyzjh, bz) values "
                            "('康健大药房', '0571-1234567', '文三路1号', 'kjdyf', '客户')"));
    PrintJobs jobs(f.t.dm(), f.global, f.prompter);
    DebtPage page(f.t.dm(), f.global, f.prompter, jobs, Bookings::Direction::Receipt);
    page.tabs()->setCurrentIndex(DebtPage::StatementTab);
    page.findChild<QLineEdit *>(QStringLiteral("Edit5"))->setText(QStringLiteral("康健大药房"));
    page.findChild<QLineEdit *>(QStringLiteral("Edit6"))->clear();
    page.findChild<QLineEdit *>(QStringLiteral("Edit7"))->clear();
    page.findChild<QCheckBox *>(QStringLiteral("cbItems"))->setChecked(true);
    QVERIFY(page.makeStatement());
    // The customer's own telephone and address, not the company's.
    const QString contact = page.findChild<QLabel *>(QStringLiteral("lblPartyContact"))->text();
    QVERIFY2(contact.contains(QStringLiteral("0571-1234567")) && contact.contains(QStringLiteral("文三路1号"))
            && !contact.contains(f.global.str_gsdh),
        qPrintable(contact));
    // The bill's goods under it, on screen (and so in the export) and on paper.
    auto *grid = page.findChild<QTableView *>(QStringLiteral("DBGrid3"));
    QStringList summaries;
    for (int r = 0; r < grid->model()->rowCount(); ++r)
        summaries << grid->model()->index(r, 1).data().toString();
    QCOMPARE(summaries,
        (QStringList { QStringLiteral("上期结余"), QStringLiteral("销售单"), QStringLiteral("　纱布 5cm 批号B-5cm"),
            QStringLiteral("收款") }));
    QCOMPARE(grid->model()->index(2, 2).data().toString(), QStringLiteral("100支×10=1000.00"));
    QVERIFY(!grid->model()->index(2, 3).data(Qt::EditRole).isValid()); // a goods line adds nothing to the balance
    QCOMPARE(page.findChild<QLabel *>(QStringLiteral("lblClosing"))->text(), QStringLiteral("800.00"));
    const QList<PrintSheet> sheets = StatementPrint::sheets(page.statement(), f.global, 34);
    QCOMPARE(sheets.size(), 1);
    const QHash<QString, QString> &head = sheets[0].header;
    QCOMPARE(head.value(QStringLiteral("khdh")), QStringLiteral("0571-1234567"));
    QCOMPARE(head.value(QStringLiteral("khdz")), QStringLiteral("文三路1号"));
    QCOMPARE(head.value(QStringLiteral("gsdh")), QStringLiteral("0571-88886666"));
    QCOMPARE(sheets[0].lines.size(), 3);
    QCOMPARE(sheets[0].lines[1].value(QStringLiteral("zy")), QStringLiteral("　纱布 5cm 批号B-5cm"));
    QCOMPARE(sheets[0].lines[1].value(QStringLiteral("dh")), QStringLiteral("100支×10=1000.00"));
    QCOMPARE(sheets[0].lines[1].value(QStringLiteral("fs")), QString());
    if (const QString shots = qEnvironmentVariable("QUVO_SHOTS"); !shots.isEmpty()) {
        page.resize(1200, 600);
        page.show();
        page.grab().save(QDir(shots).filePath(QStringLiteral("statement-items-tab.png")));
        BillRenderer renderer(BillTemplate::load(QStringLiteral(QUVO_SOURCE_DIR "/printing/templates/dzd.rmf")), sheets);
        renderer.pageImage(0, 110).save(QDir(shots).filePath(QStringLiteral("statement-items.png")));
    }
    // The template prints the party's telephone and address in the party's block.
    QFile file(QStringLiteral(QUVO_SOURCE_DIR "/printing/templates/dzd.rmf"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QJsonArray items = QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("items")).toArray();
    QHash<QString, double> rowOf;
    for (const QJsonValue &item : items)
        rowOf.insert(item[QStringLiteral("field")].toString(), item[QStringLiteral("y")].toDouble());
    QVERIFY(rowOf.value(QStringLiteral("khdh")) > rowOf.value(QStringLiteral("khmc")));
    QVERIFY(rowOf.value(QStringLiteral("khdz")) > rowOf.value(QStringLiteral("khmc")));
    QVERIFY(rowOf.value(QStringLiteral("gsdh")) < rowOf.value(QStringLiteral("khmc"))); // the letterhead
    // Without goods the statement is as before.
    page.findChild<QCheckBox *>(QStringLiteral("cbItems"))->setChecked(false);
    QVERIFY(page.makeStatement());
    QCOMPARE(grid->model()->rowCount(), 3);
    // A party not in the list: its latest bill's telephone.
    f.t.exec(QStringLiteral("update x_djhzb set khdh='0571-2', khdz='莫干山路2号' where djh='%1'").arg(kIn));
    const AccountStatement supplier
        = AccountStatement::build(f.t.dm(), QStringLiteral("仁和器械"), Bookings::Direction::Payment, {}, {});
    QCOMPARE(supplier.phone + QLatin1Char('|') + supplier.address, QStringLiteral("0571-2|莫干山路2号"));
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
}

void TestAccounts::statementFindsTheParty_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("picked"); // the row chosen when several match, else -1
    QTest::addColumn<QString>("party"); // the statement's party; empty: none made
    QTest::newRow("the whole name") << "康健大药房" << -1 << "康健大药房";
    QTest::newRow("pinyin initials") << "kjdyf" << -1 << "康健大药房";
    QTest::newRow("initials in capitals") << "KJDYF" << -1 << "康健大药房";
    QTest::newRow("part of the name") << "大药房" << -1 << "康健大药房";
    QTest::newRow("several: the one chosen") << "kj" << 1 << "康健诊所";
    QTest::newRow("several: none chosen") << "kj" << -2 << "";
    QTest::newRow("no such party") << "hzsdy" << -1 << "";
}

void TestAccounts::statementFindsTheParty()
{
    QFETCH(QString, typed);
    QFETCH(int, picked);
    QFETCH(QString, party);
    AccountsFixture f;
    QVERIFY(f.t.exec(QStringLiteral("insert into x_khmcb (khmc, pyzjh, bz) values "
                                    "('康健大药房', 'kjdyf', '客户'), ('康健诊所', 'kjzs', '客户'), ('仁和器械', 'rhqx', '供应商')")));
    Seed::savedBill(f.t, QStringLiteral("20261203000001"), QStringLiteral("2026-12-03"), QStringLiteral("康健诊所"),
        QStringLiteral("kjzs"), true, { { "口罩", "17cm", 10, 2 } });
    if (picked != -1) {
        f.dialogs.handlers.insert(QStringLiteral("PartyPicker"), [picked](QDialog &d) {
            if (picked < 0)
                return d.reject();
            auto *grid = static_cast<PickerDialog &>(d).grid();
            grid->setFocus();
            grid->selectRow(picked);
            QTest::keyClick(grid, Qt::Key_Return);
        });
    }
    if (typed == QStringLiteral("hzsdy"))
        f.prompter.expectWarn(QStringLiteral("没有找到单位：hzsdy"));
    PrintJobs jobs(f.t.dm(), f.global, f.prompter);
    DebtPage page(f.t.dm(), f.global, f.prompter, jobs, Bookings::Direction::Receipt);
    page.tabs()->setCurrentIndex(DebtPage::StatementTab);
    auto *field = page.findChild<QLineEdit *>(QStringLiteral("Edit5"));
    field->setText(typed);
    page.findChild<QLineEdit *>(QStringLiteral("Edit6"))->clear();
    page.findChild<QLineEdit *>(QStringLiteral("Edit7"))->clear();
    QCOMPARE(page.makeStatement(), !party.isEmpty());
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
    QCOMPARE(f.dialogs.seen.size(), picked == -1 ? 0 : 1);
    auto *grid = page.findChild<QTableView *>(QStringLiteral("DBGrid3"));
    if (party.isEmpty()) {
        QCOMPARE(field->text(), typed);
        QCOMPARE(grid->model()->rowCount(), 0);
        return;
    }
    QCOMPARE(field->text(), party);
    QCOMPARE(page.statement().party, party);
    QCOMPARE(page.findChild<QLabel *>(QStringLiteral("lblClosing"))->text(),
        party == QStringLiteral("康健大药房") ? QStringLiteral("800.00") : QStringLiteral("20.00"));
}

void TestAccounts::partyByEitherReading()
{
    // A customer whose name reads two ways, with its other initials kept as a bill's save keeps them.
    AccountsFixture f;
    const QString party = QStringLiteral("长春医疗器械厂");
    Seed::savedBill(f.t, QStringLiteral("20261208000001"), QStringLiteral("2026-12-08"), party, Pinyin::initials(party), true,
        { { "纱布", "5cm", 1, 30 } });
    AlternativeInitialsTable::save(f.t.dm(), party, Pinyin::alternativeInitials(party));
    BillSummaryPage summary(f.t.dm(), f.prompter);
    summary.prepareAfterLogin();
    summary.findChild<QLineEdit *>(QStringLiteral("Edit3"))->setText(QStringLiteral("2026-11-01"));
    summary.findChild<QLineEdit *>(QStringLiteral("Edit4"))->setText(QStringLiteral("2026-12-31"));
    PrintJobs jobs(f.t.dm(), f.global, f.prompter);
    DebtPage debts(f.t.dm(), f.global, f.prompter, jobs, Bookings::Direction::Receipt);
    for (const QString &typed : { QStringLiteral("zc"), QStringLiteral("cc"), QStringLiteral("CCYL") }) {
        summary.findChild<QLineEdit *>(QStringLiteral("Edit1"))->setText(typed);
        QVERIFY(summary.query());
        QCOMPARE(summary.list().rowCount(), 1);
        QCOMPARE(summary.list().record(0).value(QStringLiteral("khmc")).toString(), party);
        debts.findChild<QLineEdit *>(QStringLiteral("Edit1"))->setText(typed);
        QVERIFY(debts.count());
        QCOMPARE(f.t.dm().qzqk->rowCount(), 1);
        QCOMPARE(f.t.dm().qzqk->text(0, QStringLiteral("khmc")), party);
    }
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
}

QTEST_MAIN(TestAccounts)
#include "test_accounts.moc"
