#include "debtpage.h"

#include "busycursor.h"
#include "datefield.h"
#include "gridcolumns.h"
#include "gridexport.h"
#include "guarded.h"
#include "listconditions.h"
#include "listpage.h"
#include "namedquery.h"
#include "pickerqueries.h"
#include "pickers.h"
#include "printjobs.h"
#include "prompter.h"
#include "statementprint.h"
#include "tdemodm.h"
#include "textconv.h"
#include "totalsbar.h"
#include "wheelrowfilter.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {

bool receiptSide(Bookings::Direction d)
{
    return d == Bookings::Direction::Receipt;
}

QString partyLabel(Bookings::Direction d)
{
    return receiptSide(d) ? QStringLiteral("客户姓名") : QStringLiteral("供应商姓名");
}

// The statement grid: money columns hold numbers (exported as numbers) and
// show as yuan with two decimals.
class StatementModel : public QStandardItemModel {
public:
    using QStandardItemModel::QStandardItemModel;
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (index.column() < 3)
            return QStandardItemModel::data(index, role);
        if (role == Qt::TextAlignmentRole)
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        if (role != Qt::DisplayRole)
            return role == Qt::EditRole ? QStandardItemModel::data(index, role) : QVariant();
        const QVariant v = QStandardItemModel::data(index, Qt::EditRole);
        return v.isValid() ? TextConv::centsText(v.toDouble()) : QString();
    }
};

} // namespace

// The first tab: what each party still owes (or is owed), and the grand total.
class DebtTotalsList : public ListPage {
public:
    DebtTotalsList(TDemoDM &dm, Prompter &prompter, Bookings::Direction direction, QWidget *parent)
        : ListPage(
            receiptSide(direction) ? QStringLiteral("客户欠款汇总") : QStringLiteral("应付款汇总"), *dm.qzqk, prompter, parent)
        , m_dm(dm)
        , m_direction(direction)
    {
        m_party = addTextField(partyLabel(direction), "Edit1", 0, 0, QStringLiteral("可输入名称拼音助记符"));
        addButton(QStringLiteral("统计"), "btnCount", [this] { count(); });
        addButton(QStringLiteral("导出Excel"), "btnExportTotals", [this] { exportWith(GridExport::toXls); });
        grid()->setObjectName(QStringLiteral("DBGrid1"));
        list().setMoneyColumns({ QStringLiteral("wfkje") });
        list().setCentredColumns({ QStringLiteral("khmc"), QStringLiteral("wfkje") });
        setColumns(
            { { QStringLiteral("khmc"), receiptSide(direction) ? QStringLiteral("客户名称") : QStringLiteral("供应商名称") },
                { QStringLiteral("wfkje"), QStringLiteral("总欠款金额") } });
        setTotals({ { QStringLiteral("总欠款金额"), QStringLiteral("lblTotalDebt") } });
    }

    bool count()
    {
        list().close();
        const bool done = run([this] {
            ListConditions c(QStringLiteral(" where")
                + ListConditions::initials(
                    QStringLiteral("(khmc like :khmc or khzjh like :khzjh )"), QStringLiteral("khmc"), "khzjh")
                + QStringLiteral(" and djlx= :djlx "));
            c.bindStart({ "khmc", "khzjh" }, m_party->text());
            c.add(QString(), "djlx", Bookings::billType(m_direction));
            list().setSql(QStringLiteral("select khmc ,sum(wfkje) as wfkje  from x_djhzb") + c.sql()
                + QStringLiteral(" group by khmc order by khmc collate gbk"));
            c.bindTo(list());
            list().open();
            SqlStatement total = m_dm.statement(QStringLiteral("select sum(wfkje) as wfkje  from x_djhzb") + c.sql());
            c.bindTo(total);
            totals()->setValue(0, TextConv::moneyText(total.scalar(QStringLiteral("wfkje"))));
        });
        grid()->resizeColumnsToContents();
        return done;
    }

    // The party of the current row, or what is typed.
    QString party() const { return hasRows() ? currentRecord().value(QStringLiteral("khmc")).toString() : m_party->text(); }

private:
    TDemoDM &m_dm;
    Bookings::Direction m_direction;
    QLineEdit *m_party;
};

