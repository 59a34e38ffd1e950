/*
 * Produces a sales analysis page: the outbound totals of a date range, grouped by customer,
 * product name or salesman, shown in a grid, a totals line and two charts. The radio group picks
 * an entry of kGroupings, which sets both the grid columns and the SQL grouping field. query
 * validates the dates, then runs the grouped list, the overall sums and the monthly sums under one
 * set of ListConditions, so all three cover the same rows, and it feeds the grid rows and the
 * monthly figures to the two SalesChart views. Changing the grouping closes the list and clears
 * the charts until the next query.
 */
#include "salesanalysispage.h"

#include "datefield.h"
#include "errors.h"
#include "gridexport.h"
#include "guarded.h"
#include "listconditions.h"
#include "monthlysums.h"
#include "namedquery.h"
#include "progresswindow.h"
#include "prompter.h"
#include "saleschart.h"
#include "seams.h"
#include "statementpulse.h"
#include "tdemodm.h"
#include "textconv.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPainter>
#include <QSplitter>
#include <QTableView>

namespace {

// One grouping choice: the column of x_djmxb to group by and its grid header.
struct GroupingInfo {
    const char *field;
    const char *title;
};
// The entries are in the order of the Grouping enum, ByParty, ByName, BySalesman, because the
// radio ids and the enum values are used to index this array.
const GroupingInfo kGroupings[] = { { "khmc", "购买单位" }, { "spmc", "商品名称" }, { "ywy", "业务员" } };

} // namespace

SalesAnalysisPage::SalesAnalysisPage(TDemoDM &dm, Prompter &prompter, QWidget *parent)
    : ListPage(QStringLiteral("销售分析"), *dm.qfx, prompter, parent)
    , m_dm(dm)
{
    setObjectName(QStringLiteral("SalesAnalysisPage"));
    m_from = addDateField(QStringLiteral("日期从"), "Edit1", 0, 0);
    m_to = addDateField(QStringLiteral("到"), "Edit2", 0, 2);
    m_from->setNext(m_to->edit());
    m_grouping = addRadios({ { QStringLiteral("按单位"), "rbByParty" }, { QStringLiteral("按名称"), "rbByName" },
                               { QStringLiteral("按业务员"), "rbBySalesman" } },
        ByParty, 1, 1, 3);
    addButton(QStringLiteral("查询"), "btnQuery", [this] { query(); });
    addButton(QStringLiteral("导出到Excel"), "btnExport", [this] { exportList(); });
    addButton(QStringLiteral("保存图表"), "btnSaveChart", [this] { saveCharts(); });
    grid()->setObjectName(QStringLiteral("DBGrid1"));
    groupingChosen(ByParty);
    setTotals({ { QStringLiteral("总数量"), QStringLiteral("lblTotalQuantity") },
        { QStringLiteral("总金额"), QStringLiteral("lblTotalAmount") } });
    auto *charts = new QSplitter(Qt::Vertical, this);
    m_bars = new SalesChart(QStringLiteral("chartGroups"), charts);
    m_months = new SalesChart(QStringLiteral("chartMonths"), charts);
    charts->addWidget(m_bars);
    charts->addWidget(m_months);
    charts->setStretchFactor(0, 2);
    charts->setStretchFactor(1, 1);
    m_months->setMinimumHeight(160);
    // Only two short date fields: keep them together at the left.
    static_cast<QGridLayout *>(conditionsGroup()->layout())->setColumnStretch(4, 1);
    // A few short columns beside the charts: the charts take the larger share.
    addBeside(charts, 2, 3);
    // A new grouping makes the open result and the charts stale, so both are dropped and the
    // columns are reset before any new query.
    connect(m_grouping, &QButtonGroup::idClicked, this, [this](int g) {
        closeList();
        m_bars->clear();
        m_months->clear();
        groupingChosen(g);
    });
}

void SalesAnalysisPage::groupingChosen(int grouping)
{
    const GroupingInfo &g = kGroupings[grouping];
    setColumns({ { QLatin1String(g.field), QString::fromUtf8(g.title) }, { QStringLiteral("expr1001"), QStringLiteral("总数量") },
        { QStringLiteral("expr1002"), QStringLiteral("总金额") } });
}

