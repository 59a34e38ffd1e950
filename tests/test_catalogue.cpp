// Customers and suppliers, the product catalogue and importing both from worksheets.
#include "catalogue.h"
#include "gbk.h"
#include "gridcolumns.h"
#include "imports.h"
#include "masterdatapage.h"
#include "namedquery.h"
#include "errors.h"
#include "operatorrights.h"
#include "partylist.h"
#include "pickerdialog.h"
#include "pickerqueries.h"
#include "productlist.h"
#include "programpaths.h"
#include "progress.h"
#include "scriptedprompter.h"
#include "seamscope.h"
#include "tdemodm.h"
#include "testdatabase.h"
#include "testdoubles.h"
#include "tglobal.h"
#include "transaction.h"
#include "worksheetreader.h"

#include <QApplication>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QtTest>

namespace {

// Shared setup for the page tests. Members are built in declaration order, so the database,
// settings, prompter and the three seam scopes all exist before the page, which then sees the
// doubles from its constructor on. Destruction runs in reverse, so the page goes before the
// doubles are withdrawn.
struct CatalogueFixture {
    // Declared first because the page below takes `t.dm()`. The tests also use it for raw SQL
    // through exec, joined and scalar, and its dir() holds every file they write.
    TestDatabase t;
    // The page reads its settings from here. Tests change options such as `strphbt` and `strgspkz`
    // on this object directly.
    TGlobal global { ProgramPaths::iniFile() };
    // Each test queues the warning, information or question it expects before the action, then
    // checks done() and prints report() on failure.
    ScriptedPrompter prompter;
    // Handlers are keyed by a dialog's object name and receive the dialog, which they must accept
    // or reject. `seen` records the names of dialogs that were run, in order.
    DialogScript dialogs;
    // The file that the page's open and save dialogs report; the import and export tests set
    // `name` before each click.
    FixedFileDialogs files;
    RecordingLauncher launcher;
    // These scopes come before `page`, so every modal dialog and file dialog the page opens goes
    // to the doubles above.
    SeamScope<ModalRunner> dialogsScope { &dialogs };
    SeamScope<FileDialogs> filesScope { &files };
    SeamScope<DesktopLauncher> launcherScope { &launcher };
    // The page under test gets the test database, the settings and the scripted prompter.
    MasterDataPage page { t.dm(), global, prompter };
    // Both references are bound by dereferencing findChild, so the page must contain a widget of
    // each list type. They are bound after `page` because members initialise in declaration order.
    PartyList &parties = *page.findChild<PartyList *>();
    ProductList &products = *page.findChild<ProductList *>();

    CatalogueFixture()
    {
        // The operator is set before pageShown so the page starts with an operator in place.
        t.dm().setOperator(QStringLiteral("005"), QStringLiteral("系统管理员"));
        // 1340×620 is the size that pageFitsTheScreen requires the layout to fit.
        page.resize(1340, 620);
        // The show hook is called by hand because most tests never put the widget on screen.
        page.pageShown();
    }
    // Looks up a line edit by object name. It returns null for an unknown name, and every caller
    // dereferences the result at once.
    QLineEdit *edit(const char *name) { return page.findChild<QLineEdit *>(QLatin1String(name)); }
    QPushButton *button(const char *name) { return page.findChild<QPushButton *>(QLatin1String(name)); }
    // The focus leaves the field, as a click elsewhere does.
    void leave(const char *name)
    {
        // A FocusOut event is delivered straight to the field without moving the real focus. This
        // is enough to fire the field's leave handling on a page that is not shown.
        QFocusEvent out(QEvent::FocusOut, Qt::MouseFocusReason);
        QCoreApplication::sendEvent(edit(name), &out);
    }
    // Fills the four party fields. The kind (customer or supplier) is not set here; it comes from
    // the page's radio buttons.
    void party(const QString &name, const QString &initials, const QString &phone, const QString &address)
    {
        edit("edPartyName")->setText(name);
        edit("edPartyInitials")->setText(initials);
        edit("edPartyPhone")->setText(phone);
        edit("edPartyAddress")->setText(address);
    }
    // name, spec, batch, expiry, approval, maker, production date, sale price, purchase price
    void product(const QStringList &v)
    {
        // The nine field names follow the order of the comment above. Because v.value(i) gives an
        // empty string past the end, a shorter list clears the remaining fields: the five values
        // used in productModifyOntoAnotherBatchIsRefused leave maker, production date and both
        // prices empty.
        const char *fields[] = { "edProductName", "edProductSpec", "edProductBatch", "edProductExpiry", "edProductApproval",
            "edProductMaker", "edProductionDate", "edSalePrice", "edPurchasePrice" };
        for (int i = 0; i < 9; ++i)
            edit(fields[i])->setText(v.value(i));
    }
    // The search dialogs: fill both fields and accept.
    void searchWith(const QString &dialog, const QString &first, const QString &second)
    {
        // Each call replaces the earlier handler for that dialog, as the repeated
        // PartySearchDialog searches rely on. Both texts are captured by value, so the handler
        // does not depend on the caller's arguments.
        dialogs.handlers.insert(dialog, [first, second](QDialog &d) {
            d.findChild<QLineEdit *>(QStringLiteral("Edit1"))->setText(first);
            d.findChild<QLineEdit *>(QStringLiteral("Edit2"))->setText(second);
            d.accept();
        });
    }
    // Joins one field over all rows of a query with commas, e.g. three parties give "a,b,c". An
    // empty query gives an empty string.
    QString column(NamedQuery &q, const QString &field)
    {
        QStringList out;
        for (int r = 0; r < q.count(); ++r)
            out << q.text(r, field);
        return out.join(QLatin1Char(','));
    }
    QString titles(QTableView *grid) { return gridTitles(grid).join(QLatin1Char(',')); }
    // By default columns are joined with "/" and rows with ";", as in "1/40.0/20.0". Passing an
    // empty column separator runs the values together, as in "甲A17.0".
    QString table(const QString &sql, const QString &columns = QStringLiteral("/"), const QString &rows = QStringLiteral(";"))
    {
        return t.joined(sql, columns, rows);
    }
    QString allParties()
    {
        // Ordered by iid, so rows appear in insertion order with "|" between columns. An empty
        // column shows as two adjacent bars.
        return table(QStringLiteral("select khmc, pyzjh, khdh, khdz, bz from x_khmcb order by iid"), QStringLiteral("|"));
    }
    QString allProducts()
    {
        // All eleven catalogue columns in insertion order. Prices come back in their stored form,
        // so an empty sale price reads "0.0".
        return table(
            QStringLiteral("select spmc, pyzjh, xhgg, dw, dj, jhdj, ph, yxrq, pzwj, sccj, scrq from x_spmcb order by iid"),
            QStringLiteral("|"));
    }
};

} // namespace

// QtTest runs these private slots in declaration order. Each `_data` slot supplies the rows for
// the slot of the same name, which is run once per row with a fresh fixture.
class TestCatalogue : public QObject {
    Q_OBJECT

private slots:
    void guardedBatchKeepsItsKey_data();
    void guardedBatchKeepsItsKey();
    void importCountsTheRows();
    void partySaveRule();
    void initialsFollowTheNameOnEveryLeave_data();
    void initialsFollowTheNameOnEveryLeave();
    void partySearchAndModify();
    void partyKindsRelabel();
    void editDialogsMoveOnWithEnter_data();
    void editDialogsMoveOnWithEnter();
    void partyRemove();
    void productChecks_data();
    void productChecks();
    void productSave();
    void productBeforeItsFirstPurchase_data();
    void productBeforeItsFirstPurchase();
    void productPricesAreNumbers_data();
    void productPricesAreNumbers();
    void productResaveKeepsStock();
    void productModifyCarriesTheKey();
    void productModifyOntoAnotherBatchIsRefused();
    void productSearchClearAndRemove();
    void makerLookup();
    void importOwnExportRoundTrip();
    void exportCarriesQualificationColumns();
    void importExcel97Workbook();
    void importGbkCsv();
    void importFailingRowWritesNothing_data();
    void importFailingRowWritesNothing();
    void importSoundFilesOfOtherPrograms_data();
    void importSoundFilesOfOtherPrograms();
    void newTraderStartsFromLastYearsSheet();
    void nestedTransactions();
    void pageFitsTheScreen();
};

// Parties are matched by name together with kind. The same name saved as supplier adds a row,
// while saving it again as customer updates the first one.
void TestCatalogue::partySaveRule()
{
    CatalogueFixture f;
    // Typed name, then hand-made initials: the hand-made ones are stored.
    f.party(QStringLiteral("康健药房"), QStringLiteral("KJ"), QStringLiteral("0571-1"), QStringLiteral("杭州"));
    // A successful save empties the fields, which the next check confirms.
    QVERIFY(f.parties.save());
    QVERIFY(f.edit("edPartyName")->text().isEmpty() && f.edit("edPartyAddress")->text().isEmpty());
    f.page.findChild<QRadioButton *>(QStringLiteral("rbSupplier"))->setChecked(true);
    // Empty initials are stored empty for the supplier row, as the final table shows
    // ("康健药房||0571-2||供应商").
    f.party(QStringLiteral("康健药房"), QString(), QStringLiteral("0571-2"), QString());
    QVERIFY(f.parties.save());
    // The supplier list shows only the supplier.
    QCOMPARE(f.column(*f.t.dm().qkh2, QStringLiteral("bz")), QStringLiteral("供应商"));
    f.page.findChild<QRadioButton *>(QStringLiteral("rbCustomer"))->setChecked(true);
    // Again as a customer: phone and address replaced, initials kept; an empty phone clears it.
    f.party(QStringLiteral("康健药房"), QStringLiteral("xx"), QString(), QStringLiteral("宁波"));
    QVERIFY(f.parties.save());
    QCOMPARE(f.allParties(), QStringLiteral("康健药房|KJ||宁波|客户;康健药房||0571-2||供应商"));
    // The shown customer list is refreshed with the new address.
    QCOMPARE(f.column(*f.t.dm().qkh2, QStringLiteral("khdz")), QStringLiteral("宁波"));
    // Leaving the name fills the initials; an empty name is refused with the fields kept.
    f.edit("edPartyName")->setText(QStringLiteral("华东医药"));
    f.leave("edPartyName");
    QCOMPARE(f.edit("edPartyInitials")->text(), QStringLiteral("hdyy"));
    // The name is left empty while the other fields have values, so the refusal can be checked to
    // keep them.
    f.party(QString(), QStringLiteral("a"), QStringLiteral("1"), QStringLiteral("b"));
    f.prompter.expectWarn(QStringLiteral("客户名称不能为空！"));
    QVERIFY(!f.parties.save());
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
    QCOMPARE(f.edit("edPartyPhone")->text(), QStringLiteral("1"));
    // Still two rows: the refused save wrote nothing.
    QCOMPARE(f.table(QStringLiteral("select count(*) from x_khmcb")), QStringLiteral("2"));
}

