// Application core: settings, text helpers, schema facts, data module and login.
#include "errors.h"
#include "framepage.h"
#include "gbk.h"
#include "gbkcollation.h"
#include "listconditions.h"
#include "lockholder.h"
#include "logindialog.h"
#include "messageboxprompter.h"
#include "namedquery.h"
#include "newdatabase.h"
#include "passwordhash.h"
#include "pinyin.h"
#include "programpaths.h"
#include "scriptedprompter.h"
#include "seams.h"
#include "seamscope.h"
#include "sqldialect.h"
#include "tdemodm.h"
#include "testdatabase.h"
#include "testdoubles.h"
#include "textconv.h"
#include "tformmain.h"
#include "tglobal.h"
#include "transaction.h"
#include "upgrades.h"
#include "wheelrowfilter.h"
#include "windowfit.h"

#include <QScrollBar>
#include <QStandardItemModel>
#include <QTableView>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlDriver>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {

// Reads the whole file as raw bytes, with no decoding, so the tests can check the exact encoding
// and line ends a settings file was written with. A file that cannot be opened yields an empty
// array.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// Writes raw bytes over any earlier content, so a test can plant a file in a given encoding before
// the code under test reads it.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
}

// Runs `work` on a connection of its own to the file, as another program would.
template <typename Work> void onFile(const QString &file, Work work)
{
    {
        // The connection gets its own name so it does not replace the program's default
        // connection. It lives in the inner block because removeDatabase below must run only after
        // every QSqlDatabase copy has gone out of scope; otherwise Qt warns that the connection is
        // still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("onfile"));
        db.setDatabaseName(file);
        QVERIFY(db.open());
        work(db);
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("onfile"));
}

// Runs one query and gives one string per row, with the columns joined by '|'. A failing query
// gives a single entry holding the error text, so a comparison on the result fails and shows that
// error.
QStringList listed(QSqlDatabase &db, const QString &sql)
{
    QStringList out;
    QSqlQuery q(db);
    if (!q.exec(sql))
        return { q.lastError().text() };
    while (q.next()) {
        QStringList columns;
        for (int i = 0; i < q.record().count(); ++i)
            columns << q.value(i).toString();
        out << columns.join(QLatin1Char('|'));
    }
    return out;
}

// Every table with its columns (name, type, not null, default, key, in their
// order), every index with its columns and their collations, every trigger and
// view with its definition. Tables are compared by what they hold, not by their
// stored text, so a column added by ALTER TABLE equals the same column written
// into schema.sql.
QStringList schemaOf(const QString &file)
{
    // Each entry is one line of text, so two files can be compared with a single QStringList
    // comparison that prints the first difference.
    QStringList out;
    onFile(file, [&](QSqlDatabase &db) {
        // Sorting by type and then name makes the list independent of the order in which the
        // objects were created. An upgraded file and a new one can still match even though their
        // objects were made in different orders.
        const QStringList objects = listed(db,
            QStringLiteral("select type, name, tbl_name, sql from sqlite_master where name not like 'sqlite%' "
                           "order by type, name"));
        for (const QString &object : objects) {
            // The entries come from listed(), so the fields are separated by '|': 0 is the type, 1
            // the name, 2 the table an index or trigger belongs to.
            const QString type = object.section(QLatin1Char('|'), 0, 0);
            const QString name = object.section(QLatin1Char('|'), 1, 1);
            const QString table = object.section(QLatin1Char('|'), 2, 2);
            if (type == QLatin1String("table")) {
                out << QStringLiteral("table %1: ").arg(name)
                        + listed(db,
                            QStringLiteral("select name, type, \"notnull\", dflt_value, pk from pragma_table_info('%1') "
                                           "order by cid")
                                .arg(name))
                              .join(QLatin1Char(';'));
            } else if (type == QLatin1String("index")) {
                out << QStringLiteral("index %1 on %2 %3: ")
                            .arg(name, table,
                                listed(db,
                                    QStringLiteral("select \"unique\", partial from pragma_index_list('%1') where name = '%2'")
                                        .arg(table, name))
                                    .join(QString()))
                        + listed(db,
                            QStringLiteral("select name, desc, coll from pragma_index_xinfo('%1') where key order by seqno")
                                .arg(name))
                              .join(QLatin1Char(';'));
            } else {
                // Triggers and views are compared by their stored SQL with whitespace collapsed,
                // so only a change in layout is ignored.
                out << object.simplified();
            }
        }
    });
    return out;
}

// Every row of every table of the file.
QStringList rowsOf(const QString &file)
{
    // Ordering each table by its first two columns makes the rows of two files comparable whatever
    // order they were inserted in.
    QStringList out;
    onFile(file, [&](QSqlDatabase &db) {
        for (const QString &table : listed(db,
                 QStringLiteral("select name from sqlite_master where type='table' and name not "
                                "like 'sqlite%' order by name")))
            out << table + QStringLiteral(": ")
                    + listed(db, QStringLiteral("select * from %1 order by 1, 2").arg(table)).join(QLatin1Char(';'));
    });
    return out;
}

int versionOf(const QString &file)
{
    // Stays -1 if the connection could not be opened, so a failure shows up as a version that is
    // never valid.
    int version = -1;
    onFile(file, [&](QSqlDatabase &db) { version = SchemaUpgrades::versionOf(db); });
    return version;
}

// A copy of the file the program made before schema versions were recorded
// (and before the search indexes), with a bill, its booking and its batch.
QString oldFile(const QTemporaryDir &dir)
{
    // The database file name is the one the program looks for, so TDemoDM can open the copy as it
    // would open a real data file.
    const QString file = dir.filePath(QStringLiteral("vidOzer.mdb"));
    QFile::copy(QStringLiteral(QUVO_TESTS_DIR "/fixtures/version0.mdb"), file);
    // QFile::copy carries over the source's permissions. Setting owner read and write lets the
    // upgrade change the copy even when the fixture itself is read-only.
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    return file;
}

} // namespace

// A Qt Test class: each private slot is one test, and a slot ending in _data fills the table of
// rows that QFETCH reads in the test of the same name. QTEST_MAIN at the end runs them all in
// declaration order.
class TestApp : public QObject {
    Q_OBJECT

private slots:
    void settingsDefaultsOnNewFile();
    void settingsRoundTripInGbk();
    void settingsKeepOtherSectionsAndKeys();
    void settingsReadOldSectionNameAndBadBytes();
    void settingsWrittenWhenDestroyed();
    void settingsWrittenByAUtf8Editor_data();
    void settingsWrittenByAUtf8Editor();
    void optionsOnlyForCapitalY_data();
    void optionsOnlyForCapitalY();

    void dateConversion_data();
    void dateConversion();
    void questionDefaultButton_data();
    void questionDefaultButton();
    void floatConversion_data();
    void floatConversion();
    void shortestText_data();
    void shortestText();
    void gbkRoundTrip();
    void namesSortInPinyinOrder();

    void schemaIidNeverReused();
    void initialsSearchUsesIndexes_data();
    void initialsSearchUsesIndexes();
    void schemaDraftAndSavedLinesHaveTheSameShape();
    void schemaBatchKeyDistinctness();
    void schemaTextColumnsNeverNull();
    void bindingKeepsTextAsText();
    void valuesArriveAsTheyAre_data();
    void valuesArriveAsTheyAre();
    void literalsOnlyWherePlaceholdersAre();
    void placeholdersReadAsTheServerReads_data();
    void placeholdersReadAsTheServerReads();
    void extraAnswersRefused();
    void unpairedSurrogatesRefused_data();
    void unpairedSurrogatesRefused();
    void likeFindsWhatWasTyped_data();
    void likeFindsWhatWasTyped();
    void transactionRollsBackUnlessCommitted();
    void writesSentLaterKeepTheirOrderAndErrors();
    void savepointSentLaterRollsBack();
    void innerTransactionWithoutCommitLeavesNoTrace();
    void innerErrorCaughtKeepsTheOuterWork();
    void commitWithoutAnAnswerSaysSo();
    void missingDatabaseDoesNotOpen();
    void oldFileUpgradedWithItsData();
    void failedUpgradeLeavesTheFileAsItWas();
    void newerDatabaseRefused();

    void passwordHashVerifies();
    void wheelMovesTheCurrentRow();
    void loginPaths_data();
    void loginPaths();
    void loginPresetsLastNumber();
    void wrongPasswordSelectedForRetyping();
    void windowFitsTheAvailableGeometry_data();
    void windowFitsTheAvailableGeometry();
    void closingByKeyOrButton_data();
    void closingByKeyOrButton();
    void loginOnMissingDatabaseSaysDataError();
};

void TestApp::settingsDefaultsOnNewFile()
{
    QTemporaryDir dir;
    // The file does not exist in the new temporary directory, so every field shows its built-in
    // default.
    TGlobal g(dir.filePath(QStringLiteral("quvo.ini")));
    QCOMPARE(g.strjczy, QStringLiteral("005"));
    QCOMPARE(g.str_gsmc, QStringLiteral("Quvo软件"));
    QCOMPARE(g.str_kc, QStringLiteral("Y"));
    QCOMPARE(g.strjyjg, QStringLiteral("Y"));
    QCOMPARE(g.strdyf, QStringLiteral("N"));
    QCOMPARE(g.stra2, QStringLiteral("Y"));
    QCOMPARE(g.strdyhs, QStringLiteral("5"));
    QCOMPARE(g.strws, QStringLiteral("2"));
    QCOMPARE(g.strdyfs1, QStringLiteral("Y"));
    QCOMPARE(g.strdyfs2, QStringLiteral("N"));
    // The option to back up automatically has no default and starts empty. The phone and address
    // fields start with some default text, which is not pinned here.
    QVERIFY(g.strautobf.isEmpty());
    QVERIFY(!g.str_gsdh.isEmpty());
    QVERIFY(!g.str_gsdz.isEmpty());
}

void TestApp::settingsRoundTripInGbk()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("quvo.ini"));
    {
        TGlobal g(file);
        g.str_gsmc = QStringLiteral("杭州康健医疗器械有限公司");
        g.str_skr = QStringLiteral("张三");
        g.stra2 = QStringLiteral("N");
        g.strdyhs = QStringLiteral("7");
        // save() is called inside the block, so the bytes read below are the ones it wrote, not
        // the ones written by the destructor.
        g.save();
    }
    const QByteArray bytes = readFile(file);
    // The program's own section name, CRLF line ends, and str_zg as the first key, written with an
    // empty value even though it was never set.
    QVERIFY(bytes.startsWith("[Dadur]\r\nstr_zg=\r\n"));
    QVERIFY(bytes.contains("str_gsmc=" + Gbk::encode(QStringLiteral("杭州康健医疗器械有限公司")) + "\r\n"));
    // The UTF-8 bytes of the name must be absent, which shows the value was written only as GBK.
    QVERIFY(!bytes.contains(QStringLiteral("杭州").toUtf8()));
    // The keys stand in their fixed order.
    QVERIFY(bytes.indexOf("str_skr=") < bytes.indexOf("strdyf=") && bytes.indexOf("stra2=") < bytes.indexOf("strjczy="));

    // A second object reading the same file decodes the GBK back to the same strings.
    TGlobal again(file);
    QCOMPARE(again.str_gsmc, QStringLiteral("杭州康健医疗器械有限公司"));
    QCOMPARE(again.str_skr, QStringLiteral("张三"));
    QCOMPARE(again.stra2, QStringLiteral("N"));
    QCOMPARE(again.strdyhs, QStringLiteral("7"));
}