bool SalesAnalysisPage::query()
{
    // Empty dates are refused first with their own message. Dates that do not parse are refused
    // next, with a different message.
    if (m_from->text().isEmpty() || m_to->text().isEmpty()) {
        prompter().warn(QStringLiteral("日期不能为空！"));
        return false;
    }
    try {
        // Only checks that the dates parse; the converted values are not kept. The conditions
        // below take the text.
        TextConv::toDate(m_from->text());
        TextConv::toDate(m_to->text());
    } catch (const ConversionError &) {
        prompter().warn(QStringLiteral("日期格式不对！"));
        return false;
    }
    const int grouping = m_grouping->checkedId();
    const QString field = QLatin1String(kGroupings[grouping].field);
    const bool done = runQuery([&] {
        // A year of a busy shop is a long sum: three statements, each step on the bar.
        ProgressWindow progress(this, QStringLiteral("销售分析"), QStringLiteral("正在统计，请稍候……"));
        progress.setRange(3);
        // The callback pulses the progress bar while statements run on the database and returns
        // false each time.
        StatementPulse pulse(m_dm.db(), [&progress] {
            progress.pulse();
            return false;
        });
        // The same conditions, dates inclusive and bill type outbound, are bound to the grid
        // query, the sums statement and MonthlySums, so the totals and the monthly line add up
        // over the same rows as the grid.
        ListConditions c(QStringLiteral(" where drq>= :rq0 and drq<= :rq1 and djlx= :djlx "));
        c.addDate(QString(), "rq0", m_from->text());
        c.addDate(QString(), "rq1", m_to->text());
        c.add(QString(), "djlx", QStringLiteral("出库单"));
        // The grouping field comes from kGroupings, never from user text. The groups are ordered
        // by that field under the gbk collation.
        list().setSql(QStringLiteral("select %1, sum(sl) as expr1001,sum(je) as expr1002 from x_djmxb").arg(field) + c.sql()
            + QStringLiteral("group by %1 order by %1 collate gbk ").arg(field));
        c.bindTo(list());
        list().open();
        progress.setValue(1);
        SqlStatement sums
            = m_dm.statement(QStringLiteral("select  sum(sl) as expr1001,sum(je) as expr1002 from x_djmxb") + c.sql());
        c.bindTo(sums);
        // Quantity is shown as a plain sum and amount as money, matching the two setTotals labels.
        showSums(sums, { Figure::Sum, Figure::Money });
        progress.setValue(2);

        // The charts follow the grid: every group (a few hundred at most) by amount, and the months.
        SalesChart::Figures groups;
        // One bar entry per grid row: the group's name and its amount (expr1002). topWithOthers
        // then keeps the largest and folds the rest into a single entry.
        for (int r = 0; r < list().count(); ++r)
            groups.append({ list().text(r, field), list().number(r, QStringLiteral("expr1002")) });
        m_bars->showBars(QStringLiteral("销售金额（前15名）"), SalesChart::topWithOthers(groups));
        const MonthlySums monthly
            = MonthlySums::read(m_dm, c, { { QStringLiteral("销售金额"), QStringLiteral("je") } }, m_from->text(), m_to->text());
        progress.setValue(3);
        m_months->showMonths(QStringLiteral("每月销售金额"), monthly.months, monthly.series);
    });
    // A failed query clears both charts, so no figures from an earlier query remain next to an
    // empty grid.
    if (!done) {
        m_bars->clear();
        m_months->clear();
    }
    return done;
}

void SalesAnalysisPage::exportList()
{
    // By product name through the workbook, the other two through the .xls writer.
    exportWith(m_grouping->checkedId() == ByName ? GridExport::toWorkbook : GridExport::toXls);
}

void SalesAnalysisPage::saveCharts()
{
    // bars() is empty until a query has drawn the bar chart, so there is nothing to save before
    // that.
    if (!m_bars->bars().isEmpty())
        SalesChart::saveAs({ m_bars, m_months }, prompter(), this);
}

void SalesAnalysisPage::prepareAfterLogin()
{
    // Each time after login, the range is reset to a period of 30 days through
    // DateField::setPeriod.
    DateField::setPeriod(m_from, m_to, 30);
}
