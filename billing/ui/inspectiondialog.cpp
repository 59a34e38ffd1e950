/*
 * Records arrival inspection for a list of inbound lines that await it. The constructor fills an
 * inspector choice, a password field that is enabled only when the chosen inspector is not the
 * operator, a date, and one table row per line. In each row the first seven columns are read-only,
 * the accepted quantity starts at the arrived quantity, the conclusion combo begins with a blank
 * item, and the four transport columns are editable only for cold-chain lines. save() collects one
 * Result for each row that has a conclusion and passes them to Inspection::record. inspect() and
 * inspectBill() run the dialog modally.
 */
#include "inspectiondialog.h"

#include "datefield.h"
#include <QLineEdit>
#include "guarded.h"
#include "prompter.h"
#include "seams.h"
#include "tdemodm.h"
#include "textconv.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Clearing the editable flag keeps the cell selectable but not editable.
QTableWidgetItem *fixedItem(const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

} // namespace

InspectionDialog::InspectionDialog(TDemoDM &dm, Prompter &prompter, const QList<Inspection::Line> &lines, QWidget *parent)
    : QDialog(parent)
    , m_dm(dm)
    , m_prompter(prompter)
    , m_lines(lines)
{
    setObjectName(QStringLiteral("InspectionDialog"));
    setWindowTitle(QStringLiteral("到货验收"));
    auto *layout = new QVBoxLayout(this);

    auto *top = new QHBoxLayout;
    auto *inspectorLabel = new QLabel(QStringLiteral("验收人"), this);
    m_inspector = new QComboBox(this);
    m_inspector->setObjectName(QStringLiteral("cbInspector"));
    m_inspector->setMinimumWidth(160);
    // Each item shows "name（number）" and keeps the number as data, which save() sends as the
    // inspector. If loading does not complete, the list stays empty and save() warns.
    runGuarded(m_prompter, [this] {
        for (const auto &[number, name] : Inspection::inspectors(m_dm))
            m_inspector->addItem(QStringLiteral("%1（%2）").arg(name, number), number);
    });
    inspectorLabel->setBuddy(m_inspector);
    // Another inspector than the operator signs with their own password.
    auto *signatureLabel = new QLabel(QStringLiteral("验收人密码"), this);
    m_signature = new QLineEdit(this);
    m_signature->setObjectName(QStringLiteral("edInspectorPassword"));
    m_signature->setEchoMode(QLineEdit::Password);
    m_signature->setFixedWidth(120);
    m_signature->setToolTip(QStringLiteral("验收人不是当前操作员时，须由验收人本人输入密码"));
    signatureLabel->setBuddy(m_signature);
    // The chosen number is compared case-insensitively with the trimmed operator number. When they
    // match, the password is disabled and cleared, so a password typed for another inspector is
    // not sent.
    const auto signatureNeeded = [this, signatureLabel] {
        const bool other
            = m_inspector->currentData().toString().compare(m_dm.operatorNumber().trimmed(), Qt::CaseInsensitive) != 0;
        m_signature->setEnabled(other);
        signatureLabel->setEnabled(other);
        if (!other)
            m_signature->clear();
    };
    // The check reruns on every change of inspector and runs once now for the first item.
    connect(m_inspector, &QComboBox::currentIndexChanged, this, signatureNeeded);
    signatureNeeded();
    auto *dateLabel = new QLabel(QStringLiteral("验收日期"), this);
    m_date = new DateField(QStringLiteral("edInspectionDate"), this);
    m_date->setText(TextConv::dateText(QDate::currentDate()));
    m_date->setFixedWidth(150);
    dateLabel->setBuddy(m_date->edit());
    top->addWidget(inspectorLabel);
    top->addWidget(m_inspector);
    top->addWidget(signatureLabel);
    top->addWidget(m_signature);
    top->addSpacing(16);
    top->addWidget(dateLabel);
    top->addWidget(m_date);
    top->addStretch();
    layout->addLayout(top);

    auto *note = new QLabel(QStringLiteral("结论为“合格”时，到货数量减验收合格数量为不合格数量，不能销售；“不合格”的整行不能销售；"
                                           "“待处理”和没有选结论的行仍为待验收，验收前不能销售。\n冷藏、冷冻商品须填写运输方式和到货温度。"),
        this);
    note->setObjectName(QStringLiteral("lblInspectionNote"));
    note->setStyleSheet(QStringLiteral("color:#d00000"));
    note->setWordWrap(true);
    layout->addWidget(note);

    // One row per line, in the order of m_lines, so a row index also indexes m_lines in save().
    m_table = new QTableWidget(int(m_lines.size()), Columns, this);
    m_table->setObjectName(QStringLiteral("tblInspection"));
    m_table->setHorizontalHeaderLabels({ QStringLiteral("入库单号"), QStringLiteral("商品名称"), QStringLiteral("规格型号"),
        QStringLiteral("批号"), QStringLiteral("生产企业"), QStringLiteral("单位"), QStringLiteral("到货数量"),
        QStringLiteral("验收合格数量"), QStringLiteral("结论"), QStringLiteral("运输方式"), QStringLiteral("启运温度"),
        QStringLiteral("到货温度"), QStringLiteral("运输记录") });
    m_table->verticalHeader()->setVisible(false);
    for (int row = 0; row < m_lines.size(); ++row) {
        const Inspection::Line &l = m_lines[row];
        // The seven texts go into columns 0 to 6 in header order, ending with the arrived
        // quantity.
        const QStringList fixed { l.billNumber, l.name, l.spec, l.batch, l.maker, l.unit, TextConv::shortestText(l.arrived) };
        for (int c = 0; c < fixed.size(); ++c)
            m_table->setItem(row, c, fixedItem(fixed[c]));
        // The accepted quantity starts equal to the arrived quantity and can be edited, for
        // example lowered from 10 to 8 so that 2 count as rejected.
        m_table->setItem(row, Accepted, new QTableWidgetItem(TextConv::shortestText(l.arrived)));
        auto *conclusion = new QComboBox(m_table);
        conclusion->setObjectName(QStringLiteral("cbConclusion%1").arg(row));
        // The blank first item means no conclusion. A stored conclusion that matches none of the
        // items leaves the blank item selected.
        conclusion->addItem(QString());
        conclusion->addItems(Inspection::conclusions());
        conclusion->setCurrentText(l.conclusion);
        m_table->setCellWidget(row, Conclusion, conclusion);
        for (int c : { Transport, StartTemp, ArrivalTemp, Record }) {
            // On lines that are not cold-chain, the transport cells are read-only and take the
            // window colour, so they look inactive.
            auto *item = l.coldChain ? new QTableWidgetItem(QString()) : fixedItem(QString());
            if (!l.coldChain)
                item->setBackground(palette().window());
            m_table->setItem(row, c, item);
        }
    }
    m_table->resizeColumnsToContents();
    // The accepted column is at least 100 pixels wide even when its contents are narrower.
    m_table->setColumnWidth(Accepted, std::max(m_table->columnWidth(Accepted), 100));
    m_table->setColumnWidth(Conclusion, 90);
    for (int c : { Transport, StartTemp, ArrivalTemp })
        m_table->setColumnWidth(c, 80);
    m_table->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(m_table, 1);

    auto *buttons = new QHBoxLayout;
    auto *all = new QPushButton(QStringLiteral("全部合格"), this);
    all->setObjectName(QStringLiteral("btnAllAccepted"));
    buttons->addWidget(all);
    buttons->addStretch();
    auto *ok = new QPushButton(QStringLiteral("保存验收"), this);
    ok->setObjectName(QStringLiteral("btnOk"));
    auto *later = new QPushButton(QStringLiteral("以后再验"), this);
    later->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(ok);
    buttons->addWidget(later);
    layout->addLayout(buttons);
    connect(all, &QPushButton::clicked, this, &InspectionDialog::acceptAll);
    connect(ok, &QPushButton::clicked, this, &InspectionDialog::save);
    connect(later, &QPushButton::clicked, this, &QDialog::reject);
    resize(1240, 520);
}

