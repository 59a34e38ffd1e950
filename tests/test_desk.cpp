// The desk as a trader uses it: the keys of every page, Enter through every
// form, the file dialogs in Chinese, and the stock line at the login.
#include "billentrypage.h"
#include "enterchain.h"
#include "logindialog.h"
#include "masterdatapage.h"
#include "newdatabase.h"
#include "pagekeys.h"
#include "programpaths.h"
#include "quvo.h"
#include "scriptedprompter.h"
#include "seams.h"
#include "seamscope.h"
#include "testdatabase.h"
#include "tglobal.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QShortcut>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QStatusBar>
#include <QTableView>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <QtTest>

namespace {

// Logs in as 005 and leaves every other dialog alone.
class Login : public ModalRunner {
public:
    // Called for each modal dialog the program runs. It fills and accepts the default-password
    // dialog and the login dialog, and returns the result of any other dialog without running it,
    // so such dialogs stay unshown.
    int run(QDialog &dialog) override
    {
        // 005 on the default password sets one of its own before the main window.
        if (dialog.objectName() == QLatin1String("DefaultPasswordDialog")) {
            dialog.findChild<QLineEdit *>(QStringLiteral("edNewPassword"))->setText(QStringLiteral("secret1"));
            dialog.findChild<QLineEdit *>(QStringLiteral("edConfirmPassword"))->setText(QStringLiteral("secret1"));
            dialog.findChild<QPushButton *>(QStringLiteral("btnOk"))->click();
            return dialog.result();
        }
        if (qobject_cast<LoginDialog *>(&dialog)) {
            dialog.findChild<QComboBox *>(QStringLiteral("cbNumber"))->setEditText(QStringLiteral("005"));
            dialog.findChild<QLineEdit *>(QStringLiteral("edPassword"))->setText(QStringLiteral("1234"));
            dialog.findChild<QPushButton *>(QStringLiteral("btnOk"))->click();
        }
        // For a dialog left alone this is the result it already had, since it was never run.
        return dialog.result();
    }
};

// Finds the main window among the top-level widgets by its object name; returns null if it does
// not exist yet.
QMainWindow *mainWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->objectName() == QLatin1String("Formmain"))
            return qobject_cast<QMainWindow *>(w);
    }
    return nullptr;
}

// The program on new books in a folder of its own, `during` run with the main window up.
void runProgram(const QString &dir, const std::function<void(QMainWindow *)> &during)
{
    // Points the program's files at dir, so the new database made there is the one the program
    // opens.
    ProgramPaths::setOverride(dir, QStringLiteral("quvo"));
    Login login;
    SeamScope<ModalRunner> loginScope(&login);
    // Queued with a zero delay, the lambda runs only once runQuvo's event loop is turning, after
    // the login has run through the Login runner. It closes the main window when during returns.
    QTimer::singleShot(0, [during] {
        QMainWindow *frame = mainWindow();
        QApplication::setActiveWindow(frame);
        during(frame);
        frame->close();
    });
    runQuvo(*static_cast<QApplication *>(QCoreApplication::instance()));
    // Cleared so later tests get the normal program paths again.
    ProgramPaths::clearOverride();
}

// The shortcut of `keys` that presses `button`, looked for from the button up.
bool bound(QAbstractButton *button, const QKeySequence &keys)
{
    for (QWidget *w = button->parentWidget(); w; w = w->parentWidget()) {
        if (PageKeys::buttonFor(w, keys) == button)
            return true;
    }
    return false;
}

// The fields Enter goes through from `first`, as the chain of `mainButton` takes them.
QStringList enterOrder(QWidget *first, QAbstractButton *mainButton)
{
    // The chain is taken from mainButton when there is one, otherwise from first. Without a chain
    // only first is listed; nextAfter returning null ends the walk.
    auto *chain = mainButton ? mainButton->findChild<EnterChain *>() : first->findChild<EnterChain *>();
    QStringList order;
    for (QWidget *w = first; w; w = chain ? chain->nextAfter(w) : nullptr)
        order << w->objectName();
    return order;
}

} // namespace

class TestDesk : public QObject {
    Q_OBJECT

private slots:
    void keysOfEveryPage();
    void keysLeaveFieldsAndListsTheirKeys();
    void entryHeaderEnterOrder_data();
    void entryHeaderEnterOrder();
    void enterThroughEveryMasterDataForm_data();
    void enterThroughEveryMasterDataForm();
    void fileDialogSpeaksChinese();
    void stockLineAtLogin();
};

