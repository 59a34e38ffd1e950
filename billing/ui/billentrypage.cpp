#include "billentrypage.h"

#include "batchcarry.h"
#include "changereasondialog.h"
#include "comboboxes.h"
#include "correctiondialog.h"
#include "datefield.h"
#include "dispatchreviewdialog.h"
#include "entryfields.h"
#include "errors.h"
#include "expiry.h"
#include "expirymarker.h"
#include "gridcolumns.h"
#include "guarded.h"
#include "inspectiondialog.h"
#include "keptdraft.h"
#include "keyfilter.h"
#include "lineamount.h"
#include "lookupfield.h"
#include "pickerqueries.h"
#include "pickers.h"
#include "prompter.h"
#include "scancatcher.h"
#include "seams.h"
#include "tdemodm.h"
#include "textconv.h"
#include "tglobal.h"
#include "totalsbar.h"
#include "udi.h"
#include "wheelrowfilter.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlRecord>
#include <QTableView>
#include <QVBoxLayout>

namespace {

QString today()
{
    return TextConv::dateText(QDate::currentDate());
}

QList<GridColumn> draftColumns(bool outbound)
{
    // What tells the lines apart first (goods, quantities, batch, expiry, approval),
    // so that a 1366-pixel screen shows them; what every line of the bill repeats
    // (number, party, phone, address) after them.
    return { { QStringLiteral("spmc"), QStringLiteral("商品名称") }, { QStringLiteral("xhgg"), QStringLiteral("商品规格包装") },
        { QStringLiteral("dw"), QStringLiteral("单位") }, { QStringLiteral("sl"), QStringLiteral("数量") },
        { QStringLiteral("dj"), QStringLiteral("单价") }, { QStringLiteral("je"), QStringLiteral("金额") },
        { QStringLiteral("ph"), QStringLiteral("批号") }, { QStringLiteral("yxrq"), QStringLiteral("有效日期") },
        { QStringLiteral("zl"), QStringLiteral("批准文号") }, { QStringLiteral("sccj"), QStringLiteral("生产厂家") },
        { QStringLiteral("scrq"), QStringLiteral("生产日期") }, { QStringLiteral("djh"), QStringLiteral("单据号") },
        { QStringLiteral("khmc"), outbound ? QStringLiteral("购货单位") : QStringLiteral("供应商") },
        { QStringLiteral("khdh"), QStringLiteral("电话") }, { QStringLiteral("khdz"), QStringLiteral("地址") },
        { QStringLiteral("drq"), QStringLiteral("日期") }, { QStringLiteral("jsr"), QStringLiteral("经手人") },
        { QStringLiteral("djlx"), QStringLiteral("单据类型") }, { QStringLiteral("sgdh"), QStringLiteral("手工单号") } };
}

QLabel *redLabel(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setStyleSheet(QStringLiteral("color: #c00000;"));
    l->setWordWrap(true);
    return l;
}

} // namespace

