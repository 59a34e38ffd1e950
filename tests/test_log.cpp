// The log's chain checked at one moment, and against the witnesses kept
// outside the database; what saves, deletions and master-data changes write.
#include "backup.h"
#include "catalogue.h"
#include "dispatchreview.h"
#include "inspection.h"
#include "logwitness.h"
#include "operationlog.h"
#include "operationlogpage.h"
#include "operatorrights.h"
#include "parties.h"
#include "pickerqueries.h"
#include "qualifications.h"
#include "qualitylock.h"
#include "recall.h"
#include "prompter.h"
#include "savedbills.h"
#include "scriptedprompter.h"
#include "seeding.h"
#include "testdoubles.h"
#include "tdemodm.h"
#include "testdatabase.h"
#include "programpaths.h"
#include "tglobal.h"
#include "transaction.h"
#include "udi.h"

#include <QComboBox>
#include <QCryptographicHash>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Tests the operation log, whose entries sit in x_czrz and whose head (last number and hash) sits
// in row 1 of x_czrzt. Each entry's hash chains the previous hash with the entry's fields.
// Witnesses of the head are written at closes, beside manual backups and in the records of
// automatic copies, and they let the check find a chain that was edited and sealed again. Helpers
// change the database from outside the program, reseal the chain as the program hashes it, or
// append as another workstation would. The tests then compare verdicts, witnesses found and the
// entries that saves, deletions and master-data changes write.
const QString kBill = QStringLiteral("20261201000001");

// Parses a minute-precision time such as "2026-12-01 18:00". A string in another form gives an
// invalid QDateTime, which callers would then pass on as the moment of a close or an automatic
// backup.
QDateTime at(const char *when)
{
    return QDateTime::fromString(QLatin1String(when), QStringLiteral("yyyy-MM-dd hh:mm"));
}

// Appends n backup entries whose texts are numbered from 1, so each test starts from a chain of
// known length. With three calls of 2, the heads after each call are 2, 4 and 6. An n of 0 or less
// appends nothing.
void logSome(TDemoDM &dm, int n)
{
    for (int i = 1; i <= n; ++i)
        OperationLog::append(dm, OperationLog::kBackup, QString(), QStringLiteral("第%1次").arg(i));
}

// What a person with the database open in another tool can do: every entry
// numbered again from 1, every hash and the head recomputed, as the program
// would have written them.
bool reseal(QSqlDatabase db)
{
    QSqlQuery q(db);
    // The whole rewrite is meant to be one transaction, so the entries and the head change
    // together. Rows are read in xh order because each hash depends on the one before it. If the
    // begin or the select fails, nothing has been written yet.
    if (!db.transaction() || !q.exec(QStringLiteral("select xh, sj, czy, czyxm, gzz, dz, djh, nr from x_czrz order by xh")))
        return false;
    // Every row is buffered and the select is finished before the first update, so no update runs
    // while this read is still open on the same table.
    QList<QStringList> rows;
    while (q.next()) {
        QStringList r;
        for (int i = 0; i < 8; ++i)
            r << q.value(i).toString();
        rows << r;
    }
    q.finish();
    QString previous;
    // The new numbers ignore gaps left by deletions. Old numbers 1, 2, 3, 5, 6 become 1 to 5.
    qint64 number = 0;
    QSqlQuery set(db);
    set.prepare(QStringLiteral("update x_czrz set xh= :n, hash= :h where xh= :old"));
    // r is a copy of the row, so replacing its first field with the new number leaves rows
    // unchanged. The old number is kept to find the row to update.
    for (QStringList r : rows) {
        const QString old = r.first();
        r.first() = QString::number(++number);
        // Each hash is the lowercase hex SHA-256 of the previous hash followed by the eight fields
        // (new number first), joined with the 0x1f separator. The chain starts from an empty
        // previous, and each result becomes the previous for the next row.
        previous = QString::fromLatin1(
            QCryptographicHash::hash((QStringList { previous } + r).join(QChar(0x1f)).toUtf8(), QCryptographicHash::Sha256)
                .toHex());
        set.bindValue(QStringLiteral(":n"), number);
        set.bindValue(QStringLiteral(":h"), previous);
        // Rows go in ascending order, and each new number is at most its old one. A renumbered row
        // therefore never takes the number of a row still waiting to be updated.
        set.bindValue(QStringLiteral(":old"), old.toLongLong());
        if (!set.exec())
            return false;
    }
    // The head gets the last number and hash, so the chain and its head agree and a check of the
    // chain alone finds nothing. With no rows, the head becomes 0 with an empty hash.
    QSqlQuery head(db);
    head.prepare(QStringLiteral("update x_czrzt set xh= :n, hash= :h where id=1"));
    head.bindValue(QStringLiteral(":n"), number);
    head.bindValue(QStringLiteral(":h"), previous);
    return head.exec() && db.commit();
}

// Another workstation's entry, written as the program writes one.
bool appendElsewhere(QSqlDatabase db, const QString &details)
{
    // The head's number is raised first and then read back, together with the current head hash.
    // This entry therefore takes head + 1 and chains onto the newest entry, as the program's own
    // appends do. The caller opens the transaction around it on the other connection.
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("update x_czrzt set xh=xh+1 where id=1"))
        || !q.exec(QStringLiteral("select xh, hash from x_czrzt where id=1")) || !q.next()) {
        qWarning() << q.lastError().text();
        return false;
    }
    // The fields are in the order reseal hashes them: number, time, operator code, operator name,
    // workstation, action, an empty bill number, and details.
    const QStringList fields { q.value(0).toString(), QStringLiteral("2026-12-01 10:00:00"), QStringLiteral("007"),
        QStringLiteral("王五"), QStringLiteral("office"), OperationLog::kBackup, QStringLiteral(""), details };
    // The hash is built on the head's current hash, which is the newest entry's. After three
    // entries this is entry 4, hashed over entry 3's hash, so the chain stays whole.
    const QString hash = QString::fromLatin1(
        QCryptographicHash::hash((QStringList { q.value(1).toString() } + fields).join(QChar(0x1f)).toUtf8(),
            QCryptographicHash::Sha256)
            .toHex());
    QSqlQuery ins(db);
    ins.prepare(QStringLiteral(
        "insert into x_czrz(xh,sj,czy,czyxm,gzz,dz,djh,nr,hash) values(:xh,:sj,:czy,:czyxm,:gzz,:dz,:djh,:nr,:hash)"));
    const char *names[] = { ":xh", ":sj", ":czy", ":czyxm", ":gzz", ":dz", ":djh", ":nr" };
    // The number is bound as an integer and the other seven fields as text, matching the names
    // array position by position.
    for (int i = 0; i < 8; ++i)
        ins.bindValue(QLatin1String(names[i]), i == 0 ? QVariant(fields.at(0).toLongLong()) : QVariant(fields.at(i)));
    ins.bindValue(QStringLiteral(":hash"), hash);
    // The head's hash moves to the new entry; its number was already raised at the start.
    QSqlQuery head(db);
    head.prepare(QStringLiteral("update x_czrzt set hash= :h where id=1"));
    head.bindValue(QStringLiteral(":h"), hash);
    if (ins.exec() && head.exec())
        return true;
    qWarning() << ins.lastError().text() << head.lastError().text();
    return false;
}

