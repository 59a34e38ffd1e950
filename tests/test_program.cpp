// The whole program started in-process through runQuvo on a temporary program folder.
#include "billentrypage.h"
#include "bookingdialog.h"
#include "correctiondialog.h"
#include "framepage.h"
#include "guidewindow.h"
#include "logindialog.h"
#include "masterdatapage.h"
#include "programpaths.h"
#include "quvo.h"
#include "scriptedprompter.h"
#include "searchdialog.h"
#include "seeding.h"
#include "seamscope.h"
#include "testdoubles.h"
#include "seams.h"
#include "stockdialogs.h"
#include "testdatabase.h"
#include "textconv.h"
#include "tglobal.h"
#include "totalsbar.h"

#include "newdatabase.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QMessageBox>
#include <QRegularExpression>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlField>
#include <QMenu>
#include <QMenuBar>
#include <QSqlRecord>
#include <QSqlQuery>
#include <QStatusBar>
#include <QTableView>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTemporaryDir>
#include <QTimer>
#include <QDirIterator>
#include <QRegularExpression>
#include <QtTest>

namespace {

// Logs in with the given number and password, or leaves with "退出".
class LoginRunner : public ModalRunner {
public:
    // Operator number put into the login dialog's cbNumber edit text; left empty when the runner
    // only quits.
    QString number;
    // Password typed at login; run() replaces it with secret1 once it has answered the
    // default-password dialog, so later starts in the same test log in with the new one.
    QString password;
    // When true, the login dialog is left through btnQuit and number and password are never typed.
    bool quit = false;
    // Given each dialog that is neither the login nor the default-password dialog; whatever it
    // clicks decides the result run() returns, and a dialog it leaves alone returns its initial
    // result.
    std::function<void(QDialog &)> others; // every other dialog
    // Runs after the optional screenshot and before the runner types or quits, so code here sees
    // the program as it stands with the login dialog up.
    std::function<void()> atLogin; // while the login dialog is up
    // Answers a dialog without exec(): it fills and clicks widgets found by object name, then
    // returns dialog.result(), which the clicks have set. The default-password dialog is checked
    // first, then anything that is not a LoginDialog goes to others, and only a LoginDialog gets
    // the number and password.
    int run(QDialog &dialog) override
    {
        // 005 on the default password sets one of its own before the main window.
        if (dialog.objectName() == QLatin1String("DefaultPasswordDialog")) {
            // The same text in both fields; the click on btnOk then decides the dialog's result.
            dialog.findChild<QLineEdit *>(QStringLiteral("edNewPassword"))->setText(QStringLiteral("secret1"));
            dialog.findChild<QLineEdit *>(QStringLiteral("edConfirmPassword"))->setText(QStringLiteral("secret1"));
            dialog.findChild<QPushButton *>(QStringLiteral("btnOk"))->click();
            // After this the first password no longer logs in, so a second runQuvo with this
            // runner needs secret1.
            password = QStringLiteral("secret1"); // the next start logs in with it
            return dialog.result();
        }
        // A dialog that is not a LoginDialog and has no handler is returned untouched with its
        // current result.
        if (!qobject_cast<LoginDialog *>(&dialog)) {
            if (others)
                others(dialog);
            return dialog.result();
        }
        // Only when QUVO_SHOTS names a folder is a picture of the login dialog saved there as
        // login.png.
        if (const QString shots = qEnvironmentVariable("QUVO_SHOTS"); !shots.isEmpty())
            dialog.grab().save(QDir(shots).filePath(QStringLiteral("login.png")));
        if (atLogin)
            atLogin();
        if (quit) {
            dialog.findChild<QPushButton *>(QStringLiteral("btnQuit"))->click();
        } else {
            // setEditText on the combo box, so a number that is not in the list can still be
            // typed.
            dialog.findChild<QComboBox *>(QStringLiteral("cbNumber"))->setEditText(number);
            dialog.findChild<QLineEdit *>(QStringLiteral("edPassword"))->setText(password);
            dialog.findChild<QPushButton *>(QStringLiteral("btnOk"))->click();
        }
        return dialog.result();
    }
};

// QTEST_MAIN builds a QApplication when the test links QtWidgets, so casting the core instance
// holds; runQuvo takes the application by reference.
QApplication &application()
{
    return *static_cast<QApplication *>(QCoreApplication::instance());
}

// The running program's main window, or nullptr.
QMainWindow *mainWindow()
{
    // The first top-level widget named Formmain is returned; a named widget that is not a
    // QMainWindow gives nullptr through the qobject_cast.
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->objectName() == QLatin1String("Formmain"))
            return qobject_cast<QMainWindow *>(w);
    }
    return nullptr;
}

// Raw text of quvo.ini in the given folder, read as Latin-1; if the file cannot be opened, readAll
// gives nothing and the result is empty.
QString iniText(const QString &dir)
{
    QFile f(QDir(dir).filePath(QStringLiteral("quvo.ini")));
    f.open(QIODevice::ReadOnly);
    return QString::fromLatin1(f.readAll());
}

} // namespace

// Each slot points ProgramPaths at a temporary folder, installs scripted runners and prompters,
// and starts the whole program through runQuvo; cleanup() runs after every test function and every
// data row, so one override never leaks into the next.
class TestProgram : public QObject {
    Q_OBJECT

private slots:
    void cleanup()
    {
        ProgramPaths::clearOverride();
    }
    void logsInAndShowsTenPages();
    void qualityMenuOpensItsWindows();
    void f1OpensTheSectionOfThePage();
    void quitAtLoginEndsAndWritesSettings();
    void missingDatabaseSaysDataError();
    void loginByKeyboardInTheRealDialog();
    void unsavedBillSaidAtClosingAndBackAtStart();
    void browsedBillKeptOnlyWhenChanged_data();
    void browsedBillKeptOnlyWhenChanged();
    void everyPageAtTwoScreenSizes();
    void restoreRereadsTheHelpListsAndIsBackedUp();
    void dataFolderFollowsTheProgramFolder_data();
    void dataFolderFollowsTheProgramFolder();
    void installedFirstStartMakesTheBooksOnce();
    void qtDialogsSpeakChineseFromTheFirstWindow();
    void enterAndTabMoveOnInEveryDialog_data();
    void enterAndTabMoveOnInEveryDialog();
    void noQuotingByHand();
};

namespace {

// Runs one statement on a database file through a connection of its own.
QString onFile(const QString &file, const QString &sql)
{
    // Empty unless the file opens, the statement runs and it yields a row; statements without
    // rows, such as inserts, always give an empty string.
    QString out;
    {
        // The connection is named side so that it does not replace any default connection the
        // program uses on the same process.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("side"));
        db.setDatabaseName(file);
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(sql) && q.next())
                out = q.value(0).toString();
        }
    }
    // The inner block has already destroyed db, so no handle to the connection is still alive when
    // it is removed.
    QSqlDatabase::removeDatabase(QStringLiteral("side"));
    return out;
}

} // namespace