void TestApp::settingsKeepOtherSectionsAndKeys()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("quvo.ini"));
    // The section name and the key STRWS are written in upper case, and the file has a foreign
    // section and an unknown key. This checks that reading matches names without regard to case.
    writeFile(file, "[Other]\r\nfoo=bar\r\n[DADUR]\r\nmykey=kept\r\nSTRWS=3\r\nstr_kc=N\r\n");
    {
        TGlobal g(file);
        QCOMPARE(g.strws, QStringLiteral("3"));
        QCOMPARE(g.str_kc, QStringLiteral("N"));
        g.save();
    }
    const QByteArray bytes = readFile(file);
    // The foreign section stays first and unchanged, and the program's section is written back
    // with its own spelling.
    QVERIFY(bytes.startsWith("[Other]\r\nfoo=bar\r\n[Dadur]\r\n"));
    QVERIFY(bytes.contains("mykey=kept\r\n"));
    // The upper-case key is replaced by the program's lower-case one rather than kept next to it,
    // so the value appears exactly once.
    QCOMPARE(bytes.count("strws="), 1);
    QVERIFY(!bytes.contains("STRWS"));
}

void TestApp::settingsReadOldSectionNameAndBadBytes()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("quvo.ini"));
    // A file written by an older version names the section "judge"; a stray byte is not GBK.
    writeFile(file, "[judge]\nstr_gsmc=" + Gbk::encode(QStringLiteral("康健")) + "\xff\nwrong line\n=x\nstrjczy=007\n");
    TGlobal g(file);
    QCOMPARE(g.strjczy, QStringLiteral("007"));
    // Only the start is checked: the stray byte decodes to some replacement character after the
    // two good characters.
    QVERIFY(g.str_gsmc.startsWith(QStringLiteral("康健")));
    // strdyhs is absent from the file, so it keeps its default of "5".
    QCOMPARE(g.strdyhs, QStringLiteral("5"));
}

void TestApp::settingsWrittenByAUtf8Editor_data()
{
    // Names a shop gives its workstations, written by an editor in UTF-8 (some
    // of them, as UTF-8 bytes, are also valid GBK of other characters), with
    // and without the editor's byte-order mark; and GBK as the program writes.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("name");
    for (const QString &name :
        { QStringLiteral("柜台三"), QStringLiteral("柜台七"), QStringLiteral("柜台"), QStringLiteral("仓库二号") }) {
        // Each name is given twice, once as UTF-8 and once as GBK. The reader must tell the two
        // apart from the bytes alone, because some UTF-8 sequences are also valid GBK for other
        // characters.
        QTest::newRow(qPrintable(name + QStringLiteral(" UTF-8"))) << name.toUtf8() << name;
        QTest::newRow(qPrintable(name + QStringLiteral(" GBK"))) << Gbk::encode(name) << name;
    }
    // This row's bytes include the three-byte UTF-8 byte-order mark, which must end up at the very
    // start of the file.
    QTest::newRow("mark") << QByteArray("\xEF\xBB\xBF") + QStringLiteral("柜台1").toUtf8() << QStringLiteral("柜台1");
    // A single GBK character whose two bytes also form a valid UTF-8 sequence for a different
    // character. The reader must still pick GBK.
    QTest::newRow("录, GBK that reads as UTF-8 ¼") << Gbk::encode(QStringLiteral("录")) << QStringLiteral("录");
}

void TestApp::settingsWrittenByAUtf8Editor()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, name);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("quvo.ini"));
    // A byte-order mark belongs to the file, not to the value, so it is moved in front of the
    // section header and cut from the value with mid(3).
    const bool mark = bytes.startsWith("\xEF\xBB\xBF");
    writeFile(file,
        (mark ? QByteArray("\xEF\xBB\xBF") : QByteArray()) + "[Dadur]\r\nstrworkstation=" + (mark ? bytes.mid(3) : bytes)
            + "\r\n");
    {
        TGlobal g(file);
        QCOMPARE(g.extra(QStringLiteral("strworkstation")), name);
        // After save() the file holds the program's own encoding. Reading it again below checks
        // that the name survives that conversion as well.
        QVERIFY(g.save());
    }
    // The same name after the program has written the file again.
    TGlobal again(file);
    QCOMPARE(again.extra(QStringLiteral("strworkstation")), name);
}

void TestApp::settingsWrittenWhenDestroyed()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("quvo.ini"));
    {
        // No save() call here: the values reach the file only through the destructor at the end of
        // this block.
        TGlobal g(file);
        g.stra2 = QStringLiteral("N");
        g.strdyhs = QStringLiteral("7");
    }
    const QByteArray bytes = readFile(file);
    QVERIFY(bytes.contains("stra2=N\r\n"));
    QVERIFY(bytes.contains("strdyhs=7\r\n"));
}

void TestApp::optionsOnlyForCapitalY_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("on");
    // Only an exact capital "Y" turns an option on. Lower case, longer words, empty text and "N"
    // all count as off.
    QTest::newRow("Y") << "Y" << true;
    QTest::newRow("y") << "y" << false;
    QTest::newRow("YES") << "YES" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("N") << "N" << false;
}

void TestApp::optionsOnlyForCapitalY()
{
    QFETCH(QString, value);
    QFETCH(bool, on);
    QCOMPARE(TGlobal::isOn(value), on);
}

void TestApp::dateConversion_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("date");
    QTest::newRow("full") << "2026-12-13" << QDate(2026, 12, 13);
    // Month and day may have one digit, but the year must have exactly four, as the last three
    // rows show.
    QTest::newRow("short parts") << "2026-1-5" << QDate(2026, 1, 5);
    QTest::newRow("leap day") << "2024-02-29" << QDate(2024, 2, 29);
    // The format is right but the day does not exist: 2026 is not a leap year, so February 29 is
    // refused, while the 2024 row above is accepted.
    QTest::newRow("no leap day") << "2026-02-29" << QDate();
    QTest::newRow("slashes") << "2026/12/13" << QDate();
    QTest::newRow("compact") << "20261213" << QDate();
    QTest::newRow("empty") << "" << QDate();
    QTest::newRow("month 13") << "2026-13-01" << QDate();
    QTest::newRow("two-digit year") << "26-11-01" << QDate();
    QTest::newRow("three-digit year") << "026-11-01" << QDate();
    QTest::newRow("one-digit year") << "6-11-01" << QDate();
}

void TestApp::dateConversion()
{
    QFETCH(QString, text);
    QFETCH(QDate, date);
    // The rows with an invalid date expect an exception, not an invalid QDate. The message quotes
    // the text exactly as it was given.
    if (date.isValid()) {
        QCOMPARE(TextConv::toDate(text), date);
        return;
    }
    try {
        TextConv::toDate(text);
        QFAIL("no error");
    } catch (const ConversionError &e) {
        QCOMPARE(e.message(), QStringLiteral("'%1' is not a valid date").arg(text));
    }
}

void TestApp::questionDefaultButton_data()
{
    QTest::addColumn<bool>("defaultNo");
    QTest::addColumn<bool>("enterAnswers");
    QTest::newRow("ask: Enter says yes") << false << true;
    QTest::newRow("askDefaultNo: Enter says no") << true << false;
}

void TestApp::questionDefaultButton()
{
    QFETCH(bool, defaultNo);
    QFETCH(bool, enterAnswers);
    MessageBoxPrompter prompter;
    QString title;
    // Enter on the box as it comes up, as a keyboard user would press it.
    std::function<void()> pressEnter = [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box) {
            QTimer::singleShot(0, pressEnter);
            return;
        }
        title = box->windowTitle();
        // Return triggers the default button, so the answer shows which button the prompter made
        // the default.
        QTest::keyClick(box, Qt::Key_Return);
    };
    QTimer::singleShot(0, pressEnter);
    const QString text = QStringLiteral("该批号已过有效期，确认要出库吗？");
    // ask() is expected to make "yes" the default and askDefaultNo() to make "no" the default.
    // Both use the same title.
    const bool answer = defaultNo ? prompter.askDefaultNo(text) : prompter.ask(text);
    QCOMPARE(answer, enterAnswers);
    QCOMPARE(title, QStringLiteral("询问"));
}

void TestApp::floatConversion_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<double>("value");
    QTest::newRow("integer") << "12" << true << 12.0;
    QTest::newRow("decimal") << "12.5" << true << 12.5;
    QTest::newRow("negative") << "-0.05" << true << -0.05;
    QTest::newRow("leading dot") << ".5" << true << 0.5;
    // Blanks around the number are accepted, but a decimal comma, "nan" and a second dot are
    // refused.
    QTest::newRow("blanks") << " 3 " << true << 3.0;
    QTest::newRow("empty") << "" << false << 0.0;
    QTest::newRow("letters") << "abc" << false << 0.0;
    QTest::newRow("comma") << "1,5" << false << 0.0;
    QTest::newRow("nan") << "nan" << false << 0.0;
    QTest::newRow("two dots") << "1.2.3" << false << 0.0;
}

void TestApp::floatConversion()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(double, value);
    // The value column matters only for valid rows. For invalid rows, any successful conversion
    // fails the QVERIFY(valid) check.
    try {
        const double v = TextConv::toFloat(text);
        QVERIFY(valid);
        QCOMPARE(v, value);
    } catch (const ConversionError &e) {
        QVERIFY(!valid);
        QCOMPARE(e.message(), QStringLiteral("'%1' is not a valid floating point value").arg(text));
    }
}

void TestApp::shortestText_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("12.5") << 12.5 << "12.5";
    QTest::newRow("100") << 100.0 << "100";
    QTest::newRow("0.05") << 0.05 << "0.05";
    QTest::newRow("zero") << 0.0 << "0";
    QTest::newRow("negative") << -7.25 << "-7.25";
    // 0.1 + 0.2 is stored as 0.30000000000000004, but it must be shown as "0.3", not with every
    // digit the double holds.
    QTest::newRow("sum noise") << (0.1 + 0.2) << "0.3";
    // Nine integer digits plus two decimals: large values must not switch to exponent notation or
    // lose their cents.
    QTest::newRow("big") << 123456789.12 << "123456789.12";
}

void TestApp::shortestText()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(TextConv::shortestText(value), text);
}

