// Backup, restore and clearing: never putting the data at risk.
#include "backup.h"
#include "backupdialog.h"
#include "cleardialog.h"
#include "clearing.h"
#include "numbering.h"
#include "programpaths.h"
#include "progress.h"
#include "progresswindow.h"
#include "scriptedprompter.h"
#include "seamscope.h"
#include "seeding.h"
#include "tdemodm.h"
#include "testdatabase.h"
#include "testdoubles.h"
#include "tglobal.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QToolButton>
#include <QtTest>

namespace {

// Reads a whole file into memory so a test can compare it byte for byte before and after an
// operation. The open result is not checked: a file that cannot be opened gives an empty array, so
// two unreadable files compare equal.
QByteArray bytesOf(const QString &file)
{
    QFile f(file);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// Built fresh by each test: a test database holding one saved bill, the scripted prompter on which
// every expected message is queued before the call that shows it, and a temporary folder used as
// the backup destination, removed when the fixture goes.
struct BackupFixture {
    TestDatabase t;
    ScriptedPrompter prompter;
    QTemporaryDir usb;

    // Logs in as operator "005", the only one the restore accepts (see
    // restoreOnlyForTheSuperUser), and seeds one saved bill with a single line, so the bill tables
    // start with rows to lose or keep.
    BackupFixture()
    {
        t.dm().setOperator(QStringLiteral("005"), QStringLiteral("系统管理员"));
        Seed::savedBill(t, QStringLiteral("20261201000001"), QStringLiteral("2026-12-01"), QStringLiteral("康健大药房"),
            QStringLiteral("kjdyf"), true, { { "纱布", "5cm", 2, 3 } });
    }
    // Bill numbers of x_djhzb in ascending order, joined by commas, for example
    // "20261201000001,20261202000001"; an empty table gives an empty string, which
    // cancelledRestoreLeavesTheData relies on.
    QString bills()
    {
        return t.joined(QStringLiteral("select djh from x_djhzb order by djh"), QStringLiteral("/"), QStringLiteral(","));
    }
    // Row counts of seven tables in one '/'-separated string. Comparing it before and after an
    // operation shows that no table gained or lost rows. clearingARange reads its last three
    // fields, for x_djmxlsb, x_ckpdb and tb_khb, with section(..., 4).
    QString dump()
    {
        return t.scalar(QStringLiteral("select (select count(*) from x_djhzb) || '/' || (select count(*) from x_djmxb) || '/' || "
                                       "(select count(*) from x_hkb) || '/' || (select count(*) from x_jxcb) || '/' || "
                                       "(select count(*) from x_djmxlsb) || '/' || (select count(*) from x_ckpdb) || '/' || "
                                       "(select count(*) from tb_khb)"));
    }
};

// What a backup into `folder` says.
QString backedUp(const QString &folder)
{
    // Built with native separators so that it matches the message exactly on any platform.
    return QStringLiteral("数据备份完毕\n备份文件：") + QDir::toNativeSeparators(QDir(folder).filePath(QStringLiteral("vidozer.mdb")));
}

// Grows the database by `megabytes` of rows no query reads: a file a copy
// takes several blocks for.
bool grow(TestDatabase &t, int megabytes)
{
    // A recursive CTE counts from 1 to `megabytes` and inserts one 1048576-byte random blob per
    // row, so 24 gives about 24 MiB. Returns false if either statement fails. Creating the table a
    // second time would fail, so it can run only once per database.
    return t.exec(QStringLiteral("create table filler (b blob)"))
        && t.exec(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < %1) "
                                 "insert into filler select randomblob(1048576) from n")
                      .arg(megabytes));
}

// Every value an operation reports, and "取消" pressed once a value reaches `cancelAt`.
class RecordingProgress : public Progress {
public:
    // Last range set; the tests compare it with the total bytes or steps the operation reports.
    qint64 maximum = 0;
    // Every value in call order, kept so the tests can check the bar's shape and its last
    // position.
    QList<qint64> values;
    // Below zero means never cancel. Otherwise the first reported value at or above it cancels:
    // with 1, the opening 0 passes and the next value cancels.
    qint64 cancelAt = -1;
    bool cancelled = false;
    bool finished = false;

    void setRange(qint64 m) override { maximum = m; }
    void setValue(qint64 v) override
    {
        values << v;
        // Once set, cancelled stays true, so every later wasCancelled() call also sees the press.
        if (cancelAt >= 0 && v >= cancelAt)
            cancelled = true;
    }
    bool wasCancelled() const override { return cancelled; }
    void finish() override { finished = true; }
    // True only for a bar that moved in more than two steps, never went back, started at 0 and
    // ended exactly at the range. For example 0, 8M, 16M, range gives true, while 0, range alone
    // gives false.
    bool risesToTheEnd() const
    {
        return maximum > 0 && values.size() > 2 && std::is_sorted(values.cbegin(), values.cend()) && values.last() == maximum
            && values.first() == 0;
    }
};

} // namespace

// QtTest runs the private slots in the order they are declared. Each X_data slot supplies the rows
// for the slot X that follows it.
class TestBackup : public QObject {
    Q_OBJECT

private slots:
    void backupTwiceKeepsTheNewer();
    void refusedFolders();
    void failedBackupKeepsTheOldCopy();
    void restoreGuardsInOrder();
    void foreignFilesAreRefused_data();
    void foreignFilesAreRefused();
    void restoreBringsTheDataBack();
    void restoreOnlyForTheSuperUser();
    void restoreNamesTheUnsavedDraft();
    void restoreQuestionSaysWhatItDoes();
    void settingsTravelWithTheBackup();
    void automaticCopiesKeepTheDaysSettings();
    void failedSafetyCopySaysTheBackupFailed();
    void backupProgressRisesToTheEnd();
    void cancelledBackupKeepsTheOldCopy();
    void cancelledRestoreLeavesTheData_data();
    void cancelledRestoreLeavesTheData();
    void backupShowsItsProgressWindow();
    void serverIsBackedUpOnTheServer();
    void clearingARange();
    void clearingCountsTheMonths();
    void failedClearingRemovesNothing();
    void clearingKeepsTheRecordsYears_data();
    void clearingKeepsTheRecordsYears();
    void recordYearsAtLeastFive_data();
    void recordYearsAtLeastFive();
};

// Two backups into a folder that does not exist yet: the first creates it, the second replaces the
// copy, which then must hold both bills.
void TestBackup::backupTwiceKeepsTheNewer()
{
    // On a server database file backups are refused outright, so every file-copy test skips there.
    if (TestDatabase::onServer())
        QSKIP("a file backup: see serverIsBackedUpOnTheServer");
    BackupFixture f;
    const QString folder = f.usb.filePath(QStringLiteral("U盘备份"));
    f.prompter.expectInfo(backedUp(folder));
    QVERIFY(Backup::manualBackup(f.t.dm(), f.prompter, folder)); // the folder is made
    Seed::savedBill(f.t, QStringLiteral("20261202000001"), QStringLiteral("2026-12-02"), QStringLiteral("仁和诊所"),
        QStringLiteral("rhzs"), true, { { "口罩", "17cm", 1, 1 } });
    f.prompter.expectInfo(backedUp(folder));
    QVERIFY(Backup::manualBackup(f.t.dm(), f.prompter, folder));
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
    // The copy and, beside it, the witness of its log's head.
    QCOMPARE(QDir(folder).entryList(QDir::Files, QDir::Name),
        (QStringList { QStringLiteral("vidozer.mdb"), QStringLiteral("vidozer.mdb.日志见证.txt") }));
    // Opens the copy itself, not the live file, and counts its bills; 2 proves the second backup
    // overwrote the first.
    QCOMPARE(scalarIn(QDir(folder).filePath(QStringLiteral("vidozer.mdb")), QStringLiteral("select count(*) from x_djhzb")),
        QStringLiteral("2"));
    // The program keeps working on its own file.
    QCOMPARE(f.bills(), QStringLiteral("20261201000001,20261202000001"));
}

