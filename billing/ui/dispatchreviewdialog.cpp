/*
 * Shows a saved outbound bill for review and records the review. askAfterSave() runs the dialog
 * only for outbound bills, with GSP records on, when the operator holds the Quality right and
 * DispatchReview::pending reports the bill as still due. review() runs the dialog modally and
 * reports whether it was accepted. The constructor shows a summary from billSummary(), a read-only
 * reviewer, today's date, the conclusions and a note. confirm() builds a DispatchReview::Review
 * from them and accepts only when runGuarded reports the record was written; otherwise the dialog
 * stays open.
 */
#include "dispatchreviewdialog.h"

#include "datefield.h"
#include "dispatchreview.h"
#include "guarded.h"
#include "namedquery.h"
#include "operatorrights.h"
#include "seams.h"
#include "tdemodm.h"
#include "textconv.h"
#include "tglobal.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QVBoxLayout>

namespace {

// "出库单 客户 3行 合计数量5 金额12.5" of a saved bill.
QString billSummary(TDemoDM &dm, const QString &billNumber)
{
    // The subquery counts the bill's lines in x_djmxb. The columns come back in the order date,
    // party, total quantity, total amount, line count.
    SqlStatement st = dm.statement(QStringLiteral(
        "select h.drq, h.khmc, h.zsl, h.zje, (select count(*) from x_djmxb m where m.djh=h.djh) as hs from x_djhzb h "
        "where h.djh= :djh"));
    st.bind(QStringLiteral("djh"), billNumber);
    QSqlQuery &q = st.exec();
    // With no header row for the number, only the number is shown.
    if (!q.next())
        return QStringLiteral("单据号%1").arg(billNumber);
    // The arguments fill %1 to %6 in order: number, date, party, line count, quantity and amount.
    // Quantity and amount go through shortestText.
    return QStringLiteral("单据号%1　%2　%3\n%4行，合计数量%5，金额%6")
        .arg(billNumber, q.value(0).toString(), q.value(1).toString(), q.value(4).toString(),
            TextConv::shortestText(q.value(2).toDouble()), TextConv::shortestText(q.value(3).toDouble()));
}

} // namespace

bool DispatchReviewDialog::review(TDemoDM &dm, Prompter &prompter, const QString &billNumber, QWidget *parent)
{
    DispatchReviewDialog dialog(dm, prompter, billNumber, parent);
    return ModalRunner::instance().run(dialog) == QDialog::Accepted;
}

void DispatchReviewDialog::askAfterSave(TDemoDM &dm, const TGlobal &global, Prompter &prompter, const QString &billNumber,
    bool outbound, QWidget *parent)
{
    // Inbound bills, or GSP records switched off, never reach the rights or pending checks.
    if (!outbound || !global.gspRecordsOn())
        return;
    // due stays false when the check inside runGuarded does not complete, so no review is offered
    // then.
    bool due = false;
    runGuarded(prompter, [&] {
        due = OperatorRights::has(dm, OperatorRights::Right::Quality) && DispatchReview::pending(dm, billNumber);
    });
    if (due)
        review(dm, prompter, billNumber, parent);
}

DispatchReviewDialog::DispatchReviewDialog(TDemoDM &dm, Prompter &prompter, const QString &billNumber, QWidget *parent)
    : QDialog(parent)
    , m_dm(dm)
    , m_prompter(prompter)
    , m_billNumber(billNumber)
{
    setObjectName(QStringLiteral("DispatchReviewDialog"));
    setWindowTitle(QStringLiteral("出库复核"));
    auto *layout = new QVBoxLayout(this);
    QString summary;
    // The summary stays empty when the query inside runGuarded does not complete, and the dialog
    // still opens.
    runGuarded(prompter, [&] { summary = billSummary(dm, billNumber); });
    auto *bill = new QLabel(summary, this);
    bill->setObjectName(QStringLiteral("lblBill"));
    layout->addWidget(bill);
    auto *form = new QFormLayout;
    layout->addLayout(form);
    // The label's buddy is the field that takes the typing (a date field's line).
    const auto addRow = [&](const QString &text, QWidget *field, QWidget *buddy = nullptr) {
        auto *label = new QLabel(text, this);
        label->setBuddy(buddy ? buddy : field);
        form->addRow(label, field);
    };
    // The reviewer is always the logged-in operator, shown as name (number), and cannot be changed
    // here.
    auto *reviewer = new QLineEdit(QStringLiteral("%1（%2）").arg(dm.operatorName(), dm.operatorNumber()), this);
    reviewer->setObjectName(QStringLiteral("edReviewer"));
    reviewer->setReadOnly(true);
    addRow(QStringLiteral("复核人(&R)"), reviewer);
    m_date = new DateField(QStringLiteral("edReviewDate"), this);
    m_date->setText(TextConv::dateText(QDate::currentDate()));
    // The label's buddy is the date field's inner line edit, so its mnemonic lands where typing
    // goes.
    addRow(QStringLiteral("复核日期(&D)"), m_date, m_date->edit());
    m_conclusion = new QComboBox(this);
    m_conclusion->setObjectName(QStringLiteral("cbConclusion"));
    m_conclusion->addItems(DispatchReview::conclusions());
    addRow(QStringLiteral("结论(&C)"), m_conclusion);
    m_note = new QLineEdit(this);
    m_note->setObjectName(QStringLiteral("edNote"));
    m_note->setPlaceholderText(QStringLiteral("核对的品名、规格、批号、数量、包装、外观"));
    addRow(QStringLiteral("备注(&N)"), m_note);
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("btnOk"));
    QPushButton *later = buttons->addButton(QStringLiteral("以后复核"), QDialogButtonBox::RejectRole);
    later->setObjectName(QStringLiteral("btnLater"));
    connect(ok, &QPushButton::clicked, this, &DispatchReviewDialog::confirm);
    connect(later, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(buttons);
    // The width is fixed at 460 and the height comes from the content.
    resize(460, sizeHint().height());
}

void DispatchReviewDialog::confirm()
{
    // The date is taken as typed, without trimming, and the conclusion is the combo's current
    // text.
    const DispatchReview::Review r { m_billNumber, m_date->text(), m_conclusion->currentText(), m_note->text() };
    if (runGuarded(m_prompter, [&] { DispatchReview::record(m_dm, r); }))
        accept();
}
