#pragma once

#include <QString>
#include <QStringView>

#include <optional>
#include <span>

// The application identifiers (AI) of the GS1 system: for each, the parts its
// value is made of, their lengths and characters, and the checks the GS1
// General Specifications name for them (check digits, dates, times, the
// character sets). The facts come from the GS1 Barcode Syntax Dictionary
// (github.com/gs1/gs1-syntax-dictionary), the edition that lists AIs (717) and
// (8040)-(8043), which follows the General Specifications release 25; see
// gs1table.cpp for the checks that are not made.
namespace Gs1 {

enum class Chars : unsigned char {
    Digits, // N
    Set82, // X: GS1 AI encodable character set 82
    Set39, // Y: character set 39 (the 8010 set)
    Base64Url, // Z: file-safe base 64
};

enum class Check : unsigned char {
    None,
    CheckDigit, // GS1 mod-10 check digit as the last digit
    CheckPair, // the two check characters of an alphanumeric key (8013, 8014)
    CompanyPrefix, // a GS1 Company Prefix begins here: at least four digits
    CompanyPrefix2, // the same from the second character
    DateYYMMD0, // YYMMDD, day 00 for the month's last day
    DateYYMMDD, // YYMMDD
    DateYYYYMMDD, // YYYYMMDD
    TimeHHMI, // HHMM
    Hour, // HH
    Minute, // MM
    Second, // SS
    YesNo, // 0 or 1
    NonZero, // not all zeros
    Zero, // "0"
    Winding, // 0, 1 or 9
    PieceOfTotal, // NNMM: piece NN of MM, 1 <= NN <= MM
    NoZeroPrefix, // no leading zero unless it is "0"
    HasNonDigit, // not digits only
    Hyphen, // "-"
    BiologicalSex, // ISO 5218: 0, 1, 2 or 9
    PositionSlash, // "N/M", 1 <= N <= M
    Latitude, // 10 digits, 0 to 1800000000
    Longitude, // 10 digits, 0 to 3600000000
    PercentEncoded, // "%" only before two hexadecimal digits
    Iban, // ISO 13616 with its mod-97 check
    NotMade, // a check of a code list the program does not hold (countries, currencies, …)
};

// One part of a value: its characters, its length (min == max: fixed), whether
// it may be left out (only at the end), and at most two checks.
struct Part {
    Chars chars;
    unsigned char min;
    unsigned char max;
    bool optional;
    Check check;
    Check check2;
};

struct AiSpec {
    const char *first; // the AI, or the first of a run that share the same value ("3100"…"3105")
    const char *last;
    bool predefined; // a value of predefined length: no separator after it
    Part parts[5];
    unsigned char partCount;

    int minLength() const;
    int maxLength() const;
    // A GS1 Digital Link URI may carry it in its query.
    bool digitalLinkAttribute() const;
};

// Every row of the table, in the order of the AIs.
std::span<const AiSpec> everyAi();

// The AI of the table that `text` starts with, and its number of digits; null
// when none does.
const AiSpec *aiAt(QStringView text, int *digits);
// The AI whose digits are exactly `ai`; null when there is none.
const AiSpec *aiNamed(QStringView ai);

// What is wrong with `value` as the value of `spec`: the reason and the
// offset of the character where it shows; nothing when it is right.
struct Problem {
    qsizetype at;
    QString why;
};
std::optional<Problem> checkValue(const AiSpec &spec, const QString &ai, QStringView value);

// The GS1 mod-10 check digit of all digits of `digits` but the last, against the last.
bool checkDigitValid(QStringView digits);
// The two check characters of an alphanumeric key (GMN, MUDI), against its last two.
bool checkPairValid(QStringView key);

// `text` as a message shows it: every control character by its name ("<GS>", "<RS>", "<EOT>", "<DEL>").
QString visible(QStringView text);

// Every character of GS1's character set 82.
bool isSet82(QChar c);

} // namespace Gs1
