// Printing: sheets, print tables, capital numerals, templates and rendering.
#include "billentrypage.h"
#include "billrenderer.h"
#include "seams.h"
#include "billtemplate.h"
#include "capitalnumerals.h"
#include "errors.h"
#include "printdata.h"
#include "printjobs.h"
#include "programpaths.h"
#include "scriptedprompter.h"
#include "seamscope.h"
#include "testdoubles.h"
#include "tdemodm.h"
#include "testdatabase.h"
#include "textconv.h"
#include "windowfit.h"
#include "tglobal.h"

#include <QAction>
#include <QPageRanges>
#include <QPrintDialog>
#include <QPrinter>
#include <QDialog>
#include <QImage>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QtTest>

namespace {

struct PrintFixture {
    TestDatabase t;
    TGlobal global { ProgramPaths::iniFile() };
    ScriptedPrompter prompter;

    // The lines below go into the draft past the entry's stock check.
    PrintFixture() { global.str_kc = QStringLiteral("N"); }

    // `count` draft (or saved) lines of bill B, line n named 商品n: n at 1.5, amount n × 1.5.
    void lines(int count, const char *table = "x_djmxlsb", const QString &djh = QStringLiteral("20261213000007"))
    {
        for (int n = 1; n <= count; ++n) {
            t.dm()
                .statement(QStringLiteral("insert into %1 (djh, khmc, khdh, khdz, drq, jsr, spmc, spzjh, xhgg, dw, dj, sl, je, "
                                          "ylk, ywy, sccj, ph, zl, yxrq, scrq, sgdh, djlx) values (:djh, '仁和诊所', '123', '文三路', "
                                          "'2026-12-13', '张三', :spmc, 'sp', '5ml', '支', 1.5, :sl, :je, '常温', '李四', '稳健', "
                                          "'P1', '国械', '2028-01-01', '2026-01-01', 'SG9', '出库单')")
                               .arg(QLatin1String(table)))
                .bind(QStringLiteral("djh"), djh)
                .bind(QStringLiteral("spmc"), QStringLiteral("商品%1").arg(n))
                .bind(QStringLiteral("sl"), n * 1.0)
                .bind(QStringLiteral("je"), n * 1.5)
                .run();
        }
    }
    QString column(const QString &sql) { return t.joined(QStringLiteral("select x from (%1) as rows_").arg(sql), QStringLiteral("/"), QStringLiteral(",")); }
};

QString pdfText(const QString &pdf, int page)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), { QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                              QString::number(page), QStringLiteral("-layout"), pdf, QStringLiteral("-") });
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

int pdfPages(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), { pdf });
    p.waitForFinished(30000);
    for (const QString &line : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("Pages:")))
            return line.mid(6).trimmed().toInt();
    }
    return -1;
}

QString shippedTemplate(const char *name)
{
    return QStringLiteral(QUVO_SOURCE_DIR "/printing/templates/") + QLatin1String(name);
}

void installTemplates(const QString &dir)
{
    QDir(dir).mkpath(QStringLiteral("report"));
    for (const char *name : { "sdg.rmf", "sdgr.rmf", "sdg3.rmf", "sdgr3.rmf", "sdgk.rmf", "sdgrk.rmf" })
        QFile::copy(shippedTemplate(name), QDir(dir).filePath(QStringLiteral("report/") + QLatin1String(name)));
}

// An entry page whose print after saving goes through `jobs`, with `count`
// draft lines of its next bill, a party and a paid amount: ready to save.
struct SavingPage {
    BillEntryPage page;
    QString djh;
    SavingPage(PrintFixture &f, PrintJobs &jobs, int count)
        : page(f.t.dm(), f.global, f.prompter)
    {
        page.setPrintAfterSaveAction(
            [&](const BillHeader &header, const DraftBill::Totals &shown) { return jobs.printDraft(header, shown, &page); });
        page.prepareAfterLogin();
        djh = page.header().billNumber;
        f.lines(count, "x_djmxlsb", djh);
        page.reopenDraft();
        page.refreshTotals();
        BillHeader h = page.header();
        h.party = QStringLiteral("仁和诊所");
        h.paid = QStringLiteral("1");
        page.setHeaderTexts(h);
        f.global.strdyf = QStringLiteral("Y");
    }
};

// A print dialog answered as the user would: `setup` on its printer, then 打印.
std::function<void(QDialog &)> printWith(std::function<void(QPrinter &)> setup)
{
    return [setup](QDialog &dialog) {
        setup(*static_cast<QPrintDialog &>(dialog).printer());
        dialog.setResult(QDialog::Accepted);
    };
}

} // namespace

class TestPrinting : public QObject {
    Q_OBJECT

private slots:
    void longTextStaysReadable_data();
    void longTextStaysReadable();
    void capitals_data();
    void capitals();
    void centsAgreeWithCapitals_data();
    void centsAgreeWithCapitals();
    void capitalsPastTheirUnits();
    void titles_data();
    void titles();
    void templateChoice_data();
    void templateChoice();
    void twelveLinesByFive();
    void sheetsInTextOrder();
    void notAnIntegerLinesPerSheet();
    void draftPrintTables();
    void savedBillPrintTables();
    void shippedTemplatesLoad();
    void brokenTemplatesAreNamed_data();
    void brokenTemplatesAreNamed();
    void templateRoundTrip();
    void rendersSheetsOnPages();
    void missingTemplate();
    void previewJob();
    void printAfterSave();
    void previewOfTheBillJustSaved();
    void windowsFitTheScreen_data();
    void windowsFitTheScreen();
    void previewExportsPages();
    void printRangeAndCopies();
    void printRangeAfterSave();
    void printerFailureIsSaid();
    void sheetsNeverOverlap();
};

