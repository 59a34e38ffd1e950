#include "productlist.h"
#include "listconditions.h"

#include "operatorrights.h"
#include "qualificationdialog.h"

#include "catalogue.h"
#include "changereasondialog.h"
#include "enterchain.h"
#include "guarded.h"
#include "imports.h"
#include "keyfilter.h"
#include "leaveaction.h"
#include "namedquery.h"
#include "pickerqueries.h"
#include "pickers.h"
#include "pinyin.h"
#include "productform.h"
#include "progresswindow.h"
#include "prompter.h"
#include "qualificationexport.h"
#include "scancatcher.h"
#include "seams.h"
#include "searchdialog.h"
#include "tdemodm.h"
#include "textconv.h"
#include "udi.h"
#include "worksheetreader.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// "商品单价修改": the batch's key, prices, manufacturer and production date.
// Its price fields take any text: a wrong one is said when it is written.
class ProductDialog : public QDialog {
public:
    explicit ProductDialog(QWidget *parent)
        : QDialog(parent)
    {
        setObjectName(QStringLiteral("ProductModifyDialog"));
        setWindowTitle(QStringLiteral("商品单价修改"));
        auto *layout = new QVBoxLayout(this);
        m_layout = new QFormLayout;
        layout->addLayout(m_layout);
        for (auto [field, label, name] : { std::tuple { &fields.name, "商品名称", "Edit1" },
                 std::tuple { &fields.spec, "型号规格", "Edit2" }, std::tuple { &fields.batch, "批号", "Edit3" },
                 std::tuple { &fields.expiry, "有效期", "Edit4" }, std::tuple { &fields.approval, "批准文号", "Edit5" },
                 std::tuple { &fields.salePrice, "销售价", "Edit6" }, std::tuple { &fields.purchasePrice, "进货价", "Edit7" },
                 std::tuple { &fields.maker, "生产厂家", "Edit8" }, std::tuple { &fields.productionDate, "生产日期", "Edit9" },
                 std::tuple { &fields.form, "剂型", "Edit10" }, std::tuple { &fields.udi, "产品标识(UDI-DI)", "Edit11" } }) {
            *field = new QLineEdit(this);
            (*field)->setObjectName(QLatin1String(name));
            (*field)->setMinimumWidth(260);
            m_layout->addRow(QString::fromUtf8(label), *field);
            static_cast<QLabel *>(m_layout->labelForField(*field))->setBuddy(*field);
        }
        m_layout->setRowVisible(fields.form, false);
        for (QLineEdit *price : { fields.salePrice, fields.purchasePrice })
            KeyFilter::installNumeric(price);
        addOkCancel(this, layout,
            { fields.name, fields.spec, fields.batch, fields.expiry, fields.approval, fields.salePrice, fields.purchasePrice,
                fields.maker, fields.productionDate, fields.udi });
    }
    void hidePurchasePrice() { m_layout->setRowVisible(fields.purchasePrice, false); }
    ProductForm fields;

private:
    QFormLayout *m_layout;
};

// The catalogue list: every column of x_spmcb and the product's device identifier.
QString catalogueSelect()
{
    return QStringLiteral("select *") + Udi::catalogueColumn() + QStringLiteral(" from x_spmcb");
}

} // namespace

