#include "inspectionrecordwindow.h"

#include "datefield.h"
#include "errors.h"
#include "gridexport.h"
#include "gridprint.h"
#include "inspection.h"
#include "inspectiondialog.h"
#include "listpage.h"
#include "namedquery.h"
#include "prompter.h"
#include "seams.h"
#include "tdemodm.h"
#include "textconv.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QTableView>
#include <QVBoxLayout>

namespace {

QString captionOf(InspectionRecordWindow::Kind kind)
{
    return kind == InspectionRecordWindow::Kind::Records ? QStringLiteral("验收记录") : QStringLiteral("待验收");
}

} // namespace

class InspectionListView : public ListPage {
public:
    InspectionListView(NamedQuery &query, Prompter &prompter, InspectionRecordWindow::Kind kind, QWidget *parent)
        : ListPage(captionOf(kind), query, prompter, parent)
        , m_kind(kind)
    {
        const bool records = kind == InspectionRecordWindow::Kind::Records;
        conditionsGroup()->setTitle(QStringLiteral("查询条件"));
        m_from = addDateField(records ? QStringLiteral("验收日期从") : QStringLiteral("入库日期从"), "edFrom", 0, 0);
        m_to = addDateField(QStringLiteral("到"), "edTo", 0, 2);
        m_from->setNext(m_to);
        DateField::setPeriod(m_from, m_to, records ? 30 : 365);
        m_supplier = addTextField(QStringLiteral("供货单位"), "edSupplier", 1, 0);
        m_product = addTextField(QStringLiteral("商品名称"), "edProduct", 1, 2);
        m_batch = addTextField(QStringLiteral("批号"), "edBatch", 2, 0);
        if (records) {
            m_setAside = new QCheckBox(QStringLiteral("包括已作废的记录"), conditionsGroup());
            m_setAside->setObjectName(QStringLiteral("cbSetAside"));
            addField(QString(), m_setAside, 2, 2);
        }
        grid()->setObjectName(QStringLiteral("DBGrid1"));
        grid()->setSelectionMode(QAbstractItemView::ExtendedSelection);
        QList<GridColumn> columns { { QStringLiteral("spmc"), QStringLiteral("名称") },
            { QStringLiteral("xhgg"), QStringLiteral("规格型号") }, { QStringLiteral("zczh"), QStringLiteral("注册证号") },
            { QStringLiteral("sccj"), QStringLiteral("生产企业") }, { QStringLiteral("khmc"), QStringLiteral("供货单位") },
            { QStringLiteral("ph"), QStringLiteral("批号/序列号") }, { QStringLiteral("scrq"), QStringLiteral("生产日期") },
            { QStringLiteral("yxrq"), QStringLiteral("有效期") }, { QStringLiteral("dw"), QStringLiteral("单位") },
            { QStringLiteral("dhsl"), QStringLiteral("到货数量") } };
        if (records) {
            columns << GridColumn { QStringLiteral("hgsl"), QStringLiteral("验收合格数量") }
                    << GridColumn { QStringLiteral("jl"), QStringLiteral("结论") }
                    << GridColumn { QStringLiteral("ysr"), QStringLiteral("验收人") }
                    << GridColumn { QStringLiteral("ysrq"), QStringLiteral("验收日期") }
                    << GridColumn { QStringLiteral("ysfs"), QStringLiteral("运输方式") }
                    << GridColumn { QStringLiteral("qywd"), QStringLiteral("启运温度") }
                    << GridColumn { QStringLiteral("dhwd"), QStringLiteral("到货温度") }
                    << GridColumn { QStringLiteral("ysjlnr"), QStringLiteral("运输记录") }
                    << GridColumn { QStringLiteral("djh"), QStringLiteral("入库单号") }
                    << GridColumn { QStringLiteral("zt"), QStringLiteral("状态") };
        } else {
            columns << GridColumn { QStringLiteral("jl"), QStringLiteral("结论") }
                    << GridColumn { QStringLiteral("djh"), QStringLiteral("入库单号") }
                    << GridColumn { QStringLiteral("drq"), QStringLiteral("入库日期") };
        }
        setColumns(columns);
    }