// The second tab: the receipts or payments of a period.
class DebtBookingList : public ListPage {
public:
    DebtBookingList(TDemoDM &dm, Prompter &prompter, Bookings::Direction direction, QWidget *parent)
        : ListPage(
            receiptSide(direction) ? QStringLiteral("客户还款明细") : QStringLiteral("应付款明细"), *dm.qhkmx, prompter, parent)
        , m_dm(dm)
        , m_direction(direction)
    {
        m_party = addTextField(partyLabel(direction), "Edit2", 0, 0);
        m_from = addDateField(QStringLiteral("还款日期从"), "Edit3", 1, 0);
        m_to = addDateField(QStringLiteral("到"), "Edit4", 1, 2);
        m_from->setNext(m_to->edit());
        m_sort = addRadios(
            { { QStringLiteral("按日期排序"), "rbSortDate" }, { QStringLiteral("按客户排序"), "rbSortParty" } }, 0, 2, 1, 3);
        addButton(QStringLiteral("查询"), "btnQuery", [this] { query(); });
        addButton(QStringLiteral("导出Excel"), "btnExportBookings", [this] { exportWith(GridExport::toXls); });
        grid()->setObjectName(QStringLiteral("DBGrid2"));
        list().setMoneyColumns({ QStringLiteral("hkje") });
        const bool receipt = receiptSide(direction);
        setColumns(
            { { QStringLiteral("zddh"), QStringLiteral("自动单号") }, { QStringLiteral("sddh"), QStringLiteral("手动单号") },
                { QStringLiteral("qkdh"), receipt ? QStringLiteral("销售单号") : QStringLiteral("进货单号") },
                { QStringLiteral("khmc"), partyLabel(direction) }, { QStringLiteral("lxdh"), QStringLiteral("联系电话") },
                { QStringLiteral("zy"), QStringLiteral("摘要") }, { QStringLiteral("hkje"), QStringLiteral("还款金额") },
                { QStringLiteral("djrq"), QStringLiteral("还款日期") }, { QStringLiteral("czy"), QStringLiteral("操作员") } });
        setTotals({ { QStringLiteral("总还款金额"), QStringLiteral("lblTotalPaid") } });
    }

    bool query()
    {
        list().close();
        const bool done = run([this] {
            ListConditions c(QStringLiteral(" where khmc like :khmc "));
            c.bindStart({ "khmc" }, m_party->text());
            c.addDate(QStringLiteral(" and djrq>= :rq0 "), "rq0", m_from->text());
            c.addDate(QStringLiteral(" and djrq<= :rq1 "), "rq1", m_to->text());
            c.add(QStringLiteral(" and bz= :bz "), "bz", Bookings::directionText(m_direction));
            list().setSql(QStringLiteral("select * from x_hkb") + c.sql()
                + (m_sort->checkedId() == 0 ? QStringLiteral(" order by djrq ") : QStringLiteral(" order by khmc collate gbk ")));
            c.bindTo(list());
            list().open();
            SqlStatement total = m_dm.statement(QStringLiteral("select sum(hkje) as expr1001 from x_hkb") + c.sql());
            c.bindTo(total);
            totals()->setValue(0, TextConv::moneyText(total.scalar(QStringLiteral("expr1001"))));
        });
        grid()->resizeColumnsToContents();
        return done;
    }

private:
    TDemoDM &m_dm;
    Bookings::Direction m_direction;
    QLineEdit *m_party;
    DateField *m_from;
    DateField *m_to;
    QButtonGroup *m_sort;
};

DebtPage::DebtPage(
    TDemoDM &dm, TGlobal &global, Prompter &prompter, PrintJobs &jobs, Bookings::Direction direction, QWidget *parent)
    : FramePage(receiptSide(direction) ? QStringLiteral("应收款查询") : QStringLiteral("应付款查询"), parent)
    , m_dm(dm)
    , m_global(global)
    , m_prompter(prompter)
    , m_jobs(jobs)
    , m_direction(direction)
{
    setObjectName(receiptSide(direction) ? QStringLiteral("ReceivablesPage") : QStringLiteral("PayablesPage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("PageControl1"));
    layout->addWidget(m_tabs);
    m_totals = new DebtTotalsList(dm, prompter, direction, m_tabs);
    m_bookings = new DebtBookingList(dm, prompter, direction, m_tabs);
    m_tabs->addTab(m_totals, m_totals->caption());
    m_tabs->addTab(m_bookings, m_bookings->caption());
    m_tabs->addTab(statementTab(), QStringLiteral("对账单"));
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int tab) {
        // The statement starts from the party chosen in the debt list.
        if (tab == StatementTab && m_statementParty->text().isEmpty())
            m_statementParty->setText(m_totals->party());
    });
}