void TestApp::gbkRoundTrip()
{
    const QString text = QStringLiteral("医疗器械 ABC 銀行");
    const QByteArray bytes = Gbk::encode(text);
    // The text starts with a character outside ASCII, so its first two bytes must be the GBK
    // double-byte code, not UTF-8.
    QCOMPARE(bytes.left(2), QByteArray("\xD2\xBD"));
    // Four Chinese characters at two bytes each, five single bytes for " ABC " with its blanks,
    // and two more characters at two bytes each: 8 + 5 + 4 = 17 bytes.
    QCOMPARE(bytes.size(), 4 * 2 + 5 + 2 * 2);
    QCOMPARE(Gbk::decode(bytes), text);
    // A character beyond GBK becomes a single '?', even though it takes two UTF-16 units.
    QCOMPARE(Gbk::encode(QStringLiteral("a😀b")), QByteArray("a?b"));
    // A byte that is not valid GBK decodes to U+FFFD instead of being dropped, so the decoded text
    // keeps its length.
    QCOMPARE(Gbk::decode(QByteArray("a\xff")), QStringLiteral("a\uFFFD"));
}

void TestApp::namesSortInPinyinOrder()
{
    QVERIFY(compareGbk(u"阿胶", u"李四") < 0);
    QVERIFY(compareGbk(u"张三", u"王五") > 0);
    // ASCII letters sort before Chinese characters, and a text sorts before a longer text it is a
    // prefix of.
    QVERIFY(compareGbk(u"ABC", u"阿") < 0);
    QVERIFY(compareGbk(u"医疗", u"医疗器械") < 0);
    QCOMPARE(compareGbk(u"康健", u"康健"), 0);
    QVERIFY(compareGbk(u"😀", u"😁") != 0); // beyond GBK, still never equal

    TestDatabase t;
    QVERIFY(t.ok());
    QVERIFY(t.exec(QStringLiteral("insert into x_khmcb (khmc) values ('张三'), ('王五'), ('阿胶堂'), ('李四'), ('Bravo')")));
    // The ORDER BY uses the collation registered on the database under the name gbk, which must
    // give the same pinyin order as compareGbk, with Latin names first.
    QCOMPARE(
        t.joined(QStringLiteral("select khmc from x_khmcb order by khmc collate gbk"), QStringLiteral("/"), QStringLiteral(",")),
        QStringLiteral("Bravo,阿胶堂,李四,王五,张三"));
    // Equality stays exact.
    QCOMPARE(t.scalar(QStringLiteral("select count(*) from x_khmcb where khmc = '李四' collate gbk")), QStringLiteral("1"));
    // The database compares its UTF-8 texts as compareGbk compares UTF-16: prefixes, ASCII and beyond GBK alike.
    QVERIFY(t.exec(QStringLiteral("delete from x_khmcb")));
    // This list mixes prefixes, full-width and plain Latin letters, and characters beyond GBK.
    // Sorting it with compareGbk in C++ and comparing with the database's order shows the two
    // comparisons agree on every pair.
    QStringList names = { QStringLiteral("医疗器械"), QStringLiteral("医疗"), QStringLiteral("😁"), QStringLiteral("😀"),
        QStringLiteral("ｚ"), QStringLiteral("z"), QStringLiteral("阿") };
    for (const QString &n : names)
        QVERIFY(t.exec(QStringLiteral("insert into x_khmcb (khmc) values ('%1')").arg(n)));
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) { return compareGbk(a, b) < 0; });
    QCOMPARE(
        t.joined(QStringLiteral("select khmc from x_khmcb order by khmc collate gbk"), QStringLiteral("/"), QStringLiteral(",")),
        names.join(QLatin1Char(',')));
}

void TestApp::initialsSearchUsesIndexes_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("found");
    // Each row gives what a user types and the bill number that should be found, or an empty
    // string when none is.
    QTest::newRow("stored initials") << "kj" << "20261214000001";
    QTest::newRow("name") << "康" << "20261214000001";
    // "cq" matches no stored initials of a bill line. It is found only through the x_dyzjb table,
    // which holds another reading of a name that is inserted below.
    QTest::newRow("other reading only") << "cq" << "20261214000002";
    QTest::newRow("stored reading") << "zq" << "20261214000002";
    QTest::newRow("neither") << "xy" << "";
}

// A name found by its initials or by the other readings of its polyphonic
// characters: every arm of the search an index lookup, the saved lines never
// read whole (a ten-year list has two million of them).
void TestApp::initialsSearchUsesIndexes()
{
    QFETCH(QString, typed);
    QFETCH(QString, found);
    TestDatabase t;
    QVERIFY(t.ok());
    QVERIFY(t.exec(QStringLiteral("insert into x_djmxb (djh, khmc, khzjh) values ('20261214000001', '康健大药房', 'KJDYF'), "
                                  "('20261214000002', '重庆医药', 'ZQYY'), ('20261214000003', '仁和诊所', 'RHZS')")));
    QVERIFY(t.exec(QStringLiteral("insert into x_dyzjb (mc, zjh) values ('重庆医药', 'CQYY')")));
    // The condition built by initials() searches the name and the stored initials, and also the
    // alternative initials kept in x_dyzjb. bindStart then binds the typed text to both
    // placeholders as a start-of-text pattern.
    ListConditions c(QStringLiteral(" where")
        + ListConditions::initials(QStringLiteral("(khmc like :khmc or khzjh like :khzjh )"), QStringLiteral("khmc"), "khzjh"));
    c.bindStart({ "khmc", "khzjh" }, typed);
    SqlStatement search = t.dm().statement(QStringLiteral("select djh from x_djmxb") + c.sql() + QStringLiteral(" order by djh"));
    c.bindTo(search);
    // scalar() gives the first bill number found, or an empty string when nothing matches, as in
    // the "neither" row.
    QCOMPARE(search.scalar().toString(), found);

    QString explain = QStringLiteral("select * from x_djmxb") + c.sql();
    // EXPLAIN is run as plain text with no binding, so every placeholder is replaced by the
    // literal pattern 'typed%'.
    const QString pattern = QLatin1Char('\'') + typed + QStringLiteral("%'");
    QSqlQuery q(t.dm().db());
    QStringList plan;
    if (TestDatabase::onServer()) {
        // Told not to scan a table it can search by an index, the server still
        // would where no index can serve a condition.
        QVERIFY(q.exec(QStringLiteral("set enable_seqscan = off")));
        explain = SqlDialect::adapt(explain, SqlDialect::Engine::PostgreSQL);
        // ":khzjh_dy" is replaced before ":khzjh" because the shorter name is a prefix of the
        // longer one. In the other order, a stray "_dy" would be left after the pattern.
        explain.replace(QStringLiteral(":khzjh_dy"), pattern).replace(QStringLiteral(":khmc"), pattern).replace(QStringLiteral(":khzjh"), pattern);
        QVERIFY2(q.exec(QStringLiteral("explain ") + explain), qPrintable(q.lastError().text()));
        while (q.next())
            plan << q.value(0).toString();
        const QString text = plan.join(QLatin1Char('\n'));
        // Each index must appear in the plan, one for each branch of the search: the lower-case
        // name, the lower-case initials, the exact name, and the lower-case alternative initials
        // in x_dyzjb.
        for (const char *index : { "x_djmxb_khmc_lower", "x_djmxb_khzjh_lower", "x_djmxb_khmc", "x_dyzjb_zjh_lower" })
            QVERIFY2(text.contains(QRegularExpression(QStringLiteral("Index Scan on %1\\b").arg(QLatin1String(index)))),
                qPrintable(text));
        QVERIFY2(!text.contains(QStringLiteral("Seq Scan on x_djmxb")), qPrintable(text));
        QVERIFY(q.exec(QStringLiteral("reset enable_seqscan")));
    } else {
        explain.replace(QStringLiteral(":khzjh_dy"), pattern).replace(QStringLiteral(":khmc"), pattern).replace(QStringLiteral(":khzjh"), pattern);
        QVERIFY2(q.exec(QStringLiteral("explain query plan ") + explain), qPrintable(q.lastError().text()));
        while (q.next())
            plan << q.value(3).toString();
        const QString text = plan.join(QLatin1Char('\n'));
        for (const char *index : { "INDEX x_djmxb_khmc_nocase", "INDEX x_djmxb_khzjh_nocase", "INDEX x_djmxb_khmc (khmc=?)",
                 "INDEX x_dyzjb_zjh_nocase" })
            QVERIFY2(text.contains(QLatin1String(index)), qPrintable(text));
        // "SCAN x_djmxb" would mean the bill lines were read in full. Each branch must instead be
        // a SEARCH that uses one of the indexes listed above.
        QVERIFY2(!text.contains(QStringLiteral("SCAN x_djmxb")), qPrintable(text));
    }
}

void TestApp::schemaIidNeverReused()
{
    TestDatabase t;
    QVERIFY(t.ok());
    QVERIFY(t.exec(QStringLiteral("insert into x_djmxlsb (djh) values ('a')")));
    QVERIFY(t.exec(QStringLiteral("insert into x_djmxlsb (djh) values ('b')")));
    // The draft lines get iid 1 and 2 and are copied with those values into the saved lines, as a
    // save does.
    QVERIFY(t.exec(QStringLiteral("insert into x_djmxb select * from x_djmxlsb")));
    QVERIFY(t.exec(QStringLiteral("delete from x_djmxlsb")));
    QVERIFY(t.exec(QStringLiteral("insert into x_djmxlsb (djh) values ('c')")));
    // After the drafts are deleted, the next draft gets 3, not 1, so a new draft line can never
    // take the iid of a line already saved.
    QCOMPARE(t.scalar(QStringLiteral("select iid from x_djmxlsb")), QStringLiteral("3"));
    QVERIFY(t.scalar(QStringLiteral("select iid from x_djmxlsb")).toInt()
        > t.scalar(QStringLiteral("select max(iid) from x_djmxb")).toInt());
}

void TestApp::schemaDraftAndSavedLinesHaveTheSameShape()
{
    TestDatabase t;
    QVERIFY(t.ok());
    QVERIFY(t.exec(QStringLiteral("insert into x_djmxlsb (djh, spmc, dj, sl, je, drq) "
                                  "values ('20261213000001', '医用口罩', 1.5, 2, 3, '2026-12-13')")));
    // `insert ... select *` works in both directions only if the two tables have the same columns
    // in the same order.
    QVERIFY(t.exec(QStringLiteral("insert into x_djmxb select * from x_djmxlsb")));
    QVERIFY(t.exec(QStringLiteral("delete from x_djmxlsb")));
    QVERIFY(t.exec(QStringLiteral("insert into x_djmxlsb select * from x_djmxb where djh='20261213000001'")));
    // je was inserted as 3 and reads back as "3.0", so it is stored as a real number. The iid
    // copied back from the saved line keeps its value 1.
    QCOMPARE(t.joined(QStringLiteral("select spmc, je, drq, iid from x_djmxlsb"), QStringLiteral("|")),
        QStringLiteral("医用口罩|3.0|2026-12-13|1"));
}

