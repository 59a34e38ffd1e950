// The bill entry page as a user drives it: keyboard, lookups, pickers, correction.
#include "billentrypage.h"
#include "correctiondialog.h"
#include "datepicker.h"
#include "expirymarker.h"
#include "gridcolumns.h"
#include "lookupfield.h"
#include "pickerdialog.h"
#include "pickerqueries.h"
#include "pickers.h"
#include "programpaths.h"
#include "scriptedprompter.h"
#include "seamscope.h"
#include "testdoubles.h"
#include "seams.h"
#include "tdemodm.h"
#include "testdatabase.h"
#include "tglobal.h"

#include <QAbstractItemModelTester>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

namespace {

// Everything a test needs to drive one entry page: the test database, the settings object, a
// scripted prompter and a script that answers modal dialogs by object name. Members are built in
// declaration order and destroyed in reverse, so page, declared last, goes first while the
// database, settings and prompter it was given still exist.
struct PageFixture {
    TestDatabase t;
    TGlobal global { ProgramPaths::iniFile() };
    ScriptedPrompter prompter;
    DialogScript dialogs;
    // Built from &dialogs and declared after it, so the script exists before this scope is made
    // and outlives it.
    SeamScope<ModalRunner> dialogsScope { &dialogs };
    // Tests insert handlers keyed by a dialog's object name into dialogs and later compare its
    // seen list and runs() with the dialogs they expect.
    std::unique_ptr<BillEntryPage> page;

    // Seeds the tables first, then sets the operator, and only then builds, shows and prepares the
    // page, because the page is expected to show the operator's name in ComboBox2 and the seeded
    // rows in its lookups straight after start.
    PageFixture()
    {
        // Two staff rows and one customer whose pyzjh 'kjdyf' lets a typed 'kjd' find it as the
        // only match, so that lookup fills the fields without a picker.
        t.exec(QStringLiteral("insert into zgxxb (zgxm, py, mm) values ('张三', '001', 'x'), ('李四', '002', 'x')"));
        t.exec(QStringLiteral("insert into x_khmcb (khmc, pyzjh, khdh, khdz, bz) values "
                              "('康健大药房', 'kjdyf', '0571-1234567', '文三路1号', '客户')"));
        // The only maker row, so the manufacturer lookup ends with a single match and fills Edit32
        // without a picker.
        t.exec(QStringLiteral("insert into x_sccjb (sccj, pyzjh) values ('江西洪达医疗器械集团有限公司', 'jxhdylqxjtyxgs')"));
        // Columns are name, spec, batch and pyzjh; the two syringe sizes share one pyzjh, so a
        // 'zsq' search finds both, while 'kz' finds only the mask.
        const char *products[][4] = { { "一次性使用无菌注射器", "5ml", "P1", "ycxsywjzsq" },
            { "一次性使用无菌注射器", "10ml", "P2", "ycxsywjzsq" }, { "医用外科口罩", "17.5x9.5", "K1", "yywkkz" } };
        for (const auto &p : products) {
            // Each product goes into both x_spmcb and x_jxcb with the same batch, expiry,
            // approval, maker, production date and unit, so a picked product and its stock row
            // agree.
            for (const char *table : { "x_spmcb", "x_jxcb" }) {
                QSqlQuery q(t.dm().db());
                // The table name is formatted in and the per-product values are bound; 2028-12-31
                // is the expiry later tests treat as far from expiry.
                q.prepare(QStringLiteral("insert into %1 (spmc, xhgg, ph, yxrq, pzwj, sccj, scrq, dw) values "
                                         "(?, ?, ?, '2028-12-31', '赣械注准2015', '江西洪达医疗器械集团有限公司', '2026-01-01', '支')")
                              .arg(QLatin1String(table)));
                q.addBindValue(QString::fromUtf8(p[0]));
                q.addBindValue(QString::fromUtf8(p[1]));
                q.addBindValue(QString::fromUtf8(p[2]));
                q.exec();
            }
            // Only x_spmcb gets the search key and the prices, sale 2.5 and purchase 1.2; the row
            // is found by spec, which differs for each of the three products.
            t.exec(QStringLiteral("update x_spmcb set pyzjh='%1', dj=2.5, jhdj=1.2 where xhgg='%2'")
                       .arg(QLatin1String(p[3]), QString::fromUtf8(p[1])));
        }
        // Every stock row starts at 100, the figure the stock checks subtract from (100 − 4 = 96
        // after one sale of four).
        t.exec(QStringLiteral("update x_jxcb set sl=100"));
        t.dm().setOperator(QStringLiteral("005"), QStringLiteral("系统管理员"));
        page = std::make_unique<BillEntryPage>(t.dm(), global, prompter);
        page->resize(1200, 760);
        page->show();
        // The same call is what a second page makes on the next start in the draft-resume tests.
        page->prepareAfterLogin();
    }

    // findChild searches the page's children recursively and yields nullptr when no child has that
    // name, so a renamed widget crashes the test at the dereference instead of failing a
    // comparison.
    template <typename T> T *find(const char *name) { return page->findChild<T *>(QLatin1String(name)); }
    QLineEdit *edit(const char *name) { return find<QLineEdit>(name); }
    QWidget *focused() { return QApplication::focusWidget(); }
    // Return always goes to whichever widget holds focus, so each call depends on where the page's
    // own Enter handling left the focus; the keyboard tests check focus between these steps.
    void enter() { QTest::keyClick(focused(), Qt::Key_Return); }
};

// A complete line matching the seeded 5ml syringe and its batch P1: 4 at 2.5 gives the amount 10.
// Tests change single fields of a copy before passing it to setLine.
LineFields PageFixtureLine()
{
    LineFields l;
    l.spec = QStringLiteral("5ml");
    l.name = QStringLiteral("一次性使用无菌注射器");
    l.unit = QStringLiteral("支");
    l.price = QStringLiteral("2.5");
    l.quantity = QStringLiteral("4");
    l.amount = QStringLiteral("10");
    l.maker = QStringLiteral("江西洪达医疗器械集团有限公司");
    l.batch = QStringLiteral("P1");
    l.expiryDate = QStringLiteral("2028-12-31");
    l.productionDate = QStringLiteral("2026-01-01");
    l.approval = QStringLiteral("赣械注准2015");
    return l;
}

} // namespace

// QtTest runs each private slot as one test; a slot ending in _data fills a table, and the slot of
// the same name runs once for each of its rows.
class TestBillEntry : public QObject {
    Q_OBJECT

private slots:
    void threeLinesByKeyboard();
    void quickEntryKeys_data();
    void quickEntryKeys();
    void unsavedBillKeptForNextStart_data();
    void unsavedBillKeptForNextStart();
    void lookupButtonsShowOnlyWithFocus();
    void priceFieldTakesOnlyNumbers();
    void numericFieldsWhateverTheWayIn();
    void billTypeSwitchesLabels();
    void productLookupPrices();
    void correctionOfSavedBillIsLocked();
    void correctionOfDraftCanChooseProduct();
    void amountFollowsPriceAndQuantity();
    void correctedLineIsNotConfirmedAgain_data();
    void correctedLineIsNotConfirmedAgain();
    void browsedBillThroughACrash_data();
    void browsedBillThroughACrash();
    void stockShortOverTheWholeDraft();
    void batchDataBelongsToItsProduct_data();
    void batchDataBelongsToItsProduct();
    void batchAndExpiryRequired_data();
    void batchAndExpiryRequired();
    void nearExpirySaidAtTheLine();
    void soonestExpiryFirstInThePicker();
    void datePickerSteps_data();
    void datePickerSteps();
    void pickerEnterOnEmptyGridDoesNothing();
    void pickerSearchEnterGoesToTheList();
    void draftModelIsSound();
    void screenshots();
};