// Refused destinations: the program's data folder under any case or spelling, a folder whose
// parent is missing, and the program folder itself. Each attempt must warn and write nothing.
void TestBackup::refusedFolders()
{
    if (TestDatabase::onServer())
        QSKIP("a file backup: see serverIsBackedUpOnTheServer");
    BackupFixture f;
    // "dat", "DAT" and "./Dat" all resolve to the same folder, so the refusal does not depend on
    // case or on a "./" in the path.
    for (const char *name : { "dat", "DAT", "./Dat" }) {
        f.prompter.expectWarn(QStringLiteral("备份路径不对，不能备份！"));
        QVERIFY(!Backup::manualBackup(f.t.dm(), f.prompter, QDir(f.t.dir()).filePath(QLatin1String(name))));
    }
    // A parent that does not exist is not made.
    f.prompter.expectWarn(QStringLiteral("路径不存在，不能备份！"));
    QVERIFY(!Backup::manualBackup(f.t.dm(), f.prompter, f.usb.filePath(QStringLiteral("a/b"))));
    // The program's own folder would be the live file itself.
    f.prompter.expectWarn(QStringLiteral("备份路径不对，不能备份！"));
    QVERIFY(!Backup::manualBackup(f.t.dm(), f.prompter, f.t.dir()));
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
    // Running last, this proves that none of the refused attempts left a file in the data folder.
    QVERIFY(QDir(QDir(f.t.dir()).filePath(QStringLiteral("dat"))).entryList(QDir::Files).isEmpty());
}

// A backup that fails part way must leave the earlier copy byte-identical and keep the live data
// usable.
void TestBackup::failedBackupKeepsTheOldCopy()
{
    if (TestDatabase::onServer())
        QSKIP("a file backup: see serverIsBackedUpOnTheServer");
    BackupFixture f;
    const QString folder = f.usb.path();
    f.prompter.expectInfo(backedUp(folder));
    QVERIFY(Backup::manualBackup(f.t.dm(), f.prompter, folder));
    const QByteArray before = bytesOf(QDir(folder).filePath(QStringLiteral("vidozer.mdb")));
    // The new copy cannot be written (its temporary name is taken by a folder).
    QVERIFY(QDir(folder).mkdir(QStringLiteral("vidozer.mdb.part")));
    Seed::savedBill(f.t, QStringLiteral("20261202000001"), QStringLiteral("2026-12-02"), QStringLiteral("仁和诊所"),
        QStringLiteral("rhzs"), true, { { "口罩", "17cm", 1, 1 } });
    // The failure message ends with a system-dependent reason, so below it is checked only by its
    // opening words through shown().
    f.prompter.expectInfo(QString());
    QVERIFY(!Backup::manualBackup(f.t.dm(), f.prompter, folder));
    QVERIFY(f.prompter.shown().last().startsWith(QStringLiteral("数据备份出错，请确定退出了所有应用程序！")));
    QCOMPARE(bytesOf(QDir(folder).filePath(QStringLiteral("vidozer.mdb"))), before);
    // The program still works.
    QCOMPARE(f.bills(), QStringLiteral("20261201000001,20261202000001"));
}

// Restore refusals that come before any question: no source path, a missing file, and the live
// file itself under other spellings. Each must warn without asking and without making the safety
// folder.
void TestBackup::restoreGuardsInOrder()
{
    if (TestDatabase::onServer())
        QSKIP("a file backup: see serverIsBackedUpOnTheServer");
    BackupFixture f;
    const QString live = f.t.file();
    const QString safety = f.usb.filePath(QStringLiteral("safety"));
    f.prompter.expectWarn(QStringLiteral("请您先选择需恢复的源数据路径！"));
    QVERIFY(!Backup::restore(f.t.dm(), f.prompter, QString(), safety));
    // A file that is not there, or is the live one, is said before the question, which names the file.
    f.prompter.expectWarn(QStringLiteral("以前备份的路径或文件找不到,不能恢复！"));
    QVERIFY(!Backup::restore(f.t.dm(), f.prompter, f.usb.filePath(QStringLiteral("none.mdb")), safety));
    // The live file by another spelling or through a symbolic link.
    const QString link = f.usb.filePath(QStringLiteral("link.mdb"));
    // A symbolic link to the live file: resolving links must still recognise it as the file in
    // use.
    QVERIFY(QFile::link(live, link));
    // The live file's path relative to the current directory, a second spelling of the same file.
    const QString relative = QDir::current().relativeFilePath(live);
    // Three spellings of one file: through the link, as a relative path, and with a "./" segment.
    // All must give the same refusal.
    for (const QString &same : { link, relative, QDir(f.t.dir()).filePath(QStringLiteral("./")) + QFileInfo(live).fileName() }) {
        f.prompter.expectWarn(QStringLiteral("以前备份的路径或文件不对，不能备份！"));
        QVERIFY2(!Backup::restore(f.t.dm(), f.prompter, same, safety), qPrintable(same));
    }
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
    // The safety folder is made only after the guards pass, so none of these attempts may create
    // it.
    QVERIFY(!QDir(safety).exists());
    QCOMPARE(f.bills(), QStringLiteral("20261201000001"));
}

// Five kinds of unusable source file, each built in foreignFilesAreRefused: plain text, a copy cut
// to half its size, and three copies edited through a separate connection.
void TestBackup::foreignFilesAreRefused_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("a text file") << 0;
    QTest::newRow("a truncated backup") << 1;
    QTest::newRow("another program's database") << 2;
    QTest::newRow("no super user") << 3;
    QTest::newRow("every table, one column missing") << 4;
}