void TestCatalogue::initialsFollowTheNameOnEveryLeave_data()
{
    // Object names of a name field and of the initials field that it fills, for each of the two
    // lists.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("initials");
    QTest::newRow("party") << "edPartyName"
                           << "edPartyInitials";
    QTest::newRow("product") << "edProductName"
                             << "edProductInitials";
}

void TestCatalogue::initialsFollowTheNameOnEveryLeave()
{
    QFETCH(QString, name);
    QFETCH(QString, initials);
    CatalogueFixture f;
    // The Latin-1 copy is kept in a local so the constData() pointer stays valid through all the
    // later calls.
    const QByteArray nameField = name.toLatin1();
    // Typed through the input method, as Chinese is.
    QInputMethodEvent typed;
    // A commit string inserts the text as an input method finishes a composition. Without it, only
    // setText would be tested and the composed path would go unchecked.
    typed.setCommitString(QStringLiteral("华东医药"));
    QCoreApplication::sendEvent(f.edit(nameField.constData()), &typed);
    QCOMPARE(f.edit(nameField.constData())->text(), QStringLiteral("华东医药"));
    f.leave(nameField.constData());
    // Initials are the lower-case first letters of each character's reading: 华东医药 gives "hdyy".
    QCOMPARE(f.edit(initials.toLatin1().constData())->text(), QStringLiteral("hdyy"));
    // Initials typed by hand, then the name visited and left unchanged: the name's again.
    f.edit(initials.toLatin1().constData())->setText(QStringLiteral("手写"));
    // The name is left without being changed, and the hand-typed "手写" is still overwritten.
    f.leave(nameField.constData());
    QCOMPARE(f.edit(initials.toLatin1().constData())->text(), QStringLiteral("hdyy"));
    // An empty name leaves them as they are.
    f.edit(nameField.constData())->clear();
    f.edit(initials.toLatin1().constData())->setText(QStringLiteral("ab"));
    f.leave(nameField.constData());
    QCOMPARE(f.edit(initials.toLatin1().constData())->text(), QStringLiteral("ab"));
}

void TestCatalogue::partySearchAndModify()
{
    CatalogueFixture f;
    // Two of the names hold 药 at different positions and one does not hold it at all. The phones
    // start with or only contain 0571, so both search rules can be told apart.
    QVERIFY(
        f.t.exec(QStringLiteral("insert into x_khmcb (khmc, pyzjh, khdh, khdz, bz) values "
                                "('华东药业', 'HDYY', '0571123', 'a', '供应商'), ('康复器械', 'KFQX', '0571999', 'b', '客户'), "
                                "('仁和大药房', 'RHDYF', '0574123', 'c', '客户'), ('药都', 'YD', '1380571', 'd', '客户')")));
    // 药 matches three names across both kinds (华东药业 is a supplier), so the search does not filter
    // by the current kind. 康复器械 drops out.
    f.searchWith(QStringLiteral("PartySearchDialog"), QStringLiteral("药"), QString());
    f.parties.search();
    QCOMPARE(f.column(*f.t.dm().qkh2, QStringLiteral("khmc")), QStringLiteral("华东药业,仁和大药房,药都"));
    // The phone matches from its start only.
    f.searchWith(QStringLiteral("PartySearchDialog"), QStringLiteral("药"), QStringLiteral("0571"));
    f.parties.search();
    QCOMPARE(f.column(*f.t.dm().qkh2, QStringLiteral("khmc")), QStringLiteral("华东药业"));
    // "修改" edits by iid, computes fresh initials and leaves the search shown.
    f.searchWith(QStringLiteral("PartySearchDialog"), QStringLiteral("药"), QString());
    f.parties.search();
    // Row 1 of the search result is 仁和大药房.
    f.parties.grid()->selectRow(1);
    QString label;
    // The handler checks that the initials are worked out again from the name ("rhdyf") and not
    // copied from the stored "RHDYF". It also captures the text of the label whose buddy is the
    // name field.
    f.dialogs.handlers.insert(QStringLiteral("PartyModifyDialog"), [&label](QDialog &d) {
        QCOMPARE(d.windowTitle(), QStringLiteral("信息修改"));
        QCOMPARE(d.findChild<QLineEdit *>(QStringLiteral("Edit2"))->text(), QStringLiteral("rhdyf"));
        for (QLabel *l : d.findChildren<QLabel *>()) {
            if (l->buddy() == d.findChild<QLineEdit *>(QStringLiteral("Edit1")))
                label = l->text();
        }
        d.findChild<QLineEdit *>(QStringLiteral("Edit1"))->setText(QStringLiteral("仁和药房"));
        d.findChild<QLineEdit *>(QStringLiteral("Edit2"))->setText(QStringLiteral("rhyf"));
        d.findChild<QRadioButton *>(QStringLiteral("rbSupplier"))->setChecked(true);
        d.accept();
    });
    // Only the name, initials and kind are edited, so the phone 0574123 survives. The search is
    // run again, so the new name appears in the same place and row 1 stays current.
    f.parties.modify();
    QCOMPARE(label, QStringLiteral("客户单位名称"));
    QCOMPARE(f.table(QStringLiteral("select pyzjh, bz, khdh from x_khmcb where khmc='仁和药房'"), QStringLiteral("")),
        QStringLiteral("rhyf供应商0574123"));
    QCOMPARE(f.column(*f.t.dm().qkh2, QStringLiteral("khmc")), QStringLiteral("华东药业,仁和药房,药都"));
    QCOMPARE(f.parties.grid()->currentIndex().row(), 1);
    // Cancel writes nothing but still opens the list again.
    f.dialogs.handlers.insert(QStringLiteral("PartyModifyDialog"), [](QDialog &d) { d.reject(); });
    f.parties.modify();
    QCOMPARE(f.t.dm().qkh2->count(), 3);
    // Nothing found: said, and the empty list shown.
    f.searchWith(QStringLiteral("PartySearchDialog"), QStringLiteral("没有"), QString());
    f.prompter.expectInfo(QStringLiteral("没有查询到您需要的记录！"));
    f.parties.search();
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
    QCOMPARE(f.t.dm().qkh2->rowCount(), 0);
    // On an empty list, modify opens no dialog, so only the accepted and the rejected run are
    // counted: 2.
    f.parties.modify(); // on an empty list: nothing, no dialog
    QCOMPARE(f.dialogs.seen.count(QStringLiteral("PartyModifyDialog")), 2);
}

void TestCatalogue::editDialogsMoveOnWithEnter_data()
{
    // For each edit dialog: the field that gets the focus, the field that Tab should reach from
    // it, and the last field, where Return should confirm.
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("next");
    QTest::addColumn<QString>("last");
    QTest::newRow("party") << QStringLiteral("PartyModifyDialog") << QStringLiteral("Edit1") << QStringLiteral("Edit2")
                           << QStringLiteral("Edit4");
    QTest::newRow("product") << QStringLiteral("ProductModifyDialog") << QStringLiteral("Edit5") << QStringLiteral("Edit6")
                             << QStringLiteral("Edit11");
}

void TestCatalogue::editDialogsMoveOnWithEnter()
{
    QFETCH(QString, dialog);
    QFETCH(QString, field);
    QFETCH(QString, next);
    QFETCH(QString, last);
    CatalogueFixture f;
    // One party and one product are inserted so that row 0 exists in each list when it is
    // reloaded.
    QVERIFY(
        f.t.exec(QStringLiteral("insert into x_khmcb (khmc, pyzjh, khdh, khdz, bz) values ('药都', 'yd', '1', '2', '客户')")));
    QVERIFY(f.t.exec(QStringLiteral("insert into x_spmcb (spmc, xhgg, ph, yxrq, pzwj, sccj, scrq, dw, dj, jhdj) values "
                                    "('甲', 'S', 'A1', '2027-01-01', 'P', 'M', '', '盒', 7, 3)")));
    QString tabTo;
    QString enterTo;
    int lastEnter = -1;
    // Real key events need a shown, active window. If activation fails, the dialog is rejected,
    // lastEnter stays -1 and the last comparison fails.
    f.dialogs.handlers.insert(dialog, [&](QDialog &d) {
        d.show();
        QApplication::setActiveWindow(&d);
        if (!QTest::qWaitForWindowActive(&d))
            return d.reject();
        QWidget *start = d.findChild<QWidget *>(field);
        start->setFocus(Qt::OtherFocusReason);
        // Tab from the start field records the normal focus order, which the Return check below
        // must match.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        tabTo = QApplication::focusWidget()->objectName();
        start->setFocus(Qt::OtherFocusReason);
        // Return is sent from the same start field; it must move on like Tab and not close the
        // dialog.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        enterTo = QApplication::focusWidget()->objectName();
        // result() is 0 until the dialog is done, and it must also still be visible; otherwise
        // lastEnter becomes -2.
        const bool stillOpen = d.result() == 0 && d.isVisible();
        d.findChild<QWidget *>(last)->setFocus(Qt::OtherFocusReason);
        // Return on the last field is expected to act as the confirm button, so result() becomes
        // Accepted.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); // presses "确定"
        lastEnter = stillOpen ? d.result() : -2;
    });
    if (dialog == QLatin1String("PartyModifyDialog")) {
        f.parties.reload();
        f.parties.grid()->selectRow(0);
        f.parties.modify();
    } else {
        f.products.reload();
        f.products.grid()->selectRow(0);
        f.products.modify();
    }
    // Exactly one dialog ran, and it is the one this row is about.
    QCOMPARE(f.dialogs.seen, QStringList { dialog });
    QCOMPARE(tabTo, next);
    QCOMPARE(enterTo, next);
    QCOMPARE(lastEnter, int(QDialog::Accepted));
}