// The sqlite3 tool on a file, a connection of its own on a server.
bool tamper(TestDatabase &t, const QString &sql)
{
    // On a server, the SQL runs on a separate connection. On a file, it runs in the sqlite3
    // command-line tool as its own process, so the change never passes through the program's
    // connection. It succeeds only if the process finishes within QProcess's default wait and
    // exits with 0. If sqlite3 cannot be started, the wait fails and this returns false.
    if (TestDatabase::onServer())
        return t.execElsewhere(sql);
    QProcess p;
    p.start(QStringLiteral("sqlite3"), { t.file(), sql });
    return p.waitForFinished() && p.exitCode() == 0;
}

// The hook of the check removed at the end of a scope.
struct BetweenReads {
    // The hook is installed for this object's lifetime. The destructor sets an empty function, so
    // a later verify in the same test runs without it even if a check fails early and leaves the
    // scope.
    explicit BetweenReads(std::function<void()> hook) { OperationLog::setBetweenReads(std::move(hook)); }
    ~BetweenReads() { OperationLog::setBetweenReads({}); }
};

} // namespace

// Lets Verdict::Level be used as a column type in the data-driven rows of localWitnessMustBeThere.
Q_DECLARE_METATYPE(LogWitness::Verdict::Level)

class TestLog : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    // Each _data slot supplies named rows, and QtTest runs the slot of the same name once per row,
    // with QFETCH reading the columns.
    void resealedChainFoundThroughWitnesses_data();
    void resealedChainFoundThroughWitnesses();
    void witnessesOfBackups();
    void forgedRestoreEntrySetsNoWitnessAside_data();
    void forgedRestoreEntrySetsNoWitnessAside();
    void restoreSetsEarlierWitnessesAside();
    void automaticCopyOfAnotherLogKeptBeside_data();
    void automaticCopyOfAnotherLogKeptBeside();
    void checkSeesOneMomentWhileOthersAppend();
    void resaveSaysEveryChange_data();
    void resaveSaysEveryChange();
    void replacementAndDeletionKeepTheOldContent();
    void masterDataChangesAreLogged();
    void filterOffersEveryAction_data();
    void filterOffersEveryAction();
    void undeclaredActionIsRefused();
    void localWitnessMustBeThere_data();
    void localWitnessMustBeThere();
    void backwardTimesReported();

private:
    // A temporary folder serves as the user's data folder for the whole run. It is removed with
    // the test object when the run ends.
    QTemporaryDir m_home;
};

// Runs once before any test slot, so every witness written or looked up during the run resolves
// under m_home.
void TestLog::initTestCase()
{
    // The witnesses of the user's data folder go to a folder of this test.
    qputenv("XDG_DATA_HOME", m_home.path().toLocal8Bit());
}

// Each row gives an outside edit (empty for none) and the verdict expected after the chain is
// resealed. Witnesses sit at heads 2, 4 and 6. Editing entry 3 first disagrees with the witness of
// head 4 from 2026-12-01, reported after entry 2. Deleting entries 5 and 6 leaves head 4, which
// the third witness no longer matches. Editing entry 6 keeps number 6 with another hash. %1 names
// where that third witness lives.
void TestLog::resealedChainFoundThroughWitnesses_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("said");
    QTest::newRow("untouched") << QString() << OperationLog::kIntact;
    QTest::newRow("middle entry edited") << "update x_czrz set nr='第9次' where xh=3"
                                         << "日志不完整：第2条之后的日志与2026-12-01的本机记录不一致";
    QTest::newRow("newest entries removed") << "delete from x_czrz where xh>4"
                                            << "日志不完整：第4条之后的日志与2026-12-02的%1记录不一致";
    // Removing entry 1 shifts every later number down by one, so even the oldest witness (head 2,
    // 2026-11-30) disagrees, and the message counts from entry 1.
    QTest::newRow("first entry removed") << "delete from x_czrz where xh=1"
                                         << "日志不完整：第1条起的日志与2026-11-30的本机记录不一致";
    // The head keeps its number, with another hash.
    QTest::newRow("newest entry edited") << "update x_czrz set nr='第9次' where xh=6"
                                         << "日志不完整：第4条之后的日志与2026-12-02的%1记录不一致";
}

void TestLog::resealedChainFoundThroughWitnesses()
{
    QFETCH(QString, sql);
    QFETCH(QString, said);
    TestDatabase t;
    QVERIFY(t.ok());
    TDemoDM &dm = t.dm();
    // Heads written down at two closes, and a third time with a backup (on a
    // server, at a third close).
    logSome(dm, 2);
    // The first witness is of head 2 on 2026-11-30, and the second of head 4 on 2026-12-01.
    QVERIFY(LogWitness::recordLocally(dm, at("2026-11-30 18:00")));
    logSome(dm, 2);
    QVERIFY(LogWitness::recordLocally(dm, at("2026-12-01 18:00")));
    logSome(dm, 2);
    const QString backups = QDir(t.dir()).filePath(QStringLiteral("backup"));
    if (TestDatabase::onServer()) {
        QVERIFY(LogWitness::recordLocally(dm, at("2026-12-02 18:00")));
    } else {
        // On a file, the third witness is the record of the automatic copy written into backups
        // for 18:00 on 2026-12-02. On a server, the same moment is recorded locally instead.
        QCOMPARE(Backup::automaticBackup(backups, t.file(), 30, at("2026-12-02 18:00")).kind, Backup::Outcome::Written);
    }
    // The third witness is named 本机 on a server and 备份 on a file, matching the two branches above.
    if (said.contains(QLatin1String("%1")))
        said = said.arg(TestDatabase::onServer() ? QStringLiteral("本机") : QStringLiteral("备份"));

    if (!sql.isEmpty()) {
        QVERIFY(tamper(t, sql));
        // The reseal runs on its own named connection. The handle is reset before removeDatabase
        // so that no QSqlDatabase copy still refers to the connection when Qt removes it.
        QSqlDatabase other = t.openElsewhere(QStringLiteral("resealer"));
        QVERIFY(reseal(other));
        other.close();
        other = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("resealer"));
        // The chain alone is fooled …
        QCOMPARE(OperationLog::verify(dm), OperationLog::kIntact);
    }
    // … its witnesses are not.
    QCOMPARE(OperationLog::verify(dm, LogWitness::found(dm, backups)), said);
    // The next close writes the head down as it now stands, whether or not
    // an earlier witness has the same number (as after a restore, which
    // sets the witnesses before it aside).
    // Edited once more between two closes: the same number, another hash.
    for (const char *close : { "2026-12-03 18:00", "2026-12-04 18:00" }) {
        // Only on the second pass, and only for rows that were already tampered with, the newest
        // entry gets a suffix and the chain is resealed. The head keeps its number with another
        // hash, and the close after it must record the head as it now stands.
        if (qstrcmp(close, "2026-12-04 18:00") == 0 && !sql.isEmpty()) {
            QVERIFY(tamper(t, QStringLiteral("update x_czrz set nr = nr || '又' where xh = (select max(xh) from x_czrz)")));
            QSqlDatabase other = t.openElsewhere(QStringLiteral("resealer"));
            QVERIFY(reseal(other));
            other.close();
            other = QSqlDatabase();
            QSqlDatabase::removeDatabase(QStringLiteral("resealer"));
        }
        QVERIFY(LogWitness::recordLocally(dm, at(close)));
        // With no backup folder given, the local list must still end with the head this close has
        // just recorded.
        const QList<OperationLog::Witness> local = LogWitness::found(dm, QString());
        QVERIFY(!local.isEmpty());
        QCOMPARE(local.last().head, OperationLog::head(dm));
    }
    // The earlier witnesses still find the change.
    QCOMPARE(OperationLog::verify(dm, LogWitness::found(dm, backups)) == OperationLog::kIntact, sql.isEmpty());
}

