#pragma once

#include "listpage.h"
#include "productform.h"
#include "udi.h"

#include <functional>

class TDemoDM;

// "商品信息设置": the product catalogue, one row per batch.
class ProductList : public ListPage {
    Q_OBJECT
public:
    ProductList(TDemoDM &dm, Prompter &prompter, QWidget *parent = nullptr);

    // The whole catalogue in iid order (page shown, "所有数据").
    void reload();
    // "保存": creates or replaces a batch.
    bool save();
    // ">>>": the manufacturer from its name or initials.
    void lookUpMaker();
    // Double click: the current row into the entry fields.
    void loadCurrent();
    // "修改": the dialog "商品单价修改" for the current row.
    void modify();
    // "查询": the dialog "商品信息查询", name and specification parts.
    void search();
    // "重填": empties the twelve fields and the device identifier.
    void clearFields();
    // "删除": asks, then removes the batch with its stock row.
    bool remove();
    // "导入数据": a worksheet in the export's columns.
    bool importFile();
    // "资质": the quality base data of the current row's product (name and specification).
    bool editQualification();

private:
    // Runs a write that links the typed device identifier. One that names
    // another product asks first (default 否) and moves it only on 是; on 否
    // nothing is written and the focus goes to `udiField`. True when written.
    bool writeAsking(const std::function<void(Udi::Taken)> &write, QLineEdit *udiField);
    // The purchase price column and field, shown or not.
    void showPrices(bool prices);
    TDemoDM &m_dm;
    ProductForm m_fields;
};
