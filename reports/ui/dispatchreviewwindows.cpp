/*
 * Two modal dialogs share one list page. ReviewListView holds the date, customer, product and
 * batch filters. By its Kind it opens either the pending outbound bills (qdfh) or the review
 * records (qckfh) through DispatchReview. Each window embeds one, adds its own buttons, runs the
 * first query in its constructor and closes the list in its destructor. "复核" reruns the pending
 * list after a successful review, and "打印" previews the records grid with a text of the filters.
 */
#include "dispatchreviewwindows.h"

#include "datefield.h"
#include "dispatchreview.h"
#include "dispatchreviewdialog.h"
#include "gridexport.h"
#include "gridprint.h"
#include "listpage.h"
#include "namedquery.h"
#include "seams.h"
#include "tdemodm.h"
#include "textconv.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QTableView>
#include <QVBoxLayout>

// The filters both lists share and the list itself: pending bills, or the records.
class ReviewListView : public ListPage {
public:
    // Picks the page title, the dataset, the columns and the DispatchReview opener.
    enum class Kind { Pending, Records };

    ReviewListView(TDemoDM &dm, Prompter &prompter, Kind kind, QWidget *parent)
        : ListPage(kind == Kind::Pending ? QStringLiteral("出库复核") : QStringLiteral("出库复核记录"),
            kind == Kind::Pending ? *dm.qdfh : *dm.qckfh, prompter, parent)
        , m_kind(kind)
    {
        conditionsGroup()->setTitle(QStringLiteral("查询条件(不输入条件则查询所有)"));
        m_from = addDateField(QStringLiteral("日期从"), "edFrom", 0, 0);
        m_to = addDateField(QStringLiteral("到"), "edTo", 0, 2);
        m_customer = addTextField(QStringLiteral("购货单位"), "edCustomer", 1, 0);
        m_product = addTextField(QStringLiteral("商品名称"), "edProduct", 1, 2);
        m_batch = addTextField(QStringLiteral("批号"), "edBatch", 2, 0);
        m_from->setNext(m_to);
        // Only the records list gets a preset period here; the pending list's dates are left as
        // DateField sets them.
        if (kind == Kind::Records)
            DateField::setPeriod(m_from, m_to, 30);
        grid()->setObjectName(QStringLiteral("DBGrid1"));
        if (kind == Kind::Pending) {
            // Only the pending list has an amount column, zje.
            list().setMoneyColumns({ QStringLiteral("zje") });
            setColumns({ { QStringLiteral("djh"), QStringLiteral("出库单号") }, { QStringLiteral("drq"), QStringLiteral("销售日期") },
                { QStringLiteral("khmc"), QStringLiteral("购货单位") }, { QStringLiteral("khdh"), QStringLiteral("电话") },
                { QStringLiteral("zsl"), QStringLiteral("合计数量") }, { QStringLiteral("zje"), QStringLiteral("合计金额") },
                { QStringLiteral("jsr"), QStringLiteral("经手人") }, { QStringLiteral("ywy"), QStringLiteral("业务员") } });
        } else {
            setColumns({ { QStringLiteral("djh"), QStringLiteral("出库单号") }, { QStringLiteral("drq"), QStringLiteral("销售日期") },
                { QStringLiteral("khmc"), QStringLiteral("购货单位") }, { QStringLiteral("spmc"), QStringLiteral("名称") },
                { QStringLiteral("xhgg"), QStringLiteral("规格型号") }, { QStringLiteral("zczh"), QStringLiteral("注册证号") },
                { QStringLiteral("sccj"), QStringLiteral("生产企业") }, { QStringLiteral("ph"), QStringLiteral("批号") },
                { QStringLiteral("yxrq"), QStringLiteral("有效期") }, { QStringLiteral("sl"), QStringLiteral("数量") },
                { QStringLiteral("fhr"), QStringLiteral("复核人") }, { QStringLiteral("fhrq"), QStringLiteral("复核日期") },
                { QStringLiteral("jl"), QStringLiteral("结论") }, { QStringLiteral("bz"), QStringLiteral("备注") },
                { QStringLiteral("zt"), QStringLiteral("状态") } });
        }
    }

    // Positional, so the order must stay from, to, customer, product, batch, as describe reads
    // them back.
    DispatchReview::Filter filter() const
    {
        return { m_from->text(), m_to->text(), m_customer->text(), m_product->text(), m_batch->text() };
    }

    bool query()
    {
        return runQuery([this] {
            if (m_kind == Kind::Pending)
                DispatchReview::openPending(list(), filter());
            else
                DispatchReview::openRecords(list(), filter());
        });
    }