void TestLog::witnessesOfBackups()
{
    if (TestDatabase::onServer())
        QSKIP("a server's data is backed up on the server");
    TestDatabase t;
    QVERIFY(t.ok());
    TDemoDM &dm = t.dm();
    YesPrompter prompter;
    logSome(dm, 3);
    const QString usb = QDir(t.dir()).filePath(QStringLiteral("usb"));
    QVERIFY(Backup::manualBackup(dm, prompter, usb));
    // Beside the copy: its head, and the copy named in the user's data folder.
    const QString beside = QDir(usb).filePath(QStringLiteral("vidozer.mdb.日志见证.txt"));
    QFile f(beside);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The witness file beside the copy holds a single witness, of head 3: the three entries logged
    // before the backup.
    const QList<OperationLog::Witness> written = LogWitness::parse(f.readAll(), QStringLiteral("备份"));
    QCOMPARE(written.size(), 1);
    QCOMPARE(written.first().head.number, qint64(3));
    const QList<OperationLog::Witness> found = LogWitness::found(dm, QString());
    QCOMPARE(found.size(), 1);
    QCOMPARE(found.first().head, written.first().head);
    // The backup's own entry (4) is after it; the two newest removed and the
    // chain sealed again: the copy's head (3) still agrees, nothing after it does.
    QVERIFY(LogWitness::recordLocally(dm, at("2026-12-01 18:00")));
    // The close has recorded head 4, which includes the backup's own entry. Deleting entry 4 and
    // resealing leaves head 3, which still matches the copy's witness. The first disagreement is
    // therefore after entry 3, with the 2026-12-01 close.
    QVERIFY(tamper(t, QStringLiteral("delete from x_czrz where xh=4")));
    QSqlDatabase other = t.openElsewhere(QStringLiteral("resealer"));
    QVERIFY(reseal(other));
    other.close();
    other = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("resealer"));
    QCOMPARE(OperationLog::verify(dm, LogWitness::found(dm, QString())),
        QStringLiteral("日志不完整：第3条之后的日志与2026-12-01的本机记录不一致"));

    // The automatic copy's record carries the copy's head.
    const QString backups = QDir(t.dir()).filePath(QStringLiteral("backup"));
    // The record is named from the close's date and hour: 2026-12-03 at 18 gives the prefix
    // 2026120318, with .sum added to the copy's name.
    QCOMPARE(Backup::automaticBackup(backups, t.file(), 30, at("2026-12-03 18:00")).kind, Backup::Outcome::Written);
    QFile sum(QDir(backups).filePath(QStringLiteral("2026120318vidozer.mdb.sum")));
    QVERIFY(sum.open(QIODevice::ReadOnly));
    const QList<OperationLog::Witness> record = LogWitness::parse(sum.readAll(), QStringLiteral("备份"));
    QCOMPARE(record.size(), 1);
    QCOMPARE(record.first().head, OperationLog::head(dm));
    // written is the close's time to the second (the moment passed in), not the time the test ran.
    QCOMPARE(record.first().written, QStringLiteral("2026-12-03 18:00:00"));
}

void TestLog::forgedRestoreEntrySetsNoWitnessAside_data()
{
    QTest::addColumn<QStringList>("sql");
    QTest::addColumn<QString>("said");
    // A forged restore entry with an empty hash, which reseal fills in. Passing "%1" back as the
    // first argument keeps a placeholder that each row later fills with the entry's number.
    const QString restoreEntry = QStringLiteral(
        "insert into x_czrz(xh,sj,czy,czyxm,gzz,dz,djh,nr,hash) values(%1,'2026-12-05 10:00:00','005','管理员','pc','%2',"
        "'','从U盘的备份恢复','')")
                                     .arg(QStringLiteral("%1"), OperationLog::kRestore);
    // With witnesses at heads 1 and 3, an edit of entry 2 first disagrees with the 2026-11-30
    // witness (head 3), after entry 1.
    const QString afterFirst = QStringLiteral("日志不完整：第1条之后的日志与2026-11-30的本机记录不一致");
    // The forged entry numbered 50 is renumbered to 4 by reseal, becoming the newest entry.
    QTest::newRow("entry edited, restore entry at the end")
        << QStringList { QStringLiteral("update x_czrz set nr='第9次' where xh=2"), restoreEntry.arg(50) } << afterFirst;
    // Entry 3 is deleted and the forged entry takes its number, so the count stays at 3.
    QTest::newRow("entry removed, restore entry in its place")
        << QStringList { QStringLiteral("delete from x_czrz where xh=3"), restoreEntry.arg(3) } << afterFirst;
    // Shifting every number up by 10 frees number 1 for the forged entry. After reseal it comes
    // first, so even the 2026-11-29 witness of head 1 disagrees.
    QTest::newRow("restore entry first, the entries after it edited")
        << QStringList { QStringLiteral("update x_czrz set nr='第9次' where xh=2"), QStringLiteral("update x_czrz set xh=xh+10"),
               restoreEntry.arg(1) }
        << QStringLiteral("日志不完整：第1条起的日志与2026-11-29的本机记录不一致");
}

void TestLog::forgedRestoreEntrySetsNoWitnessAside()
{
    QFETCH(QStringList, sql);
    QFETCH(QString, said);
    TestDatabase t;
    QVERIFY(t.ok());
    TDemoDM &dm = t.dm();
    // The witnesses are of head 1 (2026-11-29) and of head 3 (2026-11-30).
    logSome(dm, 1);
    QVERIFY(LogWitness::recordLocally(dm, at("2026-11-29 18:00")));
    logSome(dm, 2);
    QVERIFY(LogWitness::recordLocally(dm, at("2026-11-30 18:00")));
    // QVERIFY2 prints the statement that failed.
    for (const QString &statement : std::as_const(sql))
        QVERIFY2(tamper(t, statement), qPrintable(statement));
    QSqlDatabase other = t.openElsewhere(QStringLiteral("resealer"));
    QVERIFY(reseal(other));
    other.close();
    other = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("resealer"));
    // A restore entry dated after every witness, the chain whole on its own …
    QCOMPARE(OperationLog::verify(dm), OperationLog::kIntact);
    // This confirms the situation every row builds: exactly one restore entry, timed after the
    // last witness.
    QSqlQuery restores(dm.db());
    restores.prepare(QStringLiteral("select count(*) from x_czrz where dz= ? and sj > '2026-11-30 18:00'"));
    restores.addBindValue(OperationLog::kRestore);
    QVERIFY(restores.exec() && restores.next());
    QCOMPARE(restores.value(0).toInt(), 1);
    restores.finish();
    // … and still every witness is compared.
    OperationLog::Findings findings;
    // findings.witnesses counts the witnesses compared. A value of 2 means neither was set aside
    // because of the forged restore entry.
    QCOMPARE(OperationLog::verify(dm, LogWitness::found(dm, QString()), &findings), said);
    QCOMPARE(findings.witnesses, 2);
    // check runs the same comparison on the local witnesses and must report Broken with the same
    // text as verify.
    const LogWitness::Verdict verdict = LogWitness::check(dm, QString());
    QCOMPARE(verdict.level, LogWitness::Verdict::Level::Broken);
    QCOMPARE(verdict.text, said);
}