QWidget *DebtPage::statementTab()
{
    auto *tab = new QWidget(m_tabs);
    auto *layout = new QVBoxLayout(tab);
    auto *top = new QHBoxLayout;
    auto *conditions = new QGroupBox(QStringLiteral("对账条件"), tab);
    auto *grid = new QGridLayout(conditions);
    m_statementParty = new QLineEdit(conditions);
    m_statementParty->setObjectName(QStringLiteral("Edit5"));
    m_statementFrom = new DateField(QStringLiteral("Edit6"), conditions);
    m_statementTo = new DateField(QStringLiteral("Edit7"), conditions);
    m_statementFrom->setNext(m_statementTo->edit());
    m_statementFrom->setMaximumWidth(150);
    m_statementTo->setMaximumWidth(150);
    const QDate today = QDate::currentDate();
    m_statementFrom->setText(TextConv::dateText(QDate(today.year(), today.month(), 1)));
    m_statementTo->setText(TextConv::dateText(today));
    const QList<QPair<QString, QWidget *>> fields = { { partyLabel(m_direction), m_statementParty },
        { QStringLiteral("日期从"), m_statementFrom }, { QStringLiteral("到"), m_statementTo } };
    for (int i = 0; i < fields.size(); ++i) {
        auto *label = new QLabel(fields[i].first, conditions);
        label->setBuddy(fields[i].second);
        grid->addWidget(label, i == 0 ? 0 : 1, i == 2 ? 2 : 0);
        grid->addWidget(fields[i].second, i == 0 ? 0 : 1, i == 2 ? 3 : 1, 1, i == 0 ? 3 : 1);
    }
    m_statementItems = new QCheckBox(QStringLiteral("含商品明细"), conditions);
    m_statementItems->setObjectName(QStringLiteral("cbItems"));
    m_statementItems->setToolTip(QStringLiteral("每张单据下列出它的商品、批号、数量、单价和金额（屏幕、打印和导出都有）"));
    grid->addWidget(m_statementItems, 1, 4);
    auto *hint
        = new QLabel(QStringLiteral("上期结余、本期每张单据和每笔收（付）款及其余额；日期都不填时列出全部往来。"), conditions);
    hint->setStyleSheet(QStringLiteral("color: #0000c0;"));
    grid->addWidget(hint, 2, 0, 1, 5);
    grid->setColumnStretch(5, 1);
    m_statementParty->setMinimumWidth(320);
    top->addWidget(conditions, 1);
    auto *buttons = new QVBoxLayout;
    auto button = [&](const QString &text, const char *name, std::function<void()> action) {
        auto *b = new QPushButton(text, tab);
        b->setObjectName(QLatin1String(name));
        b->setMinimumSize(130, 30);
        connect(b, &QPushButton::clicked, this, std::move(action));
        buttons->addWidget(b);
    };
    button(QStringLiteral("生成对账单"), "btnStatement", [this] { makeStatement(); });
    button(QStringLiteral("打印预览"), "btnStatementPreview", [this] { previewStatement(); });
    button(QStringLiteral("导出Excel"), "btnStatementExport", [this] { exportStatement(); });
    button(QStringLiteral("修改模板"), "btnStatementDesign", [this] { designStatement(); });
    top->addLayout(buttons);
    layout->addLayout(top);
    m_statementContact = new QLabel(tab);
    m_statementContact->setObjectName(QStringLiteral("lblPartyContact"));
    m_statementContact->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_statementContact);

    m_statementModel = new StatementModel(0, 6, tab);
    const bool receipt = receiptSide(m_direction);
    m_statementModel->setHorizontalHeaderLabels({ QStringLiteral("日期"), QStringLiteral("摘要"), QStringLiteral("单据号"),
        receipt ? QStringLiteral("应收增加") : QStringLiteral("应付增加"),
        receipt ? QStringLiteral("收款") : QStringLiteral("付款"), QStringLiteral("余额") });
    m_statementGrid = new QTableView(tab);
    m_statementGrid->setObjectName(QStringLiteral("DBGrid3"));
    m_statementGrid->setModel(m_statementModel);
    prepareResultGrid(m_statementGrid);
    m_statementGrid->verticalHeader()->setVisible(false);
    WheelRowFilter::install(m_statementGrid);
    layout->addWidget(m_statementGrid, 1);
    m_statementTotals
        = new TotalsBar({ { QStringLiteral("上期结余"), QStringLiteral("lblOpening") },
                            { QStringLiteral("本期发生"), QStringLiteral("lblCharges") },
                            { receipt ? QStringLiteral("本期收款") : QStringLiteral("本期付款"), QStringLiteral("lblPayments") },
                            { QStringLiteral("期末余额"), QStringLiteral("lblClosing") } },
            tab);
    layout->addWidget(m_statementTotals);
    return tab;
}

bool DebtPage::count()
{
    return m_totals->count();
}