// Drives one bill from the date field to three confirmed lines by Enter and typed keys only,
// checking where focus lands after each step.
void TestBillEntry::threeLinesByKeyboard()
{
    PageFixture f;
    QVERIFY(f.t.ok());
    QVERIFY(QTest::qWaitForWindowActive(f.page.get()));
    // The new bill number is today's date as yyyyMMdd followed by a six-digit counter, here 000001
    // for an empty database.
    QCOMPARE(f.edit("Edit2")->text(), QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("000001"));
    QCOMPARE(f.find<QComboBox>("ComboBox2")->currentText(), QStringLiteral("系统管理员"));
    // pick is captured by reference, so the handler selects whichever row the loop set just before
    // the Enter that opens the picker.
    int pick = 0;
    f.dialogs.handlers.insert(QStringLiteral("ProductPicker"), [&pick](QDialog &d) {
        auto *grid = static_cast<PickerDialog &>(d).grid();
        grid->setFocus();
        grid->selectRow(pick);
        QTest::keyClick(grid, Qt::Key_Return);
    });

    QCOMPARE(f.focused(), f.edit("Edit1"));
    f.enter();
    QCOMPARE(f.focused(), f.edit("Edit3"));
    QTest::keyClicks(f.focused(), QStringLiteral("kjd"));
    f.enter(); // one match: filled without a picker
    QCOMPARE(f.edit("Edit3")->text(), QStringLiteral("康健大药房"));
    QCOMPARE(f.edit("Edit4")->text(), QStringLiteral("0571-1234567"));
    QCOMPARE(f.focused(), f.edit("Edit4"));
    for (int i = 0; i < 7; ++i)
        f.enter(); // telephone, address, note, handler, salesman, storage, paid amount
    QCOMPARE(f.focused(), f.edit("Edit6"));

    // Worked totals: the written lines show row 0 of the 'zsq' picker is 10ml and row 1 is 5ml,
    // and the mask is the only 'kz' row; at 2.5 each, quantities 3, 4 and 5 give 7.5, 10 and 12.5,
    // so 12 pieces and 30 in all.
    const char *quantities[] = { "3", "4", "5" };
    for (int n = 0; n < 3; ++n) {
        pick = n;
        QTest::keyClicks(f.focused(), n == 2 ? QStringLiteral("kz") : QStringLiteral("zsq"));
        f.enter(); // the product picker, a row chosen with Enter
        QCOMPARE(f.focused(), f.edit("Edit7"));
        // Two Enters pass the name and the field after it to reach the price, which the pick has
        // filled with the sale price.
        f.enter();
        f.enter();
        QCOMPARE(f.focused(), f.edit("Edit8"));
        QCOMPARE(f.edit("Edit8")->text(), QStringLiteral("2.5"));
        f.enter();
        QTest::keyClicks(f.focused(), QString::fromLatin1(quantities[n]));
        // After the quantity, the first Enter leaves it and the second passes the amount to reach
        // Edit32.
        f.enter();
        f.enter();
        QCOMPARE(f.focused(), f.edit("Edit32"));
        f.enter(); // the manufacturer lookup: one match
        QCOMPARE(f.edit("Edit32")->text(), QStringLiteral("江西洪达医疗器械集团有限公司"));
        QCOMPARE(f.focused(), f.edit("Edit36"));
        f.enter();
        QCOMPARE(f.focused(), f.edit("Edit73")); // the production date, where it stands after the batch
        f.enter();
        QCOMPARE(f.focused(), f.edit("Edit37"));
        // Two Enters from the expiry date pass one more field and land on the confirm button;
        // Enter on it writes the line and sends focus back to the spec field.
        f.enter();
        f.enter();
        QCOMPARE(f.focused()->objectName(), QStringLiteral("btnConfirmLine"));
        f.enter();
        QCOMPARE(f.focused(), f.edit("Edit6"));
    }
    // No prompt was scripted, so done() passing means the page asked and warned nothing; report()
    // is printed when it fails.
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
    QCOMPARE(f.t.joined(QStringLiteral("select xhgg, sl, je from x_djmxlsb order by iid"), QStringLiteral(":"), QStringLiteral(",")),
        QStringLiteral("10ml:3.0:7.5,5ml:4.0:10.0,17.5x9.5:5.0:12.5"));
    QCOMPARE(f.find<QLabel>("lblTotalQuantity")->text(), QStringLiteral("12"));
    QCOMPARE(f.find<QLabel>("lblTotalAmount")->text(), QStringLiteral("30"));
    // The draft model follows the draft table: three rows, with the grid's current row on the last
    // line written.
    QCOMPARE(f.t.dm().qsplsb->rowCount(), 3);
    QCOMPARE(f.find<QTableView>("DBGrid1")->currentIndex().row(), 2);
    // Expiry date and approval number stay for the next line.
    QCOMPARE(f.edit("Edit37")->text(), QStringLiteral("2028-12-31"));
    // The maker, unlike expiry and approval, is emptied after a confirmed line, so each line's
    // manufacturer lookup starts from an empty field.
    QVERIFY(f.edit("Edit32")->text().isEmpty());

    // A new bill empties the draft without asking.
    f.find<QPushButton>("btnNewBill")->click();
    QCOMPARE(f.t.scalar(QStringLiteral("select count(*) from x_djmxlsb")), QStringLiteral("0"));
    QVERIFY(f.find<QLabel>("lblTotalAmount")->text().isEmpty());
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
}

void TestBillEntry::quickEntryKeys_data()
{
    QTest::addColumn<bool>("quick");
    QTest::addColumn<QString>("party");
    // Typed from "商品规格" on, one key a character; "\n" is Enter. The
    // product picker takes the key that comes when it opens.
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QByteArray>("focusAfter");
    QTest::addColumn<QString>("lines");

    const QString party = QStringLiteral("康健大药房");
    const QString line = QStringLiteral("10ml:4.0:2.5");
    // 17 keys: "zsq", five Enters (the first opens the picker, the second chooses inside it), "4",
    // then eight Enters through the remaining fields to the confirm button.
    QTest::newRow("Enter through every field")
        << false << party << QStringLiteral("zsq\n\n\n\n\n4\n\n\n\n\n\n\n\n") << QByteArray("Edit6") << line;
    // 7 keys: "zsq", Enter opens the picker, Enter chooses, "4" lands in the quantity, Enter
    // confirms and returns focus to Edit6.
    QTest::newRow("quick entry") << true << party << QStringLiteral("zsq\n\n4\n") << QByteArray("Edit6") << line;
    // With the party empty, the confirming Enter writes nothing and sends focus to Edit3.
    QTest::newRow("quick entry, party missing")
        << true << QString() << QStringLiteral("zsq\n\n4\n") << QByteArray("Edit3") << QString();
    // The third Enter meets an empty quantity: nothing is written and focus stays on Edit9.
    QTest::newRow("quick entry, quantity missing")
        << true << party << QStringLiteral("zsq\n\n\n") << QByteArray("Edit9") << QString();
}

void TestBillEntry::quickEntryKeys()
{
    QFETCH(bool, quick);
    QFETCH(QString, party);
    QFETCH(QString, keys);
    QFETCH(QByteArray, focusAfter);
    QFETCH(QString, lines);
    PageFixture f;
    QVERIFY(QTest::qWaitForWindowActive(f.page.get()));
    // strkslr is changed after the page was prepared; the expected results require the page to
    // read it when the keys arrive.
    f.global.strkslr = quick ? QStringLiteral("Y") : QStringLiteral("N");
    f.edit("Edit3")->setText(party);
    f.edit("Edit6")->setFocus();

    QString left = keys;
    // press takes the next character off left, which the picker handler shares, so the key after
    // the opening Enter is used up inside the modal picker rather than by the page.
    auto press = [&left](QWidget *w) {
        const QChar key = left.front();
        left.remove(0, 1);
        if (key == QLatin1Char('\n'))
            QTest::keyClick(w, Qt::Key_Return);
        else
            QTest::keyClick(w, key.toLatin1());
    };
    f.dialogs.handlers.insert(QStringLiteral("ProductPicker"), [&press](QDialog &d) {
        QTableView *grid = static_cast<PickerDialog &>(d).grid();
        grid->setFocus();
        press(grid);
    });
    // Each key goes to whatever has focus at that moment, so the key string itself encodes the
    // expected focus path.
    while (!left.isEmpty())
        press(f.focused());

    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
    // Every row, including the two that write nothing, shows the product picker exactly once.
    QCOMPARE(f.dialogs.seen, QStringList { QStringLiteral("ProductPicker") });
    QCOMPARE(f.focused()->objectName(), QString::fromLatin1(focusAfter));
    QCOMPARE(
        f.t.joined(QStringLiteral("select xhgg, sl, dj from x_djmxlsb order by iid"), QStringLiteral(":"), QStringLiteral(",")),
        lines);
    // The key count is logged only for rows that wrote a line.
    if (!lines.isEmpty())
        qInfo("%s: %d keys for one sale line", QTest::currentDataTag(), int(keys.size()));
}