void TestLog::restoreSetsEarlierWitnessesAside()
{
    if (TestDatabase::onServer())
        QSKIP("a server's data is restored on the server");
    TestDatabase t;
    QVERIFY(t.ok());
    TDemoDM &dm = t.dm();
    YesPrompter prompter;
    logSome(dm, 3);
    const QString usb = QDir(t.dir()).filePath(QStringLiteral("usb"));
    QVERIFY(Backup::manualBackup(dm, prompter, usb));
    const QString backup = QDir(usb).filePath(QStringLiteral("vidozer.mdb"));
    // headOfFile reads the head stored inside the copied database file. If it is empty, the copy
    // could not be read and the test stops here.
    const std::optional<OperationLog::Head> backedUp = LogWitness::headOfFile(backup);
    QVERIFY(backedUp);
    // Work after the backup, witnessed at a close and in an automatic copy.
    logSome(dm, 2);
    QVERIFY(LogWitness::recordLocally(dm, at("2026-11-30 18:00")));
    const QString backups = QDir(t.dir()).filePath(QStringLiteral("backup"));
    QCOMPARE(Backup::automaticBackup(backups, t.file(), 30, at("2026-11-30 18:00")).kind, Backup::Outcome::Written);
    const OperationLog::Head replaced = OperationLog::head(dm);

    // now is a minute ahead of the clock, so the restore's time is later than every entry and
    // witness written so far.
    const QDateTime now = QDateTime::currentDateTime().addSecs(60);
    QVERIFY(Backup::restore(dm, prompter, backup, QDir(t.dir()).filePath(QStringLiteral("safety")), now));
    // The restored chain: the backup's entries and the restore's own.
    const OperationLog::Head restored = OperationLog::head(dm);
    // The restored chain is the backup's head plus one entry, the restore's own. A backup at head
    // 3 gives head 4, below the head it replaced.
    QCOMPARE(restored.number, backedUp->number + 1);
    QVERIFY(restored.number < replaced.number);
    // The witness file says what was restored and the head it left.
    QFile local(LogWitness::localFile(dm));
    QVERIFY(local.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = local.readAll().trimmed().split('\n');
    local.close();
    // The expected last line holds, separated by single spaces: "restored", the head's number, its
    // hash, its time with T in place of the space, the restore's time to the second, and the
    // backup's absolute path in native separators.
    const QByteArray expected = "restored " + QByteArray::number(restored.number) + ' ' + restored.hash.toLatin1() + ' '
        + restored.time.toLatin1().replace(' ', 'T') + ' ' + now.toString(QStringLiteral("yyyy-MM-ddThh:mm:ss")).toLatin1()
        + ' ' + QDir::toNativeSeparators(QFileInfo(backup).absoluteFilePath()).toUtf8();
    QCOMPARE(lines.last(), expected);
    // The witnesses of the data replaced are set aside; the restore's is not.
    const QList<OperationLog::Witness> witnesses = LogWitness::found(dm, backups);
    QCOMPARE(witnesses.size(), 1);
    QCOMPARE(witnesses.first().head, restored);
    QCOMPARE(OperationLog::verify(dm, witnesses), OperationLog::kIntact);
    const LogWitness::Verdict verdict = LogWitness::check(dm, backups);
    QCOMPARE(verdict.level, LogWitness::Verdict::Level::Good);
    QVERIFY2(verdict.text.startsWith(OperationLog::kIntact), qPrintable(verdict.text));

    // The restore's line is a witness like the others: the restored chain
    // edited and sealed again does not check as whole.
    QVERIFY(tamper(t, QStringLiteral("update x_czrz set nr='第9次' where xh=2")));
    QSqlDatabase other = t.openElsewhere(QStringLiteral("resealer"));
    QVERIFY(reseal(other));
    other.close();
    other = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("resealer"));
    // Editing entry 2 disagrees with the restore's witness, dated by now, and the mismatch is
    // counted from entry 1.
    QCOMPARE(OperationLog::verify(dm, LogWitness::found(dm, backups)),
        QStringLiteral("日志不完整：第1条起的日志与%1的本机记录不一致").arg(now.toString(QStringLiteral("yyyy-MM-dd"))));
}

// copies lists the automatic copies expected after a second close in the 18 o'clock hour of
// 2026-12-02. When the log only grew, there is one copy. When the chain was altered and resealed,
// a -2 copy is added beside the first.
void TestLog::automaticCopyOfAnotherLogKeptBeside_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QStringList>("copies");
    // More entries: the copy of the hour still holds the earlier head.
    QTest::newRow("log grown") << QString() << QStringList { QStringLiteral("2026120218vidozer.mdb") };
    QTest::newRow("entry edited, chain sealed again")
        << QStringLiteral("update x_czrz set nr='第9次' where xh=2")
        << QStringList { QStringLiteral("2026120218vidozer.mdb"), QStringLiteral("2026120218vidozer-2.mdb") };
    QTest::newRow("newest entry removed, chain sealed again")
        << QStringLiteral("delete from x_czrz where xh=(select max(xh) from x_czrz)")
        << QStringList { QStringLiteral("2026120218vidozer.mdb"), QStringLiteral("2026120218vidozer-2.mdb") };
}

