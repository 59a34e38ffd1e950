#include "bookingdialog.h"

#include "bookingfields.h"

#include "datefield.h"
#include "enterchain.h"
#include "guarded.h"
#include "keyfilter.h"
#include "numbering.h"
#include "pagekeys.h"
#include "pickerqueries.h"
#include "pickers.h"
#include "prompter.h"
#include "seams.h"
#include "tdemodm.h"
#include "textconv.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

bool BookingDialog::book(TDemoDM &dm, Prompter &prompter, Bookings::Direction direction, const QSqlRecord &bill,
    QWidget *parent)
{
    BookingDialog dialog(dm, prompter, direction, bill, parent);
    return ModalRunner::instance().run(dialog) == QDialog::Accepted;
}

BookingDialog::BookingDialog(TDemoDM &dm, Prompter &prompter, Bookings::Direction direction, const QSqlRecord &bill,
    QWidget *parent)
    : QDialog(parent)
    , m_dm(dm)
    , m_prompter(prompter)
    , m_direction(direction)
{
    const bool receipt = direction == Bookings::Direction::Receipt;
    setObjectName(QLatin1String(BookingFields::dialog));
    setWindowTitle(receipt ? QStringLiteral("应收管理") : QStringLiteral("应付管理"));
    auto *layout = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    layout->addLayout(grid);
    m_bill = addField(receipt ? QStringLiteral("销售单号") : QStringLiteral("进货单号"), BookingFields::bill, 0, 0, false);
    m_party = addField(receipt ? QStringLiteral("客户名称") : QStringLiteral("供应商名称"), BookingFields::party, 0, 2, false);
    m_total = addField(receipt ? QStringLiteral("本张单销售总额") : QStringLiteral("本张单采购总额"), BookingFields::total, 1, 0, false);
    m_owed = addField(QStringLiteral("本张单据总欠"), BookingFields::owed, 1, 2, false);
    m_paid = addField(QStringLiteral("本张单据已还款"), BookingFields::paid, 2, 0, false);
    m_phone = addField(QStringLiteral("客户联系电话"), BookingFields::phone, 2, 2, false);
    m_autoNumber = addField(QStringLiteral("自动单号"), BookingFields::autoNumber, 3, 0, false);
    m_manualNumber = addField(QStringLiteral("手工单号"), BookingFields::manualNumber, 3, 2, true);
    m_amount = addField(QStringLiteral("还款金额"), BookingFields::amount, 4, 0, true);
    KeyFilter::installNumeric(m_amount);

    m_date = new DateField(QLatin1String(BookingFields::date), this);
    auto *dateLabel = new QLabel(QStringLiteral("登记日期"), this);
    dateLabel->setBuddy(m_date);
    grid->addWidget(dateLabel, 4, 2);
    grid->addWidget(m_date, 4, 3);

    m_summary = new QLineEdit(this);
    m_summary->setObjectName(QLatin1String(BookingFields::summary));
    m_summary->setMaxLength(255);
    auto *summaryLabel = new QLabel(QStringLiteral("还款摘要"), this);
    summaryLabel->setBuddy(m_summary);
    auto *choose = new QPushButton(QStringLiteral("选择"), this);
    choose->setObjectName(QLatin1String(BookingFields::choose));
    auto *summaryRow = new QHBoxLayout;
    summaryRow->addWidget(m_summary, 1);
    summaryRow->addWidget(choose);
    grid->addWidget(summaryLabel, 5, 0);
    grid->addLayout(summaryRow, 5, 1, 1, 3);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *saveButton = new QPushButton(QStringLiteral("保存"), this);
    saveButton->setObjectName(QLatin1String(BookingFields::save));
    auto *back = new QPushButton(QStringLiteral("返回"), this);
    back->setObjectName(QLatin1String(BookingFields::back));
    buttons->addWidget(saveButton);
    buttons->addWidget(back);
    layout->addLayout(buttons);
    connect(choose, &QPushButton::clicked, this, &BookingDialog::chooseSummary);
    connect(saveButton, &QPushButton::clicked, this, &BookingDialog::save);
    connect(back, &QPushButton::clicked, this, &QDialog::reject);
    // The amount first, then what it is for; the rest is read, not typed.
    EnterChain::readOnlyOutOfTab({ m_bill, m_party, m_total, m_owed, m_paid, m_phone, m_autoNumber });
    EnterChain::install({ m_amount, m_summary, choose, m_date->edit(), m_manualNumber }, saveButton);
    // Ctrl+S saves from any field, as on the pages.
    PageKeys::bind(saveButton, QKeySequence(Qt::CTRL | Qt::Key_S), this);

    // The header as read when the dialog opens.
    m_bill->setText(bill.value(QStringLiteral("djh")).toString());
    m_party->setText(bill.value(QStringLiteral("khmc")).toString());
    m_total->setText(TextConv::moneyText(bill.value(QStringLiteral("zje"))));
    m_owed->setText(TextConv::moneyText(bill.value(QStringLiteral("wfkje"))));
    m_paid->setText(TextConv::moneyText(bill.value(QStringLiteral("yfkje"))));
    m_phone->setText(bill.value(QStringLiteral("khdh")).toString());
    runGuarded(m_prompter, [this] { m_autoNumber->setText(Numbering::nextReceiptNumber(m_dm)); });
    m_date->setText(TextConv::dateText(QDate::currentDate()));
    m_amount->setFocus();
}

QLineEdit *BookingDialog::addField(const QString &label, const char *objectName, int row, int column, bool editable)
{
    auto *edit = new QLineEdit(this);
    edit->setObjectName(QLatin1String(objectName));
    edit->setReadOnly(!editable);
    edit->setMinimumWidth(170);
    auto *caption = new QLabel(label, this);
    caption->setBuddy(edit);
    auto *grid = static_cast<QGridLayout *>(static_cast<QVBoxLayout *>(layout())->itemAt(0)->layout());
    grid->addWidget(caption, row, column);
    grid->addWidget(edit, row, column + 1);
    return edit;
}

void BookingDialog::chooseSummary()
{
    runGuarded(m_prompter, [this] {
        const int rows = PickerQueries::searchSummaries(m_dm, m_summary->text());
        int row = rows == 1 ? 0 : -1;
        if (rows > 1)
            row = Pickers::pick(*m_dm.qzy, Pickers::summary(m_dm, m_prompter), this);
        if (row >= 0)
            m_summary->setText(m_dm.qzy->text(row, QStringLiteral("zymc")));
    });
}

bool BookingDialog::save()
{
    const Bookings::Entry entry { m_direction, m_bill->text(), m_party->text(), m_phone->text(), m_autoNumber->text(),
        m_manualNumber->text(), m_amount->text(), m_summary->text(), m_date->text() };
    Bookings bookings(m_dm, m_prompter);
    if (!bookings.book(entry)) {
        // A bill deleted meanwhile: the dialog has nothing left to book against.
        if (bookings.billGone())
            reject();
        return false;
    }
    m_prompter.info(QStringLiteral("数据保存成功！"));
    accept();
    return true;
}
