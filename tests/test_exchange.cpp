// Exchange: the BIFF2 writer, the grid exports and the automatic backup.
#include "backup.h"
#include "gbk.h"
#include "gridexport.h"
#include "namedquery.h"
#include "programpaths.h"
#include "scriptedprompter.h"
#include "seamscope.h"
#include "testdoubles.h"
#include "seams.h"
#include "tdemodm.h"
#include "testdatabase.h"
#include "worksheetreader.h"
#include "xlswriter.h"

#include <QFile>
#include <QHeaderView>
#include <QProcess>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

namespace {

// Returns an empty array when the file cannot be opened.
QByteArray readAll(const QString &file)
{
    QFile f(file);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// Returns up to size bytes from offset at, or an empty array when the file cannot be opened or the
// seek fails.
QByteArray bytesAt(const QString &file, qint64 at, qint64 size)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly) || !f.seek(at))
        return {};
    return f.read(size);
}

// One record as the file stores it: an id followed by a body whose length comes before it.
struct Record {
    quint16 id;
    QByteArray body;
};

// Splits bytes into records, each a little-endian 2-byte id and 2-byte length followed by that
// many body bytes. An id 0x0009 record with length 4 takes at from 0 to 8. The loop stops when
// fewer than 4 bytes remain; a length running past the end gives a shorter body through mid.
QList<Record> records(const QByteArray &bytes)
{
    QList<Record> out;
    qsizetype at = 0;
    while (at + 4 <= bytes.size()) {
        const quint16 id = qFromLittleEndian<quint16>(bytes.constData() + at);
        const quint16 length = qFromLittleEndian<quint16>(bytes.constData() + at + 2);
        out.append({ id, bytes.mid(at + 4, length) });
        at += 4 + length;
    }
    return out;
}

// A grid of three columns (商品名称, a hidden 备注, 数量) over `rows` rows.
struct GridFixture {
    QStandardItemModel model;
    QTableView view;
    FixedFileDialogs dialogs;
    RecordingLauncher launcher;
    // Declared after dialogs and launcher, so these scopes are built after and torn down before
    // the objects they point at.
    SeamScope<FileDialogs> dialogsScope { &dialogs };
    SeamScope<DesktopLauncher> launcherScope { &launcher };
    ScriptedPrompter prompter;
    QTemporaryDir dir;

    // Each row holds 纱布 plus the row number, the text "hidden" in the hidden column and 12.5.
    explicit GridFixture(int rows = 1)
        : model(rows, 3)
    {
        model.setHorizontalHeaderLabels({ QStringLiteral("商品名称"), QStringLiteral("备注"), QStringLiteral("数量") });
        for (int r = 0; r < rows; ++r) {
            model.setData(model.index(r, 0), QStringLiteral("纱布%1").arg(r));
            model.setData(model.index(r, 1), QStringLiteral("hidden"));
            model.setData(model.index(r, 2), 12.5);
        }
        view.setModel(&model);
        // The exports are expected to leave this column out.
        view.setColumnHidden(1, true);
    }
    QString path(const char *name) const { return dir.filePath(QLatin1String(name)); }
};

// Runs the read_sheet.py tool under python3 on file and returns its standard output followed by
// standard error, so an error text shows up in a failed comparison. Each output line is row,
// column, kind, text and style, separated by tabs. Waits up to 60 seconds.
QString readBack(const QString &file)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), { QStringLiteral(QUVO_TESTS_DIR "/tools/read_sheet.py"), file });
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput()) + QString::fromUtf8(p.readAllStandardError());
}

} // namespace

class TestExchange : public QObject {
    Q_OBJECT

private slots:
    void headerIsByteExact();
    void cellRecords();
    void integerBoundary_data();
    void integerBoundary();
    void labelsAreCutAtCharacters();
    void oneRowGridRecordSequence();
    void readBackByAnotherReader();
    void readBackByLibreOfficeUnderAnEnglishLocale();
    void tooManyRowsAreRefused();
    void unwritablePathIsReported();
    void workbookReadBack();
    void workbookNamesAndQuestions();
    void workbookWithoutApplication();
    void sqliteGridExports();
    void automaticBackupOncePerHour();
    void automaticBackupsAreBounded();
    void automaticBackupAfterARestoreHoldsTheNewWork();
    void clockSetBackKeepsTheNewCopy();
};

