#include "stockreportpage.h"

#include "operatorrights.h"

#include "batchtracedialog.h"
#include "qualitylockwindow.h"
#include "billfields.h"
#include "expirymarker.h"
#include "gridexport.h"
#include "listconditions.h"
#include "namedquery.h"
#include "prompter.h"
#include "scancatcher.h"
#include "stockdialogs.h"
#include "stocktakingwindow.h"
#include "tdemodm.h"
#include "textconv.h"
#include "tglobal.h"
#include "udi.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QDate>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>

namespace {

const char kJoin[] = "x_jxcb.spmc=x_spmcb.spmc and x_jxcb.xhgg=x_spmcb.xhgg    and x_jxcb.ph=x_spmcb.ph  and "
                     "x_jxcb.yxrq=x_spmcb.yxrq and x_jxcb.pzwj=x_spmcb.pzwj  and x_jxcb.scrq=x_spmcb.scrq  and "
                     "x_jxcb.sccj=x_spmcb.sccj and  x_spmcb.spmc like :spmc  ";

const char *const kOrders[] = { " order by  x_spmcb.spmc collate gbk,x_spmcb.xhgg ", " order by  x_spmcb.yxrq",
    " order by  x_spmcb.ph" };

} // namespace

StockReportPage::StockReportPage(TDemoDM &dm, TGlobal &global, Prompter &prompter, QWidget *parent)
    : ListPage(QStringLiteral("库存报表"), *dm.qtj, prompter, parent)
    , m_dm(dm)
    , m_global(global)
{
    setObjectName(QStringLiteral("StockReportPage"));
    conditionsGroup()->setTitle(QStringLiteral("查询条件(不输入条件则查询所有数据)"));
    m_name = addTextField(QStringLiteral("商品名称"), "Edit1", 0, 0);
    m_spec = addTextField(QStringLiteral("商品规格"), "Edit2", 0, 2);
    m_traceBatch = addTextField(QStringLiteral("追溯批号"), "Edit3", 0, 4);
    m_traceBatch->setPlaceholderText(QStringLiteral("不必先查询"));
    m_traceBatch->setToolTip(QStringLiteral("填批号（可同时填商品名称）再点“批号追溯”，或扫描包装上的UDI条码："
                                            "已卖完或已从商品目录删除的批号也能追溯"));
    auto *scans = new ScanCatcher([this](const QString &scanned, QWidget *) { traceScanned(scanned); }, this);
    scans->watch(m_traceBatch);
    m_stock = addRadios(
        { { QStringLiteral("所有库存"), "rbAllStock" }, { QStringLiteral("大于零的库存记录"), "rbAboveZero" },
            { QStringLiteral("小于等于零的库存记录"), "rbZeroOrBelow" }, { QStringLiteral("近效期"), "rbNearExpiry" } },
        AllStock, 1, 1, 3);
    addNote(QStringLiteral("提示：请先点击查询按钮！"), QStringLiteral("#d00000"), 2, 1, 3, true);
    const auto legendText = [this] {
        QString text = QStringLiteral("红色：已过有效期　黄色：近效期（%1 天内到期）").arg(m_global.nearExpiryDays());
        if (m_stock->checkedId() == NearExpiry)
            text += QStringLiteral("　蓝色：") + ExpiryMarker::unreadableNote();
        return text;
    };
    QLabel *legend = addNote(legendText(), QString(), 3, 1, 3);
    legend->setObjectName(QStringLiteral("lblExpiryLegend"));
    m_sort = addChoices(QStringLiteral("排序条件"),
        { { QStringLiteral("按名称和规格"), "rbSortName" }, { QStringLiteral("按有效期"), "rbSortExpiry" },
            { QStringLiteral("按批号"), "rbSortBatch" } },
        0);
    addButton(QStringLiteral("查询"), "btnQuery", [this] { query(); });
    addButton(QStringLiteral("导出到Excel"), "btnExport", [this] { exportList(); });
    addButton(QStringLiteral("修改期初库存"), "btnOpeningStock", [this] { changeOpeningStock(); });
    addButton(QStringLiteral("仓库盘点"), "btnStocktaking", [this] { openStocktaking(); });
    addButton(QStringLiteral("批号追溯"), "btnTrace", [this] { traceBatch(); });
    addButton(QStringLiteral("质量锁定"), "btnLock", [this] { lockBatch(); });
    grid()->setObjectName(QStringLiteral("DBGrid1"));
    list().setMoneyColumns({ QStringLiteral("kcje2") });
    showColumns(true);
    setTotals({ { QStringLiteral("总库存数量"), QStringLiteral("lblTotalQuantity") },
        { QStringLiteral("总库存金额"), QStringLiteral("lblTotalValue") } });
    ExpiryMarker::install(grid(), QStringLiteral("yxrq"), [this] { return m_global.nearExpiryDays(); },
        [this] { return m_stock->checkedId() == NearExpiry; });
    connect(m_stock, &QButtonGroup::idClicked, this, [legend, legendText](int) { legend->setText(legendText()); });
}