void TestLog::automaticCopyOfAnotherLogKeptBeside()
{
    if (TestDatabase::onServer())
        QSKIP("a server's data is backed up on the server");
    QFETCH(QString, sql);
    QFETCH(QStringList, copies);
    TestDatabase t;
    QVERIFY(t.ok());
    TDemoDM &dm = t.dm();
    logSome(dm, 3);
    const QString backups = QDir(t.dir()).filePath(QStringLiteral("backup"));
    const QDir dir(backups);
    // The first close, at 18:05, writes the hour's copy with head 3.
    QCOMPARE(Backup::automaticBackup(backups, t.file(), 30, at("2026-12-02 18:05")).kind, Backup::Outcome::Written);
    const OperationLog::Head first = OperationLog::head(dm);
    if (sql.isEmpty()) {
        logSome(dm, 2);
    } else {
        QVERIFY(tamper(t, sql));
        QSqlDatabase other = t.openElsewhere(QStringLiteral("resealer"));
        QVERIFY(reseal(other));
        other.close();
        other = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("resealer"));
    }
    const OperationLog::Head second = OperationLog::head(dm);
    // Growth or a resealed edit must move the head; otherwise the row would prove nothing.
    QVERIFY(second != first);
    // The second close of the same hour.
    QCOMPARE(Backup::automaticBackup(backups, t.file(), 30, at("2026-12-02 18:40")).kind, Backup::Outcome::Written);
    QCOMPARE(Backup::automaticCopies(backups), copies);
    // Each copy with its record, the record with the copy's own head.
    QList<OperationLog::Head> heads;
    for (const QString &copy : copies) {
        QFile sum(dir.filePath(copy + QStringLiteral(".sum")));
        QVERIFY2(sum.open(QIODevice::ReadOnly), qPrintable(copy));
        const QList<OperationLog::Witness> record = LogWitness::parse(sum.readAll(), QStringLiteral("备份"));
        QCOMPARE(record.size(), 1);
        // Each record's head must equal the head read from the database copy it sits beside.
        QCOMPARE(LogWitness::headOfFile(dir.filePath(copy)), std::optional(record.first().head));
        heads << record.first().head;
    }
    QCOMPARE(heads.last(), second);
    // With two copies, the first keeps the head from before the change, and the test checks that
    // head.
    if (copies.size() == 2)
        QCOMPARE(heads.first(), first);
    // The copy kept is what finds the change.
    QCOMPARE(OperationLog::verify(dm, LogWitness::found(dm, backups)) == OperationLog::kIntact, sql.isEmpty());
    // A third close of the hour writes over the copy of its own log.
    logSome(dm, 1);
    QCOMPARE(Backup::automaticBackup(backups, t.file(), 30, at("2026-12-02 18:50")).kind, Backup::Outcome::Written);
    // The same names as before: no third copy appears in the folder.
    QCOMPARE(Backup::automaticCopies(backups), copies);
}

void TestLog::checkSeesOneMomentWhileOthersAppend()
{
    TestDatabase t;
    QVERIFY(t.ok());
    TDemoDM &dm = t.dm();
    logSome(dm, 3);
    // Another workstation is appending: it holds the log's head when the check starts.
    QSqlDatabase other = t.openElsewhere(QStringLiteral("office"));
    QVERIFY(other.isOpen());
    QVERIFY(other.transaction());
    QVERIFY(appendElsewhere(other, QStringLiteral("甲")));
    int reads = 0;
    bool committedDuringCheck = false;
    QString verdict;
    {
        // The hook runs between the check's reads. reads counts the calls, and the test expects
        // exactly two.
        BetweenReads hook([&] {
            ++reads;
            if (TestDatabase::onServer()) {
                // Its entry is committed after the check read the head, and a
                // second one after the check read the entries.
                if (reads == 1)
                    committedDuringCheck = other.commit();
                else
                    committedDuringCheck = committedDuringCheck && other.transaction()
                        && appendElsewhere(other, QStringLiteral("乙")) && other.commit();
            } else if (reads == 1) {
                // On a file the check's read keeps the writer waiting.
                QSqlQuery(other).exec(QStringLiteral("PRAGMA busy_timeout = 100"));
                // busy_timeout is in milliseconds. With 100, the commit gives up quickly if the
                // check's read blocks it, so committedDuringCheck records whether the writer got
                // in.
                committedDuringCheck = other.commit();
            }
        });
        verdict = OperationLog::verify(dm);
    }
    QCOMPARE(reads, 2);
    // The chain checks as intact in both cases: the check reads the log as of one moment, even
    // while the other connection commits.
    QCOMPARE(verdict, OperationLog::kIntact);
    if (TestDatabase::onServer()) {
        QVERIFY(committedDuringCheck);
    } else {
        // On a file, the commit must fail during the check and succeed once the check has
        // finished.
        QVERIFY2(!committedDuringCheck, "the other workstation wrote while the check read");
        QVERIFY2(other.commit(), qPrintable(other.lastError().text()));
    }
    other.close();
    other = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("office"));
    QCOMPARE(OperationLog::verify(dm), OperationLog::kIntact);
    // Head 3 plus 甲 gives 4 on a file; on a server, 乙 makes it 5.
    QCOMPARE(OperationLog::head(dm).number, qint64(TestDatabase::onServer() ? 5 : 4));
}

namespace {

// A saved outbound bill of one line, 纱布 B1, 2 × 2.5, paid 1; operator 006.
struct Bill {
    // Each Bill gets its own test database, seeded by the constructor.
    TestDatabase t;
    // Settings read from the program's ini file, passed to SavedBills with the data module.
    TGlobal global { ProgramPaths::iniFile() };
    YesPrompter prompter;
    // Members are built in declaration order, so t, global and prompter already exist when bills
    // is built from them.
    SavedBills bills { t.dm(), global, prompter };

    Bill()
    {
        global.str_kc = QStringLiteral("N");
        // Batch B1 of 纱布 8x10 with 10 in stock; the batch-rename entry later reports 库存数量10.
        Seed::batchWithStock(t, QStringLiteral("纱布"), QStringLiteral("8x10"), QStringLiteral("B1"), 10, 2.5, 1.2);
        // A saved bill of 2 at 2.5, an amount of 5. The receipt books 1, matching yfkje=1 and
        // wfkje=4 (5 − 1) set below.
        Seed::savedBill(t, kBill, QStringLiteral("2026-12-01"), QStringLiteral("康健大药房"), QStringLiteral("kjdyf"), true,
            { { "纱布", "8x10", 2, 2.5 } });
        Seed::receipt(t, kBill, QStringLiteral("HK26120100100001"), 1);
        // The line of the batch in stock, the header paid as its receipt says.
        t.exec(QStringLiteral("update x_djmxb set ph='B1', yxrq='2028-12-31', zl='国械注准1', sccj='洪达', scrq='2026-01-01', "
                              "dw='包'"));
        t.exec(QStringLiteral("update x_djhzb set yfkje=1, wfkje=4"));
        Seed::staff(t, QStringLiteral("006"), QStringLiteral("张三"));
        // The operator is set last, so every entry the tests write carries 006 张三.
        t.dm().setOperator(QStringLiteral("006"), QStringLiteral("张三"));
    }
    // The header matches the seeded bill field by field, so a re-save with it unchanged alters
    // nothing unless a test row does.
    BillHeader header() const
    {
        BillHeader h;
        h.date = QStringLiteral("2026-12-01");
        h.billNumber = kBill;
        h.party = QStringLiteral("康健大药房");
        h.handler = QStringLiteral("张三");
        h.note = QStringLiteral("老客户");
        h.paid = QStringLiteral("1");
        h.outbound = true;
        return h;
    }
    // The entries written for the bill since `after`, oldest first.
    QString entries(const QString &after)
    {
        // after is a log number as text, spliced into the SQL. Each row comes back as
        // "action|content", one per line.
        return t.joined(QStringLiteral("select dz, nr from x_czrz where djh='%1' and xh> %2 order by xh").arg(kBill, after),
            QStringLiteral("|"), QStringLiteral("\n"));
    }
    // coalesce makes an empty log give 0, so entries(newest()) also works before the first entry.
    QString newest() { return t.scalar(QStringLiteral("select coalesce(max(xh), 0) from x_czrz")); }
};

} // namespace

