/*
 * A modal dialog that lists every saved line of one traced batch, those of void bills included,
 * with totals in and out and buttons to export, print, quality-lock or recall the current line's
 * batch. BatchTraceList, a ListPage over dm.qphzs, builds its where clause from the TracedBatch
 * through conditions(), opens the lines through VoidBills::linesWithVoid and fills three totals
 * from the lines of bills in force only. The dialog owns the list, queries once from its
 * constructor and closes the list in its destructor. Print, lock and recall do nothing while the
 * list has no rows.
 */
#include "batchtracedialog.h"

#include "gridexport.h"
#include "gridprint.h"
#include "listconditions.h"
#include "listpage.h"
#include "namedquery.h"
#include "operatorrights.h"
#include "qualitylockwindow.h"
#include "recallwindow.h"
#include "seams.h"
#include "tdemodm.h"
#include "textconv.h"
#include "voidbills.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// For ph P, spmc S typed as a prefix and xhgg G it reads "批号 P  商品 S…  规格 G" followed by the note
// that differing lines are listed too.
QString describe(const TracedBatch &b)
{
    QString text = QStringLiteral("批号 %1").arg(b.ph);
    if (!b.spmc.isEmpty())
        text += QStringLiteral("  商品 %1%2").arg(b.spmc, b.namePrefix ? QStringLiteral("…") : QString());
    if (!b.xhgg.isEmpty())
        text += QStringLiteral("  规格 %1").arg(b.xhgg);
    return text + QStringLiteral("（生产日期、有效期、批准文号、生产厂家不同的行也列出）");
}

// The saved lines of the batch: the conditions and their values.
ListConditions conditions(const TracedBatch &b)
{
    // The batch number's condition is the base text, so the add below only binds its value. The
    // name matches as a prefix when typed by the user and exactly otherwise; per TracedBatch, an
    // empty name or specification stands for any.
    ListConditions c(QStringLiteral(" where ph= :ph "));
    c.add(QString(), "ph", b.ph);
    if (b.namePrefix)
        c.addStart(QStringLiteral(" and spmc like :spmc "), { "spmc" }, b.spmc);
    else
        c.addEqual(QStringLiteral(" and spmc= :spmc "), "spmc", b.spmc);
    c.addEqual(QStringLiteral(" and xhgg= :xhgg "), "xhgg", b.xhgg);
    return c;
}

} // namespace

class BatchTraceList : public ListPage {
public:
    // The conditions group shows only the batch's description, since the batch is fixed for the
    // dialog's life. je is formatted as money, and the three total labels are filled in the order
    // showSums gives them.
    BatchTraceList(TDemoDM &dm, Prompter &prompter, const TracedBatch &batch, QWidget *parent)
        : ListPage(QStringLiteral("批号追溯"), *dm.qphzs, prompter, parent)
        , m_dm(dm)
        , m_batch(batch)
    {
        conditionsGroup()->setTitle(QStringLiteral("批号"));
        auto *label = new QLabel(describe(batch), conditionsGroup());
        label->setObjectName(QStringLiteral("lblBatch"));
        label->setWordWrap(true);
        conditionsGroup()->layout()->addWidget(label);
        grid()->setObjectName(QStringLiteral("DBGrid1"));
        list().setMoneyColumns({ QStringLiteral("je") });
        setColumns({ { QStringLiteral("djlx"), QStringLiteral("单据类型") }, { QStringLiteral("drq"), QStringLiteral("日期") },
            { QStringLiteral("djh"), QStringLiteral("单据号") }, { QStringLiteral("khmc"), QStringLiteral("供应商/购货单位") },
            { QStringLiteral("khdh"), QStringLiteral("电话") }, { QStringLiteral("khdz"), QStringLiteral("地址") },
            { QStringLiteral("sl"), QStringLiteral("数量") }, { QStringLiteral("dj"), QStringLiteral("单价") },
            { QStringLiteral("je"), QStringLiteral("金额") }, { QStringLiteral("spmc"), QStringLiteral("商品名称") },
            { QStringLiteral("xhgg"), QStringLiteral("规格") }, { QStringLiteral("ph"), QStringLiteral("批号") },
            { QStringLiteral("scrq"), QStringLiteral("生产日期") }, { QStringLiteral("yxrq"), QStringLiteral("有效期") },
            { QStringLiteral("zl"), QStringLiteral("批准文号") }, { QStringLiteral("sccj"), QStringLiteral("生产厂家") },
            { QStringLiteral("ywy"), QStringLiteral("业务员") }, { QStringLiteral("zt"), QStringLiteral("状态") } });
        setTotals({ { QStringLiteral("入库数量"), QStringLiteral("lblIn") }, { QStringLiteral("出库数量"), QStringLiteral("lblOut") },
            { QStringLiteral("购货单位数"), QStringLiteral("lblCustomers") } });
    }