void TestPrinting::capitals_data()
{
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("text");
    const std::pair<double, const char *> rows[] = { { 1005, "壹仟零伍元整" }, { 1050, "壹仟零伍拾元整" },
        { 100500, "壹拾万零伍佰元整" }, { 15000, "壹万伍仟元整" }, { 100000000, "壹亿元整" },
        { 12.34, "壹拾贰元叁角肆分" }, { 12.3, "壹拾贰元叁角整" }, { 12.04, "壹拾贰元零肆分" }, { 10.5, "壹拾元伍角整" },
        { 101.01, "壹佰零壹元零壹分" }, { 1234567.89, "壹佰贰拾叁万肆仟伍佰陆拾柒元捌角玖分" }, { 0.5, "元伍角整" },
        { 0, "元整" }, { -25, "负贰拾伍元整" }, { -80, "负捌拾元整" }, { 3.5, "叁元伍角整" },
        { 100050000, "壹亿零伍万元整" },
        // Ten and more integer digits keep their 亿.
        { 1000000000, "壹拾亿元整" }, { 12000000000.0, "壹佰贰拾亿元整" }, { 1200000005, "壹拾贰亿零伍元整" },
        { 10000000000000.0, "壹拾万亿元整" },
        // Rounded to whole 分 first, half away from zero on the decimal text.
        { 2.005, "贰元零壹分" }, { 1.236, "壹元贰角肆分" }, { 1.004, "壹元整" } };
    for (const auto &[amount, text] : rows)
        QTest::newRow(text) << amount << QString::fromUtf8(text);
}

void TestPrinting::capitals()
{
    QFETCH(double, amount);
    QFETCH(QString, text);
    QCOMPARE(CapitalNumerals::amount(amount), text);
}

void TestPrinting::centsAgreeWithCapitals_data()
{
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("cents");
    QTest::addColumn<QString>("capital");
    const std::tuple<double, const char *, const char *> rows[] = { { 0.005, "0.01", "元零壹分" },
        { 0.015, "0.02", "元零贰分" }, { 0.025, "0.03", "元零叁分" }, { 1.005, "1.01", "壹元零壹分" },
        { 2.675, "2.68", "贰元陆角捌分" }, { -0.015, "-0.02", "负元零贰分" }, { -0.004, "0.00", "元整" },
        { 999.995, "1000.00", "壹仟元整" }, { 0, "0.00", "元整" }, { 12.3, "12.30", "壹拾贰元叁角整" },
        { 1234567890123.455, "1234567890123.46", "壹万贰仟叁佰肆拾伍亿陆仟柒佰捌拾玖万零壹佰贰拾叁元肆角陆分" } };
    for (const auto &[amount, cents, capital] : rows)
        QTest::newRow(cents) << amount << QString::fromUtf8(cents) << QString::fromUtf8(capital);
}

void TestPrinting::centsAgreeWithCapitals()
{
    QFETCH(double, amount);
    QFETCH(QString, cents);
    QFETCH(QString, capital);
    QCOMPARE(TextConv::centsText(amount), cents);
    QCOMPARE(CapitalNumerals::amount(amount), capital);
    // A printed line and the printed total show the same rounded figure as their capitals.
    PrintFixture f;
    f.lines(1, "x_djmxb");
    f.t.exec(QStringLiteral("update x_djmxb set je = %1").arg(amount, 0, 'g', 17));
    PrintData::numberSaved(f.t.dm(), 5, QStringLiteral("20261213000007"));
    PrintData::fillFromSaved(f.t.dm(), f.global, QStringLiteral("20261213000007"), true);
    QCOMPARE(f.t.joined(QStringLiteral("select je, jedx from tb_mxb")), cents + QLatin1Char('/') + capital);
    QCOMPARE(f.t.joined(QStringLiteral("select zje, jedx from tb_khb")), cents + QLatin1Char('/') + capital);
}

void TestPrinting::capitalsPastTheirUnits()
{
    QCOMPARE(CapitalNumerals::amount(1234567890123456.0), QStringLiteral("壹仟贰佰叁拾肆万伍仟陆佰柒拾捌亿玖仟零壹拾贰万叁仟肆佰伍拾陆元整"));
    QVERIFY_THROWS_EXCEPTION(ConversionError, CapitalNumerals::amount(1e16));
    QVERIFY_THROWS_EXCEPTION(ConversionError, CapitalNumerals::amount(-3e17));
    // A bill with such a total is refused with the reason, not printed with a NUL in its text.
    PrintFixture f;
    installTemplates(f.t.dir());
    f.lines(1, "x_djmxb");
    f.t.exec(QStringLiteral("update x_djmxb set je = 1e16"));
    DialogScript dialogs;
    SeamScope<ModalRunner> dialogsScope(&dialogs);
    f.prompter.expectWarn(QStringLiteral("金额10000000000000000太大，不能写成大写金额（最多16位整数）"));
    PrintJobs(f.t.dm(), f.global, f.prompter).reprint(QStringLiteral("20261213000007"), QStringLiteral("出库单"));
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
    QVERIFY(dialogs.seen.isEmpty());
}

void TestPrinting::titles_data()
{
    QTest::addColumn<bool>("outbound");
    QTest::addColumn<double>("total");
    QTest::addColumn<QString>("title");
    QTest::newRow("sale") << true << 10.0 << "康健销售单";
    QTest::newRow("sale return") << true << -80.0 << "康健销售退货单";
    QTest::newRow("inbound zero") << false << 0.0 << "康健入库单";
    QTest::newRow("inbound return") << false << -0.01 << "康健入库退货单";
}

