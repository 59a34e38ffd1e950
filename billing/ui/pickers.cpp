#include "pickers.h"

#include "guarded.h"
#include "pickerqueries.h"
#include "prompter.h"
#include "seams.h"
#include "tdemodm.h"

namespace {

// A picker's search reports database errors and keeps the dialog open.
std::function<void(const QString &, int)> guarded(Prompter &prompter, std::function<void(const QString &, int)> f)
{
    return [&prompter, f](const QString &text, int sort) { runGuarded(prompter, [&] { f(text, sort); }); };
}

} // namespace

namespace Pickers {

PickerDialog::Setup party(TDemoDM &dm, Prompter &prompter, bool outbound)
{
    PickerDialog::Setup s;
    s.objectName = QStringLiteral("PartyPicker");
    s.caption = QStringLiteral("客户信息");
    s.searchLabel = QStringLiteral("输入客户名称或拼音助记符");
    s.columns = { { QStringLiteral("khmc"), QStringLiteral("购买单位/供应商") },
        { QStringLiteral("khdh"), QStringLiteral("客户电话") }, { QStringLiteral("khdz"), QStringLiteral("单位") },
        { QStringLiteral("pyzjh"), QStringLiteral("拼音助记符") } };
    s.rowNumbers = true;
    s.wheelRule = true;
    s.searchOnEveryChange = true;
    s.hint = true;
    s.search = guarded(prompter,
        [&dm, outbound](const QString &text, int) { PickerQueries::searchParties(dm, text, outbound); });
    return s;
}

PickerDialog::Setup product(TDemoDM &dm, Prompter &prompter)
{
    PickerDialog::Setup s;
    s.objectName = QStringLiteral("ProductPicker");
    s.caption = QStringLiteral("商品信息");
    s.searchLabel = QStringLiteral("输入商品型号规格或名称或拼音助记符");
    s.columns = { { QStringLiteral("spmc"), QStringLiteral("药品名称") }, { QStringLiteral("xhgg"), QStringLiteral("型号规格") },
        { QStringLiteral("dw"), QStringLiteral("单位") }, { QStringLiteral("dj"), QStringLiteral("单价") },
        { QStringLiteral("sl"), QStringLiteral("库存数量"), QColor(Qt::red) }, { QStringLiteral("ph"), QStringLiteral("生产批号") },
        { QStringLiteral("pzwj"), QStringLiteral("批准文件") }, { QStringLiteral("yxrq"), QStringLiteral("有效日期") },
        { QStringLiteral("pyzjh"), QStringLiteral("拼音助记符") }, { QStringLiteral("sccj"), QStringLiteral("生产厂家") },
        { QStringLiteral("scrq"), QStringLiteral("生产日期") } };
    s.rowNumbers = true;
    s.wheelRule = true;
    s.searchOnEveryChange = true;
    s.hint = true;
    s.sortChoices = { QStringLiteral("按名称和规格"), QStringLiteral("按有效期"), QStringLiteral("按批号") };
    s.search = guarded(prompter, [&dm](const QString &text, int sort) {
        PickerQueries::searchProducts(dm, text, static_cast<PickerQueries::ProductOrder>(sort));
    });
    s.remove = [&dm, &prompter](int row) {
        if (!prompter.ask(QStringLiteral("您确定要删除你选择的这条记录吗？")))
            return;
        runGuarded(prompter, [&] {
            PickerQueries::deleteBatch(dm, PickerQueries::productKey(dm, row));
            dm.qdcsp->open(); // the same statement and parameters again
        });
    };
    return s;
}

PickerDialog::Setup stock(TDemoDM &dm, Prompter &prompter)
{
    PickerDialog::Setup s;
    s.objectName = QStringLiteral("StockPicker");
    s.caption = QStringLiteral("商品信息");
    s.searchLabel = QStringLiteral("输入名称或拼音助记符");
    s.columns = { { QStringLiteral("spmc"), QStringLiteral("商品名称") }, { QStringLiteral("xhgg"), QStringLiteral("型号规格") },
        { QStringLiteral("dw"), QStringLiteral("单位") }, { QStringLiteral("sl"), QStringLiteral("库存数量"), QColor(Qt::red), true },
        { QStringLiteral("pyzjh"), QStringLiteral("拼音助记符") }, { QStringLiteral("ph"), QStringLiteral("批号") },
        { QStringLiteral("scrq"), QStringLiteral("生产日期") }, { QStringLiteral("yxrq"), QStringLiteral("有效日期") },
        { QStringLiteral("pzwj"), QStringLiteral("批准文号") }, { QStringLiteral("sccj"), QStringLiteral("生产厂家") } };
    s.titleBarButtons = false;
    s.hint = true;
    s.search = guarded(prompter, [&dm](const QString &text, int) { PickerQueries::searchStock(dm, text); });
    return s;
}

PickerDialog::Setup maker(TDemoDM &dm, Prompter &prompter)
{
    PickerDialog::Setup s;
    s.objectName = QStringLiteral("MakerPicker");
    s.caption = QStringLiteral("厂家信息");
    s.searchLabel = QStringLiteral("输入厂家名称或拼音助记符");
    s.columns = { { QStringLiteral("sccj"), QStringLiteral("生产厂家") }, { QStringLiteral("pyzjh"), QStringLiteral("拼音助记符") } };
    s.hint = true;
    s.search = guarded(prompter, [&dm](const QString &text, int) { PickerQueries::findMakers(dm, text); });
    return s;
}

PickerDialog::Setup summary(TDemoDM &dm, Prompter &prompter)
{
    PickerDialog::Setup s;
    s.objectName = QStringLiteral("SummaryPicker");
    s.caption = QStringLiteral("摘要信息查询");
    s.searchLabel = QStringLiteral("摘要名称");
    s.groupTitle = QStringLiteral("查询条件");
    s.searchNote = QStringLiteral("(支持模糊查询)");
    s.confirmText = QStringLiteral("选择");
    s.cancelText = QStringLiteral("返回");
    s.columns = { { QStringLiteral("zymc"), QStringLiteral("摘要名称") } };
    s.titleBarButtons = false;
    s.search = guarded(prompter, [&dm](const QString &text, int) { PickerQueries::searchSummaries(dm, text); });
    s.remove = [&dm, &prompter](int row) {
        runGuarded(prompter, [&] {
            PickerQueries::deleteSummary(dm, dm.qzy->value(row, QStringLiteral("iid")).toLongLong());
            dm.qzy->open();
        });
    };
    return s;
}

int pick(NamedQuery &query, PickerDialog::Setup setup, QWidget *parent)
{
    PickerDialog dialog(query, std::move(setup), parent);
    if (ModalRunner::instance().run(dialog) != QDialog::Accepted)
        return -1;
    return dialog.currentRow();
}

} // namespace Pickers