// An older copy of the books that knows one extra manufacturer is restored through the backup
// dialog while the program runs. The manufacturer list must show it at once, and the copy made at
// closing must hold both the restored rows and a row written to the live file after the restore.
void TestProgram::restoreRereadsTheHelpListsAndIsBackedUp()
{
    QTemporaryDir dir;
    QString error;
    // Named exactly as ProgramPaths expects inside the override folder, so the program opens this
    // file.
    const QString live = QDir(dir.path()).filePath(QStringLiteral("vidOzer.mdb"));
    QVERIFY2(createNewDatabase(live, QStringLiteral("1234"), &error), qPrintable(error));
    // An older backup that knows a manufacturer the data of today does not.
    const QString old = QDir(dir.path()).filePath(QStringLiteral("old.mdb"));
    QVERIFY(QFile::copy(live, old));
    // The new books have no manufacturers (makersBefore is expected to be 0), so after the restore
    // the list holds just this row.
    onFile(old, QStringLiteral("insert into x_sccjb (sccj, pyzjh) values ('旧厂家', 'jcj')"));
    ProgramPaths::setOverride(dir.path(), QStringLiteral("quvo"));
    LoginRunner runner;
    runner.number = QStringLiteral("005");
    runner.password = QStringLiteral("1234");
    // Only the BackupDialog is answered: restore is chosen, the old file given as source, and the
    // restore button pressed; every other dialog keeps its initial result.
    runner.others = [&old](QDialog &d) {
        if (d.objectName() != QLatin1String("BackupDialog"))
            return;
        d.findChild<QRadioButton *>(QStringLiteral("rbRestore"))->click();
        d.findChild<QLineEdit *>(QStringLiteral("edSource"))->setText(old);
        d.findChild<QPushButton *>(QStringLiteral("btnRestore"))->click();
    };
    SeamScope<ModalRunner> runnerScope(&runner);
    ScriptedPrompter prompter;
    SeamScope<Prompter> prompterScope(&prompter);
    // The restore is expected to ask one question and then give one piece of information;
    // prompter.done() afterwards checks that both came.
    prompter.expectAsk(QString(), true, QStringLiteral("提示"), Prompter::DefaultButton::No);
    prompter.expectInfo(QString());
    int makersBefore = -1;
    int makersAfter = -1;
    // A zero timer queued before runQuvo fires from the program's event loop, by which time the
    // runner has handled the login and the main window exists.
    QTimer::singleShot(0, [&] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w->objectName() != QLatin1String("Formmain"))
                continue;
            // findChild searches the whole window, so gridMakers and btnBackup are found whatever
            // tab is current.
            w->findChild<QTabWidget *>(QStringLiteral("PageControl1"))->setCurrentIndex(9);
            auto *makers = w->findChild<QTableView *>(QStringLiteral("gridMakers"));
            makersBefore = makers->model()->rowCount();
            w->findChild<QPushButton *>(QStringLiteral("btnBackup"))->click();
            // Read right after the click with no event processing in between, so the list must
            // have been reread during the restore itself.
            makersAfter = makers->model()->rowCount();
            // A customer added after the restore.
            onFile(live, QStringLiteral("insert into x_khmcb (khmc, bz) values ('新客户', '客户')"));
            w->close();
        }
    });
    QCOMPARE(runQuvo(application()), 0);
    QVERIFY2(prompter.done(), qPrintable(prompter.report()));
    QCOMPARE(makersBefore, 0);
    QCOMPARE(makersAfter, 1);
    // The closing copy holds the restored data and the customer added after it.
    const QString dataDir = QDir(dir.path()).filePath(QStringLiteral("data"));
    // The closing backup is the only file ending in vidozer.mdb in the data folder.
    const QStringList copies = QDir(dataDir).entryList({ QStringLiteral("*vidozer.mdb") }, QDir::Files);
    QCOMPARE(copies.size(), 1);
    const QString copy = QDir(dataDir).filePath(copies.first());
    // group_concat over every manufacturer: equal to the one old name only if the restored table,
    // and nothing else, is in the copy.
    QCOMPARE(onFile(copy, QStringLiteral("select group_concat(sccj) from x_sccjb")), QStringLiteral("旧厂家"));
    QCOMPARE(onFile(copy, QStringLiteral("select group_concat(khmc) from x_khmcb where khmc='新客户'")), QStringLiteral("新客户"));
}

// Each entry of the quality menu but the template designer is triggered; the menu's texts and the
// object names of the windows the runner sees are compared with fixed lists.
void TestProgram::qualityMenuOpensItsWindows()
{
    QTemporaryDir dir;
    QString error;
    QVERIFY2(createNewDatabase(QDir(dir.path()).filePath(QStringLiteral("vidOzer.mdb")), QStringLiteral("1234"), &error),
        qPrintable(error));
    ProgramPaths::setOverride(dir.path(), QStringLiteral("quvo"));
    LoginRunner runner;
    runner.number = QStringLiteral("005");
    runner.password = QStringLiteral("1234");
    QStringList opened;
    // Records every dialog handed to the runner by object name and answers none of them.
    runner.others = [&opened](QDialog &d) { opened << d.objectName(); };
    SeamScope<ModalRunner> runnerScope(&runner);
    ScriptedPrompter prompter;
    SeamScope<Prompter> prompterScope(&prompter);
    QStringList actions;
    QTimer::singleShot(0, [&] {
        QMainWindow *frame = mainWindow();
        if (!frame)
            return QCoreApplication::exit(3);
        auto *menu = frame->menuBar()->findChild<QMenu *>(QStringLiteral("menuQuality"));
        if (!menu)
            return QCoreApplication::exit(4);
        // The title is the first entry, so the expected list starts with the menu's own text.
        actions << menu->title();
        for (QAction *a : menu->actions()) {
            if (a->isSeparator())
                continue;
            // The designer's text is still recorded, so the list has ten entries while only eight
            // windows open.
            actions << a->text();
            // The template designer needs the templates beside the program: the printing tests open it.
            if (a->objectName() != QLatin1String("actGoodsNoteDesign"))
                a->trigger();
        }
        frame->close();
    });
    QCOMPARE(runQuvo(application()), 0);
    QVERIFY2(prompter.done(), qPrintable(prompter.report()));
    QCOMPARE(actions,
        QStringList({ "质量管理(&Q)", "待验收", "验收记录", "出库复核（待复核的出库单）", "出库复核记录", "采购记录", "销售记录",
            "质量锁定与召回", "召回记录", "随货同行单模板设计" }));
    // One window per triggered action, in menu order.
    QCOMPARE(opened,
        QStringList({ "AwaitingInspectionWindow", "InspectionRecordWindow", "PendingReviewWindow", "ReviewRecordWindow",
            "PurchaseRecordWindow", "SalesRecordWindow", "QualityLockWindow", "RecallListWindow" }));
}

// A start with the default password checks the window title, the operator label, the ten tab
// captions, the default backup folder and the guide button with no guide present. Closing must
// write the settings and one backup; a second start that only visits the pages must write no
// further backup.
void TestProgram::logsInAndShowsTenPages()
{
    QTemporaryDir dir;
    QString error;
    QVERIFY2(createNewDatabase(QDir(dir.path()).filePath(QStringLiteral("vidOzer.mdb")), QStringLiteral("1234"), &error),
        qPrintable(error));
    ProgramPaths::setOverride(dir.path(), QStringLiteral("quvo"));
    // Decimal places edited in the file are back to 2 after a start.
    QFile ini(QDir(dir.path()).filePath(QStringLiteral("quvo.ini")));
    // Settings written by hand before the start: strws=3 must be back to 2 afterwards while
    // stra2=N must survive.
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write("[Dadur]\r\nstrws=3\r\nstra2=N\r\n");
    ini.close();
    LoginRunner runner;
    runner.number = QStringLiteral("005");
    runner.password = QStringLiteral("1234");
    SeamScope<ModalRunner> runnerScope(&runner);
    // Records what the program asks the desktop to open; it must stay empty, as the guide is
    // missing here.
    RecordingLauncher launcher;
    SeamScope<DesktopLauncher> launcherScope(&launcher);
    ScriptedPrompter prompter;
    // No guide in this folder: "操作说明" says where it looked.
    prompter.expectWarn(QStringLiteral("找不到使用指南：")
        + QDir::toNativeSeparators(QDir(dir.path()).filePath(QStringLiteral("帮助说明/使用指南.md"))));
    SeamScope<Prompter> prompterScope(&prompter);

    QStringList captions;
    QString title;
    QString operatorShown;
    QString backupField;
    QTimer::singleShot(0, [&] {
        QMainWindow *frame = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w->objectName() == QLatin1String("Formmain"))
                frame = qobject_cast<QMainWindow *>(w);
        }
        if (!frame)
            return QCoreApplication::exit(3);
        title = frame->windowTitle();
        operatorShown = frame->findChild<QLabel *>(QStringLiteral("lblOperator"))->text();
        auto *pages = frame->findChild<QTabWidget *>(QStringLiteral("PageControl1"));
        for (int i = 0; i < pages->count(); ++i)
            captions << pages->tabText(i);
        // The program must start on the first page; otherwise the loop ends with code 4 and the
        // test fails.
        if (pages->currentIndex() != 0)
            return QCoreApplication::exit(4);
        pages->setCurrentIndex(9);
        // The automatic-backup folder as shown on the page, read before anything is written to the
        // settings.
        backupField = frame->findChild<QLineEdit *>(QStringLiteral("edAutoBackupDir"))->text();
        frame->findChild<QPushButton *>(QStringLiteral("btnGuide"))->click();
        // Pictures are taken only when QUVO_SHOTS is set; the window is resized to 1366x768 for
        // them.
        if (const QString shots = qEnvironmentVariable("QUVO_SHOTS"); !shots.isEmpty()) {
            frame->resize(1366, 768);
            pages->setCurrentIndex(0);
            frame->grab().save(QDir(shots).filePath(QStringLiteral("main.png")));
            pages->setCurrentIndex(9);
            frame->grab().save(QDir(shots).filePath(QStringLiteral("help.png")));
        }
        frame->close();
    });
    QCOMPARE(runQuvo(application()), 0);

    QVERIFY2(prompter.done(), qPrintable(prompter.report()));
    // The title is this fixed text followed by a space and more text, which is not checked.
    QVERIFY(title.startsWith(QStringLiteral("Quvo医疗器械进销存财务管理系统单机版 ")));
    QCOMPARE(operatorShown, QStringLiteral("操作员：系统管理员（005）"));
    QCOMPARE(captions,
        QStringList({ QStringLiteral("入库/销售出库单录入"), QStringLiteral("单据明细查询"),
            QStringLiteral("单据汇总(付款和收款管理)"), QStringLiteral("库存报表"), QStringLiteral("销售分析"),
            QStringLiteral("利润查询"), QStringLiteral("应收款查询"), QStringLiteral("应付款查询"),
            QStringLiteral("基础数据管理"), QStringLiteral("在线帮助") }));
    const QString dataDir = QDir(dir.path()).filePath(QStringLiteral("data"));
    QCOMPARE(backupField, dataDir);
    QVERIFY(launcher.opened.isEmpty());

    // Closing wrote the settings and made the hour's automatic backup.
    TGlobal settings(QDir(dir.path()).filePath(QStringLiteral("quvo.ini")));
    QCOMPARE(settings.strjczy, QStringLiteral("005"));
    QCOMPARE(settings.strautobf, dataDir);
    QCOMPARE(settings.strws, QStringLiteral("2"));
    QCOMPARE(settings.stra2, QStringLiteral("N"));
    // The data folder is created by the closing backup; exactly one copy is expected.
    const QStringList copies = QDir(dataDir).entryList({ QStringLiteral("*vidozer.mdb") }, QDir::Files);
    QCOMPARE(copies.size(), 1);
    // Ten characters before the eleven of vidozer.mdb, so a copy name is 21 characters long, like
    // 2000010100vidozer.mdb.
    QCOMPARE(copies.first().size(), 10 + 11);

    // Opening, looking at every page and closing again writes nothing: no second copy, even in another hour.
    QFile::rename(QDir(dataDir).filePath(copies.first()), QDir(dataDir).filePath(QStringLiteral("2000010100vidozer.mdb")));
    QFile::rename(QDir(dataDir).filePath(copies.first() + QStringLiteral(".sum")),
        QDir(dataDir).filePath(QStringLiteral("2000010100vidozer.mdb.sum")));
    // Page 0 is already shown at start, so only pages 1 onward are visited before closing.
    QTimer::singleShot(0, [] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w->objectName() == QLatin1String("Formmain")) {
                auto *pages = w->findChild<QTabWidget *>(QStringLiteral("PageControl1"));
                for (int i = 1; i < pages->count(); ++i)
                    pages->setCurrentIndex(i);
                w->close();
            }
        }
    });
    QCOMPARE(runQuvo(application()), 0);
    // Only the renamed copy is left: visiting pages changed nothing, so no backup was taken.
    QCOMPARE(QDir(dataDir).entryList({ QStringLiteral("*vidozer.mdb") }, QDir::Files),
        QStringList { QStringLiteral("2000010100vidozer.mdb") });
}