void TestBillEntry::unsavedBillKeptForNextStart_data()
{
    QTest::addColumn<bool>("saved");
    QTest::newRow("typed, not saved") << false;
    QTest::newRow("a saved bill browsed") << true;
}

// Checks what survives a close: a typed but unsaved bill comes back on the next start with its
// header and line, while a saved bill only browsed leaves nothing behind.
void TestBillEntry::unsavedBillKeptForNextStart()
{
    QFETCH(bool, saved);
    PageFixture f;
    f.edit("Edit3")->setText(QStringLiteral("康健大药房"));
    f.edit("Edit74")->setText(QStringLiteral("SG-7"));
    // One confirmed line of amount 10, so the draft holds one row in both cases.
    f.page->setLine(PageFixtureLine());
    f.page->confirmLine();
    const QString number = f.edit("Edit2")->text();
    if (saved) {
        f.edit("Edit57")->setText(QStringLiteral("10"));
        // Saving an outbound bill asks this question; it is answered yes.
        f.prompter.expectAsk(QStringLiteral("您选择的是出库单，确认要保存吗？"), true);
        f.page->saveBill();
        // What browsing the saved bill leaves in the draft.
        QVERIFY(f.t.exec(QStringLiteral("insert into x_djmxlsb select * from x_djmxb")));
    }
    // The note is read while the page still exists, just before it is destroyed.
    const QString note = f.page->closingNote();
    // Destroying the page and building another on the same database, settings and prompter plays
    // the next program start.
    f.page.reset();

    // The next start.
    BillEntryPage next(f.t.dm(), f.global, f.prompter);
    // The spy exists before prepareAfterLogin, so a resume emitted there is caught.
    QSignalSpy resumed(&next, &BillEntryPage::draftResumed);
    next.prepareAfterLogin();
    auto field = [&next](const char *name) { return next.findChild<QLineEdit *>(QLatin1String(name))->text(); };
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
    if (saved) {
        QVERIFY2(note.isEmpty(), qPrintable(note));
        QCOMPARE(resumed.count(), 0);
        QCOMPARE(f.t.scalar(QStringLiteral("select count(*) from x_djmxlsb")), QStringLiteral("0"));
        // Bill numbers are a date plus a six-digit counter, all of one length, so string order is
        // numeric order and a greater number means a new bill.
        QVERIFY(field("Edit2") > number);
        QVERIFY(field("Edit3").isEmpty());
    } else {
        QVERIFY2(note.contains(number) && note.contains(QStringLiteral("已保留到下次启动")), qPrintable(note));
        QCOMPARE(resumed.count(), 1);
        // The signal's second argument is 1, the single line confirmed before closing.
        QCOMPARE(resumed.first().at(1).toInt(), 1);
        QCOMPARE(f.t.scalar(QStringLiteral("select count(*) from x_djmxlsb")), QStringLiteral("1"));
        QCOMPARE(field("Edit2"), number);
        QCOMPARE(field("Edit3"), QStringLiteral("康健大药房"));
        QCOMPARE(field("Edit74"), QStringLiteral("SG-7"));
        // The total 10 is rebuilt from the kept draft line.
        QCOMPARE(next.findChild<QLabel *>(QStringLiteral("lblTotalAmount"))->text(), QStringLiteral("10"));
        QCOMPARE(f.t.dm().qsplsb->rowCount(), 1);
    }
}

// Each lookup button shows only while its own field has focus; the date button's dialog writes the
// chosen date and moves on.
void TestBillEntry::lookupButtonsShowOnlyWithFocus()
{
    PageFixture f;
    QVERIFY(QTest::qWaitForWindowActive(f.page.get()));
    auto *specButton = f.find<QToolButton>("Edit6Button");
    auto *dateButton = f.find<QToolButton>("Edit1Button");
    f.edit("Edit6")->setFocus();
    QVERIFY(specButton->isVisible());
    QVERIFY(!dateButton->isVisible());
    f.edit("Edit7")->setFocus();
    QVERIFY(!specButton->isVisible());
    f.edit("Edit1")->setFocus();
    QVERIFY(dateButton->isVisible());

    // The date button: the picked date is written, the focus moves on, the button hides.
    f.dialogs.handlers.insert(QStringLiteral("DatePicker"), [](QDialog &d) {
        // The handler plays the user: it sets the date and accepts, as OK would.
        static_cast<DatePicker &>(d).setDate(QDate(2026, 1, 31));
        d.accept();
    });
    QTest::mouseClick(dateButton, Qt::LeftButton);
    QCOMPARE(f.edit("Edit1")->text(), QStringLiteral("2026-01-31"));
    // After the picked date, focus moves from Edit1 to Edit3, the same step Enter takes in the
    // keyboard test.
    QCOMPARE(f.focused(), f.edit("Edit3"));
    QVERIFY(!dateButton->isVisible());
}

void TestBillEntry::priceFieldTakesOnlyNumbers()
{
    PageFixture f;
    QVERIFY(QTest::qWaitForWindowActive(f.page.get()));
    f.edit("Edit8")->setFocus();
    // Non-numeric keys are dropped one by one: "1a2.5b" keeps "12.5".
    QTest::keyClicks(f.edit("Edit8"), QStringLiteral("1a2.5b"));
    QCOMPARE(f.edit("Edit8")->text(), QStringLiteral("12.5"));
    // keyClicks sends straight to Edit9 without moving focus; "2x" keeps "2", and the amount
    // becomes 12.5 × 2 = 25.
    QTest::keyClicks(f.edit("Edit9"), QStringLiteral("2x"));
    QCOMPARE(f.edit("Edit10")->text(), QStringLiteral("25"));
    // The amount follows the quantity, also when it is deleted.
    f.edit("Edit9")->clear();
    QVERIFY(f.edit("Edit10")->text().isEmpty());
    // The paid field Edit57 accepts a leading minus; letters are still dropped.
    QTest::keyClicks(f.edit("Edit57"), QStringLiteral("-3.5y"));
    QCOMPARE(f.edit("Edit57")->text(), QStringLiteral("-3.5"));
}

