#include "textconv.h"

#include "errors.h"

#include <QLocale>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace TextConv {

QDate toDate(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^\\s*(\\d{4})-(\\d{1,2})-(\\d{1,2})\\s*$"));
    const auto m = pattern.match(text);
    if (m.hasMatch()) {
        QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        if (d.isValid())
            return d;
    }
    throw ConversionError(QStringLiteral("'%1' is not a valid date").arg(text));
}

QString dateText(const QDate &date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

double toFloat(const QString &text)
{
    static const QRegularExpression pattern(
        QStringLiteral("^\\s*[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?\\s*$"));
    if (pattern.match(text).hasMatch()) {
        bool ok = false;
        const double v = QLocale::c().toDouble(text.trimmed(), &ok);
        if (ok && std::isfinite(v))
            return v;
    }
    throw ConversionError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
}

int toInt(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^\\s*[+-]?\\d+\\s*$"));
    if (pattern.match(text).hasMatch()) {
        bool ok = false;
        const int v = text.trimmed().toInt(&ok);
        if (ok)
            return v;
    }
    throw ConversionError(QStringLiteral("'%1' is not a valid integer value").arg(text));
}

QString shortestText(double value)
{
    if (value == 0)
        return QStringLiteral("0");
    QString s = QString::number(value, 'g', 15);
    const qsizetype e = s.indexOf(QLatin1Char('e'));
    if (e < 0)
        return s;
    // Exponent form for very large or very small numbers: "1E15", "1E-5".
    QString mantissa = s.left(e);
    int exponent = s.mid(e + 1).toInt();
    return mantissa + QLatin1Char('E') + QString::number(exponent);
}

double roundHalfEven(double value, int places)
{
    // Scale, round to the nearest integer with an exact half going to the even
    // one (the default rounding mode of nearbyint), scale back.
    const double scale = std::pow(10.0, places);
    return std::nearbyint(value * scale) / scale;
}

QString roundedText(double value, int places)
{
    if (!std::isfinite(value))
        throw ConversionError(QStringLiteral("'%1' is not a valid floating point value").arg(value));
    const bool negative = value < 0;
    const double magnitude = std::fabs(value);
    // Fifteen significant digits are what the user sees of a stored amount; past
    // 10^15 a double holds no 分 any more.
    const int wholeDigits = static_cast<int>(std::floor(std::log10(std::max(magnitude, 1.0)))) + 1;
    QString digits = QString::number(magnitude, 'f', std::max(0, 15 - wholeDigits));
    qsizetype dot = digits.indexOf(QLatin1Char('.'));
    if (dot < 0) {
        digits += QLatin1Char('.');
        dot = digits.size() - 1;
    }
    digits += QString(places + 1, QLatin1Char('0'));
    const bool roundUp = digits.at(dot + 1 + places) >= QLatin1Char('5');
    QString kept = digits.left(dot) + digits.mid(dot + 1, places); // whole units of the last place, as digits
    if (roundUp) {
        qsizetype i = kept.size() - 1;
        while (i >= 0 && kept.at(i) == QLatin1Char('9'))
            kept[i--] = QLatin1Char('0');
        if (i < 0)
            kept.prepend(QLatin1Char('1'));
        else
            kept[i] = QChar(kept.at(i).unicode() + 1);
    }
    while (kept.size() < places + 1)
        kept.prepend(QLatin1Char('0'));
    const QString text = places == 0 ? kept : kept.left(kept.size() - places) + QLatin1Char('.') + kept.right(places);
    const bool zero = std::all_of(kept.cbegin(), kept.cend(), [](QChar c) { return c == QLatin1Char('0'); });
    return negative && !zero ? QLatin1Char('-') + text : text;
}

QString centsText(double value)
{
    return roundedText(value, 2);
}

QString moneyText(const QVariant &amount)
{
    const double v = amount.isNull() ? 0.0 : amount.toDouble();
    return v > -0.005 && v < 0.005 ? QStringLiteral("0") : shortestText(v);
}

QString sumText(const QVariant &sum)
{
    return shortestText(sum.isNull() ? 0.0 : sum.toDouble());
}

} // namespace TextConv