BillEntryPage::BillEntryPage(TDemoDM &dm, TGlobal &global, Prompter &prompter, QWidget *parent)
    : FramePage(QStringLiteral("入库/销售出库单录入"), parent)
    , m_dm(dm)
    , m_global(global)
    , m_prompter(prompter)
    , m_draft(dm, global, prompter)
    , m_saved(dm, global, prompter)
{
    setObjectName(QStringLiteral("BillEntryPage"));
    m_saved.setReasonAsker([this](const QString &billNumber, bool deleting) {
        return ChangeReasonDialog::ask(billNumber, deleting, m_prompter, this);
    });
    m_saved.setDateReasonAsker([this](const QString &billNumber, const QString &date) {
        return ChangeReasonDialog::askWhy(QStringLiteral("单据日期"),
            QStringLiteral("单据%1的日期是%2，不是今天。请说明原因（必填，记入操作日志）：").arg(billNumber, date), m_prompter, this);
    });

    auto *left = new QVBoxLayout;
    left->addWidget(buildHeader());
    left->addWidget(buildLineGroup());
    left->addWidget(redLabel(QStringLiteral("提示：输入好内容后直接回车光标自动往后移动，数据录入过一次后自动保存！"), this));
    left->addWidget(redLabel(QStringLiteral("不用提前录入基础数据,整张单据录入好后，点“保存整张单据”按钮！"), this));
    left->addWidget(redLabel(QStringLiteral("注意：商品名称、规格、批号、有效日期、批准文号、生产厂家、生产日期完全相同才算同一种商品；"
                                            "入库单增加库存，出库单减少库存。"),
        this));

    auto *gridGroup = new QGroupBox(QStringLiteral("双击下面网格的一行记录可以修改"), this);
    m_grid = new QTableView(gridGroup);
    m_grid->setObjectName(QLatin1String(EntryFields::draftGrid));
    m_grid->setModel(m_dm.qsplsb);
    prepareResultGrid(m_grid);
    setGridColumns(m_grid, draftColumns(true));
    ExpiryMarker::install(m_grid, QStringLiteral("yxrq"), [this] { return m_global.nearExpiryDays(); });
    m_grid->verticalHeader()->setVisible(false);
    WheelRowFilter::install(m_grid);
    auto *gridLayout = new QVBoxLayout(gridGroup);
    gridLayout->addWidget(m_grid);
    left->addWidget(gridGroup, 1);

    m_totals = new TotalsBar({ { QStringLiteral("总数量"), QStringLiteral("lblTotalQuantity") },
                                 { QStringLiteral("总金额"), QStringLiteral("lblTotalAmount") } },
        this);
    m_totals->setObjectName(QLatin1String(EntryFields::totals));
    left->addWidget(m_totals);

    auto *layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addWidget(buildButtons());

    wireKeyboard();
    m_carry = new BatchCarry(m_name, m_spec->edit(),
        { m_maker->edit(), m_batch, m_production->edit(), m_expiry->edit(), m_approval->lineEdit() },
        [this] {
            for (QLineEdit *e : { m_maker->edit(), m_batch, m_production->edit(), m_expiry->edit(), m_dosage })
                e->clear();
            m_approval->setEditText(QString());
        },
        this);
    connect(m_price, &QLineEdit::textChanged, this, &BillEntryPage::updateAmount);
    connect(m_quantity, &QLineEdit::textChanged, this, &BillEntryPage::updateAmount);
    connect(m_outbound, &QRadioButton::clicked, this, [this] { setOutbound(true); });
    connect(m_inbound, &QRadioButton::clicked, this, [this] { setOutbound(false); });
    connect(m_grid, &QTableView::clicked, this, [this](const QModelIndex &index) {
        if (m_dm.qsplsb->isOpen() && m_dm.qsplsb->rowCount() > 0 && index.isValid())
            m_rememberedIid = m_dm.qsplsb->value(index.row(), QStringLiteral("iid")).toLongLong();
    });
    connect(m_grid, &QTableView::doubleClicked, this, [this](const QModelIndex &index) {
        if (index.isValid() && m_dm.qsplsb->rowCount() > 0)
            m_rememberedIid = m_dm.qsplsb->value(index.row(), QStringLiteral("iid")).toLongLong();
        loadAndCorrect();
    });
    connect(m_party, &LookupField::buttonClicked, this, &BillEntryPage::lookupParty);
    connect(m_spec, &LookupField::buttonClicked, this, &BillEntryPage::lookupProduct);
    connect(m_maker, &LookupField::buttonClicked, this, [this] {
        lookupMaker();
        m_maker->hideButton();
    });
    m_date->setNext(m_party->edit());
    m_expiry->setNext(m_approval);
    m_production->setNext(m_approval);

    // A scan into any field of the line fills the line.
    auto *scans = new ScanCatcher([this](const QString &scanned, QWidget *) { takeScan(scanned); }, this);
    for (QWidget *field : std::initializer_list<QWidget *> { m_spec->edit(), m_name, m_unit, m_price, m_quantity, m_amount,
             m_maker->edit(), m_batch, m_production->edit(), m_expiry->edit(), m_approval })
        scans->watch(field);
}

void BillEntryPage::wireKeyboard()
{
    auto focus = [](QWidget *w) { return [w] { w->setFocus(); }; };
    const QList<QPair<QWidget *, std::function<void()>>> rules = {
        { m_date->edit(), focus(m_party->edit()) },
        { m_party->edit(), [this] { lookupParty(); } },
        { m_phone, focus(m_address) },
        // With quick entry the header's Enter skips what a bill seldom changes:
        // from "地址" straight to "已付款金额".
        { m_address, [this] { (m_global.quickEntryOn() ? static_cast<QWidget *>(m_paid) : m_note)->setFocus(); } },
        { m_note, focus(m_handler) },
        { m_handler, focus(m_salesman) },
        { m_salesman, focus(m_storage) },
        { m_storage, focus(m_paid) },
        { m_paid, focus(m_spec->edit()) },
        { m_spec->edit(), [this] { lookupProduct(); } },
        { m_name, focus(m_unit) },
        { m_unit, focus(m_price) },
        { m_price, focus(m_quantity) },
        { m_quantity, [this] { quantityEntered(); } },
        { m_amount, focus(m_maker->edit()) },
        { m_maker->edit(), [this] { lookupMaker(); } },
        { m_batch, focus(m_production->edit()) },
        { m_production->edit(), focus(m_expiry->edit()) },
        { m_expiry->edit(), focus(m_approval) },
        { m_approval, focus(m_confirm) },
    };
    for (const auto &[widget, action] : rules) {
        m_enter.insert(widget, action);
        widget->installEventFilter(this);
        if (auto *combo = qobject_cast<QComboBox *>(widget)) {
            m_enter.insert(combo->lineEdit(), action);
            combo->lineEdit()->installEventFilter(this);
        }
    }
    // A further Enter on the focused "输入完一行确定" presses it.
    m_enter.insert(m_confirm, [this] { m_confirm->click(); });
    m_confirm->installEventFilter(this);
    for (QLineEdit *numeric : { m_price, m_quantity, m_paid })
        KeyFilter::installNumeric(numeric);
}

