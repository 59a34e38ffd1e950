#include "batchtracedialog.h"

#include "gridexport.h"
#include "gridprint.h"
#include "listpage.h"
#include "namedquery.h"
#include "seams.h"
#include "tdemodm.h"
#include "textconv.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// The saved lines carry the approval number as zl.
const char kLinesOfBatch[] = " where spmc= :spmc and xhgg= :xhgg and ph= :ph and yxrq= :yxrq and zl= :pzwj and sccj= :sccj"
                             " and scrq= :scrq ";

QString describe(const BatchKey &k)
{
    return QStringLiteral("%1  %2  批号 %3  有效期 %4  批准文号 %5  %6  生产日期 %7")
        .arg(k.spmc, k.xhgg, k.ph, k.yxrq, k.pzwj, k.sccj, k.scrq);
}

} // namespace

class BatchTraceList : public ListPage {
public:
    BatchTraceList(TDemoDM &dm, Prompter &prompter, const BatchKey &key, QWidget *parent)
        : ListPage(QStringLiteral("批号追溯"), *dm.qphzs, prompter, parent)
        , m_dm(dm)
        , m_key(key)
    {
        conditionsGroup()->setTitle(QStringLiteral("批号"));
        auto *batch = new QLabel(describe(key), conditionsGroup());
        batch->setObjectName(QStringLiteral("lblBatch"));
        batch->setWordWrap(true);
        conditionsGroup()->layout()->addWidget(batch);
        grid()->setObjectName(QStringLiteral("DBGrid1"));
        list().setMoneyColumns({ QStringLiteral("je") });
        setColumns({ { QStringLiteral("djlx"), QStringLiteral("单据类型") }, { QStringLiteral("drq"), QStringLiteral("日期") },
            { QStringLiteral("djh"), QStringLiteral("单据号") }, { QStringLiteral("khmc"), QStringLiteral("供应商/购货单位") },
            { QStringLiteral("khdh"), QStringLiteral("电话") }, { QStringLiteral("khdz"), QStringLiteral("地址") },
            { QStringLiteral("sl"), QStringLiteral("数量") }, { QStringLiteral("dj"), QStringLiteral("单价") },
            { QStringLiteral("je"), QStringLiteral("金额") }, { QStringLiteral("ywy"), QStringLiteral("业务员") } });
        setTotals({ { QStringLiteral("入库数量"), QStringLiteral("lblIn") }, { QStringLiteral("出库数量"), QStringLiteral("lblOut") },
            { QStringLiteral("购货单位数"), QStringLiteral("lblCustomers") } });
    }

    bool query()
    {
        return runQuery([this] {
            list().setSql(QStringLiteral("select * from x_djmxb") + QLatin1String(kLinesOfBatch)
                + QStringLiteral(" order by drq, iid"));
            bindKey(list());
            list().open();
            SqlStatement sums = m_dm.statement(QStringLiteral(
                "select sum(case when djlx='入库单' then sl else 0 end) as expr1001,"
                " sum(case when djlx='出库单' then sl else 0 end) as expr1002,"
                " count(distinct case when djlx='出库单' then khmc end) as expr1003 from x_djmxb")
                + QLatin1String(kLinesOfBatch));
            m_key.bind(sums);
            showSums(sums, { Figure::Sum, Figure::Sum, Figure::Sum });
        });
    }

    QString footer() const
    {
        return QStringLiteral("入库数量 %1　出库数量 %2　购货单位 %3 个").arg(totals()->value(0), totals()->value(1), totals()->value(2));
    }

    using ListPage::addButton;
    using ListPage::exportWith;

private:
    void bindKey(NamedQuery &q) const
    {
        q.bind(QStringLiteral("spmc"), m_key.spmc);
        q.bind(QStringLiteral("xhgg"), m_key.xhgg);
        q.bind(QStringLiteral("ph"), m_key.ph);
        q.bind(QStringLiteral("yxrq"), m_key.yxrq);
        q.bind(QStringLiteral("pzwj"), m_key.pzwj);
        q.bind(QStringLiteral("sccj"), m_key.sccj);
        q.bind(QStringLiteral("scrq"), m_key.scrq);
    }

    TDemoDM &m_dm;
    BatchKey m_key;
};

void BatchTraceDialog::show(TDemoDM &dm, Prompter &prompter, const BatchKey &key, QWidget *parent)
{
    BatchTraceDialog dialog(dm, prompter, key, parent);
    ModalRunner::instance().run(dialog);
}

BatchTraceDialog::BatchTraceDialog(TDemoDM &dm, Prompter &prompter, const BatchKey &key, QWidget *parent)
    : QDialog(parent)
    , m_key(key)
{
    setObjectName(QStringLiteral("BatchTrace"));
    setWindowTitle(QStringLiteral("批号追溯"));
    resize(1100, 620);
    auto *layout = new QVBoxLayout(this);
    m_list = new BatchTraceList(dm, prompter, key, this);
    layout->addWidget(m_list);
    m_list->addButton(QStringLiteral("导出Excel"), "btnExport", [this] { m_list->exportWith(GridExport::toXls); });
    m_list->addButton(QStringLiteral("打印"), "btnPrint", [this] { print(); });
    m_list->addButton(QStringLiteral("返回"), "btnReturn", [this] { reject(); });
    query();
}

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
    if (m_list->hasRows())
        GridPrint::preview(m_list->grid(), QStringLiteral("批号追溯"), describe(m_key), m_list->footer());
}
