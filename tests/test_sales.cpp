// Sales analysis and profit, with their charts.
#include "namedquery.h"
#include "profitpage.h"
#include "programpaths.h"
#include "salesanalysispage.h"
#include "saleschart.h"
#include "scriptedprompter.h"
#include "seamscope.h"
#include "seeding.h"
#include "tdemodm.h"
#include "testdatabase.h"
#include "testdoubles.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlRecord>
#include <QTableView>
#include <QAbstractAxis>
#include <QChart>
#include <QPointer>
#include <QtTest>

namespace {

struct SalesFixture {
    TestDatabase t;
    ScriptedPrompter prompter;
    FixedFileDialogs files;
    RecordingLauncher launcher;
    SeamScope<FileDialogs> filesScope { &files };
    SeamScope<DesktopLauncher> launcherScope { &launcher };
    QTemporaryDir dir;

    SalesFixture()
    {
        t.dm().setOperator(QStringLiteral("005"), QStringLiteral("系统管理员"));
        // Two customers, two specifications of 纱布, a supplier's bill that never counts.
        Seed::savedBill(t, QStringLiteral("20261101000001"), QStringLiteral("2026-11-01"), QStringLiteral("康健大药房"),
            QStringLiteral("kjdyf"), true, { { "纱布", "5cm", 10, 2 }, { "纱布", "10cm", 5, 4 } }, QStringLiteral("张三"));
        Seed::savedBill(t, QStringLiteral("20261130000001"), QStringLiteral("2026-11-30"), QStringLiteral("仁和诊所"),
            QStringLiteral("rhzs"), true, { { "口罩", "17cm", 100, 1 } }, QStringLiteral("李四"));
        Seed::savedBill(t, QStringLiteral("20261115000001"), QStringLiteral("2026-11-15"), QStringLiteral("洪达器械"),
            QStringLiteral("hdqx"), false, { { "纱布", "5cm", 1000, 1 } }, QStringLiteral("张三"));
        // Outside the period on both ends.
        Seed::savedBill(t, QStringLiteral("20261031000001"), QStringLiteral("2026-10-31"), QStringLiteral("康健大药房"),
            QStringLiteral("kjdyf"), true, { { "纱布", "5cm", 7, 2 } });
        Seed::savedBill(t, QStringLiteral("20261201000001"), QStringLiteral("2026-12-01"), QStringLiteral("康健大药房"),
            QStringLiteral("kjdyf"), true, { { "纱布", "5cm", 7, 2 } });
    }
    QStringList rows(NamedQuery &q, const QStringList &columns)
    {
        QStringList out;
        for (int r = 0; r < q.rowCount(); ++r) {
            QStringList cells;
            for (const QString &c : columns)
                cells << q.data(q.index(r, q.record().indexOf(c))).toString();
            out << cells.join(QLatin1Char('/'));
        }
        return out;
    }
};

void setDates(QWidget &page, const char *from, const char *to, const QString &a, const QString &b)
{
    page.findChild<QLineEdit *>(QLatin1String(from))->setText(a);
    page.findChild<QLineEdit *>(QLatin1String(to))->setText(b);
}

} // namespace

class TestSales : public QObject {
    Q_OBJECT

private slots:
    void groupings();
    void dateMessages();
    void chartsFollowTheGrid();
    void exportsByGrouping();
    void profitArithmetic();
    void profitFilters();
    void onlySuperUser();
    void profitDisplayRounding();
};

void TestSales::groupings()
{
    SalesFixture f;
    SalesAnalysisPage page(f.t.dm(), f.prompter);
    setDates(page, "Edit1", "Edit2", QStringLiteral("2026-11-01"), QStringLiteral("2026-11-30"));
    const QStringList cols = { QStringLiteral("expr1001"), QStringLiteral("expr1002") };
    QVERIFY(page.query());
    QCOMPARE(f.rows(*f.t.dm().qfx, QStringList { QStringLiteral("khmc") } + cols),
        (QStringList { QStringLiteral("康健大药房/15/40"), QStringLiteral("仁和诊所/100/100") }));
    const QString quantity = page.findChild<QLabel *>(QStringLiteral("lblTotalQuantity"))->text();
    const QString amount = page.findChild<QLabel *>(QStringLiteral("lblTotalAmount"))->text();
    QCOMPARE(quantity + QLatin1Char('/') + amount, QStringLiteral("115/140"));
    // By name: the two specifications of 纱布 are one row.
    page.findChild<QRadioButton *>(QStringLiteral("rbByName"))->click();
    QVERIFY(!f.t.dm().qfx->isOpen());
    QVERIFY(page.findChild<QLabel *>(QStringLiteral("lblTotalAmount"))->text().isEmpty());
    QVERIFY(page.query());
    QCOMPARE(f.rows(*f.t.dm().qfx, QStringList { QStringLiteral("spmc") } + cols),
        (QStringList { QStringLiteral("口罩/100/100"), QStringLiteral("纱布/15/40") }));
    QCOMPARE(page.findChild<QLabel *>(QStringLiteral("lblTotalAmount"))->text(), amount);
    page.findChild<QRadioButton *>(QStringLiteral("rbBySalesman"))->click();
    QVERIFY(page.query());
    QCOMPARE(f.rows(*f.t.dm().qfx, QStringList { QStringLiteral("ywy") } + cols),
        (QStringList { QStringLiteral("李四/100/100"), QStringLiteral("张三/15/40") }));
    QCOMPARE(page.findChild<QLabel *>(QStringLiteral("lblTotalQuantity"))->text(), quantity);
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
}