void TestCatalogue::partyKindsRelabel()
{
    CatalogueFixture f;
    QTableView *grid = f.parties.grid();
    // On first display the customer titles use the plain phone and address headings. After a
    // switch back, the headings carry the kind.
    QCOMPARE(f.titles(grid), QStringLiteral("客户名称,拼音助记符,电话,地址,是否客户"));
    f.page.findChild<QRadioButton *>(QStringLiteral("rbSupplier"))->setChecked(true);
    QCOMPARE(f.titles(grid), QStringLiteral("供应商名称,拼音助记符,供应商电话,供应商地址,是否客户"));
    f.page.findChild<QRadioButton *>(QStringLiteral("rbCustomer"))->setChecked(true);
    QCOMPARE(f.titles(grid), QStringLiteral("客户名称,拼音助记符,客户电话,客户地址,是否客户"));
    // The label on the phone field follows the kind, just as the grid titles do.
    for (QLabel *l : f.parties.findChildren<QLabel *>()) {
        if (l->buddy() == f.edit("edPartyPhone"))
            QCOMPARE(l->text(), QStringLiteral("客户电话"));
    }
}

void TestCatalogue::partyRemove()
{
    CatalogueFixture f;
    QVERIFY(f.t.exec(QStringLiteral("insert into x_khmcb (khmc, bz) values ('甲', '客户'), ('乙', '客户')")));
    f.parties.reload();
    // Row 1 is 乙, whose name appears in the question.
    f.parties.grid()->selectRow(1);
    // Answering no makes remove() return false, and nothing is deleted.
    f.prompter.expectAsk(QStringLiteral("您确定要删除“乙”这条记录吗？"), false);
    QVERIFY(!f.parties.remove());
    f.prompter.expectAsk(QString(), true);
    QVERIFY(f.parties.remove());
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
    // The table and the shown list both keep only 甲.
    QCOMPARE(f.table(QStringLiteral("select khmc from x_khmcb"), QStringLiteral("/"), QStringLiteral(",")), QStringLiteral("甲"));
    QCOMPARE(f.column(*f.t.dm().qkh2, QStringLiteral("khmc")), QStringLiteral("甲"));
}

void TestCatalogue::productChecks_data()
{
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QString>("message");
    // A complete valid product in the nine-field order of CatalogueFixture::product; maker and
    // production date are left empty because they are optional.
    const QStringList full { QStringLiteral("纱布"), QStringLiteral("10cm"), QStringLiteral("B1"), QStringLiteral("2027-01-01"),
        QStringLiteral("械准1"), QString(), QString(), QStringLiteral("3"), QStringLiteral("2") };
    // Name, specification, approval number: batch and expiry belong to the bill lines.
    const std::pair<int, const char *> required[]
        = { { 0, "商品名称不能为空！" }, { 1, "型号规格不能为空！" }, { 4, "批准文号不能为空！" } };
    // For each required index, that field and every later required one are blanked, so the message
    // expected is the one for `at`. With at=1, indices 1 and 4 are emptied and the name stays, so
    // the spec message is expected.
    for (const auto &[at, message] : required) {
        QStringList fields = full;
        for (const auto &[later, unused] : required) {
            if (later >= at)
                fields[later] = QString(); // later ones empty too: the first empty one is said
        }
        QTest::newRow(message) << fields << QString::fromUtf8(message);
    }
    QStringList badSale = full;
    // Index 7 is the sale price and index 8 the purchase price. Each bad text yields the
    // conversion error quoted as it is.
    badSale[7] = QStringLiteral("1.2.3");
    QTest::newRow("sale price") << badSale << QStringLiteral("'1.2.3' is not a valid floating point value");
    QStringList badPurchase = full;
    badPurchase[8] = QStringLiteral("-");
    QTest::newRow("purchase price") << badPurchase << QStringLiteral("'-' is not a valid floating point value");
}

void TestCatalogue::productChecks()
{
    QFETCH(QStringList, fields);
    QFETCH(QString, message);
    CatalogueFixture f;
    f.product(fields);
    f.prompter.expectWarn(message);
    QVERIFY(!f.products.save());
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
    // A refused save writes neither a catalogue row nor a stock row.
    QCOMPARE(f.table(QStringLiteral("select count(*) from x_spmcb")), QStringLiteral("0"));
    QCOMPARE(f.table(QStringLiteral("select count(*) from x_jxcb")), QStringLiteral("0"));
    // The batch field keeps its text after the refusal.
    QCOMPARE(f.edit("edProductBatch")->text(), fields[2]);
}

void TestCatalogue::productSave()
{
    CatalogueFixture f;
    // The sale price is empty and becomes 0.0. Maker and production date are also empty.
    f.product({ QStringLiteral("医用纱布"), QStringLiteral("10cm"), QStringLiteral("B1"), QStringLiteral("2027-01-01"),
        QStringLiteral("械准1"), QString(), QString(), QString(), QStringLiteral("2.5") });
    // Unlike parties, typed initials are not stored here: the saved row has "yysb", made from the
    // name.
    f.edit("edProductInitials")->setText(QStringLiteral("hand"));
    f.edit("edProductUnit")->setText(QStringLiteral("包"));
    QVERIFY(f.products.save());
    // The save also creates a stock row with zero quantity and amount, carrying the unit.
    QCOMPARE(f.allProducts(), QStringLiteral("医用纱布|yysb|10cm|包|0.0|2.5|B1|2027-01-01|械准1||"));
    QCOMPARE(
        f.table(QStringLiteral("select spmc, sl, je, dw from x_jxcb"), QStringLiteral("")), QStringLiteral("医用纱布0.00.0包"));
    // Purchase price, manufacturer and production date stay; the rest are emptied.
    QCOMPARE(f.edit("edPurchasePrice")->text(), QStringLiteral("2.5"));
    QVERIFY(f.edit("edProductName")->text().isEmpty() && f.edit("edSalePrice")->text().isEmpty());
    // The shown catalogue list now holds the new batch.
    QCOMPARE(f.t.dm().qsp->count(), 1);
    // A second batch differing only in the empty manufacturer is another batch.
    f.product({ QStringLiteral("医用纱布"), QStringLiteral("10cm"), QStringLiteral("B1"), QStringLiteral("2027-01-01"),
        QStringLiteral("械准1"), QStringLiteral("稳健"), QString(), QStringLiteral("4"), QString() });
    QVERIFY(f.products.save());
    QCOMPARE(f.table(QStringLiteral("select count(*) from x_jxcb")), QStringLiteral("2"));
    // clearFields empties every line edit of the product list, including those that save keeps.
    f.products.clearFields();
    for (QLineEdit *e : f.products.findChildren<QLineEdit *>())
        QVERIFY2(e->text().isEmpty(), qPrintable(e->objectName()));
}

void TestCatalogue::productBeforeItsFirstPurchase_data()
{
    // Both ways into the catalogue are run with both options off and on, and every case must give
    // the same rows.
    QTest::addColumn<bool>("imported"); // "导入数据" of a sheet, or "保存"
    QTest::addColumn<bool>("batchRequired"); // the option "批号和有效期必须填写"
    QTest::addColumn<bool>("gspControl");
    QTest::newRow("保存") << false << false << false;
    QTest::newRow("保存, both options on") << false << true << true;
    QTest::newRow("导入数据") << true << false << false;
    QTest::newRow("导入数据, both options on") << true << true << true;
}

void TestCatalogue::productBeforeItsFirstPurchase()
{
    QFETCH(bool, imported);
    QFETCH(bool, batchRequired);
    QFETCH(bool, gspControl);
    CatalogueFixture f;
    // The options bind the lines of bills, not the catalogue.
    f.global.strphbt = batchRequired ? QStringLiteral("Y") : QStringLiteral("N");
    f.global.strgspkz = gspControl ? QStringLiteral("Y") : QStringLiteral("N");
    if (imported) {
        // A GBK file with CRLF line ends and a title row. Batch and expiry are left empty in both
        // rows.
        const QString file = f.t.dir() + QStringLiteral("/catalogue.csv");
        QFile csv(file);
        QVERIFY(csv.open(QIODevice::WriteOnly));
        csv.write(Gbk::encode(
            QStringLiteral("商品名称,拼音助记符,商品规格,单位,销售单价,进货单价,生产批号,有效期,批准文号,生产厂家,生产日期\r\n"
                           "医用纱布,,10cm,包,3,2,,,械准1,稳健,\r\n"
                           "医用口罩,,17cm,只,0.5,0.3,,,械准2,振德,\r\n")));
        csv.close();
        f.files.name = file;
        // The expected summary reports two added and none updated.
        f.prompter.expectInfo(QStringLiteral("导入完成：新增2条，更新0条。"));
        QVERIFY(f.products.importFile());
    } else {
        // The same two products are saved through the page's fields, with batch and expiry empty
        // and units set one by one.
        for (const QStringList &p : { QStringList { QStringLiteral("医用纱布"), QStringLiteral("10cm"), QString(), QString(),
                                          QStringLiteral("械准1"), QStringLiteral("稳健"), QString(), QStringLiteral("3"),
                                          QStringLiteral("2") },
                 QStringList { QStringLiteral("医用口罩"), QStringLiteral("17cm"), QString(), QString(), QStringLiteral("械准2"),
                     QStringLiteral("振德"), QString(), QStringLiteral("0.5"), QStringLiteral("0.3") } }) {
            f.product(p);
            if (p[0] == QStringLiteral("医用纱布"))
                f.edit("edProductUnit")->setText(QStringLiteral("包"));
            else
                f.edit("edProductUnit")->setText(QStringLiteral("只"));
            QVERIFY(f.products.save());
        }
    }
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
    // Both paths give identical rows. Initials come from the names, and batch and expiry stay
    // empty.
    QCOMPARE(f.allProducts(),
        QStringLiteral("医用纱布|yysb|10cm|包|3.0|2.0|||械准1|稳健|;医用口罩|yykz|17cm|只|0.5|0.3|||械准2|振德|"));
    // Ordered by spec, "10cm" comes before "17cm". Each product gets one stock row with zero
    // quantity, even with both options on.
    QCOMPARE(f.table(QStringLiteral("select spmc, ph, yxrq, sl from x_jxcb order by xhgg"), QStringLiteral("|")),
        QStringLiteral("医用纱布|||0.0;医用口罩|||0.0"));
}

