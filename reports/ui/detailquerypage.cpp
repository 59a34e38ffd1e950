/*
 * Builds the bill-line query page. The constructor lays out the filter fields, the type radios,
 * the sort choices and the buttons on the ListPage base. query() turns the filled fields into one
 * ListConditions where-clause, which two statements share: the listed lines, sorted as chosen, and
 * six sums over x_djmxb. "修改", "重打印" and "随货同行单" act on the current record, and each first turns
 * away void bills through refusedAsVoid. Choosing inbound or outbound closes the list and renames
 * the party label and column.
 */
#include "detailquerypage.h"

#include "billentrypage.h"
#include "comboboxes.h"
#include "datefield.h"
#include "gridexport.h"
#include "listconditions.h"
#include "namedquery.h"
#include "operatorrights.h"
#include "printjobs.h"
#include "prompter.h"
#include "tdemodm.h"
#include "textconv.h"
#include "voidbills.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>

namespace {

// Ids of the three type radios, in the order addRadios is given them; AllTypes is the one checked
// at the start, so a first query filters no bill type.
enum Type { Outbound, Inbound, AllTypes };

// Indexed by m_sort->checkedId(), so the four entries must keep the order of the four sort
// choices: name and spec, expiry, batch, bill number. Each starts with a space because it is
// appended right after ") u".
const char *const kOrders[] = { " order by spmc collate gbk,xhgg ", " order by yxrq ", " order by ph", " order by djh " };

// The grid columns from field/title pairs; khmc alone has no title of its own and takes
// partyTitle, so one list serves 购买单位, 购货单位 and 供应商.
QList<GridColumn> columns(const QString &partyTitle)
{
    const char *const fields[][2] = { { "djh", "单据号" }, { "khmc", "" }, { "khdh", "电话" }, { "khdz", "地址" },
        { "spmc", "商品名称" }, { "xhgg", "商品规格包装" }, { "dw", "单位" }, { "sl", "数量" }, { "dj", "单价" },
        { "je", "金额" }, { "drq", "日期" }, { "jsr", "经手人" }, { "ph", "批号" }, { "zl", "批准文号" }, { "scrq", "生产日期" },
        { "yxrq", "有效日期" }, { "ylk", "存储方式" }, { "djlx", "单据类型" }, { "ywy", "发货人" }, { "sccj", "生产厂家" },
        { "sgdh", "手工单号" }, { "zt", "状态" } };
    QList<GridColumn> list;
    for (const auto &[field, title] : fields)
        list.append({ QLatin1String(field), *title ? QString::fromUtf8(title) : partyTitle });
    return list;
}

} // namespace

DetailQueryPage::DetailQueryPage(
    TDemoDM &dm, Prompter &prompter, BillEntryPage &entry, PrintJobs &jobs, std::function<void()> showEntryPage, QWidget *parent)
    : ListPage(QStringLiteral("单据明细查询"), *dm.qdjcx, prompter, parent)
    , m_dm(dm)
    , m_entry(entry)
    , m_jobs(jobs)
    , m_showEntryPage(std::move(showEntryPage))
{
    setObjectName(QStringLiteral("DetailQueryPage"));
    const QString initialsHint = QStringLiteral("可输入名称拼音助记符");
    m_party = addTextField(QStringLiteral("购买单位"), "Edit1", 0, 0, initialsHint);
    m_partyLabel = labelOf(m_party);
    m_billNumber = addTextField(QStringLiteral("单据号"), "Edit2", 0, 2);
    m_product = addTextField(QStringLiteral("商品名称或规格"), "Edit3", 1, 0, initialsHint);
    m_salesman = addComboField(QStringLiteral("业务员"), "ComboBox1", 1, 2);
    m_from = addDateField(QStringLiteral("日期从"), "Edit4", 2, 0);
    m_to = addDateField(QStringLiteral("到"), "Edit5", 2, 2);
    m_from->setNext(m_to->edit());
    // Starts on "所有" (AllTypes); typeChosen below only reacts to user clicks.
    m_type = addRadios(
        { { QStringLiteral("出库单"), "rb1" }, { QStringLiteral("入库单"), "rb2" }, { QStringLiteral("所有"), "rb3" } }, AllTypes,
        3, 1, 3);
    m_sort = addChoices(QStringLiteral("排序条件"),
        { { QStringLiteral("按名称和规格"), "rbSortName" }, { QStringLiteral("按有效期"), "rbSortExpiry" },
            { QStringLiteral("按批号"), "rbSortBatch" }, { QStringLiteral("按单据号"), "rbSortNumber" } },
        3);
    addButton(QStringLiteral("查询"), "btnQuery", [this] { query(); });
    addButton(QStringLiteral("修改"), "btnReopen", [this] { reopenBill(); });
    addButton(QStringLiteral("重打印"), "btnReprint", [this] { reprint(); });
    // Same void guard as "修改" and "重打印"; the note is previewed by the current line's bill number.
    addButton(QStringLiteral("随货同行单"), "btnGoodsNote", [this] {
        if (hasRows() && !refusedAsVoid())
            m_jobs.previewGoodsNote(currentRecord().value(QStringLiteral("djh")).toString(), this);
    });
    addButton(QStringLiteral("导出明细到Excel"), "btnExport", [this] { exportList(); });
    grid()->setObjectName(QStringLiteral("DBGrid1"));
    setColumns(columns(QStringLiteral("购买单位")));
    // Beside the one total, inbound and outbound apart: with "所有" the total
    // adds goods in and goods out, which alone tells a reader nothing.
    setTotals({ { QStringLiteral("总数量"), QStringLiteral("lblTotalQuantity") },
        { QStringLiteral("总金额"), QStringLiteral("lblTotalAmount") },
        { QStringLiteral("入库数量"), QStringLiteral("lblInboundQuantity") },
        { QStringLiteral("入库金额"), QStringLiteral("lblInboundAmount") },
        { QStringLiteral("出库数量"), QStringLiteral("lblOutboundQuantity") },
        { QStringLiteral("出库金额"), QStringLiteral("lblOutboundAmount") } });
    connect(m_type, &QButtonGroup::idClicked, this, &DetailQueryPage::typeChosen);
}