QComboBox *InspectionDialog::conclusionOf(int row) const
{
    return qobject_cast<QComboBox *>(m_table->cellWidget(row, Conclusion));
}

// This overwrites every row, including conclusions and accepted quantities already edited, with
// "合格" and the full arrived quantity.
void InspectionDialog::acceptAll()
{
    for (int row = 0; row < m_lines.size(); ++row) {
        conclusionOf(row)->setCurrentText(Inspection::kAccepted);
        m_table->item(row, Accepted)->setText(TextConv::shortestText(m_lines[row].arrived));
    }
}

void InspectionDialog::save()
{
    QList<Inspection::Result> results;
    for (int row = 0; row < m_lines.size(); ++row) {
        // Rows with a blank conclusion are skipped and stay awaiting inspection.
        const QString conclusion = conclusionOf(row)->currentText();
        if (conclusion.isEmpty())
            continue;
        Inspection::Result r;
        r.id = m_lines[row].id;
        r.conclusion = conclusion;
        r.accepted = m_table->item(row, Accepted)->text();
        r.inspector = m_inspector->currentData().toString();
        // The password is sent only while the field is enabled, that is, for an inspector other
        // than the operator.
        r.signature = m_signature->isEnabled() ? m_signature->text() : QString();
        // Only the date is trimmed; the transport cells are sent as typed.
        r.date = m_date->text().trimmed();
        r.transport = m_table->item(row, Transport)->text();
        r.startTemperature = m_table->item(row, StartTemp)->text();
        r.arrivalTemperature = m_table->item(row, ArrivalTemp)->text();
        r.transportRecord = m_table->item(row, Record)->text();
        results << r;
    }
    // With no row concluded, nothing is recorded and the dialog stays open.
    if (results.isEmpty()) {
        m_prompter.warn(QStringLiteral("请选择验收结论！"));
        return;
    }
    // The inspector check comes after the rows are collected but before anything is recorded.
    if (m_inspector->currentIndex() < 0) {
        m_prompter.warn(QStringLiteral("没有可选的验收人：验收人须有“验收”或“质量管理”权限。"));
        return;
    }
    // The dialog closes only when the record was written.
    if (runGuarded(m_prompter, [&] { Inspection::record(m_dm, results); }))
        accept();
}

bool InspectionDialog::inspect(TDemoDM &dm, Prompter &prompter, const QList<Inspection::Line> &lines, QWidget *parent)
{
    // With no lines the dialog is not shown and the result is false.
    if (lines.isEmpty())
        return false;
    InspectionDialog dialog(dm, prompter, lines, parent);
    return ModalRunner::instance().run(dialog) == QDialog::Accepted;
}

bool InspectionDialog::inspectBill(TDemoDM &dm, Prompter &prompter, const QString &billNumber, QWidget *parent)
{
    QList<Inspection::Line> lines;
    // When fetching the awaiting lines does not complete, the result is false without showing the
    // dialog.
    if (!runGuarded(prompter, [&] { lines = Inspection::awaiting(dm, billNumber); }))
        return false;
    return inspect(dm, prompter, lines, parent);
}