// A file created and closed with no cells holds 25 records: three leading records, 21 more, and a
// closing record of id 0x000A with an empty body. Several bodies are compared byte for byte.
void TestExchange::headerIsByteExact()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("h.xls"));
    auto xls = XlsCreate(file);
    QVERIFY(XlsClose(*xls));
    const QList<Record> r = records(readAll(file));
    QCOMPARE(r.size(), 3 + 21 + 1);
    QCOMPARE(r[0].id, quint16(0x0009));
    QCOMPARE(r[0].body, QByteArray("\x05\x00\x10\x00", 4));
    // CODEPAGE 936: the labels are GBK whatever the reader's locale.
    QCOMPARE(r[1].id, quint16(0x0042));
    QCOMPARE(r[1].body, QByteArray("\xa8\x03", 2));
    QCOMPARE(r[2].id, quint16(0x001F));
    QCOMPARE(r[2].body, QByteArray("\x15\x00", 2));
    QCOMPARE(r[3].body, QByteArray("\x07General"));
    QCOMPARE(r[8].body, QByteArray("\x1d/\"$/\"#,##0_);//(/\"$/\"#,##0//)"));
    QCOMPARE(r[11].body.size(), 41);
    QCOMPARE(r[16].body, QByteArray("\x0c" "d//-mmm//-yy"));
    QCOMPARE(r[23].body, QByteArray("\x0dm/d/yy// h:mm"));
    QCOMPARE(r[24].id, quint16(0x000A));
    QCOMPARE(r[24].body.size(), 0);
}

// In a file with cells, those cells start at record 24, where the empty file had its closing
// record. Each cell body begins with the row and then the column as 2-byte little-endian values,
// and the value starts at offset 7.
void TestExchange::cellRecords()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("c.xls"));
    auto xls = XlsCreate(file);
    XlsWriteNumber(*xls, 1, 2, 12.5);
    XlsWriteLabel(*xls, 0, 3, QStringLiteral("商品名称"));
    // 513 fits the 2-byte INTEGER record: stored little-endian as 01 02 after seven leading bytes.
    XlsWriteInteger(*xls, 2, 0, 513);
    XlsWriteInteger(*xls, 2, 1, 70000);
    XlsWriteInteger(*xls, 2, 2, -1);
    QVERIFY(XlsClose(*xls));
    const QList<Record> r = records(readAll(file)).mid(24, 5);
    QCOMPARE(r[0].id, quint16(0x0003));
    QCOMPARE(r[0].body, QByteArray("\x01\x00\x02\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x29\x40", 15));
    QCOMPARE(r[1].id, quint16(0x0004));
    // A label body has eight bytes before its GBK text, as the label-cutting test also shows.
    QCOMPARE(r[1].body, QByteArray("\x00\x00\x03\x00\x00\x00\x00\x08", 8) + Gbk::encode(QStringLiteral("商品名称")));
    QCOMPARE(r[2].id, quint16(0x0002));
    QCOMPARE(r[2].body, QByteArray("\x02\x00\x00\x00\x00\x00\x00\x01\x02", 9));
    QCOMPARE(r[3].id, quint16(0x0003)); // beyond 65535: a NUMBER
    // 70000 does not fit two bytes and -1 is negative, so both are written as an 8-byte double in
    // a NUMBER record.
    QCOMPARE(qFromLittleEndian<double>(r[3].body.constData() + 7), 70000.0);
    QCOMPARE(r[4].id, quint16(0x0003));
    QCOMPARE(qFromLittleEndian<double>(r[4].body.constData() + 7), -1.0);
}

// The INTEGER record holds 0 to 65535. Both 65536 and -1 go to a NUMBER record, and either way the
// reader must give back the same text.
void TestExchange::integerBoundary_data()
{
    QTest::addColumn<qint64>("value");
    QTest::addColumn<int>("record");
    QTest::addColumn<QString>("readBack");
    QTest::newRow("0") << qint64(0) << 0x0002 << "0";
    QTest::newRow("65535, the largest INTEGER") << qint64(65535) << 0x0002 << "65535";
    QTest::newRow("65536, one beyond") << qint64(65536) << 0x0003 << "65536";
    QTest::newRow("-1") << qint64(-1) << 0x0003 << "-1";
}