void TestPrinting::titles()
{
    QFETCH(bool, outbound);
    QFETCH(double, total);
    QFETCH(QString, title);
    QCOMPARE(PrintData::billTitle(QStringLiteral("康健"), outbound, total), title);
}

void TestPrinting::templateChoice_data()
{
    QTest::addColumn<QString>("stra2");
    QTest::addColumn<bool>("outbound");
    QTest::addColumn<QString>("file");
    QTest::newRow("三等份 out") << "Y" << true << "report/sdg.rmf";
    QTest::newRow("三等份 in") << "Y" << false << "report/sdgr.rmf";
    QTest::newRow("二等份 in") << "N" << false << "report/sdgr3.rmf";
    QTest::newRow("other out") << "y" << true << "report/sdg3.rmf";
    QTest::newRow("三行 out") << "k" << true << "report/sdgk.rmf";
    QTest::newRow("三行 in") << "k" << false << "report/sdgrk.rmf";
}

void TestPrinting::templateChoice()
{
    QFETCH(QString, stra2);
    QFETCH(bool, outbound);
    QFETCH(QString, file);
    QCOMPARE(PrintData::templateFile(stra2, outbound), file);
}

void TestPrinting::twelveLinesByFive()
{
    PrintFixture f;
    f.lines(12);
    PrintData::numberDraft(f.t.dm(), PrintData::linesPerSheet(f.global));
    QCOMPARE(f.column(QStringLiteral("select substr(zdjh, 16) as x from x_djmxlsb order by iid")),
        QStringLiteral("1,1,1,1,1,2,2,2,2,2,3,3"));
    f.global.strdyhs = QStringLiteral("6");
    PrintData::numberDraft(f.t.dm(), PrintData::linesPerSheet(f.global));
    QCOMPARE(f.column(QStringLiteral("select substr(zdjh, 16) as x from x_djmxlsb order by iid")),
        QStringLiteral("1,1,1,1,1,1,2,2,2,2,2,2"));
    QCOMPARE(f.t.scalar(QStringLiteral("select zdjh from x_djmxlsb order by iid limit 1")), QStringLiteral("20261213000007_1"));
}

void TestPrinting::sheetsInTextOrder()
{
    PrintFixture f;
    f.lines(11);
    f.global.strdyhs = QStringLiteral("1");
    PrintData::numberDraft(f.t.dm(), PrintData::linesPerSheet(f.global));
    PrintData::fillFromDraft(f.t.dm(), f.global, { true, QStringLiteral("99"), QStringLiteral("66"), {}, {}, {}, {} });
    QStringList order;
    for (const PrintSheet &sheet : PrintData::readSheets(f.t.dm()))
        order << sheet.header.value(QStringLiteral("zdjh")).mid(15);
    QCOMPARE(order.join(QLatin1Char(',')), QStringLiteral("1,10,11,2,3,4,5,6,7,8,9"));
}

void TestPrinting::notAnIntegerLinesPerSheet()
{
    PrintFixture f;
    f.lines(2);
    f.global.strdyhs = QStringLiteral("five");
    QVERIFY_THROWS_EXCEPTION(ConversionError, PrintData::numberDraft(f.t.dm(), PrintData::linesPerSheet(f.global)));
}

void TestPrinting::draftPrintTables()
{
    PrintFixture f;
    f.global.str_gsmc = QStringLiteral("康健医疗");
    f.lines(12);
    PrintData::numberDraft(f.t.dm(), PrintData::linesPerSheet(f.global));
    PrintData::fillFromDraft(f.t.dm(), f.global,
        { true, QStringLiteral("117"), QStringLiteral("78"), QStringLiteral("阴凉"), QStringLiteral("王五"),
            QStringLiteral("加急"), QStringLiteral("SG-1") });
    QCOMPARE(f.t.scalar(QStringLiteral("select count(*) from tb_khb")), QStringLiteral("3"));
    QCOMPARE(f.t.joined(QStringLiteral("select gsmc, zje, zsl, jedx, ylk, ywy, bz, sgdh, khmc, drq, gsdh from tb_khb limit 1"),
                 QStringLiteral("|")),
        QStringLiteral("康健医疗销售单|117.00|78|壹佰壹拾柒元整|阴凉|王五|加急|SG-1|仁和诊所|2026-12-13|") + f.global.str_gsdh);
    QCOMPARE(f.t.scalar(QStringLiteral("select count(distinct zje || jedx) from tb_khb")), QStringLiteral("1"));
    QCOMPARE(f.column(QStringLiteral("select ixh as x from tb_mxb order by ixh")), QStringLiteral("1,2,3,4,5,6,7,8,9,10,11,12"));
    QCOMPARE(f.t.joined(QStringLiteral("select dj, sl, je, jedx, khzjh, spzjh, zdjh, ixh from tb_mxb where ixh=7"), QStringLiteral("|")),
        QStringLiteral("1.50|7|10.50|壹拾元伍角整||sp|20261213000007_2|7"));
    if (!TestDatabase::onServer()) // a server's columns have their types
        QCOMPARE(f.t.scalar(QStringLiteral("select typeof(ixh) from tb_mxb where ixh=7")), QStringLiteral("integer"));
    // An empty displayed total reads as 0.
    PrintData::fillFromDraft(f.t.dm(), f.global, { false, QString(), QStringLiteral("78"), {}, {}, {}, {} });
    QCOMPARE(f.t.joined(QStringLiteral("select gsmc, zje, jedx from tb_khb limit 1"), QStringLiteral("|")),
        QStringLiteral("康健医疗入库单|0.00|元整"));
}

