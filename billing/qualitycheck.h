#pragma once

#include "billfields.h"

#include <QDate>
#include <QString>
#include <QStringList>

class Prompter;
class TDemoDM;
class TGlobal;

// The quality base data (首营资料) as bills see it: the first-time approval of
// parties and products and the validity of their licences (x_dwzz, x_cpzz).
// With "按GSP控制开单" on, a line is refused at confirm and a bill at save when
// its party or product is not approved, a licence it needs has expired, a
// customer's business scope lacks the product's class, or the batch has no
// number or expiry date (or has expired, going out). With it off nothing here
// is asked.
namespace QualityCheck {

// The states of a first-time approval.
inline const QString kPending = QStringLiteral("待审核");
inline const QString kApproved = QStringLiteral("已审核");
inline const QString kStopped = QStringLiteral("停用");
// A licence without end.
inline const QString kPermanent = QStringLiteral("长期");

// The device classes, as kept ("I", "II", "III") and as read ("第II类").
QStringList classes();
QString classText(const QString &deviceClass);
// "I,III" kept in jylb, and back.
QStringList classesOf(const QString &stored);
QString storedClasses(const QStringList &classes);

// A licence's last valid day as kept: "yyyy-MM-dd", kPermanent, or nothing.
enum class Validity { None, Permanent, Valid, Soon, Expired };
// Expired after its last day; Soon from today to `warnDays` days ahead.
Validity validity(const QString &until, const QDate &today, int warnDays = 0);

// What stops `line` of a bill with `header` (its party, its product, its
// batch), or nothing. Reads, writes nothing.
QString lineRefusal(TDemoDM &dm, const BillHeader &header, const LineFields &line, const QDate &today);
// What stops the party of `header`, or nothing.
QString partyRefusal(TDemoDM &dm, const BillHeader &header, const QDate &today);

// "输入完一行确定": with the option on, says the refusal and returns false.
bool lineAllowed(TDemoDM &dm, const TGlobal &global, Prompter &prompter, const BillHeader &header, const LineFields &line,
    const QDate &today = QDate::currentDate());
// What stops the party or a line of the draft (the first), or nothing: the
// party, its products and the lines in one round trip. Inside a transaction on
// a server the party's and products' rows stay share-locked until it ends.
QString draftRefusal(TDemoDM &dm, const BillHeader &header, const QDate &today);
// "保存整张单据": the party and every line of the draft, the first refusal said.
bool billAllowed(TDemoDM &dm, const TGlobal &global, Prompter &prompter, const BillHeader &header,
    const QDate &today = QDate::currentDate());
// The same again inside the save's transaction, on rows a change must wait
// for: throws QuvoError with the refusal. With the option off nothing is asked.
void refuseInsideSave(TDemoDM &dm, const TGlobal &global, const BillHeader &header,
    const QDate &today = QDate::currentDate());

// A line's 批准文号 against the registration number its product was approved
// with: a different one asks (Enter says no), and with "按GSP控制开单" on is
// refused; said. An empty one, or a product without a registration, agrees.
bool registrationAgrees(TDemoDM &dm, const TGlobal &global, Prompter &prompter, const LineFields &line);

} // namespace QualityCheck
