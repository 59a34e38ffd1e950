#pragma once

#include <QDate>
#include <QString>
#include <optional>

// Expiry dates (有效期) are free text on batches. These read the usual ways of
// writing a date and tell whether a batch has expired or expires soon; a text
// that reads as no date is never flagged, and lists that warn of expiry show it
// as unreadable.
namespace Expiry {

// yyyy-MM-dd, yyyy-M-d, yyyyMMdd, yyyy.MM.dd (yyyy.M.d), yyyy/MM/dd (yyyy/M/d),
// yyyy年M月d日; the month forms as labels print them, read as the month's last
// day: yyyy-MM (yyyy-M), yyyy.MM, yyyy/MM, yyyyMM, yyyy年M月. Spaces around are ignored.
std::optional<QDate> parse(const QString &text);

enum class State { Unknown, Fine, Soon, Expired };
// Expired before `today`; Soon from today to `warnDays` days ahead.
State of(const QString &text, const QDate &today, int warnDays);

// The databases read expiry texts by this rule too: expiry_date() and
// expiry_days() of both engines are in sqlfunctions.h.

} // namespace Expiry