// Leaving at login still writes the settings, with 005 as the number, although this runner types
// none, and makes no backup, so no data folder appears.
void TestProgram::quitAtLoginEndsAndWritesSettings()
{
    QTemporaryDir dir;
    QString error;
    QVERIFY(createNewDatabase(QDir(dir.path()).filePath(QStringLiteral("vidOzer.mdb")), QStringLiteral("1234"), &error));
    ProgramPaths::setOverride(dir.path(), QStringLiteral("quvo"));
    LoginRunner runner;
    runner.quit = true;
    SeamScope<ModalRunner> runnerScope(&runner);
    ScriptedPrompter prompter;
    SeamScope<Prompter> prompterScope(&prompter);

    // Quitting at login counts as a normal end: runQuvo returns 0.
    QCOMPARE(runQuvo(application()), 0);
    QVERIFY2(prompter.done(), qPrintable(prompter.report()));
    QVERIFY(iniText(dir.path()).contains(QStringLiteral("strjczy=005")));
    QVERIFY(!QDir(QDir(dir.path()).filePath(QStringLiteral("data"))).exists());
}

// Without a database file the program warns once and ends normally, still writes quvo.ini, and
// does not create the database itself.
void TestProgram::missingDatabaseSaysDataError()
{
    QTemporaryDir dir;
    ProgramPaths::setOverride(dir.path(), QStringLiteral("quvo"));
    LoginRunner runner;
    SeamScope<ModalRunner> runnerScope(&runner);
    ScriptedPrompter prompter;
    // One warning of any text is expected; its wording is checked through shown() below.
    prompter.expectWarn(QString());
    SeamScope<Prompter> prompterScope(&prompter);

    QCOMPARE(runQuvo(application()), 0);
    QVERIFY2(prompter.done(), qPrintable(prompter.report()));
    QVERIFY(prompter.shown().first().startsWith(QStringLiteral("找不到数据库文件")));
    QVERIFY(iniText(dir.path()).startsWith(QStringLiteral("[Dadur]")));
    QVERIFY(!QFile::exists(QDir(dir.path()).filePath(QStringLiteral("vidOzer.mdb"))));
}

// No runner is installed, so the login and default-password dialogs run through exec and receive
// real key events. Each step polls every 20 ms until its dialog is the active modal widget and
// holds the focus, then types into whatever widget has the focus.
void TestProgram::loginByKeyboardInTheRealDialog()
{
    QTemporaryDir dir;
    QString error;
    QVERIFY(createNewDatabase(QDir(dir.path()).filePath(QStringLiteral("vidOzer.mdb")), QStringLiteral("1234"), &error));
    ProgramPaths::setOverride(dir.path(), QStringLiteral("quvo"));
    ScriptedPrompter prompter;
    SeamScope<Prompter> prompterScope(&prompter);
    bool typed = false;
    bool frameShown = false;
    // The dialogs run for real (exec): the keys go to whatever has the focus.
    std::function<void()> typeIntoLogin = [&] {
        QWidget *modal = QApplication::activeModalWidget();
        QWidget *focus = QApplication::focusWidget();
        // Keys sent before the dialog has the focus would land elsewhere, so the function queues
        // itself again until all conditions hold.
        if (!modal || modal->objectName() != QLatin1String("LoginDialog") || !focus || !modal->isAncestorOf(focus)) {
            QTimer::singleShot(20, typeIntoLogin);
            return;
        }
        typed = true;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); // number "005" preset: on to the password
        // Focus is read again after each Return, because Return moves it to the next field.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("1234"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); // presses 确定
    };
    // All three pollers are queued at once; each waits for its own window, so their order is
    // decided by the program.
    QTimer::singleShot(0, typeIntoLogin);
    // The default password: a new one is typed twice before the main window.
    bool changed = false;
    std::function<void()> typeNewPassword = [&] {
        QWidget *modal = QApplication::activeModalWidget();
        QWidget *focus = QApplication::focusWidget();
        if (!modal || modal->objectName() != QLatin1String("DefaultPasswordDialog") || !focus || !modal->isAncestorOf(focus)) {
            QTimer::singleShot(20, typeNewPassword);
            return;
        }
        changed = true;
        // The first keys go to the widget focused when the dialog appeared; after Return the new
        // focus gets the confirmation.
        QTest::keyClicks(focus, QStringLiteral("secret1"));
        QTest::keyClick(focus, Qt::Key_Return); // on to the confirmation
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("secret1"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); // presses 确定
    };
    QTimer::singleShot(0, typeNewPassword);
    // Waits for a visible main window: it appears only after both dialogs have been accepted.
    std::function<void()> closeFrame = [&] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w->objectName() == QLatin1String("Formmain") && w->isVisible()) {
                frameShown = true;
                w->close();
                return;
            }
        }
        QTimer::singleShot(20, closeFrame);
    };
    QTimer::singleShot(0, closeFrame);
    QCOMPARE(runQuvo(application()), 0);
    QVERIFY(typed);
    QVERIFY(changed);
    QVERIFY(frameShown);
    QVERIFY2(prompter.done(), qPrintable(prompter.report()));
    // The ini file written at closing holds 005 for strjczy, as in the other start tests.
    QCOMPARE(TGlobal(QDir(dir.path()).filePath(QStringLiteral("quvo.ini"))).strjczy, QStringLiteral("005"));
}