// Feeds the numeric fields by paste, input-method commit, raw key text and insert(), checking that
// each path applies the same conversion and refusal.
void TestBillEntry::numericFieldsWhateverTheWayIn()
{
    PageFixture f;
    QVERIFY(QTest::qWaitForWindowActive(f.page.get()));
    QLineEdit *price = f.edit("Edit8");
    QLineEdit *quantity = f.edit("Edit9");
    QLineEdit *paid = f.edit("Edit57");
    // Pasted: full-width digits and 。 of a Chinese input method become 0–9 and "."; other text is refused whole.
    QGuiApplication::clipboard()->setText(QStringLiteral("１２。５"));
    price->setFocus();
    price->paste();
    QCOMPARE(price->text(), QStringLiteral("12.5"));
    QGuiApplication::clipboard()->setText(QStringLiteral("3元"));
    // A paste holding any character that is not a digit or decimal point is refused whole, not
    // filtered, so 12.5 stays.
    price->paste();
    QCOMPARE(price->text(), QStringLiteral("12.5"));
    // Committed by an input method.
    quantity->setFocus();
    // A commit event alone, as an input method sends it; 2 × 12.5 gives 25 in the amount.
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("２"));
    QApplication::sendEvent(quantity, &commit);
    QCOMPARE(quantity->text(), QStringLiteral("2"));
    QCOMPARE(f.edit("Edit10")->text(), QStringLiteral("25"));
    QInputMethodEvent word;
    word.setCommitString(QStringLiteral("个"));
    QApplication::sendEvent(quantity, &word);
    QCOMPARE(quantity->text(), QStringLiteral("2"));
    // Typed full-width keys and dropped text follow the same rule.
    paid->setFocus();
    for (const QString &key : { QStringLiteral("－"), QStringLiteral("８"), QStringLiteral("元") }) {
        // Qt::Key_unknown with text means only the text carries the character, as full-width keys
        // from an input method arrive: "－" becomes "-", "８" becomes "8", "元" is dropped, leaving
        // "-8".
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, key);
        QApplication::sendEvent(paid, &press);
    }
    QCOMPARE(paid->text(), QStringLiteral("-8"));
    // insert() is checked too: "．５" becomes ".5" giving "-8.5", and "e3" is refused whole, so no
    // exponent form gets in.
    paid->insert(QStringLiteral("．５"));
    QCOMPARE(paid->text(), QStringLiteral("-8.5"));
    paid->insert(QStringLiteral("e3"));
    QCOMPARE(paid->text(), QStringLiteral("-8.5"));
}

void TestBillEntry::billTypeSwitchesLabels()
{
    PageFixture f;
    auto *grid = f.find<QTableView>("DBGrid1");
    // Finds khmc by name in the draft model's record and returns its header title only while that
    // column is shown; otherwise an empty string, so a hidden or missing column fails the
    // comparison.
    auto titleOfParty = [&] {
        const int party = f.t.dm().qsplsb->record().indexOf(QStringLiteral("khmc"));
        return party >= 0 && !grid->isColumnHidden(party) ? gridTitle(grid, party) : QString();
    };
    QCOMPARE(titleOfParty(), QStringLiteral("购货单位"));
    f.find<QRadioButton>("rrb8")->click();
    QCOMPARE(f.find<QLabel>("lblParty")->text(), QStringLiteral("供应商"));
    QCOMPARE(titleOfParty(), QStringLiteral("供应商"));
    // Clicking rrb8 makes the header's outbound flag false.
    QVERIFY(!f.page->header().outbound);
    f.find<QRadioButton>("rrb7")->click();
    QCOMPARE(titleOfParty(), QStringLiteral("购货单位"));
}

void TestBillEntry::productLookupPrices()
{
    PageFixture f;
    QVERIFY(QTest::qWaitForWindowActive(f.page.get()));
    f.dialogs.handlers.insert(QStringLiteral("ProductPicker"), [](QDialog &d) {
        auto *grid = static_cast<PickerDialog &>(d).grid();
        grid->setFocus();
        grid->selectRow(0);
        QTest::keyClick(grid, Qt::Key_Return);
    });
    // Sets the party, types 'kz' into the spec and presses Enter; the handler takes row 0 and the
    // price field is returned.
    auto lookUp = [&f](const QString &party) {
        f.edit("Edit3")->setText(party);
        f.edit("Edit6")->setText(QStringLiteral("kz"));
        f.edit("Edit6")->setFocus();
        f.enter();
        return f.edit("Edit8")->text();
    };
    // A remembered price of 3.3 for this customer and the mask batch K1.
    f.t.exec(QStringLiteral("insert into x_jyb (spmc, xhgg, sccj, ph, pzwj, yxrq, scrq, dj, khmc) select spmc, xhgg, sccj, ph, "
                            "pzwj, yxrq, scrq, 3.3, '康健大药房' from x_spmcb where ph='K1'"));
    // An inbound bill takes the purchase price; one match still shows the picker.
    f.find<QRadioButton>("rrb8")->click();
    // An inbound bill takes jhdj 1.2 whatever the party.
    QCOMPARE(lookUp(QStringLiteral("别家")), QStringLiteral("1.2"));
    QCOMPARE(f.dialogs.seen, QStringList { QStringLiteral("ProductPicker") });
    QCOMPARE(f.edit("Edit7")->text(), QStringLiteral("医用外科口罩"));
    // An outbound bill the sale price, or the customer's remembered price when tracking is on.
    f.find<QRadioButton>("rrb7")->click();
    // Outbound: with strjyjg off the sale price 2.5 is used even for the customer with a
    // remembered price; with it on that customer gets 3.3 and any other party still 2.5.
    f.global.strjyjg = QStringLiteral("N");
    QCOMPARE(lookUp(QStringLiteral("康健大药房")), QStringLiteral("2.5"));
    f.global.strjyjg = QStringLiteral("Y");
    QCOMPARE(lookUp(QStringLiteral("康健大药房")), QStringLiteral("3.3"));
    QCOMPARE(lookUp(QStringLiteral("别家")), QStringLiteral("2.5"));
    // Four lookups, four picker runs: a single match still opens the picker every time.
    QCOMPARE(f.dialogs.runs(), 4);
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
}

void TestBillEntry::correctionOfSavedBillIsLocked()
{
    PageFixture f;
    const QString djh = f.edit("Edit2")->text();
    // The draft line and its copy in x_djmxb make the bill a saved one; x_djhzb holds its header
    // and x_hkb two receipts.
    f.t.exec(QStringLiteral("insert into x_djmxlsb (djh, khmc, drq, spmc, xhgg, dw, dj, sl, je, djlx, ywy) values "
                            "('%1', '康健大药房', '2026-12-01', '医用外科口罩', '17.5x9.5', '只', 1, 10, 10, '出库单', '王五')")
               .arg(djh));
    f.t.exec(QStringLiteral("insert into x_djmxb select * from x_djmxlsb"));
    f.t.exec(QStringLiteral("insert into x_djhzb (djh, bz, ylk, ywy, sgdh) values ('%1', '急用', '常温', '赵六', 'SG-7')").arg(djh));
    // HK2 (40) is inserted before HK1 (30); the page is expected to show 30, so the receipt it
    // calls first does not follow insertion order.
    f.t.exec(QStringLiteral("insert into x_hkb (zddh, qkdh, hkje) values ('HK2', '%1', 40), ('HK1', '%1', 30)").arg(djh));
    // rrb8 is clicked before the reopen; the saved bill's type 出库单 must win, as the rrb7 check
    // below shows.
    f.find<QRadioButton>("rrb8")->click();
    f.page->reopenDraft();

    bool locked = false;
    bool chooseHidden = false;
    f.dialogs.handlers.insert(QStringLiteral("CorrectionDialog"), [&](QDialog &d) {
        // Locked here means Edit1 read-only and ComboBox6 disabled, while the price Edit4 stays
        // editable.
        locked = d.findChild<QLineEdit *>(QStringLiteral("Edit1"))->isReadOnly()
            && !d.findChild<QComboBox *>(QStringLiteral("ComboBox6"))->isEnabled();
        chooseHidden = d.findChild<QPushButton *>(QStringLiteral("btnChoose"))->isHidden();
        // QVERIFY and QCOMPARE inside a lambda return from the lambda on failure, not from the
        // test; the failure is still recorded.
        QVERIFY(!d.findChild<QLineEdit *>(QStringLiteral("Edit4"))->isReadOnly());
        d.findChild<QLineEdit *>(QStringLiteral("Edit4"))->setText(QStringLiteral("1.5"));
        // Price 1.5 × quantity 10 = 15, shown in Edit6 as soon as the price changes.
        QCOMPARE(d.findChild<QLineEdit *>(QStringLiteral("Edit6"))->text(), QStringLiteral("15"));
        d.findChild<QPushButton *>(QStringLiteral("btnOk"))->click();
    });
    QVERIFY(QTest::qWaitForWindowActive(f.page.get()));
    auto *grid = f.find<QTableView>("DBGrid1");
    const QModelIndex first = grid->model()->index(0, 1);
    // Clicking the row's centre makes it current, and rememberedLine then holds that draft row's
    // iid.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(first).center());
    QCOMPARE(f.page->rememberedLine(), f.t.scalar(QStringLiteral("select iid from x_djmxlsb")).toLongLong());
    emit grid->doubleClicked(first); // what a double-click on the row emits
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
    QCOMPARE(f.dialogs.seen, QStringList { QStringLiteral("CorrectionDialog") });
    QVERIFY(locked);
    QVERIFY(chooseHidden);
    // The page shows the saved bill's header, its type and its first receipt.
    QVERIFY(f.find<QRadioButton>("rrb7")->isChecked());
    QCOMPARE(f.edit("Edit51")->text(), QStringLiteral("急用"));
    QCOMPARE(f.find<QComboBox>("ComboBox4")->currentText(), QStringLiteral("赵六"));
    QCOMPARE(f.edit("Edit74")->text(), QStringLiteral("SG-7"));
    QCOMPARE(f.edit("Edit57")->text(), QStringLiteral("30"));
    // The correction writes only the draft copy: dj and je change while ywy stays 王五 though the
    // header shows 赵六; the saved x_djmxb row keeps amount 10.
    QCOMPARE(f.t.joined(QStringLiteral("select dj, je, ywy from x_djmxlsb")), QStringLiteral("1.5/15.0/王五"));
    QCOMPARE(f.t.scalar(QStringLiteral("select je from x_djmxb")), QStringLiteral("10"));
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
}