void TestCatalogue::productPricesAreNumbers_data()
{
    // In the edit dialog, Edit7 is the purchase price and Edit6 the sale price;
    // productModifyCarriesTheKey shows them as "12.5/3" for dj 12.5 and jhdj 3.
    QTest::addColumn<bool>("inDialog"); // the page's fields, or "修改"
    QTest::addColumn<QString>("field");
    QTest::newRow("page, purchase price") << false << "edPurchasePrice";
    QTest::newRow("page, sale price") << false << "edSalePrice";
    QTest::newRow("修改, purchase price") << true << "Edit7";
    QTest::newRow("修改, sale price") << true << "Edit6";
}

void TestCatalogue::productPricesAreNumbers()
{
    QFETCH(bool, inDialog);
    QFETCH(QString, field);
    CatalogueFixture f;
    const QStringList batch { QStringLiteral("医用棉签"), QStringLiteral("包"), QStringLiteral("M1"), QStringLiteral("2027-01-01"),
        QStringLiteral("械准1"), QString(), QString(), QStringLiteral("3"), QStringLiteral("2") };
    // The dialog case first saves a batch, so there is a row to select and modify.
    if (inDialog) {
        f.product(batch);
        QVERIFY(f.products.save());
    }
    // Snapshot of the catalogue before the bad price: empty for the page case, the saved batch for
    // the dialog case.
    const QString before = f.allProducts();
    // Typed letters are not taken; a text that is no number (pasted, say) is refused, nothing saved.
    auto spoil = [&field](QWidget &w) {
        auto *price = w.findChild<QLineEdit *>(field);
        price->clear();
        price->setFocus();
        // Typed keys pass through the field's input check, so "a1b.5c" leaves "1.5". setText on
        // the next line bypasses that check, as QLineEdit does not validate text set in code.
        QTest::keyClicks(price, QStringLiteral("a1b.5c"));
        QCOMPARE(price->text(), QStringLiteral("1.5"));
        price->setText(QStringLiteral("abc"));
    };
    f.prompter.expectWarn(QStringLiteral("'abc' is not a valid floating point value"));
    if (inDialog) {
        f.products.grid()->selectRow(0);
        f.dialogs.handlers.insert(QStringLiteral("ProductModifyDialog"), [&spoil](QDialog &d) {
            spoil(d);
            d.accept();
        });
        // The dialog is accepted with "abc", but the warning must come and nothing may be written.
        f.products.modify();
    } else {
        f.product(batch);
        spoil(f.page);
        QVERIFY(!f.products.save());
    }
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
    QCOMPARE(f.allProducts(), before);
}

void TestCatalogue::productResaveKeepsStock()
{
    CatalogueFixture f;
    const QStringList batch { QStringLiteral("口罩"), QStringLiteral("平面"), QStringLiteral("K1"), QStringLiteral("2027-05-01"),
        QStringLiteral("械准2"), QStringLiteral("稳健"), QStringLiteral("2025-05-01"), QStringLiteral("1"),
        QStringLiteral("0.5") };
    f.product(batch);
    QVERIFY(f.products.save());
    // Gives the stock row a quantity and amount, so a resave that lost them would show.
    QVERIFY(f.t.exec(QStringLiteral("update x_jxcb set sl=40, je=20")));
    const QString firstIid = f.table(QStringLiteral("select iid from x_spmcb"));
    // The same batch key is saved again with a new price, unit and dosage form.
    f.product(batch);
    f.edit("edSalePrice")->setText(QStringLiteral("1.2"));
    f.edit("edProductUnit")->setText(QStringLiteral("箱"));
    f.edit("edProductForm")->setText(QStringLiteral("片剂"));
    QVERIFY(f.products.save());
    // One stock row keeps its 40 and 20.
    QCOMPARE(f.table(QStringLiteral("select count(*), sum(sl), sum(je) from x_jxcb")), QStringLiteral("1/40.0/20.0"));
    // The stock row takes the catalogue's unit and dosage form with the quantity kept.
    QCOMPARE(f.table(QStringLiteral("select dw, jx from x_jxcb")), QStringLiteral("箱/片剂"));
    QCOMPARE(f.table(QStringLiteral("select dw, jx from x_spmcb")), QStringLiteral("箱/片剂"));
    QCOMPARE(f.table(QStringLiteral("select count(*), max(dj) from x_spmcb")), QStringLiteral("1/1.2"));
    // The catalogue still has one row, but its iid differs: a resave replaces the catalogue row
    // and does not update it in place.
    QVERIFY(f.table(QStringLiteral("select iid from x_spmcb")) != firstIid);
}

void TestCatalogue::productModifyCarriesTheKey()
{
    CatalogueFixture f;
    // Two batches sharing spec, expiry, approval and maker, each with a stock row. Only 甲 A1 is
    // named by a bill line in x_djmxb.
    QVERIFY(f.t.exec(QStringLiteral("insert into x_spmcb (spmc, xhgg, ph, yxrq, pzwj, sccj, scrq, dw, dj, jhdj) values "
                                    "('甲', 'S', 'A1', '2027-01-01', 'P', 'M', '', '盒', 12.5, 3), "
                                    "('乙', 'S', 'B1', '2027-01-01', 'P', 'M', '', '盒', 1, 1)")));
    QVERIFY(f.t.exec(QStringLiteral("insert into x_jxcb (spmc, xhgg, ph, yxrq, pzwj, sccj, scrq, dw, sl, je) values "
                                    "('甲', 'S', 'A1', '2027-01-01', 'P', 'M', '', '盒', 7, 21), "
                                    "('乙', 'S', 'B1', '2027-01-01', 'P', 'M', '', '盒', 9, 9)")));
    QVERIFY(f.t.exec(QStringLiteral("insert into x_djmxb (djh, spmc, xhgg, ph, yxrq, zl, sccj, scrq, sl) values "
                                    "('R1', '甲', 'S', 'A1', '2027-01-01', 'P', 'M', '', 7)")));
    f.products.reload();
    f.products.grid()->selectRow(0);
    QString shownPrices;
    // The handler records the prices the dialog shows, then renames the product, moves it to batch
    // A2 and empties the sale price. It stays installed for both modify calls that follow.
    f.dialogs.handlers.insert(QStringLiteral("ProductModifyDialog"), [&shownPrices](QDialog &d) {
        auto field = [&d](const char *name) { return d.findChild<QLineEdit *>(QLatin1String(name)); };
        shownPrices = field("Edit6")->text() + QLatin1Char('/') + field("Edit7")->text();
        field("Edit1")->setText(QStringLiteral("甲乙"));
        field("Edit3")->setText(QStringLiteral("A2"));
        field("Edit6")->setText(QString());
        d.accept();
    });
    // A batch a saved bill names keeps its key: the bill's reversal must find it.
    f.prompter.expectWarn(QStringLiteral("该批号已有单据，不能修改批号等关键信息，请新增一个批号。"));
    f.products.modify();
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
    // The refused edit leaves the stock row as 甲, A1, 7.
    QCOMPARE(f.table(QStringLiteral("select spmc, ph, sl from x_jxcb where spmc like '甲%'"), QStringLiteral("")),
        QStringLiteral("甲A17.0"));
    // Without bills of it, the new key is carried into its stock row.
    QVERIFY(f.t.exec(QStringLiteral("delete from x_djmxb")));
    // With the bill line deleted, the same handler runs again and the edit goes through.
    f.products.modify();
    QCOMPARE(shownPrices, QStringLiteral("12.5/3"));
    // The stock row takes the new name and batch while keeping quantity 7 and amount 21.
    QCOMPARE(f.table(QStringLiteral("select spmc, ph, sl, je from x_jxcb where spmc like '甲%'"), QStringLiteral("")),
        QStringLiteral("甲乙A27.021.0"));
    // The initials are recomputed from 甲乙 as "jy". The emptied sale price is stored as 0.0, and
    // the purchase price and unit are kept.
    QCOMPARE(f.table(QStringLiteral("select pyzjh, dj, jhdj, dw from x_spmcb where ph='A2'")), QStringLiteral("jy/0.0/3.0/盒"));
    // The cursor is back on the edited row.
    QCOMPARE(f.products.grid()->currentIndex().row(), 0);
    // A price that is not a number: said, nothing written.
    f.dialogs.handlers.insert(QStringLiteral("ProductModifyDialog"), [](QDialog &d) {
        // The batch is moved to A3 together with a bad purchase price, so the refusal can be
        // checked to also keep the batch unchanged.
        d.findChild<QLineEdit *>(QStringLiteral("Edit3"))->setText(QStringLiteral("A3"));
        d.findChild<QLineEdit *>(QStringLiteral("Edit7"))->setText(QStringLiteral("abc"));
        d.accept();
    });
    f.prompter.expectWarn(QStringLiteral("'abc' is not a valid floating point value"));
    f.products.modify();
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
    // The A2 stock row still exists, so nothing was written.
    QCOMPARE(f.table(QStringLiteral("select count(*) from x_jxcb where ph='A2'")), QStringLiteral("1"));
}

void TestCatalogue::productModifyOntoAnotherBatchIsRefused()
{
    CatalogueFixture f;
    for (const char *ph : { "A1", "B1" }) {
        // Five values only: maker, production date and both prices are cleared by value(). The two
        // batches differ only in A1 and B1.
        f.product({ QStringLiteral("甲"), QStringLiteral("S"), QLatin1String(ph), QStringLiteral("2027"), QStringLiteral("P") });
        QVERIFY(f.products.save());
    }
    // Different quantities per batch make any swap or merge of stock rows visible in the snapshot.
    QVERIFY(f.t.exec(QStringLiteral("update x_jxcb set sl = case ph when 'A1' then 5 else 6 end")));
    const QString before
        = f.allProducts() + f.table(QStringLiteral("select ph, sl from x_jxcb"), QStringLiteral(""), QStringLiteral(","));
    f.products.grid()->selectRow(0);
    f.dialogs.handlers.insert(QStringLiteral("ProductModifyDialog"), [](QDialog &d) {
        // Moving A1 onto the existing B1 key must be refused before anything is written.
        d.findChild<QLineEdit *>(QStringLiteral("Edit3"))->setText(QStringLiteral("B1"));
        d.accept();
    });
    f.prompter.expectWarn(QStringLiteral("该商品批次已存在，不能修改！"));
    f.products.modify();
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
    QCOMPARE(
        f.allProducts() + f.table(QStringLiteral("select ph, sl from x_jxcb"), QStringLiteral(""), QStringLiteral(",")), before);
    // The same key kept (only a price changed) is no conflict.
    f.dialogs.handlers.insert(QStringLiteral("ProductModifyDialog"), [](QDialog &d) {
        // The batch stays A1 and only the sale price changes, so the key check passes and dj
        // becomes 8.0.
        d.findChild<QLineEdit *>(QStringLiteral("Edit6"))->setText(QStringLiteral("8"));
        d.accept();
    });
    f.products.modify();
    QCOMPARE(f.table(QStringLiteral("select dj from x_spmcb where ph='A1'")), QStringLiteral("8.0"));
}

