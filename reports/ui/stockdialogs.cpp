#include "stockdialogs.h"

#include "enterchain.h"
#include "guarded.h"
#include "keyfilter.h"
#include "lookupfield.h"
#include "namedquery.h"
#include "pickerqueries.h"
#include "pickers.h"
#include "prompter.h"
#include "scancatcher.h"
#include "seams.h"
#include "stocktaking.h"
#include "tdemodm.h"
#include "textconv.h"
#include "udi.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QLineEdit *field(QWidget *parent, QFormLayout *form, const QString &label, const char *objectName, bool editable)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(objectName));
    edit->setReadOnly(!editable);
    edit->setMinimumWidth(260);
    form->addRow(label, edit); // the row's label is the field's buddy
    return edit;
}

QHBoxLayout *saveAndReturn(QDialog *dialog, QVBoxLayout *layout)
{
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    for (const auto &[text, name] : { std::pair { "保存", "btnSave" }, std::pair { "返回", "btnReturn" } }) {
        auto *b = new QPushButton(QString::fromUtf8(text), dialog);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);
    QObject::connect(dialog->findChild<QPushButton *>(QStringLiteral("btnReturn")), &QPushButton::clicked, dialog,
        &QDialog::reject);
    return buttons;
}

} // namespace

bool OpeningStockDialog::change(TDemoDM &dm, Prompter &prompter, const QSqlRecord &stockRow, QWidget *parent)
{
    OpeningStockDialog dialog(dm, prompter, stockRow, parent);
    return ModalRunner::instance().run(dialog) == QDialog::Accepted;
}

