#pragma once

#include "errors.h"

#include <QDate>
#include <QString>
#include <QStringList>

// What a hand scanner types for the UDI label on a device's box, whichever of
// the kinds a device sold in China carries:
// - a GS1 element string (GS1-128, GS1 DataMatrix, GS1 QR, GS1 DotCode): the
//   application identifiers (AI) and their values, perhaps after a symbology
//   identifier ("]C1", "]e0"-"]e2", "]d2", "]Q3", "]J1"), with the group
//   separator (ASCII 29) after a value of variable length; or typed in the
//   printed form "(01)06901234567892(17)270331(10)B001";
// - a GS1 Digital Link URI in a QR code ("https://any.domain/01/06901234567892/10/B001?17=270331");
// - a plain EAN-13, EAN-8, UPC-A or ITF-14 code: the product alone;
// - an MA (IDcode) code: "MA.156.M0.<registrant>.<product>" and its
//   production units (".L" batch, ".S" serial, ".M" production date, ".V"/".E"
//   expiry, ".D" sterilisation batch).
// Values of the fields the program uses are kept; other AIs of the table are
// checked and passed over.
namespace Gs1 {

// The group separator a scanner sends for FNC1.
inline constexpr QChar kGroupSeparator { 29 };

// Where a reading came from.
enum class Carrier { ElementString, DigitalLink, PlainCode, MaCode };

struct ElementString {
    Carrier carrier = Carrier::ElementString;
    QString gtin; // AI 01: the device identifier (UDI-DI), 14 digits, check digit verified
    QString maCode; // an MA code's device identifier "MA.156.M0.<registrant>.<product>"
    QString batch; // AI 10
    QDate production; // AI 11
    QDate expiry; // AI 17; day 00 is the month's last day
    QString serial; // AI 21
    QStringList others; // the other AIs read, as "(AI)value"

    // The device identifier whichever the kind: the GTIN or the MA code's.
    QString deviceIdentifier() const { return gtin.isEmpty() ? maCode : gtin; }
};

// What the program says of a plain product code.
inline constexpr char16_t kPlainCodeNote[] = u"普通商品条码，不含批号和有效期";

// A scan that is none of the kinds, or a broken one. The message names what
// was read and where the reading stopped, control characters shown as "<GS>".
class Error : public QuvoError {
public:
    using QuvoError::QuvoError;
};

// Reads a scan. `today` decides the century of two-digit years (the GS1 rule:
// from 49 years back to 50 years ahead). Throws Error.
ElementString read(const QString &scanned, const QDate &today = QDate::currentDate());

// True when the text can only be a scan (a symbology identifier, a group
// separator, "(01)" or "01" followed by fourteen digits and more, an HTTP(S)
// URI, an MA code, 8, 12, 13 or 14 digits ending in their check digit), so
// that a field may take it for one before trying it as typed text.
bool looksLikeScan(const QString &text);

// True when the 14 digits end in their GS1 check digit.
bool gtinCheckDigitValid(const QString &gtin);

} // namespace Gs1
