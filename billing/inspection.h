#pragma once

#include "operationlog.h"

#include "billfields.h"

#include <QList>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <utility>

class NamedQuery;
class TDemoDM;

// The inspection of goods on arrival (验收), with "GSP记录" on. Saving an
// inbound bill gives each of its lines a record to inspect (x_ysjl) and keeps
// the line's quantity from sale (x_bksl, "待验收") until an inspector accepts
// it: what is accepted may be sold, what is rejected ("不合格") never. The
// stock (x_jxcb) moves at the save as always; a sale may take the batch's
// stock less what x_bksl keeps, and is refused beyond it naming the inbound
// bills. A record stands while its line does: a re-save that changes the
// line, or the bill's deletion, sets it aside (kept, its zt saying why) and
// logs it; a changed line is inspected again.
namespace Inspection {

// The conclusions, in the order offered.
inline const QString kAccepted = QStringLiteral("合格");
inline const QString kRejected = QStringLiteral("不合格");
inline const QString kUndecided = QStringLiteral("待处理");
QStringList conclusions();
// What x_bksl keeps: a line not yet accepted, and a rejected quantity.
inline const QString kAwaiting = QStringLiteral("待验收");
// The log's action for an inspection.
inline const QString kLogAction = OperationLog::action(QStringLiteral("到货验收"));
// A record set aside.
inline const QString kSetAsideByChange = QStringLiteral("已作废：单据已修改");
inline const QString kSetAsideByDeletion = QStringLiteral("已作废：单据已删除");
inline const QString kSetAsideByVoid = QStringLiteral("已作废：单据已作废");

// A line to inspect, as the inspection dialog shows it.
struct Line {
    qint64 id = 0; // x_ysjl.iid
    QString billNumber;
    QString supplier;
    QString name;
    QString spec;
    QString batch;
    QString maker;
    QString unit;
    double arrived = 0;
    QString conclusion; // empty, or kUndecided when inspected before
    bool coldChain = false; // the product's 储运条件 is 冷藏 or 冷冻
};
// The bill's lines not yet concluded (never inspected, or 待处理), in line order.
QList<Line> awaiting(TDemoDM &dm, const QString &billNumber);
// The records `ids` that are still to conclude, in the order given.
QList<Line> awaiting(TDemoDM &dm, const QList<qint64> &ids);

// One line's inspection.
struct Result {
    qint64 id = 0;
    QString accepted; // 验收合格数量 as typed
    QString conclusion;
    QString inspector; // the inspector's operator number
    QString signature; // the inspector's password, when the inspector is not the logged-in operator
    QString date; // 验收日期, "yyyy-M-d"
    QString transport; // 运输方式 (cold chain)
    QString startTemperature; // 启运温度
    QString arrivalTemperature; // 到货温度
    QString transportRecord; // the transport record's text
};
// Records the results in one transaction, each logged. The logged-in operator
// needs "验收" or "质量管理", and so does the inspector, who is the logged-in
// operator or signs with their own password. Throws QuvoError with the first
// fault (nothing written): no conclusion, an accepted quantity over the
// arrival (or none with 合格), a cold-chain line without its transport and
// arrival temperature, a date before the bill's or after today, a wrong
// signature, a line concluded or changed meanwhile. The record keeps who
// signed (ysr, ysrbh) and who entered it (lrrbh).
void record(TDemoDM &dm, const QList<Result> &results);

// The operators who may inspect: number and name, the logged-in one first
// when they may.
QList<std::pair<QString, QString>> inspectors(TDemoDM &dm);
// Whether the logged-in operator may inspect.
bool mayInspect(TDemoDM &dm);

// Inside the save of bill `billNumber`, after its lines were replaced:
// `replaced` the saved lines taken out, `now` the lines saved. The bill's
// records are those of its lines (mxid among `replaced`): a record of another
// bill once saved under the number (cleared) is not this bill's and is left
// alone. Lines kept as they were (same line, batch and quantity) keep their
// record; the records of the others are set aside (never inspected: removed)
// with what they kept from sale; with `recordsOn` every inbound line (quantity
// over 0) without a record gets one, its quantity kept from sale. The text for
// the save's log entry (empty when no record was set aside).
QString billSaved(TDemoDM &dm, bool recordsOn, const QString &billNumber, const QList<QSqlRecord> &now,
    const QList<QSqlRecord> &replaced);
// Inside the deletion of `billNumber` (its lines `removed`): their records set
// aside, nothing kept from sale; `voided`: the bill was voided (kept), and
// so are its records never inspected. The text for the deletion's log entry
// (empty: none).
QString billDeleted(TDemoDM &dm, const QString &billNumber, const QList<QSqlRecord> &removed, bool voided);

// What stops an outbound line of `quantity` of the batch (draft bill
// `billNumber`, `exceptLine` the draft line being corrected): empty when the
// batch's stock less what inspections keep from sale suffices, or nothing is
// kept. The refusal names each inbound bill that keeps some.
QString saleRefusal(TDemoDM &dm, const BatchKey &key, const QString &billNumber, double quantity, qint64 exceptLine = 0);
// The same at the save, for each batch of the outbound draft `lines` (its last
// line, the others counted): the refusals of every batch refused, or nothing.
QString billRefusal(TDemoDM &dm, const QString &billNumber, const QList<QSqlRecord> &lines);

// The list windows' filters; empty fields do not filter.
struct Filter {
    QString from; // 验收日期 (the records) or the bill date (awaiting), "yyyy-M-d"
    QString to;
    QString supplier; // start of the supplier's name
    QString product; // start of the product's name
    QString batch; // start of the batch number
    bool setAside = false; // the records: also those set aside
};
// 验收记录: the inspected records with the registration number (注册证号) of
// the product. Columns: iid, spmc, xhgg, zczh, sccj, khmc, ph, scrq, yxrq, dw,
// dhsl, hgsl, jl, ysr, ysrq, ysfs, qywd, dhwd, ysjlnr, djh, drq (the bill's date), zt.
void openRecords(NamedQuery &list, const Filter &filter);
// 待验收: the lines still to conclude (of lines still saved), the same columns.
void openAwaiting(NamedQuery &list, const Filter &filter);

} // namespace Inspection