bool DebtPage::queryBookings()
{
    return m_bookings->query();
}

bool DebtPage::makeStatement()
{
    if (m_statementParty->text().isEmpty()) {
        m_prompter.warn(receiptSide(m_direction) ? QStringLiteral("请输入客户名称！") : QStringLiteral("请输入供应商名称！"));
        return false;
    }
    const std::optional<QString> party = statementParty();
    if (!party)
        return false;
    m_statementParty->setText(*party);
    BusyCursor busy;
    m_statementMade = runGuarded(m_prompter, [this, &party] {
        m_statement = AccountStatement::build(m_dm, *party, m_direction, m_statementFrom->text(), m_statementTo->text(),
            m_statementItems->isChecked());
    });
    showStatement();
    return m_statementMade;
}

std::optional<QString> DebtPage::statementParty()
{
    const QString typed = m_statementParty->text();
    const bool outbound = receiptSide(m_direction);
    bool known = false;
    int found = 0;
    if (!runGuarded(m_prompter, [&] {
            known = AccountStatement::knowsParty(m_dm, typed, m_direction);
            if (!known)
                found = PickerQueries::findParties(m_dm, typed, outbound);
        }))
        return std::nullopt;
    if (known)
        return typed;
    if (found == 0) {
        m_prompter.warn(QStringLiteral("没有找到单位：%1").arg(typed));
        m_statementParty->setFocus();
        m_statementParty->selectAll();
        return std::nullopt;
    }
    const int row = found == 1 ? 0 : Pickers::pick(*m_dm.qdckh, Pickers::party(m_dm, m_prompter, outbound), this);
    if (row < 0)
        return std::nullopt;
    return m_dm.qdckh->text(row, QStringLiteral("khmc"));
}

void DebtPage::showStatement()
{
    m_statementModel->removeRows(0, m_statementModel->rowCount());
    m_statementTotals->clear();
    m_statementContact->clear();
    if (!m_statementMade)
        return;
    m_statementContact->setText(
        QStringLiteral("%1　电话：%2　地址：%3").arg(m_statement.party, m_statement.phone, m_statement.address));
    auto money = [](double v, bool blankZero) {
        auto *item = new QStandardItem;
        if (!(blankZero && v == 0))
            item->setData(v, Qt::EditRole);
        return item;
    };
    QList<QStandardItem *> opening { new QStandardItem(m_statement.from), new QStandardItem(QStringLiteral("上期结余")),
        new QStandardItem, new QStandardItem, new QStandardItem, money(m_statement.opening, false) };
    m_statementModel->appendRow(opening);
    for (const AccountStatement::Line &l : m_statement.lines) {
        const QString number = l.number == l.bill ? l.number : l.number + QStringLiteral("（") + l.bill + QStringLiteral("）");
        m_statementModel->appendRow({ new QStandardItem(l.date), new QStandardItem(l.summary), new QStandardItem(number),
            money(l.charge, true), money(l.payment, true), money(l.balance, false) });
        for (const AccountStatement::Item &item : l.items) {
            m_statementModel->appendRow({ new QStandardItem, new QStandardItem(QStringLiteral("　") + item.goods()),
                new QStandardItem(item.figures()), new QStandardItem, new QStandardItem, new QStandardItem });
        }
    }
    m_statementTotals->setValue(0, TextConv::centsText(m_statement.opening));
    m_statementTotals->setValue(1, TextConv::centsText(m_statement.charges));
    m_statementTotals->setValue(2, TextConv::centsText(m_statement.payments));
    m_statementTotals->setValue(3, TextConv::centsText(m_statement.closing));
    m_statementGrid->resizeColumnsToContents();
}

void DebtPage::previewStatement()
{
    if (!m_statementMade && !makeStatement())
        return;
    const int rows = m_jobs.bandRows(StatementPrint::templateFile);
    if (rows > 0)
        m_jobs.previewSheets(StatementPrint::templateFile, StatementPrint::sheets(m_statement, m_global, rows), this);
}

void DebtPage::exportStatement()
{
    if (m_statementMade)
        GridExport::toXls(m_statementGrid, m_prompter);
}

void DebtPage::designStatement()
{
    QList<PrintSheet> sheets;
    if (m_statementMade)
        sheets = StatementPrint::sheets(m_statement, m_global, std::max(1, m_jobs.bandRows(StatementPrint::templateFile)));
    m_jobs.designSheets(StatementPrint::templateFile, sheets, this);
}

void DebtPage::pageShown()
{
    // The two debt pages share their results: each starts empty.
    m_totals->closeList();
    m_bookings->closeList();
}