    bool query()
    {
        return runQuery([this] {
            Inspection::Filter f;
            f.from = m_from->text().trimmed();
            f.to = m_to->text().trimmed();
            f.supplier = m_supplier->text();
            f.product = m_product->text();
            f.batch = m_batch->text();
            if (m_kind == InspectionRecordWindow::Kind::Records) {
                f.setAside = m_setAside->isChecked();
                Inspection::openRecords(list(), f);
            } else {
                Inspection::openAwaiting(list(), f);
            }
        });
    }

    // The record ids of the selected rows, else of the current one.
    QList<qint64> chosen() const
    {
        QList<qint64> ids;
        if (!hasRows())
            return ids;
        const QModelIndexList rows = grid()->selectionModel()->selectedRows();
        for (const QModelIndex &row : rows)
            ids << list().value(row.row(), QStringLiteral("iid")).toLongLong();
        if (ids.isEmpty())
            ids << currentRecord().value(QStringLiteral("iid")).toLongLong();
        return ids;
    }

    QString describe() const
    {
        QStringList parts { QStringLiteral("%1 至 %2").arg(m_from->text(), m_to->text()) };
        for (QLineEdit *e : { m_supplier, m_product, m_batch }) {
            if (!e->text().isEmpty())
                parts << e->text();
        }
        return parts.join(QStringLiteral("，"));
    }

    using ListPage::addButton;
    using ListPage::exportWith;
    using ListPage::run;

private:
    InspectionRecordWindow::Kind m_kind;
    DateField *m_from;
    DateField *m_to;
    QLineEdit *m_supplier;
    QLineEdit *m_product;
    QLineEdit *m_batch;
    QCheckBox *m_setAside = nullptr;
};

void InspectionRecordWindow::open(TDemoDM &dm, Prompter &prompter, Kind kind, QWidget *parent)
{
    InspectionRecordWindow window(dm, prompter, kind, parent);
    ModalRunner::instance().run(window);
}

InspectionRecordWindow::InspectionRecordWindow(TDemoDM &dm, Prompter &prompter, Kind kind, QWidget *parent)
    : QDialog(parent)
    , m_dm(dm)
    , m_prompter(prompter)
    , m_kind(kind)
    , m_query(new NamedQuery(kind == Kind::Records ? QStringLiteral("qysjl") : QStringLiteral("qdys"), this))
{
    setObjectName(kind == Kind::Records ? QStringLiteral("InspectionRecordWindow") : QStringLiteral("AwaitingInspectionWindow"));
    setWindowTitle(captionOf(kind));
    m_query->setConnectionName(dm.db().connectionName());
    resize(1280, 680);
    auto *layout = new QVBoxLayout(this);
    m_list = new InspectionListView(*m_query, prompter, kind, this);
    layout->addWidget(m_list);
    m_list->addButton(QStringLiteral("查询"), "btnQuery", [this] { query(); });
    if (kind == Kind::Awaiting)
        m_list->addButton(QStringLiteral("验收"), "btnInspect", [this] { inspect(); });
    m_list->addButton(QStringLiteral("导出Excel"), "btnExport", [this] { m_list->exportWith(GridExport::toXls); });
    m_list->addButton(QStringLiteral("打印"), "btnPrint", [this] { print(); });
    m_list->addButton(QStringLiteral("返回"), "btnReturn", [this] { reject(); });
    query();
}

InspectionRecordWindow::~InspectionRecordWindow()
{
    m_list->closeList();
}

bool InspectionRecordWindow::query()
{
    return m_list->query();
}

void InspectionRecordWindow::inspect()
{
    const QList<qint64> ids = m_list->chosen();
    if (ids.isEmpty())
        return;
    QList<Inspection::Line> lines;
    if (!m_list->run([&] {
            if (!Inspection::mayInspect(m_dm))
                throw QuvoError(QStringLiteral("您没有“验收”或“质量管理”权限，不能验收！"));
            lines = Inspection::awaiting(m_dm, ids);
        }))
        return;
    if (InspectionDialog::inspect(m_dm, m_prompter, lines, this))
        query();
}

void InspectionRecordWindow::print()
{
    if (!m_list->hasRows())
        return;
    GridPrint::preview(m_list->grid(), captionOf(m_kind), m_list->describe(),
        QStringLiteral("打印日期：%1").arg(TextConv::dateText(QDate::currentDate())));
}
