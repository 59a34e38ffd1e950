#pragma once

#include "errors.h"

#include <QDate>
#include <QString>
#include <QStringList>

// What a hand scanner types for a GS1 barcode on a device's box (GS1-128,
// GS1 DataMatrix, GS1 QR): the element string of application identifiers (AI)
// and their values. It may start with a symbology identifier ("]C1", "]d2",
// "]Q3", "]e0"), carries the group separator (ASCII 29) after a value of
// variable length, and may also be typed in the printed form
// "(01)06901234567892(17)270331(10)B001". Values of the AIs the program uses
// are kept; other AIs of the table are read and passed over.
namespace Gs1 {

// The group separator a scanner sends for FNC1.
inline constexpr QChar kGroupSeparator { 29 };

struct ElementString {
    QString gtin;       // AI 01: the device identifier (UDI-DI), 14 digits, check digit verified
    QString batch;      // AI 10
    QDate production;   // AI 11
    QDate expiry;       // AI 17; day 00 is the month's last day
    QString serial;     // AI 21
    QStringList others; // the other AIs read, as "(AI)value"
};

// A scan that is not a GS1 element string, or a broken one. The message names
// what was read and where the reading stopped.
class Error : public QuvoError {
public:
    using QuvoError::QuvoError;
};

// Reads a scan. `today` decides the century of two-digit years (the GS1 rule:
// from 49 years back to 50 years ahead). Throws Error.
ElementString read(const QString &scanned, const QDate &today = QDate::currentDate());

// True when the text can only be a scan (a symbology identifier, a group
// separator, "(01)" or "01" followed by fourteen digits and more), so that a
// field may take it for one before trying it as typed text.
bool looksLikeScan(const QString &text);

// True when the 14 digits end in their GS1 check digit.
bool gtinCheckDigitValid(const QString &gtin);

} // namespace Gs1