bool BillEntryPage::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && m_enter.contains(watched)) {
            m_enter.value(watched)();
            return true;
        }
    }
    return FramePage::eventFilter(watched, event);
}

BillHeader BillEntryPage::header() const
{
    BillHeader h;
    h.date = m_date->text();
    h.billNumber = m_billNumber->text();
    h.party = m_party->text();
    h.phone = m_phone->text();
    h.address = m_address->text();
    h.handler = m_handler->currentText();
    h.salesman = m_salesman->currentText();
    h.storage = m_storage->currentText();
    h.note = m_note->text();
    h.paid = m_paid->text();
    h.manualNumber = m_manual->text();
    h.outbound = m_outbound->isChecked();
    return h;
}

void BillEntryPage::setHeaderTexts(const BillHeader &h)
{
    m_date->setText(h.date);
    m_billNumber->setText(h.billNumber);
    m_party->setText(h.party);
    m_phone->setText(h.phone);
    m_address->setText(h.address);
    m_handler->setEditText(h.handler);
    m_salesman->setEditText(h.salesman);
    m_storage->setEditText(h.storage);
    m_note->setText(h.note);
    m_paid->setText(h.paid);
    m_manual->setText(h.manualNumber);
    setOutbound(h.outbound);
}

LineFields BillEntryPage::line() const
{
    LineFields f;
    f.spec = m_spec->text();
    f.name = m_name->text();
    f.unit = m_unit->currentText();
    f.price = m_price->text();
    f.quantity = m_quantity->text();
    f.amount = m_amount->text();
    f.maker = m_maker->text();
    f.batch = m_batch->text();
    f.productionDate = m_production->text();
    f.expiryDate = m_expiry->text();
    f.approval = m_approval->currentText();
    f.dosageForm = m_dosage->text();
    return f;
}

void BillEntryPage::setLine(const LineFields &f)
{
    setProductFields(f);
    m_price->setText(f.price);
    m_quantity->setText(f.quantity);
    m_amount->setText(f.amount);
}

void BillEntryPage::setProductFields(const LineFields &f)
{
    m_spec->setText(f.spec);
    m_name->setText(f.name);
    m_unit->setEditText(f.unit);
    setBatchFields(f);
    m_carry->filledFor(f.name, f.spec, BatchCarry::Source::Line);
}

void BillEntryPage::setBatchFields(const LineFields &f)
{
    BatchCarry::Quiet quiet(*m_carry);
    m_carry->filledFor(f.name, f.spec, BatchCarry::Source::Browsed);
    m_maker->setText(f.maker);
    m_batch->setText(f.batch);
    m_production->setText(f.productionDate);
    m_expiry->setText(f.expiryDate);
    m_approval->setEditText(f.approval);
    m_dosage->setText(f.dosageForm);
}

void BillEntryPage::showLineHeader(const QSqlRecord &line)
{
    const BillHeader h = BillHeader::fromLine(line);
    m_date->setText(h.date);
    m_party->setText(h.party);
    m_phone->setText(h.phone);
    m_address->setText(h.address);
    m_handler->setEditText(h.handler);
    m_salesman->setEditText(h.salesman);
    m_storage->setEditText(h.storage);
    const QString type = line.value(QStringLiteral("djlx")).toString();
    if (type == QStringLiteral("出库单") || type == QStringLiteral("入库单"))
        setOutbound(h.outbound);
}

void BillEntryPage::showSavedExtras(const DraftBill::SavedBillExtras &extras)
{
    if (extras.hasHeader) {
        m_note->setText(extras.note);
        m_storage->setEditText(extras.storage);
        m_salesman->setEditText(extras.salesman);
        m_manual->setText(extras.manualNumber);
    }
    if (extras.firstPayment)
        m_paid->setText(*extras.firstPayment);
}

void BillEntryPage::clearZeroNumbers()
{
    if (m_price->text() == QLatin1String("0"))
        m_price->clear();
    if (m_quantity->text() == QLatin1String("0"))
        m_quantity->clear();
}

void BillEntryPage::refillUnits()
{
    refillKeepingText(m_unit, m_draft.units());
}