void TestSales::dateMessages()
{
    SalesFixture f;
    SalesAnalysisPage page(f.t.dm(), f.prompter);
    const std::tuple<QString, QString, QString> cases[] = { { QString(), QStringLiteral("2026-11-30"), QStringLiteral("日期不能为空！") },
        { QStringLiteral("2026-11-01"), QString(), QStringLiteral("日期不能为空！") },
        { QStringLiteral("2026-11-31"), QStringLiteral("2026-11-30"), QStringLiteral("日期格式不对！") },
        { QStringLiteral("2026-11-01"), QStringLiteral("11/30"), QStringLiteral("日期格式不对！") },
        { QStringLiteral("26-11-01"), QStringLiteral("2026-11-30"), QStringLiteral("日期格式不对！") } };
    for (const auto &[from, to, message] : cases) {
        setDates(page, "Edit1", "Edit2", from, to);
        f.prompter.expectWarn(message);
        QVERIFY(!page.query());
    }
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
    QVERIFY(!f.t.dm().qfx->isOpen());
}

void TestSales::chartsFollowTheGrid()
{
    SalesFixture f;
    // Seventeen more customers: the chart shows the fifteen largest and "其他".
    for (int i = 1; i <= 17; ++i)
        Seed::savedBill(f.t, QStringLiteral("2026111000%1").arg(i, 4, 10, QLatin1Char('0')), QStringLiteral("2026-11-10"),
            QStringLiteral("客户%1").arg(i, 2, 10, QLatin1Char('0')), QString(), true, { { "棉签", "1", 1, static_cast<double>(i) } });
    SalesAnalysisPage page(f.t.dm(), f.prompter);
    page.resize(1300, 700);
    setDates(page, "Edit1", "Edit2", QStringLiteral("2026-10-01"), QStringLiteral("2026-11-30"));
    QVERIFY(page.query());
    const SalesChart::Figures bars = page.barChart()->bars();
    QCOMPARE(bars.size(), 16);
    QCOMPARE(bars.first(), qMakePair(QStringLiteral("仁和诊所"), 100.0));
    QCOMPARE(bars.last().first, QStringLiteral("其他"));
    double grid = 0, chart = 0;
    for (int r = 0; r < f.t.dm().qfx->rowCount(); ++r)
        grid += f.t.dm().qfx->number(r, QStringLiteral("expr1002"));
    for (const auto &bar : bars)
        chart += bar.second;
    QCOMPARE(chart, grid);
    QCOMPARE(bars.last().second, 1.0 + 2.0 + 3.0 + 4.0); // the four smallest customers
    // A new query replaces the axes: the old ones are deleted, not left behind.
    QList<QPointer<QAbstractAxis>> oldAxes;
    for (QAbstractAxis *axis : page.barChart()->chart()->axes())
        oldAxes << axis;
    QVERIFY(page.query());
    QCOMPARE(page.barChart()->chart()->axes().size(), 2);
    for (const QPointer<QAbstractAxis> &axis : oldAxes)
        QVERIFY(axis.isNull());
    // By month: October's line of 14 and November's 140 + 153.
    QCOMPARE(page.monthChart()->lines().size(), 1);
    QCOMPARE(page.monthChart()->lines().first().second, (QList<double> { 14, 140 + 153 }));
    QCOMPARE(SalesChart::months(QDate(2025, 11, 20), QDate(2026, 2, 1)),
        (QStringList { QStringLiteral("2025-11"), QStringLiteral("2025-12"), QStringLiteral("2026-01"), QStringLiteral("2026-02") }));
    // Saved as a picture.
    f.files.name = f.dir.filePath(QStringLiteral("chart"));
    f.prompter.expectInfo(QStringLiteral("已导出：") + f.dir.filePath(QStringLiteral("chart.png")));
    page.saveCharts();
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
    QVERIFY(!QImage(f.dir.filePath(QStringLiteral("chart.png"))).isNull());
    if (const QString shots = qEnvironmentVariable("QUVO_SHOTS"); !shots.isEmpty()) {
        page.resize(1340, 620); // a maximised window on a 1366×768 screen
        page.show();
        page.grab().save(QDir(shots).filePath(QStringLiteral("sales-analysis.png")));
    }
    // A grouping change empties the charts with the grid.
    page.findChild<QRadioButton *>(QStringLiteral("rbByName"))->click();
    QVERIFY(page.barChart()->bars().isEmpty());
}