void TestBillEntry::correctionOfDraftCanChooseProduct()
{
    PageFixture f;
    f.edit("Edit3")->setText(QStringLiteral("康健大药房"));
    // A hand-written draft line not saved, so the correction dialog offers btnChoose.
    f.t.exec(QStringLiteral("insert into x_djmxlsb (djh, khmc, drq, spmc, xhgg, dw, dj, sl, je, djlx) values "
                            "('%1', '康健大药房', '2026-12-01', '手写', '5', '支', 1, 1, 1, '出库单')")
               .arg(f.edit("Edit2")->text()));
    f.page->reopenDraft();
    f.dialogs.handlers.insert(QStringLiteral("ProductPicker"), [](QDialog &d) {
        static_cast<PickerDialog &>(d).grid()->selectRow(0);
        // confirm() takes the selected row without a key press.
        static_cast<PickerDialog &>(d).confirm();
    });
    f.dialogs.handlers.insert(QStringLiteral("CorrectionDialog"), [&](QDialog &d) {
        QVERIFY(!d.findChild<QPushButton *>(QStringLiteral("btnChoose"))->isHidden());
        static_cast<CorrectionDialog &>(d).chooseProduct();
        // Rejecting after a product was chosen cancels the whole correction.
        d.reject();
    });
    f.page->loadAndCorrect();
    QCOMPARE(f.dialogs.seen, QStringList({ QStringLiteral("CorrectionDialog"), QStringLiteral("ProductPicker") }));
    // "取消": the line stays as it was; the fields that held it for the dialog are emptied.
    QCOMPARE(f.t.scalar(QStringLiteral("select spmc from x_djmxlsb")), QStringLiteral("手写"));
    QVERIFY(f.edit("Edit7")->text().isEmpty());
}

void TestBillEntry::amountFollowsPriceAndQuantity()
{
    PageFixture f;
    f.edit("Edit3")->setText(QStringLiteral("康健大药房"));
    f.page->setLine(PageFixtureLine());
    QLineEdit *price = f.edit("Edit8");
    QLineEdit *amount = f.edit("Edit10");
    price->clear();
    QTest::keyClicks(price, QStringLiteral("5"));
    // Price by keys and quantity by setText: the amount is recomputed either way, 5 × 10 = 50.
    f.edit("Edit9")->setText(QStringLiteral("10"));
    QCOMPARE(amount->text(), QStringLiteral("50"));
    // The price changed to 0: the amount follows, it does not keep 50.
    price->selectAll();
    // selectAll then "0" replaces the 5, so 0 × 10 = 0 rather than a kept 50.
    QTest::keyClicks(price, QStringLiteral("0"));
    QCOMPARE(amount->text(), QStringLiteral("0"));
    price->clear();
    QVERIFY(amount->text().isEmpty());
    QTest::keyClicks(price, QStringLiteral("0"));
    // A zero price is written as is, giving 0.0/10.0/0.0 and a total of 0.
    f.page->confirmLine();
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
    QCOMPARE(f.t.joined(QStringLiteral("select dj, sl, je from x_djmxlsb")), QStringLiteral("0.0/10.0/0.0"));
    QCOMPARE(f.find<QLabel>("lblTotalAmount")->text(), QStringLiteral("0"));
}

void TestBillEntry::correctedLineIsNotConfirmedAgain_data()
{
    QTest::addColumn<bool>("accepted");
    QTest::newRow("确定") << true;
    QTest::newRow("取消") << false;
}

void TestBillEntry::correctedLineIsNotConfirmedAgain()
{
    QFETCH(bool, accepted);
    PageFixture f;
    f.edit("Edit3")->setText(QStringLiteral("康健大药房"));
    LineFields line = PageFixtureLine();
    line.price = QStringLiteral("5");
    line.quantity = QStringLiteral("20");
    line.amount = QStringLiteral("100");
    f.page->setLine(line);
    // 5 × 20 = 100 is written before the correction.
    f.page->confirmLine();
    QCOMPARE(f.t.joined(QStringLiteral("select dj, je from x_djmxlsb")), QStringLiteral("5.0/100.0"));
    f.dialogs.handlers.insert(QStringLiteral("CorrectionDialog"), [accepted](QDialog &d) {
        // 0.5 × 20 = 10 in the dialog's amount.
        d.findChild<QLineEdit *>(QStringLiteral("Edit4"))->setText(QStringLiteral("0.5"));
        QCOMPARE(d.findChild<QLineEdit *>(QStringLiteral("Edit6"))->text(), QStringLiteral("10"));
        if (accepted)
            d.findChild<QPushButton *>(QStringLiteral("btnOk"))->click();
        else
            d.reject();
    });
    f.page->loadAndCorrect();
    QCOMPARE(f.t.joined(QStringLiteral("select dj, je from x_djmxlsb")),
        accepted ? QStringLiteral("0.5/10.0") : QStringLiteral("5.0/100.0"));
    // Nothing of the line is left to be confirmed a second time.
    for (const char *field : { "Edit6", "Edit7", "Edit8", "Edit9", "Edit10" })
        QVERIFY2(f.edit(field)->text().isEmpty(), field);
    // With every line field emptied, confirming raises only the unit warning, and the count below
    // stays at the one corrected line.
    f.prompter.expectWarn(QStringLiteral("单位不能为空！"));
    f.find<QPushButton>("btnConfirmLine")->click();
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
    QCOMPARE(f.t.scalar(QStringLiteral("select count(*) from x_djmxlsb")), QStringLiteral("1"));
}

void TestBillEntry::browsedBillThroughACrash_data()
{
    QTest::addColumn<bool>("changed");
    QTest::newRow("only looked at") << false;
    QTest::newRow("a line changed") << true;
}

