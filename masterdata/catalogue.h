#pragma once

#include "billfields.h"
#include "udi.h"

#include <QDate>
#include <QString>

class TDemoDM;

// The product catalogue (x_spmcb): one row per product batch, each with its
// one stock row in x_jxcb under the same seven key values.
namespace Catalogue {

// The entry fields of a batch as typed; prices are texts until saved.
struct Product {
    QString name;           // spmc
    QString initials;       // pyzjh
    QString spec;           // xhgg
    QString unit;           // dw
    QString purchasePrice;  // jhdj
    QString salePrice;      // dj
    QString form;           // jx
    QString batch;          // ph
    QString expiry;         // yxrq
    QString approval;       // pzwj
    QString maker;          // sccj
    QString productionDate; // scrq
    QString udi; // the product's device identifier (x_cpbsb), as typed or scanned

    BatchKey key() const { return { name, spec, batch, expiry, approval, maker, productionDate }; }
};

// The required fields of "保存", in the order they are checked. Batch and
// expiry are not among them: a product is catalogued before its first
// purchase, and they come with each bill line (where the options
// "批号和有效期必须填写" and GSP control ask for them).
enum class Field { None, Name, Spec, Approval };
// The first required field that is empty (None when all hold something).
Field firstMissing(const Product &product);
// "商品名称不能为空！", "型号规格不能为空！", "批准文号不能为空！".
QString missingMessage(Field field);

enum class Saved { Added, Replaced };
// Where the stored initials come from: the name ("保存"), or the product's
// own field when it holds something (an import carries the stored ones).
enum class Initials { FromName, AsGiven };

// "保存" once the required fields hold something: an empty price counts as 0;
// a price that is not a number throws ConversionError before anything is
// written. A batch already in the catalogue has its row replaced (a new iid);
// a stock row is added, empty, only when the batch has none. A device
// identifier given becomes the product's (Udi::link, which refuses one of
// another product with Udi::TakenError unless `taken` is Move); an empty one
// leaves the product's as it is. One transaction: a refusal writes nothing.
// Throws DatabaseError, and Gs1::Error for an identifier that is none, before
// anything is written.
Saved save(TDemoDM &dm, const Product &product, Initials initials = Initials::FromName,
    Udi::Taken taken = Udi::Taken::Refuse);

enum class Modified { Done, KeyTaken };

// "商品单价修改": the row `iid`, whose batch key was `old`, takes the dialog's
// values (the unit and the stored quantities stay), and its stock row takes
// the new key. A key that belongs to another batch is refused with nothing
// written; so is a new key for a batch saved bills or stock counts name
// (QuvoError "该批号已有单据，不能修改批号等关键信息，请新增一个批号。"). Prices as for save(). The device identifier is the product's
// under its new name (empty: it has none), another product's as for save().
// One transaction. Throws DatabaseError.
// A batch that is locked on a quality problem, expired or holds quantities
// kept from sale (awaiting inspection, rejected) keeps its key (name,
// specification, batch, expiry): changed only by an operator with "质量管理"
// who gives `reason` (logged with the change); otherwise QuvoError naming why.
Modified modify(TDemoDM &dm, qint64 iid, const BatchKey &old, const Product &product,
    Udi::Taken taken = Udi::Taken::Refuse, const QString &reason = QString());

// Whether `key` changes what guards a batch: its name, specification, batch or expiry.
bool guardedKeyChanged(const BatchKey &old, const BatchKey &key);

// Why the key of batch `old` is guarded ("已锁定", "已过期", "有待验收或不合格的数量"),
// or an empty text when it is not.
QString keyGuard(TDemoDM &dm, const BatchKey &old, const QDate &today = QDate::currentDate());

} // namespace Catalogue