// Checks the first cell record's id, reads its value at offset 7 as 2-byte unsigned or as an
// 8-byte double, and checks what WorksheetReader::fromBiff2 reads back in the first row.
void TestExchange::integerBoundary()
{
    QFETCH(qint64, value);
    QFETCH(int, record);
    QFETCH(QString, readBack);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("i.xls"));
    auto xls = XlsCreate(file);
    XlsWriteInteger(*xls, 1, 0, value);
    QVERIFY(XlsClose(*xls));
    const QByteArray bytes = readAll(file);
    const Record cell = records(bytes).at(24);
    QCOMPARE(int(cell.id), record);
    if (record == 0x0002)
        QCOMPARE(qint64(qFromLittleEndian<quint16>(cell.body.constData() + 7)), value);
    else
        QCOMPARE(qFromLittleEndian<double>(cell.body.constData() + 7), double(value));
    // What a spreadsheet program (and the import) reads back.
    QCOMPARE(WorksheetReader::fromBiff2(bytes).rows.value(0).cells, QStringList { readBack });
}

// gbkPrefix cuts to at most 255 bytes without splitting a two-byte character. 200 × 医 is 400
// bytes; 127 characters make 254 bytes, and a 128th would need 256. With a leading 'a' the cut
// lands exactly on 255: 1 + 127 × 2.
void TestExchange::labelsAreCutAtCharacters()
{
    const QString chinese = QString(200, QChar(0x533B)); // 医 × 200 = 400 bytes
    QCOMPARE(gbkPrefix(chinese, 255).size(), 254);
    QCOMPARE(gbkPrefix(QLatin1Char('a') + chinese, 255).size(), 255);
    QCOMPARE(Gbk::decode(gbkPrefix(QLatin1Char('a') + chinese, 255)), QLatin1Char('a') + QString(127, QChar(0x533B)));
    QCOMPARE(gbkPrefix(QStringLiteral("short"), 255), QByteArray("short"));

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("l.xls"));
    auto xls = XlsCreate(file);
    XlsWriteLabel(*xls, 0, 0, chinese);
    QVERIFY(XlsClose(*xls));
    const Record label = records(readAll(file)).at(24);
    // The written label has the 254-byte cut text, and its length byte at offset 7 says 254.
    QCOMPARE(label.body.size(), 8 + 254);
    QCOMPARE(static_cast<unsigned char>(label.body.at(7)), 254);
}

// The name is chosen without an extension and the export adds .xls. Expected records: the 24
// header records plus one more of the same id carrying a date-time pattern, the two visible header
// labels, 纱布0 as a label, 12.5 as a number, and the closing record.
void TestExchange::oneRowGridRecordSequence()
{
    GridFixture g;
    g.dialogs.name = g.path("one");
    g.prompter.expectInfo(QStringLiteral("数据导出完毕！\n文件：") + g.path("one.xls"));
    QVERIFY(GridExport::toXls(&g.view, g.prompter));
    QVERIFY2(g.prompter.done(), qPrintable(g.prompter.report()));
    const QList<Record> r = records(readAll(g.path("one.xls")));
    QList<quint16> ids;
    for (const Record &x : r)
        ids << x.id;
    QList<quint16> expected { 0x0009, 0x0042, 0x001F };
    for (int i = 0; i < 22; ++i)
        expected << 0x001E;
    expected << 0x0004 << 0x0004 << 0x0004 << 0x0003 << 0x000A;
    QCOMPARE(ids, expected);
    QCOMPARE(r[24].body, QByteArray("\x13yyyy-mm-dd hh:mm:ss"));
    // Column positions 0 and 2: the hidden column leaves a gap.
    QCOMPARE(r[25].body.left(4), QByteArray("\x00\x00\x00\x00", 4));
    QCOMPARE(r[26].body.left(4), QByteArray("\x00\x00\x02\x00", 4));
    QCOMPARE(r[27].body.left(4), QByteArray("\x01\x00\x00\x00", 4));
    QCOMPARE(r[28].body.left(4), QByteArray("\x01\x00\x02\x00", 4));
    // After an .xls export the launcher is given the folder, not the file.
    QCOMPARE(g.launcher.opened, QStringList { g.dir.path() });
    // The export leaves the view's current row at 0.
    QCOMPARE(g.view.currentIndex().row(), 0);
}

// Three rows through the external reader. The 7 set as an integer reads back as a number like
// 12.5, and every row keeps the hidden column's gap.
void TestExchange::readBackByAnotherReader()
{
    GridFixture g(3);
    g.model.setData(g.model.index(1, 2), 7);
    g.model.setData(g.model.index(2, 0), QStringLiteral("医用口罩（平面型）"));
    g.dialogs.name = g.path("three.xls");
    g.prompter.expectInfo(QStringLiteral("数据导出完毕！\n文件：") + g.dialogs.name);
    QVERIFY(GridExport::toXls(&g.view, g.prompter));
    QCOMPARE(readBack(g.path("three.xls")),
        QStringLiteral("0\t0\ttext\t商品名称\t\n0\t2\ttext\t数量\t\n1\t0\ttext\t纱布0\t\n1\t2\tnumber\t12.5\t\n"
                       "2\t0\ttext\t纱布1\t\n2\t2\tnumber\t7\t\n3\t0\ttext\t医用口罩（平面型）\t\n3\t2\tnumber\t12.5\t\n"));
}