void TestApp::schemaBatchKeyDistinctness()
{
    TestDatabase t;
    QVERIFY(t.ok());
    // The seven columns named here form the key of a batch. Each insert below differs from the
    // first in either the batch number or the production date.
    const QString insert = QStringLiteral("insert into x_jxcb (spmc, xhgg, ph, yxrq, pzwj, sccj, scrq) values "
                                          "('针筒', '5ml', '%1', '2028-01-01', '国械注准', '康健', '%2')");
    QVERIFY(t.exec(insert.arg(QStringLiteral("P1"), QStringLiteral("2026-01-01"))));
    QVERIFY(t.exec(insert.arg(QStringLiteral("P2"), QStringLiteral("2026-01-01"))));
    QVERIFY(t.exec(insert.arg(QStringLiteral("P1"), QStringLiteral("2026-01-02"))));
    QCOMPARE(t.scalar(QStringLiteral("select count(*) from x_jxcb")), QStringLiteral("3"));
    // The same seven values once more are the same batch: refused.
    QVERIFY(!QSqlQuery(t.dm().db()).exec(insert.arg(QStringLiteral("P1"), QStringLiteral("2026-01-01"))));
    QCOMPARE(t.scalar(QStringLiteral("select count(*) from x_jxcb")), QStringLiteral("3"));
}

void TestApp::schemaTextColumnsNeverNull()
{
    TestDatabase t;
    QVERIFY(t.ok());
    QVERIFY(t.exec(QStringLiteral("insert into x_spmcb (spmc) values ('纱布')")));
    QCOMPARE(
        t.scalar(QStringLiteral("select count(*) from x_spmcb where ph = '' and scrq = '' and dj = 0")), QStringLiteral("1"));
    // An explicit NULL is refused by the not-null constraint on the text column.
    QVERIFY(!QSqlQuery(t.dm().db()).exec(QStringLiteral("insert into x_spmcb (spmc, ph) values ('纱布', null)")));
}

void TestApp::bindingKeepsTextAsText()
{
    TestDatabase t;
    QVERIFY(t.ok());
    // Quotes in this text would change the statement if it were pasted in. Bound as a value, it
    // must be stored and found as plain text.
    const QString hostile = QStringLiteral("x' or '1'='1");
    t.dm()
        .statement(QStringLiteral("insert into x_khmcb (khmc, bz, khdh) values (:khmc, :bz, :khdh)"))
        .bind(QStringLiteral("khmc"), hostile)
        .bind(QStringLiteral("bz"), QStringLiteral("客户"))
        .bind(QStringLiteral("khdh"), QString())
        .exec();
    NamedQuery &q = *t.dm().qkh2;
    q.setSql(QStringLiteral("select * from x_khmcb where khmc= :khmc and khdh= :khdh"));
    q.bind(QStringLiteral("khmc"), hostile);
    q.bind(QStringLiteral("khdh"), QString());
    q.open();
    QCOMPARE(q.count(), 1);
    QCOMPARE(q.text(0, QStringLiteral("khmc")), hostile);
    q.setSql(QStringLiteral("select * from x_khmcb where khmc= :khmc"));
    // With the quoted text kept as data, the bare "x" at its start matches nothing, where a
    // spliced-in "or '1'='1'" would have matched every row.
    q.bind(QStringLiteral("khmc"), QStringLiteral("x"));
    q.open();
    QCOMPARE(q.count(), 0);

    // Dates go in as text.
    t.dm()
        .statement(QStringLiteral("insert into x_hkb (zddh, djrq, hkje) values ('HK1', :d, :je)"))
        .bind(QStringLiteral("d"), QDate(2026, 3, 4))
        .bind(QStringLiteral("je"), 12.5)
        .exec();
    // The QDate is stored as ISO text and the double as the number 12.5.
    QCOMPARE(t.joined(QStringLiteral("select djrq, hkje from x_hkb"), QStringLiteral("|")), QStringLiteral("2026-03-04|12.5"));
    if (!TestDatabase::onServer()) // a server's columns have their types
        QCOMPARE(t.scalar(QStringLiteral("select typeof(hkje) from x_hkb")), QStringLiteral("real"));
}

void TestApp::valuesArriveAsTheyAre_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("number");
    QTest::newRow("quotes") << QStringLiteral("O'Brien \"药\" ''") << 0.1;
    // Backslashes, a quote and an SQL comment all in one value. It must reach the table unchanged
    // on either engine.
    QTest::newRow("backslashes") << QStringLiteral("C:\\备份\\' ; drop table x_hkb; --") << 1e-7;
    QTest::newRow("placeholder-like") << QStringLiteral(":je ::text :: :") << 123456789.125;
    QTest::newRow("comment-like") << QStringLiteral("/* -- */ 康健") << -2.5e300;
    // A null QString with a double that has no short decimal form. The text must arrive as empty,
    // and the number must arrive exactly.
    QTest::newRow("empty") << QString() << 0.30000000000000004;
}

// Every value reaches the table as it was bound, on either engine, through a
// one-off statement and a page's query alike; the statement's own quoted
// quoted text stays as written.
void TestApp::valuesArriveAsTheyAre()
{
    QFETCH(QString, text);
    QFETCH(double, number);
    TestDatabase t;
    QVERIFY(t.ok());
    t.dm()
        .statement(QStringLiteral("insert into x_hkb (zddh, bz, hkje, zy) values (':zddh', :bz, :je, 'a''b:c')"))
        .bind(QStringLiteral("bz"), text)
        .bind(QStringLiteral("je"), number)
        .run();
    SqlStatement read = t.dm().statement(QStringLiteral("select zddh, bz, hkje, zy from x_hkb where bz= :bz and hkje= :je"));
    read.bind(QStringLiteral("bz"), text).bind(QStringLiteral("je"), number);
    const QList<QSqlRecord> rows = read.records();
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().value(0).toString(), QStringLiteral(":zddh"));
    QCOMPARE(rows.first().value(1).toString(), text.isNull() ? QStringLiteral("") : text);
    // Exact equality of doubles: the bound number must not pass through a shortened text form on
    // its way in or out.
    QCOMPARE(rows.first().value(2).toDouble(), number);
    QCOMPARE(rows.first().value(3).toString(), QStringLiteral("a'b:c"));

    NamedQuery &q = *t.dm().qkh2;
    // The same check through a page's NamedQuery, reading the amount cast to text next to the
    // bound text.
    q.setSql(QStringLiteral("select cast(hkje as text) as t, bz from x_hkb where bz= :bz"));
    q.bind(QStringLiteral("bz"), text);
    q.open();
    QCOMPARE(q.count(), 1);
    QCOMPARE(q.text(0, QStringLiteral("bz")), text.isNull() ? QStringLiteral("") : text);
}

// A placeholder without a value, or text the server cannot hold, stops the
// statement before it is sent.
void TestApp::literalsOnlyWherePlaceholdersAre()
{
    TestDatabase t;
    QVERIFY(t.ok());
    const QSqlDriver &driver = *t.dm().db().driver();
    // Only the real :a at the end of the WHERE clause is replaced, and its quote is doubled. The
    // `::text` cast, the quoted ':a', the quoted name ":a" and the :b inside the line comment all
    // stay as written.
    QCOMPARE(withLiterals(QStringLiteral("select x::text, ':a', \":a\" from t where a= :a -- :b"),
                 { { QStringLiteral(":a"), QVariant(QStringLiteral("it's")) } }, driver),
        QStringLiteral("select x::text, ':a', \":a\" from t where a= 'it''s' -- :b"));
    // A placeholder whose name begins with another's must be matched whole: :a1 gets 1 and :a gets
    // 2. It must not become the value of :a followed by a stray "1".
    QCOMPARE(withLiterals(QStringLiteral("select :a1,:a"), { { QStringLiteral(":a"), QVariant(2) }, { QStringLiteral(":a1"), QVariant(1) } }, driver),
        QStringLiteral("select 1,2"));
    // Binding -1 after a minus must not produce "1--1", which would start a comment. The result 2
    // shows the value stayed a negative number.
    SqlStatement minus = t.dm().statement(QStringLiteral("select 1-:n"));
    minus.bind(QStringLiteral("n"), -1);
    QCOMPARE(minus.scalar().toInt(), 2);
    // :b has no bound value, so the statement is refused instead of being sent with the
    // placeholder left in.
    QVERIFY_THROWS_EXCEPTION(DatabaseError, withLiterals(QStringLiteral("select :b"), { { QStringLiteral(":a"), QVariant(1) } }, driver));
    // A NUL character inside text cannot be written as a literal, so withLiterals refuses it.
    QVERIFY_THROWS_EXCEPTION(DatabaseError,
        withLiterals(QStringLiteral("select :a"), { { QStringLiteral(":a"), QVariant(QStringLiteral("a") + QChar(0) + QStringLiteral("b")) } }, driver));
    if (TestDatabase::onServer()) {
        SqlStatement st = t.dm().statement(QStringLiteral("select :a"));
        st.bind(QStringLiteral("a"), QStringLiteral("a") + QChar(0));
        // Through a statement on the server the same NUL is refused when the statement runs.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, st.run());
    }
}

void TestApp::placeholdersReadAsTheServerReads_data()
{
    QTest::addColumn<QString>("sql"); // :a is bound to "it's"
    QTest::addColumn<QString>("sent"); // the statement with its literal; empty: refused
    QTest::addColumn<QString>("answer"); // what it gives
    // SQLite reads it too (Qt's binding on a file counts a placeholder in a
    // comment as one: the program writes none there).
    QTest::addColumn<bool>("onFile");
    const QString refused;
    // Each row gives the statement, the text expected after :a becomes its literal, the value the
    // statement returns, and whether SQLite can run the statement too.
    QTest::newRow("block comment") << "select :a /* :x */" << "select 'it''s' /* :x */" << "it's" << false;
    QTest::newRow("nested comments") << "select /* /* :x */ :y */ :a" << "select /* /* :x */ :y */ 'it''s'" << "it's" << false;
    QTest::newRow("line comment") << "select :a -- :x" << "select 'it''s' -- :x" << "it's" << false;
    QTest::newRow("quoted name") << "select :a as \":x\"" << "select 'it''s' as \":x\"" << "it's" << true;
    QTest::newRow("standard string ending in a backslash") << "select 'a\\' || :a" << "select 'a\\' || 'it''s'" << "a\\it's" << true;
    // Text between dollar quotes is a string to PostgreSQL, so the :x inside it must stay.
    QTest::newRow("dollar quote") << "select $$:x$$ || :a" << "select $$:x$$ || 'it''s'" << ":xit's" << false;
    QTest::newRow("tagged dollar quote") << "select $q$ $$ ':x $q$ || :a" << "select $q$ $$ ':x $q$ || 'it''s'" << " $$ ':x it's" << false;
    // A dollar sign inside a name does not open a dollar quote, so both :a placeholders after it
    // are replaced.
    QTest::newRow("dollar in a name") << "select :a as x$q$, :a as y$q$" << "select 'it''s' as x$q$, 'it''s' as y$q$" << "it's" << false;
    // In an E'' string a backslash escapes the next quote, so the string runs to the second quote
    // and the :x inside it stays.
    QTest::newRow("escape string") << "select E'\\' :x' || :a" << "select E'\\' :x' || 'it''s'" << "' :xit's" << false;
    QTest::newRow("escape string's backslash and quote") << "select e'a\\\\'':x' || :a" << "select e'a\\\\'':x' || 'it''s'"
                                                       << "a\\':xit's" << false;
    QTest::newRow("cast") << "select cast(:a as text)::text" << "select cast('it''s' as text)::text" << "it's" << false;
    // A comment, dollar quote or E'' string that never ends leaves it unclear where the text
    // resumes, so these rows are refused. The same holds for a U&'' string, whose escapes depend
    // on server settings.
    QTest::newRow("unterminated comment") << "select :a /* :x" << refused << QString() << false;
    QTest::newRow("unterminated nested comment") << "select :a /* /* */ :x" << refused << QString() << false;
    QTest::newRow("unterminated dollar quote") << "select $$ :a" << refused << QString() << false;
    QTest::newRow("unterminated escape string") << "select E'\\' :a" << refused << QString() << false;
    QTest::newRow("unicode escape string") << "select U&'\\0041' || :a" << refused << QString() << false;
}

