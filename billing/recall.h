#pragma once

#include "operationlog.h"

#include "qualitylock.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

class NamedQuery;
class TDemoDM;

// The recall of a batch (召回): every customer who received it, found from
// the saved outbound lines as the batch trace finds them, and each contact
// made with them (day, way, result) until the recall is closed. Opening,
// contacts and closing take the right "质量管理" and are logged.
namespace Recall {

inline const QString kOpen = QStringLiteral("进行中");
inline const QString kClosed = QStringLiteral("已关闭");
inline const QString kLogOpen = OperationLog::action(QStringLiteral("发起召回"));
inline const QString kLogContact = OperationLog::action(QStringLiteral("召回联系"));
inline const QString kLogClose = OperationLog::action(QStringLiteral("关闭召回"));

// "电话", "短信", "上门", "函件", "其他".
QStringList ways();

struct Record {
    qint64 iid = 0;
    QualityLock::Batch batch;
    QString state; // kOpen or kClosed
    QString openedBy;
    QString openedOn;
};

// The open recall of `batch`, or nothing.
std::optional<Record> openOf(TDemoDM &dm, const QualityLock::Batch &batch);
// Recall `iid`, or nothing.
std::optional<Record> byId(TDemoDM &dm, qint64 iid);

// Opens a recall of `batch` (its open one when it has one). Throws QuvoError:
// no right, no product or batch number.
Record open(TDemoDM &dm, const QualityLock::Batch &batch, const QDate &today = QDate::currentDate());

struct Contact {
    QString customer;
    QString date; // as typed, "yyyy-M-d"
    QString way;
    QString result;
};
// Records a contact with a customer of recall `iid`. Throws QuvoError: no
// right, a bad date, an empty way or result, or the recall closed.
void addContact(TDemoDM &dm, qint64 iid, const Contact &contact);
// Closes recall `iid` with `note`. Throws QuvoError: no right, closed already.
void close(TDemoDM &dm, qint64 iid, const QString &note, const QDate &today = QDate::currentDate());

// The customers' lines: the saved outbound lines of the batch (the rows the
// batch trace lists as 出库单), with phone, address and quantity, and the
// contacts of recall `iid` made with each customer so far (lxcs) and the last
// one's result (zhjg).
// Lines of void bills (作废) are listed too, zt "作废" (empty on the others).
void openCustomers(NamedQuery &list, const QualityLock::Batch &batch, qint64 iid);
// The contacts of recall `iid`, in the order they were made.
void openContacts(NamedQuery &list, qint64 iid);
// Every recall, open ones first, newest first.
void openRecalls(NamedQuery &list, bool openOnly);

} // namespace Recall
