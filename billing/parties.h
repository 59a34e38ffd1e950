#pragma once

#include <QString>
#include <QStringList>

class TDemoDM;

// Customers and suppliers (x_khmcb), one table told apart by the kind bz.
// A name and a kind together identify a party: the master-data page's "保存"
// and a saved bill's party go in by the same rule.
namespace Parties {

inline const QString customer = QStringLiteral("客户");
inline const QString supplier = QStringLiteral("供应商");

struct Party {
    QString name; // khmc
    QString initials; // pyzjh
    QString phone; // khdh
    QString address; // khdz
    QString kind; // bz
    // The name's other initials (Pinyin::alternativeInitials), kept beside it.
    QStringList alternatives;
};

enum class Saved { Added, Updated };

// "保存" once the name is known not to be empty: an existing name and kind gets
// the phone and address (its initials stay), else a new row with the initials
// as given, and the name's other initials. Texts are stored as typed. One
// transaction. Throws DatabaseError.
Saved save(TDemoDM &dm, const Party &party);

// "保存" of the party list: save() for an operator with the right "编辑单位商品".
Saved saveInList(TDemoDM &dm, const Party &party);

// "信息修改": writes the five values over the row `iid`, nothing checked, and
// keeps the name's other initials.
void modify(TDemoDM &dm, qint64 iid, const Party &party);

// "删除": the row `iid`. Saved bills keep their own copy of the name.
void remove(TDemoDM &dm, qint64 iid);

} // namespace Parties
