#pragma once

#include "operationlog.h"

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

class TDemoDM;

// The quality base data (首营资料) kept beside the lists: a party's licences,
// scope and first-time approval (x_dwzz), a manufacturer's production licence
// (x_cjzz), a product's registration, class, storage and approval (x_cpzz),
// and the scanned licence pictures of each (x_zztp). Everyone may read them;
// changing them takes the right "质量管理", and every change is logged with
// its before and after, in the transaction that makes it.
namespace Qualifications {

inline const QString kLogAction = OperationLog::action(QStringLiteral("首营资料修改"));

enum class Kind { Party, Maker, Product };

// Whose data: a party by name and kind ("客户" / "供应商"), a manufacturer by
// name, a product by name and specification.
struct Owner {
    Kind kind;
    QString name;
    QString second; // the party's kind, the product's specification

    static Owner party(const QString &name, const QString &partyKind) { return { Kind::Party, name, partyKind }; }
    static Owner maker(const QString &name) { return { Kind::Maker, name, QString() }; }
    static Owner product(const QString &name, const QString &spec) { return { Kind::Product, name, spec }; }
    // "供应商“康健医疗”", "生产厂家“洪达”", "商品“纱布 8x10”"
    QString text() const;
};

// A field of the dialog: its column, its label, and whether it holds a last
// valid day (a date "yyyy-M-d", "长期" or nothing).
struct Field {
    QString column;
    QString label;
    bool date = false;
};
// The fields of a kind that the dialog edits, in its order (the approval
// state and note among them; approver and date are written by the save).
QList<Field> fields(Kind kind);

// Column → text. "iid" is "0" for an owner with no data yet.
using Values = QHash<QString, QString>;

// The owner's data as kept (empty texts and "待审核" when none is kept).
Values read(TDemoDM &dm, const Owner &owner);

// The key of save()'s result under which it names an expired licence.
inline const QString kWarning = QStringLiteral("warning");

// Writes `values` (the fields of the kind) for the owner, after the right
// "质量管理". Dates become "yyyy-MM-dd"; a text that is none of a date,
// "长期" or nothing throws ConversionError before anything is written. A
// change of the approval state records the operator and `today` as approver
// and date. One transaction with its log entry; on a server the owner's row is
// locked before it is read. "已审核" is refused (QuvoError naming what is
// missing) while a product's class, registration number or its validity, or a
// party's licence number (a hospital's practice licence) or its validity is
// blank. Returns what is now kept; for an approved owner with a licence whose
// last day has passed, a text naming it under kWarning, for the page to show.
Values save(TDemoDM &dm, const Owner &owner, const Values &values, const QDate &today = QDate::currentDate());

// "…的证照已过期：…" naming every licence of `values` past its last day, or nothing.
QString expiryWarning(const Owner &owner, const Values &values, const QDate &today);

// --- licence pictures ---
struct Picture {
    qint64 iid = 0;
    QString fileName;
    QString date;
};
QList<Picture> pictures(TDemoDM &dm, const Owner &owner);
QByteArray pictureBytes(TDemoDM &dm, qint64 picture);
// Adds the file's bytes under its name (right "质量管理", logged).
qint64 addPicture(TDemoDM &dm, const Owner &owner, const QString &fileName, const QByteArray &bytes,
    const QDate &today = QDate::currentDate());
// Removes one picture of the owner (right "质量管理", logged).
void removePicture(TDemoDM &dm, const Owner &owner, qint64 picture);
// PNG, JPG and PDF by their first bytes: "png", "jpg", "pdf", or nothing.
QString pictureType(const QByteArray &bytes);

} // namespace Qualifications

namespace Qualifications {
// The approval numbers the product's batches carry in the catalogue, to offer
// as its registration number.
QStringList approvalsOf(TDemoDM &dm, const QString &name, const QString &spec);

// --- exports and imports of the party and product lists ---
// The columns they carry after the list's own, in their order, with their
// titles (a party's, a product's; none for a manufacturer).
QList<Field> exchangeFields(Kind kind);
// Every kept row of a kind, by exchangeKey() of its owner's name and second key.
QHash<QString, Values> readAll(TDemoDM &dm, Kind kind);
QString exchangeKey(const QString &name, const QString &second);
// What an import row gives in exchangeFields() order (missing cells empty):
// nothing when every cell is empty; otherwise the owner's data as kept with
// those fields replaced (an empty state keeps the kept state) and saved through
// save() when it differs. A date that is none of "yyyy-MM-dd" and "长期" is
// refused; a change of the approval state by an operator without "质量管理"
// is refused with its own message. Returns whether anything was written.
bool importCells(TDemoDM &dm, const Owner &owner, const QStringList &cells, const QDate &today = QDate::currentDate());
} // namespace Qualifications