// Only placeholders become literals: what the server reads as quoted text, a
// quoted name or a comment stays as written, under PostgreSQL's own rules
// (nested comments, dollar quotes, E'' strings); a form whose reading is not
// sure is refused before anything is sent.
void TestApp::placeholdersReadAsTheServerReads()
{
    QFETCH(QString, sql);
    QFETCH(QString, sent);
    QFETCH(QString, answer);
    QFETCH(bool, onFile);
    TestDatabase t;
    QVERIFY(t.ok());
    const BoundValues values { { QStringLiteral(":a"), QVariant(QStringLiteral("it's")) } };
    // An empty expected text marks a row that must be refused, and with the program's own message,
    // not some other DatabaseError.
    if (sent.isEmpty()) {
        try {
            withLiterals(sql, values, *t.dm().db().driver());
            QFAIL("not refused");
        } catch (const DatabaseError &e) {
            QCOMPARE(e.message(), QStringLiteral("语句中有无法确认的写法。"));
        }
        return;
    }
    QCOMPARE(withLiterals(sql, values, *t.dm().db().driver()), sent);
    // SQLite does not share PostgreSQL's reading of dollar quotes, nested comments or E'' strings,
    // so on a file only the rows marked onFile are also executed.
    if (!TestDatabase::onServer() && !onFile)
        return;
    SqlStatement st = t.dm().statement(sql);
    st.bind(QStringLiteral("a"), QStringLiteral("it's"));
    QCOMPARE(st.scalar().toString(), answer);
}

// A message whose server gave more answers than the statements sent fails
// loudly, in place of passing over what it did not ask for.
void TestApp::extraAnswersRefused()
{
    if (!TestDatabase::onServer())
        QSKIP("a file's statement is one statement");
    TestDatabase t;
    QVERIFY(t.ok());
    // Each form must throw, whether the extra statement after the first is a read or a write.
    QVERIFY_THROWS_EXCEPTION(DatabaseError, t.dm().statement(QStringLiteral("select 1; select 2")).scalar());
    QVERIFY_THROWS_EXCEPTION(DatabaseError, t.dm().statement(QStringLiteral("select 1; insert into x_zyb (zymc) values ('多')")).records());
    QVERIFY_THROWS_EXCEPTION(DatabaseError, t.dm().statement(QStringLiteral("update x_zyb set zymc='甲'; select 2")).run());
}

void TestApp::unpairedSurrogatesRefused_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("stored");
    // A high surrogate followed by its low surrogate is one valid character beyond the Basic
    // Multilingual Plane. The other rows break that pair in each possible way.
    QTest::newRow("pair") << (QStringLiteral("药") + QChar(0xD842) + QChar(0xDFB7)) << true;
    QTest::newRow("high alone") << (QStringLiteral("药") + QChar(0xD842) + QStringLiteral("x")) << false;
    QTest::newRow("low alone") << (QChar(0xDFB7) + QStringLiteral("药")) << false;
    QTest::newRow("high at the end") << (QStringLiteral("药") + QChar(0xD842)) << false;
}

// Text no engine can store is refused with the program's own message, not
// stored as "?".
void TestApp::unpairedSurrogatesRefused()
{
    QFETCH(QString, text);
    QFETCH(bool, stored);
    TestDatabase t;
    QVERIFY(t.ok());
    QString said;
    try {
        // QuvoError is caught instead of DatabaseError, so the check does not depend on which kind
        // of error the refusal takes. It depends only on its message.
        t.dm().statement(QStringLiteral("insert into x_zyb (zymc) values (:m)")).bind(QStringLiteral("m"), text).run();
    } catch (const QuvoError &e) {
        said = e.message();
    }
    if (stored) {
        QCOMPARE(said, QString());
        QCOMPARE(t.scalar(QStringLiteral("select zymc from x_zyb")), text);
    } else {
        QVERIFY2(said.startsWith(QStringLiteral("文字中有不完整的字符")), qPrintable(said));
        // The refused text leaves nothing in the table: no row with '?' in place of the broken
        // character.
        QCOMPARE(t.scalar(QStringLiteral("select count(*) from x_zyb")), QStringLiteral("0"));
    }
}

void TestApp::likeFindsWhatWasTyped_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("found");
    // Each typed text must find only the names that really start with it. The wildcard and escape
    // characters in it must match only themselves.
    QTest::newRow("backslash") << "医用\\" << "医用\\纱布";
    QTest::newRow("percent") << "50%" << "50%酒精";
    QTest::newRow("underscore") << "a_" << "a_b";
    // A backslash followed by a percent sign must match those two characters, so "c\\%" finds
    // "c\\%d" but not "c\\xd" or "c%d".
    QTest::newRow("backslash before percent") << "c\\%" << "c\\%d";
    QTest::newRow("plain") << "医用" << "医用\\纱布,医用纱布";
}

// A start-of-text filter finds the text as typed, "%", "_" and backslashes
// too, on both engines.
void TestApp::likeFindsWhatWasTyped()
{
    QFETCH(QString, typed);
    QFETCH(QString, found);
    TestDatabase t;
    QVERIFY(t.ok());
    // Each name with a wildcard or backslash has a look-alike next to it that an unescaped pattern
    // would also match.
    for (const QString name : { "医用\\纱布", "医用纱布", "50%酒精", "50酒精", "a_b", "axb", "c\\%d", "c\\xd", "c%d" })
        t.dm().statement(QStringLiteral("insert into x_zyb (zymc) values (:m)")).bind(QStringLiteral("m"), name).run();
    ListConditions c(QStringLiteral(" where 1=1 "));
    // addStart adds the condition with the typed text bound as a start-of-text pattern. bindTo
    // then passes that value to the query.
    c.addStart(QStringLiteral(" and zymc like :zymc "), { "zymc" }, typed);
    NamedQuery &q = *t.dm().qzy;
    q.setSql(QStringLiteral("select zymc from x_zyb") + c.sql() + QStringLiteral(" order by zymc"));
    c.bindTo(q);
    q.open();
    QStringList names;
    for (int r = 0; r < q.count(); ++r)
        names << q.text(r, QStringLiteral("zymc"));
    // Sorted in C++ so the expected list does not depend on either engine's collation.
    names.sort();
    QCOMPARE(names.join(QLatin1Char(',')), found);
}

void TestApp::transactionRollsBackUnlessCommitted()
{
    TestDatabase t;
    QVERIFY(t.ok());
    try {
        // The second insert fails, so commit() is never reached, and the destructor rolls back the
        // first insert.
        Transaction tx(t.dm().db());
        t.dm().statement(QStringLiteral("insert into x_zyb (zymc) values ('定金')")).run();
        t.dm().statement(QStringLiteral("insert into no_such_table values (1)")).run();
        tx.commit();
        QFAIL("no error");
    } catch (const DatabaseError &e) {
        QVERIFY(e.message().contains(QStringLiteral("no_such_table")));
    }
    // Nothing is left of the first insert after the rollback.
    QCOMPARE(t.scalar(QStringLiteral("select count(*) from x_zyb")), QStringLiteral("0"));
    {
        Transaction tx(t.dm().db());
        t.dm().statement(QStringLiteral("insert into x_zyb (zymc) values ('货款')")).run();
        tx.commit();
    }
    QCOMPARE(t.scalar(QStringLiteral("select count(*) from x_zyb")), QStringLiteral("1"));
}

// A write sent with the next statement is seen by it, its error is thrown
// there, and the commit sends what is left.
void TestApp::writesSentLaterKeepTheirOrderAndErrors()
{
    TestDatabase t;
    QVERIFY(t.ok());
    // runLater holds the insert back to be sent with a later statement of the same transaction, or
    // with the commit.
    const auto add = [&](const QString &name) {
        t.dm().statement(QStringLiteral("insert into x_zyb (zymc) values (:m)")).bind(QStringLiteral("m"), name).runLater();
    };
    {
        Transaction tx(t.dm().db());
        add(QStringLiteral("定金"));
        add(QStringLiteral("货款"));
        SqlStatement count = t.dm().statement(QStringLiteral("select count(*) from x_zyb"));
        SqlStatement names = t.dm().statement(QStringLiteral("select zymc from x_zyb order by zymc"));
        // The two held-back inserts are sent before these reads, so the count sees 2 rows and the
        // list of names has two entries.
        const QList<QList<QSqlRecord>> read = SqlStatement::recordsOfEach({ &count, &names });
        QCOMPARE(read.size(), 2);
        QCOMPARE(read.at(0).first().value(0).toInt(), 2);
        QCOMPARE(read.at(1).size(), 2);
        // This write is still held back when commit() is called, and the commit must send it. The
        // count afterwards is 3.
        add(QStringLiteral("退款"));
        tx.commit();
    }
    QCOMPARE(t.scalar(QStringLiteral("select count(*) from x_zyb")), QStringLiteral("3"));

    // A failing write, then one after it: the next read throws, the commit is never reached.
    try {
        Transaction tx(t.dm().db());
        add(QStringLiteral("一"));
        t.dm().statement(QStringLiteral("insert into no_such_table values (1)")).runLater();
        add(QStringLiteral("二"));
        // The read carries both held-back writes with it. The failing one makes the read throw,
        // and the transaction is rolled back when it is destroyed.
        t.dm().statement(QStringLiteral("select count(*) from x_zyb")).scalar();
        QFAIL("no error");
    } catch (const DatabaseError &e) {
        QVERIFY2(e.message().contains(QStringLiteral("no_such_table")), qPrintable(e.message()));
    }
    // The failing write last, found by the commit.
    try {
        Transaction tx(t.dm().db());
        add(QStringLiteral("三"));
        t.dm().statement(QStringLiteral("insert into no_such_table values (1)")).runLater();
        // Nothing reads after the failing write, so commit() is where its error surfaces.
        tx.commit();
        QFAIL("no error");
    } catch (const DatabaseError &e) {
        QVERIFY2(e.message().contains(QStringLiteral("no_such_table")), qPrintable(e.message()));
    }
    // Both failed transactions left nothing: still the 3 rows from the first one.
    QCOMPARE(t.scalar(QStringLiteral("select count(*) from x_zyb")), QStringLiteral("3"));
    // Nothing is left waiting for the next transaction.
    {
        Transaction tx(t.dm().db());
        add(QStringLiteral("四"));
        tx.commit();
    }
    // Only the new row is present. The held-back writes "一", "二" and "三" from the failed
    // transactions were neither kept nor sent with this transaction.
    QCOMPARE(t.joined(QStringLiteral("select zymc from x_zyb where zymc in ('一','二','三','四')"), QStringLiteral(",")),
        QStringLiteral("四"));

    // A transaction given up (a save that stopped) with writes held back, a
    // savepoint's among them: none of them goes with the next statement
    // outside any transaction, and the next transaction's are its own.
    {
        Transaction tx(t.dm().db());
        add(QStringLiteral("五"));
        {
            Transaction inner(t.dm().db());
            add(QStringLiteral("六"));
            inner.commit();
        }
        add(QStringLiteral("七"));
    }
    // The outer transaction was never committed, so even the inner one's commit counts for
    // nothing. The read outside any transaction must not carry the writes left behind.
    QCOMPARE(t.dm().statement(QStringLiteral("select count(*) from x_zyb where zymc in ('五','六','七')")).scalar().toInt(), 0);
    {
        Transaction tx(t.dm().db());
        add(QStringLiteral("八"));
        {
            Transaction inner(t.dm().db());
            add(QStringLiteral("九"));
            inner.commit();
        }
        tx.commit();
    }
    // Ordered by iid, the next transaction holds exactly its own two writes, including the one its
    // inner transaction committed.
    QCOMPARE(t.joined(QStringLiteral("select zymc from x_zyb where zymc in ('五','六','七','八','九') order by iid"), QStringLiteral("/"),
                 QStringLiteral(",")),
        QStringLiteral("八,九"));
}