// "所有" changes nothing, so the label and the party column keep whatever the last inbound or
// outbound choice set.
void DetailQueryPage::typeChosen(int type)
{
    if (type == AllTypes)
        return;
    // The totals keep their figures: only the list closes.
    list().close();
    const bool outbound = type == Outbound;
    m_partyLabel->setText(outbound ? QStringLiteral("购买单位") : QStringLiteral("供应商"));
    setColumns(columns(outbound ? QStringLiteral("购货单位") : QStringLiteral("供应商")));
}

bool DetailQueryPage::query()
{
    // The party term always opens the where-clause, so every later term begins with " and".
    ListConditions c(QStringLiteral(" where")
        + ListConditions::initials(QStringLiteral("(khmc like :khmc or khzjh like :khzjh )"), QStringLiteral("khmc"), "khzjh"));
    return runQuery([&] {
        c.bindStart({ "khmc", "khzjh" }, m_party->text());
        c.addStart(QStringLiteral(" and djh like :djh "), { "djh" }, m_billNumber->text());
        c.addStart(QStringLiteral(" and")
                + ListConditions::initials(
                    QStringLiteral("(spmc like :spmc or spzjh like :spzjh )"), QStringLiteral("spmc"), "spzjh"),
            { "spmc", "spzjh" }, m_product->text());
        c.addDate(QStringLiteral(" and drq>= :rq0 "), "rq0", m_from->text());
        c.addDate(QStringLiteral(" and drq<= :rq1 "), "rq1", m_to->text());
        // Only an outbound or inbound choice adds a djlx term; "所有" leaves the type open.
        if (m_type->checkedId() == Outbound)
            c.add(QStringLiteral(" and djlx= :djlx "), "djlx", QStringLiteral("出库单"));
        else if (m_type->checkedId() == Inbound)
            c.add(QStringLiteral(" and djlx= :djlx "), "djlx", QStringLiteral("入库单"));
        c.addEqual(QStringLiteral(" and ywy= :ywy "), "ywy", m_salesman->currentText());

        // Void bills (作废) are listed with the others, marked; the totals are of the bills in force.
        list().setSql(QStringLiteral("select * from (") + VoidBills::linesWithVoid(m_dm, c.sql()) + QStringLiteral(") u")
            + QLatin1String(kOrders[m_sort->checkedId()]));
        // The same bound values go to the list here and to the sums below, so both see one set of
        // filters.
        c.bindTo(list());
        list().open();
        // An operator who may not see purchase prices sees no inbound amounts.
        SqlStatement sums = m_dm.statement(
            QStringLiteral("select sum(sl) as expr1001,sum(%1) as expr1002,"
                           "sum(case when djlx= :in1 then sl else 0 end),sum(case when djlx= :in2 then %1 else 0 end),"
                           "sum(case when djlx= :out1 then sl else 0 end),sum(case when djlx= :out2 then %1 else 0 end) "
                           "from x_djmxb")
                .arg(OperatorRights::billLineAmount(m_dm))
            + c.sql());
        c.bindTo(sums);
        for (const char *name : { "in1", "in2" })
            sums.bind(QLatin1String(name), QStringLiteral("入库单"));
        for (const char *name : { "out1", "out2" })
            sums.bind(QLatin1String(name), QStringLiteral("出库单"));
        // Six figures, in the order of the six labels given to setTotals.
        showSums(sums, { Figure::Sum, Figure::Sum, Figure::Sum, Figure::Sum, Figure::Sum, Figure::Sum });
    });
}

// A line counts as void when its zt equals VoidBills::kMark; the warning names its bill number.
bool DetailQueryPage::refusedAsVoid()
{
    if (currentRecord().value(QStringLiteral("zt")).toString() != VoidBills::kMark)
        return false;
    prompter().warn(QStringLiteral("单据%1已作废，只能查看。").arg(currentRecord().value(QStringLiteral("djh")).toString()));
    return true;
}

void DetailQueryPage::reopenBill()
{
    if (!hasRows() || refusedAsVoid())
        return;
    const QSqlRecord line = currentRecord();
    m_showEntryPage();
    m_entry.showSavedBill(line);
}

void DetailQueryPage::reprint()
{
    if (!hasRows() || refusedAsVoid())
        return;
    const QSqlRecord line = currentRecord();
    // Both the bill number and the bill type of the line go to reprint.
    m_jobs.reprint(line.value(QStringLiteral("djh")).toString(), line.value(QStringLiteral("djlx")).toString(), this);
}

void DetailQueryPage::exportList()
{
    exportWith(GridExport::toXls);
}

void DetailQueryPage::setSalesmen(const QStringList &names)
{
    // refillKeepingText keeps the salesman already typed or chosen while the names are replaced.
    refillKeepingText(m_salesman, names);
}

void DetailQueryPage::pageShown()
{
    // Remembered state is restored only when the query succeeded.
    if (query())
        restoreRemembered();
}

void DetailQueryPage::prepareAfterLogin()
{
    // Resets the date range through setPeriod with 30 and clears the three text filters; the
    // salesman, type and sort choices stay as they were.
    DateField::setPeriod(m_from, m_to, 30);
    for (QLineEdit *e : { m_billNumber, m_party, m_product })
        e->clear();
}