void BillEntryPage::refillApprovals()
{
    BatchCarry::Quiet quiet(*m_carry);
    runGuarded(m_prompter, [this] {
        SqlStatement st = m_dm.statement(QStringLiteral("select * from x_pzwjb order by iid"));
        QSqlQuery &q = st.exec();
        QStringList approvals;
        while (q.next())
            approvals << q.value(QStringLiteral("pzwj")).toString();
        refillKeepingText(m_approval, approvals);
    });
}

void BillEntryPage::refillStaff()
{
    const QStringList names = m_draft.staffNames();
    for (QComboBox *list : { m_handler, m_salesman })
        refillKeepingText(list, names);
    emit staffNamesChanged(names);
}

void BillEntryPage::newBill()
{
    runGuarded(m_prompter, [this] {
        refillUnits();
        refillStaff();
        const QString number = m_draft.nextBillNumberText();
        m_billNumber->setText(number);
        m_manual->setText(number);
        m_date->setText(today());
        {
            BatchCarry::Quiet quiet(*m_carry);
            m_production->setText(today());
        }
        // What a browsed bill's line left in the batch fields is no new line's.
        if (m_carry->source() == BatchCarry::Source::Browsed)
            m_carry->empty();
        for (QLineEdit *e : { m_party->edit(), m_phone, m_address, m_spec->edit(), m_name, m_price, m_quantity, m_amount })
            e->clear();
        m_unit->setEditText(QString());
        m_handler->setEditText(m_global.str_skr);
        m_salesman->setEditText(m_global.str_ywy);
        m_paid->clear();
        m_note->clear();
        m_date->edit()->setFocus();
        m_totals->clear();
        m_draft.clear();
        m_saved.forgetOrigin();
        m_copied.reset();
        reopenDraft();
    });
}

void BillEntryPage::confirmLine()
{
    m_carry->check();
    LineFields f = line();
    const bool outbound = m_outbound->isChecked();
    const bool written = m_draft.confirmLine(header(), f);
    // Empty price, quantity and amount now read "0", also when the line was refused.
    m_price->setText(f.price);
    m_quantity->setText(f.quantity);
    m_amount->setText(f.amount);
    if (!written)
        return;
    // What the next line keeps of this one is this product's.
    m_carry->filledFor(f.name, f.spec, BatchCarry::Source::Line);
    const QDate today = QDate::currentDate();
    if (outbound && Expiry::of(f.expiryDate, today, m_global.nearExpiryDays()) == Expiry::State::Soon)
        emit lineNote(QStringLiteral("批号%1还有%2天过期").arg(f.batch).arg(today.daysTo(*Expiry::parse(f.expiryDate))));
    refreshTotals();
    clearLine();
    reopenDraft();
}

void BillEntryPage::clearLine()
{
    runGuarded(m_prompter, [this] { refillUnits(); });
    m_salesman->setEditText(m_global.str_ywy);
    emptyLineFields();
    m_spec->edit()->setFocus();
    runGuarded(m_prompter, [this] { reopenDraft(); });
    clearZeroNumbers();
}

void BillEntryPage::emptyLineFields()
{
    for (QLineEdit *e : { m_spec->edit(), m_name, m_price, m_quantity, m_amount })
        e->clear();
    m_unit->setEditText(QString());
    {
        BatchCarry::Quiet quiet(*m_carry);
        for (QLineEdit *e : { m_maker->edit(), m_dosage, m_batch, m_production->edit() })
            e->clear();
    }
}

void BillEntryPage::updateAmount()
{
    m_amount->setText(lineAmount(m_price->text(), m_quantity->text(), m_global.amountDecimals()));
}

void BillEntryPage::refreshTotals()
{
    runGuarded(m_prompter, [this] {
        const DraftBill::Totals t = m_draft.totals();
        m_totals->setValue(0, t.quantity);
        m_totals->setValue(1, t.amount);
    });
}

DraftBill::Totals BillEntryPage::displayedTotals() const
{
    return { m_totals->value(0), m_totals->value(1) };
}

void BillEntryPage::reopenDraft(qint64 iid)
{
    m_draft.open();
    NamedQuery &q = *m_dm.qsplsb;
    const int rows = q.count();
    m_grid->resizeColumnsToContents();
    if (rows == 0)
        return;
    int row = rows - 1;
    if (iid != 0) {
        for (int r = 0; r < rows; ++r) {
            if (q.value(r, QStringLiteral("iid")).toLongLong() == iid)
                row = r;
        }
    }
    m_grid->selectRow(row);
    m_grid->setCurrentIndex(q.index(row, 0));
}