// A file that passes the path guards but is not a usable backup. The question is answered yes, so
// the content check runs after the confirmation, and the refusal must still leave the live file,
// its rows and the safety folder untouched.
void TestBackup::foreignFilesAreRefused()
{
    if (TestDatabase::onServer())
        QSKIP("a file backup: see serverIsBackedUpOnTheServer");
    QFETCH(int, kind);
    BackupFixture f;
    const QString file = f.usb.filePath(QStringLiteral("backup.mdb"));
    if (kind == 0) {
        QFile text(file);
        text.open(QIODevice::WriteOnly);
        text.write("这不是数据库\n");
    } else {
        // safeCopy returns an empty string on success, so the test stops here if the starting copy
        // could not be made.
        QVERIFY(Backup::safeCopy(f.t.file(), file).isEmpty());
        if (kind == 1) {
            // Halving the size cuts off the end of the copied database, so the file still begins
            // like one but is incomplete.
            QFile::resize(file, QFileInfo(file).size() / 2);
        } else {
            // A connection under its own name, so that editing the copy never touches the test
            // database's default connection.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("edit"));
            db.setDatabaseName(file);
            db.open();
            // Kind 2 drops a whole table, kind 3 empties zgxxb (the "no super user" row), and kind
            // 4 removes one column while every table remains.
            const QString change = kind == 2 ? QStringLiteral("drop table x_hkb")
                : kind == 3                  ? QStringLiteral("delete from zgxxb")
                                             : QStringLiteral("alter table x_hkb drop column zy");
            QVERIFY(QSqlQuery(db).exec(change));
            // Close, release the last handle, then remove. removeDatabase must come after every
            // QSqlDatabase using "edit" is gone, or Qt warns that the connection is still in use.
            db.close();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(QStringLiteral("edit"));
        }
    }
    const QString before = f.dump();
    const QByteArray liveBytes = bytesOf(f.t.file());
    f.prompter.expectAsk(QString(), true, QStringLiteral("提示"), Prompter::DefaultButton::No);
    f.prompter.expectWarn(QString());
    QVERIFY(!Backup::restore(f.t.dm(), f.prompter, file, f.usb.filePath(QStringLiteral("safety"))));
    QVERIFY2(f.prompter.shown().last().startsWith(QStringLiteral("所选文件不是本系统的备份数据，不能恢复！")),
        qPrintable(f.prompter.shown().last()));
    QCOMPARE(f.dump(), before);
    QCOMPARE(bytesOf(f.t.file()), liveBytes);
    QVERIFY(!QDir(f.usb.filePath(QStringLiteral("safety"))).exists());
}

// A full round trip: backup, clear the backed-up day, save a later bill, restore. The restore must
// bring back the cleared bill, drop the later one, and keep that later one in the safety copy.
void TestBackup::restoreBringsTheDataBack()
{
    if (TestDatabase::onServer())
        QSKIP("a file backup: see serverIsBackedUpOnTheServer");
    BackupFixture f;
    const QString folder = f.usb.path();
    f.prompter.expectInfo(backedUp(folder));
    QVERIFY(Backup::manualBackup(f.t.dm(), f.prompter, folder));
    // A day of bills cleared, another bill saved after the backup.
    f.prompter.expectAsk(QStringLiteral("您确定要清除本日期段的数据吗？"), true);
    f.prompter.expectInfo(QStringLiteral("数据清除成功！"));
    QVERIFY(Clearing::clearBills(f.t.dm(), f.prompter, QStringLiteral("2026-12-01"), QStringLiteral("2026-12-01")));
    // Today's bill is given sequence 000007 on purpose, so the next number, 000008, shows that
    // numbering continues from the highest saved number of the day.
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    Seed::savedBill(f.t, today + QStringLiteral("000007"), QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")),
        QStringLiteral("仁和诊所"), QStringLiteral("rhzs"), true, { { "口罩", "17cm", 1, 1 } });
    QCOMPARE(Numbering::nextBillNumber(f.t.dm()), today + QStringLiteral("000008"));
    const QString safety = f.usb.filePath(QStringLiteral("safety"));
    // A fixed moment, so the safety copy's name is predictable. That name is the prefix, the
    // moment as yyyyMMddhhmmss, then the data file's name, as the path at the next lines shows.
    const QDateTime now(QDate(2026, 12, 13), QTime(16, 30, 5));
    f.prompter.expectAsk(QString(), true, QStringLiteral("提示"), Prompter::DefaultButton::No);
    f.prompter.expectInfo(QString());
    QVERIFY(Backup::restore(f.t.dm(), f.prompter, QDir(folder).filePath(QStringLiteral("vidozer.mdb")), safety, now));
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
    const QString kept = QDir(safety).filePath(QStringLiteral("恢复前20261213163005vidozer.mdb"));
    QVERIFY(f.prompter.shown().last().contains(QDir::toNativeSeparators(kept)));
    // The cleared bill is back, the later one gone with the restore, and kept in the safety copy.
    QCOMPARE(f.bills(), QStringLiteral("20261201000001"));
    QCOMPARE(scalarIn(kept, QStringLiteral("select group_concat(djh) from x_djhzb")), today + QStringLiteral("000007"));
    // Numbering follows the restored data.
    QCOMPARE(Numbering::nextBillNumber(f.t.dm()), today + QStringLiteral("000001"));
}

// With three unsaved lines passed in, the question must name them. Answering with the default No
// must change no data and create no safety folder.
void TestBackup::restoreNamesTheUnsavedDraft()
{
    if (TestDatabase::onServer())
        QSKIP("a file backup: see serverIsBackedUpOnTheServer");
    BackupFixture f;
    f.prompter.expectInfo(backedUp(f.usb.path()));
    QVERIFY(Backup::manualBackup(f.t.dm(), f.prompter, f.usb.path()));
    const QString before = f.dump();
    // A hasty Enter (the default, 否) keeps the data and the bill being typed.
    f.prompter.expectAsk(QString(), false, QStringLiteral("提示"), Prompter::DefaultButton::No);
    QVERIFY(!Backup::restore(f.t.dm(), f.prompter, QDir(f.usb.path()).filePath(QStringLiteral("vidozer.mdb")),
        f.usb.filePath(QStringLiteral("safety")), QDateTime::currentDateTime(), 3));
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
    QVERIFY2(f.prompter.shown().last().startsWith(QStringLiteral("当前有未保存的单据（3行），恢复后将丢失。\n\n备份文件：")),
        qPrintable(f.prompter.shown().last()));
    QCOMPARE(f.dump(), before);
    QVERIFY(!QDir(f.usb.filePath(QStringLiteral("safety"))).exists());
}

// The question text is checked in full. Its backup time comes from the file's modification time,
// shown to the minute, which is why that time is set on the copy here.
void TestBackup::restoreQuestionSaysWhatItDoes()
{
    if (TestDatabase::onServer())
        QSKIP("a file backup: see serverIsBackedUpOnTheServer");
    BackupFixture f;
    f.prompter.expectInfo(backedUp(f.usb.path()));
    QVERIFY(Backup::manualBackup(f.t.dm(), f.prompter, f.usb.path()));
    const QString backup = QDir(f.usb.path()).filePath(QStringLiteral("vidozer.mdb"));
    QFile written(backup);
    QVERIFY(written.open(QIODevice::ReadWrite));
    // The file is opened read-write only so that setFileTime can change its modification time.
    QVERIFY(written.setFileTime(QDateTime(QDate(2026, 11, 30), QTime(18, 5, 40)), QFileDevice::FileModificationTime));
    written.close();
    const QString safety = f.usb.filePath(QStringLiteral("safety"));
    const QString kept = QDir(safety).filePath(QStringLiteral("恢复前20261213163005vidozer.mdb"));
    // The question says what is kept, where, and how old the backup is; 是 keeps it there.
    f.prompter.expectAsk(QStringLiteral("备份文件：%1\n备份时间：2026-11-30 18:05\n\n"
                                        "恢复后现在的数据换成这个备份中的数据。现在的数据先另存为：\n%2\n"
                                        "恢复错了可以用它再恢复回来。\n\n您确定要恢复数据吗？")
                             .arg(QDir::toNativeSeparators(backup), QDir::toNativeSeparators(kept)),
        true, QStringLiteral("提示"), Prompter::DefaultButton::No);
    f.prompter.expectInfo(QStringLiteral("数据已经恢复!\n恢复前的数据已另存为：%1").arg(QDir::toNativeSeparators(kept)));
    QVERIFY(Backup::restore(f.t.dm(), f.prompter, backup, safety, QDateTime(QDate(2026, 12, 13), QTime(16, 30, 5))));
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
    QVERIFY(QFileInfo(kept).isFile());
}