// Each row may edit the draft and may change the paid amount. said is the summary expected after
// the entry's first "；". An empty said means the save must be refused and must write nothing.
void TestLog::resaveSaysEveryChange_data()
{
    QTest::addColumn<QString>("draftChange");
    QTest::addColumn<QString>("paid");
    QTest::addColumn<QString>("said");
    QTest::newRow("nothing") << QString() << "1" << "内容未变";
    // A quantity of 2 → 3 at 2.5 takes the amount from 5 to 7.5.
    QTest::newRow("quantity and amount") << "update x_djmxlsb set sl=3, je=7.5" << "1"
                                         << "纱布 8x10 批号B1 数量2 → 3 金额5 → 7.5";
    QTest::newRow("price") << "update x_djmxlsb set dj=3, je=6" << "1" << "纱布 8x10 批号B1 单价2.5 → 3 金额5 → 6";
    QTest::newRow("paid") << QString() << "4" << "已付款1 → 4";
    QTest::newRow("batch fields") << "update x_djmxlsb set yxrq='2029-01-31', sccj='华康', scrq='2026-02-01', zl='国械注准2'"
                                  << "1"
                                  << "纱布 8x10 批号B1 有效期2028-12-31 → 2029-01-31 生产厂家洪达 → 华康 生产日期2026-01-01 → "
                                     "2026-02-01 批准文号国械注准1 → 国械注准2";
    QTest::newRow("line added") << "insert into x_djmxlsb (iid, djh, khmc, drq, spmc, xhgg, dw, dj, sl, je, ph, zl, yxrq, "
                                   "sccj, scrq, djlx) values (1000, '20261201000001', '康健大药房', '2026-12-01', '纱布', '8x10', '包', 2.5, "
                                   "1, 2.5, 'B1', '国械注准1', '2028-12-31', '洪达', '2026-01-01', '出库单')"
                                << "1"
                                << "新增行：纱布 8x10 批号B1 有效期2028-12-31 生产厂家洪达 生产日期2026-01-01 批准文号国械注准1 "
                                   "数量1 单价2.5 金额2.5";
    QTest::newRow("line removed") << "delete from x_djmxlsb"
                                  << "1" << QString(); // an empty draft is not saved
}

void TestLog::resaveSaysEveryChange()
{
    QFETCH(QString, draftChange);
    QFETCH(QString, paid);
    QFETCH(QString, said);
    Bill b;
    QVERIFY(b.t.ok());
    // The saved bill's lines go into the draft table x_djmxlsb, which the row's SQL then edits.
    b.bills.copyToDraft(kBill);
    if (!draftChange.isEmpty())
        QVERIFY(b.t.exec(draftChange));
    // The newest number is taken before the save, so only entries from this save are read
    // afterwards.
    const QString before = b.newest();
    BillHeader h = b.header();
    h.paid = paid;
    if (said.isEmpty()) {
        QVERIFY(!b.bills.save(h));
        QCOMPARE(b.entries(before), QString());
        return;
    }
    // If the save fails, every prompt shown is printed.
    QVERIFY2(b.bills.save(h), qPrintable(b.prompter.shown.join(QLatin1Char('\n'))));
    const QString entry = b.entries(before);
    QVERIFY2(entry.startsWith(OperationLog::kResave + QStringLiteral("|出库单 康健大药房 合计")), qPrintable(entry));
    // section("；", 1) returns everything after the first full-width semicolon, the part that
    // follows the bill's summary.
    QCOMPARE(entry.section(QStringLiteral("；"), 1), said);
    QCOMPARE(OperationLog::verify(b.t.dm()), OperationLog::kIntact);
}

void TestLog::replacementAndDeletionKeepTheOldContent()
{
    Bill b;
    QVERIFY(b.t.ok());
    const QString start = b.newest();
    // A re-save that changes the header: every field before → after.
    b.bills.copyToDraft(kBill);
    BillHeader h = b.header();
    h.handler = QStringLiteral("赵六");
    // The salesman was empty before, so its part reads with nothing before the arrow.
    h.salesman = QStringLiteral("李四");
    h.note = QStringLiteral("加急");
    QVERIFY(b.bills.save(h));
    QString entry = b.entries(start);
    for (const QString &part : { QStringLiteral("经手人张三 → 赵六"), QStringLiteral("业务员 → 李四"),
             QStringLiteral("备注老客户 → 加急") })
        QVERIFY2(entry.contains(part), qPrintable(entry));

    // A draft of the same number saved by a data module that forgot the bill
    // (on a file the number is kept): the saved bill is replaced, and the entry
    // says it with the old lines in full.
    if (!TestDatabase::onServer()) {
        const QString before = b.newest();
        b.bills.copyToDraft(kBill);
        QVERIFY(b.t.exec(QStringLiteral("delete from x_djmxlsb")));
        QVERIFY(b.t.exec(
            QStringLiteral("insert into x_djmxlsb (djh, khmc, drq, spmc, xhgg, dw, dj, sl, je, ph, zl, yxrq, sccj, scrq, djlx, jsr) "
                           "values ('%1', '康健大药房', '2026-12-01', '纱布', '8x10', '包', 2.5, 1, 2.5, 'B1', '国械注准1', "
                           "'2028-12-31', '洪达', '2026-01-01', '出库单', '赵六')")
                .arg(kBill)));
        // A fresh SavedBills over the same database stands in for the data module that no longer
        // knows the bill.
        SavedBills restarted(b.t.dm(), b.global, b.prompter);
        QVERIFY(restarted.save(h));
        entry = b.entries(before);
        // Expected: a total of 2.5, the saved bill replaced, its line of 2 listed as removed, the
        // new line of 1 added, and the handler 赵六 noted as entered by 张三.
        QVERIFY2(QRegularExpression(QStringLiteral("^修改单据\\|出库单 康健大药房 合计2.5；替换原单据；删除行：纱布 8x10 批号B1 "
                                                   "有效期2028-12-31 生产厂家洪达 生产日期2026-01-01 批准文号国械注准1 数量2 "
                                                   "单价2.5 金额5；新增行：纱布 8x10 批号B1 .* 数量1 单价2.5 金额2.5；经手人赵六（由张三录入）$"))
                     .match(entry)
                     .hasMatch(),
            qPrintable(entry));
    }

    // A deletion: the bill, its lines and the receipts it takes with it.
    const QString before = b.newest();
    b.bills.copyToDraft(kBill);
    QVERIFY(b.bills.deleteBill(true));
    entry = b.entries(before);
    // The deletion entry ends with the receipt removed along with the bill: its number, its amount
    // of 1 and its date.
    QVERIFY2(QRegularExpression(QStringLiteral("^删除单据\\|出库单 康健大药房 合计[0-9.]+；删除行：纱布 8x10 批号B1 .*；"
                                               "收付款：HK26120100100001 1（2026-12-01）$"))
                 .match(entry)
                 .hasMatch(),
        qPrintable(entry));

    // Filtered by the bill's number, the log reads as its history.
    const QString history
        = b.t.joined(QStringLiteral("select dz from x_czrz where djh='%1' order by xh").arg(kBill), QStringLiteral("|"));
    // Rows come back joined by ";". On a server the replacement step is skipped, leaving one
    // re-save and the deletion; on a file there are two re-saves.
    QCOMPARE(history,
        TestDatabase::onServer() ? QStringLiteral("修改单据;删除单据") : QStringLiteral("修改单据;修改单据;删除单据"));
    QCOMPARE(OperationLog::verify(b.t.dm()), OperationLog::kIntact);
}

