/*
 * Edits the fields of one bill line in a modal form and gives them back as LineFields. setFields()
 * loads a line and fields() reads it back. While setFields() runs, m_filling keeps the price and
 * quantity edits from recomputing the amount, so the stored amount is shown as given. Later edits
 * to price or quantity recompute it through lineAmount with m_amountDecimals places. "选择" looks
 * products up by the spec text and takes the chosen product's descriptive fields while keeping
 * price, quantity and amount. setLocked() makes those descriptive fields read-only and hides "选择".
 */
#include "correctiondialog.h"

#include "enterchain.h"
#include "entryfields.h"

#include "errors.h"
#include "guarded.h"
#include "lineamount.h"
#include "pickerqueries.h"
#include "pickers.h"
#include "prompter.h"
#include "tdemodm.h"
#include "textconv.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CorrectionDialog::CorrectionDialog(TDemoDM &dm, Prompter &prompter, QWidget *parent)
    : QDialog(parent)
    , m_dm(dm)
    , m_prompter(prompter)
{
    setObjectName(QStringLiteral("CorrectionDialog"));
    setWindowTitle(QStringLiteral("数据修改"));
    // Each edit gets its object name from CorrectionFields, so it can be found by that name.
    auto edit = [this](const char *name) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        return e;
    };
    m_spec = edit(CorrectionFields::spec);
    m_name = edit(CorrectionFields::name);
    m_unit = edit(CorrectionFields::unit);
    m_price = edit(CorrectionFields::price);
    m_quantity = edit(CorrectionFields::quantity);
    m_amount = edit(CorrectionFields::amount);
    m_maker = edit(CorrectionFields::maker);
    m_dosage = edit(CorrectionFields::dosageForm);
    // The dosage form is loaded and returned by fields() but is not placed in the grid.
    m_dosage->setVisible(false);
    m_batch = edit(CorrectionFields::batch);
    m_expiry = edit(CorrectionFields::expiryDate);
    m_production = edit(CorrectionFields::productionDate);
    m_approval = new QComboBox(this);
    m_approval->setObjectName(QLatin1String(CorrectionFields::approval));
    m_approval->setEditable(true);

    auto *grid = new QGridLayout;
    // Each entry is placed by its position i: row i/2, label in column 0 or 2 and field in column
    // 1 or 3, so entries fill left then right. For example, "批号" at i=4 goes to row 2, columns 0
    // and 1, and "金额" at i=10 goes to row 5, columns 0 and 1.
    const std::pair<const char *, QWidget *> rows[] = { { "药品规格", m_spec }, { "药品名称", m_name }, { "单位", m_unit },
        { "生产厂家", m_maker }, { "批号", m_batch }, { "有效日期", m_expiry }, { "批准文号", m_approval },
        { "生产日期", m_production }, { "单价", m_price }, { "数量", m_quantity }, { "金额", m_amount } };
    int i = 0;
    for (const auto &[label, widget] : rows) {
        auto *caption = new QLabel(QString::fromUtf8(label), this);
        caption->setBuddy(widget);
        grid->addWidget(caption, i / 2, (i % 2) * 2);
        grid->addWidget(widget, i / 2, (i % 2) * 2 + 1);
        ++i;
    }
    // Columns 1 and 3 hold the fields.
    grid->setColumnMinimumWidth(1, 220);
    grid->setColumnMinimumWidth(3, 220);

    m_choose = new QPushButton(QStringLiteral("选择"), this);
    m_choose->setObjectName(QStringLiteral("btnChoose"));
    auto *ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("btnOk"));
    auto *cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    // With no auto-default button, Enter in a field does not press a button by itself, which
    // leaves Enter to EnterChain.
    for (QPushButton *b : { m_choose, ok, cancel })
        b->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_choose);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    // Enter and Tab go down the two columns as they are read, "确定" last.
    EnterChain::install(
        { m_spec, m_name, m_unit, m_maker, m_batch, m_expiry, m_approval, m_production, m_price, m_quantity, m_amount }, ok);
    // After "确定", Tab goes on to "取消" and then "选择".
    QWidget::setTabOrder(ok, cancel);
    QWidget::setTabOrder(cancel, m_choose);

    connect(m_choose, &QPushButton::clicked, this, &CorrectionDialog::chooseProduct);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Any change to price or quantity, typed or set, refreshes the amount unless setFields() is
    // filling.
    connect(m_price, &QLineEdit::textChanged, this, &CorrectionDialog::updateAmount);
    connect(m_quantity, &QLineEdit::textChanged, this, &CorrectionDialog::updateAmount);
}