// A savepoint rolled back takes what was written inside it, whether or not it
// had gone to the server yet; what was written before it stays.
void TestApp::savepointSentLaterRollsBack()
{
    // Without the read, the inner write is still held back when the inner transaction is rolled
    // back. With the read, it has already been sent. Both cases must roll it back.
    for (const bool readInside : { false, true }) {
        TestDatabase t;
        QVERIFY(t.ok());
        const auto add = [&](const QString &name) {
            t.dm().statement(QStringLiteral("insert into x_zyb (zymc) values (:m)")).bind(QStringLiteral("m"), name).runLater();
        };
        {
            Transaction outer(t.dm().db());
            add(QStringLiteral("外"));
            {
                Transaction inner(t.dm().db());
                add(QStringLiteral("内"));
                if (readInside)
                    QCOMPARE(t.dm().statement(QStringLiteral("select count(*) from x_zyb")).scalar().toInt(), 2);
            }
            {
                // A second inner transaction, committed after the rolled-back one, shows that the
                // rollback did not leave the outer transaction unable to go on.
                Transaction kept(t.dm().db());
                add(QStringLiteral("留"));
                kept.commit();
            }
            outer.commit();
        }
        // Two rows remain: the write before the savepoint and the one in the committed inner
        // transaction.
        QCOMPARE(t.scalar(QStringLiteral("select count(*) from x_zyb")), QStringLiteral("2"));
        QCOMPARE(t.scalar(QStringLiteral("select count(*) from x_zyb where zymc in ('外','留')")), QStringLiteral("2"));
        QCOMPARE(t.scalar(QStringLiteral("select count(*) from x_zyb where zymc='内'")), QStringLiteral("0"));
    }
}

void TestApp::innerTransactionWithoutCommitLeavesNoTrace()
{
    TestDatabase t;
    QVERIFY(t.ok());
    {
        Transaction outer(t.dm().db());
        t.dm().statement(QStringLiteral("insert into x_zyb (zymc) values ('外层')")).run();
        {
            // A row's save that stops half-way inside an import that goes on.
            Transaction inner(t.dm().db());
            t.dm().statement(QStringLiteral("insert into x_zyb (zymc) values ('内层')")).run();
        }
        // The outer transaction goes on after its inner one was dropped without commit. Its later
        // write and its own commit must still take effect.
        t.dm().statement(QStringLiteral("insert into x_zyb (zymc) values ('之后')")).run();
        outer.commit();
    }
    QCOMPARE(t.joined(QStringLiteral("select zymc from x_zyb order by iid"), QStringLiteral("/"), QStringLiteral(",")),
        QStringLiteral("外层,之后"));
}

// An inner transaction's failure caught by the code around it (a note of a
// refusal, an import's row) takes only the inner work: the failing write held
// back on the server is raised at the inner commit at the latest, and the
// outer work commits as on a file.
void TestApp::innerErrorCaughtKeepsTheOuterWork()
{
    TestDatabase t;
    QVERIFY(t.ok());
    const auto add = [&](const QString &name) {
        t.dm().statement(QStringLiteral("insert into x_zyb (zymc) values (:m)")).bind(QStringLiteral("m"), name).runLater();
    };
    {
        Transaction outer(t.dm().db());
        add(QStringLiteral("外层"));
        QString said;
        try {
            Transaction inner(t.dm().db());
            add(QStringLiteral("内层"));
            // The inner commit is the latest point at which this held-back failing write can be
            // raised. It must be raised there so that the catch below sees it.
            t.dm().statement(QStringLiteral("insert into no_such_table values (1)")).runLater();
            inner.commit();
        } catch (const DatabaseError &e) {
            said = e.message();
        }
        // The error was caught, so the outer transaction goes on and commits its rows before and
        // after.
        QVERIFY2(said.contains(QStringLiteral("no_such_table")), qPrintable(said));
        add(QStringLiteral("之后"));
        outer.commit();
    }
    QCOMPARE(t.joined(QStringLiteral("select zymc from x_zyb order by iid"), QStringLiteral("/"), QStringLiteral(",")),
        QStringLiteral("外层,之后"));
}

// The connection breaks while the commit waits for its answer: the program
// cannot know whether the server committed, and says so.
void TestApp::commitWithoutAnAnswerSaysSo()
{
    if (!TestDatabase::onServer())
        QSKIP("a file's commit has no way to go");
    TestDatabase t;
    QVERIFY(t.ok());
    QVERIFY(t.exec(QStringLiteral("insert into x_zyb (zymc) values ('定金')")));
    // The holder keeps an update open on the same rows, so this test's update has to wait on a
    // lock. The query given to it ends every backend of this database that is waiting on a lock,
    // which breaks the connection during the commit.
    LockHolder other(t, { QStringLiteral("update x_zyb set zymc='订金'") },
        QStringLiteral("select pg_terminate_backend(pid) from pg_stat_activity where datname = current_database() and "
                       "wait_event_type = 'Lock'"));
    QVERIFY(other.holding());
    QString said;
    try {
        Transaction tx(t.dm().db());
        t.dm().statement(QStringLiteral("update x_zyb set zymc='货款'")).runLater();
        tx.commit();
    } catch (const DatabaseError &e) {
        said = e.message();
    }
    QVERIFY(other.sawWaitingThenCommitted());
    // The message tells the user that the program cannot know whether the save took effect.
    QVERIFY2(said.startsWith(QStringLiteral("不能确定是否已保存，请查看单据明细。")), qPrintable(said));
}

void TestApp::missingDatabaseDoesNotOpen()
{
    QTemporaryDir dir;
    // The directory is new, so the file does not exist.
    TDemoDM missing(dir.filePath(QStringLiteral("vidOzer.mdb")));
    QVERIFY(!missing.reopen());
    // Opening a missing database must not create an empty file in its place.
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("vidOzer.mdb"))));

    QCOMPARE(missing.fileState(), TDemoDM::FileState::Missing);
    // The file exists now, but its bytes are not a database, so it is reported as NotOurs, not
    // Missing.
    writeFile(dir.filePath(QStringLiteral("vidOzer.mdb")), "this is not a database");
    QVERIFY(!missing.reopen());
    QCOMPARE(missing.fileState(), TDemoDM::FileState::NotOurs);
}

