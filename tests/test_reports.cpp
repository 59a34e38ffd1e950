// The query and account pages over a small fixture of saved bills.
#include "billentrypage.h"
#include "detailquerypage.h"
#include "draftbill.h"
#include "entryfields.h"
#include "errors.h"
#include "gridcolumns.h"
#include "listconditions.h"
#include "namedquery.h"
#include "printjobs.h"
#include "programpaths.h"
#include "savedbills.h"
#include "scriptedprompter.h"
#include "seamscope.h"
#include "seeding.h"
#include "tdemodm.h"
#include "testdatabase.h"
#include "testdoubles.h"
#include "tglobal.h"

#include <QAbstractItemModelTester>
#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableView>
#include <QtTest>

namespace {

const QString kBillA = QStringLiteral("20261201000001"); // 康健大药房, outbound, two lines, 张三
const QString kBillB = QStringLiteral("20261202000001"); // 仁和诊所, inbound, 李四
const QString kBillC = QStringLiteral("20261130000001"); // 大康药店, outbound

struct DetailFixture {
    TestDatabase t;
    TGlobal global { ProgramPaths::iniFile() };
    ScriptedPrompter prompter;
    DialogScript dialogs;
    SeamScope<ModalRunner> dialogsScope { &dialogs };
    PrintJobs jobs { t.dm(), global, prompter };
    BillEntryPage entry { t.dm(), global, prompter };
    int entryShown = 0;
    DetailQueryPage page { t.dm(), prompter, entry, jobs, [this] { ++entryShown; } };

    DetailFixture()
    {
        Seed::savedBill(t, kBillA, QStringLiteral("2026-12-01"), QStringLiteral("康健大药房"), QStringLiteral("kjdyf"), true,
            { { "纱布", "5cm", 2, 3 }, { "口罩", "17cm", 10, 1.5 } }, QStringLiteral("张三"));
        Seed::savedBill(t, kBillB, QStringLiteral("2026-12-02"), QStringLiteral("仁和诊所"), QStringLiteral("rhzs"), false,
            { { "注射器", "5ml", 100, 0.8 } }, QStringLiteral("李四"));
        Seed::savedBill(t, kBillC, QStringLiteral("2026-11-30"), QStringLiteral("大康药店"), QStringLiteral("dkyd"), true,
            { { "纱布", "10cm", 1, 5 } });
        t.dm().setOperator(QStringLiteral("005"), QStringLiteral("系统管理员"));
        entry.prepareAfterLogin();
        page.prepareAfterLogin();
        page.resize(1200, 700);
    }
    QLineEdit *edit(const char *name) { return page.findChild<QLineEdit *>(QLatin1String(name)); }
    QRadioButton *radio(const char *name) { return page.findChild<QRadioButton *>(QLatin1String(name)); }
    void setFields(const QString &party, const QString &number, const QString &product, const QString &from, const QString &to,
        const QString &salesman = {})
    {
        edit("Edit1")->setText(party);
        edit("Edit2")->setText(number);
        edit("Edit3")->setText(product);
        edit("Edit4")->setText(from);
        edit("Edit5")->setText(to);
        page.findChild<QComboBox *>(QStringLiteral("ComboBox1"))->setEditText(salesman);
    }
    // The bill numbers of the listed lines, in list order.
    QStringList listed()
    {
        QStringList numbers;
        NamedQuery &q = *t.dm().qdjcx;
        for (int r = 0; r < q.count(); ++r)
            numbers << q.text(r, QStringLiteral("djh"));
        return numbers;
    }
    QString totals() { return page.totals()->value(0) + QLatin1Char('/') + page.totals()->value(1); }
    int rowOf(const QString &product)
    {
        NamedQuery &q = *t.dm().qdjcx;
        for (int r = 0; r < q.count(); ++r) {
            if (q.text(r, QStringLiteral("spmc")) == product)
                return r;
        }
        return -1;
    }
};

} // namespace

class TestReports : public QObject {
    Q_OBJECT

private slots:
    void conditionsBindOnlyFilledFields();
    void detailFilters_data();
    void detailFilters();
    void everySortSameRowsAndTotals();
    void totalsInboundAndOutboundApart_data();
    void totalsInboundAndOutboundApart();
    void badDateClosesListAndBlanksTotals();
    void typeRadioClosesAndRetitles();
    void pageShownRestoresRememberedLine();
    void reopenBillIntoEntryPage();
    void exportOnlyWithRows();
    void supplierOfABillFoundByEitherReading();
};

