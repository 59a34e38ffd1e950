#pragma once

#include "billfields.h"
#include "errors.h"
#include "gs1.h"

#include <QString>
#include <optional>

class TDemoDM;

// The device identifiers (UDI-DI, a GTIN-14) the catalogue knows, kept in
// x_cpbsb beside it: one identifier names one product, that is its name,
// specification, approval number and maker, whatever the batch; the batch,
// its dates and the serial come with each scan. And what a scan of a box
// puts into a bill line.
namespace Udi {

// The product an identifier names.
struct Product {
    QString spmc;
    QString xhgg;
    QString pzwj;
    QString sccj;

    static Product of(const BatchKey &key) { return { key.spmc, key.xhgg, key.pzwj, key.sccj }; }
    bool operator==(const Product &) const = default;
};

// The identifier as kept, from what was typed or scanned: a GTIN of 8, 12, 13
// or 14 digits (a spreadsheet drops the leading zero), written with 14; a
// scan's AI 01, its Digital Link's GTIN or its MA code's identifier. Spaces around are ignored; empty stays empty. Throws
// Gs1::Error naming the text when it is none, or its check digit is wrong.
QString normalized(const QString &typed);

// The product `gtin` names, if any.
std::optional<Product> productOf(TDemoDM &dm, const QString &gtin);
// The product's identifier, or an empty text.
QString identifierOf(TDemoDM &dm, const Product &product);

// "一次性使用无菌注射器 5ml（国械注准1，洪达）": a product as messages name it.
QString describe(const Product &product);

// What link() does with an identifier that names another product.
enum class Taken {
    Refuse, // throws TakenError, nothing written
    Move,   // the identifier leaves the other product
};

// An identifier that already names another product, refused by link().
class TakenError : public QuvoError {
public:
    TakenError(const QString &gtin, const Product &owner);
    const QString &gtin() const { return m_gtin; }
    const Product &owner() const { return m_owner; }
    // The question before moving it: names the identifier and its product; its default is 否.
    QString question() const;

private:
    QString m_gtin;
    Product m_owner;
};

// `gtin` names `product` from now on, and the product no longer has another
// identifier. An identifier that names another product is refused (TakenError)
// unless `taken` is Move: it then no longer names that one. An empty `gtin`
// takes the product's identifier away. One transaction. Takes the right
// "编辑单位商品" (throws OperatorRights::Missing); a link that changes something
// is logged, the identifier before → after and the product it named before.
// Throws DatabaseError.
void link(TDemoDM &dm, const QString &gtin, const Product &product, Taken taken = Taken::Refuse);

// ", (the product's identifier) as cpbs": a column for a select from x_spmcb.
QString catalogueColumn();

// What a scan fills on a bill line of `product`: name, specification, unit,
// approval number, maker and dosage form from the catalogue (its newest
// batch of the product), the price as the product lookup offers it (sale
// price out, purchase price in), and the scan's batch with its dates as
// "yyyy-MM-dd". A batch of the catalogue with the scanned number and the
// same dates keeps its own texts, so the line is that batch for the stock;
// a date the scan does not carry comes from that batch. Quantity and amount
// stay empty.
LineFields lineFor(TDemoDM &dm, const Product &product, const Gs1::ElementString &scan, bool outbound);

// The stock rows of a scanned batch (of `product` when known, else of any
// product with that batch number), in dm.qdcsp as the stock picker shows them.
int findStock(TDemoDM &dm, const std::optional<Product> &product, const QString &batch);

} // namespace Udi