void TestSales::exportsByGrouping()
{
    SalesFixture f;
    SalesAnalysisPage page(f.t.dm(), f.prompter);
    setDates(page, "Edit1", "Edit2", QStringLiteral("2026-11-01"), QStringLiteral("2026-11-30"));
    // Nothing to export before a query.
    page.exportList();
    QCOMPARE(f.files.asked, 0);
    QVERIFY(page.query());
    f.files.name = f.dir.filePath(QStringLiteral("party.xls"));
    f.prompter.expectInfo(QStringLiteral("数据导出完毕！\n文件：") + f.files.name);
    page.exportList();
    QVERIFY(QFile::exists(f.dir.filePath(QStringLiteral("party.xls"))));
    page.findChild<QRadioButton *>(QStringLiteral("rbByName"))->click();
    QVERIFY(page.query());
    f.files.name = f.dir.filePath(QStringLiteral("name"));
    page.exportList();
    QVERIFY(QFile::exists(f.dir.filePath(QStringLiteral("name.xlsx"))));
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
}

void TestSales::profitArithmetic()
{
    SalesFixture f;
    // Above cost, at cost, below cost; 口罩 in two units.
    f.t.exec(QStringLiteral("update x_djmxb set jhdj=1.5 where spmc='纱布' and xhgg='5cm'"));
    f.t.exec(QStringLiteral("update x_djmxb set jhdj=4 where spmc='纱布' and xhgg='10cm'"));
    f.t.exec(QStringLiteral("update x_djmxb set jhdj=1.2 where spmc='口罩'"));
    Seed::savedBill(f.t, QStringLiteral("20261120000001"), QStringLiteral("2026-11-20"), QStringLiteral("仁和诊所"),
        QStringLiteral("rhzs"), true, { { "口罩", "17cm", 2, 30 } });
    f.t.exec(QStringLiteral("update x_djmxb set dw='盒', jhdj=25 where djh='20261120000001'"));
    // A later catalogue price changes nothing of the past.
    f.t.exec(QStringLiteral("update x_spmcb set jhdj=99"));
    ProfitPage page(f.t.dm(), f.prompter);
    page.pageShown();
    setDates(page, "Edit3", "Edit4", QStringLiteral("2026-11-01"), QStringLiteral("2026-11-30"));
    QVERIFY(page.query());
    QStringList rows = f.rows(*f.t.dm().qllcx, { QStringLiteral("spmc"), QStringLiteral("xhgg"), QStringLiteral("dw"),
        QStringLiteral("sl2"), QStringLiteral("je2"), QStringLiteral("llje") });
    rows.sort(); // by name only: the order within a name is the database's
    QCOMPARE(rows,
        (QStringList { QStringLiteral("口罩/17cm/支/100/100/-20"), QStringLiteral("口罩/17cm/盒/2/60/10"),
            QStringLiteral("纱布/10cm/支/5/20/0"), QStringLiteral("纱布/5cm/支/10/20/5") }));
    QCOMPARE(page.findChild<QLabel *>(QStringLiteral("lblTotalAmount"))->text(), QStringLiteral("200"));
    QCOMPARE(page.findChild<QLabel *>(QStringLiteral("lblTotalProfit"))->text(), QStringLiteral("-5"));
    // The month line holds amount and profit.
    QCOMPARE(page.monthChart()->lines().size(), 2);
    QCOMPARE(page.monthChart()->lines().at(1).second.size(), 1);
    QCOMPARE(page.monthChart()->lines().at(1).second.first(), -5.0); // fuzzy: (1 − 1.2) × 100 is not exact
    if (const QString shots = qEnvironmentVariable("QUVO_SHOTS"); !shots.isEmpty()) {
        page.resize(1300, 600);
        page.show();
        page.grab().save(QDir(shots).filePath(QStringLiteral("profit.png")));
    }
}