// A saved bill shown again and then the program killed: the next start keeps nothing if it was
// only looked at, and resumes it as that bill if a line changed.
void TestBillEntry::browsedBillThroughACrash()
{
    QFETCH(bool, changed);
    PageFixture f;
    f.edit("Edit3")->setText(QStringLiteral("康健大药房"));
    f.page->setLine(PageFixtureLine()); // 4 of P1, stock 100
    f.page->confirmLine();
    const QString number = f.edit("Edit2")->text();
    f.edit("Edit57")->setText(QStringLiteral("10"));
    f.prompter.expectAsk(QStringLiteral("您选择的是出库单，确认要保存吗？"), true);
    f.page->saveBill();
    // 100 − 4 = 96 after the first sale.
    const QString stockAfterSale = QStringLiteral("96");
    QCOMPARE(f.t.scalar(QStringLiteral("select sl from x_jxcb where ph='P1'")), stockAfterSale);

    // The saved bill shown again, perhaps changed, and the program killed: no closing note.
    SqlStatement saved = f.t.dm().statement(QStringLiteral("select * from x_djmxb"));
    f.page->showSavedBill(saved.records().first());
    if (changed)
        QVERIFY(f.t.exec(QStringLiteral("update x_djmxlsb set sl=5, je=12.5")));
    // No closingNote call before the reset: this plays a killed program.
    f.page.reset();

    BillEntryPage next(f.t.dm(), f.global, f.prompter);
    QSignalSpy resumed(&next, &BillEntryPage::draftResumed);
    next.prepareAfterLogin();
    const QString shown = next.findChild<QLineEdit *>(QStringLiteral("Edit2"))->text();
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
    if (!changed) {
        // Nothing to keep: a new bill, the saved one as it was.
        QCOMPARE(resumed.count(), 0);
        // A greater number means a new bill was started.
        QVERIFY(shown > number);
        QCOMPARE(f.t.scalar(QStringLiteral("select count(*) from x_djmxlsb")), QStringLiteral("0"));
        return;
    }
    // The changed copy comes back as that bill: saving it replaces the bill,
    // its goods leave the stock once.
    QCOMPARE(resumed.count(), 1);
    QCOMPARE(shown, number);
    f.prompter.expectAsk(QStringLiteral("您选择的是出库单，确认要保存吗？"), true);
    next.saveBill();
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
    QCOMPARE(f.t.scalar(QStringLiteral("select count(*) from x_djhzb")), QStringLiteral("1"));
    // Saving again leaves one header row for the same number, with the new totals 5.0 and 12.5.
    QCOMPARE(f.t.joined(QStringLiteral("select djh, zsl, zje from x_djhzb")), number + QStringLiteral("/5.0/12.5"));
    // 95 = 100 − 5: the first sale's 4 go back before the 5 are taken, not 96 − 5 = 91.
    QCOMPARE(f.t.scalar(QStringLiteral("select sl from x_jxcb where ph='P1'")), QStringLiteral("95"));
}

void TestBillEntry::stockShortOverTheWholeDraft()
{
    PageFixture f;
    // Stock checking on, and P1's stock cut to 20.
    f.global.str_kc = QStringLiteral("Y");
    f.t.exec(QStringLiteral("update x_jxcb set sl=20 where ph='P1'"));
    f.edit("Edit3")->setText(QStringLiteral("康健大药房"));
    LineFields line = PageFixtureLine();
    line.quantity = QStringLiteral("5");
    // With the amount empty, the page computes it from price and quantity.
    line.amount.clear(); // the page works it out
    f.page->setLine(line);
    f.find<QPushButton>("btnConfirmLine")->click();
    line.quantity = QStringLiteral("18");
    f.page->setLine(line);
    // 5 + 18 of 20: the second line is refused, and the figures say why.
    f.prompter.expectWarn(QStringLiteral("数量超出库存数量，不能出库！\n批号P1：库存20，本单其他行已有5。"));
    f.find<QPushButton>("btnConfirmLine")->click();
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
    QCOMPARE(f.t.joined(QStringLiteral("select sl from x_djmxlsb")), QStringLiteral("5.0"));
    // "数据修改" cannot raise it past the stock either.
    f.page->reopenDraft();
    f.dialogs.handlers.insert(QStringLiteral("CorrectionDialog"), [](QDialog &d) {
        d.findChild<QLineEdit *>(QStringLiteral("Edit5"))->setText(QStringLiteral("20000"));
        d.findChild<QPushButton *>(QStringLiteral("btnOk"))->click();
    });
    // This message has no other-lines part: the line under correction is not counted as another
    // line.
    f.prompter.expectWarn(QStringLiteral("数量超出库存数量，不能出库！\n批号P1：库存20。"));
    f.page->loadAndCorrect();
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
    QCOMPARE(f.t.joined(QStringLiteral("select sl from x_djmxlsb")), QStringLiteral("5.0"));
    // Within the stock it is written.
    f.dialogs.handlers.insert(QStringLiteral("CorrectionDialog"), [](QDialog &d) {
        d.findChild<QLineEdit *>(QStringLiteral("Edit5"))->setText(QStringLiteral("20"));
        d.findChild<QPushButton *>(QStringLiteral("btnOk"))->click();
    });
    // 20 equals the stock and is written: 20 × 2.5 = 50.
    f.page->loadAndCorrect();
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
    QCOMPARE(f.t.joined(QStringLiteral("select sl, je from x_djmxlsb")), QStringLiteral("20.0/50.0"));
}

void TestBillEntry::batchDataBelongsToItsProduct_data()
{
    QTest::addColumn<QString>("before"); // what the user did before typing the line
    QTest::addColumn<QString>("spec"); // typed (nothing: the fields as they were left)
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("batchData"); // of the line written: maker/batch/expiry/approval
    // After a confirmed line, maker and batch are emptied while expiry and approval are kept,
    // matching the keyboard test.
    const QString carried = QStringLiteral("//2028-12-31/赣械注准2015");
    QTest::newRow("the same product again") << "confirmed" << "5ml" << "一次性使用无菌注射器" << carried;
    QTest::newRow("another product typed") << "confirmed" << "1包" << "医用棉签" << "///";
    QTest::newRow("another specification typed") << "confirmed" << "10ml" << "一次性使用无菌注射器" << "///";
    QTest::newRow("a new bill after browsing") << "browsed" << "5ml" << "一次性使用无菌注射器" << "///";
    QTest::newRow("looked up") << "lookup" << "" << ""
                               << "江西洪达医疗器械集团有限公司/K1/2028-12-31/赣械注准2015";
    QTest::newRow("looked up, then another product typed") << "lookup" << "1包" << "医用棉签" << "///";
}

void TestBillEntry::batchDataBelongsToItsProduct()
{
    QFETCH(QString, before);
    QFETCH(QString, spec);
    QFETCH(QString, name);
    QFETCH(QString, batchData);
    PageFixture f;
    QVERIFY(QTest::qWaitForWindowActive(f.page.get()));
    // Nothing of a batch before anything was typed, and no expiry date of today.
    QCOMPARE(f.edit("Edit37")->text(), QString());
    // Every row works on an inbound bill.
    f.find<QRadioButton>("rrb8")->click();
    f.edit("Edit3")->setText(QStringLiteral("康健大药房"));
    // Except for the lookup rows, one full line is confirmed first, leaving its batch data behind
    // in the fields.
    if (before != QLatin1String("lookup")) {
        f.page->setLine(PageFixtureLine());
        f.page->confirmLine();
    }
    if (before == QLatin1String("browsed")) {
        f.edit("Edit57")->setText(QStringLiteral("1"));
        f.prompter.expectAsk(QStringLiteral("您选择的是入库单，确认要保存吗？"), true);
        f.page->saveBill();
        // stepBill(false) browses to the saved bill, whose batch P1 fills Edit36 before the new
        // bill is started.
        f.page->stepBill(false);
        QCOMPARE(f.edit("Edit36")->text(), QStringLiteral("P1")); // the browsed bill's batch
        f.find<QPushButton>("btnNewBill")->click();
        f.edit("Edit3")->setText(QStringLiteral("康健大药房"));
    } else if (before == QLatin1String("lookup")) {
        f.dialogs.handlers.insert(QStringLiteral("ProductPicker"), [](QDialog &d) {
            auto *grid = static_cast<PickerDialog &>(d).grid();
            grid->setFocus();
            grid->selectRow(0);
            QTest::keyClick(grid, Qt::Key_Return);
        });
        f.edit("Edit6")->setFocus();
        QTest::keyClicks(f.edit("Edit6"), QStringLiteral("kz"));
        f.enter();
        // Picking K1 fills the batch and its maker, expiry and approval.
        QCOMPARE(f.edit("Edit36")->text(), QStringLiteral("K1"));
    }
    if (!spec.isEmpty()) {
        // Spec then name, each committed as an input method would, replacing the whole field after
        // selectAll.
        for (const auto &[field, text] : { std::pair { "Edit6", spec }, std::pair { "Edit7", name } }) {
            // Typed as an input method commits Chinese.
            f.edit(field)->setFocus();
            f.edit(field)->selectAll();
            QInputMethodEvent typed;
            typed.setCommitString(text);
            QCoreApplication::sendEvent(f.edit(field), &typed);
        }
        // Moving focus to ComboBox1 is the focus-out that leaves the name field.
        f.find<QComboBox>("ComboBox1")->setFocus(); // leaving the name
    }
    // Unit, price and quantity are set directly; they do not decide the batch data checked below.
    f.find<QComboBox>("ComboBox1")->setEditText(QStringLiteral("包"));
    f.edit("Edit8")->setText(QStringLiteral("30"));
    f.edit("Edit9")->setText(QStringLiteral("2"));
    f.page->confirmLine();
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
    // The newest line by iid is the one just written.
    QCOMPARE(f.t.joined(QStringLiteral("select sccj, ph, yxrq, zl from x_djmxlsb order by iid desc limit 1")), batchData);
}

