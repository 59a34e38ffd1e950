#include "billsummarypage.h"

#include "bookingdialog.h"
#include "datefield.h"
#include "errors.h"
#include "gridexport.h"
#include "guarded.h"
#include "listconditions.h"
#include "namedquery.h"
#include "operatorrights.h"
#include "prompter.h"
#include "tdemodm.h"
#include "textconv.h"
#include "wheelrowfilter.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {

enum State { AllStates, Paid, Unpaid };
enum Type { Inbound, Outbound };

QList<GridColumn> summaryColumns(const QString &partyTitle)
{
    const char *const fields[][2]
        = { { "djh", "单据号" }, { "khmc", "" }, { "khdh", "电话" }, { "khdz", "地址" }, { "zsl", "数量" }, { "zje", "销售金额" },
              { "yfkje", "已付款金额" }, { "wfkje", "未付款金额" }, { "drq", "日期" }, { "jsr", "经手人" }, { "ylk", "存储方式" },
              { "ywy", "业务员" }, { "djlx", "单据类型" }, { "bz", "备注" }, { "sgdh", "手工单号" } };
    QList<GridColumn> list;
    for (const auto &[field, title] : fields)
        list.append({ QLatin1String(field), *title ? QString::fromUtf8(title) : partyTitle });
    return list;
}

QList<GridColumn> lineColumns()
{
    const char *const fields[][2] = { { "djh", "单据号" }, { "spmc", "商品名称" }, { "xhgg", "型号规格" }, { "dw", "单位" },
        { "sl", "数量" }, { "dj", "单价" }, { "je", "金额" }, { "drq", "日期" }, { "jsr", "经手人" }, { "djlx", "单据类型" },
        { "sccj", "生产厂家" }, { "zl", "批准文号" }, { "scrq", "生产日期" }, { "yxrq", "有效期至" } };
    QList<GridColumn> list;
    for (const auto &[field, title] : fields)
        list.append({ QLatin1String(field), QString::fromUtf8(title) });
    return list;
}

QList<GridColumn> bookingColumns(Bookings::Direction d)
{
    const bool receipt = d == Bookings::Direction::Receipt;
    return { { QStringLiteral("qkdh"), receipt ? QStringLiteral("销售单号") : QStringLiteral("进货单据号") },
        { QStringLiteral("zddh"), QStringLiteral("自动单号") }, { QStringLiteral("sddh"), QStringLiteral("手动单号") },
        { QStringLiteral("khmc"), receipt ? QStringLiteral("客户名称") : QStringLiteral("供应商名称") },
        { QStringLiteral("zy"), QStringLiteral("摘要") }, { QStringLiteral("hkje"), QStringLiteral("还款金额") },
        { QStringLiteral("lxdh"), receipt ? QStringLiteral("客户联系电话") : QStringLiteral("联系电话") },
        { QStringLiteral("djrq"), QStringLiteral("登记日期") }, { QStringLiteral("czy"), QStringLiteral("操作员") } };
}

QTableView *resultGrid(QWidget *parent, NamedQuery &model, const char *objectName, const QList<GridColumn> &columns)
{
    auto *grid = new QTableView(parent);
    grid->setObjectName(QLatin1String(objectName));
    grid->setModel(&model);
    prepareResultGrid(grid);
    grid->verticalHeader()->setVisible(false);
    WheelRowFilter::install(grid);
    setGridColumns(grid, columns);
    return grid;
}

} // namespace