// Backup copies the settings file beside the data. Restoring on a computer with its own settings
// brings back the company details and options when the extra question is answered yes, but keeps
// that computer's own automatic-backup folder.
void TestBackup::settingsTravelWithTheBackup()
{
    if (TestDatabase::onServer())
        QSKIP("a file backup: see serverIsBackedUpOnTheServer");
    BackupFixture f;
    {
        TGlobal first(ProgramPaths::iniFile());
        first.str_gsmc = QStringLiteral("康宁医疗器械有限公司");
        first.str_gsdh = QStringLiteral("0571-12345678");
        first.str_gsdz = QStringLiteral("杭州市滨江区江南大道1号");
        first.strkslr = QStringLiteral("Y");
        first.strautobf = QStringLiteral("/media/first/data");
        QVERIFY(first.save());
    }
    const QString folder = f.usb.filePath(QStringLiteral("U盘"));
    f.prompter.expectInfo(backedUp(folder));
    QVERIFY(Backup::manualBackup(f.t.dm(), f.prompter, folder));
    const QString copy = QDir(folder).filePath(QStringLiteral("quvo.ini"));
    QVERIFY(QFileInfo(copy).isFile());
    // Reading the copied settings proves they were copied with the values just saved, not with
    // defaults.
    QCOMPARE(TGlobal(copy).str_gsmc, QStringLiteral("康宁医疗器械有限公司"));

    // A second computer: its own settings, the restore of that backup through the dialog.
    QTemporaryDir second;
    TGlobal other(QDir(second.path()).filePath(QStringLiteral("quvo.ini")));
    other.strautobf = QStringLiteral("/home/second/data");
    QVERIFY(other.save());
    const QByteArray backupSettings = bytesOf(copy);
    DialogScript dialogs;
    SeamScope<ModalRunner> dialogsScope(&dialogs);
    BackupDialog dialog(f.t.dm(), f.prompter, {});
    dialog.setSettings(&other);
    // No unsaved lines, so the restore question carries no draft warning.
    dialog.setUnsavedLines([] { return 0; });
    dialog.findChild<QRadioButton *>(QStringLiteral("rbRestore"))->click();
    dialog.findChild<QLineEdit *>(QStringLiteral("edSource"))->setText(QDir(folder).filePath(QStringLiteral("vidozer.mdb")));
    f.prompter.expectAsk(QString(), true, QStringLiteral("提示"), Prompter::DefaultButton::No);
    f.prompter.expectInfo(QString());
    // The questions come in order: confirm the restore, its result, then the separate question
    // about company details and options.
    f.prompter.expectAsk(QStringLiteral("同时恢复公司资料和选项吗？"), true);
    QVERIFY(dialog.restore());
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
    // The company and the options came back; the folders stay the second computer's.
    const TGlobal written(other.fileName());
    QCOMPARE(written.str_gsmc, QStringLiteral("康宁医疗器械有限公司"));
    QCOMPARE(written.str_gsdh, QStringLiteral("0571-12345678"));
    QCOMPARE(written.str_gsdz, QStringLiteral("杭州市滨江区江南大道1号"));
    QCOMPARE(written.strkslr, QStringLiteral("Y"));
    QCOMPARE(written.strautobf, QStringLiteral("/home/second/data"));
    // The in-memory settings object the dialog was given is updated too, not only its file.
    QCOMPARE(other.str_gsmc, QStringLiteral("康宁医疗器械有限公司"));
    // Reading the backup's settings never changed them.
    QCOMPARE(bytesOf(copy), backupSettings);
}

// Automatic copies keep one settings file per day, named yyyyMMdd plus the file name. A later save
// on the same day overwrites that day's copy, and only the newest `3` days are kept: four days of
// saves leave the last three.
void TestBackup::automaticCopiesKeepTheDaysSettings()
{
    QTemporaryDir dir;
    const QString settings = QDir(dir.path()).filePath(QStringLiteral("quvo.ini"));
    const QString data = QDir(dir.path()).filePath(QStringLiteral("data"));
    QVERIFY(QDir().mkpath(data));
    TGlobal global(settings);
    const QDate first(2026, 12, 10);
    // Four days, each saving a new company name before its two copies.
    for (int day = 0; day < 4; ++day) {
        global.str_gsmc = QStringLiteral("第%1天").arg(day);
        QVERIFY(global.save());
        // Twice a day: the day's copy is its last.
        for (int hour : { 9, 18 })
            QVERIFY(!Backup::keepDailySettings(settings, data, 3, QDateTime(first.addDays(day), QTime(hour, 0))).isEmpty());
    }
    QCOMPARE(QDir(data).entryList(QDir::Files),
        (QStringList { QStringLiteral("20261211quvo.ini"), QStringLiteral("20261212quvo.ini"), QStringLiteral("20261213quvo.ini") }));
    // The newest copy holds the last save of its day, the name "第3天", not the morning one.
    QCOMPARE(TGlobal(QDir(data).filePath(QStringLiteral("20261213quvo.ini"))).str_gsmc, QStringLiteral("第3天"));
    // An automatic copy finds the settings of its day.
    QCOMPARE(Backup::settingsBeside(QDir(data).filePath(QStringLiteral("2026121218vidozer.mdb")), settings),
        QDir(data).filePath(QStringLiteral("20261212quvo.ini")));
    // A day whose settings copy was pruned gives an empty result instead of some other day's
    // settings.
    QCOMPARE(Backup::settingsBeside(QDir(data).filePath(QStringLiteral("2026120918vidozer.mdb")), settings), QString());
}