void TestReports::conditionsBindOnlyFilledFields()
{
    ListConditions c(QStringLiteral(" where (khmc like :khmc) "));
    c.bindStart({ "khmc" }, QString());
    c.addStart(QStringLiteral(" and djh like :djh "), { "djh" }, QString());
    c.addEqual(QStringLiteral(" and ywy= :ywy "), "ywy", QStringLiteral("张三"));
    QCOMPARE(c.sql(), QStringLiteral(" where (khmc like :khmc)  and ywy= :ywy "));
    QVERIFY_THROWS_EXCEPTION(ConversionError, c.addDate(QStringLiteral(" and drq>= :rq0 "), "rq0", QStringLiteral("x")));
    QCOMPARE(c.sql(), QStringLiteral(" where (khmc like :khmc)  and ywy= :ywy "));
}

void TestReports::detailFilters_data()
{
    QTest::addColumn<QString>("party");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("product");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("type"); // radio
    QTest::addColumn<QString>("salesman");
    QTest::addColumn<QString>("expected"); // bill numbers of the lines, sorted
    const QString a = kBillA, b = kBillB, c = kBillC;
    const auto lines = [](std::initializer_list<QString> numbers) { return QStringList(numbers).join(QLatin1Char(',')); };
    QTest::newRow("everything") << "" << "" << "" << "" << "" << "rb3" << "" << lines({ c, a, a, b });
    QTest::newRow("party at the start, not in the middle") << "康" << "" << "" << "" << "" << "rb3" << "" << lines({ a, a });
    QTest::newRow("initials in capitals") << "KJ" << "" << "" << "" << "" << "rb3" << "" << lines({ a, a });
    QTest::newRow("lowercase initials") << "rh" << "" << "" << "" << "" << "rb3" << "" << lines({ b });
    QTest::newRow("bill number start") << "" << "20261202" << "" << "" << "" << "rb3" << "" << lines({ b });
    QTest::newRow("product initials") << "" << "" << "kz" << "" << "" << "rb3" << "" << lines({ a });
    QTest::newRow("product name") << "" << "" << "纱布" << "" << "" << "rb3" << "" << lines({ c, a });
    QTest::newRow("specification is not searched") << "" << "" << "17cm" << "" << "" << "rb3" << "" << QString();
    QTest::newRow("outbound") << "" << "" << "" << "" << "" << "rb1" << "" << lines({ c, a, a });
    QTest::newRow("inbound") << "" << "" << "" << "" << "" << "rb2" << "" << lines({ b });
    QTest::newRow("salesman exact") << "" << "" << "" << "" << "" << "rb3" << "张三" << lines({ a, a });
    QTest::newRow("salesman not a prefix") << "" << "" << "" << "" << "" << "rb3" << "张" << QString();
    QTest::newRow("one day, both ends inclusive") << "" << "" << "" << "2026-12-01" << "2026-12-01" << "rb3" << "" << lines({ a, a });
    QTest::newRow("from only") << "" << "" << "" << "2026-12-02" << "" << "rb3" << "" << lines({ b });
    QTest::newRow("to only, short date form") << "" << "" << "" << "" << "2026-11-30" << "rb3" << "" << lines({ c });
}

void TestReports::detailFilters()
{
    QFETCH(QString, party);
    QFETCH(QString, number);
    QFETCH(QString, product);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, type);
    QFETCH(QString, salesman);
    QFETCH(QString, expected);
    DetailFixture f;
    f.setFields(party, number, product, from, to, salesman);
    f.radio(type.toLatin1().constData())->setChecked(true);
    QVERIFY(f.page.query());
    QStringList got = f.listed();
    got.sort();
    QCOMPARE(got.join(QLatin1Char(',')), expected);
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
}