ProductList::ProductList(TDemoDM &dm, Prompter &prompter, QWidget *parent)
    : ListPage(QStringLiteral("商品信息设置"), *dm.qsp, prompter, parent)
    , m_dm(dm)
{
    setObjectName(QStringLiteral("ProductList"));
    conditionsGroup()->setTitle(QStringLiteral("商品信息设置"));
    m_fields.name = addTextField(QStringLiteral("商品名称"), "edProductName", 0, 0);
    m_fields.initials = addTextField(QStringLiteral("拼音助记符"), "edProductInitials", 0, 2);
    m_fields.spec = addTextField(QStringLiteral("商品规格"), "edProductSpec", 1, 0);
    m_fields.unit = addTextField(QStringLiteral("商品单位"), "edProductUnit", 1, 2);
    m_fields.purchasePrice = addTextField(QStringLiteral("进货单价"), "edPurchasePrice", 2, 0);
    m_fields.salePrice = addTextField(QStringLiteral("销售单价"), "edSalePrice", 2, 2);
    m_fields.batch = addTextField(QStringLiteral("批号"), "edProductBatch", 3, 0);
    m_fields.expiry = addTextField(QStringLiteral("有效期"), "edProductExpiry", 3, 2);
    m_fields.approval = addTextField(QStringLiteral("批准文号"), "edProductApproval", 4, 0);
    m_fields.maker = new QLineEdit(this);
    m_fields.maker->setObjectName(QStringLiteral("edProductMaker"));
    auto *makerBox = new QWidget(this);
    auto *makerLine = new QHBoxLayout(makerBox);
    makerLine->setContentsMargins(0, 0, 0, 0);
    makerLine->setSpacing(2);
    makerLine->addWidget(m_fields.maker, 1);
    auto *lookUp = new QPushButton(QStringLiteral(">>>"), makerBox);
    lookUp->setObjectName(QStringLiteral("btnLookUpMaker"));
    lookUp->setFixedWidth(40);
    makerLine->addWidget(lookUp);
    addField(QStringLiteral("生产厂家"), makerBox, 4, 2)->setBuddy(m_fields.maker);
    m_fields.productionDate = addTextField(QStringLiteral("生产日期"), "edProductionDate", 5, 0);
    m_fields.udi = addTextField(QStringLiteral("产品标识(UDI-DI)"), "edProductUdi", 5, 2);
    m_fields.udi->setPlaceholderText(QStringLiteral("14位GTIN，可扫描包装上的条码"));
    m_fields.form = addTextField(QStringLiteral("剂型"), "edProductForm", 7, 0);
    m_fields.form->setVisible(false); // kept, as it always was, out of sight
    labelOf(m_fields.form)->setVisible(false);
    addNote(QStringLiteral("提示：双击下面一行记录可以显示详细信息"), QStringLiteral("#d00000"), 6, 0, 4);
    for (QLineEdit *price : { m_fields.purchasePrice, m_fields.salePrice })
        KeyFilter::installNumeric(price);
    grid()->setObjectName(QStringLiteral("DBGrid2"));
    grid()->setToolTip(QStringLiteral("提示：双击下面一行记录可以显示详细信息"));
    showPrices(true);
    placeButtonsBelow(5);
    QPushButton *saveButton = addButton(QStringLiteral("保存"), "btnSaveProduct", [this] { save(); });
    // Enter in reading order, two fields to a row; before the scan catcher, which sees a scan's Enter first.
    EnterChain::install(
        { m_fields.name, m_fields.initials, m_fields.spec, m_fields.unit, m_fields.purchasePrice, m_fields.salePrice,
            m_fields.batch, m_fields.expiry, m_fields.approval, m_fields.maker, m_fields.productionDate, m_fields.udi },
        saveButton);
    addButton(QStringLiteral("查询"), "btnSearchProducts", [this] { search(); });
    addButton(QStringLiteral("删除"), "btnDeleteProduct", [this] { remove(); });
    addButton(QStringLiteral("所有数据"), "btnAllProducts", [this] { reload(); });
    addButton(QStringLiteral("导出Excel"), "btnExportProducts", [this] {
        // The list's columns, then the products' qualification columns.
        exportWith([this](QTableView *grid, Prompter &p) {
            return QualificationExport::toXls(
                m_dm, grid, p, Qualifications::Kind::Product, QStringLiteral("spmc"), QStringLiteral("xhgg"));
        });
    });
    addButton(QStringLiteral("导入数据"), "btnImportProducts", [this] { importFile(); });
    addButton(QStringLiteral("修改"), "btnModifyProduct", [this] { modify(); });
    addButton(QStringLiteral("重填"), "btnClearProduct", [this] { clearFields(); });
    addButton(QStringLiteral("资质"), "btnProductQualification", [this] { editQualification(); });

    connect(lookUp, &QPushButton::clicked, this, &ProductList::lookUpMaker);
    connect(grid(), &QTableView::doubleClicked, this, &ProductList::loadCurrent);
    // Each time the name is left, changed or not, the initials are the name's.
    // A scan of the box puts its device identifier into the field.
    auto *scans = new ScanCatcher(
        [this](const QString &scanned, QWidget *) {
            run([&] {
                const QString udi = Udi::normalized(scanned);
                m_fields.udi->setText(udi);
            });
        },
        this);
    scans->watch(m_fields.udi);
    onLeave(m_fields.name, [this] {
        if (!m_fields.name->text().isEmpty())
            m_fields.initials->setText(Pinyin::initials(m_fields.name->text()));
    });
}

