#pragma once

#include <QDate>
#include <QString>
#include <QVariant>

// Conversions between field texts and values, with the error texts the user sees.
namespace TextConv {

// "yyyy-M-d" with "-" separators (what the date picker writes is "yyyy-MM-dd").
// The year has its four digits: "26-11-01" is no date, not the year 26.
// Throws ConversionError "'TEXT' is not a valid date".
QDate toDate(const QString &text);

// The stored and shown form of a date: "yyyy-MM-dd".
QString dateText(const QDate &date);

// A decimal number, blanks around it allowed. Throws ConversionError
// "'TEXT' is not a valid floating point value".
double toFloat(const QString &text);

// A decimal integer. Throws ConversionError "'TEXT' is not a valid integer value".
int toInt(const QString &text);

// Up to 15 significant digits, no trailing zeros, "." as decimal point: 12.5, 100, 0.05.
QString shortestText(double value);

// A sum read back from SQL: its shortest text, "0" for the NULL of a sum over no rows.
QString sumText(const QVariant &sum);

// A money figure: its shortest text, but "0" for a leftover of binary fractions
// under half a 分 (1.1 + 2.2 − 3.3 = 4.4E-16) and for NULL.
QString moneyText(const QVariant &amount);

// Round half to even at `places` decimals, as the line amount is rounded.
double roundHalfEven(double value, int places);

// A money amount on paper: rounded to whole 分 half away from zero, judged on
// the decimal text the user sees (2.675 → "2.68", 0.015 → "0.02", -0.005 →
// "-0.01"), always with two decimals. Printed figures and capital numerals
// both come from this text so they cannot disagree.
QString centsText(double value);
// The same rounding at `places` decimals (0: whole yuan, "3", "-3").
QString roundedText(double value, int places);

} // namespace TextConv