void TestLog::masterDataChangesAreLogged()
{
    TestDatabase t;
    QVERIFY(t.ok());
    TDemoDM &dm = t.dm();
    Seed::staff(t, QStringLiteral("006"), QStringLiteral("张三"));
    dm.setOperator(QStringLiteral("006"), QStringLiteral("张三"));
    const auto entries = [&t](const QString &after) {
        return t.joined(QStringLiteral("select dz, nr from x_czrz where xh> %1 order by xh").arg(after), QStringLiteral("|"),
            QStringLiteral("\n"));
    };
    const auto newest = [&t] { return t.scalar(QStringLiteral("select coalesce(max(xh), 0) from x_czrz")); };

    // Parties: added, saved again unchanged (nothing), changed.
    QString before = newest();
    Parties::Party p;
    p.name = QStringLiteral("华康医院");
    p.kind = QStringLiteral("客户");
    p.phone = QStringLiteral("123");
    p.initials = QStringLiteral("hkyy");
    // The second save of the same party reports Updated but writes no entry. The three expected
    // lines are the addition, the phone and address change, and the rename.
    QCOMPARE(Parties::saveInList(dm, p), Parties::Saved::Added);
    QCOMPARE(Parties::saveInList(dm, p), Parties::Saved::Updated);
    p.phone = QStringLiteral("456");
    p.address = QStringLiteral("东街1号");
    QCOMPARE(Parties::saveInList(dm, p), Parties::Saved::Updated);
    const qint64 iid = t.scalar(QStringLiteral("select iid from x_khmcb where khmc='华康医院'")).toLongLong();
    p.name = QStringLiteral("华康总院");
    // modify renames the party by iid, and the entry gives the old name before the new one.
    Parties::modify(dm, iid, p);
    QCOMPARE(entries(before),
        QStringLiteral("单位保存|新增单位：华康医院（客户） 电话123 地址\n"
                       "单位保存|修改单位：华康医院（客户） 电话123 → 456 地址 → 东街1号\n"
                       "单位保存|修改单位：华康医院（客户） 名称华康医院 → 华康总院"));

    // A batch renamed with the stock it carries, then deleted once sold out.
    Seed::batchWithStock(t, QStringLiteral("纱布"), QStringLiteral("8x10"), QStringLiteral("B1"), 10, 2.5, 1.2);
    const BatchKey b1 { QStringLiteral("纱布"), QStringLiteral("8x10"), QStringLiteral("B1"), QStringLiteral("2028-12-31"),
        QStringLiteral("国械注准1"), QStringLiteral("洪达"), QStringLiteral("2026-01-01") };
    Catalogue::Product product;
    product.name = b1.spmc;
    product.spec = b1.xhgg;
    product.unit = QStringLiteral("包");
    product.purchasePrice = QStringLiteral("1.2");
    product.salePrice = QStringLiteral("2.5");
    product.batch = QStringLiteral("B2");
    product.expiry = b1.yxrq;
    product.approval = b1.pzwj;
    product.maker = b1.sccj;
    product.productionDate = b1.scrq;
    before = newest();
    // Renaming batch B1 to B2 writes one entry with both keys and the 10 units in stock.
    QCOMPARE(Catalogue::modify(dm, t.scalar(QStringLiteral("select iid from x_spmcb")).toLongLong(), b1, product),
        Catalogue::Modified::Done);
    t.exec(QStringLiteral("update x_jxcb set sl=0, je=0")); // sold out: only then deleted
    PickerQueries::deleteBatch(dm, product.key());
    const QString rest = QStringLiteral(" 有效期2028-12-31 批准文号国械注准1 生产厂家洪达 生产日期2026-01-01");
    QCOMPARE(entries(before),
        QStringLiteral("批次修改|纱布 8x10 批号B1%1 → 纱布 8x10 批号B2%1 库存数量10\n删除批次|纱布 8x10 批号B2%1 库存数量0")
            .arg(rest));

    // UDI: linked, linked again to the same (nothing), moved to another product.
    before = newest();
    const Udi::Product gauze { QStringLiteral("纱布"), QStringLiteral("8x10"), QStringLiteral("国械注准1"), QStringLiteral("洪达") };
    const Udi::Product swab { QStringLiteral("棉签"), QStringLiteral("10支"), QStringLiteral("国械注准2"), QStringLiteral("洪达") };
    const QString gtin = QStringLiteral("06901234567892");
    // The second link to the same product writes nothing. The Move link reassigns the GTIN and
    // names the product it came from.
    Udi::link(dm, gtin, gauze);
    Udi::link(dm, gtin, gauze);
    Udi::link(dm, gtin, swab, Udi::Taken::Move);
    QCOMPARE(entries(before),
        QStringLiteral("UDI关联|纱布 8x10 国械注准1 洪达 产品标识： → 06901234567892\n"
                       "UDI关联|棉签 10支 国械注准2 洪达 产品标识： → 06901234567892（原对应 纱布 8x10 国械注准1 洪达）"));

    // Without "编辑单位商品" a link is refused, and nothing changes.
    dm.setOperator(QStringLiteral("005"), QStringLiteral("系统管理员"));
    // As 005, 006 is given every right but MasterLists. Back as 006, the link must throw
    // OperatorRights::Missing.
    QList<OperatorRights::Right> rights = OperatorRights::all();
    rights.removeAll(OperatorRights::Right::MasterLists);
    OperatorRights::set(dm, QStringLiteral("006"), rights);
    dm.setOperator(QStringLiteral("006"), QStringLiteral("张三"));
    QVERIFY_THROWS_EXCEPTION(OperatorRights::Missing, Udi::link(dm, gtin, gauze));
    // The GTIN still points to the swab, so the refused call changed nothing, and the chain still
    // checks.
    QCOMPARE(Udi::productOf(dm, gtin), std::optional<Udi::Product>(swab));
    QCOMPARE(OperationLog::verify(dm), OperationLog::kIntact);
}

void TestLog::filterOffersEveryAction_data()
{
    QTest::addColumn<QString>("action");
    // Each action constant is paired with the literal text used as the row's name. The QCOMPARE
    // below fails the data function if a constant's text differs from it.
    const QList<std::pair<const char *, QString>> rows {
        { "登录", OperationLog::kLogin }, { "登录失败", OperationLog::kLoginFailed },
        { "保存新单据", OperationLog::kNewBill }, { "修改单据", OperationLog::kResave },
        { "删除单据", OperationLog::kDeleteBill }, { "作废单据", OperationLog::kVoidBill },
        { "登记收付款", OperationLog::kBooking }, { "删除收付款", OperationLog::kRemoveBooking },
        { "盘点", OperationLog::kCount }, { "删除盘点", OperationLog::kRemoveCount },
        { "期初库存", OperationLog::kOpeningStock }, { "商品价格修改", OperationLog::kPriceChange },
        { "删除单位", OperationLog::kDeleteParty }, { "删除商品", OperationLog::kDeleteProduct },
        { "导入数据", OperationLog::kImport }, { "清除单据", OperationLog::kClear },
        { "数据备份", OperationLog::kBackup }, { "数据恢复", OperationLog::kRestore },
        { "职员变动", OperationLog::kStaff }, { "权限修改", OperationLog::kRights },
        { "操作被拒绝", OperationLog::kRefused }, { "批次修改", OperationLog::kBatchRename },
        { "删除批次", OperationLog::kDeleteBatch }, { "UDI关联", OperationLog::kUdiLink },
        { "单位保存", OperationLog::kPartySave }, { "账套设置修改", OperationLog::kSettingChange },
        { "到货验收", Inspection::kLogAction }, { "质量锁定", QualityLock::kLogLock },
        { "质量解锁", QualityLock::kLogUnlock }, { "出库复核", DispatchReview::kLogReview },
        { "出库复核作废", DispatchReview::kLogVoid }, { "发起召回", Recall::kLogOpen },
        { "召回联系", Recall::kLogContact }, { "关闭召回", Recall::kLogClose },
        { "首营资料修改", Qualifications::kLogAction },
    };
    for (const auto &[name, action] : rows) {
        QCOMPARE(action, QString::fromUtf8(name));
        QTest::newRow(name) << action;
    }
}