// As operator 005, the dialog shows restore and its fields work. As any other operator the restore
// controls are hidden, and Backup::restore itself refuses, so hiding the buttons is not the only
// guard.
void TestBackup::restoreOnlyForTheSuperUser()
{
    if (TestDatabase::onServer())
        QSKIP("a file backup: see serverIsBackedUpOnTheServer");
    BackupFixture f;
    DialogScript dialogs;
    SeamScope<ModalRunner> dialogsScope(&dialogs);
    {
        BackupDialog dialog(f.t.dm(), f.prompter, {});
        QVERIFY(!dialog.findChild<QPushButton *>(QStringLiteral("btnRestore"))->isHidden());
        // The modes enable their fields.
        auto *path = dialog.findChild<QLineEdit *>(QStringLiteral("edPath"));
        // The default destination is the "backup" folder under the program folder, and it cannot
        // be edited until the chosen-folder mode is picked.
        QCOMPARE(QDir::fromNativeSeparators(path->text()), QDir(f.t.dir()).filePath(QStringLiteral("backup")));
        QVERIFY(!path->isEnabled());
        dialog.findChild<QRadioButton *>(QStringLiteral("rbChosen"))->click();
        QVERIFY(path->isEnabled());
        // The path field takes letters and digits from the keyboard only.
        path->clear();
        // "/" and ":" are dropped as typed, so "ab/c:1" becomes "abc1".
        QTest::keyClicks(path, QStringLiteral("ab/c:1"));
        QCOMPARE(path->text(), QStringLiteral("abc1"));
        FixedFileDialogs files;
        // While filesScope lives, folder and file choosers return `files.name` and record the
        // folder and hidden file they were asked for.
        SeamScope<FileDialogs> filesScope(&files);
        files.name = f.usb.filePath(QStringLiteral("chosen"));
        QDir().mkpath(files.name);
        dialog.chooseFolder();
        f.prompter.expectInfo(backedUp(files.name));
        QVERIFY(dialog.backup());
        QVERIFY(QFile::exists(QDir(files.name).filePath(QStringLiteral("vidozer.mdb"))));
        dialog.findChild<QRadioButton *>(QStringLiteral("rbRestore"))->click();
        // In restore mode, a backup with no backup path set is refused with this warning.
        f.prompter.expectWarn(QStringLiteral("请您先选择备份路径！"));
        QVERIFY(!dialog.backup());
        // The restore's chooser opens where the backups are and never lists the database in use.
        files.name = QDir(files.name).filePath(QStringLiteral("vidozer.mdb"));
        dialog.findChild<QToolButton *>(QStringLiteral("edSourceButton"))->click();
        // The file chooser starts in the folder of the last backup and is told to hide the live
        // database.
        QCOMPARE(files.folder, f.usb.filePath(QStringLiteral("chosen")));
        QCOMPARE(files.hidden, f.t.file());
        QCOMPARE(QDir::fromNativeSeparators(dialog.findChild<QLineEdit *>(QStringLiteral("edSource"))->text()), files.name);
    }
    // From here on a different operator is logged in; only "005" may restore.
    f.t.dm().setOperator(QStringLiteral("001"), QStringLiteral("张三"));
    BackupDialog dialog(f.t.dm(), f.prompter, {});
    QVERIFY(dialog.findChild<QPushButton *>(QStringLiteral("btnRestore"))->isHidden());
    QVERIFY(dialog.findChild<QRadioButton *>(QStringLiteral("rbRestore"))->isHidden());
    // Checked again where it acts, not only hidden.
    f.prompter.expectWarn(QStringLiteral("只有005操作员登录才有数据恢复功能！"));
    // The source file exists, so the refusal here comes from the operator check alone.
    QVERIFY(!Backup::restore(f.t.dm(), f.prompter, f.usb.filePath(QStringLiteral("chosen/vidozer.mdb")), f.usb.path()));
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
    // Only when QUVO_SHOTS names a folder, a screenshot of the dialog is saved there; otherwise
    // nothing is drawn.
    if (const QString shots = qEnvironmentVariable("QUVO_SHOTS"); !shots.isEmpty()) {
        f.t.dm().setOperator(QStringLiteral("005"), QStringLiteral("系统管理员"));
        BackupDialog shown(f.t.dm(), f.prompter, {});
        shown.show();
        shown.grab().save(QDir(shots).filePath(QStringLiteral("backup.png")));
    }
}

// The safety folder's path is an existing plain file, so the copy of the current data cannot be
// made. The restore must then stop, report a failed backup with the system's reason on a second
// line, and leave the live file byte-identical.
void TestBackup::failedSafetyCopySaysTheBackupFailed()
{
    if (TestDatabase::onServer())
        QSKIP("a file backup: see serverIsBackedUpOnTheServer");
    BackupFixture f;
    f.prompter.expectInfo(backedUp(f.usb.path()));
    QVERIFY(Backup::manualBackup(f.t.dm(), f.prompter, f.usb.path()));
    // The folder for the copy of the data of now is a file: no copy, no restore.
    const QString blocked = f.usb.filePath(QStringLiteral("blocked"));
    QFile block(blocked);
    QVERIFY(block.open(QIODevice::WriteOnly));
    block.close();
    const QByteArray live = bytesOf(f.t.file());
    f.prompter.expectAsk(QString(), true, QStringLiteral("提示"), Prompter::DefaultButton::No);
    f.prompter.expectInfo(QString());
    QVERIFY(!Backup::restore(f.t.dm(), f.prompter, QDir(f.usb.path()).filePath(QStringLiteral("vidozer.mdb")), blocked));
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
    const QStringList lines = f.prompter.shown().last().split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines.first(), QStringLiteral("数据备份出错，请确定退出了所有应用程序！"));
    QVERIFY(!lines.last().isEmpty()); // the system's reason
    QCOMPARE(bytesOf(f.t.file()), live);
}

// With a 24 MiB database the copies take several blocks. The backup's bar must run from 0 to
// exactly the live file's size in bytes and then be finished. The restore's bar must also rise to
// its end.
void TestBackup::backupProgressRisesToTheEnd()
{
    if (TestDatabase::onServer())
        QSKIP("a file backup: see serverIsBackedUpOnTheServer");
    BackupFixture f;
    QVERIFY(grow(f.t, 24));
    RecordingProgress backup;
    f.prompter.expectInfo(backedUp(f.usb.path()));
    QVERIFY(Backup::manualBackup(f.t.dm(), f.prompter, f.usb.path(), backup));
    QVERIFY2(backup.risesToTheEnd(), qPrintable(QString::number(backup.values.size())));
    QCOMPARE(backup.maximum, QFileInfo(f.t.file()).size());
    QVERIFY(backup.finished);

    RecordingProgress restore;
    f.prompter.expectAsk(QString(), true, QStringLiteral("提示"), Prompter::DefaultButton::No);
    f.prompter.expectInfo(QString());
    QVERIFY(Backup::restore(f.t.dm(), f.prompter, f.usb.filePath(QStringLiteral("vidozer.mdb")),
        f.usb.filePath(QStringLiteral("safety")), QDateTime::currentDateTime(), restore));
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
    QVERIFY(restore.risesToTheEnd());
    // The check and both copies: more than one block each.
    QVERIFY(restore.values.size() > 6);
}

// Cancelling mid-copy must report the cancellation, keep the previous backup byte-identical and
// leave no partial file in the folder.
void TestBackup::cancelledBackupKeepsTheOldCopy()
{
    if (TestDatabase::onServer())
        QSKIP("a file backup: see serverIsBackedUpOnTheServer");
    BackupFixture f;
    f.prompter.expectInfo(backedUp(f.usb.path()));
    QVERIFY(Backup::manualBackup(f.t.dm(), f.prompter, f.usb.path()));
    const QString copy = f.usb.filePath(QStringLiteral("vidozer.mdb"));
    const QByteArray old = bytesOf(copy);
    QVERIFY(grow(f.t, 24));
    RecordingProgress progress;
    // The opening 0 is below 1, so the cancel comes with the first reported block, long before the
    // 24 MiB copy ends.
    progress.cancelAt = 1; // after the first block
    f.prompter.expectInfo(QStringLiteral("数据备份已取消，原有的备份没有改动。"));
    QVERIFY(!Backup::manualBackup(f.t.dm(), f.prompter, f.usb.path(), progress));
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
    QVERIFY(progress.values.last() < progress.maximum);
    QCOMPARE(bytesOf(copy), old);
    QCOMPARE(QDir(f.usb.path()).entryList(QDir::Files), QStringList { QStringLiteral("vidozer.mdb") });
}