// LibreOffice reads the labels as Chinese under a locale that is not Chinese,
// from the CODEPAGE record alone. Skipped where LibreOffice is not installed.
void TestExchange::readBackByLibreOfficeUnderAnEnglishLocale()
{
    const QString office = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (office.isEmpty())
        QSKIP("LibreOffice (soffice) is not installed");
    GridFixture g(1);
    g.model.setData(g.model.index(0, 0), QStringLiteral("医用口罩（平面型）"));
    g.dialogs.name = g.path("office.xls");
    g.prompter.expectInfo(QString());
    QVERIFY(GridExport::toXls(&g.view, g.prompter));
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Locale variables are set to C.UTF-8 so the reading program gets no Chinese code page from
    // its environment.
    env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    p.setProcessEnvironment(env);
    // A profile folder under the temporary folder keeps the conversion away from any user profile;
    // --headless runs it without a window.
    p.start(office, { QStringLiteral("-env:UserInstallation=file://") + g.path("profile"), QStringLiteral("--headless"),
                        QStringLiteral("--convert-to"), QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76"),
                        QStringLiteral("--outdir"), g.dir.path(), g.path("office.xls") });
    QVERIFY(p.waitForFinished(120000));
    QFile csv(g.path("office.csv"));
    QVERIFY2(csv.open(QIODevice::ReadOnly), qPrintable(QString::fromLocal8Bit(p.readAllStandardError())));
    // The empty middle field in each CSV line is the hidden column's gap, which the .xls keeps.
    QCOMPARE(QString::fromUtf8(csv.readAll()).split(QLatin1Char('\n')).mid(0, 2),
        (QStringList { QStringLiteral("商品名称,,数量"), QStringLiteral("医用口罩（平面型）,,12.5") }));
}

// 65536 data rows plus the header row are refused before a file name is asked for: the warning
// mentions 65535, the dialog is never shown, and no file is written.
void TestExchange::tooManyRowsAreRefused()
{
    GridFixture g(65536);
    g.dialogs.name = g.path("big.xls");
    g.prompter.expectWarn(QString());
    QVERIFY(!GridExport::toXls(&g.view, g.prompter));
    QVERIFY2(g.prompter.done(), qPrintable(g.prompter.report()));
    QVERIFY(g.prompter.shown().first().contains(QStringLiteral("65535")));
    QCOMPARE(g.dialogs.asked, 0);
    QVERIFY(!QFile::exists(g.path("big.xls")));
}

void TestExchange::unwritablePathIsReported()
{
    GridFixture g;
    // Folders that do not exist make writing fail: a warning starting 数据导出失败 and nothing opened.
    g.dialogs.name = g.path("no/such/folder/x.xls");
    g.prompter.expectWarn(QString());
    QVERIFY(!GridExport::toXls(&g.view, g.prompter));
    QVERIFY2(g.prompter.done(), qPrintable(g.prompter.report()));
    QVERIFY(g.prompter.shown().first().startsWith(QStringLiteral("数据导出失败")));
    QVERIFY(g.launcher.opened.isEmpty());
}

// The workbook gets .xlsx added and makes no prompt, since none is queued. Unlike the .xls export,
// the launcher opens the file itself. Header cells are bold, and the hidden column is left out
// with no gap, so 数量 is column 1 here.
void TestExchange::workbookReadBack()
{
    GridFixture g(2);
    g.dialogs.name = g.path("book");
    QVERIFY(GridExport::toWorkbook(&g.view, g.prompter));
    QVERIFY2(g.prompter.done(), qPrintable(g.prompter.report()));
    QCOMPARE(g.launcher.opened, QStringList { g.path("book.xlsx") });
    QCOMPARE(readBack(g.path("book.xlsx")),
        QStringLiteral("0\t0\ttext\t商品名称\tbold\n0\t1\ttext\t数量\tbold\n1\t0\ttext\t纱布0\t\n1\t1\tnumber\t12.5\t\n"
                       "2\t0\ttext\t纱布1\t\n2\t1\tnumber\t12.5\t\n"));
    // The sheet XML itself, as unzip shows it.
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), { QStringLiteral("-p"), g.path("book.xlsx"), QStringLiteral("xl/worksheets/sheet1.xml") });
    unzip.waitForFinished(30000);
    const QByteArray xml = unzip.readAllStandardOutput();
    // B2 holds 12.5 as a plain value, and the hidden column's text appears nowhere in the sheet.
    QVERIFY2(xml.contains("<c r=\"B2\"><v>12.5</v></c>"), xml.constData());
    QVERIFY(!xml.contains("hidden"));
}