void StockReportPage::showColumns(bool prices)
{
    QList<GridColumn> columns { { QStringLiteral("spmc"), QStringLiteral("名称") }, { QStringLiteral("xhgg"), QStringLiteral("型号") },
        { QStringLiteral("dw"), QStringLiteral("单位") }, { QStringLiteral("ph"), QStringLiteral("批号") },
        { QStringLiteral("scrq"), QStringLiteral("生产日期") }, { QStringLiteral("yxrq"), QStringLiteral("有效期") },
        { QStringLiteral("pzwj"), QStringLiteral("批准文号") }, { QStringLiteral("sccj"), QStringLiteral("生产厂家") },
        { QStringLiteral("sl"), QStringLiteral("库存数量") }, { QStringLiteral("kcje2"), QStringLiteral("库存金额(成本金额)") },
        { QStringLiteral("sysd"), QStringLiteral("剩余天数") } };
    if (!prices)
        columns.removeAt(9);
    setColumns(columns);
}

bool StockReportPage::query()
{
    // The stock value is the purchase price's: not for an operator without "查看进价".
    const bool prices = OperatorRights::has(m_dm, OperatorRights::Right::PurchasePrices);
    showColumns(prices);
    return runQuery([this, prices] {
        ListConditions c { QLatin1String(kJoin) };
        c.bindStart({ "spmc" }, m_name->text());
        c.addStart(QStringLiteral("  and x_spmcb.xhgg like :xhgg "), { "xhgg" }, m_spec->text());
        QString order = QLatin1String(kOrders[m_sort->checkedId()]);
        QString days; // the near-expiry list's days left
        switch (m_stock->checkedId()) {
        case AboveZero:
            c.add(QStringLiteral("  and x_jxcb.sl> :t0 "), "t0", 0);
            break;
        case ZeroOrBelow:
            c.add(QStringLiteral("  and x_jxcb.sl<= :t1 "), "t1", 0);
            break;
        case NearExpiry:
            // Stock on hand that has expired or expires within the warning
            // period, soonest first; and stock whose expiry cannot be read,
            // ahead of them, since nobody can say when it runs out.
            c.add(QStringLiteral("  and x_jxcb.sl> :t0 "), "t0", 0);
            c.add(QStringLiteral("  and (expiry_date(x_spmcb.yxrq)<= :t2 "), "t2",
                QDate::currentDate().addDays(m_global.nearExpiryDays()));
            c.add(QStringLiteral("  or (expiry_date(x_spmcb.yxrq) is null and trim(x_spmcb.yxrq)<> :t3)) "), "t3", QString());
            days = QStringLiteral(",coalesce(cast(expiry_days(x_spmcb.yxrq, :t4) as text), '%1') as sysd")
                       .arg(ExpiryMarker::unreadableNote());
            order = QStringLiteral(" order by  case when expiry_date(x_spmcb.yxrq) is null then 0 else 1 end,"
                                   " expiry_date(x_spmcb.yxrq), x_spmcb.spmc collate gbk");
            break;
        default:
            break;
        }
        list().setSql(QStringLiteral("select x_jxcb.sccj,x_jxcb.scrq,x_jxcb.ph,x_jxcb.yxrq,x_jxcb.pzwj,x_jxcb.spmc,x_jxcb.xhgg,"
                                     "x_jxcb.dw,x_jxcb.jx,x_jxcb.sl,")
            + (prices ? QStringLiteral("(x_spmcb.jhdj*x_jxcb.sl)") : QStringLiteral("null")) + QStringLiteral(" as kcje2")
            + days + QStringLiteral(" from x_jxcb,x_spmcb where ") + c.sql() + order);
        c.bindTo(list());
        if (!days.isEmpty())
            list().bind(QStringLiteral("t4"), QDate::currentDate());
        list().open();
        SqlStatement sums = m_dm.statement(
            QStringLiteral("select sum(sl) as expr1001 ,") + (prices ? QStringLiteral("sum(sl*jhdj)") : QStringLiteral("null"))
            + QStringLiteral(" as expr1002 from x_jxcb,x_spmcb where ") + c.sql());
        c.bindTo(sums);
        showSums(sums, { Figure::Sum, Figure::Money });
        if (!prices)
            totals()->setValue(1, QString());
    });
}