void TestReports::everySortSameRowsAndTotals()
{
    DetailFixture f;
    f.setFields({}, {}, {}, {}, {});
    QAbstractItemModelTester tester(f.t.dm().qdjcx, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QStringList firstRows;
    QString firstTotals;
    for (const char *sort : { "rbSortName", "rbSortExpiry", "rbSortBatch", "rbSortNumber" }) {
        f.radio(sort)->setChecked(true);
        QVERIFY(f.page.query());
        QStringList rows;
        for (int r = 0; r < f.t.dm().qdjcx->count(); ++r)
            rows << f.t.dm().qdjcx->text(r, QStringLiteral("iid"));
        if (QLatin1String(sort) == QLatin1String("rbSortNumber"))
            QCOMPARE(f.listed(), QStringList({ kBillC, kBillA, kBillA, kBillB }));
        // Names in Chinese order (kou, sha, zhu), as on every other page, not by code point.
        if (QLatin1String(sort) == QLatin1String("rbSortName")) {
            QStringList names;
            for (int r = 0; r < f.t.dm().qdjcx->count(); ++r)
                names << f.t.dm().qdjcx->text(r, QStringLiteral("spmc")) + f.t.dm().qdjcx->text(r, QStringLiteral("xhgg"));
            QCOMPARE(names,
                QStringList({ QStringLiteral("口罩17cm"), QStringLiteral("纱布10cm"), QStringLiteral("纱布5cm"),
                    QStringLiteral("注射器5ml") }));
        }
        rows.sort();
        if (firstRows.isEmpty()) {
            firstRows = rows;
            firstTotals = f.totals();
        }
        QCOMPARE(rows, firstRows);
        QCOMPARE(f.totals(), firstTotals);
    }
    QCOMPARE(firstTotals, QStringLiteral("113/106")); // 2+10+100+1 pieces; 6+15+80+5 yuan
    f.setFields(QStringLiteral("没有"), {}, {}, {}, {});
    QVERIFY(f.page.query());
    QCOMPARE(f.totals(), QStringLiteral("0/0"));
}

void TestReports::totalsInboundAndOutboundApart_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("totals"); // all, inbound, outbound: quantity/amount each
    QTest::newRow("所有") << "rb3" << "113/106/100/80/13/26";
    QTest::newRow("出库单") << "rb1" << "13/26/0/0/13/26";
    QTest::newRow("入库单") << "rb2" << "100/80/100/80/0/0";
}

void TestReports::totalsInboundAndOutboundApart()
{
    QFETCH(QString, type);
    QFETCH(QString, totals);
    DetailFixture f;
    f.setFields(QString(), QString(), QString(), QString(), QString());
    f.radio(qPrintable(type))->click();
    QVERIFY(f.page.query());
    QStringList shown;
    for (int i = 0; i < 6; ++i)
        shown << f.page.totals()->value(i);
    QCOMPARE(shown.join(QLatin1Char('/')), totals);
}

void TestReports::badDateClosesListAndBlanksTotals()
{
    DetailFixture f;
    QVERIFY(f.page.query());
    QVERIFY(f.page.hasRows());
    f.setFields({}, {}, {}, QStringLiteral("2026-13-45"), {});
    f.prompter.expectWarn(QStringLiteral("'2026-13-45' is not a valid date"));
    QVERIFY(!f.page.query());
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
    QVERIFY(!f.t.dm().qdjcx->isOpen());
    QCOMPARE(f.totals(), QStringLiteral("/"));
}

void TestReports::typeRadioClosesAndRetitles()
{
    DetailFixture f;
    f.setFields({}, {}, {}, {}, {});
    QVERIFY(f.page.query());
    f.radio("rb2")->click();
    QVERIFY(!f.t.dm().qdjcx->isOpen());
    QVERIFY(f.page.query());
    QCOMPARE(f.listed(), QStringList({ kBillB }));
    const int party = f.t.dm().qdjcx->record().indexOf(QStringLiteral("khmc"));
    QCOMPARE(gridTitle(f.page.grid(), party), QStringLiteral("供应商"));
    f.radio("rb1")->click();
    QVERIFY(f.page.query());
    QCOMPARE(gridTitle(f.page.grid(), party), QStringLiteral("购货单位"));
    // Every labelled field names its field (the blue hints are notes, not labels).
    QGroupBox *conditions = nullptr;
    for (QGroupBox *g : f.page.findChildren<QGroupBox *>())
        if (g->title() == QStringLiteral("查询条件"))
            conditions = g;
    QVERIFY(conditions);
    int labelled = 0;
    for (QLabel *label : conditions->findChildren<QLabel *>()) {
        if (label->text() == QStringLiteral("可输入名称拼音助记符"))
            continue;
        QVERIFY2(label->buddy(), qPrintable(label->text()));
        ++labelled;
    }
    QCOMPARE(labelled, 6);
}

