// A killed program, a full disk, a read-only, locked or damaged database file:
// every operation finishes or leaves no trace, and the user is told plainly.
#include "draftbill.h"
#include "errors.h"
#include "faultfixture.h"
#include "logindialog.h"
#include "savedbills.h"
#include "scriptedprompter.h"
#include "seamscope.h"
#include "tdemodm.h"
#include "testdatabase.h"
#include "testdoubles.h"
#include "textconv.h"
#include "tglobal.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

namespace {

QString worker()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/quvo_faultworker");
}

QByteArray digest(const QString &file)
{
    QFile f(file);
    f.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// A fresh database with the fault batches, closed, copied to `target`.
void makeFixture(const QString &target)
{
    TestDatabase t;
    Fault::seed(t.dm());
    t.dm().closeConnection();
    QFile::remove(target);
    QVERIFY(QFile::copy(t.file(), target));
}

// A draft of `lines` lines of the first moved batch, as the entry page leaves it.
BillHeader draftOf(TDemoDM &dm, TGlobal &global, Prompter &prompter, int lines)
{
    DraftBill draft(dm, global, prompter);
    BillHeader h;
    h.outbound = false;
    h.date = TextConv::dateText(QDate::currentDate());
    h.billNumber = draft.nextBillNumberText();
    h.party = QStringLiteral("供应商甲");
    h.handler = QStringLiteral("张三");
    h.paid = QStringLiteral("5");
    for (int i = 0; i < lines; ++i) {
        LineFields line = Fault::lineOf(Fault::movedBatches().first());
        line.price = QStringLiteral("2.5");
        line.quantity = QString::number(i + 1);
        line.amount = TextConv::shortestText(2.5 * (i + 1));
        line.unit = QStringLiteral("支") + QString(40, QLatin1Char('x')); // wide lines fill pages sooner
        draft.confirmLine(h, line);
    }
    return h;
}

QString scalar(TDemoDM &dm, const QString &sql)
{
    QSqlQuery q(dm.db());
    return q.exec(sql) && q.next() ? q.value(0).toString() : QString();
}

} // namespace

class TestReliability : public QObject {
    Q_OBJECT

private slots:
    void killedInTheMiddle();
    void fullDisk();
    void lockedFile();
    void readOnlyFile();
    void damagedFileAtStart_data();
    void damagedFileAtStart();
};

void TestReliability::killedInTheMiddle()
{
    // QUVO_KILLS raises the count for a soak before a release (make soak).
    const int kills = qEnvironmentVariableIntValue("QUVO_KILLS") > 0 ? qEnvironmentVariableIntValue("QUVO_KILLS") : 100;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("vidOzer.mdb"));
    makeFixture(file);
    QVERIFY(Fault::brokenRules(file).isEmpty());
    QRandomGenerator random(20261214);
    int operations = 0;
    for (int i = 0; i < kills; ++i) {
        QProcess p;
        p.setProgram(worker());
        p.setArguments({ QStringLiteral("ops"), file, QString::number(i) });
        p.setProcessChannelMode(QProcess::SeparateChannels);
        p.start();
        QVERIFY2(p.waitForStarted(10000), qPrintable(p.errorString()));
        QByteArray out;
        while (!out.contains("ready")) {
            QVERIFY2(p.waitForReadyRead(20000), qPrintable(QStringLiteral("run %1: no start: %2").arg(i).arg(QString::fromUtf8(p.readAllStandardError()))));
            out += p.readAllStandardOutput();
        }
        // Somewhere in the middle of whatever it is doing.
        QVERIFY(!p.waitForFinished(5 + random.bounded(250)));
        p.kill(); // SIGKILL: no clean-up of any kind
        QVERIFY(p.waitForFinished(10000));
        out += p.readAllStandardOutput();
        operations += out.count("op\n");
        const QStringList broken = Fault::brokenRules(file);
        QVERIFY2(broken.isEmpty(), qPrintable(QStringLiteral("after kill %1: %2").arg(i).arg(broken.join(QLatin1Char('\n')))));
    }
    // The loop really worked between the kills: far more operations than kills.
    QVERIFY2(operations > kills, qPrintable(QString::number(operations)));
    qInfo("%d kills, %d operations finished between them", kills, operations);
}

