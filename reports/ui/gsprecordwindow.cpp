#include "gsprecordwindow.h"

#include "datefield.h"
#include "gridexport.h"
#include "gridprint.h"
#include "listpage.h"
#include "namedquery.h"
#include "seams.h"
#include "tdemodm.h"
#include "textconv.h"

#include <QDate>
#include <QGroupBox>
#include <QLineEdit>
#include <QTableView>
#include <QLabel>
#include <QVBoxLayout>

using GspRecords::Kind;

class GspRecordView : public ListPage {
public:
    GspRecordView(TDemoDM &dm, Prompter &prompter, Kind kind, NamedQuery &list, QWidget *parent)
        : ListPage(GspRecordWindow::title(kind), list, prompter, parent)
        , m_dm(dm)
        , m_kind(kind)
    {
        const bool purchase = kind == Kind::Purchase;
        conditionsGroup()->setTitle(QStringLiteral("查询条件"));
        m_from = addDateField(QStringLiteral("日期从"), "edFrom", 0, 0);
        m_to = addDateField(QStringLiteral("到"), "edTo", 0, 2);
        m_from->setNext(m_to->edit());
        m_party = addTextField(purchase ? QStringLiteral("供货单位") : QStringLiteral("购货单位"), "edParty", 1, 0,
            QStringLiteral("可输入名称拼音助记符"));
        m_product = addTextField(QStringLiteral("商品名称或规格"), "edProduct", 1, 2, QStringLiteral("可输入名称拼音助记符"));
        m_batch = addTextField(QStringLiteral("批号"), "edBatch", 2, 0);
        DateField::setPeriod(m_from, m_to, 30);
        placeButtonsBelow(4);
        grid()->setObjectName(QStringLiteral("DBGrid1"));
        list.setMoneyColumns({ QStringLiteral("je") });
        QList<GridColumn> columns;
        for (const auto &[field, title] : GspRecords::columns(kind))
            columns.append({ field, title });
        setColumns(columns);
        setTotals({ { QStringLiteral("总数量"), QStringLiteral("lblTotalQuantity") },
            { QStringLiteral("总金额"), QStringLiteral("lblTotalAmount") } });
    }

    bool query()
    {
        return runQuery([this] {
            const GspRecords::Filter f = filter();
            GspRecords::open(m_dm, list(), m_kind, f);
            SqlStatement sums = GspRecords::sums(m_dm, m_kind, f);
            showSums(sums, { Figure::Sum, Figure::Money });
            if (!GspRecords::pricesShown(m_dm, m_kind))
                totals()->setValue(1, QString());
        });
    }

    GspRecords::Filter filter() const
    {
        return { m_from->text(), m_to->text(), m_party->text(), m_product->text(), m_batch->text() };
    }

    QString describe() const
    {
        QStringList parts { QStringLiteral("%1 至 %2").arg(m_from->text().isEmpty() ? QStringLiteral("最早") : m_from->text(),
            m_to->text().isEmpty() ? QStringLiteral("最近") : m_to->text()) };
        for (const QLineEdit *e : { m_party, m_product, m_batch }) {
            if (!e->text().isEmpty())
                parts << labelOf(e)->text() + QStringLiteral("：") + e->text();
        }
        return parts.join(QStringLiteral("　"));
    }

    QString footer() const
    {
        return QStringLiteral("总数量 %1　总金额 %2　打印日期：%3")
            .arg(totals()->value(0), totals()->value(1), TextConv::dateText(QDate::currentDate()));
    }

    using ListPage::addButton;
    using ListPage::exportWith;

private:
    TDemoDM &m_dm;
    Kind m_kind;
    DateField *m_from;
    DateField *m_to;
    QLineEdit *m_party;
    QLineEdit *m_product;
    QLineEdit *m_batch;
};

QString GspRecordWindow::title(Kind kind)
{
    return kind == Kind::Purchase ? QStringLiteral("采购记录") : QStringLiteral("销售记录");
}

void GspRecordWindow::open(TDemoDM &dm, Prompter &prompter, Kind kind, QWidget *parent)
{
    GspRecordWindow window(dm, prompter, kind, parent);
    ModalRunner::instance().run(window);
}

GspRecordWindow::GspRecordWindow(TDemoDM &dm, Prompter &prompter, Kind kind, QWidget *parent)
    : QDialog(parent)
    , m_kind(kind)
    , m_query(std::make_unique<NamedQuery>(kind == Kind::Purchase ? QStringLiteral("qcgjl") : QStringLiteral("qxsjl")))
{
    m_query->setConnectionName(TDemoDM::kConnectionName);
    setObjectName(kind == Kind::Purchase ? QStringLiteral("PurchaseRecordWindow") : QStringLiteral("SalesRecordWindow"));
    setWindowTitle(title(kind));
    resize(1300, 700);
    auto *layout = new QVBoxLayout(this);
    m_view = new GspRecordView(dm, prompter, kind, *m_query, this);
    layout->addWidget(m_view);
    m_view->addButton(QStringLiteral("查询"), "btnQuery", [this] { query(); });
    m_view->addButton(QStringLiteral("导出Excel"), "btnExport", [this] { m_view->exportWith(GridExport::toXls); });
    m_view->addButton(QStringLiteral("打印"), "btnPrint", [this] { print(); });
    m_view->addButton(QStringLiteral("返回"), "btnReturn", [this] { reject(); });
    query();
}

GspRecordWindow::~GspRecordWindow()
{
    m_view->closeList();
    delete m_view; // before the query it shows
}

bool GspRecordWindow::query()
{
    return m_view->query();
}

void GspRecordWindow::print()
{
    if (m_view->hasRows())
        GridPrint::preview(m_view->grid(), title(m_kind), m_view->describe(), m_view->footer());
}