    // Example: only customer "X" and batch "B1" filled gives "购货单位 X，批号 B1"; nothing filled gives
    // "全部". One date alone still prints the range, with the other side empty.
    QString describe() const
    {
        const DispatchReview::Filter f = filter();
        QStringList parts;
        if (!f.from.isEmpty() || !f.to.isEmpty())
            parts << QStringLiteral("销售日期 %1 至 %2").arg(f.from, f.to);
        if (!f.customer.isEmpty())
            parts << QStringLiteral("购货单位 %1").arg(f.customer);
        if (!f.product.isEmpty())
            parts << QStringLiteral("商品 %1").arg(f.product);
        if (!f.batch.isEmpty())
            parts << QStringLiteral("批号 %1").arg(f.batch);
        return parts.isEmpty() ? QStringLiteral("全部") : parts.join(QStringLiteral("，"));
    }

    using ListPage::addButton;
    using ListPage::exportWith;

private:
    Kind m_kind;
    DateField *m_from;
    DateField *m_to;
    QLineEdit *m_customer;
    QLineEdit *m_product;
    QLineEdit *m_batch;
};

void PendingReviewWindow::open(TDemoDM &dm, Prompter &prompter, QWidget *parent)
{
    // The window lives on the stack for exactly the modal run.
    PendingReviewWindow window(dm, prompter, parent);
    ModalRunner::instance().run(window);
}

PendingReviewWindow::PendingReviewWindow(TDemoDM &dm, Prompter &prompter, QWidget *parent)
    : QDialog(parent)
    , m_dm(dm)
    , m_prompter(prompter)
{
    setObjectName(QStringLiteral("PendingReviewWindow"));
    setWindowTitle(QStringLiteral("出库复核（待复核的出库单）"));
    resize(1100, 640);
    auto *layout = new QVBoxLayout(this);
    m_list = new ReviewListView(dm, prompter, ReviewListView::Kind::Pending, this);
    layout->addWidget(m_list);
    m_list->addButton(QStringLiteral("查询"), "btnQuery", [this] { query(); });
    m_list->addButton(QStringLiteral("复核"), "btnReview", [this] { reviewCurrent(); });
    m_list->addButton(QStringLiteral("导出Excel"), "btnExport", [this] { m_list->exportWith(GridExport::toXls); });
    m_list->addButton(QStringLiteral("返回"), "btnReturn", [this] { reject(); });
    // Queried at construction, so the dialog opens with the list already filled.
    query();
}

PendingReviewWindow::~PendingReviewWindow()
{
    // The list is closed before the window and its child view go away.
    m_list->closeList();
}

bool PendingReviewWindow::query()
{
    return m_list->query();
}

void PendingReviewWindow::reviewCurrent()
{
    if (!m_list->hasRows())
        return;
    const QString billNumber = m_list->currentRecord().value(QStringLiteral("djh")).toString();
    // Only a true result from the review dialog reruns the list.
    if (DispatchReviewDialog::review(m_dm, m_prompter, billNumber, this))
        query();
}

void ReviewRecordWindow::open(TDemoDM &dm, Prompter &prompter, QWidget *parent)
{
    ReviewRecordWindow window(dm, prompter, parent);
    ModalRunner::instance().run(window);
}

// Keeps no data module or prompter: the embedded list holds all it needs.
ReviewRecordWindow::ReviewRecordWindow(TDemoDM &dm, Prompter &prompter, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("ReviewRecordWindow"));
    setWindowTitle(QStringLiteral("出库复核记录"));
    resize(1200, 660);
    auto *layout = new QVBoxLayout(this);
    m_list = new ReviewListView(dm, prompter, ReviewListView::Kind::Records, this);
    layout->addWidget(m_list);
    m_list->addButton(QStringLiteral("查询"), "btnQuery", [this] { query(); });
    m_list->addButton(QStringLiteral("导出Excel"), "btnExport", [this] { m_list->exportWith(GridExport::toXls); });
    m_list->addButton(QStringLiteral("打印"), "btnPrint", [this] { print(); });
    m_list->addButton(QStringLiteral("返回"), "btnReturn", [this] { reject(); });
    query();
}

ReviewRecordWindow::~ReviewRecordWindow()
{
    m_list->closeList();
}

bool ReviewRecordWindow::query()
{
    return m_list->query();
}

void ReviewRecordWindow::print()
{
    if (!m_list->hasRows())
        return;
    // Prints nothing on an empty list; the subtitle is the filter text from describe and the
    // footer is today's date.
    GridPrint::preview(m_list->grid(), QStringLiteral("出库复核记录"), m_list->describe(),
        QStringLiteral("打印日期：%1").arg(TextConv::dateText(QDate::currentDate())));
}
