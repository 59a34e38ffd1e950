#pragma once

#include "listpage.h"

class QButtonGroup;
class QLineEdit;
class TDemoDM;
class TGlobal;

// "库存报表": the stock per batch valued at the purchase price, with the
// opening-stock dialog, stocktaking, the near-expiry list and the batch trace.
class StockReportPage : public ListPage {
    Q_OBJECT
public:
    StockReportPage(TDemoDM &dm, TGlobal &global, Prompter &prompter, QWidget *parent = nullptr);

    enum Stock { AllStock, AboveZero, ZeroOrBelow, NearExpiry };

    // "查询". False when it stopped (said).
    bool query();
    // "导出到Excel"
    void exportList();
    // "修改期初库存": the dialog for the current row, then "查询" again.
    void changeOpeningStock();
    // "仓库盘点": the stocktaking window, then "查询" again.
    void openStocktaking();
    // "批号追溯": the saved lines of the batch number typed in "追溯批号" (of
    // the product named in "商品名称", when given), else of the current row's batch.
    void traceBatch();
    // "质量锁定": the lock dialog for the current row's batch.
    void lockBatch();
    // A scan of a box's UDI barcode into "追溯批号" (Enter at its end): the
    // trace of its batch, of its product when the identifier is known.
    void traceScanned(const QString &scanned);

    // The line the status bar shows after the login: "近效期N批，已过期M批，库存为零K种"
    // (batches in stock expiring within the warning period, batches in stock
    // past their expiry, products whose batches together hold nothing).
    QString stockNotice();
    // The near-expiry list ("近效期" chosen, queried).
    void showNearExpiry();

private:
    // The grid's columns; without `prices` no stock value.
    void showColumns(bool prices);

    TDemoDM &m_dm;
    TGlobal &m_global;
    QLineEdit *m_name;
    QLineEdit *m_spec;
    QLineEdit *m_traceBatch;
    QButtonGroup *m_stock;
    QButtonGroup *m_sort;
};
