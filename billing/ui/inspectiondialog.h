#pragma once

#include "inspection.h"

#include <QDialog>

class DateField;
class Prompter;
class QComboBox;
class QLineEdit;
class QTableWidget;
class TDemoDM;

// "到货验收": the inspection of inbound lines on arrival, one row per line:
// 到货数量, 验收合格数量, 结论 and, for cold-chain goods, 运输方式, 启运温度,
// 到货温度 and the transport record; one 验收人 and 验收日期 for them all.
// Lines left without a conclusion stay 待验收.
class InspectionDialog : public QDialog {
    Q_OBJECT
public:
    InspectionDialog(TDemoDM &dm, Prompter &prompter, const QList<Inspection::Line> &lines, QWidget *parent = nullptr);

    // Opens the dialog on `lines` (nothing when empty); true when an inspection was saved.
    static bool inspect(TDemoDM &dm, Prompter &prompter, const QList<Inspection::Line> &lines, QWidget *parent);
    // The same on the lines of inbound bill `billNumber` still to inspect.
    static bool inspectBill(TDemoDM &dm, Prompter &prompter, const QString &billNumber, QWidget *parent);

    // The table's columns.
    enum Column { Bill, Name, Spec, Batch, Maker, Unit, Arrived, Accepted, Conclusion, Transport, StartTemp, ArrivalTemp, Record, Columns };
    QTableWidget *table() const { return m_table; }
    QComboBox *conclusionOf(int row) const;
    // "全部合格": every line 合格 with its whole arrival.
    void acceptAll();
    // "保存验收": records the lines given a conclusion; stays open when refused.
    void save();

private:
    TDemoDM &m_dm;
    Prompter &m_prompter;
    QList<Inspection::Line> m_lines;
    QComboBox *m_inspector;
    QLineEdit *m_signature;
    DateField *m_date;
    QTableWidget *m_table;
};