// An inbound bill with one line, a paid amount and a note is left unsaved at closing. The program
// must say once that it is kept for the next start; the next start must show the same number,
// party, amount, note and line, mention the number on the status bar, and say so again because it
// is still unsaved.
void TestProgram::unsavedBillSaidAtClosingAndBackAtStart()
{
    QTemporaryDir dir;
    QString error;
    QVERIFY(createNewDatabase(QDir(dir.path()).filePath(QStringLiteral("vidOzer.mdb")), QStringLiteral("1234"), &error));
    ProgramPaths::setOverride(dir.path(), QStringLiteral("quvo"));
    LoginRunner runner;
    runner.number = QStringLiteral("005");
    runner.password = QStringLiteral("1234");
    SeamScope<ModalRunner> runnerScope(&runner);
    ScriptedPrompter prompter;
    SeamScope<Prompter> prompterScope(&prompter);
    // A pointer to mainWindow, called anew in each timer, so the second start's new window is
    // found.
    const auto frame = mainWindow;

    // One inbound line typed, then the program closed.
    QString number;
    QTimer::singleShot(0, [&] {
        auto *entry = frame()->findChild<BillEntryPage *>(QStringLiteral("BillEntryPage"));
        // false makes it an inbound bill.
        entry->setOutbound(false);
        entry->findChild<QLineEdit *>(QStringLiteral("Edit3"))->setText(QStringLiteral("洪达器械"));
        LineFields line;
        line.spec = QStringLiteral("5ml");
        line.name = QStringLiteral("注射器");
        line.unit = QStringLiteral("支");
        line.price = QStringLiteral("1.5");
        line.quantity = QStringLiteral("20");
        entry->setLine(line);
        // The line counts only after confirmLine; the grid later shows 1 row.
        entry->confirmLine();
        entry->findChild<QLineEdit *>(QStringLiteral("Edit57"))->setText(QStringLiteral("5"));
        entry->findChild<QLineEdit *>(QStringLiteral("Edit51"))->setText(QStringLiteral("月底结"));
        // The bill number as the page offers it before closing, to be found in the closing message
        // and on the next start.
        number = entry->findChild<QLineEdit *>(QStringLiteral("Edit2"))->text();
        frame()->close();
    });
    // Exactly one information message is expected, raised at closing.
    prompter.expectInfo(QString());
    QCOMPARE(runQuvo(application()), 0);
    QVERIFY2(prompter.done(), qPrintable(prompter.report()));
    QCOMPARE(prompter.shown().size(), 1);
    QVERIFY2(prompter.shown().first().contains(number) && prompter.shown().first().contains(QStringLiteral("已保留到下次启动")),
        qPrintable(prompter.shown().first()));

    // The next start shows it.
    QString shownNumber;
    QString party;
    QString paid;
    QString billNote;
    int lines = -1;
    QString note;
    QTimer::singleShot(0, [&] {
        QMainWindow *w = frame();
        auto *entry = w->findChild<BillEntryPage *>(QStringLiteral("BillEntryPage"));
        shownNumber = entry->findChild<QLineEdit *>(QStringLiteral("Edit2"))->text();
        party = entry->findChild<QLineEdit *>(QStringLiteral("Edit3"))->text();
        paid = entry->findChild<QLineEdit *>(QStringLiteral("Edit57"))->text();
        billNote = entry->findChild<QLineEdit *>(QStringLiteral("Edit51"))->text();
        lines = entry->grid()->model()->rowCount();
        note = w->statusBar()->currentMessage();
        w->close();
    });
    // Clears the first start's expectations and shown messages, so shown() below holds only this
    // start's.
    prompter.reset();
    prompter.expectInfo(QString()); // still not saved
    QCOMPARE(runQuvo(application()), 0);
    QVERIFY2(prompter.done(), qPrintable(prompter.report()));
    QCOMPARE(shownNumber, number);
    QCOMPARE(party, QStringLiteral("洪达器械"));
    // The paid amount and the note come back with the lines.
    QCOMPARE(paid, QStringLiteral("5"));
    QCOMPARE(billNote, QStringLiteral("月底结"));
    QCOMPARE(lines, 1);
    QVERIFY2(note.contains(number), qPrintable(note));
}

void TestProgram::browsedBillKeptOnlyWhenChanged_data()
{
    QTest::addColumn<bool>("changed");
    QTest::newRow("browsed and left as it was") << false;
    QTest::newRow("browsed and changed") << true;
}

// A bill is saved, browsed back to and then closed with or without changes. Unchanged, the next
// start shows a new blank bill with no origin; changed, it comes back with its amount, note and an
// origin holding the saved bill's number and the version read while browsing.
void TestProgram::browsedBillKeptOnlyWhenChanged()
{
    QFETCH(bool, changed);
    QTemporaryDir dir;
    QString error;
    QVERIFY(createNewDatabase(QDir(dir.path()).filePath(QStringLiteral("vidOzer.mdb")), QStringLiteral("1234"), &error));
    ProgramPaths::setOverride(dir.path(), QStringLiteral("quvo"));
    LoginRunner runner;
    runner.number = QStringLiteral("005");
    runner.password = QStringLiteral("1234");
    SeamScope<ModalRunner> runnerScope(&runner);
    ScriptedPrompter prompter;
    SeamScope<Prompter> prompterScope(&prompter);
    const auto entryPage = [] { return mainWindow()->findChild<BillEntryPage *>(QStringLiteral("BillEntryPage")); };
    // Looks fields up on the current start's entry page each time it is called, so the same helper
    // works across both starts.
    const auto field = [&entryPage](const char *name) { return entryPage()->findChild<QLineEdit *>(QLatin1String(name)); };

    // A bill saved, browsed back, and (or not) changed; then the program closed.
    QString number;
    QByteArray version;
    QTimer::singleShot(0, [&] {
        BillEntryPage *entry = entryPage();
        entry->setOutbound(false);
        field("Edit3")->setText(QStringLiteral("洪达器械"));
        LineFields line;
        line.spec = QStringLiteral("5ml");
        line.name = QStringLiteral("注射器");
        line.unit = QStringLiteral("支");
        line.price = QStringLiteral("1.5");
        line.quantity = QStringLiteral("20");
        entry->setLine(line);
        entry->confirmLine();
        number = field("Edit2")->text();
        field("Edit57")->setText(QStringLiteral("5"));
        entry->saveBill();
        // After saving, the page shows the bill again; origin() then holds the saved bill's
        // version, which is kept to compare on the next start.
        entry->stepBill(false);
        if (entry->savedBills().origin())
            version = entry->savedBills().origin()->version;
        if (changed) {
            field("Edit57")->setText(QStringLiteral("8"));
            field("Edit51")->setText(QStringLiteral("补开发票"));
        }
        mainWindow()->close();
    });
    // The save asks once whether to save the inbound bill; the second argument answers it.
    prompter.expectAsk(QStringLiteral("您选择的是入库单，确认要保存吗？"), true);
    if (changed)
        prompter.expectInfo(QString()); // kept for the next start
    QCOMPARE(runQuvo(application()), 0);
    QVERIFY2(prompter.done(), qPrintable(prompter.report()));
    QVERIFY(!version.isEmpty());
    if (changed)
        QVERIFY2(prompter.shown().last().contains(number), qPrintable(prompter.shown().last()));

    // The next start: an unchanged copy is gone, a changed one is back with
    // its money, its note and the bill it came from as it was then.
    QString shownNumber;
    int lines = -1;
    QString paid;
    QString billNote;
    // Copied out as an optional so it outlives the page closing with the window.
    std::optional<SavedBills::Origin> origin;
    QTimer::singleShot(0, [&] {
        shownNumber = field("Edit2")->text();
        lines = entryPage()->grid()->model()->rowCount();
        paid = field("Edit57")->text();
        billNote = field("Edit51")->text();
        origin = entryPage()->savedBills().origin();
        mainWindow()->close();
    });
    prompter.reset();
    if (changed)
        prompter.expectInfo(QString()); // still kept
    QCOMPARE(runQuvo(application()), 0);
    QVERIFY2(prompter.done(), qPrintable(prompter.report()));
    if (!changed) {
        // Compares the numbers as text: the blank bill's number must sort after the saved one.
        QVERIFY(shownNumber > number);
        QCOMPARE(lines, 0);
        QVERIFY(!origin);
        return;
    }
    QCOMPARE(shownNumber, number);
    QCOMPARE(lines, 1);
    QCOMPARE(paid, QStringLiteral("8"));
    QCOMPARE(billNote, QStringLiteral("补开发票"));
    QVERIFY(origin);
    QCOMPARE(origin->billNumber, number);
    // The version is the one read right after browsing back, not one from a later save.
    QCOMPARE(origin->version, version);
}