void ProductList::showPrices(bool prices)
{
    QList<GridColumn> columns { { QStringLiteral("spmc"), QStringLiteral("商品名称") },
        { QStringLiteral("pyzjh"), QStringLiteral("拼音助记符") }, { QStringLiteral("xhgg"), QStringLiteral("商品规格") },
        { QStringLiteral("dw"), QStringLiteral("单位") }, { QStringLiteral("dj"), QStringLiteral("销售单价") },
        { QStringLiteral("jhdj"), QStringLiteral("进货单价") }, { QStringLiteral("ph"), QStringLiteral("生产批号") },
        { QStringLiteral("yxrq"), QStringLiteral("有效期") }, { QStringLiteral("pzwj"), QStringLiteral("批准文号") },
        { QStringLiteral("sccj"), QStringLiteral("生产厂家") }, { QStringLiteral("scrq"), QStringLiteral("生产日期") },
        { QStringLiteral("cpbs"), QStringLiteral("产品标识(UDI-DI)") } };
    if (!prices)
        columns.removeAt(5);
    setColumns(columns);
    m_fields.purchasePrice->setVisible(prices);
    labelOf(m_fields.purchasePrice)->setVisible(prices);
    if (!prices)
        m_fields.purchasePrice->clear();
}

void ProductList::reload()
{
    // Purchase prices only for an operator with "查看进价".
    showPrices(OperatorRights::has(m_dm, OperatorRights::Right::PurchasePrices));
    runQuery([this] {
        list().setSql(catalogueSelect() + QStringLiteral(" order by iid "));
        list().open();
    });
}

bool ProductList::save()
{
    Catalogue::Product p = m_fields.product();
    const Catalogue::Field missing = Catalogue::firstMissing(p);
    if (missing != Catalogue::Field::None) {
        prompter().warn(Catalogue::missingMessage(missing));
        return false;
    }
    for (QLineEdit *price : { m_fields.salePrice, m_fields.purchasePrice }) {
        if (price->text().isEmpty())
            price->setText(QStringLiteral("0"));
    }
    p.salePrice = m_fields.salePrice->text();
    p.purchasePrice = m_fields.purchasePrice->text();
    if (!writeAsking([&](Udi::Taken taken) { Catalogue::save(m_dm, p, Catalogue::Initials::FromName, taken); }, m_fields.udi))
        return false;
    // The purchase price, maker and production date stay for the next batch.
    for (QLineEdit *e : { m_fields.name, m_fields.initials, m_fields.spec, m_fields.unit, m_fields.salePrice, m_fields.form,
             m_fields.batch, m_fields.expiry, m_fields.approval, m_fields.udi })
        e->clear();
    m_fields.name->setFocus();
    reload();
    return true;
}

bool ProductList::writeAsking(const std::function<void(Udi::Taken)> &write, QLineEdit *udiField)
{
    std::optional<Udi::TakenError> taken;
    if (!run([&] {
            try {
                write(Udi::Taken::Refuse);
            } catch (const Udi::TakenError &e) {
                taken = e;
            }
        }))
        return false;
    if (!taken)
        return true;
    if (!prompter().askDefaultNo(taken->question())) {
        if (udiField) {
            udiField->setFocus();
            udiField->selectAll();
        }
        return false;
    }
    return run([&] { write(Udi::Taken::Move); });
}

void ProductList::lookUpMaker()
{
    int rows = 0;
    if (!run([&] { rows = PickerQueries::findMakers(m_dm, m_fields.maker->text()); }))
        return;
    int row = rows == 1 ? 0 : -1;
    if (rows > 1) {
        row = Pickers::pick(*m_dm.qdccj, Pickers::maker(m_dm, prompter()), this);
        if (row < 0)
            return;
    }
    if (row >= 0)
        m_fields.maker->setText(m_dm.qdccj->text(row, QStringLiteral("sccj")));
    m_fields.productionDate->setFocus();
}

void ProductList::loadCurrent()
{
    if (hasRows())
        m_fields.load(currentRecord(), m_fields.purchasePrice->isVisibleTo(this));
}