void TestExchange::workbookNamesAndQuestions()
{
    GridFixture g;
    // An upper-case .XLSX ending still gets .xlsx appended, giving report.XLSX.xlsx.
    g.dialogs.name = g.path("report.XLSX");
    QVERIFY(GridExport::toWorkbook(&g.view, g.prompter));
    QVERIFY(QFile::exists(g.path("report.XLSX.xlsx")));
    // The overwrite question is about the name as chosen.
    g.dialogs.name = g.path("report.XLSX.xlsx");
    // Choosing an existing name asks before overwriting: no means nothing is written and false is
    // returned, yes means it is overwritten.
    g.prompter.expectAsk(QStringLiteral("该文件已经存在，要覆盖吗？"), false);
    QVERIFY(!GridExport::toWorkbook(&g.view, g.prompter));
    g.prompter.expectAsk(QStringLiteral("该文件已经存在，要覆盖吗？"), true);
    QVERIFY(GridExport::toWorkbook(&g.view, g.prompter));
    // Cancelling the dialog writes nothing.
    g.dialogs.name.clear();
    QVERIFY(!GridExport::toWorkbook(&g.view, g.prompter));
    QVERIFY2(g.prompter.done(), qPrintable(g.prompter.report()));
}

// 70000 rows: after the question about more than 65536 rows is answered yes, the sheet is cut to
// row 65536, the header plus 65535 data rows. The launcher's answer of false brings the
// no-application warning, yet the export still returns true.
void TestExchange::workbookWithoutApplication()
{
    GridFixture g(70000);
    g.launcher.answer = false;
    g.dialogs.name = g.path("many.xlsx");
    g.prompter.expectAsk(QStringLiteral("需要导出的数据过大，Excel最大只能容纳65536行,是否还要继续？"), true);
    g.prompter.expectWarn(GridExport::noApplicationMessage(g.path("many.xlsx")));
    QVERIFY(GridExport::toWorkbook(&g.view, g.prompter));
    // The warning names the file with the platform's own path separators.
    QVERIFY(GridExport::noApplicationMessage(g.path("many.xlsx")).contains(QDir::toNativeSeparators(g.path("many.xlsx"))));
    QVERIFY2(g.prompter.done(), qPrintable(g.prompter.report()));
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), { QStringLiteral("-p"), g.path("many.xlsx"), QStringLiteral("xl/worksheets/sheet1.xml") });
    unzip.waitForFinished(30000);
    const QByteArray xml = unzip.readAllStandardOutput();
    QVERIFY(xml.contains("<row r=\"65536\""));
    QVERIFY(!xml.contains("<row r=\"65537\""));
}