void TestReliability::fullDisk()
{
    TestDatabase t;
    Fault::seed(t.dm());
    TGlobal global(t.dir() + QStringLiteral("/quvo.ini"));
    ScriptedPrompter prompter;
    const BillHeader h = draftOf(t.dm(), global, prompter, 200);
    const QString draft = scalar(t.dm(), QStringLiteral("select count(*) || '/' || sum(sl) from x_djmxlsb"));
    const QString stock = scalar(t.dm(), QStringLiteral("select group_concat(sl) from x_jxcb"));
    // The database may not grow by a single page: the disk is full.
    const QString pages = scalar(t.dm(), QStringLiteral("PRAGMA page_count"));
    QVERIFY(QSqlQuery(t.dm().db()).exec(QStringLiteral("PRAGMA max_page_count = ") + pages));
    prompter.expectAsk(QString(), true).expectWarn(QString());
    QVERIFY(!SavedBills(t.dm(), global, prompter).save(h));
    QVERIFY2(prompter.done(), qPrintable(prompter.report()));
    QVERIFY(prompter.shown().last().startsWith(QStringLiteral("磁盘已满，数据没有保存：请腾出磁盘空间后再试。（")));
    QVERIFY(prompter.shown().last().contains(QStringLiteral("full")));
    QCOMPARE(scalar(t.dm(), QStringLiteral("select count(*) from x_djhzb")), QStringLiteral("0"));
    QCOMPARE(scalar(t.dm(), QStringLiteral("select count(*) from x_djmxb")), QStringLiteral("0"));
    QCOMPARE(scalar(t.dm(), QStringLiteral("select group_concat(sl) from x_jxcb")), stock);
    QCOMPARE(scalar(t.dm(), QStringLiteral("select count(*) || '/' || sum(sl) from x_djmxlsb")), draft);
    // Space freed: the same button saves the same draft.
    QVERIFY(QSqlQuery(t.dm().db()).exec(QStringLiteral("PRAGMA max_page_count = 1073741823")));
    prompter.expectAsk(QString(), true);
    QVERIFY(SavedBills(t.dm(), global, prompter).save(h));
    QVERIFY2(prompter.done(), qPrintable(prompter.report()));
    QCOMPARE(scalar(t.dm(), QStringLiteral("select count(*) from x_djmxb")), QStringLiteral("200"));
    QCOMPARE(scalar(t.dm(), QStringLiteral("select zsl from x_djhzb")), QStringLiteral("20100"));
    t.dm().closeConnection();
    QVERIFY(Fault::brokenRules(t.file()).isEmpty());
}

void TestReliability::lockedFile()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("vidOzer.mdb"));
    makeFixture(file);
    {
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
        other.setDatabaseName(file);
        QVERIFY(other.open());
        QSqlQuery hold(other);
        // Held for writing by another program: the file opens, the first write is refused plainly.
        QVERIFY(hold.exec(QStringLiteral("BEGIN IMMEDIATE")));
        TDemoDM dm(file);
        QVERIFY(dm.reopen());
        QCOMPARE(dm.fileState(), TDemoDM::FileState::Good);
        dm.setOperator(QStringLiteral("005"), QStringLiteral("系统管理员"));
        TGlobal global(dir.filePath(QStringLiteral("quvo.ini")));
        ScriptedPrompter prompter;
        DraftBill draft(dm, global, prompter);
        prompter.expectWarn(QString());
        BillHeader h;
        h.date = TextConv::dateText(QDate::currentDate());
        h.billNumber = QStringLiteral("1");
        h.party = QStringLiteral("甲");
        h.paid = QStringLiteral("0");
        LineFields line = Fault::lineOf(Fault::movedBatches().first());
        QVERIFY(!draft.confirmLine(h, line));
        QVERIFY2(prompter.done(), qPrintable(prompter.report()));
        QVERIFY2(prompter.shown().last().startsWith(QStringLiteral("数据库文件正被其他程序使用，请关闭那个程序后再试。")),
            qPrintable(prompter.shown().last()));
        // Held entirely: said at the start, with the file named.
        QVERIFY(hold.exec(QStringLiteral("COMMIT")));
        QVERIFY(hold.exec(QStringLiteral("BEGIN EXCLUSIVE")));
        QVERIFY(hold.exec(QStringLiteral("update zgxxb set bz = bz")));
        QVERIFY(!dm.reopen());
        QCOMPARE(dm.fileState(), TDemoDM::FileState::Locked);
        QVERIFY(dm.stateMessage().startsWith(QStringLiteral("数据库文件“%1”正被其他程序使用").arg(QDir::toNativeSeparators(file))));
        QVERIFY(hold.exec(QStringLiteral("ROLLBACK")));
        hold = QSqlQuery();
        other.close();
        // Let go: everything works again.
        QVERIFY(dm.reopen());
        prompter.reset();
        QVERIFY2(draft.confirmLine(h, line), qPrintable(prompter.report()));
        dm.statement(QStringLiteral("delete from x_djmxlsb")).run();
        dm.statement(QStringLiteral("delete from x_khmcb")).run();
        dm.statement(QStringLiteral("delete from x_sccjb")).run();
        dm.closeConnection();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("other"));
    QVERIFY(Fault::brokenRules(file).isEmpty());
}

