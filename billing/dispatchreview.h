#pragma once

#include "operationlog.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

class NamedQuery;
class TDemoDM;

// The review of an outbound bill at dispatch (出库复核): who checked the goods
// against the bill, when, and the conclusion. A review keeps the bill's lines
// as they stood (one record row per line) and the header row it reviewed
// (x_ckfh.hzid): a review counts for that header only, never for another bill
// saved later under the same number. Saving the bill again voids it (the bill
// waits for a new review), deleting or voiding the bill marks it and keeps it.
// Reviewing takes the right "质量管理" and is logged.
namespace DispatchReview {

inline const QString kPassed = QStringLiteral("合格");
inline const QString kFailed = QStringLiteral("不合格");
inline const QString kValid = QStringLiteral("有效");
inline const QString kVoid = QStringLiteral("已作废");
inline const QString kBillDeleted = QStringLiteral("单据已删除");
inline const QString kBillVoid = QStringLiteral("单据已作废");
inline const QString kLogReview = OperationLog::action(QStringLiteral("出库复核"));
inline const QString kLogVoid = OperationLog::action(QStringLiteral("出库复核作废"));

QStringList conclusions();

struct Review {
    QString billNumber;
    QString date; // 复核日期 as typed
    QString conclusion;
    QString note;
};

// Records the review of saved outbound bill `review.billNumber` by the
// logged-in operator. Throws QuvoError: no right, a bad date or conclusion,
// the bill not saved (or not outbound), or reviewed already.
void record(TDemoDM &dm, const Review &review);

// Whether saved bill `billNumber` is an outbound bill without a review in force.
bool pending(TDemoDM &dm, const QString &billNumber);

// Inside a save that replaced saved bill `billNumber` (its header row
// `headerId`): its review in force, if any, is void (logged). Inside a
// deletion: marked kBillDeleted, or kBillVoid when the bill was voided.
void voidOnResave(TDemoDM &dm, const QString &billNumber, qint64 headerId);
void markDeleted(TDemoDM &dm, const QString &billNumber, qint64 headerId, bool voided);

// The filters of the two lists; empty texts filter nothing. Dates "yyyy-M-d".
struct Filter {
    QString from;
    QString to;
    QString customer; // start of the name
    QString product;  // start of the name
    QString batch;    // start of the batch number
};
// Saved outbound bills waiting for their review (by the bill's date).
void openPending(NamedQuery &list, const Filter &filter);
// The review records (by the sale's date), every state.
void openRecords(NamedQuery &list, const Filter &filter);

} // namespace DispatchReview