namespace {

// A program installed under <root>/bin with its shared files under <root>/share/quvo,
// as the package lays it out.
void installUnder(const QString &root)
{
    QDir(root).mkpath(QStringLiteral("bin"));
    const QDir report(QDir(root).filePath(QStringLiteral("share/quvo/report")));
    report.mkpath(QStringLiteral("."));
    const QDir templates(QStringLiteral(QUVO_SOURCE_DIR "/printing/templates"));
    for (const QString &name : templates.entryList(QDir::Files))
        QFile::copy(templates.filePath(name), report.filePath(name));
}

// XDG_DATA_HOME for one test.
class DataHome {
public:
    explicit DataHome(const QString &dir)
        : m_old(qgetenv("XDG_DATA_HOME"))
    {
        qputenv("XDG_DATA_HOME", dir.toLocal8Bit());
    }
    ~DataHome()
    {
        if (m_old.isEmpty())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", m_old);
    }

private:
    // The value at construction, restored by the destructor.
    QByteArray m_old;
};

} // namespace

// inUserFolder tells whether the program's files are expected under XDG_DATA_HOME/quvo rather than
// in the program folder.
void TestProgram::dataFolderFollowsTheProgramFolder_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<bool>("inUserFolder");
    QTest::newRow("writable folder with a database") << "database" << false;
    QTest::newRow("writable folder without a database") << "empty" << false;
    QTest::newRow("folder that cannot be written") << "read-only" << true;
    QTest::newRow("installed, shared files in ../share") << "installed" << true;
}

// For each folder layout, ProgramPaths must place the database, ini file and report folder either
// beside the program or in the user's data folder, and report which one it chose.
void TestProgram::dataFolderFollowsTheProgramFolder()
{
    QFETCH(QString, layout);
    QFETCH(bool, inUserFolder);
    QTemporaryDir root;
    QTemporaryDir home;
    DataHome dataHome(home.path());
    QString program = root.path();
    if (layout == QLatin1String("database")) {
        QString error;
        QVERIFY2(createNewDatabase(QDir(program).filePath(QStringLiteral("vidOzer.mdb")), QStringLiteral("1234"), &error),
            qPrintable(error));
    } else if (layout == QLatin1String("read-only")) {
        // Write permission is removed from the program folder; a test file then shows whether this
        // user can still write there.
        QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        QFile probe(QDir(program).filePath(QStringLiteral("probe")));
        const bool written = probe.open(QIODevice::WriteOnly);
        probe.remove();
        if (written) {
            // Permissions are restored before skipping, so the temporary folder can still be
            // deleted.
            QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            QSKIP("this user writes into a folder without write permission (root)");
        }
    } else if (layout == QLatin1String("installed")) {
        installUnder(root.path());
        // For the installed layout the program folder is bin, one level below share.
        program = QDir(root.path()).filePath(QStringLiteral("bin"));
    }
    ProgramPaths::setProgramOverride(program, QStringLiteral("quvo"));
    const QString expected = inUserFolder ? QDir(home.path()).filePath(QStringLiteral("quvo")) : program;
    QCOMPARE(ProgramPaths::dir(), expected);
    QCOMPARE(ProgramPaths::databaseFile(), QDir(expected).filePath(QStringLiteral("vidOzer.mdb")));
    QCOMPARE(ProgramPaths::iniFile(), QDir(expected).filePath(QStringLiteral("quvo.ini")));
    QCOMPARE(ProgramPaths::reportDir(), QDir(expected).filePath(QStringLiteral("report")));
    QCOMPARE(ProgramPaths::inUserDataFolder(), inUserFolder);
    // Gives the root its write permission back after the read-only case, so QTemporaryDir can
    // remove it.
    QFile::setPermissions(root.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// On an installed first start the books are created in the user's data folder and the login is
// told once, the company is asked in an empty dialog, and templates are copied beside the books. A
// second start must keep the user's data and changed template, and neither tell nor ask again.
void TestProgram::installedFirstStartMakesTheBooksOnce()
{
    QTemporaryDir root;
    QTemporaryDir home;
    DataHome dataHome(home.path());
    installUnder(root.path());
    ProgramPaths::setProgramOverride(QDir(root.path()).filePath(QStringLiteral("bin")), QStringLiteral("quvo"));
    const QString data = QDir(home.path()).filePath(QStringLiteral("quvo"));
    LoginRunner runner;
    runner.number = QStringLiteral("005");
    runner.password = QStringLiteral("1234");
    SeamScope<ModalRunner> runnerScope(&runner);
    QString about;
    // Records the about label before closing, used for the version and data folder checks.
    auto closeFrame = [&about] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w->objectName() == QLatin1String("Formmain")) {
                about = w->findChild<QLabel *>(QStringLiteral("lblAbout"))->text();
                w->close();
            }
        }
    };

    // First start: new books, said once, then the company asked; the login of the message works.
    QStringList companyAsked;
    runner.others = [&companyAsked](QDialog &d) {
        if (d.objectName() != QLatin1String("CompanyDialog"))
            return;
        auto *name = d.findChild<QLineEdit *>(QStringLiteral("edCompany"));
        // New books offer no sample company to print.
        companyAsked << name->text() << d.findChild<QLineEdit *>(QStringLiteral("edCompanyPhone"))->text();
        if (const QString shots = qEnvironmentVariable("QUVO_SHOTS"); !shots.isEmpty())
            d.grab().save(QDir(shots).filePath(QStringLiteral("company-dialog.png")));
        // Typed and Enter from field to field: the last Enter saves.
        name->setFocus();
        // Three texts, one per Return: each goes into the focused line edit, and a Return moves on
        // to the next field.
        for (const QString &text : { QStringLiteral("康宁医疗器械有限公司"), QStringLiteral("0571-12345678"),
                 QStringLiteral("杭州市滨江区江南大道1号") }) {
            if (auto *field = qobject_cast<QLineEdit *>(d.focusWidget()))
                field->insert(text);
            QTest::keyClick(d.focusWidget(), Qt::Key_Return);
        }
    };
    {
        ScriptedPrompter prompter;
        // The first start is expected to give exactly one piece of information: the login number,
        // the password, a word about changing it, and the data folder.
        prompter.expectInfo(QString());
        SeamScope<Prompter> prompterScope(&prompter);
        QTimer::singleShot(0, closeFrame);
        QCOMPARE(runQuvo(application()), 0);
        QVERIFY2(prompter.done(), qPrintable(prompter.report()));
        const QString message = prompter.shown().first();
        QVERIFY2(message.contains(QStringLiteral("005")) && message.contains(QStringLiteral("1234"))
                && message.contains(QStringLiteral("修改")) && message.contains(data),
            qPrintable(message));
    }
    QVERIFY(QFileInfo(QDir(data).filePath(QStringLiteral("vidOzer.mdb"))).isFile());
    // The automatic backup folder defaults to data inside the user's data folder.
    QCOMPARE(TGlobal(QDir(data).filePath(QStringLiteral("quvo.ini"))).strautobf, QDir(data).filePath(QStringLiteral("data")));
    QCOMPARE(companyAsked, (QStringList { QString(), QString() }));
    {
        const TGlobal written(QDir(data).filePath(QStringLiteral("quvo.ini")));
        QCOMPARE(written.str_gsmc, QStringLiteral("康宁医疗器械有限公司"));
        QCOMPARE(written.str_gsdh, QStringLiteral("0571-12345678"));
        QCOMPARE(written.str_gsdz, QStringLiteral("杭州市滨江区江南大道1号"));
    }
    QVERIFY(QFileInfo(QDir(data).filePath(QStringLiteral("report/sdg.rmf"))).isFile());
    QVERIFY(QFileInfo(QDir(data).filePath(QStringLiteral("data"))).isDir()); // the automatic backup at closing
    QVERIFY2(about.contains(QStringLiteral(QUVO_VERSION)) && about.contains(data), qPrintable(about));

    // The books and a changed template are the user's: the next start keeps them and says nothing, nor asks again.
    companyAsked.clear();
    const QString database = QDir(data).filePath(QStringLiteral("vidOzer.mdb"));
    // A customer written into the user's books must still be there after the next start.
    onFile(database, QStringLiteral("insert into x_khmcb (khmc, bz) values ('老客户', '客户')"));
    QFile changed(QDir(data).filePath(QStringLiteral("report/sdg.rmf")));
    QVERIFY(changed.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The template is truncated to two bytes; a size of 2 after the start shows it was not copied
    // over again.
    changed.write("{}");
    changed.close();
    {
        // No expectation is set: this start must neither tell nor ask anything.
        ScriptedPrompter prompter;
        SeamScope<Prompter> prompterScope(&prompter);
        QTimer::singleShot(0, closeFrame);
        QCOMPARE(runQuvo(application()), 0);
        QVERIFY2(prompter.done(), qPrintable(prompter.report()));
    }
    QCOMPARE(onFile(database, QStringLiteral("select khmc from x_khmcb where khmc='老客户'")), QStringLiteral("老客户"));
    QVERIFY(companyAsked.isEmpty());
    QCOMPARE(QFileInfo(changed).size(), 2);
}