void TestSales::profitFilters()
{
    SalesFixture f;
    ProfitPage page(f.t.dm(), f.prompter);
    page.pageShown();
    QCOMPARE(page.findChild<QLineEdit *>(QStringLiteral("Edit3"))->text(),
        QDate::currentDate().addDays(-30).toString(QStringLiteral("yyyy-MM-dd")));
    setDates(page, "Edit3", "Edit4", QString(), QString());
    // The customer is matched exactly; the product by the start of name or initials.
    page.findChild<QLineEdit *>(QStringLiteral("Edit2"))->setText(QStringLiteral("康健"));
    QVERIFY(page.query());
    QCOMPARE(f.t.dm().qllcx->rowCount(), 0);
    page.findChild<QLineEdit *>(QStringLiteral("Edit2"))->setText(QStringLiteral("康健大药房"));
    page.findChild<QLineEdit *>(QStringLiteral("Edit1"))->setText(QStringLiteral("SB"));
    QVERIFY(page.query());
    QCOMPARE(f.rows(*f.t.dm().qllcx, { QStringLiteral("xhgg"), QStringLiteral("sl2") }),
        (QStringList { QStringLiteral("10cm/5"), QStringLiteral("5cm/24") }));
    // Showing the page again resets the dates.
    page.pageShown();
    QVERIFY(!page.findChild<QLineEdit *>(QStringLiteral("Edit4"))->text().isEmpty());
    // A bad date: the conversion message.
    setDates(page, "Edit3", "Edit4", QStringLiteral("2026-13-01"), QString());
    f.prompter.expectWarn(QStringLiteral("'2026-13-01' is not a valid date"));
    QVERIFY(!page.query());
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
}

void TestSales::onlySuperUser()
{
    SalesFixture f;
    f.t.dm().setOperator(QStringLiteral("001"), QStringLiteral("张三"));
    ProfitPage page(f.t.dm(), f.prompter);
    setDates(page, "Edit3", "Edit4", QString(), QString());
    f.prompter.expectWarn(QStringLiteral("您不是005操作员不能使用本功能！"));
    QVERIFY(!page.query());
    QVERIFY(!f.t.dm().qllcx->isOpen());
    QVERIFY(page.findChild<QLabel *>(QStringLiteral("lblTotalProfit"))->text().isEmpty());
    f.prompter.expectWarn(QStringLiteral("您不是005操作员不能使用本功能！"));
    page.findChild<QPushButton *>(QStringLiteral("btnExport"))->click();
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
    QCOMPARE(f.files.asked, 0);
    QVERIFY(page.monthChart()->lines().isEmpty());
}

void TestSales::profitDisplayRounding()
{
    SalesFixture f;
    Seed::savedBill(f.t, QStringLiteral("20261121000001"), QStringLiteral("2026-11-21"), QStringLiteral("仁和诊所"),
        QStringLiteral("rhzs"), true, { { "棉签", "1", 1, 2.5 }, { "胶带", "1", 1, 1 }, { "纱布", "1", 1, 1 } });
    f.t.exec(QStringLiteral("update x_djmxb set jhdj=1.5 where spmc='胶带'"));
    // A third of a cent over a third: each row shows 0.33, the exact total would show 0.67.
    f.t.exec(QStringLiteral("update x_djmxb set jhdj=0.6666666 where spmc='纱布'"));
    f.t.exec(QStringLiteral("update x_djmxb set jhdj=2.1666666 where spmc='棉签'"));
    ProfitPage page(f.t.dm(), f.prompter);
    setDates(page, "Edit3", "Edit4", QStringLiteral("2026-11-21"), QStringLiteral("2026-11-21"));
    QVERIFY(page.query());
    // Rows in cents, and the totals are what the rows shown add up to.
    QCOMPARE(f.rows(*f.t.dm().qllcx, { QStringLiteral("spmc"), QStringLiteral("je2"), QStringLiteral("llje") }),
        (QStringList { QStringLiteral("胶带/1/-0.5"), QStringLiteral("棉签/2.5/0.33"), QStringLiteral("纱布/1/0.33") }));
    QCOMPARE(page.findChild<QLabel *>(QStringLiteral("lblTotalAmount"))->text(), QStringLiteral("4.5"));
    QCOMPARE(page.findChild<QLabel *>(QStringLiteral("lblTotalProfit"))->text(), QStringLiteral("0.16"));
}

QTEST_MAIN(TestSales)
#include "test_sales.moc"
