#pragma once

#include "billfields.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;
class Prompter;
class TDemoDM;

// "数据修改": corrects one draft line. For a saved bill only price, quantity
// and amount may change and "选择" is hidden.
class CorrectionDialog : public QDialog {
    Q_OBJECT
public:
    CorrectionDialog(TDemoDM &dm, Prompter &prompter, QWidget *parent = nullptr);

    void setLocked(bool locked);
    // Decimal places of the live amount (the settings' strws); 2 unless set.
    void setAmountDecimals(int places) { m_amountDecimals = places; }
    void setFields(const LineFields &line);
    LineFields fields() const;

    // "选择": search the catalogue with stock by the specification's beginning.
    void chooseProduct();

private:
    void updateAmount();

    TDemoDM &m_dm;
    Prompter &m_prompter;
    QLineEdit *m_spec;
    QLineEdit *m_name;
    QLineEdit *m_unit;
    QLineEdit *m_price;
    QLineEdit *m_quantity;
    QLineEdit *m_amount;
    QLineEdit *m_maker;
    QLineEdit *m_dosage;
    QLineEdit *m_batch;
    QLineEdit *m_expiry;
    QComboBox *m_approval;
    QLineEdit *m_production;
    QPushButton *m_choose;
    bool m_filling = false;
    int m_amountDecimals = 2;
};