namespace {

// A button's text as the user reads it: "是(&Y)" reads "是".
QString shownText(const QAbstractButton *button)
{
    QString text = button->text();
    text.remove(QRegularExpression(QStringLiteral("\\(&.\\)|&")));
    return text;
}

} // namespace

// Qt's own dialogs must already show Chinese button texts while the login dialog is up, before any
// main window exists.
void TestProgram::qtDialogsSpeakChineseFromTheFirstWindow()
{
    QTemporaryDir dir;
    QString error;
    QVERIFY(createNewDatabase(QDir(dir.path()).filePath(QStringLiteral("vidOzer.mdb")), QStringLiteral("1234"), &error));
    ProgramPaths::setOverride(dir.path(), QStringLiteral("quvo"));
    LoginRunner runner;
    runner.quit = true;
    QStringList boxButtons;
    QString acceptText;
    // Run during login, so the translations checked must already be installed when the first
    // window shows.
    runner.atLogin = [&] {
        QMessageBox box(QMessageBox::Question, QStringLiteral("询问"), QStringLiteral("?"),
            QMessageBox::Yes | QMessageBox::No | QMessageBox::Ok);
        for (QMessageBox::StandardButton b : { QMessageBox::Yes, QMessageBox::No, QMessageBox::Ok })
            boxButtons << shownText(box.button(b));
        QFileDialog files(nullptr, QStringLiteral("导出"));
        // The non-native dialog is built from Qt widgets, so its button box can be found and its
        // text read.
        files.setOption(QFileDialog::DontUseNativeDialog);
        files.setAcceptMode(QFileDialog::AcceptSave);
        const auto *buttons = files.findChild<QDialogButtonBox *>();
        // Empty when no button box is found, which makes the comparison fail instead of crashing.
        acceptText = buttons ? shownText(buttons->button(QDialogButtonBox::Save)) : QString();
    };
    SeamScope<ModalRunner> runnerScope(&runner);
    ScriptedPrompter prompter;
    SeamScope<Prompter> prompterScope(&prompter);

    QCOMPARE(runQuvo(application()), 0);
    QCOMPARE(boxButtons, (QStringList { QStringLiteral("是"), QStringLiteral("否"), QStringLiteral("确定") }));
    QCOMPARE(acceptText, QStringLiteral("保存"));
}

namespace {

// Answers every question with No and keeps quiet: the keyboard is what is tested.
class QuietPrompter : public Prompter {
public:
    void info(const QString &) override { }
    void warn(const QString &) override { }
    bool question(const QString &, DefaultButton) override { return false; }
};

// A row as the lists give it to a dialog: every named column, empty.
QSqlRecord emptyRow(const QStringList &columns)
{
    QSqlRecord row;
    for (const QString &c : columns) {
        row.append(QSqlField(c, QMetaType(QMetaType::QString)));
        row.setValue(c, QString());
    }
    return row;
}

// The focused field's name; an editable combo box's line edit counts as the box.
QString focusedName()
{
    QWidget *w = QApplication::focusWidget();
    if (!w)
        return QString();
    if (auto *combo = qobject_cast<QComboBox *>(w->parentWidget()); combo && combo->lineEdit() == w)
        return combo->objectName();
    return w->objectName();
}

} // namespace

// For each field: Tab must reach tabTo, and Enter must either move focus to the field named by
// enterTo or, when enterTo names a button, press it once and leave the focus where it was.
void TestProgram::enterAndTabMoveOnInEveryDialog_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("enterTo"); // a button's name: Enter presses it
    QTest::addColumn<QString>("tabTo");
    auto row = [](const char *name, const char *dialog, const char *field, const char *enterTo, const char *tabTo) {
        QTest::newRow(name) << QString::fromLatin1(dialog) << QString::fromLatin1(field) << QString::fromLatin1(enterTo)
                            << QString::fromLatin1(tabTo);
    };
    row("login: number", "LoginDialog", "cbNumber", "edPassword", "edPassword");
    row("login: password", "LoginDialog", "edPassword", "btnOk", "btnOk");
    row("password: old", "PasswordDialog", "edOld", "edNew", "edNew");
    row("password: new", "PasswordDialog", "edNew", "edConfirm", "edConfirm");
    row("password: confirm", "PasswordDialog", "edConfirm", "btnOk", "btnOk");
    row("staff: name", "MasterDataPage", "Edit1", "Edit2", "Edit2");
    row("staff: number", "MasterDataPage", "Edit2", "ComboBox1", "ComboBox1");
    row("staff: kind", "MasterDataPage", "ComboBox1", "Edit3", "Edit3");
    row("staff: password", "MasterDataPage", "Edit3", "Edit4", "Edit4");
    row("staff: confirm", "MasterDataPage", "Edit4", "btnSaveStaff", "btnSaveStaff");
    row("booking: amount", "TFormxzhk", "Edit9", "Edit10", "Edit10");
    // Here Tab and Enter part: Enter goes on to Edit11 while Tab stops at btnChoose.
    row("booking: summary", "TFormxzhk", "Edit10", "Edit11", "btnChoose");
    row("booking: choose", "TFormxzhk", "btnChoose", "Edit11", "Edit11");
    row("booking: date", "TFormxzhk", "Edit11", "Edit8", "Edit8");
    row("booking: manual number", "TFormxzhk", "Edit8", "btnSave", "btnSave");
    row("opening stock: quantity", "TFormgxkc", "Edit8", "btnSave", "btnSave");
    row("count: counted", "TFormxzpd", "Edit11", "Edit12", "Edit12");
    row("count: note", "TFormxzpd", "Edit12", "btnSave", "btnSave");
    row("search: first", "PartySearchDialog", "Edit1", "Edit2", "Edit2");
    row("search: second", "PartySearchDialog", "Edit2", "btnOk", "btnOk");
    row("correction: specification", "CorrectionDialog", "Edit1", "Edit2", "Edit2");
    row("correction: unit", "CorrectionDialog", "Edit3", "Edit7", "Edit7");
    row("correction: expiry", "CorrectionDialog", "Edit10", "ComboBox6", "ComboBox6");
    row("correction: approval", "CorrectionDialog", "ComboBox6", "Edit11", "Edit11");
    row("correction: production", "CorrectionDialog", "Edit11", "Edit4", "Edit4");
    row("correction: quantity", "CorrectionDialog", "Edit5", "Edit6", "Edit6");
    row("correction: amount", "CorrectionDialog", "Edit6", "btnOk", "btnOk");
}

// Builds the named dialog alone on a test database, shows and activates it, then presses Tab and
// Return from the given field. The button named by enterTo has its handlers disconnected and is
// watched through a signal spy.
void TestProgram::enterAndTabMoveOnInEveryDialog()
{
    QFETCH(QString, dialog);
    QFETCH(QString, field);
    QFETCH(QString, enterTo);
    QFETCH(QString, tabTo);
    TestDatabase t;
    QVERIFY(t.ok());
    QuietPrompter prompter;
    TGlobal global(QDir(t.dir()).filePath(QStringLiteral("quvo.ini")));
    std::unique_ptr<QWidget> owner;
    QWidget *window = nullptr;
    if (dialog == QLatin1String("LoginDialog")) {
        owner = std::make_unique<LoginDialog>(t.dm(), global, prompter);
    } else if (dialog == QLatin1String("PasswordDialog") || dialog == QLatin1String("MasterDataPage")) {
        owner = std::make_unique<MasterDataPage>(t.dm(), global, prompter);
        if (dialog == QLatin1String("PasswordDialog"))
            window = owner->findChild<QDialog *>(dialog);
    } else if (dialog == QLatin1String("TFormxzhk")) {
        owner = std::make_unique<BookingDialog>(t.dm(), prompter, Bookings::Direction::Receipt,
            emptyRow({ QStringLiteral("djh"), QStringLiteral("khmc"), QStringLiteral("zje"), QStringLiteral("wfkje"),
                QStringLiteral("yfkje"), QStringLiteral("khdh") }));
    } else if (dialog == QLatin1String("TFormgxkc")) {
        owner = std::make_unique<OpeningStockDialog>(t.dm(), prompter,
            emptyRow({ QStringLiteral("spmc"), QStringLiteral("xhgg"), QStringLiteral("ph"), QStringLiteral("yxrq"),
                QStringLiteral("scrq"), QStringLiteral("pzwj"), QStringLiteral("sccj"), QStringLiteral("sl") }));
    } else if (dialog == QLatin1String("PartySearchDialog")) {
        owner = std::make_unique<SearchDialog>(
            dialog, QStringLiteral("查询提示"), QStringLiteral("输入单位名称"), QStringLiteral("输入拼音助记符"), nullptr);
    } else if (dialog == QLatin1String("CorrectionDialog")) {
        owner = std::make_unique<CorrectionDialog>(t.dm(), prompter);
    } else {
        // Any other name, in the table TFormxzpd, builds the count dialog.
        owner = std::make_unique<CountDialog>(t.dm(), prompter, std::function<void()>());
    }
    if (!window)
        window = owner.get();
    QVERIFY(window);
    window->show();
    // Keys reach the focus widget only in the active window; the wait fails the test if activation
    // never happens.
    QApplication::setActiveWindow(window);
    QVERIFY(QTest::qWaitForWindowActive(window));
    auto *start = window->findChild<QWidget *>(field);
    QVERIFY(start);
    // The main button is watched, not run: what it does is tested elsewhere.
    auto *button = qobject_cast<QAbstractButton *>(window->findChild<QWidget *>(enterTo));
    if (button)
        QObject::disconnect(button, &QAbstractButton::clicked, nullptr, nullptr);
    std::optional<QSignalSpy> pressed;
    if (button)
        pressed.emplace(button, &QAbstractButton::clicked);

    start->setFocus(Qt::OtherFocusReason);
    QCOMPARE(focusedName(), field);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(focusedName(), tabTo);

    start->setFocus(Qt::OtherFocusReason);
    // Focus is set back to the start field first, as Tab moved it away.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    if (button) {
        QCOMPARE(pressed->count(), 1);
        QCOMPARE(focusedName(), field);
    } else {
        QCOMPARE(focusedName(), enterTo);
    }
    // Still visible: Enter neither closed the dialog nor reached an action that would.
    QVERIFY(window->isVisible());
}