void TestPrinting::savedBillPrintTables()
{
    PrintFixture f;
    f.lines(6, "x_djmxb");
    f.lines(2, "x_djmxb", QStringLiteral("20261213000008"));
    f.t.exec(QStringLiteral("insert into x_djhzb (djh, ylk, ywy, bz) values ('20261213000007', '冷冻', '赵六', '注意')"));
    f.t.exec(QStringLiteral("update x_djmxb set je=-je where djh='20261213000007'"));
    PrintData::numberSaved(f.t.dm(), PrintData::linesPerSheet(f.global), QStringLiteral("20261213000007"));
    PrintData::fillFromSaved(f.t.dm(), f.global, QStringLiteral("20261213000007"), true);
    QCOMPARE(f.column(QStringLiteral("select substr(zdjh, 16) as x from x_djmxb where djh='20261213000007' order by iid")),
        QStringLiteral("1,1,1,1,1,2"));
    QCOMPARE(f.t.scalar(QStringLiteral("select count(*) from x_djmxb where zdjh <> ''")), QStringLiteral("6"));
    QCOMPARE(f.column(QStringLiteral("select gsmc || '|' || zje || '|' || zsl || '|' || jedx || '|' || ylk || '|' || ywy || '|' || bz "
                                     "|| '|' || sgdh as x from tb_khb")),
        QStringLiteral("Quvo软件销售退货单|-31.50|21|负叁拾壹元伍角整|冷冻|赵六|注意|SG9,"
                       "Quvo软件销售退货单|-31.50|21|负叁拾壹元伍角整|冷冻|赵六|注意|SG9"));
    QCOMPARE(f.t.scalar(QStringLiteral("select count(*) from tb_mxb")), QStringLiteral("6"));
}

void TestPrinting::shippedTemplatesLoad()
{
    for (const char *name : { "sdg.rmf", "sdgr.rmf", "sdg3.rmf", "sdgr3.rmf", "sdgk.rmf", "sdgrk.rmf" }) {
        const BillTemplate t = BillTemplate::load(shippedTemplate(name));
        QVERIFY2(t.band.columns.size() == 11, name);
        QVERIFY(t.sheetHeight * t.sheetsPerPage <= t.paper.height());
        // Every line of a sheet fits above the sheet's end.
        QVERIFY(t.band.top + t.band.titleHeight + t.band.rows * t.band.rowHeight < t.sheetHeight);
    }
    QCOMPARE(BillTemplate::load(shippedTemplate("sdg.rmf")).band.rows, 5);
    QCOMPARE(BillTemplate::load(shippedTemplate("sdg3.rmf")).band.rows, 7);
    QCOMPARE(BillTemplate::load(shippedTemplate("sdgk.rmf")).paper, QSizeF(210, 297));
    // The statement of account prints its own fields; a bill's field is refused there and the other way round.
    BillTemplate statement = BillTemplate::load(shippedTemplate("dzd.rmf"));
    QCOMPARE(statement.kind, QStringLiteral("statement"));
    QVERIFY(statement.band.top + statement.band.titleHeight + statement.band.rows * statement.band.rowHeight
        < statement.sheetHeight);
    QCOMPARE(BillTemplate::fromJson(statement.toJson(), QStringLiteral("dzd.rmf")), statement);
    statement.band.columns[0].field = QStringLiteral("spmc");
    QVERIFY_THROWS_EXCEPTION(TemplateError, BillTemplate::fromJson(statement.toJson(), QStringLiteral("dzd.rmf")));
    statement.kind.clear();
    QVERIFY_THROWS_EXCEPTION(TemplateError, BillTemplate::fromJson(statement.toJson(), QStringLiteral("dzd.rmf")));
}

void TestPrinting::brokenTemplatesAreNamed_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("fault");
    QTest::newRow("not json") << QByteArray("{ nope") << "格式不对";
    QTest::newRow("other format") << QByteArray("{\"format\":\"x\"}") << "不是 Quvo 单据模板";
    QByteArray good = BillTemplate::load(shippedTemplate("sdg.rmf")).toJson();
    QTest::newRow("unknown sheet field") << QByteArray(good).replace("\"field\": \"khmc\"", "\"field\": \"nosuch\"")
                                         << "字段“nosuch”在打印表 tb_khb 中没有";
    QTest::newRow("unknown line field") << QByteArray(good).replace("\"field\": \"spmc\"", "\"field\": \"price\"")
                                        << "字段“price”在打印表 tb_mxb 中没有";
    QTest::newRow("sheets too tall") << QByteArray(good).replace("\"perPage\": 3", "\"perPage\": 4") << "放不进";
    QTest::newRow("bad alignment") << QByteArray(good).replace("\"align\": \"center\"", "\"align\": \"middle\"") << "对齐方式";
    QTest::newRow("text as number") << QByteArray(good).replace("\"rows\": 5", "\"rows\": \"five\"") << "应该是数字";
}

void TestPrinting::brokenTemplatesAreNamed()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, fault);
    try {
        BillTemplate::fromJson(json, QStringLiteral("/x/report/sdg.rmf"));
        QFAIL("accepted");
    } catch (const TemplateError &e) {
        QVERIFY2(e.message().startsWith(QStringLiteral("报表模板文件“sdg.rmf”有错误：")), qPrintable(e.message()));
        QVERIFY2(e.message().contains(fault), qPrintable(e.message()));
    }
}