    bool query()
    {
        return runQuery([this] {
            const ListConditions c = conditions(m_batch);
            // Void bills' lines too, marked: where the batch went stays traceable.
            list().setSql(QStringLiteral("select * from (") + VoidBills::linesWithVoid(m_dm, c.sql())
                + QStringLiteral(") u order by drq, iid"));
            c.bindTo(list());
            list().open();
            // Totals come from x_djmxb only, so void lines are listed but not counted. Inbound
            // lines sum into the first figure, outbound into the second. The third counts distinct
            // customers on outbound lines: the case without else gives null elsewhere, and count
            // distinct skips nulls, so three outbound lines to two customers count 2.
            SqlStatement sums = m_dm.statement(QStringLiteral(
                "select sum(case when djlx='入库单' then sl else 0 end) as expr1001,"
                " sum(case when djlx='出库单' then sl else 0 end) as expr1002,"
                " count(distinct case when djlx='出库单' then khmc end) as expr1003 from x_djmxb")
                + c.sql());
            c.bindTo(sums);
            // The three figures go to lblIn, lblOut and lblCustomers in the order setTotals
            // declared them.
            showSums(sums, { Figure::Sum, Figure::Sum, Figure::Sum });
        });
    }

    QString footer() const
    {
        // Reads the totals by position, so it depends on the order given to setTotals.
        return QStringLiteral("入库数量 %1　出库数量 %2　购货单位 %3 个").arg(totals()->value(0), totals()->value(1), totals()->value(2));
    }

    using ListPage::addButton;
    using ListPage::exportWith;

private:
    TDemoDM &m_dm;
    TracedBatch m_batch;
};

// The dialog lives on the stack for the length of the modal run.
void BatchTraceDialog::show(TDemoDM &dm, Prompter &prompter, const TracedBatch &batch, QWidget *parent)
{
    BatchTraceDialog dialog(dm, prompter, batch, parent);
    ModalRunner::instance().run(dialog);
}

BatchTraceDialog::BatchTraceDialog(TDemoDM &dm, Prompter &prompter, const TracedBatch &batch, QWidget *parent)
    : QDialog(parent)
    , m_dm(dm)
    , m_prompter(prompter)
    , m_batch(batch)
{
    setObjectName(QStringLiteral("BatchTrace"));
    setWindowTitle(QStringLiteral("批号追溯"));
    resize(1100, 620);
    auto *layout = new QVBoxLayout(this);
    // The list exists before the buttons are added, since each button is added to it and its
    // handler reaches it through m_list.
    m_list = new BatchTraceList(dm, prompter, batch, this);
    layout->addWidget(m_list);
    m_list->addButton(QStringLiteral("导出Excel"), "btnExport", [this] { m_list->exportWith(GridExport::toXls); });
    m_list->addButton(QStringLiteral("打印"), "btnPrint", [this] { print(); });
    m_list->addButton(QStringLiteral("质量锁定"), "btnLock", [this] { lockBatch(); });
    m_list->addButton(QStringLiteral("召回"), "btnRecall", [this] { recallBatch(); });
    m_list->addButton(QStringLiteral("返回"), "btnReturn", [this] { reject(); });
    query();
}

// The dialog closes the list's query itself when it goes.
BatchTraceDialog::~BatchTraceDialog()
{
    m_list->closeList();
}

bool BatchTraceDialog::query()
{
    return m_list->query();
}

void BatchTraceDialog::print()
{
    // Prints the grid with the batch description as subtitle and the totals line as footer.
    if (m_list->hasRows())
        GridPrint::preview(m_list->grid(), QStringLiteral("批号追溯"), describe(m_batch), m_list->footer());
}

void BatchTraceDialog::lockBatch()
{
    // Locks and recalls act on the full values of the selected line, not on the TracedBatch, so a
    // line written with another production date or expiry locks that variant.
    if (m_list->hasRows())
        LockDialog::lock(m_dm, m_prompter, QualityLock::Batch::fromRecord(m_list->currentRecord()), this);
}

void BatchTraceDialog::recallBatch()
{
    if (m_list->hasRows())
        RecallWindow::openFor(m_dm, m_prompter, QualityLock::Batch::fromRecord(m_list->currentRecord()), this);
}