void BillEntryPage::setOutbound(bool outbound)
{
    m_outbound->setChecked(outbound);
    m_inbound->setChecked(!outbound);
    m_partyLabel->setText(outbound ? QStringLiteral("购货单位") : QStringLiteral("供应商"));
    setGridColumns(m_grid, draftColumns(outbound));
}

void BillEntryPage::lookupParty()
{
    runGuarded(m_prompter, [this] {
        const bool outbound = m_outbound->isChecked();
        const int rows = PickerQueries::findParties(m_dm, m_party->text(), outbound);
        int row = rows == 1 ? 0 : -1;
        if (rows > 1)
            row = Pickers::pick(*m_dm.qdckh, Pickers::party(m_dm, m_prompter, outbound), this);
        if (row >= 0) {
            m_party->setText(m_dm.qdckh->text(row, QStringLiteral("khmc")));
            m_phone->setText(m_dm.qdckh->text(row, QStringLiteral("khdh")));
            m_address->setText(m_dm.qdckh->text(row, QStringLiteral("khdz")));
        }
        m_phone->setFocus();
    });
}

void BillEntryPage::lookupProduct()
{
    runGuarded(m_prompter, [this] {
        if (PickerQueries::findProducts(m_dm, m_spec->text(), m_global.soonestExpiryFirst()) == 0) {
            m_name->setFocus();
            return;
        }
        PickerDialog::Setup setup = Pickers::product(m_dm, m_prompter);
        // Goods going out: expired and soon-expiring batches stand out.
        if (m_outbound->isChecked()) {
            setup.expiryField = QStringLiteral("yxrq");
            setup.warnDays = [this] { return m_global.nearExpiryDays(); };
        }
        const int row = Pickers::pick(*m_dm.qdcsp, std::move(setup), this);
        if (row < 0)
            return;
        const LineFields chosen = PickerQueries::productLine(m_dm, row, m_outbound->isChecked());
        setProductFields(chosen);
        m_price->setText(chosen.price); // the live amount follows
        if (const auto remembered = m_draft.rememberedPrice(line(), m_party->text()))
            m_price->setText(*remembered);
        else if (m_outbound->isChecked() && chosen.price == QLatin1String("0")) {
            // No price to offer: an empty field asks for one, where 0 would sell for nothing.
            m_price->clear();
            emit lineNote(QStringLiteral("这个商品还没有销售单价，请输入单价。"));
        }
        if (m_global.quickEntryOn()) {
            m_quantity->setFocus();
            m_quantity->selectAll();
        } else {
            m_name->setFocus();
        }
    });
}

void BillEntryPage::takeScan(const QString &scanned)
{
    runGuarded(m_prompter, [&] {
        const Gs1::ElementString scan = Gs1::read(scanned);
        if (scan.deviceIdentifier().isEmpty()) {
            // The second label of a box whose codes are split (the batch and
            // dates apart from the identifier): it completes the line's product.
            if (m_name->text().isEmpty()) {
                m_prompter.warn(QStringLiteral("条码中没有产品标识(01)，请扫描带产品标识的条码。"));
                return;
            }
            BatchCarry::Quiet quiet(*m_carry);
            m_carry->filledFor(m_name->text(), m_spec->text(), BatchCarry::Source::Line);
            if (!scan.batch.isEmpty())
                m_batch->setText(scan.batch);
            if (scan.expiry.isValid())
                m_expiry->setText(TextConv::dateText(scan.expiry));
            if (scan.production.isValid())
                m_production->setText(TextConv::dateText(scan.production));
            m_quantity->setFocus();
            return;
        }
        std::optional<Udi::Product> product = Udi::productOf(m_dm, scan.deviceIdentifier());
        if (!product)
            product = linkIdentifier(scan.deviceIdentifier());
        if (!product)
            return;
        const LineFields filled = Udi::lineFor(m_dm, *product, scan, m_outbound->isChecked());
        setProductFields(filled);
        m_quantity->clear();
        m_amount->clear();
        m_price->setText(filled.price);
        if (const auto remembered = m_draft.rememberedPrice(line(), m_party->text()))
            m_price->setText(*remembered);
        m_quantity->setFocus();
        if (scan.carrier == Gs1::Carrier::PlainCode)
            m_prompter.info(QString::fromUtf16(Gs1::kPlainCodeNote));
    });
}

std::optional<Udi::Product> BillEntryPage::linkIdentifier(const QString &gtin)
{
    if (PickerQueries::findProducts(m_dm, QString()) == 0) {
        m_prompter.warn(QStringLiteral("这个产品标识还没有对应的商品，商品目录中也还没有商品：请先在“商品信息设置”中录入。"));
        return std::nullopt;
    }
    PickerDialog::Setup setup = Pickers::product(m_dm, m_prompter);
    setup.groupTitle = QStringLiteral("这个产品标识还没有对应的商品，请选择商品：");
    const int row = Pickers::pick(*m_dm.qdcsp, std::move(setup), this);
    if (row < 0)
        return std::nullopt;
    const Udi::Product product = Udi::Product::of(PickerQueries::productKey(m_dm, row));
    Udi::link(m_dm, gtin, product);
    return product;
}