QString StockReportPage::stockNotice()
{
    QString notice;
    run([&] {
        const QDate today = QDate::currentDate();
        SqlStatement near = m_dm.statement(QStringLiteral("select count(*) from x_jxcb where sl> :zero "
                                                          "and expiry_date(yxrq)>= :today and expiry_date(yxrq)<= :until"));
        near.bind(QStringLiteral("zero"), 0).bind(QStringLiteral("today"), today);
        near.bind(QStringLiteral("until"), today.addDays(m_global.nearExpiryDays()));
        SqlStatement expired = m_dm.statement(
            QStringLiteral("select count(*) from x_jxcb where sl> :zero and expiry_date(yxrq)< :today"));
        expired.bind(QStringLiteral("zero"), 0).bind(QStringLiteral("today"), today);
        SqlStatement empty = m_dm.statement(QStringLiteral(
            "select count(*) from (select spmc, xhgg from x_jxcb group by spmc, xhgg having sum(sl)<= :zero) t"));
        empty.bind(QStringLiteral("zero"), 0);
        notice = QStringLiteral("近效期%1批，已过期%2批，库存为零%3种")
                     .arg(near.scalar().toLongLong())
                     .arg(expired.scalar().toLongLong())
                     .arg(empty.scalar().toLongLong());
    });
    return notice;
}

void StockReportPage::showNearExpiry()
{
    m_stock->button(NearExpiry)->setChecked(true);
    emit m_stock->idClicked(NearExpiry);
    query();
}

void StockReportPage::exportList()
{
    exportWith(GridExport::toXls);
}

void StockReportPage::changeOpeningStock()
{
    if (!hasRows())
        return;
    OpeningStockDialog::change(m_dm, prompter(), currentRecord(), this);
    query();
}

void StockReportPage::openStocktaking()
{
    StocktakingWindow::open(m_dm, prompter(), this);
    query();
}

void StockReportPage::traceScanned(const QString &scanned)
{
    std::optional<TracedBatch> batch;
    run([&] {
        const Gs1::ElementString scan = Gs1::read(scanned);
        if (scan.batch.isEmpty()) {
            prompter().warn(QStringLiteral("条码中没有批号(10)，不能追溯。"));
            return;
        }
        m_traceBatch->setText(scan.batch);
        // The identifier's product when it is known; else every product of that batch number.
        std::optional<Udi::Product> product;
        if (!scan.deviceIdentifier().isEmpty())
            product = Udi::productOf(m_dm, scan.deviceIdentifier());
        batch = product ? TracedBatch { scan.batch, product->spmc, product->xhgg, false }
                        : TracedBatch { scan.batch, QString(), QString(), false };
    });
    if (batch)
        BatchTraceDialog::show(m_dm, prompter(), *batch, this);
}

void StockReportPage::traceBatch()
{
    // A batch number typed in (a recall names one, and its batch may be long
    // out of stock or out of the catalogue); else the current row's batch.
    const QString typed = m_traceBatch->text().trimmed();
    if (typed.isEmpty() && !hasRows())
        return;
    const TracedBatch batch = typed.isEmpty() ? TracedBatch::of(BatchKey::fromRecord(currentRecord()))
                                              : TracedBatch { typed, m_name->text().trimmed(), QString(), true };
    BatchTraceDialog::show(m_dm, prompter(), batch, this);
}

void StockReportPage::lockBatch()
{
    if (hasRows())
        LockDialog::lock(m_dm, prompter(), QualityLock::Batch::fromRecord(currentRecord()), this);
}
