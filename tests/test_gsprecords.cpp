// The purchase and sales records and the goods note (随货同行单).
#include "batchtracedialog.h"
#include "billentrypage.h"
#include "billrenderer.h"
#include "billtemplate.h"
#include "detailquerypage.h"
#include "dispatchreview.h"
#include "goodsnote.h"
#include "gridcolumns.h"
#include "gridprint.h"
#include "gsprecords.h"
#include "gsprecordwindow.h"
#include "namedquery.h"
#include "printjobs.h"
#include "programpaths.h"
#include "recall.h"
#include "savedbills.h"
#include "scriptedprompter.h"
#include "seamscope.h"
#include "seeding.h"
#include "tdemodm.h"
#include "testdatabase.h"
#include "testdoubles.h"
#include "textconv.h"
#include "tformmain.h"
#include "tglobal.h"
#include "totalsbar.h"
#include "worksheetreader.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableView>
#include <QTextDocument>
#include <QtTest>

using GspRecords::Kind;

namespace {

// Two inbound and two outbound bills of December 2026: an injector with its
// approval number on the line, an infusion set whose registration number and
// storage condition come from its product licence, gauze from another supplier.
struct Records {
    // The database every test builds on. Members are constructed in declaration order, so it
    // exists before the constructor body seeds it with lines through line().
    TestDatabase t;
    // Settings are read from the program's ini file. The constructor then overrides the company's
    // name, address and phone so that goods-note headers have known values.
    TGlobal global { ProgramPaths::iniFile() };
    // Stands in for message boxes. Tests queue each expected message with expectInfo, expectWarn
    // or expectAsk, then check done(). report() explains any mismatch in the failure text.
    ScriptedPrompter prompter;

    Records()
    {
        // These three values are what goodsNoteSheets expects for the supplier of an outbound bill
        // and for the receiver of an inbound one.
        global.str_gsmc = QStringLiteral("Quvo医疗器械有限公司");
        global.str_gsdz = QStringLiteral("杭州市文三路100号");
        global.str_gsdh = QStringLiteral("0571-88886666");
        // The first inbound bill has two lines, so at one line per sheet its goods note splits
        // into two sheets. Amount: 100 × 0.5 = 50.
        line("20261201000001", "入库单", "2026-12-01", "洪达医疗", "hdyl", "0791-1234", "南昌市洪都大道1号", "注射器", "zsq",
            "5ml", "P001", "赣械注准1", "洪达", "2026-01-01", "2028-12-31", 100, 0.5);
        // The registration number is left empty. The purchase record and the goods note must then
        // take it, and the storage condition, from the x_cpzz row inserted below.
        line("20261201000001", "入库单", "2026-12-01", "洪达医疗", "hdyl", "0791-1234", "南昌市洪都大道1号", "输液器", "syq",
            "1.2", "S100", "", "康康", "2026-02-01", "2029-01-31", 50, 2);
        line("20261205000001", "入库单", "2026-12-05", "康康器械", "kkqx", "021-777", "上海市松江路2号", "纱布", "sb", "8x10",
            "G7", "沪械备1", "康康", "2026-03-01", "2029-02-28", 10, 3);
        // Each sale draws on an inbound batch: 30 of the 100 pieces of P001 at 0.8, an amount of
        // 24. The next sale is 20 × 3 = 60, so the sales amounts total 84.
        line("20261210000001", "出库单", "2026-12-10", "仁和诊所", "rhzs", "0571-5555", "文三路9号", "注射器", "zsq", "5ml",
            "P001", "赣械注准1", "洪达", "2026-01-01", "2028-12-31", 30, 0.8);
        line("20261211000002", "出库单", "2026-12-11", "协和医院", "xhyy", "010-6666", "帅府园1号", "输液器", "syq", "1.2",
            "S100", "", "康康", "2026-02-01", "2029-01-31", 20, 3);
        // Only the infusion set has an x_cpzz row, and only the injector's maker has an x_cjzz
        // row. goodsNoteSheets can therefore see each lookup succeed on one product and fall back
        // on the other.
        QVERIFY(t.exec(QStringLiteral("insert into x_cpzz (spmc, xhgg, zczh, ccyq) values ('输液器', '1.2', '浙械注准2', '冷藏')")));
        QVERIFY(t.exec(QStringLiteral("insert into x_cjzz (sccj, scxkz) values ('洪达', '赣药监械生产许1号')")));
    }

    // Inserts one x_djmxb line per call. Tests also call it with a bill number already in use, and
    // the new line then joins that bill.
    void line(const char *djh, const char *djlx, const char *drq, const char *khmc, const char *khzjh, const char *khdh,
        const char *khdz, const char *spmc, const char *spzjh, const char *xhgg, const char *ph, const char *zl,
        const char *sccj, const char *scrq, const char *yxrq, double sl, double dj)
    {
        // The unit, the two staff columns and ylk are fixed for every line. ylk's '常温' is what the
        // injector's goods note shows as ccyq, since that product has no x_cpzz row.
        SqlStatement insert = t.dm().statement(QStringLiteral(
            "insert into x_djmxb (djh, djlx, drq, khmc, khzjh, khdh, khdz, spmc, spzjh, xhgg, dw, ph, zl, sccj, scrq, yxrq, "
            "sl, dj, je, jsr, ywy, ylk, sgdh) values (:djh, :djlx, :drq, :khmc, :khzjh, :khdh, :khdz, :spmc, :spzjh, :xhgg, "
            "'支', :ph, :zl, :sccj, :scrq, :yxrq, :sl, :dj, :je, '张三', '李四', '常温', :sgdh)"));
        // Name/value pairs for the text parameters, each bound from its UTF-8 literal. sgdh reuses
        // the bill number.
        const std::pair<const char *, const char *> texts[] = { { "djh", djh }, { "djlx", djlx }, { "drq", drq },
            { "khmc", khmc }, { "khzjh", khzjh }, { "khdh", khdh }, { "khdz", khdz }, { "spmc", spmc }, { "spzjh", spzjh },
            { "xhgg", xhgg }, { "ph", ph }, { "zl", zl }, { "sccj", sccj }, { "scrq", scrq }, { "yxrq", yxrq },
            { "sgdh", djh } };
        for (const auto &[name, value] : texts)
            insert.bind(QLatin1String(name), QString::fromUtf8(value));
        // je is derived here as sl × dj, not passed in. Every expected amount and total in the
        // tests is therefore such a product.
        insert.bind(QStringLiteral("sl"), sl).bind(QStringLiteral("dj"), dj).bind(QStringLiteral("je"), sl * dj).run();
    }