void BillEntryPage::quantityEntered()
{
    if (!m_global.quickEntryOn()) {
        m_amount->setFocus();
        return;
    }
    const std::pair<EntryField, QWidget *> fields[] = { { EntryField::Date, m_date->edit() },
        { EntryField::Party, m_party->edit() }, { EntryField::Spec, m_spec->edit() }, { EntryField::Name, m_name },
        { EntryField::Unit, m_unit }, { EntryField::Price, m_price }, { EntryField::Quantity, m_quantity } };
    const EntryField empty = firstEmptyForQuickEntry(header(), line());
    if (empty == EntryField::None)
        confirmLine();
    for (const auto &[field, widget] : fields) {
        if (field == empty)
            widget->setFocus();
    }
}

void BillEntryPage::lookupMaker()
{
    runGuarded(m_prompter, [this] {
        const int rows = PickerQueries::findMakers(m_dm, m_maker->text());
        int row = rows == 1 ? 0 : -1;
        if (rows > 1)
            row = Pickers::pick(*m_dm.qdccj, Pickers::maker(m_dm, m_prompter), this);
        if (row >= 0)
            m_maker->setText(m_dm.qdccj->text(row, QStringLiteral("sccj")));
        m_batch->setFocus();
    });
}

void BillEntryPage::loadAndCorrect()
{
    NamedQuery &q = *m_dm.qsplsb;
    if (!q.isOpen() || q.rowCount() == 0)
        return;
    const int row = m_grid->currentIndex().isValid() ? m_grid->currentIndex().row() : 0;
    const QSqlRecord record = q.record(row);
    const qint64 iid = record.value(QStringLiteral("iid")).toLongLong();
    const LineFields loaded = LineFields::fromLine(record);

    showLineHeader(record);
    m_billNumber->setText(record.value(QStringLiteral("djh")).toString());
    setLine(loaded);
    m_amount->setText(loaded.amount); // after the live amount has run on price and quantity

    bool saved = false;
    const bool ready = runGuarded(m_prompter, [&] {
        showSavedExtras(m_draft.savedExtras(m_billNumber->text()));
        refreshTotals();
        saved = m_draft.isSaved(m_billNumber->text());
    });
    if (!ready || reportMissingLine(m_prompter, header(), loaded, UnitCheck::NotChecked))
        return;
    if (m_price->text().isEmpty())
        m_price->setText(QStringLiteral("0"));
    if (m_quantity->text().isEmpty())
        m_quantity->setText(QStringLiteral("0"));

    CorrectionDialog dialog(m_dm, m_prompter, this);
    dialog.setAmountDecimals(m_global.amountDecimals());
    dialog.setLocked(saved);
    dialog.setFields(loaded);
    const bool accepted = ModalRunner::instance().run(dialog) == QDialog::Accepted;
    if (accepted)
        runGuarded(m_prompter, [&] { m_draft.updateLine(iid, header(), dialog.fields()); });
    // The line fields held the line for the dialog: what is left in them
    // would be confirmed again as a copy of the line. The header keeps what
    // the line showed of its bill.
    emptyLineFields();
    runGuarded(m_prompter, [this] { reopenDraft(m_rememberedIid); });
    refreshTotals();
}

void BillEntryPage::deleteLine()
{
    NamedQuery &q = *m_dm.qsplsb;
    if (!q.isOpen() || q.rowCount() == 0)
        return;
    const int row = m_grid->currentIndex().isValid() ? m_grid->currentIndex().row() : 0;
    bool removed = false;
    runGuarded(m_prompter, [&] {
        removed = m_draft.deleteLine(q.value(row, QStringLiteral("iid")).toLongLong(), q.text(row, QStringLiteral("xhgg")));
    });
    if (!removed)
        return;
    clearLine();
    refreshTotals();
}

void BillEntryPage::prepareAfterLogin()
{
    std::optional<DraftBill::Unsaved> kept;
    std::optional<KeptDraft> extras;
    runGuarded(m_prompter, [&] {
        extras = KeptDraft::load(m_dm);
        kept = m_draft.unsaved();
        // A copy of a saved bill comes back only when it was changed (kept with its origin).
        // A copy nobody changed (the program ended while a saved bill was
        // shown) is not work to keep.
        if (!kept && extras && extras->origin) {
            kept = m_draft.unsaved(true);
            if (kept && (kept->billNumber != extras->origin->billNumber || isUnchangedCopy(kept->billNumber, *extras)))
                kept.reset();
        }
        if (extras && (!kept || extras->billNumber != kept->billNumber))
            extras.reset();
        if (!extras)
            KeptDraft::forget(m_dm);
    });
    if (!kept)
        newBill();
    refillApprovals();
    {
        // No expiry date until one is given: an empty one is no batch's.
        BatchCarry::Quiet quiet(*m_carry);
        m_approval->setEditText(QString());
        m_expiry->setText(QString());
    }
    if (kept)
        resumeDraft(*kept, extras);
    else
        m_handler->setEditText(m_dm.operatorName());
    runGuarded(m_prompter, [this] { reopenDraft(); });
}