namespace {

// Some months of trade for pictures of the pages: parties, batches, staff,
// bills of the last weeks with their salesmen, a receipt.
void seedTrade(TestDatabase &t)
{
    t.exec(QStringLiteral(
        "insert into zgxxb (zgxm, py, mm, bz) values ('张三', '001', 'x', '业务员'), ('李四', '002', 'x', '业务员'), "
        "('王五', '003', 'x', '仓管')"));
    t.exec(QStringLiteral("insert into x_khmcb (khmc, pyzjh, khdh, khdz, bz) values "
                          "('康健大药房', 'kjdyf', '0571-1234567', '文三路1号', '客户'), "
                          "('仁和医院', 'rhyy', '0571-7654321', '天目山路8号', '客户'), "
                          "('江西洪达医疗器械集团有限公司', 'jxhdylqxjtyxgs', '0791-8888888', '南昌进贤', '供应商')"));
    const char *names[][2] = { { "一次性使用无菌注射器", "5ml" }, { "一次性使用无菌注射器", "10ml" },
        { "医用外科口罩", "17.5x9.5" }, { "医用脱脂纱布", "8x10cm" }, { "电子体温计", "MT-101" }, { "血压计", "YE660B" } };
    for (const auto &n : names)
        Seed::batchWithStock(
            t, QString::fromUtf8(n[0]), QString::fromUtf8(n[1]), QStringLiteral("B-") + QString::fromUtf8(n[1]), 500);
    // Makers as long as a shop's real ones.
    for (const char *table : { "x_spmcb", "x_jxcb" })
        t.exec(QStringLiteral("update %1 set sccj='江西洪达医疗器械集团有限公司'").arg(QLatin1String(table)));
    const QDate today = QDate::currentDate();
    for (int i = 0; i < 12; ++i) {
        // The date of the bill followed by i+1 in six digits: bill 0 is today's date plus 000001,
        // bill 11 is 22 days back plus 000012.
        const QString number = today.addDays(-2 * i).toString(QStringLiteral("yyyyMMdd"))
            + QStringLiteral("%1").arg(i + 1, 6, 10, QLatin1Char('0'));
        const bool hospital = i % 3 == 0;
        Seed::savedBill(t, number, TextConv::dateText(today.addDays(-2 * i)),
            hospital ? QStringLiteral("仁和医院") : QStringLiteral("康健大药房"),
            hospital ? QStringLiteral("rhyy") : QStringLiteral("kjdyf"), true,
            { { names[i % 6][0], names[i % 6][1], double(10 + i), 2.5 + i },
                { names[(i + 2) % 6][0], names[(i + 2) % 6][1], 5, 12.8 } },
            i % 2 ? QStringLiteral("张三") : QStringLiteral("李四"));
        if (i % 4 == 1)
            Seed::receipt(t, number, number + QStringLiteral("R"), 20);
    }
}

} // namespace

// The pictures' names, page by page.
const char *const kPageFiles[] = { "entry", "detail-query", "bill-summary", "stock-report", "sales-analysis", "profit",
    "receivables", "payables", "master-data", "help" };

// The seeded program is opened, then every page is shown at two screen sizes. Each check is
// gathered into a list instead of failing at once: a failing QVERIFY inside the timer would only
// leave the lambda. The test ends by listing every check that failed, with its screen size.
void TestProgram::everyPageAtTwoScreenSizes()
{
    QTemporaryDir dir;
    {
        TestDatabase t;
        QVERIFY(t.ok());
        seedTrade(t);
        // Copied inside the block, while t still exists; the block then ends t.
        QVERIFY(QFile::copy(t.file(), QDir(dir.path()).filePath(QStringLiteral("vidOzer.mdb"))));
    }
    ProgramPaths::setOverride(dir.path(), QStringLiteral("quvo"));
    LoginRunner runner;
    runner.number = QStringLiteral("005");
    runner.password = QStringLiteral("1234");
    SeamScope<ModalRunner> runnerScope(&runner);
    QuietPrompter prompter;
    SeamScope<Prompter> prompterScope(&prompter);
    const QString shots = qEnvironmentVariable("QUVO_SHOTS");

    // One check: what was looked at, the screen size, and whether it fit.
    struct Fit {
        QString what;
        QSize screen;
        bool ok;
    };
    QList<Fit> fits;
    QTimer::singleShot(0, [&] {
        QMainWindow *frame = mainWindow();
        auto *pages = frame->findChild<QTabWidget *>(QStringLiteral("PageControl1"));
        // The start maximises the window (on the test's small screen) a moment later: after that, the sizes are ours.
        QTest::qWait(700);
        frame->setWindowState(Qt::WindowNoState);
        // The screens less a 30-pixel desktop panel.
        for (const QSize screen : { QSize(1366, 738), QSize(1920, 1050) }) {
            frame->resize(screen);
            for (int i = 0; i < pages->count() && i < int(std::size(kPageFiles)); ++i) {
                pages->setCurrentIndex(i);
                QWidget *page = pages->currentWidget();
                // Visible query and count buttons are pressed so the page is filled before it is
                // measured.
                for (QPushButton *b : page->findChildren<QPushButton *>()) {
                    if (b->isVisible()
                        && (b->objectName() == QLatin1String("btnQuery") || b->objectName() == QLatin1String("btnCount")))
                        b->click();
                }
                QApplication::processEvents();
                const QImage picture = frame->grab().toImage();
                // A grab of a different size than the screen means the window did not take the
                // size it was given.
                fits.append({ QStringLiteral("window of page %1").arg(i + 1), screen, picture.size() == screen });
                // Nothing cut: every button shows its whole text inside the window.
                for (QPushButton *b : page->findChildren<QPushButton *>()) {
                    if (!b->isVisible() || b->text().isEmpty())
                        continue;
                    const QRect r(b->mapTo(frame, QPoint(0, 0)), b->size());
                    // A button fits when its whole rectangle, mapped into the window, lies inside
                    // it and it is at least as wide as its text.
                    fits.append({ QStringLiteral("button %1 on page %2").arg(b->text()).arg(i + 1), screen,
                        frame->rect().contains(r) && b->width() >= b->fontMetrics().horizontalAdvance(b->text()) });
                }
                // The totals under the grids are whole inside the window.
                for (TotalsBar *bar : page->findChildren<TotalsBar *>()) {
                    if (!bar->isVisible())
                        continue;
                    const QRect r(bar->mapTo(frame, QPoint(0, 0)), bar->size());
                    fits.append({ QStringLiteral("totals %1 on page %2").arg(bar->objectName()).arg(i + 1), screen,
                        frame->centralWidget()->geometry().contains(r) && bar->height() >= bar->sizeHint().height() });
                }
                // The charts take their share of the width.
                for (const char *chart : { "chartGroups", "chartMonths" }) {
                    if (QWidget *c = page->findChild<QWidget *>(QLatin1String(chart)); c && c->isVisible())
                        fits.append({ QStringLiteral("%1 on page %2").arg(QLatin1String(chart)).arg(i + 1), screen,
                            c->width() >= page->width() * 35 / 100 });
                }
                // Lists that show all their columns: the catalogue on a large screen, the staff always.
                for (const char *grid : { "DBGrid2", "DBGrid3" }) {
                    auto *g = page->findChild<QTableView *>(QLatin1String(grid));
                    // Checked only on the master data page; DBGrid2 is skipped below 1920 pixels
                    // wide, so DBGrid3 is checked at both sizes.
                    if (!g || !g->isVisible() || page->objectName() != QLatin1String("MasterDataPage")
                        || (QByteArray(grid) == "DBGrid2" && screen.width() < 1920))
                        continue;
                    fits.append({ QStringLiteral("all columns of %1").arg(QLatin1String(grid)), screen,
                        g->horizontalHeader()->length() <= g->viewport()->width() });
                }
                if (!shots.isEmpty()) {
                    const QString folder = QDir(shots).filePath(QString::number(screen.width()));
                    QDir().mkpath(folder);
                    // Saved as e.g. 1366/01-entry.png: the screen width names the folder and the
                    // page index, padded to two digits, begins the name.
                    picture.save(QDir(folder).filePath(
                        QStringLiteral("%1-%2.png").arg(i + 1, 2, 10, QLatin1Char('0')).arg(QLatin1String(kPageFiles[i]))));
                }
            }
        }
        frame->close();
    });
    QCOMPARE(runQuvo(application()), 0);
    QStringList unfit;
    for (const Fit &f : fits) {
        if (!f.ok)
            unfit << QStringLiteral("%1 at %2x%3").arg(f.what).arg(f.screen.width()).arg(f.screen.height());
    }
    QVERIFY(!fits.isEmpty());
    QVERIFY2(unfit.isEmpty(), qPrintable(unfit.join(QLatin1Char('\n'))));
}