void TestPrinting::templateRoundTrip()
{
    QTemporaryDir dir;
    BillTemplate t = BillTemplate::load(shippedTemplate("sdgr3.rmf"));
    t.items[0].rect.moveTopLeft(QPointF(12.5, 4.25));
    t.items[0].font = TemplateFont { QStringLiteral("Noto Serif"), 18.5, false, true };
    t.items[1].align = Qt::AlignRight | Qt::AlignVCenter;
    t.items[1].frame = true;
    t.items.append({ TemplateItem::Line, QRectF(QPointF(8, 50), QPointF(200, 50)), {}, {}, {}, Qt::AlignLeft | Qt::AlignVCenter, false, 0.5 });
    t.band.columns.append({ QStringLiteral("jedx"), QStringLiteral("大写"), 200, 30, Qt::AlignHCenter | Qt::AlignVCenter });
    t.paper = QSizeF(241, 300);
    t.sheetHeight = 150;
    const QString file = dir.filePath(QStringLiteral("t.rmf"));
    t.save(file);
    QCOMPARE(BillTemplate::load(file), t);
    // Found by fuzzing: an alignment given for a box was kept on reading but not
    // written, so a saved template read back differently.
    const QByteArray box = "{ \"format\":\"quvo-bill-template\",\"paper\":{\"width\":41,\"height\":28},\"sheet\":{"
                           "\"height\":3},\"items\":[{\"type\":\"box\",\"x\": 0,\"y\": 5, \"w\":2, \"h\":6,"
                           "\"align\":\"right\",\"font\":{\"size\":30}}],\"band\":{\"top\":0,\"rowHeight\":5,\"rows\":5}}";
    const BillTemplate read = BillTemplate::fromJson(box, QStringLiteral("box.rmf"));
    QCOMPARE(BillTemplate::fromJson(read.toJson(), QStringLiteral("box.rmf")), read);
}

void TestPrinting::rendersSheetsOnPages()
{
    PrintFixture f;
    f.global.strdyhs = QStringLiteral("7");
    f.lines(17); // sheets of 7, 7 and 3 lines
    PrintData::numberDraft(f.t.dm(), PrintData::linesPerSheet(f.global));
    PrintData::fillFromDraft(f.t.dm(), f.global, { true, QStringLiteral("229.5"), QStringLiteral("153"), {}, {}, {}, {} });
    BillRenderer renderer(BillTemplate::load(shippedTemplate("sdg3.rmf")), PrintData::readSheets(f.t.dm()));
    QCOMPARE(renderer.pageCount(), 2);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("bill.pdf"));
    QVERIFY(renderer.writePdf(pdf));
    QCOMPARE(pdfPages(pdf), 2);
    const QString first = pdfText(pdf, 1);
    const QString second = pdfText(pdf, 2);
    QVERIFY2(first.contains(QStringLiteral("Quvo软件销售单")), qPrintable(first));
    QVERIFY(first.contains(QStringLiteral("贰佰贰拾玖元伍角整")));
    for (int n = 1; n <= 17; ++n) {
        const QString name = QStringLiteral("商品%1 ").arg(n);
        QVERIFY2((n <= 14 ? first : second).contains(name), qPrintable(name));
        QVERIFY2(!(n <= 14 ? second : first).contains(name), qPrintable(name));
    }
    // Sheet 1 above sheet 2 on the first page.
    QVERIFY(first.indexOf(QStringLiteral("商品7 ")) < first.indexOf(QStringLiteral("商品8 ")));
    QVERIFY(renderer.writeImages(dir.filePath(QStringLiteral("bill.png")), 60));
    QVERIFY(QFile::exists(dir.filePath(QStringLiteral("bill_2.png"))));
    if (const QString shots = qEnvironmentVariable("QUVO_SHOTS"); !shots.isEmpty()) {
        for (const char *name : { "sdg.rmf", "sdgr.rmf", "sdg3.rmf", "sdgr3.rmf", "sdgk.rmf", "sdgrk.rmf" }) {
            const BillTemplate t = BillTemplate::load(shippedTemplate(name));
            QList<PrintSheet> sheets = sampleSheets(t.sheetsPerPage, t.band.rows);
            if (t.name.startsWith(QStringLiteral("入库单"))) {
                for (PrintSheet &s : sheets) {
                    s.header[QStringLiteral("gsmc")] = QStringLiteral("Quvo软件入库单");
                    s.header[QStringLiteral("khmc")] = QStringLiteral("江西洪达医疗器械集团有限公司");
                }
            }
            BillRenderer sample(t, sheets);
            sample.writeImages(QDir(shots).filePath(QLatin1String(name) + QStringLiteral(".png")), 100);
        }
    }
}

void TestPrinting::missingTemplate()
{
    PrintFixture f;
    PrintJobs jobs(f.t.dm(), f.global, f.prompter);
    f.global.stra2 = QStringLiteral("k");
    f.prompter.expectWarn(QStringLiteral("报表模板没有找到！"));
    jobs.design(true);
    f.lines(1, "x_djmxb");
    f.prompter.expectWarn(QStringLiteral("报表模板没有找到！"));
    jobs.reprint(QStringLiteral("20261213000007"), QStringLiteral("出库单"));
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
    // A broken file is named, and nothing crashes.
    QDir(f.t.dir()).mkpath(QStringLiteral("report"));
    QFile broken(QDir(f.t.dir()).filePath(QStringLiteral("report/sdgk.rmf")));
    broken.open(QIODevice::WriteOnly);
    broken.write("{\"format\": \"quvo-bill-template\", \"paper\": 5}");
    broken.close();
    f.prompter.expectWarn(QStringLiteral("报表模板文件“sdgk.rmf”有错误：paper 应该是一个对象"));
    jobs.reprint(QStringLiteral("20261213000007"), QStringLiteral("出库单"));
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
}