OpeningStockDialog::OpeningStockDialog(TDemoDM &dm, Prompter &prompter, const QSqlRecord &row, QWidget *parent)
    : QDialog(parent)
    , m_dm(dm)
    , m_prompter(prompter)
    , m_key(BatchKey::fromRecord(row))
{
    setObjectName(QStringLiteral("TFormgxkc"));
    setWindowTitle(QStringLiteral("期初库存更新"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    layout->addLayout(form);
    field(this, form, QStringLiteral("商品名称"), "Edit1", false)->setText(m_key.spmc);
    field(this, form, QStringLiteral("规格"), "Edit2", false)->setText(m_key.xhgg);
    field(this, form, QStringLiteral("批号"), "Edit3", false)->setText(m_key.ph);
    field(this, form, QStringLiteral("有效日期"), "Edit4", false)->setText(m_key.yxrq);
    field(this, form, QStringLiteral("生产日期"), "Edit5", false)->setText(m_key.scrq);
    field(this, form, QStringLiteral("批准文号"), "Edit6", false)->setText(m_key.pzwj);
    field(this, form, QStringLiteral("生产厂家"), "Edit7", false)->setText(m_key.sccj);
    m_quantity = field(this, form, QStringLiteral("期初库存"), "Edit8", true);
    m_book = TextConv::shortestText(row.value(QStringLiteral("sl")).toDouble());
    m_quantity->setText(m_book);
    KeyFilter::installNumeric(m_quantity);
    saveAndReturn(this, layout);
    auto *saveButton = findChild<QPushButton *>(QStringLiteral("btnSave"));
    connect(saveButton, &QPushButton::clicked, this, &OpeningStockDialog::save);
    QList<QWidget *> shown;
    for (QLineEdit *e : findChildren<QLineEdit *>()) {
        if (e != m_quantity)
            shown << e;
    }
    EnterChain::readOnlyOutOfTab(shown);
    EnterChain::install({ m_quantity }, saveButton);
    m_quantity->setFocus();
    m_quantity->selectAll();
}

bool OpeningStockDialog::save()
{
    if (!Stocktaking::setOpeningStock(m_dm, m_prompter, m_key, m_book, m_quantity->text()))
        return false;
    m_prompter.info(QStringLiteral("保存成功！"));
    accept();
    return true;
}

CountDialog::CountDialog(TDemoDM &dm, Prompter &prompter, std::function<void()> saved, QWidget *parent)
    : QDialog(parent)
    , m_dm(dm)
    , m_prompter(prompter)
    , m_saved(std::move(saved))
{
    setObjectName(QStringLiteral("TFormxzpd"));
    setWindowTitle(QStringLiteral("新增盘点记录"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    layout->addLayout(form);
    auto *name = new LookupField(QStringLiteral("Edit1"), this);
    m_name = name->edit();
    // Enter finds the batches as ">>>" does.
    name->setLookupOnEnter(true);
    auto *nameRow = new QWidget(this);
    auto *nameLine = new QHBoxLayout(nameRow);
    nameLine->setContentsMargins(0, 0, 0, 0);
    nameLine->addWidget(name, 1);
    auto *hint = new QLabel(QStringLiteral("可输入名称、规格的一部分或拼音助记符"), nameRow);
    hint->setStyleSheet(QStringLiteral("color: #0000c0;"));
    nameLine->addWidget(hint);
    form->addRow(QStringLiteral("商品名称"), nameRow);
    static_cast<QLabel *>(form->labelForField(nameRow))->setBuddy(m_name);
    connect(name, &LookupField::buttonClicked, this, &CountDialog::pickBatch);
    m_spec = field(this, form, QStringLiteral("型号规格"), "Edit2", false);
    m_unit = field(this, form, QStringLiteral("单位"), "Edit3", false);
    m_dosage = new QLineEdit(this);
    m_dosage->setObjectName(QStringLiteral("Edit4"));
    m_dosage->setVisible(false);
    m_batch = field(this, form, QStringLiteral("批号"), "Edit5", false);
    m_expiry = field(this, form, QStringLiteral("有效期"), "Edit6", false);
    m_approval = field(this, form, QStringLiteral("批准文号"), "Edit7", false);
    m_production = field(this, form, QStringLiteral("生产日期"), "Edit8", false);
    m_maker = field(this, form, QStringLiteral("生产厂家"), "Edit9", false);
    m_book = field(this, form, QStringLiteral("库存数量"), "Edit10", false);
    m_counted = field(this, form, QStringLiteral("盘点库存后实数量"), "Edit11", true);
    KeyFilter::install(m_counted, QStringLiteral("0123456789."));
    m_note = field(this, form, QStringLiteral("备注说明"), "Edit12", true);
    m_note->setMaxLength(255);
    saveAndReturn(this, layout);
    auto *saveButton = findChild<QPushButton *>(QStringLiteral("btnSave"));
    connect(saveButton, &QPushButton::clicked, this, &CountDialog::save);
    // Enter in the name finds the batch, whose pick goes on to the counted quantity.
    EnterChain::readOnlyOutOfTab({ m_spec, m_unit, m_batch, m_expiry, m_approval, m_production, m_maker, m_book });
    EnterChain::install({ m_name, name->button(), m_counted, m_note }, saveButton);
    // A name edited after a pick is no longer the picked batch.
    connect(m_name, &QLineEdit::textEdited, this, [this] {
        if (!m_filling)
            clearPicked();
    });
    // A scan of the box chooses the batch.
    auto *scans = new ScanCatcher([this](const QString &scanned, QWidget *) { pickScanned(scanned); }, this);
    scans->watch(m_name);
    m_name->setFocus();
}

void CountDialog::clearPicked()
{
    for (QLineEdit *e : { m_spec, m_unit, m_dosage, m_batch, m_expiry, m_approval, m_production, m_maker, m_book })
        e->clear();
}

void CountDialog::pickBatch()
{
    runGuarded(m_prompter, [this] {
        if (PickerQueries::searchStockForCount(m_dm, m_name->text()) == 0) {
            m_prompter.warn(QStringLiteral("没有查询到您需要的数据！"));
            m_book->setFocus();
            return;
        }
        const int row = Pickers::pick(*m_dm.qdcsp, Pickers::stock(m_dm, m_prompter), this);
        if (row >= 0)
            fillPicked(row);
    });
}

void CountDialog::pickScanned(const QString &scanned)
{
    runGuarded(m_prompter, [&] {
        const Gs1::ElementString scan = Gs1::read(scanned);
        if (scan.batch.isEmpty()) {
            m_prompter.warn(QStringLiteral("条码中没有批号(10)，不能确定批次。"));
            return;
        }
        std::optional<Udi::Product> product;
        if (!scan.deviceIdentifier().isEmpty())
            product = Udi::productOf(m_dm, scan.deviceIdentifier());
        const int rows = Udi::findStock(m_dm, product, scan.batch);
        if (rows == 0) {
            m_prompter.warn(QStringLiteral("没有查询到您需要的数据！"));
            return;
        }
        const int row = rows == 1 ? 0 : Pickers::pick(*m_dm.qdcsp, Pickers::stock(m_dm, m_prompter), this);
        if (row >= 0)
            fillPicked(row);
    });
}

void CountDialog::fillPicked(int row)
{
    const NamedQuery &q = *m_dm.qdcsp;
    m_filling = true;
    m_name->setText(q.text(row, QStringLiteral("spmc")));
    m_filling = false;
    m_spec->setText(q.text(row, QStringLiteral("xhgg")));
    m_unit->setText(q.text(row, QStringLiteral("dw")));
    m_dosage->setText(q.text(row, QStringLiteral("jx")));
    m_batch->setText(q.text(row, QStringLiteral("ph")));
    m_expiry->setText(q.text(row, QStringLiteral("yxrq")));
    m_approval->setText(q.text(row, QStringLiteral("pzwj")));
    m_production->setText(q.text(row, QStringLiteral("scrq")));
    m_maker->setText(q.text(row, QStringLiteral("sccj")));
    m_book->setText(TextConv::shortestText(q.number(row, QStringLiteral("sl"))));
    m_counted->setFocus();
}

bool CountDialog::save()
{
    const Stocktaking::Count count { { m_name->text(), m_spec->text(), m_batch->text(), m_expiry->text(), m_approval->text(),
                                         m_maker->text(), m_production->text() },
        m_unit->text(), m_dosage->text(), m_book->text(), m_counted->text(), m_note->text() };
    if (!Stocktaking::record(m_dm, m_prompter, count))
        return false;
    if (m_saved)
        m_saved();
    m_prompter.info(QStringLiteral("新增成功！"));
    m_filling = true;
    for (QLineEdit *e : { m_name, m_counted, m_note })
        e->clear();
    m_filling = false;
    clearPicked();
    m_name->setFocus();
    return true;
}