bool BillEntryPage::isUnchangedCopy(const QString &billNumber, const KeptDraft &kept)
{
    if (!m_draft.isUnchangedCopyOf(billNumber))
        return false;
    const DraftBill::SavedBillExtras saved = m_draft.savedExtras(billNumber);
    return kept.paid == saved.firstPayment.value_or(QString()) && kept.note == saved.note;
}

void BillEntryPage::resumeDraft(const DraftBill::Unsaved &kept, const std::optional<KeptDraft> &extras)
{
    runGuarded(m_prompter, [&] {
        refillUnits();
        refillStaff();
        m_billNumber->setText(kept.billNumber);
        showLineHeader(kept.lastLine);
        m_manual->setText(kept.lastLine.value(QStringLiteral("sgdh")).toString());
        {
            BatchCarry::Quiet quiet(*m_carry);
            m_production->setText(today());
        }
        for (QLineEdit *e : { m_spec->edit(), m_name, m_price, m_quantity, m_amount })
            e->clear();
        m_unit->setEditText(QString());
        m_paid->setText(extras ? extras->paid : QString());
        m_note->setText(extras ? extras->note : QString());
        m_copied.reset();
        if (extras && extras->origin)
            m_saved.resumeOrigin(*extras->origin);
        else
            m_saved.forgetOrigin();
        reopenDraft();
        refreshTotals();
        m_spec->edit()->setFocus();
    });
    emit draftResumed(kept.billNumber, kept.lines);
}

QString BillEntryPage::closingNote()
{
    std::optional<DraftBill::Unsaved> kept;
    try {
        // A saved bill's copy is kept only when it was changed since it was
        // copied (lines, paid amount or note): an unchanged one is not work to keep.
        const bool fromSavedBill = m_saved.origin().has_value();
        const bool unchanged = fromSavedBill && m_copied && m_copied->lines == m_draft.digest()
            && m_copied->paid == m_paid->text() && m_copied->note == m_note->text();
        if (!unchanged)
            kept = m_draft.unsaved(fromSavedBill);
    } catch (const QuvoError &) {
        return {}; // no database to look at: nothing typed can be in it
    }
    try {
        if (kept) {
            const KeptDraft extras { kept->billNumber, m_paid->text(), m_note->text(), m_saved.origin() };
            const std::optional<KeptDraft> stored = KeptDraft::load(m_dm);
            if (!stored || stored->billNumber != extras.billNumber || stored->paid != extras.paid
                || stored->note != extras.note || stored->origin.has_value() != extras.origin.has_value()
                || (extras.origin && stored->origin->version != extras.origin->version))
                KeptDraft::store(m_dm, extras);
        } else {
            KeptDraft::forget(m_dm);
        }
    } catch (const QuvoError &e) {
        qWarning("Keeping the draft's paid amount and note: %s", qPrintable(e.message()));
    }
    if (!kept)
        return {};
    return QStringLiteral("单据%1还没有保存（已录入%2行），已保留到下次启动，届时仍在录入页上，可以接着录入后保存。")
        .arg(kept->billNumber)
        .arg(kept->lines);
}

int BillEntryPage::unsavedLines()
{
    try {
        const std::optional<DraftBill::Unsaved> kept = m_draft.unsaved();
        return kept ? kept->lines : 0;
    } catch (const QuvoError &) {
        return 0;
    }
}

void BillEntryPage::saveBill()
{
    if (!m_dm.qsplsb->isOpen())
        return;
    if (m_paid->text().isEmpty())
        m_paid->setText(QStringLiteral("0"));
    if (!m_saved.save(header()))
        return;
    emit billSaved(m_saved.savedNumber());
    // With the records on, an inbound bill is inspected as it arrives (or later, from the list 待验收).
    if (!header().outbound && m_global.gspRecordsOn()) {
        bool may = false;
        runGuarded(m_prompter, [&] { may = Inspection::mayInspect(m_dm); });
        if (may)
            InspectionDialog::inspectBill(m_dm, m_prompter, m_saved.savedNumber(), this);
    }
    DispatchReviewDialog::askAfterSave(m_dm, m_global, m_prompter, m_saved.savedNumber(), header().outbound, this);
    if (m_global.printAfterSave() && m_printAfterSave && m_dm.qsplsb->rowCount() > 0) {
        if (m_totals->value(1).isEmpty())
            m_totals->setValue(1, QStringLiteral("0"));
        if (!m_printAfterSave(header(), displayedTotals()))
            return;
    }
    newBill();
    m_paid->clear();
}