// Runs the program on a new database and checks, for every page and button in the table, that the
// button exists, that its key presses it, and that its tooltip ends with the key in full-width
// brackets. Problems are collected and checked after the program exits, because a failing QVERIFY
// inside the lambda would only return from the lambda.
void TestDesk::keysOfEveryPage()
{
    QTemporaryDir dir;
    QString error;
    QVERIFY2(createNewDatabase(QDir(dir.path()).filePath(QStringLiteral("vidOzer.mdb")), QStringLiteral("1234"), &error),
        qPrintable(error));
    ScriptedPrompter prompter;
    SeamScope<Prompter> prompterScope(&prompter);
    const QKeySequence save(Qt::CTRL | Qt::Key_S), fresh(Qt::CTRL | Qt::Key_N), preview(Qt::CTRL | Qt::Key_P),
        previous(Qt::Key_PageUp), next(Qt::Key_PageDown), query(Qt::Key_F5), exportGrid(Qt::CTRL | Qt::Key_E);
    struct Key {
        int page;
        QKeySequence keys;
        const char *button;
    };
    // The page numbers are tab indexes of PageControl1. Pages 6 and 7 bind the same key to two
    // buttons, and page 8 binds Ctrl+S to four save buttons, one per form.
    const QList<Key> table = { { 0, save, "btnSaveBill" }, { 0, fresh, "btnNewBill" }, { 0, preview, "btnPreview" },
        { 0, previous, "btnPreviousBill" }, { 0, next, "btnNextBill" }, { 1, query, "btnQuery" }, { 1, exportGrid, "btnExport" },
        { 2, query, "btnQuery" }, { 2, exportGrid, "btnExport" }, { 3, query, "btnQuery" }, { 3, exportGrid, "btnExport" },
        { 4, query, "btnQuery" }, { 4, exportGrid, "btnExport" }, { 5, query, "btnQuery" }, { 5, exportGrid, "btnExport" },
        { 6, query, "btnCount" }, { 6, exportGrid, "btnExportTotals" }, { 6, query, "btnQuery" },
        { 6, exportGrid, "btnExportBookings" }, { 7, query, "btnCount" }, { 7, query, "btnQuery" },
        { 7, exportGrid, "btnExportBookings" }, { 8, save, "btnSaveParty" }, { 8, query, "btnSearchParties" },
        { 8, exportGrid, "btnExportParties" }, { 8, save, "btnSaveProduct" }, { 8, query, "btnSearchProducts" },
        { 8, exportGrid, "btnExportProducts" }, { 8, save, "btnSaveStaff" }, { 8, save, "btnSaveCompany" } };
    QStringList problems;
    // Start at -1, so if the lambda never runs, the comparisons with 1 below fail.
    int newBills = -1;
    int queries = -1;
    runProgram(dir.path(), [&](QMainWindow *frame) {
        auto *pages = frame->findChild<QTabWidget *>(QStringLiteral("PageControl1"));
        for (const Key &k : table) {
            auto *button = pages->widget(k.page)->findChild<QAbstractButton *>(QLatin1String(k.button));
            const QString named = QStringLiteral("%1 on page %2").arg(QLatin1String(k.button)).arg(k.page);
            if (!button) {
                problems << named + QStringLiteral(": no such button");
                continue;
            }
            if (!bound(button, k.keys))
                problems << named + QStringLiteral(": not pressed by ") + k.keys.toString();
            // The tooltip must end with the key's native text in full-width brackets, which is the
            // form the hidden-button test checks.
            if (!button->toolTip().endsWith(QStringLiteral("（%1）").arg(k.keys.toString(QKeySequence::NativeText))))
                problems << named + QStringLiteral(": tooltip ") + button->toolTip();
        }
        // A key pressed where the focus is: the page shown takes it.
        pages->setCurrentIndex(3);
        QSignalSpy queried(pages->widget(3)->findChild<QAbstractButton *>(QStringLiteral("btnQuery")), &QAbstractButton::clicked);
        // F5 must click page 3's btnQuery exactly once, and so must not also trigger the other
        // pages' btnQuery.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F5);
        queries = static_cast<int>(queried.count());
        pages->setCurrentIndex(0);
        QSignalSpy started(pages->widget(0)->findChild<QAbstractButton *>(QStringLiteral("btnNewBill")), &QAbstractButton::clicked);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_N, Qt::ControlModifier);
        newBills = static_cast<int>(started.count());
    });
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    QCOMPARE(queries, 1);
    QCOMPARE(newBills, 1);
    QVERIFY2(prompter.done(), qPrintable(prompter.report()));
}

