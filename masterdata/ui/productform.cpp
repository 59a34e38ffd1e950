#include "productform.h"

#include "textconv.h"

#include <QLineEdit>
#include <QSqlRecord>
#include <QVariant>

namespace {

struct Binding {
    QLineEdit *ProductForm::*field;
    QString Catalogue::Product::*member;
    const char *column;
    bool price;
};

// Every field with its member and its column of the list, in the order of Catalogue::Product.
const Binding kBindings[] = {
    { &ProductForm::name, &Catalogue::Product::name, "spmc", false },
    { &ProductForm::initials, &Catalogue::Product::initials, "pyzjh", false },
    { &ProductForm::spec, &Catalogue::Product::spec, "xhgg", false },
    { &ProductForm::unit, &Catalogue::Product::unit, "dw", false },
    { &ProductForm::purchasePrice, &Catalogue::Product::purchasePrice, "jhdj", true },
    { &ProductForm::salePrice, &Catalogue::Product::salePrice, "dj", true },
    { &ProductForm::form, &Catalogue::Product::form, "jx", false },
    { &ProductForm::batch, &Catalogue::Product::batch, "ph", false },
    { &ProductForm::expiry, &Catalogue::Product::expiry, "yxrq", false },
    { &ProductForm::approval, &Catalogue::Product::approval, "pzwj", false },
    { &ProductForm::maker, &Catalogue::Product::maker, "sccj", false },
    { &ProductForm::productionDate, &Catalogue::Product::productionDate, "scrq", false },
    { &ProductForm::udi, &Catalogue::Product::udi, "cpbs", false },
};

} // namespace

void ProductForm::load(const QSqlRecord &row, bool withPurchasePrice) const
{
    for (const Binding &b : kBindings) {
        QLineEdit *field = this->*b.field;
        if (!field || (b.field == &ProductForm::purchasePrice && !withPurchasePrice))
            continue;
        const QVariant value = row.value(QLatin1String(b.column));
        field->setText(b.price ? TextConv::shortestText(value.toDouble()) : value.toString());
    }
}

Catalogue::Product ProductForm::product() const
{
    Catalogue::Product p;
    for (const Binding &b : kBindings) {
        if (QLineEdit *field = this->*b.field)
            p.*b.member = field->text();
    }
    return p;
}

QList<QLineEdit *> ProductForm::fields() const
{
    QList<QLineEdit *> all;
    for (const Binding &b : kBindings) {
        if (QLineEdit *field = this->*b.field)
            all << field;
    }
    return all;
}