// Exports a real query to .xls and to a workbook. nullif turns the empty product name into NULL.
// The current index is set to row 1 first and the export is expected to leave it at row 0.
void TestExchange::sqliteGridExports()
{
    TestDatabase t;
    QVERIFY(t.exec(QStringLiteral("insert into x_djmxb (iid, djh, spmc, sl, dj, drq) values "
                                  "(7, 'A1', '纱布', 3, 2.5, '2026-12-13'), (8, 'A2', '', -4, 0.1, '2026-01-02')")));
    NamedQuery &q = *t.dm().qdjcx;
    q.setSql(QStringLiteral("select iid, djh, nullif(spmc, '') as spmc, sl, dj, drq from x_djmxb order by iid"));
    q.open();
    QTableView view;
    view.setModel(&q);
    view.setCurrentIndex(q.index(1, 2));
    FixedFileDialogs dialogs;
    RecordingLauncher launcher;
    SeamScope<FileDialogs> dialogsScope(&dialogs);
    SeamScope<DesktopLauncher> launcherScope(&launcher);
    ScriptedPrompter prompter;
    QTemporaryDir dir;
    // An existing file is overwritten.
    dialogs.name = dir.filePath(QStringLiteral("grid.xls"));
    QFile old(dialogs.name);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write(QByteArray(5000, 'x'));
    old.close();
    prompter.expectInfo(QStringLiteral("数据导出完毕！\n文件：") + dialogs.name);
    QVERIFY2(GridExport::toXls(&view, prompter), qPrintable(prompter.report()));
    QCOMPARE(view.currentIndex().row(), 0);
    // NULL is an empty cell, integers and reals are numbers, dates their text.
    const QString cells = QStringLiteral("0\t0\ttext\tiid\t%1\n0\t1\ttext\tdjh\t%1\n0\t2\ttext\tspmc\t%1\n0\t3\ttext\tsl\t%1\n"
                                         "0\t4\ttext\tdj\t%1\n0\t5\ttext\tdrq\t%1\n"
                                         "1\t0\tnumber\t7\t\n1\t1\ttext\tA1\t\n1\t2\ttext\t纱布\t\n1\t3\tnumber\t3\t\n"
                                         "1\t4\tnumber\t2.5\t\n1\t5\ttext\t2026-12-13\t\n"
                                         "2\t0\tnumber\t8\t\n2\t1\ttext\tA2\t\n2\t3\tnumber\t-4\t\n"
                                         "2\t4\tnumber\t0.1\t\n2\t5\ttext\t2026-01-02\t\n");
    // (the .xls writer puts an empty label where a text is NULL; the workbook leaves the cell out)
    QCOMPARE(readBack(dialogs.name).split(QLatin1Char('\n')),
        QString(cells.arg(QString())).replace(QStringLiteral("2\t1\ttext\tA2\t\n"), QStringLiteral("2\t1\ttext\tA2\t\n2\t2\ttext\t\t\n")).split(QLatin1Char('\n')));
    dialogs.name = dir.filePath(QStringLiteral("grid.xlsx"));
    QVERIFY(GridExport::toWorkbook(&view, prompter));
    QVERIFY2(prompter.done(), qPrintable(prompter.report()));
    QCOMPARE(readBack(dialogs.name).split(QLatin1Char('\n')), cells.arg(QStringLiteral("bold")).split(QLatin1Char('\n')));
}

void TestExchange::automaticBackupOncePerHour()
{
    if (TestDatabase::onServer())
        QSKIP("file backups are one computer's; a server is backed up by its own tools");
    TestDatabase t;
    const QString db = t.file();
    // Counts customers in a copy through a separate connection scoped by the inner braces, so the
    // handle is gone before removeDatabase; gives "unreadable" when the query fails.
    auto rowsIn = [](const QString &file) {
        QString count;
        {
            QSqlDatabase copy = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("backupcheck"));
            copy.setDatabaseName(file);
            copy.open();
            QSqlQuery q(copy);
            q.exec(QStringLiteral("select count(*) from x_khmcb"));
            count = q.next() ? q.value(0).toString() : QStringLiteral("unreadable");
        }
        QSqlDatabase::removeDatabase(QStringLiteral("backupcheck"));
        return count;
    };
    const QString folder = QDir(t.dir()).filePath(QStringLiteral("data"));
    // A time on day `day` of the same month, at hour `hour` and five minutes past.
    const auto at = [](int day, int hour) { return QDateTime(QDate(2026, 12, day), QTime(hour, 5)); };
    // Keeping 30 copies, the first close writes a copy named for that day and hour plus the
    // database name in lower case.
    QCOMPARE(Backup::automaticBackup(folder, db, 30, at(13, 14)).kind, Backup::Outcome::Written);
    // Closing again without a write: no new copy, whatever the hour.
    QCOMPARE(Backup::automaticBackup(folder, db, 30, at(13, 15)).kind, Backup::Outcome::Unchanged);
    QCOMPARE(Backup::automaticCopies(folder), QStringList { QStringLiteral("2026121314vidozer.mdb") });
    // A write in between: the hour's copy is replaced, another hour adds one.
    QVERIFY(t.exec(QStringLiteral("insert into x_khmcb (khmc) values ('second')")));
    QCOMPARE(Backup::automaticBackup(folder, db, 30, at(13, 14)).kind, Backup::Outcome::Written);
    // A second write in the same hour replaces that hour's copy, which then holds the current row
    // count.
    QCOMPARE(rowsIn(QDir(folder).filePath(QStringLiteral("2026121314vidozer.mdb"))), t.scalar(QStringLiteral("select count(*) from x_khmcb")));
    QVERIFY(t.exec(QStringLiteral("insert into x_khmcb (khmc) values ('third')")));
    QCOMPARE(Backup::automaticBackup(folder, db, 30, at(13, 15)).kind, Backup::Outcome::Written);
    QCOMPARE(Backup::automaticCopies(folder).size(), 2);
    // The refused folder, in any case, is never written.
    QCOMPARE(Backup::automaticBackup(QDir(t.dir()).filePath(QStringLiteral("DAT")), db).kind, Backup::Outcome::Refused);
    QVERIFY(QDir(QDir(t.dir()).filePath(QStringLiteral("DAT"))).entryList(QDir::Files).isEmpty());
}