void TestBackup::cancelledRestoreLeavesTheData_data()
{
    // Where "取消" is pressed, as a share of the whole bar: the check, the copy of now, the backup's copy.
    QTest::addColumn<double>("share");
    QTest::newRow("checking the backup") << 0.0;
    QTest::newRow("keeping the data of now") << 0.5;
    QTest::newRow("copying the backup in") << 0.8;
}

// Whichever pass is cancelled, the live file must stay byte-identical and still open, with its
// cleared state, and neither a safety copy nor a temporary copy may remain.
void TestBackup::cancelledRestoreLeavesTheData()
{
    if (TestDatabase::onServer())
        QSKIP("a file backup: see serverIsBackedUpOnTheServer");
    QFETCH(double, share);
    BackupFixture f;
    QVERIFY(grow(f.t, 16));
    f.prompter.expectInfo(backedUp(f.usb.path()));
    QVERIFY(Backup::manualBackup(f.t.dm(), f.prompter, f.usb.path()));
    f.prompter.expectAsk(QStringLiteral("您确定要清除本日期段的数据吗？"), true);
    f.prompter.expectInfo(QStringLiteral("数据清除成功！"));
    QVERIFY(Clearing::clearBills(f.t.dm(), f.prompter, QStringLiteral("2026-12-01"), QStringLiteral("2026-12-01")));
    const QString before = f.dump();
    const QByteArray live = bytesOf(f.t.file());
    const QString safety = f.usb.filePath(QStringLiteral("safety"));
    // The bar's total: the backup is counted twice (checked, then copied in) and the live file
    // once (its safety copy).
    const qint64 whole = 2 * QFileInfo(f.usb.filePath(QStringLiteral("vidozer.mdb"))).size() + QFileInfo(f.t.file()).size();
    RecordingProgress progress;
    // 0.0 gives 0, so even the first reported value cancels, before any copy begins.
    progress.cancelAt = static_cast<qint64>(share * static_cast<double>(whole));
    f.prompter.expectAsk(QString(), true, QStringLiteral("提示"), Prompter::DefaultButton::No);
    f.prompter.expectInfo(QStringLiteral("数据恢复已取消，数据没有改动。"));
    QVERIFY(!Backup::restore(
        f.t.dm(), f.prompter, f.usb.filePath(QStringLiteral("vidozer.mdb")), safety, QDateTime::currentDateTime(), progress));
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
    QVERIFY(progress.values.last() < whole);
    // The data as it was, the connection open on it, and no copy left behind.
    QCOMPARE(bytesOf(f.t.file()), live);
    QCOMPARE(f.dump(), before);
    // The day's only bill was cleared before the restore, so an empty list shows the backup was
    // not applied.
    QCOMPARE(f.bills(), QString());
    QVERIFY(QDir(safety).isEmpty());
    // No temporary copy is left in the program folder after the cancelled copy-in.
    QCOMPARE(QDir(f.t.dir()).entryList({ QStringLiteral("*.part") }, QDir::Files), QStringList());
}

// A backup started from the dialog's button must show exactly one progress window with its label,
// reach 100 percent and close it again.
void TestBackup::backupShowsItsProgressWindow()
{
    if (TestDatabase::onServer())
        QSKIP("a file backup: see serverIsBackedUpOnTheServer");
    // Records the progress windows shown and where their bar stood when they went.
    struct Watcher : QObject {
        QStringList shown;
        QList<int> lastValues;
        bool eventFilter(QObject *o, QEvent *e) override
        {
            if (auto *d = qobject_cast<QProgressDialog *>(o)) {
                if (e->type() == QEvent::Show) {
                    shown << d->labelText();
                    if (const QString shots = qEnvironmentVariable("QUVO_SHOTS"); !shots.isEmpty())
                        d->grab().save(QDir(shots).filePath(QStringLiteral("backup-progress.png")));
                }
                if (e->type() == QEvent::Hide && !shown.isEmpty())
                    lastValues << d->value() * 100 / d->maximum();
            }
            // Returns false so each event still reaches its window, and the filter only watches.
            return false;
        }
    } watcher;
    BackupFixture f;
    QVERIFY(grow(f.t, 24));
    // The old delay is kept so it can be restored before any check, and likewise the filter is
    // removed, so a failing check leaves neither changed for later tests.
    const int delay = ProgressWindow::delay();
    ProgressWindow::setDelay(0); // the file is large for a test, not for a half-second
    qApp->installEventFilter(&watcher);
    BackupDialog dialog(f.t.dm(), f.prompter, {});
    dialog.findChild<QRadioButton *>(QStringLiteral("rbChosen"))->click();
    dialog.findChild<QLineEdit *>(QStringLiteral("edPath"))->setText(f.usb.path());
    f.prompter.expectInfo(backedUp(f.usb.path()));
    dialog.findChild<QPushButton *>(QStringLiteral("btnBackup"))->click();
    qApp->removeEventFilter(&watcher);
    ProgressWindow::setDelay(delay);
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
    QCOMPARE(watcher.shown, QStringList { QStringLiteral("正在备份数据，请稍候……") });
    QCOMPARE(watcher.lastValues, QList<int> { 100 });
    QVERIFY(QFileInfo::exists(f.usb.filePath(QStringLiteral("vidozer.mdb"))));
    // Gone once the backup is done: no window left behind.
    QVERIFY(dialog.findChildren<QProgressDialog *>().isEmpty());
}

// Runs only against a server database. Backup and restore must both refuse with a message naming
// the server, write nothing into the folder and change no row.
void TestBackup::serverIsBackedUpOnTheServer()
{
    if (!TestDatabase::onServer())
        QSKIP("the server's own case");
    BackupFixture f;
    const QString before = f.dump();
    f.prompter.expectWarn(QStringLiteral("数据在服务器（%1）上，由各工作站共用，不能在这里备份成文件。\n"
                                         "请在服务器上用 pg_dump 备份，见使用指南“多台电脑同时使用一套账”。")
                              .arg(f.t.dm().databaseFile()));
    QVERIFY(!Backup::manualBackup(f.t.dm(), f.prompter, f.usb.path()));
    f.prompter.expectWarn(QStringLiteral("数据在服务器（%1）上，由各工作站共用，不能在这里用备份文件恢复。\n"
                                         "请在服务器上用 pg_restore 恢复，见使用指南“多台电脑同时使用一套账”。")
                              .arg(f.t.dm().databaseFile()));
    QVERIFY(!Backup::restore(f.t.dm(), f.prompter, f.usb.filePath(QStringLiteral("vidozer.mdb")), f.usb.path()));
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
    QVERIFY(QDir(f.usb.path()).isEmpty());
    QCOMPARE(f.dump(), before);
}