BillSummaryPage::BillSummaryPage(TDemoDM &dm, Prompter &prompter, QWidget *parent)
    : ListPage(QStringLiteral("单据汇总(付款和收款管理)"), *dm.qdjhz, prompter, parent)
    , m_dm(dm)
{
    setObjectName(QStringLiteral("BillSummaryPage"));
    m_party = addTextField(QStringLiteral("客户名称"), "Edit1", 0, 0, QStringLiteral("可输入名称拼音助记符"));
    m_billNumber = addTextField(QStringLiteral("单据号"), "Edit2", 0, 2);
    m_from = addDateField(QStringLiteral("日期从"), "Edit3", 1, 0);
    m_to = addDateField(QStringLiteral("到"), "Edit4", 1, 2);
    m_from->setNext(m_to->edit());
    m_state = addRadios(
        { { QStringLiteral("所有"), "rbAll" }, { QStringLiteral("已付清"), "rbPaid" }, { QStringLiteral("未付清"), "rbUnpaid" } },
        AllStates, 2, 1, 1);
    m_type
        = addRadios({ { QStringLiteral("入库单"), "rbInbound" }, { QStringLiteral("出库单"), "rbOutbound" } }, Outbound, 2, 3, 1);
    addNote(QStringLiteral("提示：要进行应收应付金额管理，请先选中下面列表中一条记录，再点下面的应收"), QStringLiteral("#d00000"),
        3, 0, 4);
    addNote(QStringLiteral("或应付金额栏，然后点新增还款或新增付款接钮！"), QStringLiteral("#d00000"), 4, 0, 4);
    addButton(QStringLiteral("查询"), "btnQuery", [this] { query(); });
    addButton(QStringLiteral("导出汇总到Excel"), "btnExport", [this] { exportSummary(); });
    grid()->setObjectName(QStringLiteral("DBGrid1"));
    list().setMoneyColumns({ QStringLiteral("zje"), QStringLiteral("yfkje"), QStringLiteral("wfkje") });
    // "客户名称" until a bill type is chosen, then the chosen type's word.
    setColumns(summaryColumns(QStringLiteral("客户名称")));
    setGridGroup(QStringLiteral("单据汇总信息"));
    setTotals({ { QStringLiteral("总数量"), QStringLiteral("lblTotalQuantity") },
        { QStringLiteral("总金额"), QStringLiteral("lblTotalAmount") } });

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("PageControl1"));
    m_lines = resultGrid(m_tabs, *dm.qdjcx, "DBGrid2", lineColumns());
    m_tabs->addTab(m_lines, QStringLiteral("单据明细"));
    m_tabs->addTab(bookingTab(Bookings::Direction::Receipt, m_receipts), QStringLiteral("应收金额"));
    m_tabs->addTab(bookingTab(Bookings::Direction::Payment, m_payments), QStringLiteral("应付金额"));
    dm.qhkmxcx->setMoneyColumns({ QStringLiteral("hkje") });
    addBelow(m_tabs, 1);

    connect(m_type, &QButtonGroup::idClicked, this, &BillSummaryPage::typeChosen);
    connect(m_tabs, &QTabWidget::currentChanged, this, [this] { showSelected(); });
    // The tabs follow the current bill however it was reached, by click or by keyboard,
    // and a click on the bill still current fills them again (after the page emptied them).
    connect(grid()->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex &current) {
        if (!current.isValid())
            return;
        rememberRow(current.row());
        showSelected();
    });
    connect(grid(), &QTableView::clicked, this, [this](const QModelIndex &index) {
        const NamedQuery &shown = m_tabs->currentIndex() == LinesTab ? *m_dm.qdjcx : *m_dm.qhkmxcx;
        if (index.isValid() && !shown.isOpen())
            showSelected();
    });
}

QWidget *BillSummaryPage::bookingTab(Bookings::Direction direction, QTableView *&grid)
{
    const bool receipt = direction == Bookings::Direction::Receipt;
    auto *tab = new QWidget(m_tabs);
    auto *layout = new QHBoxLayout(tab);
    grid = resultGrid(tab, *m_dm.qhkmxcx, receipt ? "DBGrid3" : "DBGrid4", bookingColumns(direction));
    layout->addWidget(grid, 1);
    auto *buttons = new QVBoxLayout;
    auto button = [&](const QString &text, const char *name, std::function<void()> action) {
        auto *b = new QPushButton(text, tab);
        b->setObjectName(QLatin1String(name));
        b->setMinimumSize(110, 30);
        connect(b, &QPushButton::clicked, this, std::move(action));
        buttons->addWidget(b);
    };
    button(receipt ? QStringLiteral("新增还款") : QStringLiteral("新增付款"), receipt ? "btnAddReceipt" : "btnAddPayment",
        [this, direction] { addBooking(direction); });
    button(receipt ? QStringLiteral("删除还款") : QStringLiteral("删除付款"), receipt ? "btnDeleteReceipt" : "btnDeletePayment",
        [this, direction] { deleteBooking(direction); });
    button(receipt ? QStringLiteral("导出还款") : QStringLiteral("导出付款"), receipt ? "btnExportReceipts" : "btnExportPayments",
        [this] { exportBookings(); });
    buttons->addStretch();
    layout->addLayout(buttons);
    return tab;
}

void BillSummaryPage::typeChosen(int type)
{
    // Retitled only: the rows stay until the next "查询".
    setColumns(summaryColumns(type == Inbound ? QStringLiteral("供应商") : QStringLiteral("购货单位")));
}

bool BillSummaryPage::query()
{
    ListConditions c(QStringLiteral(" where")
        + ListConditions::initials(QStringLiteral("(khmc like :khmc or khzjh like :khzjh )"), QStringLiteral("khmc"), "khzjh"));
    return runQuery([&] {
        c.bindStart({ "khmc", "khzjh" }, m_party->text());
        c.addStart(QStringLiteral(" and djh like :djh "), { "djh" }, m_billNumber->text());
        c.addDate(QStringLiteral(" and drq>= :rq0 "), "rq0", m_from->text());
        c.addDate(QStringLiteral(" and drq<= :rq1 "), "rq1", m_to->text());
        // Paid means nothing left but a leftover of binary fractions.
        if (m_state->checkedId() == Paid)
            c.add(QStringLiteral(" and wfkje< :wfkje "), "wfkje", 0.005);
        else if (m_state->checkedId() == Unpaid)
            c.add(QStringLiteral(" and wfkje>= :wfkje "), "wfkje", 0.005);
        c.add(QStringLiteral(" and djlx= :djlx "), "djlx",
            m_type->checkedId() == Inbound ? QStringLiteral("入库单") : QStringLiteral("出库单"));
        list().setSql(QStringLiteral("select * from x_djhzb") + c.sql() + QStringLiteral(" order by djh "));
        c.bindTo(list());
        list().open();
        SqlStatement sums
            = m_dm.statement(QStringLiteral("select sum(zsl) as expr1001,sum(zje) as expr1002 from x_djhzb") + c.sql());
        c.bindTo(sums);
        showSums(sums, { Figure::Sum, Figure::Money });
    });
}