// A restored older file plus one write can match the newest copy in the header's change counter
// (four bytes at offset 24) and in size. The test checks that those match and that a copy is still
// written holding only the new work.
void TestExchange::automaticBackupAfterARestoreHoldsTheNewWork()
{
    if (TestDatabase::onServer())
        QSKIP("file backups are one computer's; a server is backed up by its own tools");
    TestDatabase t;
    const QString db = t.file();
    const QString folder = QDir(t.dir()).filePath(QStringLiteral("data"));
    const auto at = [](int hour) { return QDateTime(QDate(2026, 12, 13), QTime(hour, 5)); };
    const QString old = QDir(t.dir()).filePath(QStringLiteral("old.mdb"));
    // safeCopy returns an empty text on success.
    QVERIFY(Backup::safeCopy(db, old).isEmpty());
    QVERIFY(t.exec(QStringLiteral("insert into x_khmcb (khmc) values ('上周的客户')")));
    QCOMPARE(Backup::automaticBackup(folder, db, 30, at(9)).kind, Backup::Outcome::Written);
    const QString newest = QDir(folder).filePath(QStringLiteral("2026121309vidozer.mdb"));
    // The old backup restored, then one write: the same change counter and size as
    // the newest copy, other data.
    t.dm().closeConnection();
    QVERIFY(Backup::safeCopy(old, db).isEmpty());
    QVERIFY(t.dm().reopen());
    QVERIFY(t.exec(QStringLiteral("insert into x_khmcb (khmc) values ('新客户')")));
    QCOMPARE(bytesAt(db, 24, 4), bytesAt(newest, 24, 4));
    QCOMPARE(QFileInfo(db).size(), QFileInfo(newest).size());
    QCOMPARE(Backup::automaticBackup(folder, db, 30, at(10)).kind, Backup::Outcome::Written);
    QCOMPARE(scalarIn(QDir(folder).filePath(QStringLiteral("2026121310vidozer.mdb")),
                 QStringLiteral("select group_concat(khmc) from x_khmcb")),
        QStringLiteral("新客户"));
    // Nothing written since: no copy; after a restore in the session: always one.
    QCOMPARE(Backup::automaticBackup(folder, db, 30, at(11)).kind, Backup::Outcome::Unchanged);
    // The last argument says a restore happened this session; with it a copy is written even with
    // no change since the last one.
    QCOMPARE(Backup::automaticBackup(folder, db, 30, at(11), {}, true).kind, Backup::Outcome::Written);
    // Hours 9, 10 and 11 give three copies.
    QCOMPARE(Backup::automaticCopies(folder).size(), 3);
}

// Keeping two copies, the days 12 and 13 copies are written without a message. With the clock then
// a year behind, a new copy is still written, the message names both times, and the day-12 copy is
// the one removed.
void TestExchange::clockSetBackKeepsTheNewCopy()
{
    if (TestDatabase::onServer())
        QSKIP("file backups are one computer's; a server is backed up by its own tools");
    TestDatabase t;
    const QString folder = QDir(t.dir()).filePath(QStringLiteral("data"));
    const auto at = [](int day) { return QDateTime(QDate(2026, 12, day), QTime(9, 30)); };
    for (int day : { 12, 13 }) {
        QVERIFY(t.exec(QStringLiteral("insert into x_khmcb (khmc) values ('%1')").arg(day)));
        const Backup::Outcome o = Backup::automaticBackup(folder, t.file(), 2, at(day));
        QCOMPARE(o.kind, Backup::Outcome::Written);
        QVERIFY(o.message.isEmpty());
    }
    // The clock set back a year: the new copy is the newest and stays; the oldest goes; said once.
    QVERIFY(t.exec(QStringLiteral("insert into x_khmcb (khmc) values ('back')")));
    const QDateTime lastYear(QDate(2025, 12, 14), QTime(9, 30));
    const Backup::Outcome behind = Backup::automaticBackup(folder, t.file(), 2, lastYear);
    QCOMPARE(behind.kind, Backup::Outcome::Written);
    QVERIFY2(behind.message.contains(QStringLiteral("2025-12-14 09:30")) && behind.message.contains(QStringLiteral("2026-12-13 09:30")),
        qPrintable(behind.message));
    // The copy made a year back is listed last and holds the current row count.
    QCOMPARE(Backup::automaticCopies(folder),
        (QStringList { QStringLiteral("2026121309vidozer.mdb"), QStringLiteral("2025121409vidozer.mdb") }));
    QCOMPARE(scalarIn(QDir(folder).filePath(QStringLiteral("2025121409vidozer.mdb")), QStringLiteral("select count(*) from x_khmcb")),
        t.scalar(QStringLiteral("select count(*) from x_khmcb")));
    QVERIFY(t.exec(QStringLiteral("insert into x_khmcb (khmc) values ('next')")));
    // An hour after the set-back time the copy is written with an empty message, so the clock
    // warning is given once; the new copy, named for hour 10, is listed last.
    const Backup::Outcome next = Backup::automaticBackup(folder, t.file(), 2, lastYear.addSecs(3600));
    QCOMPARE(next.kind, Backup::Outcome::Written);
    QVERIFY2(next.message.isEmpty(), qPrintable(next.message));
    QCOMPARE(Backup::automaticCopies(folder).last(), QStringLiteral("2025121410vidozer.mdb"));
}