void TestApp::oldFileUpgradedWithItsData()
{
    if (TestDatabase::onServer())
        QSKIP("a file: the server's upgrade is in test_postgres");
    QTemporaryDir dir;
    const QString file = oldFile(dir);
    // A supplier whose name reads two ways, saved before the other initials were kept.
    onFile(file, [](QSqlDatabase &db) {
        QVERIFY(
            QSqlQuery(db).exec(QStringLiteral("insert into x_khmcb (khmc, pyzjh, bz) values ('重庆医药', 'zqyy', '供应商')")));
    });
    QString error;
    const QString fresh = dir.filePath(QStringLiteral("new.mdb"));
    // A database made by the program today, as the model the upgraded file must match.
    QVERIFY2(createNewDatabase(fresh, QStringLiteral("1234"), &error), qPrintable(error));
    QCOMPARE(versionOf(fresh), SchemaUpgrades::currentVersion());
    QCOMPARE(versionOf(file), 0);
    const QStringList oldSchema = schemaOf(file);
    const QStringList rows = rowsOf(file);
    // The old file must differ from a new one, or the comparisons after the upgrade would prove
    // nothing.
    QVERIFY(oldSchema != schemaOf(fresh));
    QVERIFY(rows.join(QString()).contains(QStringLiteral("一次性注射器")));
    {
        TDemoDM dm(file);
        QVERIFY2(dm.reopen(), qPrintable(dm.stateMessage()));
        QCOMPARE(dm.fileState(), TDemoDM::FileState::Good);
        QCOMPARE(dm.stateMessage(), QString());
        // expiry_date is a function the program's connection provides, used on the batch the old
        // file holds.
        QCOMPARE(dm.statement(QStringLiteral("select expiry_date(yxrq) from x_jxcb")).scalar().toString(),
            QStringLiteral("2027-03-31"));
        // The upgrade made a copy first, named after the file and its old version.
        QCOMPARE(dm.connection().copyBeforeUpgrade(), dir.filePath(QStringLiteral("vidOzer-v0-backup.mdb")));
        // Opening it again finds nothing to do and copies nothing.
        QVERIFY(dm.reopen());
        // The second reopen finds the file already current, so it makes no copy and reports an
        // empty path.
        QCOMPARE(dm.connection().copyBeforeUpgrade(), QString());
    }
    // Every table, index and definition of a new database, the rows unchanged.
    QCOMPARE(versionOf(file), SchemaUpgrades::currentVersion());
    QCOMPARE(schemaOf(file), schemaOf(fresh));
    // The rows unchanged, and beside them the other initials of the names they hold.
    QStringList upgraded = rowsOf(file);
    // x_dyzjb is handled on its own: it is filled from the names the old rows hold, so its
    // expected content is built below from Pinyin::alternativeInitials.
    const auto kept = std::find_if(
        upgraded.begin(), upgraded.end(), [](const QString &t) { return t.startsWith(QLatin1String("x_dyzjb: ")); });
    QVERIFY(kept != upgraded.end());
    QStringList alternatives;
    for (const QString &name : { QStringLiteral("一次性注射器"), QStringLiteral("华康医院"), QStringLiteral("重庆医药") }) {
        for (const QString &variant : Pinyin::alternativeInitials(name))
            alternatives << name + QLatin1Char('|') + variant;
    }
    QVERIFY(!alternatives.isEmpty());
    alternatives.sort();
    // One row per name and alternative, sorted, just as rowsOf would list the table.
    QCOMPARE(*kept, QStringLiteral("x_dyzjb: ") + alternatives.join(QLatin1Char(';')));
    upgraded.erase(kept);
    // Any other table an upgrade step adds holds what a new database's holds.
    QStringList expected = rows;
    const auto tableOf = [](const QString &entry) { return entry.section(QLatin1Char(':'), 0, 0); };
    // A table that the old file did not have and that is not x_dyzjb must hold what the new
    // database holds, so its rows from the new file are added to the expected list.
    for (const QString &entry : rowsOf(fresh)) {
        if (tableOf(entry) != QLatin1String("x_dyzjb")
            && std::none_of(rows.begin(), rows.end(), [&](const QString &r) { return tableOf(r) == tableOf(entry); }))
            expected << entry;
    }
    expected.sort();
    QCOMPARE(upgraded, expected);
    // The copy kept first is the file as it was.
    const QString copy = dir.filePath(QStringLiteral("vidOzer-v0-backup.mdb"));
    QCOMPARE(versionOf(copy), 0);
    QCOMPARE(schemaOf(copy), oldSchema);
    // The copy matches the old file in version, schema and rows, so it can replace an upgrade that
    // went wrong.
    QCOMPARE(rowsOf(copy), rows);

    // A file of the version before the void bills: a review in force is tied
    // to the header row it names; one of a bill no longer there to none.
    const int beforeVoid = SchemaUpgrades::versionBringing("作废单据与GSP记录保存") - 1;
    onFile(file, [beforeVoid](QSqlDatabase &db) {
        QSqlQuery q(db);
        // Two reviews name the same bill number. Only the first has the date and customer of the
        // header row. The drops and user_version then bring the schema back to how it was before
        // that step.
        for (const QString &sql : { QStringLiteral("insert into x_djhzb (djh, drq, khmc, djlx) values ('20261201000001', "
                                                   "'2026-12-01', '仁和诊所', '出库单')"),
                 QStringLiteral("insert into x_ckfh (djh, drq, khmc, spmc, zt) values ('20261201000001', '2026-12-01', "
                                "'仁和诊所', '纱布', '有效'), ('20261201000001', '2026-11-30', '华康医院', '口罩', '有效')"),
                 QStringLiteral("drop index x_ckfh_hzid"), QStringLiteral("alter table x_ckfh drop column hzid"),
                 QStringLiteral("drop table x_zfdjhzb"), QStringLiteral("drop table x_zfdjmxb"), QStringLiteral("drop table x_zfhkb"),
                 QStringLiteral("drop table x_qcdjh"), QStringLiteral("PRAGMA user_version = %1").arg(beforeVoid) })
            QVERIFY2(q.exec(sql), qPrintable(q.lastError().text()));
    });
    QVERIFY(schemaOf(file) != schemaOf(fresh));
    {
        TDemoDM dm(file);
        QVERIFY2(dm.reopen(), qPrintable(dm.stateMessage()));
        // For each review in iid order, spmc is followed by whether hzid is the header's iid and
        // whether it is 0. "纱布:1:0" means linked, and "口罩:0:1" means tied to none because its date
        // and customer do not match.
        QCOMPARE(dm.statement(QStringLiteral("select group_concat(spmc || ':' || (hzid = (select iid from x_djhzb where djh = "
                                             "'20261201000001')) || ':' || (hzid = 0), ',') from (select * from x_ckfh order by iid)"))
                     .scalar()
                     .toString(),
            QStringLiteral("纱布:1:0,口罩:0:1"));
    }
    QCOMPARE(versionOf(file), SchemaUpgrades::currentVersion());
    QCOMPARE(schemaOf(file), schemaOf(fresh));
}

void TestApp::failedUpgradeLeavesTheFileAsItWas()
{
    if (TestDatabase::onServer())
        QSKIP("a file: the server's upgrade is in test_postgres");
    QTemporaryDir dir;
    const QString file = oldFile(dir);
    // Another program took the name of an index the first step makes.
    onFile(file, [](QSqlDatabase &db) { QVERIFY(QSqlQuery(db).exec(QStringLiteral("create table x_djmxb_ph (a)"))); });
    const QStringList schema = schemaOf(file);
    const QStringList rows = rowsOf(file);
    TDemoDM dm(file);
    // The failed upgrade leaves the data module disconnected, so the program cannot go on with a
    // half-upgraded file.
    QVERIFY(!dm.reopen());
    QVERIFY(!dm.isConnected());
    QCOMPARE(dm.fileState(), TDemoDM::FileState::NotUpgraded);
    // The message names the failing step and its number, the object in the way, and the backup
    // copy in native path form.
    QVERIFY2(dm.stateMessage().contains(QStringLiteral("第1步（查询用的索引）")), qPrintable(dm.stateMessage()));
    QVERIFY2(dm.stateMessage().contains(QStringLiteral("x_djmxb_ph")), qPrintable(dm.stateMessage()));
    QVERIFY2(dm.stateMessage().contains(QDir::toNativeSeparators(dir.filePath(QStringLiteral("vidOzer-v0-backup.mdb")))),
        qPrintable(dm.stateMessage()));
    // The step's work was rolled back, so the file has its old version, schema and rows.
    QCOMPARE(versionOf(file), 0);
    QCOMPARE(schemaOf(file), schema);
    QCOMPARE(rowsOf(file), rows);
}

void TestApp::newerDatabaseRefused()
{
    TestDatabase t;
    QVERIFY(t.ok());
    const int newer = SchemaUpgrades::currentVersion() + 1;
    // The server keeps the version in a table and a file keeps it in user_version. Either way it
    // is set one above what this program knows.
    QVERIFY(t.exec(TestDatabase::onServer() ? QStringLiteral("update quvo_schema_version set version = %1").arg(newer)
                                            : QStringLiteral("PRAGMA user_version = %1").arg(newer)));
    // Closed before the file is read so that its bytes are final and can be compared after the
    // refused reopen.
    t.dm().closeConnection();
    const QByteArray before = TestDatabase::onServer() ? QByteArray() : readFile(t.file());
    QVERIFY(!t.dm().reopen());
    QVERIFY(!t.dm().isConnected());
    QCOMPARE(t.dm().fileState(), TDemoDM::FileState::Newer);
    QVERIFY2(t.dm().stateMessage().contains(QStringLiteral("这个数据库是较新版本的程序建立的，请先升级程序。")),
        qPrintable(t.dm().stateMessage()));
    // Not touched: not upgraded, not copied.
    if (TestDatabase::onServer()) {
        // Run on another connection, since this one was refused. The block raises an error if the
        // version is no longer the one set above.
        QVERIFY(t.execElsewhere(QStringLiteral("do $$ begin if (select version from quvo_schema_version) <> %1 then "
                                               "raise exception 'version changed'; end if; end $$")
                                    .arg(newer)));
        return;
    }
    QCOMPARE(readFile(t.file()), before);
    // No backup file was made, as there was no upgrade to make one for.
    QCOMPARE(QDir(t.dir()).entryList(QStringList { QStringLiteral("*backup*") }, QDir::Files), QStringList());
    QCOMPARE(versionOf(t.file()), newer);
}

void TestApp::passwordHashVerifies()
{
    const QString stored = PasswordHash::make(QStringLiteral("密码1234"));
    // The stored form starts with its algorithm name and does not contain the password.
    QVERIFY(stored.startsWith(QStringLiteral("pbkdf2-sha256$")));
    QVERIFY(!stored.contains(QStringLiteral("密码1234")));
    QVERIFY(PasswordHash::verify(QStringLiteral("密码1234"), stored));
    QVERIFY(!PasswordHash::verify(QStringLiteral("密码1235"), stored));
    QVERIFY(!PasswordHash::verify(QString(), stored));
    // Two hashes of the same password differ, so each stored form must have its own salt.
    QVERIFY(PasswordHash::make(QStringLiteral("x")) != PasswordHash::make(QStringLiteral("x")));
    // A password stored as typed never matches, not even itself.
    QVERIFY(!PasswordHash::verify(QStringLiteral("1234"), QStringLiteral("1234")));
}

void TestApp::loginPaths_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("message");
    // Each row gives the number and password typed, and the warning expected. An empty warning
    // means the login succeeds.
    QTest::newRow("right") << "005"
                           << "secret1"
                           << "";
    // The test sets a new hash for operator 005, so the old password "1234" no longer works.
    QTest::newRow("default password no longer") << "005"
                                                << "1234"
                                                << "用户编号或密码不对！";
    QTest::newRow("empty number") << ""
                                  << "1234"
                                  << "用户编号不能为空";
    QTest::newRow("wrong password") << "005"
                                    << "4321"
                                    << "用户编号或密码不对！";
    QTest::newRow("unknown number") << "006"
                                    << "1234"
                                    << "用户编号或密码不对！";
    // Numbers are compared in their normalised forms: one operator, one number.
    QTest::newRow("number with blank") << "005 "
                                       << "secret1"
                                       << "";
    QTest::newRow("full-width number") << "００５"
                                       << "secret1"
                                       << "";
    QTest::newRow("zero-width space") << "005\u200b"
                                      << "secret1"
                                      << "用户编号或密码不对！";
    QTest::newRow("injection") << "005' or '1'='1"
                               << "x' or '1'='1"
                               << "用户编号或密码不对！";
}

void TestApp::loginPaths()
{
    QFETCH(QString, number);
    QFETCH(QString, password);
    QFETCH(QString, message);
    TestDatabase t;
    QVERIFY(t.ok());
    // The hash is pasted into the SQL as text. It contains no quote, so the update is well formed.
    QVERIFY(t.exec(QStringLiteral("update zgxxb set mm='%1' where py='005'").arg(PasswordHash::make(QStringLiteral("secret1")))));
    // Clearing the operator makes the checks below show only what the login itself set.
    t.dm().setOperator(QString(), QString()); // nobody logged in yet
    TGlobal global(ProgramPaths::iniFile());
    ScriptedPrompter prompter;
    if (!message.isEmpty())
        prompter.expectWarn(message);
    LoginDialog dialog(t.dm(), global, prompter);
    DialogScript runner;
    // The runner plays the user inside the modal dialog. After a refused OK it presses Quit, so
    // login() returns instead of waiting for another attempt.
    runner.onAny = [&](QDialog &d) {
        d.findChild<QComboBox *>(QStringLiteral("cbNumber"))->setEditText(number);
        QTest::keyClicks(d.findChild<QLineEdit *>(QStringLiteral("edPassword")), password);
        d.findChild<QPushButton *>(QStringLiteral("btnOk"))->click();
        if (d.result() != QDialog::Accepted)
            d.findChild<QPushButton *>(QStringLiteral("btnQuit"))->click();
    };
    // While this scope lives, the dialog's modal runs go through the script above instead of a
    // real event loop.
    SeamScope<ModalRunner> runnerScope(&runner);
    const bool ok = dialog.login();

    // Every expected warning was shown and no unexpected one, as the scripted prompter recorded
    // them.
    QVERIFY2(prompter.done(), qPrintable(prompter.report()));
    QCOMPARE(ok, message.isEmpty());
    if (ok) {
        // The operator's number as the staff table keeps it, whatever look-alike was typed.
        QCOMPARE(t.dm().operatorNumber(), QStringLiteral("005"));
        QCOMPARE(t.dm().operatorName(), QStringLiteral("系统管理员"));
        // A successful login stores the operator's number in the settings file as the last number
        // used.
        QCOMPARE(TGlobal(ProgramPaths::iniFile()).strjczy, QStringLiteral("005"));
    } else {
        QVERIFY(t.dm().operatorNumber().isEmpty());
    }
}