void TestBillEntry::batchAndExpiryRequired_data()
{
    QTest::addColumn<bool>("required");
    QTest::addColumn<bool>("inbound");
    QTest::addColumn<QString>("batch");
    QTest::addColumn<QString>("expiry");
    QTest::addColumn<QString>("refusal"); // the warning, or the question answered No
    // Today and tomorrow are taken when the table is built, so rows stay valid on any date.
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    const QString tomorrow = QDate::currentDate().addDays(1).toString(QStringLiteral("yyyy-MM-dd"));
    const QString expired = QStringLiteral("该批号已过有效期，确认要入库吗？");
    QTest::newRow("off: neither needed") << false << false << "" << "" << "";
    QTest::newRow("off: inbound expiring on the bill date") << false << true << "P1" << today << "";
    QTest::newRow("on: batch missing") << true << false << "" << "2028-12-31" << "批号不能为空！";
    QTest::newRow("on: expiry missing") << true << false << "P1" << "" << "有效日期不能为空！";
    QTest::newRow("on: both there") << true << false << "P1" << "2028-12-31" << "";
    QTest::newRow("on: inbound expiring on the bill date") << true << true << "P1" << today << expired;
    QTest::newRow("on: inbound good after the bill date") << true << true << "P1" << tomorrow << "";
}

// Checks, with strphbt on or off, that a missing batch or expiry is refused with a warning and
// that an inbound batch expiring on the bill date needs a confirmation.
void TestBillEntry::batchAndExpiryRequired()
{
    QFETCH(bool, required);
    QFETCH(bool, inbound);
    QFETCH(QString, batch);
    QFETCH(QString, expiry);
    QFETCH(QString, refusal);
    PageFixture f;
    // Stock checking is off here, unlike the stock test, so only the batch rules decide.
    f.global.str_kc = QStringLiteral("N");
    f.global.strphbt = required ? QStringLiteral("Y") : QStringLiteral("N");
    if (inbound)
        f.find<QRadioButton>("rrb8")->click();
    f.edit("Edit3")->setText(QStringLiteral("康健大药房"));
    LineFields line = PageFixtureLine();
    line.batch = batch;
    line.expiryDate = expiry;
    f.page->setLine(line);
    // A refusal holding "确认" is a question answered No with No as default; any other non-empty
    // refusal is a warning; an empty one expects no prompt.
    if (refusal.contains(QStringLiteral("确认")))
        f.prompter.expectAsk(refusal, false, Prompter::DefaultButton::No);
    else if (!refusal.isEmpty())
        f.prompter.expectWarn(refusal);
    f.page->confirmLine();
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
    // One line is written only when nothing refused it.
    QCOMPARE(f.t.scalar(QStringLiteral("select count(*) from x_djmxlsb")), refusal.isEmpty() ? QStringLiteral("1") : QStringLiteral("0"));
}

void TestBillEntry::nearExpirySaidAtTheLine()
{
    PageFixture f;
    f.global.str_kc = QStringLiteral("N");
    // A 30-day window; an expiry 20 days off yields one note saying 20 days.
    f.global.strjxqts = QStringLiteral("30");
    QSignalSpy notes(f.page.get(), &BillEntryPage::lineNote);
    f.edit("Edit3")->setText(QStringLiteral("康健大药房"));
    LineFields line = PageFixtureLine();
    line.expiryDate = QDate::currentDate().addDays(20).toString(QStringLiteral("yyyy-MM-dd"));
    f.page->setLine(line);
    f.page->confirmLine();
    QCOMPARE(notes.count(), 1);
    QCOMPARE(notes.first().first().toString(), QStringLiteral("批号P1还有20天过期"));
    // The draft grid shows the line in the near-expiry colour.
    QTableView *grid = f.find<QTableView>("DBGrid1");
    QStyleOptionViewItem option;
    option.initFrom(grid);
    auto *delegate = static_cast<QStyledItemDelegate *>(grid->itemDelegate());
    // initStyleOption is protected, but inside a derived class &Peek::initStyleOption names the
    // base member as a pointer to member of QStyledItemDelegate, which can then be called on the
    // grid's delegate to fill option as painting would.
    struct Peek : QStyledItemDelegate {
        static void init(QStyledItemDelegate *d, QStyleOptionViewItem *o, const QModelIndex &i) { (d->*(&Peek::initStyleOption))(o, i); }
    };
    // Row 0, column 0 is the near-expiry line.
    Peek::init(delegate, &option, grid->model()->index(0, 0));
    QCOMPARE(option.backgroundBrush.color(), ExpiryMarker::soonColour());
    // Selected (as a picker's only match always is), the row keeps its colour.
    QCOMPARE(option.palette.color(QPalette::Highlight), ExpiryMarker::soonColour().darker(135));
    // Far from its expiry, or going in: nothing said.
    line.expiryDate = QStringLiteral("2028-12-31");
    f.page->setLine(line);
    f.page->confirmLine();
    line.expiryDate = QDate::currentDate().addDays(20).toString(QStringLiteral("yyyy-MM-dd"));
    f.find<QRadioButton>("rrb8")->click();
    f.page->setLine(line);
    f.page->confirmLine();
    QCOMPARE(notes.count(), 1);
    QCOMPARE(f.t.scalar(QStringLiteral("select count(*) from x_djmxlsb")), QStringLiteral("3"));
}

void TestBillEntry::soonestExpiryFirstInThePicker()
{
    PageFixture f;
    // Two more batches of each product copied from P1: P0 with the text '待定' as expiry and P9 with
    // '2027-1-31', written without zero padding.
    for (const char *table : { "x_spmcb", "x_jxcb" }) {
        f.t.exec(QStringLiteral("insert into %1 (spmc, xhgg, ph, yxrq, pzwj, sccj, scrq, dw) select spmc, xhgg, 'P0', '待定', "
                                "pzwj, sccj, scrq, dw from %1 where ph='P1'")
                     .arg(QLatin1String(table)));
        f.t.exec(QStringLiteral("insert into %1 (spmc, xhgg, ph, yxrq, pzwj, sccj, scrq, dw) select spmc, xhgg, 'P9', '2027-1-31', "
                                "pzwj, sccj, scrq, dw from %1 where ph='P1'")
                     .arg(QLatin1String(table)));
    }
    // Lists the batches of the rows findProducts loads for '5ml', in the order given.
    auto batches = [&f](bool soonestFirst) {
        QStringList list;
        const int rows = PickerQueries::findProducts(f.t.dm(), QStringLiteral("5ml"), soonestFirst);
        for (int r = 0; r < rows; ++r)
            list << f.t.dm().qdcsp->text(r, QStringLiteral("ph"));
        return list.join(QLatin1Char(','));
    };
    // Default order P0, P1, P9 follows the batch names; soonest-first gives P9 (2027), P1 (2028),
    // then P0.
    QCOMPARE(batches(false), QStringLiteral("P0,P1,P9"));
    // The soonest first; an expiry that reads as no date last.
    QCOMPARE(batches(true), QStringLiteral("P9,P1,P0"));
    // The page asks for that order when the option is on.
    f.global.strjxqxc = QStringLiteral("Y");
    QString offeredFirst;
    f.dialogs.handlers.insert(QStringLiteral("ProductPicker"), [&f, &offeredFirst](QDialog &d) {
        // Reads the first loaded row while the picker is open, then rejects it.
        offeredFirst = f.t.dm().qdcsp->text(0, QStringLiteral("ph"));
        d.reject();
    });
    f.edit("Edit6")->setText(QStringLiteral("5ml"));
    f.page->lookupProduct();
    QCOMPARE(offeredFirst, QStringLiteral("P9"));
}