// Clearing removes bills dated inside the range, both ends included. Refusing the question removes
// nothing. Stock, receipts and the three other tables counted by dump() keep their rows.
void TestBackup::clearingARange()
{
    BackupFixture f;
    // Bills on both ends, one before and one after; a receipt, a draft, a print row and a count stay.
    for (const char *d : { "2024-01-01", "2024-01-31", "2023-12-31", "2024-02-01" }) {
        const QString date = QString::fromLatin1(d);
        Seed::savedBill(f.t, QString(date).remove(QLatin1Char('-')) + QStringLiteral("000001"), date,
            QStringLiteral("康健大药房"), QStringLiteral("kjdyf"), true, { { "纱布", "5cm", 1, 3 } });
    }
    Seed::receipt(f.t, QStringLiteral("20240131000001"), QStringLiteral("HK1"), 1);
    Seed::batchWithStock(f.t, QStringLiteral("纱布"), QStringLiteral("5cm"), QStringLiteral("B-5cm"), 9);
    f.t.exec(QStringLiteral("insert into x_djmxlsb (djh) values ('D1')"));
    f.t.exec(QStringLiteral("insert into tb_khb (zdjh) values ('Z1')"));
    f.t.exec(QStringLiteral("insert into x_ckpdb (spmc) values ('纱布')"));
    // Answered no: all five bills remain, the fixture's one and the four seeded above.
    f.prompter.expectAsk(QStringLiteral("您确定要清除本日期段的数据吗？"), false);
    QVERIFY(!Clearing::clearBills(f.t.dm(), f.prompter, QStringLiteral("2024-01-01"), QStringLiteral("2024-01-31")));
    QCOMPARE(f.t.scalar(QStringLiteral("select count(*) from x_djhzb")), QStringLiteral("5"));
    f.prompter.expectAsk(QStringLiteral("您确定要清除本日期段的数据吗？"), true);
    f.prompter.expectInfo(QStringLiteral("数据清除成功！"));
    // The end date's month is written without a leading zero and must still be accepted.
    QVERIFY(Clearing::clearBills(f.t.dm(), f.prompter, QStringLiteral("2024-01-01"), QStringLiteral("2024-1-31")));
    QCOMPARE(f.bills(), QStringLiteral("20231231000001,20240201000001,20261201000001"));
    QCOMPARE(f.t.scalar(QStringLiteral("select count(*) from x_djmxb where drq like '2024-01%'")), QStringLiteral("0"));
    QCOMPARE(f.t.scalar(QStringLiteral("select count(*) from x_djmxb")), QStringLiteral("3"));
    // Clearing a bill does not change the stock quantity set for its batch.
    QCOMPARE(f.t.scalar(QStringLiteral("select sl from x_jxcb")).toDouble(), 9.0);
    // The receipt that references a cleared bill is kept.
    QCOMPARE(f.t.scalar(QStringLiteral("select count(*) from x_hkb where qkdh='20240131000001'")), QStringLiteral("1"));
    QCOMPARE(f.dump().section(QLatin1Char('/'), 4), QStringLiteral("1/1/1"));
    // Empty dates, a bad date.
    f.prompter.expectWarn(QStringLiteral("日期不能为空！"));
    QVERIFY(!Clearing::clearBills(f.t.dm(), f.prompter, QString(), QStringLiteral("2024-01-31")));
    // A malformed date is found only after the question has been answered yes, and the warning
    // quotes it.
    f.prompter.expectAsk(QString(), true);
    f.prompter.expectWarn(QStringLiteral("'2024/01/31' is not a valid date"));
    QVERIFY(!Clearing::clearBills(f.t.dm(), f.prompter, QStringLiteral("2024-01-01"), QStringLiteral("2024/01/31")));
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
    // Through the dialog: its defaults and "确定".
    DialogScript dialogs;
    SeamScope<ModalRunner> dialogsScope(&dialogs);
    // The handler runs when a ClearDialog is shown modally through the scripted runner. It checks
    // that the end field defaults to today, fills the range and presses clear itself.
    dialogs.handlers.insert(QStringLiteral("ClearDialog"), [&f](QDialog &d) {
        QCOMPARE(d.findChild<QLineEdit *>(QStringLiteral("Edit2"))->text(),
            QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
        d.findChild<QLineEdit *>(QStringLiteral("Edit1"))->setText(QStringLiteral("2023-12-31"));
        d.findChild<QLineEdit *>(QStringLiteral("Edit2"))->setText(QStringLiteral("2023-12-31"));
        f.prompter.expectAsk(QString(), true);
        f.prompter.expectInfo(QStringLiteral("数据清除成功！"));
        QVERIFY(static_cast<ClearDialog &>(d).clear());
    });
    ClearDialog::open(f.t.dm(), f.prompter);
    // The bill on the single-day range is gone, and the two outside it remain.
    QCOMPARE(f.bills(), QStringLiteral("20240201000001,20261201000001"));
}

// Progress steps by calendar month touched, not by bill. A range that starts inside one month and
// ends inside a month two later touches three months, so the range is 3 and the values are 0, 1,
// 2, 3. The bills just outside each end stay.
void TestBackup::clearingCountsTheMonths()
{
    BackupFixture f;
    // The range starts and ends inside a month; bills on each side of every month's edge.
    for (const char *d :
        { "2023-12-14", "2023-12-15", "2023-12-31", "2024-01-01", "2024-01-31", "2024-02-01", "2024-02-10", "2024-02-11" }) {
        const QString date = QString::fromLatin1(d);
        Seed::savedBill(f.t, QString(date).remove(QLatin1Char('-')) + QStringLiteral("000001"), date,
            QStringLiteral("康健大药房"), QStringLiteral("kjdyf"), true, { { "纱布", "5cm", 1, 3 } });
    }
    RecordingProgress progress;
    f.prompter.expectAsk(QStringLiteral("您确定要清除本日期段的数据吗？"), true);
    f.prompter.expectInfo(QStringLiteral("数据清除成功！"));
    QVERIFY(Clearing::clearBills(f.t.dm(), f.prompter, QStringLiteral("2023-12-15"), QStringLiteral("2024-2-10"), progress));
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
    QCOMPARE(f.bills(), QStringLiteral("20231214000001,20240211000001,20261201000001"));
    QCOMPARE(
        f.t.joined(QStringLiteral("select distinct drq from x_djmxb order by drq"), QStringLiteral("/"), QStringLiteral(",")),
        QStringLiteral("2023-12-14,2024-02-11,2026-12-01"));
    QCOMPARE(progress.maximum, 3);
    QCOMPARE(progress.values, (QList<qint64> { 0, 1, 2, 3 }));
    QVERIFY(progress.finished);
}

// A delete on the line table that fails must undo the whole clearing: the error text is shown and
// every count in dump() is as before, so the header deletes are not kept either.
void TestBackup::failedClearingRemovesNothing()
{
    BackupFixture f;
    QVERIFY(f.t.failOn(QStringLiteral("x_djmxb"), QStringLiteral("delete"), QStringLiteral("disk I/O error")));
    const QString before = f.dump();
    f.prompter.expectAsk(QString(), true);
    f.prompter.expectWarn(QString());
    QVERIFY(!Clearing::clearBills(f.t.dm(), f.prompter, QStringLiteral("2026-01-01"), QStringLiteral("2026-12-31")));
    QVERIFY(f.prompter.shown().last().contains(QStringLiteral("disk I/O error")));
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
    QCOMPARE(f.dump(), before);
}


// The same five bills are cleared with the record-years rule on and then off. Each row gives the
// live bills, void bills and cleared numbers expected afterwards, the message, and the next bill
// number for the oldest bill's day.
void TestBackup::clearingKeepsTheRecordsYears_data()
{
    QTest::addColumn<bool>("on");
    QTest::addColumn<QString>("left");   // live bills left
    QTest::addColumn<QString>("voided"); // void bills left
    QTest::addColumn<QString>("numbers"); // numbers kept as cleared
    QTest::addColumn<QString>("said");
    QTest::addColumn<QString>("next"); // the next number of the oldest bill's day

    // On: the bills kept by the rule are the one whose expiry is under two years before the
    // clearing day, the one with a review inside the years and the young one. The oldest bill and
    // the void one go, their numbers are kept as cleared, and the oldest day's next number is
    // 000002.
    QTest::newRow("records on: the years, the expiry and a young record keep their bills")
        << true << QStringLiteral("20200120000001,20200128000001,20260115000001,20261201000001")
        << QString() << QStringLiteral("20200110000001,20200125000001")
        << QStringLiteral("数据清除成功！3张单据在GSP记录保存年限内，没有清除（保存5年；器械有效期满后2年内的记录也保留）。")
        << QStringLiteral("20200110000002");
    // Off: every live bill in the range goes and no number is recorded as cleared, yet the void
    // bill stays. The next number is still 000002 because the inspection record kept for the
    // oldest bill still names its 000001.
    QTest::newRow("records off: cleared whatever their age")
        << false << QStringLiteral("20261201000001") << QStringLiteral("20200125000001") << QString()
        << QStringLiteral("数据清除成功！") << QStringLiteral("20200110000002"); // its inspection record names it
}

void TestBackup::clearingKeepsTheRecordsYears()
{
    QFETCH(bool, on);
    QFETCH(QString, left);
    QFETCH(QString, voided);
    QFETCH(QString, numbers);
    QFETCH(QString, said);
    QFETCH(QString, next);
    BackupFixture f;
    // Old enough, expired long ago: goes. A device line whose expiry is under
    // two years past: stays. Young: stays. Old with a review made within the
    // years: stays. A void bill, old and expired: goes.
    const std::pair<const char *, const char *> bills[]
        = { { "2020-01-10", "2021-01-01" }, { "2020-01-20", "2029-01-01" }, { "2026-01-15", "2021-01-01" },
              { "2020-01-25", "2021-01-01" }, { "2020-01-28", "2021-01-01" } };
    for (const auto &[date, expiry] : bills) {
        const QString number = QString::fromLatin1(date).remove(QLatin1Char('-')) + QStringLiteral("000001");
        Seed::savedBill(f.t, number, QString::fromLatin1(date), QStringLiteral("康健大药房"), QStringLiteral("kjdyf"), true,
            { { "纱布", "5cm", 1, 3 } });
        QVERIFY(f.t.exec(QStringLiteral("update x_djmxb set yxrq='%1' where djh='%2'").arg(QLatin1String(expiry), number)));
    }
    // Copies the fourth bill's header and lines into the void tables, each with four leading
    // columns, then removes it from the live tables, so it exists only as a void bill.
    for (const char *table : { "x_zfdjhzb", "x_zfdjmxb" })
        QVERIFY(f.t.exec(QStringLiteral("insert into %1 select 'x', '005', '2020-01-26 09:00:00', '重复', h.* from %2 h "
                                        "where djh='20200125000001'")
                             .arg(QLatin1String(table), QLatin1String(table) == QLatin1String("x_zfdjhzb") ? "x_djhzb" : "x_djmxb")));
    for (const char *table : { "x_djhzb", "x_djmxb" })
        QVERIFY(f.t.exec(QStringLiteral("delete from %1 where djh='20200125000001'").arg(QLatin1String(table))));
    // A review dated within the record years of the fixed clearing day keeps this old bill when
    // the rule is on.
    QVERIFY(f.t.exec(QStringLiteral("insert into x_ckfh (djh, drq, fhrq, jl) values ('20200128000001', '2020-01-28', '2026-02-01', '合格')")));
    // An inspection record for the oldest bill. Whether it survives depends on the rule, as
    // checked after the clearing.
    QVERIFY(f.t.exec(QStringLiteral("insert into x_ysjl (djh, drq, ysrq, jl) values ('20200110000001', '2020-01-10', '2020-01-11', '合格')")));

    f.prompter.expectAsk(QStringLiteral("您确定要清除本日期段的数据吗？"), true);
    f.prompter.expectInfo(said);
    // Rule on or off, 5 record years, and a fixed "today" for the clearing, so ages and expiries
    // do not depend on the clock.
    QVERIFY(Clearing::clearBills(f.t.dm(), f.prompter, QStringLiteral("2020-01-01"), QStringLiteral("2026-06-30"),
        Progress::none(), { on, 5, QDate(2030, 6, 15) }));
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
    QCOMPARE(f.bills(), left);
    QCOMPARE(f.t.joined(QStringLiteral("select distinct djh from x_djmxb order by djh"), QStringLiteral("/"), QStringLiteral(",")), left);
    QCOMPARE(f.t.joined(QStringLiteral("select djh from x_zfdjhzb order by djh"), QStringLiteral("/"), QStringLiteral(",")), voided);
    QCOMPARE(f.t.joined(QStringLiteral("select djh from x_qcdjh order by djh"), QStringLiteral("/"), QStringLiteral(",")), numbers);
    // The records of a cleared bill go with it; a kept bill's stay.
    QCOMPARE(f.t.scalar(QStringLiteral("select count(*) from x_ysjl")), on ? QStringLiteral("0") : QStringLiteral("1"));
    QCOMPARE(f.t.scalar(QStringLiteral("select count(*) from x_ckfh")), QStringLiteral("1"));
    QCOMPARE(Numbering::nextBillNumber(f.t.dm(), QDate(2020, 1, 10)), next);
    // The operation log's entry ends with the counts: 2 cleared and 3 kept with the rule on, 4
    // cleared with it off.
    QVERIFY(f.t.scalar(QStringLiteral("select nr from x_czrz where dz='清除单据'"))
                .endsWith(on ? QStringLiteral("2张单据，3张单据在GSP记录保存年限内保留") : QStringLiteral("4张单据")));
}

// The record years are never below 5: empty uses the default, 3 is raised to 5, " 8 " is trimmed
// to 8, and a value that is not a number falls back to 5.
void TestBackup::recordYearsAtLeastFive_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("years");
    QTest::newRow("default") << QString() << 5;
    QTest::newRow("fewer than five") << QStringLiteral("3") << 5;
    QTest::newRow("more") << QStringLiteral(" 8 ") << 8;
    QTest::newRow("not a number") << QStringLiteral("五") << 5;
}

void TestBackup::recordYearsAtLeastFive()
{
    QFETCH(QString, value);
    QFETCH(int, years);
    QTemporaryDir dir;
    TGlobal global(dir.filePath(QStringLiteral("quvo.ini")));
    // A new settings file starts at "5".
    QCOMPARE(global.strgspnx, QStringLiteral("5"));
    // The default row passes a null string and leaves the field untouched. Other rows overwrite
    // it.
    if (!value.isNull())
        global.strgspnx = value;
    QCOMPARE(global.recordYears(), years);
}

// Builds the application object the widget tests need and runs every slot of TestBackup.
QTEST_MAIN(TestBackup)
#include "test_backup.moc"