void TestCatalogue::productSearchClearAndRemove()
{
    CatalogueFixture f;
    // Three batches; 口罩 has no stock row. This shows that removal deletes the stock row of the
    // batch removed.
    QVERIFY(
        f.t.exec(QStringLiteral("insert into x_spmcb (spmc, xhgg, ph) values ('医用纱布', '10cm', '1'), ('纱布块', '5cm', '2'), "
                                "('口罩', '10cm', '3')")));
    QVERIFY(
        f.t.exec(QStringLiteral("insert into x_jxcb (spmc, xhgg, ph) values ('医用纱布', '10cm', '1'), ('纱布块', '5cm', '2')")));
    f.searchWith(QStringLiteral("ProductSearchDialog"), QStringLiteral("纱布"), QString());
    f.products.search();
    QCOMPARE(f.column(*f.t.dm().qsp, QStringLiteral("spmc")), QStringLiteral("医用纱布,纱布块"));
    // Here the second field matches inside the spec ("0c" in "10cm"), unlike the party phone,
    // which must match from its start. 纱布块 with 5cm drops out.
    f.searchWith(QStringLiteral("ProductSearchDialog"), QStringLiteral("纱布"), QStringLiteral("0c"));
    f.products.search();
    QCOMPARE(f.column(*f.t.dm().qsp, QStringLiteral("spmc")), QStringLiteral("医用纱布"));
    // Double click copies the row into the fields.
    f.products.loadCurrent();
    QCOMPARE(f.edit("edProductSpec")->text(), QStringLiteral("10cm"));
    // No price was inserted for this row, and the sale price field shows "0".
    QCOMPARE(f.edit("edSalePrice")->text(), QStringLiteral("0"));
    // "删除" asks, then removes the batch and its stock row; the search stays.
    f.prompter.expectAsk(QStringLiteral("您确定要删除你选择的这条记录吗？"), true);
    // After the removal the search is run again, so the list that matched only 医用纱布 is now empty.
    QVERIFY(f.products.remove());
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
    QCOMPARE(
        f.table(QStringLiteral("select spmc from x_jxcb"), QStringLiteral("/"), QStringLiteral(",")), QStringLiteral("纱布块"));
    QCOMPARE(f.t.dm().qsp->rowCount(), 0);
    f.searchWith(QStringLiteral("ProductSearchDialog"), QStringLiteral("没有"), QString());
    // The product list's not-found message differs from the party list's.
    f.prompter.expectInfo(QStringLiteral("没有您需要查询的数据！"));
    f.products.search();
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
}

void TestCatalogue::makerLookup()
{
    CatalogueFixture f;
    // Two makers start with 振 and one has initials beginning with WJ, giving the no-match,
    // one-match and several-match cases.
    QVERIFY(f.t.exec(
        QStringLiteral("insert into x_sccjb (sccj, pyzjh) values ('稳健医疗', 'WJYL'), ('振德医疗', 'ZDYL'), ('振华', 'ZH')")));
    // The page is shown and activated so the focus move after a lookup is real and can be checked.
    f.page.show();
    QVERIFY(QTest::qWaitForWindowActive(&f.page));
    QLineEdit *maker = f.edit("edProductMaker");
    // None: the text stays; one (by initials): its full name; the focus goes on.
    maker->setText(QStringLiteral("无此厂"));
    // The button click and the direct lookUpMaker call lead to the same lookup.
    f.button("btnLookUpMaker")->click();
    QCOMPARE(maker->text(), QStringLiteral("无此厂"));
    QCOMPARE(QApplication::focusWidget(), f.edit("edProductionDate"));
    // Lower-case "wj" finds WJYL, so initials are matched without regard to case.
    maker->setText(QStringLiteral("wj"));
    f.products.lookUpMaker();
    QCOMPARE(maker->text(), QStringLiteral("稳健医疗"));
    // Several: the picker; its chosen row, or nothing on cancel.
    maker->setText(QStringLiteral("振"));
    f.dialogs.handlers.insert(QStringLiteral("MakerPicker"), [](QDialog &d) { d.reject(); });
    f.products.lookUpMaker();
    QCOMPARE(maker->text(), QStringLiteral("振"));
    f.dialogs.handlers.insert(QStringLiteral("MakerPicker"), [](QDialog &d) {
        // The handler assumes the picker is a PickerDialog. It picks row 1, which is 振华 in the
        // picker's order.
        static_cast<PickerDialog &>(d).grid()->selectRow(1);
        static_cast<PickerDialog &>(d).confirm();
    });
    f.products.lookUpMaker();
    QCOMPARE(maker->text(), QStringLiteral("振华"));
}

void TestCatalogue::importOwnExportRoundTrip()
{
    CatalogueFixture f;
    // The data includes an empty phone, an address with a comma and a supplier, so the export has
    // to keep all of them.
    QVERIFY(
        f.t.exec(QStringLiteral("insert into x_khmcb (khmc, pyzjh, khdh, khdz, bz) values "
                                "('华东医药', 'HDYY', '13800000000', '杭州', '客户'), ('康健', 'kj', '', '宁波, 江东', '客户'), "
                                "('稳健', 'WJ', '0755', '', '供应商')")));
    // An empty unit and maker, and an expiry of only a year, must also survive the round trip.
    QVERIFY(f.t.exec(
        QStringLiteral("insert into x_spmcb (spmc, pyzjh, xhgg, dw, dj, jhdj, ph, yxrq, pzwj, sccj, scrq) values "
                       "('医用纱布', 'YYSB', '10cm', '包', 12.5, 3, '210501', '2027-05-01', '械准1', '稳健', '2025-01-01'), "
                       "('口罩', 'KZ', '平面', '', 0.35, 0, 'K1', '2027', '械准2', '', '')")));
    const QString parties = f.allParties();
    const QString products = f.allProducts();
    const QString dir = f.t.dir();
    // Export both lists (customers, then suppliers into a second file).
    f.parties.reload();
    f.files.name = dir + QStringLiteral("/customers.xls");
    f.prompter.expectInfo(QStringLiteral("数据导出完毕！\n文件：") + f.files.name);
    f.button("btnExportParties")->click();
    f.page.findChild<QRadioButton *>(QStringLiteral("rbSupplier"))->setChecked(true);
    f.files.name = dir + QStringLiteral("/suppliers.xls");
    f.prompter.expectInfo(QStringLiteral("数据导出完毕！\n文件：") + f.files.name);
    f.button("btnExportParties")->click();
    f.products.reload();
    f.files.name = dir + QStringLiteral("/products.xls");
    f.prompter.expectInfo(QStringLiteral("数据导出完毕！\n文件：") + f.files.name);
    f.button("btnExportProducts")->click();
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));

    // Only the lists are emptied; x_jxcb had no rows in this test, so the stock count after import
    // shows rows made by the import.
    QVERIFY(f.t.exec(QStringLiteral("delete from x_khmcb")));
    QVERIFY(f.t.exec(QStringLiteral("delete from x_spmcb")));
    // Customer is chosen for both party imports. The supplier row still comes back as a supplier,
    // so the kind comes from the file's column.
    f.page.findChild<QRadioButton *>(QStringLiteral("rbCustomer"))->setChecked(true);
    f.files.name = dir + QStringLiteral("/customers.xls");
    f.prompter.expectInfo(QStringLiteral("导入完成：新增2条，更新0条。"));
    QVERIFY(f.parties.importFile());
    f.files.name = dir + QStringLiteral("/suppliers.xls");
    f.prompter.expectInfo(QStringLiteral("导入完成：新增1条，更新0条。"));
    QVERIFY(f.parties.importFile());
    f.files.name = dir + QStringLiteral("/products.xls");
    f.prompter.expectInfo(QStringLiteral("导入完成：新增2条，更新0条。"));
    QVERIFY(f.products.importFile());
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
    QCOMPARE(f.allParties(), parties);
    QCOMPARE(f.allProducts(), products);
    // Importing the products created one stock row for each.
    QCOMPARE(f.table(QStringLiteral("select count(*) from x_jxcb")), QStringLiteral("2"));
    QCOMPARE(f.t.dm().qsp->count(), 2);
    // Importing the same file again updates instead of adding.
    f.prompter.expectInfo(QStringLiteral("导入完成：新增0条，更新2条。"));
    QVERIFY(f.products.importFile());
    QCOMPARE(f.table(QStringLiteral("select count(*) from x_jxcb")), QStringLiteral("2"));
}