void TestPrinting::previewJob()
{
    PrintFixture f;
    installTemplates(f.t.dir());
    DialogScript dialogs;
    SeamScope<ModalRunner> dialogsScope(&dialogs);
    PrintJobs jobs(f.t.dm(), f.global, f.prompter);
    BillEntryPage page(f.t.dm(), f.global, f.prompter);
    page.setPreviewAction(
        [&](const BillHeader &header, const DraftBill::Totals &shown) { return jobs.previewDraft(header, shown, &page); });
    page.prepareAfterLogin();
    f.lines(6);
    page.reopenDraft();
    page.refreshTotals();
    BillHeader h = page.header();
    h.party = QStringLiteral("新客户");
    h.salesman = QStringLiteral("钱七");
    h.outbound = false;
    page.setHeaderTexts(h);

    // Straight to the preview: it prints nothing by itself, so nothing is asked first.
    page.preview();
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
    QVERIFY(f.prompter.shown().isEmpty());
    QCOMPARE(dialogs.seen, QStringList { QStringLiteral("PrintPreview") });
    QCOMPARE(page.line().price, QStringLiteral("0"));
    // The header is stamped (the type is not) and the inbound template's title is used.
    QCOMPARE(f.t.scalar(QStringLiteral("select count(*) from x_djmxlsb where khmc='新客户' and ywy='钱七' and djlx='出库单'")),
        QStringLiteral("6"));
    QCOMPARE(f.column(QStringLiteral("select gsmc || '/' || zje || '/' || zsl || '/' || khmc as x from tb_khb")),
        QStringLiteral("Quvo软件入库单/31.50/21/新客户,Quvo软件入库单/31.50/21/新客户"));
}

void TestPrinting::printAfterSave()
{
    PrintFixture f;
    installTemplates(f.t.dir());
    DialogScript dialogs;
    SeamScope<ModalRunner> dialogsScope(&dialogs);
    PrintJobs jobs(f.t.dm(), f.global, f.prompter);
    BillEntryPage page(f.t.dm(), f.global, f.prompter);
    page.setPrintAfterSaveAction(
        [&](const BillHeader &header, const DraftBill::Totals &shown) { return jobs.printDraft(header, shown, &page); });
    page.prepareAfterLogin();
    const QString djh = page.header().billNumber;
    f.lines(3, "x_djmxlsb", djh);
    page.reopenDraft();
    page.refreshTotals();
    BillHeader h = page.header();
    h.party = QStringLiteral("仁和诊所");
    h.paid = QStringLiteral("1");
    page.setHeaderTexts(h);
    f.global.strdyf = QStringLiteral("Y");
    f.prompter.expectAsk(QStringLiteral("您选择的是出库单，确认要保存吗？"), true);
    page.saveBill();
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
    QCOMPARE(dialogs.seen, QStringList { QStringLiteral("PrintDialog") });
    QCOMPARE(f.t.scalar(QStringLiteral("select count(*) from tb_mxb where djh='%1'").arg(djh)), QStringLiteral("3"));
    QCOMPARE(f.t.scalar(QStringLiteral("select count(*) from tb_mxb where zdjh='%1_1'").arg(djh)), QStringLiteral("3"));
    // Printed (here: the print dialog cancelled), then a new bill.
    QVERIFY(page.header().billNumber != djh);
    QCOMPARE(f.t.scalar(QStringLiteral("select count(*) from x_djmxlsb")), QStringLiteral("0"));
}

void TestPrinting::previewOfTheBillJustSaved()
{
    PrintFixture f;
    installTemplates(f.t.dir());
    DialogScript dialogs;
    SeamScope<ModalRunner> dialogsScope(&dialogs);
    PrintJobs jobs(f.t.dm(), f.global, f.prompter);
    BillEntryPage page(f.t.dm(), f.global, f.prompter);
    page.setPreviewAction(
        [&](const BillHeader &header, const DraftBill::Totals &shown) { return jobs.previewDraft(header, shown, &page); });
    page.setSavedPreviewAction([&](const QString &number) { jobs.reprint(number, &page); });
    page.prepareAfterLogin();
    // Nothing saved yet and nothing typed: nothing to preview.
    page.preview();
    QVERIFY(dialogs.seen.isEmpty());
    const QString djh = page.header().billNumber;
    f.lines(3, "x_djmxlsb", djh);
    page.reopenDraft();
    page.refreshTotals();
    BillHeader h = page.header();
    h.party = QStringLiteral("仁和诊所");
    h.paid = QStringLiteral("1");
    page.setHeaderTexts(h);
    f.prompter.expectAsk(QStringLiteral("您选择的是出库单，确认要保存吗？"), true);
    page.saveBill();
    QVERIFY(page.header().billNumber != djh);
    // The next bill still empty: "打印预览" shows the bill just saved, without a question.
    page.preview();
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
    QCOMPARE(dialogs.seen, QStringList { QStringLiteral("PrintPreview") });
    QCOMPARE(f.column(QStringLiteral("select distinct zdjh as x from tb_khb")), djh + QStringLiteral("_1"));
    QCOMPARE(f.t.scalar(QStringLiteral("select count(*) from tb_mxb where zdjh='%1_1'").arg(djh)), QStringLiteral("3"));
}

void TestPrinting::windowsFitTheScreen_data()
{
    QTest::addColumn<bool>("designer"); // "报表设计", or the print preview
    QTest::newRow("打印预览") << false;
    QTest::newRow("报表设计") << true;
}