void TestBillEntry::datePickerSteps_data()
{
    QTest::addColumn<QDate>("start");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QDate>("result");
    // Steps keep the day where the target month has it and otherwise clamp to its last day: 2026
    // is no leap year, so 31 Jan goes to 28 Feb.
    QTest::newRow("31 Jan, next month") << QDate(2026, 1, 31) << "btnNextMonth" << QDate(2026, 2, 28);
    // 2024 is a leap year, so 31 March goes back to 29 February.
    QTest::newRow("31 Mar, previous month") << QDate(2024, 3, 31) << "btnPrevMonth" << QDate(2024, 2, 29);
    QTest::newRow("29 Feb, next year") << QDate(2024, 2, 29) << "btnNextYear" << QDate(2025, 2, 28);
    QTest::newRow("29 Feb, previous year") << QDate(2024, 2, 29) << "btnPrevYear" << QDate(2023, 2, 28);
    // December to the next month crosses into January of the next year.
    QTest::newRow("15 Dec, next month") << QDate(2026, 12, 15) << "btnNextMonth" << QDate(2027, 1, 15);
}

void TestBillEntry::datePickerSteps()
{
    QFETCH(QDate, start);
    QFETCH(QString, button);
    QFETCH(QDate, result);
    // Built with the start date and never shown; button clicks still work on it.
    DatePicker picker(start);
    picker.findChild<QPushButton *>(button)->click();
    QCOMPARE(picker.date(), result);
    QCOMPARE(picker.findChild<QLabel *>(QStringLiteral("lblYear"))->text(), QString::number(result.year()));
    QCOMPARE(picker.findChild<QLabel *>(QStringLiteral("lblDay"))->text(), QString::number(result.day()));
}

void TestBillEntry::pickerEnterOnEmptyGridDoesNothing()
{
    PageFixture f;
    // A query with 1=0 opens with no rows.
    f.t.dm().qdcsp->setSql(QStringLiteral("select * from x_jxcb where 1=0"));
    f.t.dm().qdcsp->open();
    PickerDialog picker(*f.t.dm().qdcsp, PickerDialog::Setup {});
    QTest::keyClick(picker.grid(), Qt::Key_Return);
    // QDialog's result starts as Rejected, so Rejected and hidden mean Enter on an empty grid
    // accepted nothing.
    QCOMPARE(picker.result(), int(QDialog::Rejected));
    QVERIFY(!picker.isVisible());
}

void TestBillEntry::pickerSearchEnterGoesToTheList()
{
    PageFixture f;
    // The picker is built on the rows this query loads.
    PickerQueries::findProducts(f.t.dm(), QStringLiteral("zsq"));
    PickerDialog picker(*f.t.dm().qdcsp, Pickers::product(f.t.dm(), f.prompter), f.page.get());
    picker.show();
    QVERIFY(QTest::qWaitForWindowActive(&picker));
    auto *search = picker.findChild<QLineEdit *>(QStringLiteral("edSearch"));
    // Both Tab and Return in the search field move focus to the grid and keep the picker open;
    // focus is put back in the search before each key.
    for (Qt::Key key : { Qt::Key_Tab, Qt::Key_Return }) {
        search->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(search, key);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(picker.grid()));
        QVERIFY(picker.isVisible());
    }
    // A further Enter takes the row.
    QTest::keyClick(picker.grid(), Qt::Key_Return);
    QCOMPARE(picker.result(), int(QDialog::Accepted));
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
}

void TestBillEntry::draftModelIsSound()
{
    PageFixture f;
    // Two rows with only djh and spmc filled, the rest left null.
    f.t.exec(QStringLiteral("insert into x_djmxlsb (djh, spmc) values ('1', 'a'), ('1', 'b')"));
    f.page->reopenDraft();
    // The tester checks the model's consistency at construction and on later changes, reporting
    // problems as QtTest failures.
    QAbstractItemModelTester tester(f.t.dm().qsplsb, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(f.t.dm().qsplsb->rowCount(), 2);
}

// Pictures of the page and its dialogs for a person to look at: QUVO_SHOTS=folder.
void TestBillEntry::screenshots()
{
    // The test is skipped when the variable is unset or empty.
    const QString dir = qEnvironmentVariable("QUVO_SHOTS");
    if (dir.isEmpty())
        QSKIP("QUVO_SHOTS not set");
    PageFixture f;
    // Each shot is at least 500×300, shown, grabbed and saved under its name; the QVERIFY returns
    // only from the lambda on failure.
    auto shoot = [&](QWidget &w, const char *name) {
        w.resize(w.sizeHint().expandedTo(QSize(500, 300)));
        w.show();
        QVERIFY(w.grab().save(QDir(dir).filePath(QLatin1String(name))));
    };
    // Two rows for the summary picker.
    f.t.exec(QStringLiteral("insert into x_zyb (zymc) values ('定金'), ('货款')"));
    // An empty search loads all three seeded products.
    QCOMPARE(PickerQueries::findProducts(f.t.dm(), QString()), 3);
    PickerDialog product(*f.t.dm().qdcsp, Pickers::product(f.t.dm(), f.prompter));
    product.resize(900, 400);
    product.show();
    QVERIFY(product.grab().save(QDir(dir).filePath(QStringLiteral("picker-product.png"))));
    // Each picker is loaded by its own query into the model it is then built on.
    PickerQueries::findParties(f.t.dm(), QString(), true);
    PickerDialog party(*f.t.dm().qdckh, Pickers::party(f.t.dm(), f.prompter, true));
    shoot(party, "picker-party.png");
    PickerQueries::searchStock(f.t.dm(), QStringLiteral("%"));
    PickerDialog stock(*f.t.dm().qdcsp, Pickers::stock(f.t.dm(), f.prompter));
    shoot(stock, "picker-stock.png");
    PickerQueries::findMakers(f.t.dm(), QString());
    PickerDialog maker(*f.t.dm().qdccj, Pickers::maker(f.t.dm(), f.prompter));
    shoot(maker, "picker-maker.png");
    PickerQueries::searchSummaries(f.t.dm(), QString());
    PickerDialog summary(*f.t.dm().qzy, Pickers::summary(f.t.dm(), f.prompter));
    shoot(summary, "picker-summary.png");
    DatePicker date(QDate(2026, 12, 13));
    shoot(date, "picker-date.png");
    // The page with a bill of three lines.
    f.global.str_kc = QStringLiteral("N");
    // The page's header is copied, filled in and written back.
    BillHeader h = f.page->header();
    h.party = QStringLiteral("康健大药房");
    h.phone = QStringLiteral("0571-1234567");
    h.address = QStringLiteral("杭州市文三路1号");
    f.page->setHeaderTexts(h);
    for (const char *q : { "3", "4", "5" }) {
        LineFields l = PageFixtureLine();
        l.quantity = QLatin1String(q);
        // Quantity × 2.5 gives the amounts 7.5, 10 and 12.5.
        l.amount = QString::number(QByteArray(q).toInt() * 2.5);
        f.page->setLine(l);
        f.page->confirmLine();
    }
    f.page->resize(1280, 760);
    QVERIFY(f.page->grab().save(QDir(dir).filePath(QStringLiteral("entry-page.png"))));
    // The correction dialog on its own, locked as for a saved bill.
    CorrectionDialog correction(f.t.dm(), f.prompter);
    correction.setFields(PageFixtureLine());
    correction.setLocked(true);
    shoot(correction, "correction.png");
}

// QTEST_MAIN builds the application object and runs every test slot; the moc include is needed
// because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestBillEntry)
#include "test_billentry.moc"