// The exports of both lists carry the qualification columns after the list's
// own, the page's grid keeps its columns, and the files bring them back.
void TestCatalogue::exportCarriesQualificationColumns()
{
    CatalogueFixture f;
    // Only 华东医药 gets a qualification row, so the export's filler for a party without one can be
    // checked on 康健.
    QVERIFY(f.t.exec(QStringLiteral("insert into x_khmcb (khmc, pyzjh, khdh, khdz, bz) values "
                                    "('华东医药', 'HDYY', '13800000000', '杭州', '客户'), ('康健', 'kj', '', '', '客户')")));
    QVERIFY(f.t.exec(QStringLiteral("insert into x_dwzz (khmc, bz, xydm, yyzzyxq, jyxkz, jyxkzyxq, jyfw, jylb, zllxr, zldh, shzt) "
                                    "values ('华东医药', '客户', '913301', '长期', '浙械经营许1号', '2027-05-31', '第II类', 'II', "
                                    "'王芳', '0571-1', '已审核')")));
    QVERIFY(f.t.exec(
        QStringLiteral("insert into x_spmcb (spmc, pyzjh, xhgg, dw, dj, jhdj, ph, yxrq, pzwj, sccj, scrq) values "
                       "('医用纱布', 'YYSB', '10cm', '包', 12.5, 3, '210501', '2027-05-01', '械准1', '稳健', '2025-01-01')")));
    QVERIFY(f.t.exec(QStringLiteral("insert into x_cpzz (spmc, xhgg, zczh, zczyxq, gllb, ccyq, shzt) values "
                                    "('医用纱布', '10cm', '浙械注准1', '2028-01-31', 'II', '常温', '已审核')")));
    const QString dir = f.t.dir();
    auto *partyGrid = f.page.findChild<QTableView *>(QStringLiteral("DBGrid1"));
    auto *productGrid = f.page.findChild<QTableView *>(QStringLiteral("DBGrid2"));
    f.parties.reload();
    f.products.reload();
    const QStringList partyTitles = gridTitles(partyGrid);
    const QStringList productTitles = gridTitles(productGrid);
    // The grid shows five party columns; the qualification columns exist only in the exported
    // file.
    QCOMPARE(partyTitles.size(), 5);
    f.files.name = dir + QStringLiteral("/customers.xls");
    f.prompter.expectInfo(QStringLiteral("数据导出完毕！\n文件：") + f.files.name);
    f.button("btnExportParties")->click();
    f.files.name = dir + QStringLiteral("/products.xls");
    f.prompter.expectInfo(QStringLiteral("数据导出完毕！\n文件：") + f.files.name);
    f.button("btnExportProducts")->click();
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
    // Exporting must not add the qualification columns to the page's grids.
    QCOMPARE(gridTitles(partyGrid), partyTitles);
    QCOMPARE(gridTitles(productGrid), productTitles);

    const Worksheet parties = WorksheetReader::read(dir + QStringLiteral("/customers.xls"));
    // A title row plus the two parties.
    QCOMPARE(parties.rows.size(), 3);
    const QStringList partyQualification { "统一社会信用代码", "营业执照有效期", "经营许可证号", "经营许可证有效期", "备案凭证号",
        "执业许可证号", "执业许可证有效期", "经营范围", "经营类别", "质量联系人", "质量联系电话", "首营状态" };
    QCOMPARE(parties.rows.at(0).cells, partyTitles + partyQualification);
    // From the sixth cell on come the twelve qualification values. The three qualifications not
    // inserted show as the empty runs in "2027-05-31////第II类".
    QCOMPARE(parties.rows.at(1).cells.mid(5).join(QLatin1Char('/')),
        QStringLiteral("913301/长期/浙械经营许1号/2027-05-31////第II类/II/王芳/0571-1/已审核"));
    QCOMPARE(parties.rows.at(2).cells.value(0), QStringLiteral("康健"));
    // Cell 16 is the last of the 5 + 12 columns. A party without a qualification row exports the
    // status 待审核.
    QCOMPARE(parties.rows.at(2).cells.value(16), QStringLiteral("待审核"));
    const Worksheet products = WorksheetReader::read(dir + QStringLiteral("/products.xls"));
    QCOMPARE(products.rows.size(), 2);
    const QStringList productQualification { "注册证号", "注册证有效期", "管理类别", "储运条件", "首营状态" };
    QCOMPARE(products.rows.at(0).cells, productTitles + productQualification);
    QCOMPARE(products.rows.at(1).cells.mid(productTitles.size()).join(QLatin1Char('/')),
        QStringLiteral("浙械注准1/2028-01-31/II/常温/已审核"));

    // Imported back into an empty book, the qualifications come back with their lists.
    for (const char *table : { "x_khmcb", "x_dwzz", "x_spmcb", "x_cpzz" })
        QVERIFY(f.t.exec(QStringLiteral("delete from ") + QLatin1String(table)));
    f.files.name = dir + QStringLiteral("/customers.xls");
    f.prompter.expectInfo(QStringLiteral("导入完成：新增2条，更新0条。"));
    QVERIFY(f.parties.importFile());
    f.files.name = dir + QStringLiteral("/products.xls");
    f.prompter.expectInfo(QStringLiteral("导入完成：新增1条，更新0条。"));
    QVERIFY(f.products.importFile());
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
    QCOMPARE(f.table(QStringLiteral("select khmc, xydm, yyzzyxq, jyxkz, jyxkzyxq, jyfw, jylb, zllxr, zldh, shzt from x_dwzz")),
        QStringLiteral("华东医药/913301/长期/浙械经营许1号/2027-05-31/第II类/II/王芳/0571-1/已审核"));
    QCOMPARE(f.table(QStringLiteral("select spmc, xhgg, zczh, zczyxq, gllb, ccyq, shzt from x_cpzz")),
        QStringLiteral("医用纱布/10cm/浙械注准1/2028-01-31/II/常温/已审核"));
}

void TestCatalogue::guardedBatchKeepsItsKey_data()
{
    // A batch guard may need two statements joined by "; ", as the expiry case does, so that it
    // reaches both the catalogue and the stock row.
    QTest::addColumn<QString>("guard"); // a statement that guards batch A1, or none
    QTest::addColumn<bool>("quality"); // the operator has "质量管理"
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("newBatch"); // the batch number the edit gives (A1: only the price changes)
    QTest::addColumn<QString>("refusal"); // empty: changed
    const QString locked = QStringLiteral("insert into x_zlsd (spmc, xhgg, ph, yy, zt) values ('甲', 'S', 'A1', '质量问题', '锁定')");
    // Both copies of the batch get a past expiry, which makes it count as expired.
    const QString expired = QStringLiteral("update x_spmcb set yxrq='2020-01-31'; update x_jxcb set yxrq='2020-01-31'");
    // Copies the batch's key from the stock row into x_bksl with 3 pieces awaiting acceptance.
    const QString held = QStringLiteral("insert into x_bksl (spmc, xhgg, ph, yxrq, pzwj, sccj, scrq, lb, sl) "
                                        "select spmc, xhgg, ph, yxrq, pzwj, sccj, scrq, '待验收', 3 from x_jxcb");
    const QString onlyQuality = QStringLiteral("批号A1%1，只有“质量管理”权限的职员说明原因后才能修改名称、规格、批号或有效期。");
    // An empty refusal means the edit must succeed. The clerk rows get the message for their
    // guard, filled into onlyQuality.
    QTest::newRow("plain batch renamed") << QString() << false << QString() << "A2" << QString();
    QTest::newRow("locked, clerk") << locked << false << QString() << "A2" << onlyQuality.arg(QStringLiteral("已锁定"));
    QTest::newRow("expired, clerk") << expired << false << QString() << "A2" << onlyQuality.arg(QStringLiteral("已过期"));
    QTest::newRow("held, clerk") << held << false << QString() << "A2"
                                 << onlyQuality.arg(QStringLiteral("有待验收或不合格的数量"));
    QTest::newRow("locked, quality without a reason") << locked << true << QString() << "A2"
                                                      << QStringLiteral("批号A1已锁定，修改名称、规格、批号或有效期须说明原因。");
    QTest::newRow("locked, quality with a reason") << locked << true << QStringLiteral("厂家更正批号") << "A2" << QString();
    // The batch stays A1, so only the price changes, and even a locked batch accepts that from a
    // clerk.
    QTest::newRow("locked, price only") << locked << false << QString() << "A1" << QString();
}

void TestCatalogue::guardedBatchKeepsItsKey()
{
    QFETCH(QString, guard);
    QFETCH(bool, quality);
    QFETCH(QString, reason);
    QFETCH(QString, newBatch);
    QFETCH(QString, refusal);
    // This test calls Catalogue::modify directly on a bare database, without the page or its
    // dialogs.
    TestDatabase t;
    QVERIFY(t.ok());
    TDemoDM &dm = t.dm();
    // The same batch A1 goes into both the catalogue and the stock table, with its key columns
    // equal.
    for (const char *table : { "x_spmcb", "x_jxcb" })
        QVERIFY(t.exec(QStringLiteral("insert into %1 (spmc, xhgg, ph, yxrq, pzwj, sccj, scrq, dw) values "
                                      "('甲', 'S', 'A1', '2029-12-31', 'P', '厂', '2026-01-01', '盒')")
                           .arg(QLatin1String(table))));
    // SkipEmptyParts turns an empty guard into no statements, which gives the plain case.
    for (const QString &statement : guard.split(QStringLiteral("; "), Qt::SkipEmptyParts))
        QVERIFY(t.exec(statement));
    QVERIFY(t.exec(QStringLiteral("insert into zgxxb (zgxm, py, mm, bz) values ('李四', '006', 'x', '经手人')")));
    // The operator gets every right, minus Quality for the clerk rows, and then becomes the
    // current operator.
    QList<OperatorRights::Right> rights = OperatorRights::all();
    if (!quality)
        rights.removeAll(OperatorRights::Right::Quality);
    OperatorRights::set(dm, QStringLiteral("006"), rights);
    dm.setOperator(QStringLiteral("006"), QStringLiteral("李四"));
    const qint64 iid = t.scalar(QStringLiteral("select iid from x_spmcb")).toLongLong();
    // The key as stored before the edit; modify receives it next to the changed product.
    const BatchKey old = BatchKey::fromRecord(dm.statement(QStringLiteral("select * from x_spmcb")).records().first());
    // Only the batch varies between rows. The dj of 3.0 checked after success comes from this
    // record.
    const Catalogue::Product changed { QStringLiteral("甲"), QString(), QStringLiteral("S"), QStringLiteral("盒"), QStringLiteral("2"),
        QStringLiteral("3"), QString(), newBatch, old.yxrq, QStringLiteral("P"), QStringLiteral("厂"), QStringLiteral("2026-01-01"), QString() };
    const QString before = t.joined(QStringLiteral("select ph from x_spmcb")) + t.joined(QStringLiteral("select ph from x_jxcb"));
    // On refusal, the error message must match exactly and both tables must keep batch A1.
    if (!refusal.isEmpty()) {
        try {
            Catalogue::modify(dm, iid, old, changed, Udi::Taken::Refuse, reason);
            QFAIL("changed");
        } catch (const QuvoError &e) {
            QCOMPARE(e.message(), refusal);
        }
        QCOMPARE(t.joined(QStringLiteral("select ph from x_spmcb")) + t.joined(QStringLiteral("select ph from x_jxcb")), before);
        return;
    }
    QVERIFY(Catalogue::modify(dm, iid, old, changed, Udi::Taken::Refuse, reason) == Catalogue::Modified::Done);
    // On success the new batch is in both tables.
    QCOMPARE(t.joined(QStringLiteral("select ph, dj from x_spmcb")), newBatch + QStringLiteral("/3.0"));
    QCOMPARE(t.joined(QStringLiteral("select ph from x_jxcb")), newBatch);
    // A given reason is written into the newest x_czrz entry of that action.
    if (!reason.isEmpty())
        QVERIFY(t.scalar(QStringLiteral("select nr from x_czrz where dz='批次修改' order by xh desc")).contains(reason));
}