void BillSummaryPage::showSelected()
{
    if (!hasRows())
        return;
    const QString djh = currentRecord().value(QStringLiteral("djh")).toString();
    runGuarded(prompter(), [&] {
        if (m_tabs->currentIndex() == LinesTab) {
            NamedQuery &lines = *m_dm.qdjcx;
            lines.close();
            lines.setSql(QStringLiteral("select ") + OperatorRights::billLineColumns(m_dm) + QStringLiteral(" from x_djmxb where djh= :djh "));
            lines.bind(QStringLiteral("djh"), djh);
            lines.open();
            m_lines->resizeColumnsToContents();
            return;
        }
        NamedQuery &bookings = *m_dm.qhkmxcx;
        bookings.close();
        bookings.setSql(QStringLiteral("select * from x_hkb where qkdh= :qkdh and bz= :bz order by zddh  "));
        bookings.bind(QStringLiteral("qkdh"), djh);
        const Bookings::Direction direction
            = m_tabs->currentIndex() == ReceiptsTab ? Bookings::Direction::Receipt : Bookings::Direction::Payment;
        bookings.bind(QStringLiteral("bz"), Bookings::directionText(direction));
        bookings.open();
        // Whole bill numbers and amounts, never cut to "…".
        (direction == Bookings::Direction::Receipt ? m_receipts : m_payments)->resizeColumnsToContents();
    });
}

void BillSummaryPage::requery()
{
    run([this] {
        list().open();
        restoreRemembered();
    });
    grid()->resizeColumnsToContents();
}

void BillSummaryPage::addBooking(Bookings::Direction direction)
{
    if (!hasRows())
        return;
    const QSqlRecord bill = currentRecord();
    if (bill.value(QStringLiteral("djlx")).toString() != Bookings::billType(direction)) {
        prompter().warn(
            direction == Bookings::Direction::Receipt ? QStringLiteral("请选择出库单") : QStringLiteral("请选择入库单"));
        return;
    }
    if (BookingDialog::book(m_dm, prompter(), direction, bill, this))
        runGuarded(prompter(), [this] { m_dm.qhkmxcx->open(); });
    requery();
}

void BillSummaryPage::deleteBooking(Bookings::Direction direction)
{
    NamedQuery &bookings = *m_dm.qhkmxcx;
    if (!bookings.isOpen() || bookings.rowCount() == 0)
        return;
    QTableView *grid = direction == Bookings::Direction::Receipt ? m_receipts : m_payments;
    const int row = grid->currentIndex().isValid() ? grid->currentIndex().row() : 0;
    const QString zddh = bookings.text(row, QStringLiteral("zddh"));
    const QString bill = bookings.text(row, QStringLiteral("qkdh"));
    if (!prompter().ask(QStringLiteral("您确定要删除自动单号为：") + zddh + QStringLiteral("记录吗？")))
        return;
    bool removed = true;
    if (!run([&] { removed = Bookings(m_dm, prompter()).remove(zddh); }))
        return;
    if (!removed)
        prompter().warn(QStringLiteral("该笔款项已不存在（已被删除），请重新查询！"));
    requery();
    try {
        bookings.close();
        bookings.setSql(QStringLiteral("select * from x_hkb where qkdh= :qkdh and bz= :bz  order by djrq "));
        bookings.bind(QStringLiteral("qkdh"), hasRows() ? currentRecord().value(QStringLiteral("djh")).toString() : bill);
        bookings.bind(QStringLiteral("bz"), Bookings::directionText(direction));
        bookings.open();
    } catch (const QuvoError &) {
        // The booking is deleted; a list that cannot be re-read stays empty.
    }
}

void BillSummaryPage::exportSummary()
{
    exportWith(GridExport::toXls);
}

void BillSummaryPage::exportBookings()
{
    NamedQuery &bookings = *m_dm.qhkmxcx;
    if (bookings.isOpen() && bookings.rowCount() > 0)
        GridExport::toXls(m_tabs->currentIndex() == PaymentsTab ? m_payments : m_receipts, prompter());
}

void BillSummaryPage::pageShown()
{
    m_dm.qdjcx->close();
}

void BillSummaryPage::prepareAfterLogin()
{
    DateField::setPeriod(m_from, m_to, 30);
}