// Values reach a statement bound, or written by the one literal writer
// (withLiterals, which leaves quoting to the driver): no source of the
// program, its tools or its benchmarks doubles quotes itself.
void TestProgram::noQuotingByHand()
{
    static const QRegularExpression byHand(QStringLiteral("replace\\(\\s*(QLatin1Char\\(|QChar\\(|u)?'\\\\''"
                                                          "|replace\\(\\s*(QStringLiteral\\(|QLatin1String\\(|u)?\"'\""
                                                          "|\"''\""));
    const QDir source(QStringLiteral(QUVO_SOURCE_DIR));
    QStringList found;
    int files = 0;
    for (const char *folder : { "app", "storage", "audit", "billing", "printing", "exchange", "reports", "masterdata",
             "pinyin", "tools", "bench", "." }) {
        QDirIterator it(source.filePath(folder), { QStringLiteral("*.cpp"), QStringLiteral("*.h") }, QDir::Files,
            qstrcmp(folder, ".") == 0 ? QDirIterator::NoIteratorFlags : QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            QVERIFY(f.open(QIODevice::ReadOnly));
            ++files;
            const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
            for (int i = 0; i < lines.size(); ++i) {
                if (byHand.match(lines.at(i)).hasMatch())
                    found << QStringLiteral("%1:%2: %3").arg(source.relativeFilePath(f.fileName())).arg(i + 1).arg(lines.at(i).trimmed());
            }
        }
    }
    QVERIFY(files > 100);
    QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
}

// Generates main(), which builds the application and runs every private slot of TestProgram.
QTEST_MAIN(TestProgram)
// F1 on each page shows the guide at that page's section, pictures and all;
// "操作说明" shows it from the start.
void TestProgram::f1OpensTheSectionOfThePage()
{
    QTemporaryDir dir;
    QString error;
    QVERIFY2(createNewDatabase(QDir(dir.path()).filePath(QStringLiteral("vidOzer.mdb")), QStringLiteral("1234"), &error),
        qPrintable(error));
    ProgramPaths::setOverride(dir.path(), QStringLiteral("quvo"));
    // The guide and its pictures as the build lays them out.
    const QDir source(QStringLiteral(QUVO_SOURCE_DIR));
    QDir help(dir.path());
    QVERIFY(help.mkpath(QStringLiteral("帮助说明/docs")));
    help.cd(QStringLiteral("帮助说明"));
    QVERIFY(QFile::copy(source.filePath(QStringLiteral("帮助说明/使用指南.md")), help.filePath(QStringLiteral("使用指南.md"))));
    const QDir pictures(source.filePath(QStringLiteral("docs")));
    for (const QString &png : pictures.entryList({ QStringLiteral("*.png") }, QDir::Files))
        QVERIFY(QFile::copy(pictures.filePath(png), help.filePath(QStringLiteral("docs/") + png)));

    LoginRunner runner;
    runner.number = QStringLiteral("005");
    runner.password = QStringLiteral("1234");
    SeamScope<ModalRunner> runnerScope(&runner);
    ScriptedPrompter prompter;
    SeamScope<Prompter> prompterScope(&prompter);

    // Rather than failing in the timer, names are gathered and checked after runQuvo returns.
    QStringList notFound; // pages whose section the guide does not have
    QStringList brokenImages; // pictures of a section that do not load
    QString stockSection;
    int stockPictures = 0;
    int startPosition = -1;
    QTimer::singleShot(0, [&] {
        QMainWindow *frame = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w->objectName() == QLatin1String("Formmain"))
                frame = qobject_cast<QMainWindow *>(w);
        }
        if (!frame)
            return QCoreApplication::exit(3);
        QApplication::setActiveWindow(frame);
        auto *pages = frame->findChild<QTabWidget *>(QStringLiteral("PageControl1"));
        for (int i = 0; i < pages->count(); ++i) {
            pages->setCurrentIndex(i);
            // F1 is sent to the page itself; the guide window is then looked up as a child of the
            // main window.
            QTest::keyClick(pages->currentWidget(), Qt::Key_F1);
            auto *guide = frame->findChild<GuideWindow *>();
            if (!guide || !guide->isVisible())
                return QCoreApplication::exit(4);
            QTextBrowser *browser = guide->browser();
            const QTextBlock heading = browser->textCursor().block();
            // The section's heading is at the top of the view.
            const bool atTop = browser->cursorRect().top() >= 0 && browser->cursorRect().top() < 40;
            if (heading.blockFormat().headingLevel() != 2 || !heading.text().contains(pages->tabText(i)) || !atTop)
                notFound << pages->tabText(i);
            if (const QString shots = qEnvironmentVariable("QUVO_SHOTS");
                !shots.isEmpty() && pages->tabText(i) == QStringLiteral("库存报表"))
                guide->grab().save(QDir(shots).filePath(QStringLiteral("guide.png")));
            // Its pictures, up to the next section.
            for (QTextBlock b = heading.next(); b.isValid() && b.blockFormat().headingLevel() != 2; b = b.next()) {
                for (auto it = b.begin(); !it.atEnd(); ++it) {
                    if (!it.fragment().charFormat().isImageFormat())
                        continue;
                    const QString name = it.fragment().charFormat().toImageFormat().name();
                    QImage image;
                    // Each picture is loaded through the browser's own resources; a picture that
                    // fails to load leaves a null image.
                    image.loadFromData(browser->loadResource(QTextDocument::ImageResource, QUrl(name)).toByteArray());
                    if (image.isNull())
                        brokenImages << name;
                    // Pictures are counted only for the stock report page, whose section is also
                    // kept for the final checks.
                    if (pages->tabText(i) == QStringLiteral("库存报表")) {
                        stockSection = heading.text();
                        ++stockPictures;
                    }
                }
            }
        }
        frame->findChild<QPushButton *>(QStringLiteral("btnGuide"))->click();
        // Read after the F1 visits, so the guide button must move the guide back to the very
        // start.
        startPosition = frame->findChild<GuideWindow *>()->browser()->textCursor().position();
        frame->close();
    });
    QCOMPARE(runQuvo(application()), 0);
    QVERIFY2(prompter.done(), qPrintable(prompter.report()));
    QVERIFY2(notFound.isEmpty(), qPrintable(notFound.join(QLatin1Char(','))));
    QVERIFY2(brokenImages.isEmpty(), qPrintable(brokenImages.join(QLatin1Char(','))));
    QVERIFY(stockSection.contains(QStringLiteral("库存报表")));
    QVERIFY(stockPictures >= 1);
    QCOMPARE(startPosition, 0);
}

#include "test_program.moc"