void TestCatalogue::importCountsTheRows()
{
    // Every row an import reports, the title row not counted.
    struct Rows : Progress {
        // Stays -1 unless setRange is called; `values` lists every reported position in order.
        qint64 maximum = -1;
        QList<qint64> values;
        void setRange(qint64 m) override { maximum = m; }
        void setValue(qint64 v) override { values << v; }
    };
    CatalogueFixture f;
    const auto product = [](int number, const QString &batch) {
        // Each row gets a distinct spec from its row number ("2cm", "3cm" and so on) and its own
        // batch, so all three are added.
        return WorksheetRow { number,
            { QStringLiteral("纱布"), QStringLiteral("sb"), QStringLiteral("%1cm").arg(number), QStringLiteral("卷"),
                QStringLiteral("3"), QStringLiteral("2"), batch, QStringLiteral("2027-01-01"), QStringLiteral("国械注准1"),
                QStringLiteral("厂家"), QStringLiteral("2025-01-01") } };
    };
    Worksheet sheet;
    sheet.columns = 11;
    // Row 1 is a title row with a single cell; the other three are data rows numbered 2 to 4.
    sheet.rows = { { 1, { QStringLiteral("商品名称") } }, product(2, QStringLiteral("B2")), product(3, QStringLiteral("B3")),
        product(4, QStringLiteral("B4")) };
    Rows progress;
    QCOMPARE(Imports::products(f.t.dm(), sheet, progress).added, 3);
    // The range counts the three data rows only. Positions start at 0 before the first row and
    // rise by one after each.
    QCOMPARE(progress.maximum, 3);
    QCOMPARE(progress.values, (QList<qint64> { 0, 1, 2, 3 }));
    // A row that stops the import (no specification): the count stops before it.
    sheet.rows[2].cells[2].clear();
    Rows stopped;
    QVERIFY_THROWS_EXCEPTION(WorksheetError, Imports::products(f.t.dm(), sheet, stopped));
    QCOMPARE(stopped.values, (QList<qint64> { 0, 1 }));
}

void TestCatalogue::importExcel97Workbook()
{
    CatalogueFixture f;
    const QString file = f.t.dir() + QStringLiteral("/excel97.xls");
    // A workbook as Excel 97-2003 saves it (BIFF8 in a compound file), made by xlwt.
    const QString script
        = QStringLiteral("import sys, xlwt\n"
                         "b = xlwt.Workbook(encoding='utf-8'); s = b.add_sheet('商品')\n"
                         "rows = "
                         "[['商品名称','拼音助记符','商品规格','单位','销售单价','进货单价','生产批号','有效期','批准文号','"
                         "生产厂家','生产日期'],\n"
                         "        ['一次性注射器','', '5ml', '支', 0.8, 0.45, 20250101, '2028-01-01', '械准3', '康德莱', ''],\n"
                         "        [], ['体温计', 'TWJ', '水银', '支', 6, 3.2, 'T9', '2029-12-31', '械准4', '', '2024-12-01']]\n"
                         "for r, row in enumerate(rows):\n"
                         "    for c, v in enumerate(row): s.write(r, c, v)\n"
                         "b.save(sys.argv[1])\n");
    QProcess p;
    // Requires python3 at this path with the xlwt module. A failure to start, or a run longer than
    // 30 s, fails the wait; a non-zero exit shows the script's stderr.
    p.start(QStringLiteral("/usr/bin/python3"), { QStringLiteral("-c"), script, file });
    QVERIFY(p.waitForFinished(30000));
    QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
    f.files.name = file;
    f.prompter.expectInfo(QStringLiteral("导入完成：新增2条，更新0条。"));
    QVERIFY(f.products.importFile());
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
    // The number batch reads back as "20250101", the empty row is skipped, 6 becomes "6.0", the
    // given "TWJ" is kept and empty initials are made from the name.
    QCOMPARE(f.allProducts(),
        QStringLiteral("一次性注射器|ycxzsq|5ml|支|0.8|0.45|20250101|2028-01-01|械准3|康德莱|;"
                       "体温计|TWJ|水银|支|6.0|3.2|T9|2029-12-31|械准4||2024-12-01"));
}

void TestCatalogue::importGbkCsv()
{
    CatalogueFixture f;
    const QString file = f.t.dir() + QStringLiteral("/parties.csv");
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    // A GBK file with CRLF line ends. A quoted address holds a comma, and the first row's kind is
    // empty.
    out.write(Gbk::encode(QStringLiteral("客户名称,拼音助记符,电话,地址,是否客户\r\n"
                                         "杭州康健大药房,,0571-88886666,\"杭州市西湖区文三路100号, 一楼\",\r\n"
                                         "振德医疗,ZD,0575,绍兴,供应商\r\n")));
    out.close();
    f.files.name = file;
    f.prompter.expectInfo(QStringLiteral("导入完成：新增2条，更新0条。"));
    QVERIFY(f.parties.importFile());
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
    // An empty kind takes the chosen one (客户); empty initials are made from the name.
    QCOMPARE(f.allParties(),
        QStringLiteral("杭州康健大药房|hzkjdyf|0571-88886666|杭州市西湖区文三路100号, 一楼|客户;振德医疗|ZD|0575|绍兴|供应商"));
    // After the import the shown list holds only the customer, the kind chosen on the page.
    QCOMPARE(f.column(*f.t.dm().qkh2, QStringLiteral("khmc")), QStringLiteral("杭州康健大药房"));
}

namespace {

// A BIFF2 sheet of text cells as this program's export writes one; without its
// end record when cut off.
QByteArray biff2Sheet(const QList<QStringList> &rows, bool whole)
{
    // Each record is a little-endian 16-bit id, then a little-endian 16-bit body length, then the
    // body.
    QByteArray out;
    auto record = [&out](quint16 id, const QByteArray &body) {
        out += char(id & 0xff);
        out += char(id >> 8);
        out += char(body.size() & 0xff);
        out += char(body.size() >> 8);
        out += body;
    };
    // The opening record is written once, before any cell.
    record(0x0009, QByteArray("\x05\x00\x10\x00", 4));
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < rows[r].size(); ++c) {
            const QByteArray text = Gbk::encode(rows[r][c]);
            QByteArray body;
            // Row and column each take one byte followed by a zero byte, and the text length takes
            // one byte. The layout fits only sheets under 256 rows and columns and GBK texts under
            // 256 bytes.
            body += char(r);
            body += char(0);
            body += char(c);
            body += char(0);
            body += QByteArray(3, '\0');
            body += char(text.size());
            record(0x0004, body + text);
        }
    }
    // Leaving out this final record with an empty body makes the "cut off" file that the import
    // must refuse.
    if (whole)
        record(0x000A, {});
    return out;
}

} // namespace

void TestCatalogue::importFailingRowWritesNothing_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("fileName");
    const QByteArray head = "商品名称,拼音助记符,商品规格,单位,销售单价,进货单价,生产批号,有效期,批准文号,生产厂家,生产日期\n";
    const QByteArray good = "纱布,,10cm,包,1,0.5,B1,2027,械准1,,\n";
    const QString csv = QStringLiteral("products.csv");
    // A good row comes before the bad one and another after it. The import must still write
    // nothing at all, not even the row before the error.
    QTest::newRow("price") << head + good + "口罩,,平面,,abc,,K1,2027,械准2,,\n" + good
                           << QStringLiteral("第3行：'abc' is not a valid floating point value\n没有导入任何数据。") << csv;
    QTest::newRow("name") << head + good + ",,平面,,1,,K1,2027,械准2,,\n"
                          << QStringLiteral("第3行：商品名称不能为空！\n没有导入任何数据。") << csv;
    // A file of only three columns is refused whatever its rows hold.
    QTest::newRow("columns") << QByteArray("纱布,,10cm\n")
                             << QStringLiteral("文件只有3列，导入需要11列（与“导出Excel”的列相同）。") << csv;
    QTest::newRow("empty") << head << QStringLiteral("文件中没有可导入的数据。") << csv;
    // Both files start with the "PK" signature; an empty message is passed for them and the shown
    // text is checked afterwards. The second carries a .csv name, so the check has to look at the
    // content and not the extension.
    QTest::newRow("binary") << QByteArray("PK\x03\x04\x00\x00", 6) << QString() << QStringLiteral("products.xlsx");
    QTest::newRow("a workbook named .csv") << QByteArray("PK\x03\x04\x14\x00\x06\x00", 8) << QString() << csv;
    const QString unpaired = QStringLiteral(
        "文件第%1行的引号（\"）没有配对，这一行以后的内容会被当成一个单元格。请改正这一行后再导入，没有导入任何数据。");
    QTest::newRow("a quote never closed") << head + good + "\"口罩,,平面,,1,,K1,2027,械准2,,\n" + good + good << unpaired.arg(3)
                                          << csv;
    QTest::newRow("a stray pair of quotes") << head + "\"纱布,,10cm,包,1,0.5,B1,2027,械准1,,\r\n" + good
            + "\"口罩\",,平面,,1,,K1,2027,械准2,,\n"
                                            << unpaired.arg(2) << csv;
    // One complete row of cells, but `whole` is false, so the end record is missing.
    QTest::newRow("a cut .xls") << biff2Sheet({ { QStringLiteral("纱布"), {}, QStringLiteral("10cm"), {}, QStringLiteral("1"),
                                                  QStringLiteral("0.5"), QStringLiteral("B1"), QStringLiteral("2027"),
                                                  QStringLiteral("械准1"), QStringLiteral("稳健"), QStringLiteral("2025") } },
        false) << QStringLiteral("工作表文件不完整（缺少结束标记，文件可能只复制了一部分），没有导入任何数据。")
                                << QStringLiteral("products.xls");
}