// With three kept, five hourly copies from hour 10 to 14 leave hours 12, 13 and 14. Files whose
// names do not fit the copy pattern stay untouched, even close ones such as a date without an hour
// or a .part ending.
void TestExchange::automaticBackupsAreBounded()
{
    if (TestDatabase::onServer())
        QSKIP("file backups are one computer's; a server is backed up by its own tools");
    TestDatabase t;
    const QString folder = QDir(t.dir()).filePath(QStringLiteral("data"));
    QDir().mkpath(folder);
    // Files of other names stay, the manual backup among them.
    for (const char *other : { "vidozer.mdb", "notes.txt", "20261213vidozer.mdb", "2026121301vidozer.mdb.part" }) {
        QFile f(QDir(folder).filePath(QLatin1String(other)));
        f.open(QIODevice::WriteOnly);
        f.write("keep");
    }
    for (int hour = 10; hour < 15; ++hour) {
        QVERIFY(t.exec(QStringLiteral("insert into x_khmcb (khmc) values ('%1')").arg(hour)));
        QCOMPARE(Backup::automaticBackup(folder, t.file(), 3, QDateTime(QDate(2026, 12, 13), QTime(hour, 0))).kind,
            Backup::Outcome::Written);
    }
    QCOMPARE(Backup::automaticCopies(folder), (QStringList { QStringLiteral("2026121312vidozer.mdb"),
                                                  QStringLiteral("2026121313vidozer.mdb"), QStringLiteral("2026121314vidozer.mdb") }));
    for (const char *other : { "vidozer.mdb", "notes.txt", "20261213vidozer.mdb", "2026121301vidozer.mdb.part" })
        QCOMPARE(readAll(QDir(folder).filePath(QLatin1String(other))), QByteArray("keep"));
    // 0 keeps all.
    QVERIFY(t.exec(QStringLiteral("insert into x_khmcb (khmc) values ('more')")));
    // A count of 0 removes nothing, so a fourth copy joins the three.
    QCOMPARE(Backup::automaticBackup(folder, t.file(), 0, QDateTime(QDate(2026, 12, 13), QTime(15, 0))).kind,
        Backup::Outcome::Written);
    QCOMPARE(Backup::automaticCopies(folder).size(), 4);
    // A nearly full disk: no copy, nothing removed, and a message naming the folder.
    QVERIFY(t.exec(QStringLiteral("insert into x_khmcb (khmc) values ('full')")));
    const QStringList before = QDir(folder).entryList(QDir::Files, QDir::Name);
    // The free-space function reports 1 MiB: no copy is written and nothing is removed, even with
    // a keep count of 1, and the message names the folder and its four automatic copies.
    const Backup::Outcome full = Backup::automaticBackup(folder, t.file(), 1, QDateTime(QDate(2026, 12, 13), QTime(16, 0)),
        [](const QString &) { return qint64(1) << 20; });
    QCOMPARE(full.kind, Backup::Outcome::NoSpace);
    QVERIFY2(full.message.contains(QDir::toNativeSeparators(folder)) && full.message.contains(QStringLiteral("4 份自动备份")),
        qPrintable(full.message));
    // The folder's file list must be the same as before the call.
    QCOMPARE(QDir(folder).entryList(QDir::Files, QDir::Name), before);
}

QTEST_MAIN(TestExchange)
#include "test_exchange.moc"
