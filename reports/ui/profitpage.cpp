#include "profitpage.h"

#include "comboboxes.h"
#include "datefield.h"
#include "gridexport.h"
#include "listconditions.h"
#include "monthlysums.h"
#include "namedquery.h"
#include "prompter.h"
#include "saleschart.h"
#include "tdemodm.h"
#include "textconv.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>

namespace {

const QString kRefused = QStringLiteral("您不是005操作员不能使用本功能！");

} // namespace

ProfitPage::ProfitPage(TDemoDM &dm, Prompter &prompter, QWidget *parent)
    : ListPage(QStringLiteral("利润查询"), *dm.qllcx, prompter, parent)
    , m_dm(dm)
{
    setObjectName(QStringLiteral("ProfitPage"));
    m_product = addTextField(QStringLiteral("商品名称"), "Edit1", 0, 0, QStringLiteral("可输入名称拼音助记符"));
    m_customer = addTextField(QStringLiteral("客户名称"), "Edit2", 0, 2);
    m_from = addDateField(QStringLiteral("日期从"), "Edit3", 1, 0);
    m_to = addDateField(QStringLiteral("到"), "Edit4", 1, 2);
    m_from->setNext(m_to->edit());
    m_salesman = addComboField(QStringLiteral("业务员"), "ComboBox1", 2, 0);
    addNote(QStringLiteral("提示:只有005操作员能查利润！"), QStringLiteral("#0000c0"), 2, 2, 2);
    addButton(QStringLiteral("查询"), "btnQuery", [this] { query(); });
    addButton(QStringLiteral("导出Excel"), "btnExport", [this] { exportList(); });
    addButton(QStringLiteral("保存图表"), "btnSaveChart", [this] {
        if (!m_months->lines().isEmpty())
            SalesChart::saveAs({ m_months }, this->prompter(), this);
    });
    grid()->setObjectName(QStringLiteral("DBGrid1"));
    // Rows and totals in cents: the totals are the sums of the rows as shown.
    list().setMoneyColumns({ QStringLiteral("je2"), QStringLiteral("llje") });
    setColumns({ { QStringLiteral("spmc"), QStringLiteral("商品名称") }, { QStringLiteral("xhgg"), QStringLiteral("商品规格") },
        { QStringLiteral("dw"), QStringLiteral("单位") }, { QStringLiteral("sl2"), QStringLiteral("数量") },
        { QStringLiteral("je2"), QStringLiteral("销售金额") }, { QStringLiteral("llje"), QStringLiteral("销售利润") } });
    setTotals({ { QStringLiteral("总销售金额"), QStringLiteral("lblTotalAmount") },
        { QStringLiteral("总利润"), QStringLiteral("lblTotalProfit") } });
    m_months = new SalesChart(QStringLiteral("chartMonths"), this);
    addBeside(m_months);
}

bool ProfitPage::superUser()
{
    if (m_dm.operatorNumber() == QLatin1String("005"))
        return true;
    prompter().warn(kRefused);
    return false;
}

bool ProfitPage::query()
{
    if (!superUser())
        return false;
    const bool done = runQuery([this] {
        ListConditions c(QStringLiteral(" where")
            + ListConditions::initials(
                QStringLiteral("(spmc like :spmc or spzjh like :spzjh )"), QStringLiteral("spmc"), "spzjh"));
        c.bindStart({ "spmc", "spzjh" }, m_product->text());
        c.addEqual(QStringLiteral(" and khmc= :khmc "), "khmc", m_customer->text());
        c.addDate(QStringLiteral(" and drq>= :rq0 "), "rq0", m_from->text());
        c.addDate(QStringLiteral(" and drq<= :rq1 "), "rq1", m_to->text());
        c.addEqual(QStringLiteral(" and ywy= :ywy "), "ywy", m_salesman->currentText());
        c.add(QStringLiteral(" and djlx= :djlx "), "djlx", QStringLiteral("出库单"));
        // Each product's sums rounded to cents (numeric rounding, the same on both engines).
        const QString rows = QStringLiteral("select spmc,xhgg,dw,sum(sl) as sl2,"
                                            "cast(round(cast(sum(je) as numeric),2) as double precision) as je2 ,"
                                            "cast(round(cast(sum((dj-jhdj)*sl) as numeric),2) as double precision) as llje "
                                            "from x_djmxb ")
            + c.sql() + QStringLiteral(" group by spmc,xhgg,dw ");
        list().setSql(rows + QStringLiteral(" order by spmc collate gbk"));
        c.bindTo(list());
        list().open();
        SqlStatement total = m_dm.statement(QStringLiteral("select sum(je2) as je ,sum(llje) as llje from (") + rows
            + QStringLiteral(") as products"));
        c.bindTo(total);
        showSums(total, { Figure::Money, Figure::Money });
        const MonthlySums monthly = MonthlySums::read(m_dm, c,
            { { QStringLiteral("销售金额"), QStringLiteral("je") },
                { QStringLiteral("销售利润"), QStringLiteral("(dj-jhdj)*sl") } },
            m_from->text(), m_to->text());
        m_months->showMonths(QStringLiteral("每月销售金额和利润"), monthly.months, monthly.series);
    });
    if (!done)
        m_months->clear();
    return done;
}

void ProfitPage::exportList()
{
    if (superUser())
        exportWith(GridExport::toXls);
}

void ProfitPage::setSalesmen(const QStringList &names)
{
    refillKeepingText(m_salesman, names);
}

void ProfitPage::pageShown()
{
    DateField::setPeriod(m_from, m_to, 30);
}