void TestPrinting::windowsFitTheScreen()
{
    QFETCH(bool, designer);
    PrintFixture f;
    installTemplates(f.t.dir());
    f.lines(7, "x_djmxb");
    DialogScript dialogs;
    SeamScope<ModalRunner> dialogsScope(&dialogs);
    QRect placed;
    QRect room;
    dialogs.onAny = [&](QDialog &d) {
        placed = QRect(d.pos(), d.size() + WindowFit::kFrame);
        room = d.screen()->availableGeometry();
    };
    PrintJobs jobs(f.t.dm(), f.global, f.prompter);
    if (designer)
        jobs.design(true);
    else
        jobs.reprint(QStringLiteral("20261213000007"), QStringLiteral("出库单"));
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
    QCOMPARE(dialogs.seen, QStringList { designer ? QStringLiteral("TemplateDesigner") : QStringLiteral("PrintPreview") });
    QVERIFY2(room.contains(placed), qPrintable(QStringLiteral("%1,%2 %3×%4 in %5×%6")
                                                   .arg(placed.x())
                                                   .arg(placed.y())
                                                   .arg(placed.width())
                                                   .arg(placed.height())
                                                   .arg(room.width())
                                                   .arg(room.height())));
}

void TestPrinting::previewExportsPages()
{
    PrintFixture f;
    installTemplates(f.t.dir());
    f.lines(7, "x_djmxb");
    QTemporaryDir out;
    struct Exporting : ModalRunner, FileDialogs {
        QString folder;
        QString target;
        int run(QDialog &dialog) override
        {
            for (const char *name : { "actExportPdf", "actExportImage" }) {
                target = QDir(folder).filePath(QStringLiteral("quvo-export-%1").arg(QLatin1String(name)));
                target += QLatin1String(name) == QLatin1String("actExportPdf") ? QStringLiteral(".pdf") : QStringLiteral(".png");
                dialog.findChild<QAction *>(QLatin1String(name))->trigger();
            }
            return QDialog::Rejected;
        }
        QString saveFile(QWidget *, const QString &, const QString &, const QString &) override { return target; }
    } exporting;
    exporting.folder = out.path();
    SeamScope<ModalRunner> runnerScope(&exporting);
    SeamScope<FileDialogs> fileDialogsScope(&exporting);
    PrintJobs jobs(f.t.dm(), f.global, f.prompter);
    const QString pdf = out.filePath(QStringLiteral("quvo-export-actExportPdf.pdf"));
    const QString png = out.filePath(QStringLiteral("quvo-export-actExportImage.png"));
    f.prompter.expectInfo(QStringLiteral("已导出：") + pdf);
    f.prompter.expectInfo(QStringLiteral("已导出：") + png);
    jobs.reprint(QStringLiteral("20261213000007"), QStringLiteral("出库单"));
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
    QCOMPARE(pdfPages(pdf), 1); // two sheets of 5 and 2 lines on one 三等份 page
    QVERIFY(pdfText(pdf, 1).contains(QStringLiteral("商品7 ")));
    QVERIFY(!QImage(png).isNull());
}

void TestPrinting::printRangeAndCopies()
{
    // Nine sheets of five lines on 三等份 paper: three pages, sheets 4–6 on page 2.
    BillRenderer renderer(BillTemplate::load(shippedTemplate("sdg.rmf")), sampleSheets(9, 5));
    QCOMPARE(renderer.pageCount(), 3);
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    renderer.setupPrinter(printer);
    QCOMPARE(renderer.pagesToPrint(printer), (QList<int> { 0, 1, 2 }));
    printer.setOutputFileName(dir.filePath(QStringLiteral("p2.pdf")));
    printer.setPrintRange(QPrinter::PageRange);
    printer.setPageRanges(QPageRanges::fromString(QStringLiteral("2")));
    QVERIFY(renderer.print(printer));
    QCOMPARE(pdfPages(dir.filePath(QStringLiteral("p2.pdf"))), 1);
    const QString text = pdfText(dir.filePath(QStringLiteral("p2.pdf")), 1);
    QVERIFY2(text.contains(QStringLiteral("20261213000001_4")), qPrintable(text));
    QVERIFY(!text.contains(QStringLiteral("20261213000001_3")));
    QVERIFY(!text.contains(QStringLiteral("20261213000001_7")));
    // Copies the printer cannot make itself are printed here, collated or not.
    printer.setPageRanges(QPageRanges::fromString(QStringLiteral("2-3")));
    printer.setCopyCount(2);
    QVERIFY(!printer.supportsMultipleCopies());
    printer.setCollateCopies(true);
    QCOMPARE(renderer.pagesToPrint(printer), (QList<int> { 1, 2, 1, 2 }));
    printer.setCollateCopies(false);
    QCOMPARE(renderer.pagesToPrint(printer), (QList<int> { 1, 1, 2, 2 }));
}

void TestPrinting::printRangeAfterSave()
{
    PrintFixture f;
    installTemplates(f.t.dir());
    QTemporaryDir out;
    const QString pdf = out.filePath(QStringLiteral("page2.pdf"));
    DialogScript dialogs;
    dialogs.handlers.insert(QStringLiteral("PrintDialog"), printWith([&](QPrinter &p) {
        p.setOutputFileName(pdf);
        p.setPrintRange(QPrinter::PageRange);
        p.setPageRanges(QPageRanges::fromString(QStringLiteral("2")));
    }));
    SeamScope<ModalRunner> dialogsScope(&dialogs);
    PrintJobs jobs(f.t.dm(), f.global, f.prompter);
    SavingPage s(f, jobs, 45); // nine sheets, three pages
    f.prompter.expectAsk(QStringLiteral("您选择的是出库单，确认要保存吗？"), true);
    s.page.saveBill();
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
    QCOMPARE(pdfPages(pdf), 1);
    const QString text = pdfText(pdf, 1);
    for (int n : { 16, 30 })
        QVERIFY2(text.contains(QStringLiteral("商品%1 ").arg(n)), qPrintable(text));
    for (int n : { 15, 31 })
        QVERIFY2(!text.contains(QStringLiteral("商品%1 ").arg(n)), qPrintable(text));
    QVERIFY(s.page.header().billNumber != s.djh);
}