void TestReports::pageShownRestoresRememberedLine()
{
    DetailFixture f;
    f.page.show();
    f.setFields({}, {}, {}, {}, {});
    f.page.pageShown();
    const int row = f.rowOf(QStringLiteral("口罩"));
    QVERIFY(row > 0);
    QTest::mouseClick(
        f.page.grid()->viewport(), Qt::LeftButton, {}, f.page.grid()->visualRect(f.t.dm().qdjcx->index(row, 1)).center());
    const qint64 iid = f.t.dm().qdjcx->value(row, QStringLiteral("iid")).toLongLong();
    QCOMPARE(f.page.rememberedIid(), iid);
    f.page.pageShown();
    QCOMPARE(f.page.currentRecord().value(QStringLiteral("iid")).toLongLong(), iid);
    if (const QString shots = qEnvironmentVariable("QUVO_SHOTS"); !shots.isEmpty()) {
        f.edit("Edit4")->setText(QStringLiteral("2026-11-13"));
        f.edit("Edit5")->setText(QStringLiteral("2026-12-13"));
        f.page.resize(1200, 640);
        QApplication::processEvents();
        f.page.grab().save(QDir(shots).filePath(QStringLiteral("detail-query.png")));
    }
    // A remembered line no longer listed leaves the cursor on the first line.
    f.edit("Edit1")->setText(QStringLiteral("仁和"));
    f.page.pageShown();
    QCOMPARE(f.page.grid()->currentIndex().row(), 0);
}

void TestReports::reopenBillIntoEntryPage()
{
    DetailFixture f;
    Seed::receipt(f.t, kBillA, QStringLiteral("HK26120100100002"), 4);
    Seed::receipt(f.t, kBillA, QStringLiteral("HK26120100100001"), 6);
    // A half-typed bill on the entry page: one draft line, a paid amount and a note.
    QVERIFY(f.t.exec(QStringLiteral("insert into x_djmxlsb (djh, khmc, spmc, sl) values ('x', '别人', '别的', 1)")));
    BillHeader typed = f.entry.header();
    typed.paid = QStringLiteral("99");
    typed.note = QStringLiteral("半张单据");
    f.entry.setHeaderTexts(typed);

    f.page.reopenBill(); // closed list: nothing
    QCOMPARE(f.entryShown, 0);
    f.page.show();
    f.setFields(QStringLiteral("kj"), {}, {}, {}, {});
    QVERIFY(f.page.query());
    const int row = f.rowOf(QStringLiteral("口罩"));
    QTest::mouseClick(
        f.page.grid()->viewport(), Qt::LeftButton, {}, f.page.grid()->visualRect(f.t.dm().qdjcx->index(row, 1)).center());
    const qint64 clicked = f.page.rememberedIid();
    f.page.reopenBill();
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));

    QCOMPARE(f.entryShown, 1);
    QCOMPARE(f.t.joined(QStringLiteral("select iid, spmc from x_djmxlsb order by iid"), QStringLiteral(""), QStringLiteral(",")),
        f.t.joined(QStringLiteral("select iid, spmc from x_djmxb where djh='%1' order by iid").arg(kBillA), QStringLiteral(""),
            QStringLiteral(",")));
    QCOMPARE(f.t.dm().qsplsb->count(), 2);
    const BillHeader h = f.entry.header();
    QCOMPARE(h.billNumber, kBillA);
    QCOMPARE(h.date, QStringLiteral("2026-12-01"));
    QCOMPARE(h.party, QStringLiteral("康健大药房"));
    QCOMPARE(h.handler, QStringLiteral("张三"));
    QCOMPARE(h.salesman, QStringLiteral("张三"));
    QCOMPARE(h.storage, QStringLiteral("阴凉"));
    QCOMPARE(h.note, QStringLiteral("老客户"));
    QCOMPARE(h.manualNumber, QStringLiteral("SG-") + kBillA);
    QCOMPARE(h.paid, QStringLiteral("6")); // the first receipt by number
    QVERIFY(h.outbound);
    const LineFields line = f.entry.line();
    QCOMPARE(line.batch, QStringLiteral("B-17cm")); // the batch of the chosen line
    QCOMPARE(line.approval, QStringLiteral("国械注准1"));
    QVERIFY(line.name.isEmpty() && line.spec.isEmpty() && line.quantity.isEmpty());
    const DraftBill::Totals shown = f.entry.displayedTotals();
    QCOMPARE(shown.quantity + QLatin1Char('/') + shown.amount, QStringLiteral("12/21"));
    // The saved bill is untouched until the draft is saved.
    QCOMPARE(f.t.scalar(QStringLiteral("select count(*) from x_djmxb where djh='%1'").arg(kBillA)), QStringLiteral("2"));

    // Corrected and saved again: back on the list, the change shows on the same line.
    QVERIFY(f.t.exec(QStringLiteral("update x_djmxlsb set sl=20, je=30 where spmc='口罩'")));
    f.global.str_kc = QStringLiteral("N"); // the seeded bills hold no stock to check against
    f.prompter.expectAsk(QStringLiteral("您选择的是出库单，确认要保存吗？"), true);
    f.entry.saveBill();
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
    f.page.pageShown();
    QCOMPARE(f.page.currentRecord().value(QStringLiteral("iid")).toLongLong(), clicked);
    QCOMPARE(f.page.currentRecord().value(QStringLiteral("sl")).toDouble(), 20.0);
    QCOMPARE(f.totals(), QStringLiteral("22/36"));

    // A bill without receipts leaves the paid amount empty.
    f.setFields(QStringLiteral("rh"), {}, {}, {}, {});
    QVERIFY(f.page.query());
    f.page.reopenBill();
    QVERIFY(f.entry.header().paid.isEmpty());
    QVERIFY(!f.entry.header().outbound);
}