void TestCatalogue::importFailingRowWritesNothing()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    QFETCH(QString, fileName);
    CatalogueFixture f;
    // Files starting with "PK" get the extra check below on the warning that was shown.
    const bool binary = content.startsWith("PK");
    const QString file = f.t.dir() + QLatin1Char('/') + fileName;
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(content);
    out.close();
    f.files.name = file;
    f.prompter.expectWarn(message);
    QVERIFY(!f.products.importFile());
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
    if (binary)
        QVERIFY(f.prompter.shown().first().contains(QStringLiteral("不是能导入的工作表")));
    // Neither the catalogue nor the stock table received a row in any failing case.
    QCOMPARE(f.table(QStringLiteral("select count(*) from x_spmcb")), QStringLiteral("0"));
    QCOMPARE(f.table(QStringLiteral("select count(*) from x_jxcb")), QStringLiteral("0"));
}

void TestCatalogue::importSoundFilesOfOtherPrograms_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("names");
    const QByteArray gauze = "纱布,,10cm,包,1,0.5,B1,2027,械准1,,\n";
    const QByteArray mask = "口罩,,平面,只,0.5,0.3,K1,2027,械准2,,\n";
    // Without a title row, the first line is imported as data. The maker and production date at
    // the end are empty.
    QTest::newRow("no titles, the optional last columns empty") << gauze + mask << "products.csv"
                                                                << "纱布,口罩";
    // A title row worded differently from the export is still not imported as a product: only 纱布
    // is added.
    QTest::newRow("another program's titles")
        << QByteArray("名称,助记符,规格,单位,售价,进价,批号,有效期,批准文号,厂家,生产日期\n") + gauze << "products.csv"
        << "纱布";
    // The quoted name spans a line break, which stays part of the name; the second line starts no
    // new row.
    QTest::newRow("a quoted cell over two lines")
        << QByteArray("\"纱布\n大包\",,10cm,包,1,0.5,B1,2027,械准1,,\n") + mask << "products.csv"
        << "纱布\n大包,口罩";
    QTest::newRow(".xls, the optional last columns empty")
        << biff2Sheet({ { QStringLiteral("纱布"), {}, QStringLiteral("10cm"), {}, QStringLiteral("1"), QStringLiteral("0.5"),
                          QStringLiteral("B1"), QStringLiteral("2027"), QStringLiteral("械准1"), {}, {} } },
               true)
        << "products.xls"
        << "纱布";
}

void TestCatalogue::importSoundFilesOfOtherPrograms()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, fileName);
    QFETCH(QString, names);
    CatalogueFixture f;
    QFile out(f.t.dir() + QLatin1Char('/') + fileName);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(content);
    out.close();
    f.files.name = out.fileName();
    // The expected count is the number of names, one more than the commas: "纱布,口罩" gives 2. No
    // name here holds a comma.
    f.prompter.expectInfo(QStringLiteral("导入完成：新增%1条，更新0条。").arg(names.count(QLatin1Char(',')) + 1));
    QVERIFY(f.products.importFile());
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
    QCOMPARE(f.table(QStringLiteral("select spmc from x_spmcb order by iid"), QStringLiteral("/"), QStringLiteral(",")), names);
}

void TestCatalogue::newTraderStartsFromLastYearsSheet()
{
    // Suppliers and products from last year's sheets, one price corrected, the
    // product found again by its initials where bills are entered.
    CatalogueFixture f;
    // Writes UTF-8 and not GBK, and points the file double at the new file. A failing QVERIFY only
    // leaves the lambda.
    auto write = [&f](const char *name, const QString &text) {
        QFile out(f.t.dir() + QLatin1Char('/') + QLatin1String(name));
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(text.toUtf8());
        f.files.name = out.fileName();
    };
    // Supplier is chosen first, so the empty kind column gives two suppliers.
    f.page.findChild<QRadioButton *>(QStringLiteral("rbSupplier"))->setChecked(true);
    write("suppliers.csv",
        QStringLiteral("供应商名称,拼音助记符,电话,地址,是否客户\n稳健医疗,,0755-1,深圳,\n振德医疗,,0575-2,绍兴,\n"));
    f.prompter.expectInfo(QStringLiteral("导入完成：新增2条，更新0条。"));
    QVERIFY(f.parties.importFile());
    QCOMPARE(f.column(*f.t.dm().qkh2, QStringLiteral("bz")), QStringLiteral("供应商,供应商"));
    // A product file without a title row, with initials left empty for the import to fill.
    write("products.csv",
        QStringLiteral("医用纱布,,10cm,包,12.5,8,210501,2027-05-01,械准1,稳健医疗,2025-05-01\n"
                       "医用口罩,,平面,只,0.5,0.3,K1,2027-06-01,械准2,振德医疗,2025-06-01\n"));
    f.prompter.expectInfo(QStringLiteral("导入完成：新增2条，更新0条。"));
    QVERIFY(f.products.importFile());
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
    // Changes the sale price of row 0 (医用纱布) through the edit dialog.
    f.products.grid()->selectRow(0);
    f.dialogs.handlers.insert(QStringLiteral("ProductModifyDialog"), [](QDialog &d) {
        d.findChild<QLineEdit *>(QStringLiteral("Edit6"))->setText(QStringLiteral("13.2"));
        d.accept();
    });
    f.products.modify();
    // The bill-entry search finds the product by the initials made at import and shows the
    // corrected price.
    QCOMPARE(PickerQueries::findProducts(f.t.dm(), QStringLiteral("yysb")), 1);
    QCOMPARE(f.t.dm().qdcsp->text(0, QStringLiteral("spmc")), QStringLiteral("医用纱布"));
    QCOMPARE(f.t.dm().qdcsp->number(0, QStringLiteral("dj")), 13.2);
}

void TestCatalogue::nestedTransactions()
{
    // An operation's own transaction inside an import's: the inner commit waits
    // for the outer one, and the outer rollback takes the inner work with it.
    CatalogueFixture f;
    {
        // No commit is called on `outer`, so leaving the block undoes everything inside it,
        // including the work of save.
        Transaction outer(f.t.dm().db());
        Catalogue::Product p;
        p.name = QStringLiteral("甲");
        p.spec = p.batch = p.expiry = p.approval = QStringLiteral("x");
        Catalogue::save(f.t.dm(), p);
        // Inside the open transaction the stock row is already visible on the same connection.
        QCOMPARE(f.table(QStringLiteral("select count(*) from x_jxcb")), QStringLiteral("1"));
    }
    // After the outer scope ends, neither table keeps the saved batch.
    QCOMPARE(f.table(QStringLiteral("select count(*) from x_spmcb")), QStringLiteral("0"));
    QCOMPARE(f.table(QStringLiteral("select count(*) from x_jxcb")), QStringLiteral("0"));
}

void TestCatalogue::pageFitsTheScreen()
{
    // A maximised window on a 1366×768 screen leaves the page about 1340×620.
    CatalogueFixture f;
    f.page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.page));
    // Only when QUVO_SHOTS names a folder is sample data added and a picture of the page saved
    // there. The layout checks below run either way.
    if (const QString shots = qEnvironmentVariable("QUVO_SHOTS"); !shots.isEmpty()) {
        QVERIFY(f.t.exec(QStringLiteral("insert into x_khmcb (khmc, pyzjh, khdh, khdz, bz) values "
                                        "('杭州康健大药房', 'HZKJDYF', '0571-88886666', '杭州市西湖区文三路100号', '客户'), "
                                        "('宁波仁和医疗器械', 'NBRHYLQX', '0574-87654321', '宁波市海曙区', '客户')")));
        QVERIFY(f.t.exec(QStringLiteral(
            "insert into x_spmcb (spmc, pyzjh, xhgg, dw, dj, jhdj, ph, yxrq, pzwj, sccj, scrq) values "
            "('医用纱布', 'YYSB', '10cm×10cm', '包', 12.5, 8, '210501', '2027-05-01', '浙械注准2021', '稳健医疗', '2025-05-01'), "
            "('一次性注射器', 'YCXZSQ', '5ml', '支', 0.8, 0.45, '20250101', '2028-01-01', '国械注准2020', '康德莱', "
            "'2025-01-01')")));
        QVERIFY(f.t.exec(QStringLiteral("insert into x_cpbsb (cpbs, spmc, xhgg, pzwj, sccj) values "
                                        "('06901234567892', '医用纱布', '10cm×10cm', '浙械注准2021', '稳健医疗')")));
        f.page.pageShown();
        // The first batch in the fields, its product's device identifier with it.
        f.products.grid()->setCurrentIndex(f.t.dm().qsp->index(0, 0));
        f.products.loadCurrent();
        f.page.grab().save(QDir(shots).filePath(QStringLiteral("master-data.png")));
    }
    // Both the smallest size the layout asks for and the actual size must fit within 1340×620.
    QVERIFY(f.page.minimumSizeHint().width() <= 1340 && f.page.minimumSizeHint().height() <= 620);
    QCOMPARE(f.page.size(), QSize(1340, 620));
    const QRect page = f.page.rect();
    QList<QWidget *> shown;
    // Only visible line edits, push buttons and radio buttons are checked. Widgets inside a line
    // edit or a combo box are skipped, since they sit within their parent.
    for (QWidget *w : f.page.findChildren<QWidget *>()) {
        if (!w->isVisible()
            || !(qobject_cast<QLineEdit *>(w) || qobject_cast<QPushButton *>(w) || qobject_cast<QRadioButton *>(w)))
            continue;
        if (qobject_cast<QLineEdit *>(w->parentWidget()) || w->parentWidget()->inherits("QComboBox"))
            continue;
        const QRect r(w->mapTo(&f.page, QPoint(0, 0)), w->size());
        // Each widget must lie within the page, be at least as tall as its own minimum hint and at
        // least 40 px wide.
        QVERIFY2(page.contains(r), qPrintable(w->objectName()));
        QVERIFY2(r.height() >= w->minimumSizeHint().height() && r.width() >= 40, qPrintable(w->objectName()));
        // Each widget is compared with every one checked before it, so any overlapping pair is
        // reported by both object names.
        for (QWidget *o : shown) {
            const QRect other(o->mapTo(&f.page, QPoint(0, 0)), o->size());
            QVERIFY2(!r.intersects(other), qPrintable(w->objectName() + QLatin1Char('/') + o->objectName()));
        }
        shown << w;
    }
    // Every grid must stay at least 120 px tall.
    for (QTableView *grid : f.page.findChildren<QTableView *>())
        QVERIFY2(grid->height() >= 120, qPrintable(grid->objectName() + QStringLiteral(" %1").arg(grid->height())));
}

// Creates the application object that the widget tests need and runs every slot of TestCatalogue.
QTEST_MAIN(TestCatalogue)
#include "test_catalogue.moc"
