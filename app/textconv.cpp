#include "textconv.h"

#include "errors.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>

namespace TextConv {

QDate toDate(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^\\s*(\\d{1,4})-(\\d{1,2})-(\\d{1,2})\\s*$"));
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
    // Round on the decimal text of the value, so 2.675 (held as 2.67499…) and
    // 0.125 (held exactly) round the way a person reading the digits expects.
    const QString digits = QString::number(value, 'f', std::max(places + 6, 0));
    const qsizetype dot = digits.indexOf(QLatin1Char('.'));
    const bool negative = digits.startsWith(QLatin1Char('-'));
    QString whole = digits.left(dot + (places > 0 ? places + 1 : 0));
    if (places <= 0)
        whole = digits.left(dot);
    const QString rest = digits.mid(dot + 1 + std::max(places, 0));
    double result = QLocale::c().toDouble(whole);
    const double unit = std::pow(10.0, -places);
    const QChar first = rest.isEmpty() ? QLatin1Char('0') : rest.at(0);
    bool up = false;
    if (first > QLatin1Char('5')) {
        up = true;
    } else if (first == QLatin1Char('5')) {
        const bool exactHalf = rest.mid(1).count(QLatin1Char('0')) == rest.size() - 1;
        if (!exactHalf) {
            up = true;
        } else {
            const QString lastKept = whole.right(1) == QLatin1String(".") ? whole.right(2).left(1) : whole.right(1);
            up = (lastKept.at(0).digitValue() % 2) == 1;
        }
    }
    if (up)
        result += negative ? -unit : unit;
    // Bring the sum back onto the decimal grid.
    return QLocale::c().toDouble(QString::number(result, 'f', std::max(places, 0)));
}

} // namespace TextConv
