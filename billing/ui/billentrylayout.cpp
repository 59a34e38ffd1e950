// The bill entry page's groups of fields and its buttons.
#include "billentrypage.h"

#include "datefield.h"
#include "entryfields.h"
#include "lookupfield.h"
#include "pagekeys.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

QLineEdit *makeEdit(QWidget *parent, const char *name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    return e;
}

QComboBox *makeCombo(QWidget *parent, const char *name)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    return c;
}

} // namespace

QWidget *BillEntryPage::buildHeader()
{
    auto *group = new QGroupBox(this);
    m_date = new DateField(QLatin1String(EntryFields::billDate), group);
    m_billNumber = makeEdit(group, EntryFields::billNumber);
    m_billNumber->setReadOnly(true);
    m_party = new LookupField(QLatin1String(EntryFields::party), group);
    m_partyLabel = new QLabel(QStringLiteral("购货单位"), group);
    m_partyLabel->setObjectName(QStringLiteral("lblParty"));
    m_partyLabel->setBuddy(m_party);
    m_phone = makeEdit(group, EntryFields::phone);
    m_address = makeEdit(group, EntryFields::address);
    m_address->setMaxLength(254);
    m_handler = makeCombo(group, EntryFields::handler);
    m_salesman = makeCombo(group, EntryFields::salesman);
    m_storage = makeCombo(group, EntryFields::storage);
    m_storage->addItems({ QStringLiteral("阴凉"), QStringLiteral("常温"), QStringLiteral("冷冻") });
    m_storage->setEditText(QString());
    m_note = makeEdit(group, EntryFields::note);
    m_paid = makeEdit(group, EntryFields::paid);
    m_manual = makeEdit(group, EntryFields::manualNumber);
    m_outbound = new QRadioButton(QStringLiteral("出库单(销售单)"), group);
    m_outbound->setObjectName(QLatin1String(EntryFields::outbound));
    m_outbound->setChecked(true);
    m_inbound = new QRadioButton(QStringLiteral("入库单"), group);
    m_inbound->setObjectName(QLatin1String(EntryFields::inbound));

    auto *g = new QGridLayout(group);
    auto label = [group](const char *text, QWidget *field) {
        auto *caption = new QLabel(QString::fromUtf8(text), group);
        caption->setBuddy(field);
        return caption;
    };
    g->addWidget(label("填单日期", m_date), 0, 0);
    g->addWidget(m_date, 0, 1);
    g->addWidget(label("单据号", m_billNumber), 0, 2);
    g->addWidget(m_billNumber, 0, 3);
    g->addWidget(label("手工单号", m_manual), 0, 4);
    g->addWidget(m_manual, 0, 5);
    auto *types = new QHBoxLayout;
    types->addWidget(m_outbound);
    types->addWidget(m_inbound);
    g->addLayout(types, 0, 6, 1, 2);
    // Laid out in the order Enter takes: party, phone; address, note; handler,
    // salesman, storage, paid.
    g->addWidget(m_partyLabel, 1, 0);
    g->addWidget(m_party, 1, 1, 1, 3);
    g->addWidget(label("电话", m_phone), 1, 4);
    g->addWidget(m_phone, 1, 5, 1, 3);
    g->addWidget(label("地址", m_address), 2, 0);
    g->addWidget(m_address, 2, 1, 1, 3);
    g->addWidget(label("备注", m_note), 2, 4);
    g->addWidget(m_note, 2, 5, 1, 3);
    g->addWidget(label("经手人", m_handler), 3, 0);
    g->addWidget(m_handler, 3, 1);
    g->addWidget(label("业务员", m_salesman), 3, 2);
    g->addWidget(m_salesman, 3, 3);
    g->addWidget(label("存储方式", m_storage), 3, 4);
    g->addWidget(m_storage, 3, 5);
    g->addWidget(label("已付款金额", m_paid), 3, 6);
    g->addWidget(m_paid, 3, 7);
    // Tab in reading order too.
    QWidget *previous = m_date;
    for (QWidget *next : std::initializer_list<QWidget *> {
             m_manual, m_outbound, m_inbound, m_party, m_phone, m_address, m_note, m_handler, m_salesman, m_storage, m_paid }) {
        QWidget::setTabOrder(previous, next);
        previous = next;
    }
    for (int c : { 1, 3, 5, 7 })
        g->setColumnStretch(c, 1);
    return group;
}