void TestPrinting::printerFailureIsSaid()
{
    PrintFixture f;
    installTemplates(f.t.dir());
    QTemporaryDir out;
    const QString unwritable = out.filePath(QStringLiteral("no-such-folder/bill.pdf"));
    DialogScript dialogs;
    dialogs.handlers.insert(QStringLiteral("PrintDialog"), printWith([&](QPrinter &p) { p.setOutputFileName(unwritable); }));
    SeamScope<ModalRunner> dialogsScope(&dialogs);
    PrintJobs jobs(f.t.dm(), f.global, f.prompter);
    SavingPage s(f, jobs, 3);
    f.prompter.expectAsk(QStringLiteral("您选择的是出库单，确认要保存吗？"), true);
    f.prompter.expectWarn(QStringLiteral("单据已保存，但没有打印：不能写入文件%1。").arg(QDir::toNativeSeparators(unwritable)));
    s.page.saveBill();
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
    // The bill is saved and still shown, ready to print again from the preview.
    QCOMPARE(f.t.scalar(QStringLiteral("select count(*) from x_djhzb where djh='%1'").arg(s.djh)), QStringLiteral("1"));
    QCOMPARE(s.page.header().billNumber, s.djh);
    QCOMPARE(f.t.scalar(QStringLiteral("select count(*) from x_djmxlsb")), QStringLiteral("3"));
    QVERIFY(!PrintJobs::printerFault(QPrinter()).isEmpty());
}

void TestPrinting::sheetsNeverOverlap()
{
    PrintFixture f;
    installTemplates(f.t.dir());
    f.lines(12, "x_djmxb");
    f.global.strdyhs = QStringLiteral("10"); // the 三等份 band holds 5
    DialogScript dialogs;
    SeamScope<ModalRunner> dialogsScope(&dialogs);
    PrintJobs jobs(f.t.dm(), f.global, f.prompter);
    const QString name = BillTemplate::load(shippedTemplate("sdg.rmf")).name;
    f.prompter.expectWarn(QStringLiteral("设置的每张单据打印10行，报表模板“%1”每张只能打5行：按每张5行打印。").arg(name));
    jobs.reprint(QStringLiteral("20261213000007"), QStringLiteral("出库单"));
    jobs.reprint(QStringLiteral("20261213000007"), QStringLiteral("出库单")); // said once
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
    QCOMPARE(f.column(QStringLiteral("select substr(zdjh, 16) as x from x_djmxb order by iid")),
        QStringLiteral("1,1,1,1,1,2,2,2,2,2,3,3"));
    QCOMPARE(f.t.scalar(QStringLiteral("select count(*) from tb_khb")), QStringLiteral("3"));
    // Fewer lines than the band holds is left as set.
    f.global.strdyhs = QStringLiteral("4");
    jobs.reprint(QStringLiteral("20261213000007"), QStringLiteral("出库单"));
    QCOMPARE(f.t.scalar(QStringLiteral("select count(*) from tb_khb")), QStringLiteral("3"));
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
}

void TestPrinting::longTextStaysReadable_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("boxHeightMm");
    QTest::addColumn<int>("lines");
    QTest::addColumn<bool>("cut");
    const QString maker = QStringLiteral("浙江省杭州市医疗器械股份有限公司第二分公司");
    QTest::newRow("fits") << QStringLiteral("康宁") << 5.0 << 1 << false;
    QTest::newRow("long, one line high") << maker << 5.0 << 1 << true;
    QTest::newRow("long, two lines high") << maker << 10.0 << 2 << false;
    QTest::newRow("very long, two lines high") << maker + maker + maker << 10.0 << 2 << true;
}

// A long maker's name in a narrow column: never below a readable size; on two
// lines where the row is high enough, else cut with "…".
void TestPrinting::longTextStaysReadable()
{
    QFETCH(QString, text);
    QFETCH(double, boxHeightMm);
    QFETCH(int, lines);
    QFETCH(bool, cut);
    QImage page(800, 800, QImage::Format_RGB32);
    page.setDotsPerMeterX(11811); // 300 dpi
    page.setDotsPerMeterY(11811);
    const double dots = 300 / 25.4;
    TemplateFont font;
    font.size = 10;
    const QSizeF box(30 * dots, boxHeightMm * dots);
    const BillRenderer::Fitted fitted = BillRenderer::fit(text, font, box, &page);
    QVERIFY(fitted.pointSize >= BillRenderer::kSmallestReadable);
    QCOMPARE(fitted.lines.size(), lines);
    QCOMPARE(fitted.lines.last().endsWith(QChar(0x2026)), cut);
    QFont drawn(QStringLiteral("WenQuanYi Micro Hei"));
    drawn.setPointSizeF(fitted.pointSize);
    for (const QString &line : fitted.lines)
        QVERIFY2(QFontMetricsF(drawn, &page).horizontalAdvance(line) <= box.width() + 0.5, qPrintable(line));
    if (!cut)
        QCOMPARE(fitted.lines.join(QString()), text);
}

QTEST_MAIN(TestPrinting)
#include "test_printing.moc"