void TestApp::wrongPasswordSelectedForRetyping()
{
    TestDatabase t;
    QVERIFY(t.ok());
    QVERIFY(t.exec(QStringLiteral("update zgxxb set mm='%1' where py='005'").arg(PasswordHash::make(QStringLiteral("secret1")))));
    t.dm().setOperator(QString(), QString());
    TGlobal global(ProgramPaths::iniFile());
    global.strjczy = QStringLiteral("005");
    ScriptedPrompter prompter;
    LoginDialog dialog(t.dm(), global, prompter);
    DialogScript runner;
    QString focused;
    QString selected;
    runner.onAny = [&](QDialog &d) {
        // The typing goes to whichever widget has the focus. This checks that the dialog moved the
        // focus where a user would be typing.
        d.findChild<QLineEdit *>(QStringLiteral("edPassword"))->setFocus();
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("wrong"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        focused = QApplication::focusWidget()->objectName();
        // After the refusal the password box keeps the focus with the wrong text selected, so the
        // next typing replaces it.
        selected = d.findChild<QLineEdit *>(QStringLiteral("edPassword"))->selectedText();
        // Typed over the wrong one, the right one logs in.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("secret1"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    };
    prompter.expectWarn(QStringLiteral("用户编号或密码不对！"));
    SeamScope<ModalRunner> runnerScope(&runner);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QVERIFY(dialog.login());
    QVERIFY2(prompter.done(), qPrintable(prompter.report()));
    QCOMPARE(focused, QStringLiteral("edPassword"));
    QCOMPARE(selected, QStringLiteral("wrong"));
    QCOMPARE(t.dm().operatorNumber(), QStringLiteral("005"));
}

void TestApp::windowFitsTheAvailableGeometry_data()
{
    QTest::addColumn<QSize>("wanted");
    QTest::addColumn<QRect>("available"); // the screen less its task bars
    QTest::addColumn<QRect>("outer");     // the window with its frame
    // The outer rectangle is the wanted size plus the frame, clipped to the available area and
    // centred in it. In the last row the frame is 16 by 40: 1000 + 16 = 1016, and (1920 − 1016) /
    // 2 = 452, (1050 − 800) / 2 = 125.
    QTest::newRow("1366×768, task bar below") << QSize(1000, 760) << QRect(0, 0, 1366, 738) << QRect(175, 0, 1016, 738);
    // The same fit with the task bar on top: the height is again clipped to 738 and the window
    // starts at y = 30.
    QTest::newRow("1366×768, task bar above") << QSize(1000, 760) << QRect(0, 30, 1366, 738) << QRect(175, 30, 1016, 738);
    // 1280 + 16 = 1296 wide and (1366 − 1296) / 2 = 35 from the left. The height is clipped to the
    // 738 available.
    QTest::newRow("designer on 1366×768") << QSize(1280, 800) << QRect(0, 0, 1366, 738) << QRect(35, 0, 1296, 738);
    QTest::newRow("1920×1080: as wanted") << QSize(1000, 760) << QRect(0, 0, 1920, 1050) << QRect(452, 125, 1016, 800);
}

void TestApp::windowFitsTheAvailableGeometry()
{
    QFETCH(QSize, wanted);
    QFETCH(QRect, available);
    QFETCH(QRect, outer);
    QCOMPARE(WindowFit::within(wanted, available), outer);
    // A real window on this screen: never larger than its available geometry, frame included.
    QWidget window;
    // The real screen's available area decides here, so the check only requires that the window
    // fits it and is as large as it can be up to the wanted size.
    WindowFit::resize(&window, wanted);
    const QRect room = window.screen()->availableGeometry();
    QVERIFY(room.contains(QRect(window.pos(), window.size() + WindowFit::kFrame)));
    // The frame is added and removed around boundedTo, so it is the outer size that is bounded,
    // not the client size.
    QCOMPARE(window.size(), (wanted + WindowFit::kFrame).boundedTo(room.size()) - WindowFit::kFrame);
}

void TestApp::closingByKeyOrButton_data()
{
    QTest::addColumn<bool>("altF4");
    QTest::newRow("the title bar's button") << false;
    QTest::newRow("Alt+F4") << true;
}

void TestApp::closingByKeyOrButton()
{
    QFETCH(bool, altF4);
    TestDatabase t;
    QVERIFY(t.ok());
    TGlobal global(ProgramPaths::iniFile());
    ScriptedPrompter prompter;
    // A page with a closing note, so closing the frame has a message to show before the database
    // is closed.
    struct NotingPage : FramePage {
        NotingPage()
            : FramePage(QStringLiteral("入库/销售出库单录入"))
        {
        }
        QString closingNote() override { return QStringLiteral("录入页上的单据已保留，下次启动时恢复。"); }
    };
    TFormmain frame(global, t.dm(), prompter);
    frame.addPage(new NotingPage);
    QString backedUp;
    frame.setAutoBackup([&backedUp](const QString &) { backedUp = QStringLiteral("yes"); });
    frame.show();
    QVERIFY(QTest::qWaitForWindowActive(&frame));
    // Both ways go through the same closing: the page's note, then the database closed.
    prompter.expectInfo(QStringLiteral("录入页上的单据已保留，下次启动时恢复。"));
    if (altF4)
        QTest::keyClick(&frame, Qt::Key_F4, Qt::AltModifier);
    else
        frame.close();
    QVERIFY2(prompter.done(), qPrintable(prompter.report()));
    QVERIFY(!frame.isVisible());
    // Closing the frame also closes the database connection.
    QVERIFY(!t.dm().isConnected());
}

void TestApp::loginPresetsLastNumber()
{
    TestDatabase t;
    QVERIFY(t.ok());
    // A second operator, so the list has two numbers and the preset has to pick the one in the
    // settings.
    QVERIFY(t.exec(QStringLiteral("insert into zgxxb (zgxm, py, mm) values ('李四', '007', 'x')")));
    TGlobal global(ProgramPaths::iniFile());
    global.strjczy = QStringLiteral("007");
    ScriptedPrompter prompter;
    LoginDialog dialog(t.dm(), global, prompter);
    DialogScript runner;
    QStringList items;
    QString preset;
    runner.onAny = [&](QDialog &d) {
        auto *box = d.findChild<QComboBox *>(QStringLiteral("cbNumber"));
        for (int i = 0; i < box->count(); ++i)
            items << box->itemText(i);
        // Read before any keys are pressed, so it is the number the dialog chose from the settings
        // file.
        preset = box->currentText();
        // Enter in the number box moves on to the password box.
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Return);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("wrong"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // The dialog is closed after the refused attempt, so login() returns false.
        d.reject();
    };
    prompter.expectWarn(QStringLiteral("用户编号或密码不对！"));
    SeamScope<ModalRunner> runnerScope(&runner);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QVERIFY(!dialog.login());
    QVERIFY2(prompter.done(), qPrintable(prompter.report()));
    // The list holds every operator number in order, including the one just added.
    QCOMPARE(items, QStringList({ QStringLiteral("005"), QStringLiteral("007") }));
    QCOMPARE(preset, QStringLiteral("007"));
    QVERIFY2(prompter.done(), qPrintable(prompter.report()));
}

void TestApp::loginOnMissingDatabaseSaysDataError()
{
    QTemporaryDir dir;
    TDemoDM dm(dir.filePath(QStringLiteral("vidOzer.mdb")));
    TGlobal global(dir.filePath(QStringLiteral("quvo.ini")));
    ScriptedPrompter prompter;
    // The file is missing, so the login is refused with this warning before the dialog is ever
    // shown.
    prompter.expectWarn(
        QStringLiteral("找不到数据库文件“%1”。\n").arg(QDir::toNativeSeparators(dir.filePath(QStringLiteral("vidOzer.mdb"))))
        + QStringLiteral("可以用备份恢复：登录后在“在线帮助”页的“数据备份与恢复”中恢复；不能登录时，"
                         "把最近的备份文件（例如 data 文件夹中的 *vidozer.mdb）复制为这个文件。"));
    DialogScript runner;
    SeamScope<ModalRunner> runnerScope(&runner);
    LoginDialog dialog(dm, global, prompter);
    QVERIFY(!dialog.login());
    // No modal run happened: the dialog did not appear.
    QCOMPARE(runner.runs(), 0);
    QVERIFY2(prompter.done(), qPrintable(prompter.report()));
}

void TestApp::wheelMovesTheCurrentRow()
{
    QStandardItemModel model(200, 2);
    QTableView view;
    view.setModel(&model);
    // Tall enough that the rows used here show without scrolling. The scroll bar value is checked
    // at the end to be unchanged.
    view.resize(300, 800);
    WheelRowFilter::install(&view);
    view.show();
    QVERIFY(QTest::qWaitForWindowActive(&view));
    view.setFocus();
    view.setCurrentIndex(model.index(10, 0));
    const int scroll = view.verticalScrollBar()->value();

    auto turn = [&](int delta) {
        const QPointF pos(50, 50);
        // A wheel event with only a vertical angle delta. One notch is 120, and a negative delta
        // turns towards the user.
        QWheelEvent wheel(pos, view.viewport()->mapToGlobal(pos), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
            Qt::NoScrollPhase, false);
        QApplication::sendEvent(view.viewport(), &wheel);
    };
    // Starting from row 10: −120 goes to 11, −360 three more to 14, +120 back to 13.
    turn(-120); // towards the user: one row down
    QCOMPARE(view.currentIndex().row(), 11);
    turn(-360);
    QCOMPARE(view.currentIndex().row(), 14);
    turn(120);
    QCOMPARE(view.currentIndex().row(), 13);
    // Half steps add up: the first +60 leaves row 13, the second completes a notch and moves to
    // 12.
    turn(60); // half a step does nothing yet
    QCOMPARE(view.currentIndex().row(), 13);
    turn(60);
    QCOMPARE(view.currentIndex().row(), 12);
    // The wheel moved the current row and did not scroll the view.
    QCOMPARE(view.verticalScrollBar()->value(), scroll);

    // Without the focus the grid scrolls as usual and the row stays.
    view.clearFocus();
    QVERIFY(!view.hasFocus());
    // Without the focus, the filter leaves the event to the view, so the current row stays 12.
    turn(-120);
    QCOMPARE(view.currentIndex().row(), 12);
}

// Creates the application object that the widgets need and runs every test slot. The moc output is
// included after it because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestApp)
#include "test_app.moc"