void BillEntryPage::deleteBill()
{
    if (!m_dm.qsplsb->isOpen() || !m_saved.deleteBill(m_outbound->isChecked()))
        return;
    runGuarded(m_prompter, [this] {
        reopenDraft();
        const QString number = m_draft.nextBillNumberText();
        m_billNumber->setText(number);
        m_manual->setText(number);
    });
    m_date->setText(today());
    for (QLineEdit *e : { m_party->edit(), m_phone, m_address, m_spec->edit(), m_name, m_price, m_quantity, m_amount, m_note })
        e->clear();
    m_unit->setEditText(QString());
    m_totals->clear();
    m_date->edit()->setFocus();
}

void BillEntryPage::stepBill(bool next)
{
    if (m_billNumber->text().isEmpty())
        newBill();
    const auto browsed = m_saved.step(m_billNumber->text(), next);
    if (!browsed)
        return;
    m_billNumber->setText(browsed->billNumber);
    runGuarded(m_prompter, [this] { reopenDraft(); });

    const QSqlRecord &line = browsed->firstLine;
    showLineHeader(line);
    if (next) {
        BatchCarry::Quiet quiet(*m_carry);
        m_production->setText(line.value(QStringLiteral("scrq")).toString());
    } else
        setBatchFields(LineFields::fromLine(line));
    refreshTotals();

    // With no header or no receipt to show, these are emptied rather than left
    // from the previous bill, so a re-save never books another bill's amount.
    const DraftBill::SavedBillExtras &extras = browsed->extras;
    m_note->setText(extras.note);
    m_storage->setEditText(extras.hasHeader ? extras.storage : QString());
    m_salesman->setEditText(extras.hasHeader ? extras.salesman : QString());
    m_manual->setText(extras.manualNumber);
    m_paid->setText(extras.firstPayment.value_or(QString()));
    rememberCopy();
    m_carry->filledFor(line.value(QStringLiteral("spmc")).toString(), line.value(QStringLiteral("xhgg")).toString(),
        BatchCarry::Source::Browsed);
    if (browsed->pastLast)
        m_prompter.info(QStringLiteral("已经是今天最后一张了！"));
}

void BillEntryPage::showSavedBill(const QSqlRecord &line)
{
    newBill();
    const QString billNumber = line.value(QStringLiteral("djh")).toString();
    m_billNumber->setText(billNumber);
    runGuarded(m_prompter, [&] {
        m_saved.copyToDraft(billNumber);
        showLineHeader(line);
        // The line fields keep no product, only the batch of the chosen line.
        setBatchFields(LineFields::fromLine(line));
        showSavedExtras(m_draft.savedExtras(billNumber));
        reopenDraft();
        refreshTotals();
        rememberCopy();
    });
}

void BillEntryPage::rememberCopy()
{
    m_copied.reset();
    runGuarded(m_prompter, [this] { m_copied = Copied { m_draft.digest(), m_paid->text(), m_note->text() }; });
}

void BillEntryPage::preview()
{
    const NamedQuery &draft = *m_dm.qsplsb;
    if (!draft.isOpen() || draft.rowCount() == 0) {
        // Nothing typed yet after a save: the bill just saved, to print it again.
        if (m_savedPreview && !m_saved.savedNumber().isEmpty())
            m_savedPreview(m_saved.savedNumber());
        return;
    }
    if (!m_preview)
        return;
    const BillHeader h = header();
    if (reportMissingHeader(m_prompter, h))
        return;
    setLine(line().zeroFilled());
    if (!m_preview(h, displayedTotals()))
        return;
    if (m_totals->value(1).isEmpty())
        m_totals->setValue(1, QStringLiteral("0"));
    runGuarded(m_prompter, [this] { reopenDraft(); });
}

void BillEntryPage::goodsNote()
{
    if (!m_goodsNote)
        return;
    QString number = m_billNumber->text();
    bool saved = false;
    if (!runGuarded(m_prompter, [&] { saved = m_draft.isSaved(number); }))
        return;
    if (!saved && m_dm.qsplsb->rowCount() == 0 && !m_saved.savedNumber().isEmpty()) {
        number = m_saved.savedNumber();
        saved = true;
    }
    if (!saved) {
        m_prompter.warn(QStringLiteral("请先保存单据，再打印随货同行单！"));
        return;
    }
    m_goodsNote(number);
}