QWidget *BillEntryPage::buildLineGroup()
{
    auto *group = new QGroupBox(QStringLiteral("输入一行商品记录(可输商品名称拼音助记符)"), this);
    m_spec = new LookupField(QLatin1String(EntryFields::spec), group);
    m_name = makeEdit(group, EntryFields::name);
    m_unit = makeCombo(group, EntryFields::unit);
    m_price = makeEdit(group, EntryFields::price);
    m_quantity = makeEdit(group, EntryFields::quantity);
    m_amount = makeEdit(group, EntryFields::amount);
    m_maker = new LookupField(QLatin1String(EntryFields::maker), group);
    m_batch = makeEdit(group, EntryFields::batch);
    m_production = new DateField(QLatin1String(EntryFields::productionDate), group);
    m_expiry = new DateField(QLatin1String(EntryFields::expiryDate), group);
    m_approval = makeCombo(group, EntryFields::approval);
    m_dosage = makeEdit(group, EntryFields::dosageForm);
    m_dosage->setVisible(false);
    m_confirm = new QPushButton(QStringLiteral("输入完一行确定"), group);
    m_confirm->setObjectName(QStringLiteral("btnConfirmLine"));
    auto *refill = new QPushButton(QStringLiteral("重填一行"), group);
    refill->setObjectName(QStringLiteral("btnClearLine"));
    auto *remove = new QPushButton(QStringLiteral("删除一行"), group);
    remove->setObjectName(QStringLiteral("btnDeleteLine"));

    auto *g = new QGridLayout(group);
    auto label = [group](const char *text, QWidget *field) {
        auto *caption = new QLabel(QString::fromUtf8(text), group);
        caption->setBuddy(field);
        return caption;
    };
    g->addWidget(label("商品规格", m_spec), 0, 0);
    g->addWidget(m_spec, 0, 1);
    g->addWidget(label("商品名称", m_name), 0, 2);
    g->addWidget(m_name, 0, 3);
    g->addWidget(label("单位", m_unit), 0, 4);
    g->addWidget(m_unit, 0, 5);
    g->addWidget(label("单价", m_price), 1, 0);
    g->addWidget(m_price, 1, 1);
    g->addWidget(label("数量", m_quantity), 1, 2);
    g->addWidget(m_quantity, 1, 3);
    g->addWidget(label("金额", m_amount), 1, 4);
    g->addWidget(m_amount, 1, 5);
    g->addWidget(label("生产厂家", m_maker), 2, 0);
    g->addWidget(m_maker, 2, 1);
    g->addWidget(label("批号", m_batch), 2, 2);
    g->addWidget(m_batch, 2, 3);
    g->addWidget(label("生产日期", m_production), 2, 4);
    g->addWidget(m_production, 2, 5);
    g->addWidget(label("有效日期", m_expiry), 3, 0);
    g->addWidget(m_expiry, 3, 1);
    g->addWidget(label("批准文号", m_approval), 3, 2);
    g->addWidget(m_approval, 3, 3);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_confirm);
    buttons->addWidget(refill);
    buttons->addWidget(remove);
    g->addLayout(buttons, 3, 4, 1, 2);
    for (int c : { 1, 3, 5 })
        g->setColumnStretch(c, 1);

    connect(m_confirm, &QPushButton::clicked, this, &BillEntryPage::confirmLine);
    connect(refill, &QPushButton::clicked, this, &BillEntryPage::clearLine);
    connect(remove, &QPushButton::clicked, this, &BillEntryPage::deleteLine);
    return group;
}

QWidget *BillEntryPage::buildButtons()
{
    auto *box = new QWidget(this);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    const std::pair<const char *, const char *> buttons[] = { { "打印预览", "btnPreview" },
        { "新增一张单据", "btnNewBill" }, { "保存整张单据", "btnSaveBill" }, { "删除整张单据", "btnDeleteBill" },
        { "前一张单据", "btnPreviousBill" }, { "后一张单据", "btnNextBill" }, { "报表设计", "btnDesign" },
        { "随货同行单", "btnGoodsNote" } };
    for (const auto &[text, name] : buttons) {
        auto *b = new QPushButton(QString::fromUtf8(text), box);
        b->setObjectName(QLatin1String(name));
        const QString n = QLatin1String(name);
        b->setMinimumSize(120, 40);
        if (n == QLatin1String("btnPreview"))
            b->setToolTip(QStringLiteral("打印预览；新单据还没有录入时，预览刚保存的单据，可以再打印"));
        layout->addWidget(b);
        // The keys of a bill, the same as on every page.
        const std::pair<const char *, QKeySequence> keys[] = { { "btnSaveBill", QKeySequence(Qt::CTRL | Qt::Key_S) },
            { "btnNewBill", QKeySequence(Qt::CTRL | Qt::Key_N) }, { "btnPreview", QKeySequence(Qt::CTRL | Qt::Key_P) },
            { "btnPreviousBill", QKeySequence(Qt::Key_PageUp) }, { "btnNextBill", QKeySequence(Qt::Key_PageDown) } };
        for (const auto &[keyed, sequence] : keys) {
            if (n == QLatin1String(keyed))
                PageKeys::bind(b, sequence, this);
        }
        connect(b, &QPushButton::clicked, this, [this, n] {
            if (n == QLatin1String("btnNewBill"))
                newBill();
            else if (n == QLatin1String("btnPreview"))
                preview();
            else if (n == QLatin1String("btnSaveBill"))
                saveBill();
            else if (n == QLatin1String("btnDeleteBill"))
                deleteBill();
            else if (n == QLatin1String("btnPreviousBill"))
                stepBill(false);
            else if (n == QLatin1String("btnNextBill"))
                stepBill(true);
            else if (n == QLatin1String("btnDesign") && m_design)
                m_design();
            else if (n == QLatin1String("btnGoodsNote"))
                goodsNote();
        });
    }
    layout->addStretch();
    return box;
}