void TestReliability::readOnlyFile()
{
    // The file without write permission, opened by an ordinary user (root
    // writes whatever the permissions say, so the worker runs as nobody then).
    // A folder every user can enter, whatever the build folder's permissions;
    // the worker is copied there so nobody can run it.
    QTemporaryDir dir(QStringLiteral("/tmp/quvo-readonly-XXXXXX"));
    QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther
            | QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup));
    const QString file = dir.filePath(QStringLiteral("vidOzer.mdb"));
    makeFixture(file);
    QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    const QByteArray before = digest(file);
    const QString program = dir.filePath(QStringLiteral("quvo_faultworker"));
    QVERIFY(QFile::copy(worker(), program));
    QProcess p;
    if (::geteuid() == 0)
        p.start(QStringLiteral("setpriv"), { QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                               QStringLiteral("--clear-groups"), program, QStringLiteral("open"), file });
    else
        p.start(program, { QStringLiteral("open"), file });
    QVERIFY(p.waitForFinished(30000));
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    QVERIFY2(p.exitCode() == 0, qPrintable(out + QString::fromUtf8(p.readAllStandardError())));
    QVERIFY2(out.contains(QStringLiteral("opened=1 readOnly=1")), qPrintable(out));
    QVERIFY2(out.contains(QStringLiteral("message=数据库文件“%1”是只读的").arg(file)), qPrintable(out));
    QVERIFY2(out.contains(QStringLiteral("write=数据库文件")), qPrintable(out));
    QVERIFY(!out.contains(QStringLiteral("write=ok")));
    QCOMPARE(digest(file), before);
}

void TestReliability::damagedFileAtStart_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("what");
    QTest::newRow("not a database") << QStringLiteral("text") << QStringLiteral("不是本程序的数据库");
    QTest::newRow("another program's database") << QStringLiteral("foreign") << QStringLiteral("不是本程序的数据库");
    QTest::newRow("cut off") << QStringLiteral("truncate") << QStringLiteral("已损坏");
    QTest::newRow("a page overwritten") << QStringLiteral("page") << QStringLiteral("已损坏");
}

void TestReliability::damagedFileAtStart()
{
    QFETCH(QString, damage);
    QFETCH(QString, what);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("vidOzer.mdb"));
    makeFixture(file);
    if (damage == QLatin1String("text")) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("客户名单\n这不是数据库\n");
    } else if (damage == QLatin1String("foreign")) {
        QFile::remove(file);
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("foreign"));
        db.setDatabaseName(file);
        QVERIFY(db.open());
        QVERIFY(QSqlQuery(db).exec(QStringLiteral("create table notes (t text)")));
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("foreign"));
    } else if (damage == QLatin1String("truncate")) {
        QFile f(file);
        QVERIFY(f.resize(f.size() / 2));
    } else {
        // The root page of the stock table's batch index, overwritten.
        QString root;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("page"));
            db.setDatabaseName(file);
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.exec(QStringLiteral("select rootpage from sqlite_master where type='index' and tbl_name='x_jxcb' limit 1")));
            QVERIFY(q.next());
            root = q.value(0).toString();
            q = QSqlQuery();
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("page"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.seek((root.toLongLong() - 1) * 4096));
        f.write(QByteArray(4096, '\x5a'));
    }
    const QByteArray before = digest(file);
    TDemoDM dm(file);
    TGlobal global(dir.filePath(QStringLiteral("quvo.ini")));
    ScriptedPrompter prompter;
    DialogScript dialogs; // the login itself is left with "退出"
    SeamScope<ModalRunner> dialogsScope(&dialogs);
    prompter.expectWarn(QString());
    LoginDialog login(dm, global, prompter);
    QVERIFY(!login.login());
    QVERIFY2(prompter.done(), qPrintable(prompter.report()));
    const QString message = prompter.shown().first();
    QVERIFY2(message.startsWith(QStringLiteral("数据库文件“%1”%2（").arg(QDir::toNativeSeparators(file), what)), qPrintable(message));
    QVERIFY(message.contains(QStringLiteral("程序没有改动这个文件。")));
    QVERIFY(message.contains(QStringLiteral("“在线帮助”页的“数据备份与恢复”")));
    if (damage == QLatin1String("page")) {
        // The staff can still be read: the login is offered, on a file opened only for looking.
        QCOMPARE(dm.fileState(), TDemoDM::FileState::Damaged);
        QCOMPARE(dialogs.runs(), 1);
        QVERIFY(dm.readOnly());
        QVERIFY_THROWS_EXCEPTION(DatabaseError, dm.statement(QStringLiteral("insert into x_khmcb (khmc) values ('x')")).run());
    } else {
        QCOMPARE(dialogs.runs(), 0);
    }
    dm.closeConnection();
    QCOMPARE(digest(file), before);
    QVERIFY(!QFile::exists(file + QStringLiteral("-journal")));
}

QTEST_MAIN(TestReliability)
#include "test_reliability.moc"
