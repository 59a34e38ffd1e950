#pragma once

#include "catalogue.h"

#include <QList>

class QLineEdit;
class QSqlRecord;

// The fields of one catalogue row, a field for each member of
// Catalogue::Product: the page's fields and those of its edit dialog
// ("商品单价修改", which has no unit or initials and leaves them null) are
// loaded from a row and read into a product by the same code.
struct ProductForm {
    QLineEdit *name = nullptr; // spmc
    QLineEdit *initials = nullptr; // pyzjh
    QLineEdit *spec = nullptr; // xhgg
    QLineEdit *unit = nullptr; // dw
    QLineEdit *purchasePrice = nullptr; // jhdj, shown only with "查看进价"
    QLineEdit *salePrice = nullptr; // dj
    QLineEdit *form = nullptr; // jx, kept out of sight
    QLineEdit *batch = nullptr; // ph
    QLineEdit *expiry = nullptr; // yxrq
    QLineEdit *approval = nullptr; // pzwj
    QLineEdit *maker = nullptr; // sccj
    QLineEdit *productionDate = nullptr; // scrq
    QLineEdit *udi = nullptr; // cpbs: the product's device identifier (x_cpbsb)

    // Fills every field the form has from a row of the catalogue list; prices
    // as their shortest text, the purchase price only when `purchasePrice`.
    void load(const QSqlRecord &row, bool withPurchasePrice) const;
    // What the fields hold (empty for a field the form has not).
    Catalogue::Product product() const;
    // The fields the form has, in the order of Catalogue::Product.
    QList<QLineEdit *> fields() const;
};