void CorrectionDialog::setLocked(bool locked)
{
    // Price, quantity and amount are not in this list, so they stay editable when locked.
    for (QLineEdit *e : { m_spec, m_name, m_unit, m_maker, m_dosage, m_batch, m_expiry, m_production }) {
        e->setReadOnly(locked);
        e->setFocusPolicy(locked ? Qt::ClickFocus : Qt::StrongFocus); // Tab skips what cannot change
    }
    m_approval->setEnabled(!locked);
    m_choose->setVisible(!locked);
}

void CorrectionDialog::setFields(const LineFields &line)
{
    // The textChanged signals from price and quantity are ignored while this is set.
    m_filling = true;
    m_spec->setText(line.spec);
    m_name->setText(line.name);
    m_unit->setText(line.unit);
    m_maker->setText(line.maker);
    m_dosage->setText(line.dosageForm);
    m_batch->setText(line.batch);
    m_expiry->setText(line.expiryDate);
    m_approval->setEditText(line.approval);
    m_production->setText(line.productionDate);
    m_price->setText(line.price);
    m_quantity->setText(line.quantity);
    m_filling = false;
    // The amount is set last and is not connected to updateAmount, so a loaded amount is kept even
    // when it differs from price × quantity.
    m_amount->setText(line.amount);
}

LineFields CorrectionDialog::fields() const
{
    LineFields f;
    f.spec = m_spec->text();
    f.name = m_name->text();
    f.unit = m_unit->text();
    f.price = m_price->text();
    f.quantity = m_quantity->text();
    f.amount = m_amount->text();
    f.maker = m_maker->text();
    f.dosageForm = m_dosage->text();
    f.batch = m_batch->text();
    f.expiryDate = m_expiry->text();
    // The approval box is editable, so the typed text is read rather than a chosen item.
    f.approval = m_approval->currentText();
    f.productionDate = m_production->text();
    return f;
}

void CorrectionDialog::updateAmount()
{
    // Skipped during setFields(), so loading a line never overwrites its stored amount.
    if (m_filling)
        return;
    // Rounded as the entry page rounds it: a line's amount is its price × quantity.
    m_amount->setText(lineAmount(m_price->text(), m_quantity->text(), m_amountDecimals));
}

void CorrectionDialog::chooseProduct()
{
    runGuarded(m_prompter, [this] {
        // When nothing matches, the query is closed and the fields stay as they were.
        if (PickerQueries::findProductsForCorrection(m_dm, m_spec->text()) == 0) {
            m_dm.qdcsp->close();
            return;
        }
        // A negative row means nothing was picked.
        const int row = Pickers::pick(*m_dm.qdcsp, Pickers::product(m_dm, m_prompter), this);
        if (row >= 0) {
            // Price, quantity and amount stay as they are.
            LineFields chosen = PickerQueries::productLine(m_dm, row, true);
            const LineFields kept = fields();
            chosen.price = kept.price;
            chosen.quantity = kept.quantity;
            chosen.amount = kept.amount;
            // Going through setFields() leaves the kept amount in place rather than recomputing
            // it.
            setFields(chosen);
        }
        // The query is closed whether or not a row was picked.
        m_dm.qdcsp->close();
    });
}
