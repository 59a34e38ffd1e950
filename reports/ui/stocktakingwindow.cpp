/*
 * A modal window for stock count records: a ListPage subclass lists rows of x_ckpdb filtered by
 * the typed start of a product's name or specification and by a count-date range. The window's
 * constructor builds the list, adds its buttons, sets the filters to today and runs the first
 * query. Each button calls a window method, and every change (new counts, a deletion) ends in a
 * fresh query. The destructor closes the list's query.
 */
#include "stocktakingwindow.h"

#include "datefield.h"
#include "gridexport.h"
#include "guarded.h"
#include "listconditions.h"
#include "listpage.h"
#include "namedquery.h"
#include "prompter.h"
#include "seams.h"
#include "stockdialogs.h"
#include "stocktaking.h"
#include "tdemodm.h"
#include "textconv.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

// The window's list: count records by the start of name or specification and by date.
class StocktakingList : public ListPage {
public:
    StocktakingList(TDemoDM &dm, Prompter &prompter, QDialog *window)
        : ListPage(QStringLiteral("仓库盘点记录"), *dm.qpd, prompter, window)
    {
        m_text = addTextField(QStringLiteral("商品名称或规格"), "Edit1", 0, 0);
        m_from = addDateField(QStringLiteral("盘点日期从"), "Edit2", 1, 0);
        m_to = addDateField(QStringLiteral("到"), "Edit3", 1, 2);
        // Moving on from the first date field leads to the second one.
        m_from->setNext(m_to->edit());
        grid()->setObjectName(QStringLiteral("DBGrid1"));
        setColumns({ { QStringLiteral("spmc"), QStringLiteral("商品名称") }, { QStringLiteral("xhgg"), QStringLiteral("型号规格") },
            { QStringLiteral("dw"), QStringLiteral("单位") }, { QStringLiteral("ph"), QStringLiteral("生产批号") },
            { QStringLiteral("scrq"), QStringLiteral("生产日期") }, { QStringLiteral("yxrq"), QStringLiteral("有效期") },
            { QStringLiteral("pzwj"), QStringLiteral("批准文号") }, { QStringLiteral("sccj"), QStringLiteral("生产厂家") },
            { QStringLiteral("kcsl"), QStringLiteral("库存数量") }, { QStringLiteral("pdsl"), QStringLiteral("盘点数量") },
            { QStringLiteral("yksl"), QStringLiteral("盈亏数量") }, { QStringLiteral("drq"), QStringLiteral("盘点日期") },
            { QStringLiteral("bz"), QStringLiteral("备注") } });
    }

    // The window opens on today's counts.
    void reset()
    {
        m_text->clear();
        const QString today = TextConv::dateText(QDate::currentDate());
        m_from->setText(today);
        m_to->setText(today);
    }

    bool query()
    {
        return runQuery([this] {
            // Both placeholders are bound to the same typed text, so a row matches when either its
            // name or its specification fits.
            ListConditions c(QStringLiteral(" where (spmc like :spmc or xhgg like :xhgg )"));
            c.bindStart({ "spmc", "xhgg" }, m_text->text());
            // With both bounds compared inclusively, a "from" and "to" of the same day lists that
            // day's counts, as after reset().
            c.addDate(QStringLiteral(" and drq>= :rq0 "), "rq0", m_from->text());
            c.addDate(QStringLiteral(" and drq<= :rq1 "), "rq1", m_to->text());
            // Rows are sorted by product name under the gbk collation, and then by count date.
            list().setSql(QStringLiteral("select * from x_ckpdb") + c.sql() + QStringLiteral(" order by  spmc collate gbk,drq "));
            c.bindTo(list());
            list().open();
        });
    }

    using ListPage::addButton;
    using ListPage::exportWith;

private:
    QLineEdit *m_text;
    DateField *m_from;
    DateField *m_to;
};

void StocktakingWindow::open(TDemoDM &dm, Prompter &prompter, QWidget *parent)
{
    // The window lives on the stack, so its destructor, and with it closeList(), runs as soon as
    // the modal run returns.
    StocktakingWindow window(dm, prompter, parent);
    ModalRunner::instance().run(window);
}

StocktakingWindow::StocktakingWindow(TDemoDM &dm, Prompter &prompter, QWidget *parent)
    : QDialog(parent)
    , m_dm(dm)
    , m_prompter(prompter)
{
    setObjectName(QStringLiteral("TFormckpd"));
    setWindowTitle(QStringLiteral("仓库盘点记录"));
    resize(1100, 640);
    auto *layout = new QVBoxLayout(this);
    m_list = new StocktakingList(dm, prompter, this);
    layout->addWidget(m_list);
    m_list->addButton(QStringLiteral("查询"), "btnQuery", [this] { query(); });
    m_list->addButton(QStringLiteral("盘点数据新增"), "btnAddCount", [this] { addCounts(); });
    m_list->addButton(QStringLiteral("删除盘点记录"), "btnDeleteCount", [this] { deleteCount(); });
    m_list->addButton(QStringLiteral("导出Excel"), "btnExport", [this] { m_list->exportWith(GridExport::toWorkbook); });
    m_list->addButton(QStringLiteral("返回"), "btnReturn", [this] { reject(); });
    // The filters are set before the first query, so the window opens on today's counts.
    m_list->reset();
    query();
}

StocktakingWindow::~StocktakingWindow()
{
    m_list->closeList();
}

bool StocktakingWindow::query()
{
    return m_list->query();
}

void StocktakingWindow::addCounts()
{
    // The dialog is given this window's query as a callback, so it can refresh the list behind it.
    CountDialog dialog(m_dm, m_prompter, [this] { query(); }, this);
    ModalRunner::instance().run(dialog);
}

void StocktakingWindow::deleteCount()
{
    // Without rows there is no current record to read an iid from.
    if (!m_list->hasRows())
        return;
    // The iid is read before the question is asked, so the record deleted is the one that was
    // current when the button was pressed.
    const qint64 iid = m_list->currentRecord().value(QStringLiteral("iid")).toLongLong();
    if (!m_prompter.ask(QStringLiteral("您确定删除此条盘点记录吗？")))
        return;
    // The list is queried again only when the removal ran without failing.
    if (runGuarded(m_prompter, [&] { Stocktaking::remove(m_dm, iid); }))
        query();
}