// Whatever the code can write, the log page can find: the filter offers it.
void TestLog::filterOffersEveryAction()
{
    QFETCH(QString, action);
    TestDatabase t;
    QVERIFY(t.ok());
    ScriptedPrompter prompter;
    OperationLogPage page(t.dm(), prompter);
    const auto *filter = page.findChild<QComboBox *>(QStringLiteral("cbLogAction"));
    QVERIFY(filter);
    // The combo holds every declared action plus one more item at index 0, so findText must be
    // above 0. A count of 1 means no action is declared twice.
    QCOMPARE(filter->count(), OperationLog::actions().size() + 1);
    QVERIFY(filter->findText(action) > 0);
    QCOMPARE(OperationLog::actions().count(action), 1);
}

// An action nobody declared is not written, so no entry hides from the filter.
void TestLog::undeclaredActionIsRefused()
{
    TestDatabase t;
    QVERIFY(t.ok());
    TDemoDM &dm = t.dm();
    dm.setOperator(QStringLiteral("005"), QStringLiteral("管理员"));
    // The append throws QuvoError, and the count of 0 shows that no entry was written.
    QVERIFY_THROWS_EXCEPTION(QuvoError, OperationLog::append(dm, QStringLiteral("随手写的操作"), QString(), QString()));
    QCOMPARE(t.scalar(QStringLiteral("select count(*) from x_czrz")), QStringLiteral("0"));
    QVERIFY(!OperationLog::actions().contains(QStringLiteral("随手写的操作")));
}

void TestLog::localWitnessMustBeThere_data()
{
    QTest::addColumn<QString>("witness"); // "written", "none", "folder" (cannot be read as a file), or the file's text
    QTest::addColumn<LogWitness::Verdict::Level>("level");
    QTest::addColumn<QString>("said");
    QTest::newRow("written at a close") << "written" << LogWitness::Verdict::Level::Good
                                        << "日志完整（核对了1份见证，最新的写于2026-12-01）";
    QTest::newRow("missing") << "none" << LogWitness::Verdict::Level::Doubtful
                             << "未找到本机日志见证，无法核对（没有可核对的见证）";
    QTest::newRow("unreadable") << "folder" << LogWitness::Verdict::Level::Doubtful
                                << "本机日志见证无法读取，无法核对（没有可核对的见证）";
    QTest::newRow("empty") << "" << LogWitness::Verdict::Level::Doubtful
                           << "本机日志见证是空的，无法核对（没有可核对的见证）";
    // A file holding only a copy line and no head reads as empty.
    QTest::newRow("no head in it") << "copy /nowhere/x.日志见证.txt\n" << LogWitness::Verdict::Level::Doubtful
                                   << "本机日志见证是空的，无法核对（没有可核对的见证）";
}

// A whole chain is "日志完整" only when the witness of this machine was found
// and agrees; without it the check says it could not compare.
void TestLog::localWitnessMustBeThere()
{
    QFETCH(QString, witness);
    QFETCH(LogWitness::Verdict::Level, level);
    QFETCH(QString, said);
    TestDatabase t;
    QVERIFY(t.ok());
    TDemoDM &dm = t.dm();
    logSome(dm, 2);
    const QString file = LogWitness::localFile(dm);
    // Any witness left from before is removed, so each row starts from the state it names.
    QFile::remove(file);
    if (witness == QLatin1String("written")) {
        QVERIFY(LogWitness::recordLocally(dm, at("2026-12-01 18:00")));
    } else if (witness == QLatin1String("folder")) {
        // A folder made at the file's path cannot be read as a file.
        QVERIFY(QDir().mkpath(file));
    } else if (witness != QLatin1String("none")) {
        // The witness folder must exist before the row's text can be written at the file's path.
        QVERIFY(QDir().mkpath(LogWitness::folder()));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(witness.toUtf8());
    }
    const LogWitness::Verdict verdict = LogWitness::check(dm, QString());
    // Both removals run before the comparisons. A failing QCOMPARE returns at once and would
    // otherwise leave the folder or file for the next row.
    QDir(file).removeRecursively();
    QFile::remove(file);
    QCOMPARE(verdict.text, said);
    QCOMPARE(verdict.level, level);
}

// An entry timed before the one it follows (its chain rewritten to match) is
// said, with the entry; the rest of the check still runs.
void TestLog::backwardTimesReported()
{
    TestDatabase t;
    QVERIFY(t.ok());
    TDemoDM &dm = t.dm();
    logSome(dm, 3);
    // Entry 2 is given a time years before entry 1's, and reseal makes the chain and head agree
    // again.
    QVERIFY(tamper(t, QStringLiteral("update x_czrz set sj='2020-01-01 08:00:00' where xh=2")));
    QSqlDatabase other = t.openElsewhere(QStringLiteral("resealer"));
    QVERIFY(reseal(other));
    other.close();
    other = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("resealer"));
    QVERIFY(LogWitness::recordLocally(dm, at("2026-12-01 18:00")));
    OperationLog::Findings findings;
    // verify still reports intact, and the backward time goes into findings.backwards as one item
    // that begins with the entry's number and time.
    QCOMPARE(OperationLog::verify(dm, LogWitness::found(dm, QString()), &findings), OperationLog::kIntact);
    QCOMPARE(findings.backwards.size(), 1);
    QVERIFY2(findings.backwards.first().startsWith(QStringLiteral("第2条（2020-01-01 08:00:00 ")), qPrintable(findings.backwards.first()));
    // check turns this into Doubtful. Its text leads with the backward time and ends with the
    // summary of the witnesses compared.
    const LogWitness::Verdict verdict = LogWitness::check(dm, QString());
    QFile::remove(LogWitness::localFile(dm));
    QCOMPARE(verdict.level, LogWitness::Verdict::Level::Doubtful);
    QVERIFY2(verdict.text.startsWith(QStringLiteral("时间倒流：第2条")), qPrintable(verdict.text));
    QVERIFY2(verdict.text.endsWith(QStringLiteral("（核对了1份见证，最新的写于2026-12-01）")), qPrintable(verdict.text));
}

// Builds main(), which runs each private slot in turn, once per row of its _data slot.
QTEST_MAIN(TestLog)
#include "test_log.moc"