    // An operator 006 without "查看进价", logged in.
    void withoutPurchasePrices()
    {
        // Seeds operator 006 with its rights, then withdraws only 查看进价 by marking that right
        // yx='N'.
        Seed::staff(t, QStringLiteral("006"), QStringLiteral("张三"));
        QVERIFY(t.exec(QStringLiteral("update x_czyqx set yx='N' where py='006' and qx='查看进价'")));
        // The operator logs in only after the right is withdrawn, so windows and print jobs built
        // later see the reduced rights.
        t.dm().setOperator(QStringLiteral("006"), QStringLiteral("张三"));
    }
};

// The rows of an open record list, every column of the record joined by "/", rows by ";".
QString rowsOf(NamedQuery &list, Kind kind)
{
    // Cells are read by the field name in each column's first element, in the order columns(kind)
    // gives. The string therefore also checks the record's column order. An empty list yields an
    // empty string, which is what the no-match cases expect.
    QStringList rows;
    for (int r = 0; r < list.count(); ++r) {
        QStringList cells;
        for (const auto &column : GspRecords::columns(kind))
            cells << list.value(r, column.first).toString();
        rows << cells.join(QLatin1Char('/'));
    }
    return rows.join(QLatin1Char(';'));
}

// Expected rows in rowsOf's form. Purchase rows have no production-date column, while sales rows
// carry one after the batch. Every row ends in an empty cell.
const QString kInjectorIn = QStringLiteral(
    "2026-12-01/20261201000001/注射器/5ml/赣械注准1/洪达/P001/2028-12-31/支/100/0.5/50/洪达医疗/南昌市洪都大道1号/0791-1234/");
// 浙械注准2 comes from x_cpzz because this line's own registration number is empty.
const QString kInfusionIn = QStringLiteral(
    "2026-12-01/20261201000001/输液器/1.2/浙械注准2/康康/S100/2029-01-31/支/50/2/100/洪达医疗/南昌市洪都大道1号/0791-1234/");
const QString kGauzeIn = QStringLiteral(
    "2026-12-05/20261205000001/纱布/8x10/沪械备1/康康/G7/2029-02-28/支/10/3/30/康康器械/上海市松江路2号/021-777/");
const QString kInjectorOut = QStringLiteral(
    "2026-12-10/20261210000001/注射器/5ml/赣械注准1/洪达/P001/2026-01-01/2028-12-31/支/30/0.8/24/仁和诊所/文三路9号/0571-5555/");
const QString kInfusionOut = QStringLiteral(
    "2026-12-11/20261211000002/输液器/1.2/浙械注准2/康康/S100/2026-02-01/2029-01-31/支/20/3/60/协和医院/帅府园1号/010-6666/");

QString shippedTemplate()
{
    // QUVO_SOURCE_DIR must expand to a string literal, since it is joined to the path at compile
    // time.
    return QStringLiteral(QUVO_SOURCE_DIR "/printing/templates/shtxd.rmf");
}

void installTemplate(const QString &dir)
{
    // The report folder is made first, since QFile::copy creates no folders on the way to its
    // target.
    QDir(dir).mkpath(QStringLiteral("report"));
    QVERIFY(QFile::copy(shippedTemplate(), QDir(dir).filePath(GoodsNote::templateFile)));
}

// pdftotext's text of a PDF's page (from 1), or nothing when it is not installed.
QString pdfText(const QString &pdf, int page)
{
    // Passing the same page to -f and -l extracts one page. -layout keeps the columns apart, and
    // "-" sends the text to standard output.
    QProcess p;
    p.start(QStringLiteral("pdftotext"), { QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                              QString::number(page), QStringLiteral("-layout"), pdf, QStringLiteral("-") });
    // Waits at most 30 s. If pdftotext is missing or the page does not exist, standard output is
    // empty, and goodsNotePdf relies on this to prove there is no third page.
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

bool havePdfTools()
{
    // Only a search of PATH, so tests that read PDFs can skip rather than fail.
    return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty();
}

// A preview that exports itself to `pdf` through its "导出PDF" button.
struct PdfExport : ModalRunner, FileDialogs {
    // The path saveFile returns for every save dialog, whatever its caption, folder or filter, so
    // the export needs no user.
    QString pdf;
    // The objectName of each dialog passed to run, in call order.
    QStringList seen;
    // Never shows the dialog. It triggers the dialog's actExportPdf action when there is one, then
    // returns Rejected, so the caller carries on as if the preview had been closed. A dialog
    // without that action is only recorded.
    int run(QDialog &dialog) override
    {
        seen << dialog.objectName();
        if (QAction *action = dialog.findChild<QAction *>(QStringLiteral("actExportPdf")))
            action->trigger();
        return QDialog::Rejected;
    }
    QString saveFile(QWidget *, const QString &, const QString &, const QString &) override { return pdf; }
};

} // namespace

// Qt Test runs the private slots in declaration order. Each slot named with _data feeds rows to
// the slot of the same name through QFETCH.
class TestGspRecords : public QObject {
    Q_OBJECT

private slots:
    void recordRows_data();
    void recordRows();
    void badDateRefused();
    void windowShowsTheRecordWithItsTotals();
    void purchasePricesHiddenWithoutTheRight();
    void goodsNoteSheets();
    void goodsNoteOfAnInboundBill();
    void goodsNoteNamesTheReviewer_data();
    void goodsNoteNamesTheReviewer();
    void goodsNotePdf();
    void goodsNoteFromEntryPageAndDetailQuery();
    void goodsNoteTemplateRoundTrips();
    void olderFileUpgraded();
    void qualityMenuMadeOnce();
    void screenshots();
    void voidBillStaysOnTheRecord();
};

void TestGspRecords::recordRows_data()
{
    QTest::addColumn<int>("kind");
    // Dates are filtered as from/to bounds. The party, product and batch filters match from the
    // start of a value.
    QTest::addColumn<QStringList>("filter"); // from, to, party, product, batch
    QTest::addColumn<QString>("rows");
    const int purchase = int(Kind::Purchase);
    const int sales = int(Kind::Sales);
    const QString all = kInjectorIn + QLatin1Char(';') + kInfusionIn + QLatin1Char(';') + kGauzeIn;
    // The December range covers all three inbound lines, in the order the list returns them.
    QTest::newRow("purchases of the month") << purchase << QStringList { "2026-12-01", "2026-12-31", "", "", "" } << all;
    QTest::newRow("purchases, no dates") << purchase << QStringList { "", "", "", "", "" } << all;
    // A day without its leading zero is accepted. Starting on the 2nd leaves out both lines of the
    // 1st.
    QTest::newRow("purchases from a date") << purchase << QStringList { "2026-12-2", "", "", "", "" } << kGauzeIn;
    // The upper bound is inclusive: lines dated exactly 2026-12-01 are kept.
    QTest::newRow("purchases up to a date") << purchase << QStringList { "", "2026-12-01", "", "", "" }
                                            << kInjectorIn + QLatin1Char(';') + kInfusionIn;
    // "kk" matches the gauze supplier by the start of its initials, kkqx.
    QTest::newRow("supplier by initials") << purchase << QStringList { "", "", "kk", "", "" } << kGauzeIn;
    QTest::newRow("supplier by name") << purchase << QStringList { "", "", "洪达", "", "" }
                                      << kInjectorIn + QLatin1Char(';') + kInfusionIn;
    QTest::newRow("supplier's name not at its start") << purchase << QStringList { "", "", "医疗", "", "" } << QString();
    // The product filter matches the start of the product name.
    QTest::newRow("product by name") << purchase << QStringList { "", "", "", "输液", "" } << kInfusionIn;
    // It also matches the start of the product's initials (sb).
    QTest::newRow("product by initials") << purchase << QStringList { "", "", "", "sb", "" } << kGauzeIn;
    // "P0" is the start of the injector's batch P001 and of no other batch.
    QTest::newRow("batch") << purchase << QStringList { "", "", "", "", "P0" } << kInjectorIn;
    // The filters combine: each of the five alone still keeps the injector line, and together they
    // keep only it.
    QTest::newRow("every filter") << purchase << QStringList { "2026-12-01", "2026-12-01", "hd", "zsq", "P001" } << kInjectorIn;
    QTest::newRow("sales") << sales << QStringList { "", "", "", "", "" } << kInjectorOut + QLatin1Char(';') + kInfusionOut;
    QTest::newRow("sales by customer") << sales << QStringList { "", "", "xh", "", "" } << kInfusionOut;
    // The product field matches the specification as well: "5ml" selects the injector sale.
    QTest::newRow("sales by specification") << sales << QStringList { "", "", "", "5ml", "" } << kInjectorOut;
    QTest::newRow("sales by batch") << sales << QStringList { "", "", "", "", "S1" } << kInfusionOut;
    // No November lines exist: the list is empty and the totals must still come back as zero.
    QTest::newRow("no sales in the period") << sales << QStringList { "2026-11-01", "2026-11-30", "", "", "" } << QString();
}

void TestGspRecords::recordRows()
{
    QFETCH(int, kind);
    QFETCH(QStringList, filter);
    QFETCH(QString, rows);
    Records r;
    // A list opened by name on the test database's connection, which GspRecords::open fills.
    NamedQuery list(QStringLiteral("qrecord"));
    list.setConnectionName(TDemoDM::kConnectionName);
    // The five strings, in the data row's order: from, to, party, product, batch.
    const GspRecords::Filter f { filter[0], filter[1], filter[2], filter[3], filter[4] };
    GspRecords::open(r.t.dm(), list, Kind(kind), f);
    QCOMPARE(rowsOf(list, Kind(kind)), rows);
    // The totals are those of the list.
    SqlStatement sums = GspRecords::sums(r.t.dm(), Kind(kind), f);
    QSqlQuery &q = sums.exec();
    // A row must come back even for the empty cases, whose sums must then read as 0.
    QVERIFY(q.next());
    double quantity = 0;
    double amount = 0;
    // Column 0 of the sums must be the quantity and column 1 the amount, both checked against the
    // list's own rows.
    for (int row = 0; row < list.count(); ++row) {
        quantity += list.number(row, QStringLiteral("sl"));
        amount += list.number(row, QStringLiteral("je"));
    }
    QCOMPARE(q.value(0).toDouble(), quantity);
    QCOMPARE(q.value(1).toDouble(), amount);
}

void TestGspRecords::badDateRefused()
{
    Records r;
    NamedQuery list(QStringLiteral("qrecord"));
    list.setConnectionName(TDemoDM::kConnectionName);
    // Slashes are not an accepted date form, and the ConversionError propagates out of open.
    QVERIFY_THROWS_EXCEPTION(ConversionError,
        GspRecords::open(r.t.dm(), list, Kind::Sales, { QStringLiteral("2026/12/01"), {}, {}, {}, {} }));
    // The failed open leaves the list closed rather than showing rows under a partial filter.
    QVERIFY(!list.isOpen());
}

void TestGspRecords::windowShowsTheRecordWithItsTotals()
{
    Records r;
    for (const Kind kind : { Kind::Purchase, Kind::Sales }) {
        // One window per kind, both sharing the fixture's prompter.
        GspRecordWindow window(r.t.dm(), r.prompter, kind);
        // Opened on the last 30 days: the fixture's December 2026 is not among them.
        auto *from = window.findChild<QLineEdit *>(QStringLiteral("edFrom"));
        auto *to = window.findChild<QLineEdit *>(QStringLiteral("edTo"));
        QVERIFY(from && to);
        // The end date defaults to today, in TextConv::dateText's form.
        QCOMPARE(to->text(), TextConv::dateText(QDate::currentDate()));
        from->setText(QStringLiteral("2026-12-01"));
        to->setText(QStringLiteral("2026-12-31"));
        auto *party = window.findChild<QLineEdit *>(QStringLiteral("edParty"));
        // Typed key by key, as a user would: the first supplier's or first customer's initials.
        QTest::keyClicks(party, kind == Kind::Purchase ? QStringLiteral("hd") : QStringLiteral("rh"));
        window.findChild<QPushButton *>(QStringLiteral("btnQuery"))->click();
        auto *grid = window.findChild<QTableView *>(QStringLiteral("DBGrid1"));
        // Checks the model's consistency for as long as the tester lives, failing the test through
        // QtTest.
        QAbstractItemModelTester tester(grid->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        // "hd" keeps the two lines of the first inbound bill; "rh" keeps the single sale of
        // 2026-12-10.
        QCOMPARE(grid->model()->rowCount(), kind == Kind::Purchase ? 2 : 1);
        // The grid shows the record's columns under their titles, in order.
        const QStringList titles = gridTitles(grid);
        QStringList expected;
        for (const auto &column : GspRecords::columns(kind))
            expected << column.second;
        QCOMPARE(titles, expected);
        QVERIFY(expected.contains(kind == Kind::Purchase ? QStringLiteral("供货单位") : QStringLiteral("购货单位")));
        auto *quantity = window.findChild<QLabel *>(QStringLiteral("lblTotalQuantity"));
        auto *amount = window.findChild<QLabel *>(QStringLiteral("lblTotalAmount"));
        // Purchases: 100 + 50 = 150 pieces and 50 + 100 = 150 in amount. The sale: 30 pieces and
        // 30 × 0.8 = 24. Whole numbers show without decimals.
        QCOMPARE(quantity->text(), kind == Kind::Purchase ? QStringLiteral("150") : QStringLiteral("30"));
        QCOMPARE(amount->text(), kind == Kind::Purchase ? QStringLiteral("150") : QStringLiteral("24"));
        // Every filter field is its label's buddy.
        QStringList buddies;
        // Only labels with a buddy are collected, so a label without one neither adds nor breaks
        // an entry.
        for (const QLabel *label : window.findChildren<QLabel *>()) {
            const QWidget *buddy = label->buddy();
            if (!buddy)
                continue;
            // A date field is its text field and its ">>>" button.
            const QLineEdit *edit = qobject_cast<const QLineEdit *>(buddy) ? qobject_cast<const QLineEdit *>(buddy)
                                                                            : buddy->findChild<QLineEdit *>();
            // A buddy holding no line edit records an empty name, which no expected entry matches.
            buddies << label->text() + QLatin1Char('=') + (edit ? edit->objectName() : QString());
        }
        // Both lists are sorted, so the order in which findChildren returns the labels does not
        // matter.
        buddies.sort();
        const QString partyLabel = kind == Kind::Purchase ? QStringLiteral("供货单位") : QStringLiteral("购货单位");
        QStringList fields { QStringLiteral("日期从=edFrom"), QStringLiteral("到=edTo"), partyLabel + QStringLiteral("=edParty"),
            QStringLiteral("商品名称或规格=edProduct"), QStringLiteral("批号=edBatch") };
        fields.sort();
        QCOMPARE(buddies, fields);
    }
    // Querying prompts nothing, so no message may be pending or unexpected.
    QVERIFY2(r.prompter.done(), qPrintable(r.prompter.report()));
}

void TestGspRecords::purchasePricesHiddenWithoutTheRight()
{
    Records r;
    r.withoutPurchasePrices();
    GspRecordWindow purchases(r.t.dm(), r.prompter, Kind::Purchase);
    // Clearing the start date removes the 30-day default, so the fixture's December lines can come
    // back.
    purchases.findChild<QLineEdit *>(QStringLiteral("edFrom"))->clear();
    purchases.findChild<QPushButton *>(QStringLiteral("btnQuery"))->click();
    auto *grid = purchases.findChild<QTableView *>(QStringLiteral("DBGrid1"));
    // All three inbound lines.
    QCOMPARE(grid->model()->rowCount(), 3);
    auto *list = static_cast<NamedQuery *>(grid->model());
    for (int row = 0; row < 3; ++row) {
        // Price and amount are null in the model itself, not merely hidden, so export and printing
        // read nothing there.
        QVERIFY(list->value(row, QStringLiteral("dj")).isNull());
        QVERIFY(list->value(row, QStringLiteral("je")).isNull());
    }
    // The quantity still totals 100 + 50 + 10 = 160, while the amount label is left empty.
    QCOMPARE(purchases.findChild<QLabel *>(QStringLiteral("lblTotalQuantity"))->text(), QStringLiteral("160"));
    QCOMPARE(purchases.findChild<QLabel *>(QStringLiteral("lblTotalAmount"))->text(), QString());

    // Nor in the export.
    QTemporaryDir out;
    // The export's save dialog returns this name, and the launch that would open the file is
    // recorded instead. Each SeamScope routes its seam only while it lives.
    FixedFileDialogs files;
    files.name = out.filePath(QStringLiteral("purchases.xls"));
    RecordingLauncher launcher;
    SeamScope<FileDialogs> filesScope(&files);
    SeamScope<DesktopLauncher> launcherScope(&launcher);
    // The export ends with this message naming the file, and the prompter checks it.
    r.prompter.expectInfo(QStringLiteral("数据导出完毕！\n文件：") + files.name);
    purchases.findChild<QPushButton *>(QStringLiteral("btnExport"))->click();
    QVERIFY2(r.prompter.done(), qPrintable(r.prompter.report()));
    const Worksheet sheet = WorksheetReader::read(files.name);
    // One title row and three lines.
    QCOMPARE(sheet.rows.size(), 4);
    QStringList exported;
    for (const WorksheetRow &row : sheet.rows)
        exported << row.cells.join(QLatin1Char('/'));
    // The titles are each column's second element, in record order.
    QStringList titles;
    for (const auto &column : GspRecords::columns(Kind::Purchase))
        titles << column.second;
    // The figures of kInjectorIn, kInfusionIn, kGauzeIn without price and amount; the empty 状态 of a bill
    // in force is the row's last cell, which the sheet does not keep.
    QCOMPARE(exported,
        (QStringList { titles.join(QLatin1Char('/')),
            QString(kInjectorIn).replace(QStringLiteral("/100/0.5/50/"), QStringLiteral("/100///")).chopped(1),
            QString(kInfusionIn).replace(QStringLiteral("/50/2/100/"), QStringLiteral("/50///")).chopped(1),
            QString(kGauzeIn).replace(QStringLiteral("/10/3/30/"), QStringLiteral("/10///")).chopped(1) }));

    // Nor on paper.
    QTextDocument document;
    // The same grid printed into a document.
    GridPrint::fill(document, grid, QStringLiteral("采购记录"), QString(), QString());
    const QString printed = document.toPlainText();
    QVERIFY(printed.contains(QStringLiteral("南昌市洪都大道1号")));
    // The address shows the row was printed, and 0.5, the injector's purchase price, must not be.
    QVERIFY(!printed.contains(QStringLiteral("0.5")));

    // The sales record keeps its prices.
    GspRecordWindow sales(r.t.dm(), r.prompter, Kind::Sales);
    sales.findChild<QLineEdit *>(QStringLiteral("edFrom"))->clear();
    sales.findChild<QPushButton *>(QStringLiteral("btnQuery"))->click();
    // 24 + 60 = 84.
    QCOMPARE(sales.findChild<QLabel *>(QStringLiteral("lblTotalAmount"))->text(), QStringLiteral("84"));
    QVERIFY2(r.prompter.done(), qPrintable(r.prompter.report()));
}

void TestGspRecords::goodsNoteSheets()
{
    Records r;
    // The last argument is the number of lines per sheet. With 18, this one-line bill fits on one
    // sheet.
    const QList<PrintSheet> sheets = GoodsNote::sheets(r.t.dm(), r.global, QStringLiteral("20261211000002"), 18);
    QCOMPARE(sheets.size(), 1);
    const QHash<QString, QString> &h = sheets.first().header;
    // Our company supplies an outbound bill's goods.
    QCOMPARE(h.value(QStringLiteral("ghdw")), QStringLiteral("Quvo医疗器械有限公司"));
    QCOMPARE(h.value(QStringLiteral("ghdz")), QStringLiteral("杭州市文三路100号"));
    QCOMPARE(h.value(QStringLiteral("khmc")), QStringLiteral("协和医院"));
    QCOMPARE(h.value(QStringLiteral("khdz")), QStringLiteral("帅府园1号"));
    QCOMPARE(h.value(QStringLiteral("khdh")), QStringLiteral("010-6666"));
    // zje is 20 × 3 with two decimals, jedx is the same amount in capital Chinese numerals, and ym
    // is the page out of the page count.
    QCOMPARE(h.value(QStringLiteral("zje")), QStringLiteral("60.00"));
    QCOMPARE(h.value(QStringLiteral("jedx")), QStringLiteral("陆拾元整"));
    QCOMPARE(h.value(QStringLiteral("ym")), QStringLiteral("第 1 页 / 共 1 页"));
    // Each line is a hash keyed by the names in GoodsNote::lineFields().
    const QHash<QString, QString> &line = sheets.first().lines.first();
    QStringList cells;
    for (const QString &field : GoodsNote::lineFields())
        cells << line.value(field);
    // The registration number and storage condition of the product's licence; no maker's licence known.
    QCOMPARE(cells.join(QLatin1Char('/')),
        QStringLiteral("1/输液器/1.2/浙械注准2/康康//S100/2026-02-01/2029-01-31/支/20/3.00/60.00/冷藏"));
    // Every header key must be a field the goods-note template knows.
    for (const QString &field : h.keys())
        QVERIFY2(GoodsNote::headerFields().contains(field), qPrintable(field));

    // The maker's licence where it is known; the bill's storage where the product has none.
    const PrintSheet injector = GoodsNote::sheets(r.t.dm(), r.global, QStringLiteral("20261210000001"), 18).first();
    QCOMPARE(injector.lines.first().value(QStringLiteral("scxkz")), QStringLiteral("赣药监械生产许1号"));
    QCOMPARE(injector.lines.first().value(QStringLiteral("zczh")), QStringLiteral("赣械注准1"));
    QCOMPARE(injector.lines.first().value(QStringLiteral("ccyq")), QStringLiteral("常温"));

    // No line carries this bill number, and sheets throws rather than returning an empty note.
    QVERIFY_THROWS_EXCEPTION(QuvoError, GoodsNote::sheets(r.t.dm(), r.global, QStringLiteral("20261299000009"), 18));
}

void TestGspRecords::goodsNoteNamesTheReviewer_data()
{
    QTest::addColumn<QString>("conclusion"); // of the dispatch review; empty: not reviewed yet
    QTest::addColumn<QString>("reviewer");   // what "复核人：" prints
    QTest::newRow("not reviewed yet") << "" << "";
    // Only a passing review names the operator logged in when the note is made.
    QTest::newRow("reviewed, passed") << DispatchReview::kPassed << "系统管理员";
    QTest::newRow("reviewed, failed") << DispatchReview::kFailed << "";
}

void TestGspRecords::goodsNoteNamesTheReviewer()
{
    QFETCH(QString, conclusion);
    QFETCH(QString, reviewer);
    Records r;
    // The operator whose name a passing review puts on the note.
    r.t.dm().setOperator(QStringLiteral("005"), QStringLiteral("系统管理员"));
    const QString bill = QStringLiteral("20261211000002");
    // The records keep lines only; the review wants the saved bill's header too.
    QVERIFY(r.t.exec(QStringLiteral("insert into x_djhzb (djh, djlx, drq, khmc) values ('%1', '出库单', '2026-12-11', '协和医院')")
                         .arg(bill)));
    // A review is recorded only when a conclusion is given, with its date, conclusion and an empty
    // last field.
    if (!conclusion.isEmpty())
        DispatchReview::record(r.t.dm(), { bill, QStringLiteral("2026-12-12"), conclusion, QString() });
    // One line per sheet; every sheet must carry the same reviewer.
    const QList<PrintSheet> sheets = GoodsNote::sheets(r.t.dm(), r.global, bill, 1);
    for (const PrintSheet &sheet : sheets)
        QCOMPARE(sheet.header.value(QStringLiteral("fhr")), reviewer);
    // The template prints it after its label.
    QFile file(QStringLiteral(QUVO_SOURCE_DIR "/printing/templates/shtxd.rmf"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    bool printed = false;
    // Scans the shipped template's items for one that has field fhr and text 复核人：. Once printed is
    // true it stays true.
    for (const QJsonValue &item : QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("items")).toArray())
        printed = printed
            || (item[QStringLiteral("field")].toString() == QStringLiteral("fhr")
                && item[QStringLiteral("text")].toString() == QStringLiteral("复核人："));
    QVERIFY(printed);
}

void TestGspRecords::goodsNoteOfAnInboundBill()
{
    Records r;
    // One line per sheet splits the two-line bill, and last() is its second sheet.
    const PrintSheet sheet = GoodsNote::sheets(r.t.dm(), r.global, QStringLiteral("20261201000001"), 1).last();
    // The supplier sent the goods to us; one line to a sheet: two sheets.
    QCOMPARE(sheet.header.value(QStringLiteral("ghdw")), QStringLiteral("洪达医疗"));
    QCOMPARE(sheet.header.value(QStringLiteral("ghdz")), QStringLiteral("南昌市洪都大道1号"));
    // The receiver is the company set in global.
    QCOMPARE(sheet.header.value(QStringLiteral("khmc")), QStringLiteral("Quvo医疗器械有限公司"));
    QCOMPARE(sheet.header.value(QStringLiteral("ym")), QStringLiteral("第 2 页 / 共 2 页"));
    QCOMPARE(sheet.lines.size(), 1);
    // xh keeps counting across sheets: the second sheet's only line is 2, not 1.
    QCOMPARE(sheet.lines.first().value(QStringLiteral("xh")), QStringLiteral("2"));

    // Its prices are purchase prices: refused without "查看进价", nothing shown.
    installTemplate(r.t.dir());
    r.withoutPurchasePrices();
    DialogScript dialogs;
    // Dialogs are counted and named instead of shown, for this scope.
    SeamScope<ModalRunner> scope(&dialogs);
    PrintJobs jobs(r.t.dm(), r.global, r.prompter);
    r.prompter.expectWarn(QStringLiteral("您没有“查看进价”权限，不能进行此操作！"));
    jobs.previewGoodsNote(QStringLiteral("20261201000001"));
    QVERIFY2(r.prompter.done(), qPrintable(r.prompter.report()));
    // The refusal comes before any preview dialog is run.
    QCOMPARE(dialogs.runs(), 0);
    // An outbound bill's note needs no right.
    jobs.previewGoodsNote(QStringLiteral("20261210000001"));
    // Same operator, outbound bill: one preview, and it is named PrintPreview.
    QCOMPARE(dialogs.seen, QStringList { QStringLiteral("PrintPreview") });
    QVERIFY2(r.prompter.done(), qPrintable(r.prompter.report()));
}

void TestGspRecords::goodsNotePdf()
{
    if (!havePdfTools())
        QSKIP("pdftotext (poppler-utils) is not installed");
    Records r;
    // A long bill: 25 lines run onto a second page.
    for (int n = 1; n <= 23; ++n) {
        r.line("20261212000003", "出库单", "2026-12-12", "仁和诊所", "rhzs", "0571-5555", "文三路9号", "注射器", "zsq", "5ml",
            qPrintable(QStringLiteral("B%1").arg(n, 3, 10, QLatin1Char('0'))), "赣械注准1", "洪达", "2026-01-01", "2028-12-31", 1, 1);
    }
    r.line("20261212000003", "出库单", "2026-12-12", "仁和诊所", "rhzs", "0571-5555", "文三路9号", "输液器", "syq", "1.2",
        "S100", "", "康康", "2026-02-01", "2029-01-31", 2, 3);
    r.line("20261212000003", "出库单", "2026-12-12", "仁和诊所", "rhzs", "0571-5555", "文三路9号", "纱布", "sb", "8x10", "G7",
        "沪械备1", "康康", "2026-03-01", "2029-02-28", 4, 3);
    installTemplate(r.t.dir());
    QTemporaryDir out;
    // One object answers both seams, so the preview exports itself to exporting.pdf with no dialog
    // shown.
    PdfExport exporting;
    exporting.pdf = out.filePath(QStringLiteral("note.pdf"));
    SeamScope<ModalRunner> runnerScope(&exporting);
    SeamScope<FileDialogs> filesScope(&exporting);
    PrintJobs jobs(r.t.dm(), r.global, r.prompter);
    // The message shown once the PDF is written.
    r.prompter.expectInfo(QStringLiteral("已导出：") + exporting.pdf);
    jobs.previewGoodsNote(QStringLiteral("20261212000003"));
    QVERIFY2(r.prompter.done(), qPrintable(r.prompter.report()));

    // pdftotext lays the text out with spaces of its own.
    const QString first = pdfText(exporting.pdf, 1).remove(QLatin1Char(' '));
    const QString second = pdfText(exporting.pdf, 2).remove(QLatin1Char(' '));
    // An empty third page means the note has exactly two pages.
    QVERIFY2(pdfText(exporting.pdf, 3).trimmed().isEmpty(), "a third page");
    for (const QString &text : { QStringLiteral("随货同行单"), QStringLiteral("Quvo医疗器械有限公司"),
             QStringLiteral("杭州市文三路100号"), QStringLiteral("仁和诊所"), QStringLiteral("文三路9号"),
             QStringLiteral("20261212000003"), QStringLiteral("注册证号"), QStringLiteral("生产企业"),
             QStringLiteral("赣械注准1"), QStringLiteral("赣药监械生产许1号"), QStringLiteral("B001"), QStringLiteral("B018"),
             QStringLiteral("2028-12-31"), QStringLiteral("第1页/共2页") })
        QVERIFY2(first.contains(text), qPrintable(text + QStringLiteral(" not in:\n") + first));
    for (const QString &text : { QStringLiteral("仁和诊所"), QStringLiteral("B019"), QStringLiteral("B023"),
             QStringLiteral("浙械注准2"), QStringLiteral("S100"), QStringLiteral("冷藏"), QStringLiteral("沪械备1"),
             QStringLiteral("G7"), QStringLiteral("第2页/共2页"), QStringLiteral("41.00") })
        QVERIFY2(second.contains(text), qPrintable(text + QStringLiteral(" not in:\n") + second));
    // No line is printed on both pages.
    QVERIFY(!first.contains(QStringLiteral("B019")));
    QVERIFY(!second.contains(QStringLiteral("B018")));
}

void TestGspRecords::goodsNoteFromEntryPageAndDetailQuery()
{
    Records r;
    installTemplate(r.t.dir());
    DialogScript dialogs;
    SeamScope<ModalRunner> scope(&dialogs);
    PrintJobs jobs(r.t.dm(), r.global, r.prompter);
    BillEntryPage entry(r.t.dm(), r.global, r.prompter);
    QStringList printed;
    // The page hands its goods-note request to this hook, which records the number and previews it
    // with the page as parent.
    entry.setGoodsNoteAction([&](const QString &number) {
        printed << number;
        jobs.previewGoodsNote(number, &entry);
    });
    // Makes the page ready after login, with a new bill number in its header.
    entry.prepareAfterLogin();
    // A new bill is not saved: nothing to go with the goods yet.
    const QString typed = entry.header().billNumber;
    // A draft line under the number the page shows: 5 × 0.8 = 4.
    QVERIFY(r.t.exec(QStringLiteral("insert into x_djmxlsb (iid, djh, djlx, khmc, drq, spmc, xhgg, dw, ph, zl, sccj, yxrq, "
                                    "scrq, sl, dj, je) values (1000, '%1', '出库单', '仁和诊所', '2026-12-14', '注射器', '5ml', '支', "
                                    "'P001', '赣械注准1', '洪达', '2028-12-31', '2026-01-01', 5, 0.8, 4)")
                         .arg(typed)));
    // The draft line is loaded into the page and the totals are recounted.
    entry.reopenDraft();
    entry.refreshTotals();
    // While the bill is unsaved the button refuses, and the hook is never called.
    r.prompter.expectWarn(QStringLiteral("请先保存单据，再打印随货同行单！"));
    entry.findChild<QPushButton *>(QStringLiteral("btnGoodsNote"))->click();
    QVERIFY2(r.prompter.done(), qPrintable(r.prompter.report()));
    QVERIFY(printed.isEmpty());
    // Saved, the page holds the next bill, still empty: the note is the saved one's.
    BillHeader h = entry.header();
    h.party = QStringLiteral("仁和诊所");
    // The paid amount equals the line's amount of 4.
    h.paid = QStringLiteral("4");
    entry.setHeaderTexts(h);
    // str_kc is set to "N" before the save; saving an outbound bill then asks for confirmation.
    r.global.str_kc = QStringLiteral("N");
    r.prompter.expectAsk(QStringLiteral("您选择的是出库单，确认要保存吗？"), true);
    entry.saveBill();
    QVERIFY2(r.prompter.done(), qPrintable(r.prompter.report()));
    // After saving, the page holds a new, empty bill under another number.
    QVERIFY(entry.header().billNumber != typed);
    // The button prints the bill just saved, under the typed number, not the empty bill the page
    // now holds.
    entry.findChild<QPushButton *>(QStringLiteral("btnGoodsNote"))->click();
    QCOMPARE(printed, QStringList { typed });
    QCOMPARE(dialogs.seen, QStringList { QStringLiteral("PrintPreview") });
    dialogs.seen.clear();
    printed.clear();

    // The detail query's selected bill.
    DetailQueryPage detail(r.t.dm(), r.prompter, entry, jobs, [] {});
    // The one-day range picks the fixture's sale 20261211000002, which the reopen below loads.
    detail.findChild<QLineEdit *>(QStringLiteral("Edit4"))->setText(QStringLiteral("2026-12-11"));
    detail.findChild<QLineEdit *>(QStringLiteral("Edit5"))->setText(QStringLiteral("2026-12-11"));
    QVERIFY(detail.query());
    // The detail page prints its selected bill through the print jobs directly, so printed stays
    // empty.
    detail.findChild<QPushButton *>(QStringLiteral("btnGoodsNote"))->click();
    QCOMPARE(dialogs.seen, QStringList { QStringLiteral("PrintPreview") });

    // The saved bill re-opened on the entry page.
    detail.findChild<QPushButton *>(QStringLiteral("btnReopen"))->click();
    QCOMPARE(entry.header().billNumber, QStringLiteral("20261211000002"));
    // The entry page now prints that bill through its hook.
    entry.findChild<QPushButton *>(QStringLiteral("btnGoodsNote"))->click();
    QCOMPARE(printed, QStringList { QStringLiteral("20261211000002") });
    QCOMPARE(dialogs.runs(), 2);
    QVERIFY2(r.prompter.done(), qPrintable(r.prompter.report()));
}

void TestGspRecords::goodsNoteTemplateRoundTrips()
{
    const BillTemplate note = BillTemplate::load(shippedTemplate());
    QCOMPARE(note.kind, GoodsNote::templateKind);
    QCOMPARE(note.headerFields(), GoodsNote::headerFields());
    QCOMPARE(note.lineFields(), GoodsNote::lineFields());
    // A JSON round trip gives back an equal template.
    QCOMPARE(BillTemplate::fromJson(note.toJson(), QStringLiteral("shtxd.rmf")), note);
    // Every line field has its column, and the band ends before the totals box.
    QStringList columns;
    for (const BandColumn &c : note.band.columns)
        columns << c.field;
    QCOMPARE(columns, GoodsNote::lineFields());
    // The bottom of the band's last row: top + title height + rows × row height.
    const double bandEnd = note.band.top + note.band.titleHeight + note.band.rows * note.band.rowHeight;
    for (const TemplateItem &item : note.items) {
        // An item at or below the band's top must start at or after the band's end. The 0.01
        // allows for rounding.
        if (item.rect.top() >= note.band.top)
            QVERIFY2(item.rect.top() >= bandEnd - 0.01, qPrintable(item.field + item.text));
    }
    // A field of the bill templates is not one of the goods note's.
    QByteArray json = note.toJson();
    // jx belongs to the bill templates, and loading must reject it. The swap only happens if
    // toJson writes a field with exactly this spacing.
    json.replace("\"field\": \"ccyq\"", "\"field\": \"jx\"");
    QVERIFY_THROWS_EXCEPTION(TemplateError, BillTemplate::fromJson(json, QStringLiteral("shtxd.rmf")));
    // The designer's made-up note fills every field.
    const QList<PrintSheet> sample = GoodsNote::sample(note.band.rows);
    QCOMPARE(sample.size(), 1);
    for (const QString &field : GoodsNote::headerFields())
        QVERIFY2(!sample.first().header.value(field).isEmpty(), qPrintable(field));
    BillRenderer renderer(note, sample);
    QCOMPARE(renderer.pageCount(), 1);
}

void TestGspRecords::olderFileUpgraded()
{
    // Only the file database is upgraded here.
    if (TestDatabase::onServer())
        QSKIP("a file: the server's upgrade is in test_postgres");
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("vidOzer.mdb"));
    // The fixture is copied so that opening it never alters the original.
    QVERIFY(QFile::copy(QStringLiteral(QUVO_SOURCE_DIR "/tests/fixtures/version0.mdb"), file));
    // Makes the copy readable and writable by its owner, whatever permissions it was copied with.
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    TDemoDM dm(file);
    // reopen must succeed on the older file; stateMessage explains a failure.
    QVERIFY2(dm.reopen(), qPrintable(dm.stateMessage()));
    dm.setOperator(QStringLiteral("005"), QStringLiteral("系统管理员"));
    // The file's first line by iid. Its bill type chooses which record to open.
    SqlStatement bill = dm.statement(QStringLiteral("select djh, djlx, spmc from x_djmxb order by iid"));
    QSqlQuery &q = bill.exec();
    QVERIFY(q.next());
    const QString number = q.value(0).toString();
    const Kind kind = q.value(1).toString() == QStringLiteral("入库单") ? Kind::Purchase : Kind::Sales;
    const QString product = q.value(2).toString();
    // The bill of the older file is in its record and has its goods note.
    NamedQuery list(QStringLiteral("qrecord"));
    list.setConnectionName(TDemoDM::kConnectionName);
    // An empty filter keeps every line of that kind, and this line must come first.
    GspRecords::open(dm, list, kind, {});
    QVERIFY(list.count() >= 1);
    QCOMPARE(list.text(0, QStringLiteral("djh")), number);
    QCOMPARE(list.text(0, QStringLiteral("spmc")), product);
    TGlobal global(ProgramPaths::iniFile());
    // The same bill's goods note, at 18 lines a sheet, must carry its number and product.
    const QList<PrintSheet> sheets = GoodsNote::sheets(dm, global, number, 18);
    QCOMPARE(sheets.first().header.value(QStringLiteral("djh")), number);
    QCOMPARE(sheets.first().lines.first().value(QStringLiteral("spmc")), product);
    list.close();
}

void TestGspRecords::qualityMenuMadeOnce()
{
    Records r;
    TFormmain frame(r.global, r.t.dm(), r.prompter);
    // The frame must build the menu with this title and object name.
    QMenu *menu = frame.qualityMenu();
    QCOMPARE(menu->title(), QStringLiteral("质量管理(&Q)"));
    QCOMPARE(menu->objectName(), QStringLiteral("menuQuality"));
    // Every part of the program that adds its entries finds the same menu.
    QCOMPARE(frame.qualityMenu(), menu);
    // The menu bar holds a single action, so the second call made no second menu.
    QCOMPARE(frame.menuBar()->actions().size(), 1);
}

// The pictures of the guide, when QUVO_SHOTS names a folder.
void TestGspRecords::screenshots()
{
    // Pictures go to this folder. Without it the test skips, so normal runs never write files.
    const QString dir = qEnvironmentVariable("QUVO_SHOTS");
    if (dir.isEmpty())
        QSKIP("QUVO_SHOTS not set");
    Records r;
    for (const Kind kind : { Kind::Purchase, Kind::Sales }) {
        GspRecordWindow window(r.t.dm(), r.prompter, kind);
        window.findChild<QLineEdit *>(QStringLiteral("edFrom"))->setText(QStringLiteral("2026-12-01"));
        window.findChild<QLineEdit *>(QStringLiteral("edTo"))->setText(QStringLiteral("2026-12-31"));
        window.findChild<QPushButton *>(QStringLiteral("btnQuery"))->click();
        // A fixed size gives the same pictures on every run.
        window.resize(1366, 738);
        window.show();
        QVERIFY(window.grab().save(
            QDir(dir).filePath(kind == Kind::Purchase ? QStringLiteral("purchase-record.png") : QStringLiteral("sales-record.png"))));
    }
    // A second line, 40 injectors, joins the sale 20261211000002 so the goods-note picture shows
    // two lines.
    r.line("20261211000002", "出库单", "2026-12-11", "协和医院", "xhyy", "010-6666", "帅府园1号", "注射器", "zsq", "5ml", "P001",
        "赣械注准1", "洪达", "2026-01-01", "2028-12-31", 40, 0.8);
    // Renders the shipped template with the sheets that sale gives at 18 lines a sheet.
    BillRenderer note(BillTemplate::load(shippedTemplate()),
        GoodsNote::sheets(r.t.dm(), r.global, QStringLiteral("20261211000002"), 18));
    QVERIFY(note.pageImage(0, 110).save(QDir(dir).filePath(QStringLiteral("goods-note.png"))));
    BillEntryPage entry(r.t.dm(), r.global, r.prompter);
    entry.prepareAfterLogin();
    entry.resize(1366, 700);
    entry.show();
    QVERIFY(entry.grab().save(QDir(dir).filePath(QStringLiteral("entry-goods-note.png"))));
    PrintJobs jobs(r.t.dm(), r.global, r.prompter);
    DetailQueryPage detail(r.t.dm(), r.prompter, entry, jobs, [] {});
    // Only a start date is set, taking in the fixture's December bills.
    detail.findChild<QLineEdit *>(QStringLiteral("Edit4"))->setText(QStringLiteral("2026-12-01"));
    QVERIFY(detail.query());
    detail.resize(1366, 700);
    detail.show();
    QVERIFY(detail.grab().save(QDir(dir).filePath(QStringLiteral("detail-goods-note.png"))));
}

void TestGspRecords::voidBillStaysOnTheRecord()
{
    // A sale saved, then deleted with the records on: voided, it stays on
    // every record naming its customer, marked 作废, and counts in no total.
    Records r;
    r.t.dm().setOperator(QStringLiteral("005"), QStringLiteral("系统管理员"));
    // str_kc "N" as in the entry-page test, so the save below goes through.
    r.global.str_kc = QStringLiteral("N");
    const QString sale = QStringLiteral("20261214000001");
    // No address or phone is given, so the voided row later shows those cells empty.
    QVERIFY(r.t.exec(QStringLiteral("insert into x_djmxlsb (iid, djh, djlx, khmc, khzjh, drq, spmc, xhgg, dw, ph, zl, sccj, yxrq, "
                                    "scrq, sl, dj, je) values (1000, '%1', '出库单', '仁和诊所', 'rhzs', '2026-12-14', '注射器', '5ml', '支', "
                                    "'P001', '赣械注准1', '洪达', '2028-12-31', '2026-01-01', 5, 0.8, 4)")
                         .arg(sale)));
    SavedBills bills(r.t.dm(), r.global, r.prompter);
    // The header is built from the draft's first line.
    BillHeader h = BillHeader::fromLine(r.t.dm().statement(QStringLiteral("select * from x_djmxlsb")).records().first());
    h.paid = QStringLiteral("4");
    h.handler = QStringLiteral("张三");
    r.prompter.expectAsk(QStringLiteral("您选择的是出库单，确认要保存吗？"), true);
    // save asks this question first. report() explains a failure.
    QVERIFY2(bills.save(h), qPrintable(r.prompter.report()));
    // With strgspjl "Y" the records are on, and deleting a bill voids it.
    r.global.strgspjl = QStringLiteral("Y");
    // Answers the deletion's reason prompt with a fixed reason instead of a dialog.
    bills.setReasonAsker([](const QString &, bool) { return std::optional<QString>(QStringLiteral("开错客户")); });
    // Loads the saved sale back into the draft, which deleteBill acts on.
    bills.copyToDraft(sale);
    r.prompter.expectAsk(QStringLiteral("您选择的是出库单,确定要删除整张单据吗？"), true);
    QVERIFY(bills.deleteBill(true));
    QVERIFY2(r.prompter.done(), qPrintable(r.prompter.report()));

    // The sales record.
    NamedQuery list(QStringLiteral("qrecord"));
    list.setConnectionName(TDemoDM::kConnectionName);
    GspRecords::open(r.t.dm(), list, Kind::Sales, {});
    // The voided sale follows the two fixture sales with its own figures, empty address and phone,
    // and 作废 in the last cell.
    QCOMPARE(rowsOf(list, Kind::Sales),
        kInjectorOut + QLatin1Char(';') + kInfusionOut + QLatin1Char(';')
            + QStringLiteral("2026-12-14/%1/注射器/5ml/赣械注准1/洪达/P001/2026-01-01/2028-12-31/支/5/0.8/4/仁和诊所///作废").arg(sale));
    SqlStatement sums = GspRecords::sums(r.t.dm(), Kind::Sales, {});
    // The quantity sums to 30 + 20 = 50; the voided 5 pieces are not counted.
    QCOMPARE(sums.records().first().value(0).toDouble(), 50.0);

    // The detail query: shown, only to look at.
    DialogScript dialogs;
    SeamScope<ModalRunner> scope(&dialogs);
    PrintJobs jobs(r.t.dm(), r.global, r.prompter);
    BillEntryPage entry(r.t.dm(), r.global, r.prompter);
    DetailQueryPage detail(r.t.dm(), r.prompter, entry, jobs, [] {});
    // 12-10 to 12-14 takes in both fixture sales and the voided one.
    detail.findChild<QLineEdit *>(QStringLiteral("Edit4"))->setText(QStringLiteral("2026-12-10"));
    detail.findChild<QLineEdit *>(QStringLiteral("Edit5"))->setText(QStringLiteral("2026-12-14"));
    QVERIFY(detail.query());
    // The detail query fills the data module's qdjcx.
    NamedQuery &found = *r.t.dm().qdjcx;
    QCOMPARE(found.count(), 3);
    QStringList marks;
    for (int row = 0; row < found.count(); ++row)
        marks << found.value(row, QStringLiteral("djh")).toString() + QLatin1Char(' ') + found.value(row, QStringLiteral("khmc")).toString()
                + QLatin1Char(' ') + found.value(row, QStringLiteral("zt")).toString();
    // Sorted by bill number, so the query's own order does not matter.
    marks.sort();
    QCOMPARE(marks, (QStringList { QStringLiteral("20261210000001 仁和诊所 "), QStringLiteral("20261211000002 协和医院 "),
                        QStringLiteral("%1 仁和诊所 作废").arg(sale) }));
    // The detail total is 50 as well, without the voided sale.
    QCOMPARE(detail.findChild<QLabel *>(QStringLiteral("lblTotalQuantity"))->text(), QStringLiteral("50"));
    auto *grid = detail.findChild<QTableView *>(QStringLiteral("DBGrid1"));
    // Selects the voided row so that reopen acts on it.
    for (int row = 0; row < found.count(); ++row) {
        if (found.value(row, QStringLiteral("zt")).toString() == QStringLiteral("作废"))
            grid->selectRow(row);
    }
    // A voided bill cannot be loaded for editing.
    r.prompter.expectWarn(QStringLiteral("单据%1已作废，只能查看。").arg(sale));
    detail.findChild<QPushButton *>(QStringLiteral("btnReopen"))->click();
    QVERIFY2(r.prompter.done(), qPrintable(r.prompter.report()));

    // The batch trace and the recall's customers.
    BatchTraceDialog trace(r.t.dm(), r.prompter, { QStringLiteral("P001"), QStringLiteral("注射器"), QStringLiteral("5ml") });
    NamedQuery &traced = *r.t.dm().qphzs;
    QStringList tracedRows;
    for (int row = 0; row < traced.count(); ++row)
        tracedRows << traced.value(row, QStringLiteral("djh")).toString() + QLatin1Char(' ')
                + traced.value(row, QStringLiteral("khmc")).toString() + QLatin1Char(' ') + traced.value(row, QStringLiteral("zt")).toString();
    // The inbound line, the sale, then the voided sale with its mark.
    QCOMPARE(tracedRows, (QStringList { QStringLiteral("20261201000001 洪达医疗 "), QStringLiteral("20261210000001 仁和诊所 "),
                             QStringLiteral("%1 仁和诊所 作废").arg(sale) }));
    NamedQuery customers(QStringLiteral("qcustomers"));
    customers.setConnectionName(TDemoDM::kConnectionName);
    // The customers who received this product, specification and batch.
    Recall::openCustomers(customers, { QStringLiteral("注射器"), QStringLiteral("5ml"), QStringLiteral("P001") }, 0);
    // Both sales of P001 are listed; the second is the voided one, still marked.
    QCOMPARE(customers.count(), 2);
    QCOMPARE(customers.value(1, QStringLiteral("djh")).toString(), sale);
    QCOMPARE(customers.value(1, QStringLiteral("khmc")).toString(), QStringLiteral("仁和诊所"));
    QCOMPARE(customers.value(1, QStringLiteral("zt")).toString(), QStringLiteral("作废"));
}

QTEST_MAIN(TestGspRecords)
#include "test_gsprecords.moc"