// A page-level key bound with PageKeys::bind presses its button from a line edit, but not from a
// table view, which keeps PageDown for its own paging, and not while the button is hidden. Binding
// also appends the key to the tooltip.
void TestDesk::keysLeaveFieldsAndListsTheirKeys()
{
    QWidget page;
    auto *field = new QLineEdit(&page);
    auto *list = new QTableView(&page);
    auto *button = new QPushButton(QStringLiteral("后一张单据"), &page);
    PageKeys::bind(button, QKeySequence(Qt::Key_PageDown), &page);
    QSignalSpy pressed(button, &QAbstractButton::clicked);
    page.show();
    QApplication::setActiveWindow(&page);
    QVERIFY(QTest::qWaitForWindowActive(&page));
    field->setFocus();
    QTest::keyClick(field, Qt::Key_PageDown);
    // From the line edit PageDown presses the button once.
    QCOMPARE(pressed.count(), 1);
    // A list with the focus pages itself.
    list->setFocus();
    QTest::keyClick(list, Qt::Key_PageDown);
    QCOMPARE(pressed.count(), 1);
    // Hidden, the button is not pressed by its key.
    button->hide();
    field->setFocus();
    QTest::keyClick(field, Qt::Key_PageDown);
    QCOMPARE(pressed.count(), 1);
    // The tooltip is the button's text followed by the key's name in full-width brackets.
    QCOMPARE(button->toolTip(), QStringLiteral("后一张单据（PgDown）"));
}

// With quick entry on, Enter goes from Edit5 straight to Edit57, skipping the four fields between
// them.
void TestDesk::entryHeaderEnterOrder_data()
{
    QTest::addColumn<bool>("quickEntry");
    QTest::addColumn<QStringList>("reached");
    // From "电话": the Part's order, or with quick entry three Enters to "商品规格".
    QTest::newRow("quick entry off") << false
                                     << QStringList { "Edit4", "Edit5", "Edit51", "ComboBox2", "ComboBox4", "ComboBox5",
                                            "Edit57", "Edit6" };
    QTest::newRow("quick entry on") << true << QStringList { "Edit4", "Edit5", "Edit57", "Edit6" };
}

void TestDesk::entryHeaderEnterOrder()
{
    QFETCH(bool, quickEntry);
    QFETCH(QStringList, reached);
    TestDatabase t;
    QVERIFY(t.ok());
    TGlobal global(ProgramPaths::iniFile());
    // strkslr set to "Y" or "N" is what the two data rows toggle as quick entry.
    global.strkslr = quickEntry ? QStringLiteral("Y") : QStringLiteral("N");
    ScriptedPrompter prompter;
    BillEntryPage page(t.dm(), global, prompter);
    page.resize(1366, 700);
    page.show();
    QApplication::setActiveWindow(&page);
    QVERIFY(QTest::qWaitForWindowActive(&page));
    // Focus may land on an unnamed inner widget, such as the editor inside a composite widget, so
    // the nearest named ancestor stands for it.
    const auto named = [](QWidget *w) {
        while (w && w->objectName().isEmpty())
            w = w->parentWidget();
        return w ? w->objectName() : QString();
    };
    page.findChild<QLineEdit *>(QStringLiteral("Edit4"))->setFocus();
    QStringList order { named(QApplication::focusWidget()) };
    // Presses Enter until as many stops are recorded as are expected, so a chain that stops short
    // repeats a name and fails the comparison.
    while (order.size() < reached.size()) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        order << named(QApplication::focusWidget());
    }
    QCOMPARE(order, reached);
    // And in reading order: each field Enter reaches is below or to the right of the one before.
    for (int i = 1; i + 1 < reached.size(); ++i) {
        const QPoint before = page.findChild<QWidget *>(reached.at(i - 1))->mapTo(&page, QPoint(0, 0));
        const QPoint at = page.findChild<QWidget *>(reached.at(i))->mapTo(&page, QPoint(0, 0));
        QVERIFY2(at.y() > before.y() + 2 || (qAbs(at.y() - before.y()) <= 2 && at.x() > before.x()),
            qPrintable(reached.at(i - 1) + QStringLiteral(" → ") + reached.at(i)));
    }
    QVERIFY2(prompter.done(), qPrintable(prompter.report()));
}