void TestReports::exportOnlyWithRows()
{
    DetailFixture f;
    QTemporaryDir out;
    FixedFileDialogs files;
    files.name = out.filePath(QStringLiteral("明细.xls"));
    RecordingLauncher launcher;
    SeamScope<FileDialogs> filesScope(&files);
    SeamScope<DesktopLauncher> launcherScope(&launcher);
    f.page.exportList();
    QCOMPARE(files.asked, 0);
    QVERIFY(f.page.query());
    f.prompter.expectInfo(QStringLiteral("数据导出完毕！\n文件：") + files.name);
    f.page.exportList();
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
    QVERIFY(QFileInfo(files.name).size() > 0);
}

void TestReports::supplierOfABillFoundByEitherReading()
{
    // A supplier new to the lists comes in with a bill saved as the entry page saves it.
    DetailFixture f;
    QVERIFY(f.t.ok());
    // The seeded lines went in past the draft, whose ids would meet theirs.
    QVERIFY(f.t.exec(QStringLiteral("delete from x_djmxb")));
    QVERIFY(f.t.exec(QStringLiteral("delete from x_djhzb")));
    f.global.str_kc = QStringLiteral("N");
    BillHeader h;
    h.date = QStringLiteral("2026-12-10");
    h.billNumber = QStringLiteral("20261210000001");
    h.party = QStringLiteral("重庆医药");
    h.handler = QStringLiteral("张三");
    h.paid = QStringLiteral("10");
    h.outbound = false;
    LineFields line;
    line.name = QStringLiteral("弹力绷带");
    line.spec = QStringLiteral("10cm");
    line.unit = QStringLiteral("卷");
    line.price = QStringLiteral("2");
    line.quantity = QStringLiteral("5");
    line.amount = QStringLiteral("10");
    line.maker = QStringLiteral("长春医疗器械厂");
    line.batch = QStringLiteral("B1");
    line.expiryDate = QStringLiteral("2028-12-31");
    line.approval = QStringLiteral("吉械备");
    DraftBill draft { f.t.dm(), f.global, f.prompter };
    QVERIFY(draft.confirmLine(h, line));
    SavedBills bills { f.t.dm(), f.global, f.prompter };
    f.prompter.expectAsk(QStringLiteral("您选择的是入库单，确认要保存吗？"), true);
    QVERIFY2(bills.save(h), qPrintable(f.prompter.report()));
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
    QCOMPARE(f.t.scalar(QStringLiteral("select pyzjh from x_khmcb where khmc='重庆医药'")), QStringLiteral("zqyy"));

    // The entry page's party lookup and the detail query, typed either way.
    f.entry.findChild<QRadioButton *>(QStringLiteral("rrb8"))->click();
    auto *party = f.entry.findChild<QLineEdit *>(QStringLiteral("Edit3"));
    const char *typed[][2] = { { "cq", "" }, { "zq", "" }, { "cqyy", "tlbd" }, { "", "dlbd" }, { "", "tl" } };
    for (const auto &[partyText, productText] : typed) {
        if (*partyText) {
            party->clear();
            party->setFocus();
            QTest::keyClicks(party, QLatin1String(partyText));
            QTest::keyClick(party, Qt::Key_Return); // one match: filled without a picker
            QCOMPARE(party->text(), QStringLiteral("重庆医药"));
        }
        f.radio("rb2")->setChecked(true);
        f.setFields(QLatin1String(partyText), {}, QLatin1String(productText), {}, {});
        QVERIFY(f.page.query());
        QCOMPARE(f.listed(), QStringList { bills.savedNumber() });
    }
    // Nothing the other readings do not give.
    f.setFields(QStringLiteral("xq"), {}, {}, {}, {});
    QVERIFY(f.page.query());
    QCOMPARE(f.listed(), QStringList());
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
}

QTEST_MAIN(TestReports)
#include "test_reports.moc"
