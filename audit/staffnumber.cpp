/*
 * Turns typed staff numbers into the forms in which they are kept, compared and checked. The kept
 * form is NFKC-normalised and trimmed, comparison adds case folding, and the look-alike form also
 * replaces the letters that read like digits. isPlain() and hasInvisible() test a number one
 * character at a time.
 */
#include "staffnumber.h"

#include <QHash>
#include <QList>

namespace StaffNumber {

QString normalised(const QString &typed)
{
    return typed.normalized(QString::NormalizationForm_KC).trimmed();
}

QString comparable(const QString &number)
{
    return normalised(number).toCaseFolded();
}

bool isPlain(const QString &number)
{
    for (const QChar c : number) {
        // Every non-ASCII character is rejected first, so an accented letter fails even though
        // isLetterOrNumber() accepts it; an empty number passes.
        if (c.unicode() > 0x7f || !c.isLetterOrNumber())
            return false;
    }
    return true;
}

QString lookAlike(const QString &number)
{
    static const QHash<QChar, QChar> digitFor {
        { QLatin1Char('o'), QLatin1Char('0') },
        { QLatin1Char('i'), QLatin1Char('1') },
        { QLatin1Char('l'), QLatin1Char('1') },
        { QLatin1Char('z'), QLatin1Char('2') },
        { QLatin1Char('s'), QLatin1Char('5') },
        { QLatin1Char('b'), QLatin1Char('8') },
    };
    // Case-folded before mapping, so only lower-case keys are needed: "OO5" becomes "oo5" and then
    // "005".
    QString out = comparable(number);
    for (QChar &c : out)
        c = digitFor.value(c, c);
    return out;
}

bool hasInvisible(const QString &number)
{
    // Works on whole code points, so a character outside the basic plane is judged once rather
    // than as two halves.
    for (const uint c : number.toUcs4()) {
        switch (QChar::category(c)) {
        case QChar::Other_Control:
        case QChar::Other_Format:
        case QChar::Other_Surrogate: // a lone half
        case QChar::Other_PrivateUse:
        case QChar::Other_NotAssigned:
        case QChar::Separator_Space:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
            return true;
        default:
            break;
        }
        // Letters and marks that show nothing: the combining grapheme joiner,
        // the Hangul fillers, the blank Braille pattern.
        switch (c) {
        case 0x034F:
        case 0x115F:
        case 0x1160:
        case 0x2800:
        case 0x3164:
        case 0xFFA0:
            return true;
        default:
            break;
        }
        if (QChar::isSpace(c))
            return true;
    }
    return false;
}

} // namespace StaffNumber
