#pragma once

#include "billfields.h"

#include <QDialog>
#include <QSqlRecord>
#include <functional>

class Prompter;
class QFormLayout;
class QLineEdit;
class TDemoDM;

// "期初库存更新": sets the stock of one batch outright.
class OpeningStockDialog : public QDialog {
    Q_OBJECT
public:
    // Opens the dialog for a row of the stock report; true when saved.
    static bool change(TDemoDM &dm, Prompter &prompter, const QSqlRecord &stockRow, QWidget *parent = nullptr);

    OpeningStockDialog(TDemoDM &dm, Prompter &prompter, const QSqlRecord &stockRow, QWidget *parent = nullptr);
    // "保存": true when written (the dialog then closes).
    bool save();

private:
    TDemoDM &m_dm;
    Prompter &m_prompter;
    BatchKey m_key;
    QString m_book; // the stock as shown when the dialog opened
    QLineEdit *m_quantity;
};

// "新增盘点记录": counts entered one after another; the dialog stays open.
class CountDialog : public QDialog {
    Q_OBJECT
public:
    // `saved` runs after each count is written (the window re-reads its list).
    CountDialog(TDemoDM &dm, Prompter &prompter, std::function<void()> saved, QWidget *parent = nullptr);

    // ">>>": picks a stock batch.
    void pickBatch();
    // A scan of the box (Enter at its end in "商品名称"): the stock rows of its
    // batch, of its product when the identifier is known; one row is taken
    // at once, several go to the stock picker.
    void pickScanned(const QString &scanned);
    // "保存": true when the count was written (the fields are then emptied).
    bool save();

private:
    void clearPicked();
    // The stock row `row` of dm.qdcsp into the fields; the focus to the count.
    void fillPicked(int row);

    TDemoDM &m_dm;
    Prompter &m_prompter;
    std::function<void()> m_saved;
    QLineEdit *m_name;
    QLineEdit *m_spec;
    QLineEdit *m_unit;
    QLineEdit *m_dosage;
    QLineEdit *m_batch;
    QLineEdit *m_expiry;
    QLineEdit *m_approval;
    QLineEdit *m_production;
    QLineEdit *m_maker;
    QLineEdit *m_book;
    QLineEdit *m_counted;
    QLineEdit *m_note;
    bool m_filling = false;
};