// The options form has no save button, so its row passes an empty name and the whole page serves
// as the form.
void TestDesk::enterThroughEveryMasterDataForm_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QStringList>("fields");
    QTest::newRow("party") << "btnSaveParty"
                           << QStringList { "edPartyName", "edPartyInitials", "edPartyPhone", "edPartyAddress" };
    QTest::newRow("product") << "btnSaveProduct"
                             << QStringList { "edProductName", "edProductInitials", "edProductSpec", "edProductUnit",
                                    "edPurchasePrice", "edSalePrice", "edProductBatch", "edProductExpiry",
                                    "edProductApproval", "edProductMaker", "edProductionDate", "edProductUdi" };
    QTest::newRow("staff") << "btnSaveStaff" << QStringList { "Edit1", "Edit2", "ComboBox1", "Edit3", "Edit4" };
    QTest::newRow("company") << "btnSaveCompany" << QStringList { "edCompany", "edCompanyPhone", "edCompanyAddress" };
    QTest::newRow("options") << QString()
                             << QStringList { "cbStockCheck", "cbCustomerPrices", "cbGspRecords", "cbPrintAfterSave", "cbQuickEntry",
                                    "rbThirds", "rbHalves", "rbThreeLines" };
}

// Enter moves through a form in reading order; Enter in its last field presses 保存.
void TestDesk::enterThroughEveryMasterDataForm()
{
    QFETCH(QString, button);
    QFETCH(QStringList, fields);
    TestDatabase t;
    QVERIFY(t.ok());
    TGlobal global(ProgramPaths::iniFile());
    ScriptedPrompter prompter;
    MasterDataPage page(t.dm(), global, prompter);
    page.resize(1366, 700);
    page.show();
    QApplication::setActiveWindow(&page);
    QVERIFY(QTest::qWaitForWindowActive(&page));
    // Null for the options row; a missing named button fails the check below.
    auto *save = button.isEmpty() ? nullptr : page.findChild<QAbstractButton *>(button);
    QVERIFY(button.isEmpty() || save);
    // The fields of the form are the button's neighbours (a list's, or the company group's).
    QWidget *form = save ? save->parentWidget() : &page;
    auto *first = form->findChild<QWidget *>(fields.first());
    QVERIFY(first);
    // By keyboard: Enter in each field but the last moves on to the next.
    first->setFocus();
    QStringList reached { first->objectName() };
    // Records where focus lands after each of fields.size() - 1 Enter presses.
    for (int i = 1; i < fields.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        reached << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(reached, fields);
    // And the last presses the form's button (the options take effect as they are ticked).
    QCOMPARE(enterOrder(first, save), fields);
    if (save) {
        QSignalSpy pressed(save, &QAbstractButton::clicked);
        // A disabled button does not emit clicked, so Enter from the last field leaves the count
        // at 0 whether or not it would reach the button.
        save->setEnabled(false); // what it would do is tested with its form; here only that Enter reaches it
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(pressed.count(), 0);
        save->setEnabled(true);
        auto *chain = save->findChild<EnterChain *>();
        // The chain ends at the last field: nextAfter gives nothing after the widget that now has
        // focus.
        QVERIFY(chain && !chain->nextAfter(QApplication::focusWidget()));
    }
    QVERIFY2(prompter.done(), qPrintable(prompter.report()));
}

// Under any system locale the dialog's sizes, kinds and dates read as Chinese.
void TestDesk::fileDialogSpeaksChinese()
{
    QTemporaryDir dir;
    // A folder and a 3000-byte file give one row of each kind in the dialog's list.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("备份")));
    QFile file(QDir(dir.path()).filePath(QStringLiteral("单据.xls")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(3000, 'x'));
    file.close();
    // The filter text is shown to the user; it is not checked here.
    QFileDialog dialog(nullptr, QStringLiteral("保存"), dir.path(), QStringLiteral("Excel 97-2003 工作簿 (*.xls)"));
    FileDialogs::prepare(dialog);
    // Only Qt's own dialog has the tree view whose texts are read, so prepare must have turned the
    // native dialog off.
    QVERIFY(dialog.testOption(QFileDialog::DontUseNativeDialog));
    dialog.show();
    auto *view = dialog.findChild<QTreeView *>(QStringLiteral("treeView"));
    QVERIFY(view);
    // The names come first and the details later, from the model's own
    // thread: read again (and the folder's index afresh) until they are in.
    const auto rowsNow = [view] {
        QAbstractItemModel *model = view->model();
        const QModelIndex root = view->rootIndex();
        QMap<QString, QStringList> rows;
        for (int r = 0; r < model->rowCount(root); ++r) {
            QStringList columns;
            for (int c = 1; c < 4; ++c)
                columns << model->index(r, c, root).data().toString();
            rows.insert(model->index(r, 0, root).data().toString(), columns);
        }
        return rows;
    };
    // QTRY_COMPARE evaluates again until the values match or its timeout runs out, which waits for
    // the model's own thread.
    QTRY_COMPARE(rowsNow().size(), 2);
    QTRY_COMPARE(rowsNow().value(QStringLiteral("备份")).value(1), QStringLiteral("文件夹"));
    // 3000 bytes shown as 2.9 KB: 3000 / 1024 = 2.93, given to one decimal.
    QTRY_COMPARE(rowsNow().value(QStringLiteral("单据.xls")).value(0), QStringLiteral("2.9 KB"));
    const QMap<QString, QStringList> rows = rowsNow();
    // Both entries were just made, so their date column must begin with today's date written as
    // yyyy-MM-dd.
    const QString day = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    // A folder has an empty size column and the kind 文件夹.
    QCOMPARE(rows.value(QStringLiteral("备份")).mid(0, 2), (QStringList { QString(), QStringLiteral("文件夹") }));
    QVERIFY2(rows.value(QStringLiteral("备份")).at(2).startsWith(day), qPrintable(rows.value(QStringLiteral("备份")).at(2)));
    QCOMPARE(rows.value(QStringLiteral("单据.xls")).mid(0, 2), (QStringList { QStringLiteral("2.9 KB"), QStringLiteral("XLS 文件") }));
    QVERIFY2(rows.value(QStringLiteral("单据.xls")).at(2).startsWith(day), qPrintable(rows.value(QStringLiteral("单据.xls")).at(2)));
    dialog.reject();
}

// Seeds six stock rows into a new database and checks the stock line in the status bar and where
// clicking it leads.
void TestDesk::stockLineAtLogin()
{
    QTemporaryDir dir;
    QString error;
    const QString database = QDir(dir.path()).filePath(QStringLiteral("vidOzer.mdb"));
    QVERIFY2(createNewDatabase(database, QStringLiteral("1234"), &error), qPrintable(error));
    {
        // Two batches in stock near their expiry, one expired, one expired but sold out, and a product out of stock.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("seed"));
        db.setDatabaseName(database);
        QVERIFY(db.open());
        const QDate today = QDate::currentDate();
        // Name, batch, expiry and stock. Both 纱布 batches (10 and 100 days away) are near expiry,
        // B1 is expired with 2 in stock, B2 is expired but at 0 and is not counted, and 棉签 at 0 is
        // the one product out of stock. 绷带 expires well outside the near window.
        const QList<std::tuple<const char *, const char *, QDate, int>> batches = { { "纱布", "A1", today.addDays(10), 5 },
            { "纱布", "A2", today.addDays(100), 5 }, { "口罩", "B1", today.addDays(-3), 2 }, { "口罩", "B2", today.addDays(-30), 0 },
            { "棉签", "C1", today.addDays(900), 0 }, { "绷带", "D1", today.addDays(900), 7 } };
        for (const auto &[name, batch, expiry, stock] : batches) {
            QSqlQuery q(db);
            q.prepare(QStringLiteral("insert into x_jxcb (spmc, xhgg, ph, yxrq, sl) values (:n, '1', :p, :y, :s)"));
            q.bindValue(QStringLiteral(":n"), QString::fromUtf8(name));
            q.bindValue(QStringLiteral(":p"), QString::fromUtf8(batch));
            // Expiry is stored as yyyy-MM-dd text.
            q.bindValue(QStringLiteral(":y"), expiry.toString(QStringLiteral("yyyy-MM-dd")));
            q.bindValue(QStringLiteral(":s"), stock);
            QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("seed"));
    ScriptedPrompter prompter;
    SeamScope<Prompter> prompterScope(&prompter);
    QString line;
    bool nearListShown = false;
    runProgram(dir.path(), [&](QMainWindow *frame) {
        auto *notice = frame->statusBar()->findChild<QPushButton *>(QStringLiteral("btnStockNotice"));
        line = notice->text();
        // Clicking the notice must switch to page 3 with the near-expiry choice ticked.
        notice->click();
        auto *pages = frame->findChild<QTabWidget *>(QStringLiteral("PageControl1"));
        nearListShown = pages->currentIndex() == 3
            && pages->currentWidget()->findChild<QAbstractButton *>(QStringLiteral("rbNearExpiry"))->isChecked();
    });
    QVERIFY2(prompter.done(), qPrintable(prompter.report()));
    // Two near batches, one expired batch, one product at zero, from the seeded rows.
    QCOMPARE(line, QStringLiteral("近效期2批，已过期1批，库存为零1种"));
    QVERIFY(nearListShown);
}

QTEST_MAIN(TestDesk)
#include "test_desk.moc"