void ProductList::modify()
{
    if (!hasRows())
        return;
    const QSqlRecord r = currentRecord();
    const qint64 iid = r.value(QStringLiteral("iid")).toLongLong();
    const BatchKey old = BatchKey::fromRecord(r);
    ProductDialog dialog(this);
    const bool prices = OperatorRights::has(m_dm, OperatorRights::Right::PurchasePrices);
    dialog.fields.load(r, prices);
    if (!prices)
        dialog.hidePurchasePrice();
    if (ModalRunner::instance().run(dialog) != QDialog::Accepted)
        return;
    const Catalogue::Product p = dialog.fields.product();
    // A locked, expired or held batch keeps its key unless the quality staff say why.
    QString reason;
    if (Catalogue::guardedKeyChanged(old, p.key())) {
        QString guard;
        runGuarded(prompter(), [&] { guard = Catalogue::keyGuard(m_dm, old); });
        if (!guard.isEmpty() && OperatorRights::has(m_dm, OperatorRights::Right::Quality)) {
            const std::optional<QString> why = ChangeReasonDialog::askWhy(QStringLiteral("修改原因"),
                QStringLiteral("批号%1%2，修改它的名称、规格、批号或有效期的原因（必填，记入操作日志）：").arg(old.ph, guard),
                prompter(), this);
            if (!why)
                return;
            reason = *why;
        }
    }
    Catalogue::Modified outcome = Catalogue::Modified::Done;
    if (!writeAsking([&](Udi::Taken taken) { outcome = Catalogue::modify(m_dm, iid, old, p, taken, reason); }, nullptr))
        return;
    if (outcome == Catalogue::Modified::KeyTaken) {
        prompter().warn(QStringLiteral("该商品批次已存在，不能修改！"));
        return;
    }
    // A search stays a search; the cursor goes back on the edited row.
    reopenKeepingRow();
}

void ProductList::search()
{
    const auto texts = SearchDialog::ask(QStringLiteral("ProductSearchDialog"), QStringLiteral("商品信息查询"),
        QStringLiteral("输入商品名称"), QStringLiteral("输入型号规格"), this);
    if (!texts)
        return;
    const auto &[name, spec] = *texts;
    const bool found = runQuery([&] {
        list().setSql(catalogueSelect() + QStringLiteral(" where spmc like :spmc  "));
        if (!spec.isEmpty())
            list().addSql(QStringLiteral(" and  xhgg like :xhgg "));
        list().addSql(QStringLiteral(" order by iid"));
        list().bind(QStringLiteral("spmc"), QLatin1Char('%') + ListConditions::likeText(name) + QLatin1Char('%'));
        if (!spec.isEmpty())
            list().bind(QStringLiteral("xhgg"), QLatin1Char('%') + ListConditions::likeText(spec) + QLatin1Char('%'));
        list().open();
    });
    if (found && list().rowCount() == 0)
        prompter().info(QStringLiteral("没有您需要查询的数据！"));
}

void ProductList::clearFields()
{
    for (QLineEdit *e : m_fields.fields())
        e->clear();
    m_fields.name->setFocus();
}

bool ProductList::remove()
{
    if (!hasRows())
        return false;
    const BatchKey key = BatchKey::fromRecord(currentRecord());
    if (!prompter().ask(QStringLiteral("您确定要删除你选择的这条记录吗？")))
        return false;
    if (!run([&] { PickerQueries::deleteBatch(m_dm, key); }))
        return false;
    runQuery([this] { list().open(); });
    return true;
}

bool ProductList::importFile()
{
    const QString file = FileDialogs::instance().openFile(
        this, QStringLiteral("导入商品信息"), QString(), QStringLiteral("工作表 (*.xls *.csv);;所有文件 (*)"));
    if (file.isEmpty())
        return false;
    Imports::Result result;
    if (!run([&] {
            const Worksheet sheet = WorksheetReader::read(file);
            ProgressWindow progress(this, QStringLiteral("导入数据"), QStringLiteral("正在导入数据，请稍候……"));
            result = Imports::products(m_dm, sheet, progress);
        }))
        return false;
    reload();
    prompter().info(Imports::summary(result));
    return true;
}

bool ProductList::editQualification()
{
    if (!hasRows())
        return false;
    const QSqlRecord row = currentRecord();
    return QualificationDialog::edit(m_dm, prompter(),
        Qualifications::Owner::product(
            row.value(QStringLiteral("spmc")).toString(), row.value(QStringLiteral("xhgg")).toString()),
        this);
}
