#include "gs1table.h"

#include <QDate>

#include <array>
#include <cstring>

// Checks named by the dictionary that are not made (Check::NotMade): the ISO
// code lists (countries 3166 numeric and alpha-2, currencies 4217), the
// importer index of (7040), the package types of (7041), the media types of
// (7241) and the inner structure of coupon codes (8110, 8112). Their values
// are still held to their lengths and characters. The pairings the dictionary
// asks for (req=, ex=) are not checked either: a box may carry its codes on
// two labels, and the dictionary itself judges pairings over all of them.

namespace Gs1 {

namespace {

    using C = Check;

    constexpr Part n(int length, C check = C::None, C check2 = C::None)
    {
        return { Chars::Digits, static_cast<unsigned char>(length), static_cast<unsigned char>(length), false, check, check2 };
    }
    constexpr Part nUpTo(int max, C check = C::None)
    {
        return { Chars::Digits, 1, static_cast<unsigned char>(max), false, check, C::None };
    }
    constexpr Part x(int length, C check = C::None)
    {
        return { Chars::Set82, static_cast<unsigned char>(length), static_cast<unsigned char>(length), false, check, C::None };
    }
    constexpr Part xUpTo(int max, C check = C::None, C check2 = C::None)
    {
        return { Chars::Set82, 1, static_cast<unsigned char>(max), false, check, check2 };
    }
    constexpr Part optional(Part p)
    {
        p.optional = true;
        return p;
    }

    // Shorthands for the rows below.
    constexpr bool P = true; // predefined length
    constexpr bool V = false; // ends at a separator
    constexpr Part kDate = n(6, C::DateYYMMD0);
    constexpr Part kGtin = n(14, C::CheckDigit, C::CompanyPrefix2);
    constexpr Part kGln = n(13, C::CheckDigit, C::CompanyPrefix);
    constexpr Part kCountry = n(3, C::NotMade);
    constexpr Part kMeasure = n(6);

    template <typename... Parts> constexpr AiSpec ai(const char *first, const char *last, bool predefined, Parts... parts)
    {
        return { first, last, predefined, { parts... }, static_cast<unsigned char>(sizeof...(parts)) };
    }
    constexpr AiSpec one(const char *digits, bool predefined, Part p)
    {
        return ai(digits, digits, predefined, p);
    }

    const AiSpec kTable[] = {
        ai("00", "00", P, n(18, C::CheckDigit, C::CompanyPrefix2)),
        one("01", P, kGtin),
        one("02", P, kGtin),
        one("03", P, kGtin),
        one("10", V, xUpTo(20)),
        one("11", P, kDate),
        one("12", P, kDate),
        one("13", P, kDate),
        one("15", P, kDate),
        one("16", P, kDate),
        one("17", P, kDate),
        one("20", P, n(2)),
        one("21", V, xUpTo(20)),
        one("22", V, xUpTo(20)),
        one("235", V, xUpTo(28)),
        one("240", V, xUpTo(30)),
        one("241", V, xUpTo(30)),
        one("242", V, nUpTo(6)),
        one("243", V, xUpTo(20)),
        one("250", V, xUpTo(30)),
        one("251", V, xUpTo(30)),
        ai("253", "253", V, n(13, C::CheckDigit, C::CompanyPrefix), optional(xUpTo(17))),
        one("254", V, xUpTo(20)),
        ai("255", "255", V, n(13, C::CheckDigit, C::CompanyPrefix), optional(nUpTo(12))),
        one("30", V, nUpTo(8)),
        // Trade and logistic measures: the fourth digit is the decimals, 0 to 5.
        ai("3100", "3105", P, kMeasure),
        ai("3110", "3115", P, kMeasure),
        ai("3120", "3125", P, kMeasure),
        ai("3130", "3135", P, kMeasure),
        ai("3140", "3145", P, kMeasure),
        ai("3150", "3155", P, kMeasure),
        ai("3160", "3165", P, kMeasure),
        ai("3200", "3205", P, kMeasure),
        ai("3210", "3215", P, kMeasure),
        ai("3220", "3225", P, kMeasure),
        ai("3230", "3235", P, kMeasure),
        ai("3240", "3245", P, kMeasure),
        ai("3250", "3255", P, kMeasure),
        ai("3260", "3265", P, kMeasure),
        ai("3270", "3275", P, kMeasure),
        ai("3280", "3285", P, kMeasure),
        ai("3290", "3295", P, kMeasure),
        ai("3300", "3305", P, kMeasure),
        ai("3310", "3315", P, kMeasure),
        ai("3320", "3325", P, kMeasure),
        ai("3330", "3335", P, kMeasure),
        ai("3340", "3345", P, kMeasure),
        ai("3350", "3355", P, kMeasure),
        ai("3360", "3365", P, kMeasure),
        ai("3370", "3375", P, kMeasure),
        ai("3400", "3405", P, kMeasure),
        ai("3410", "3415", P, kMeasure),
        ai("3420", "3425", P, kMeasure),
        ai("3430", "3435", P, kMeasure),
        ai("3440", "3445", P, kMeasure),
        ai("3450", "3455", P, kMeasure),
        ai("3460", "3465", P, kMeasure),
        ai("3470", "3475", P, kMeasure),
        ai("3480", "3485", P, kMeasure),
        ai("3490", "3495", P, kMeasure),
        ai("3500", "3505", P, kMeasure),
        ai("3510", "3515", P, kMeasure),
        ai("3520", "3525", P, kMeasure),
        ai("3530", "3535", P, kMeasure),
        ai("3540", "3545", P, kMeasure),
        ai("3550", "3555", P, kMeasure),
        ai("3560", "3565", P, kMeasure),
        ai("3570", "3575", P, kMeasure),
        ai("3600", "3605", P, kMeasure),
        ai("3610", "3615", P, kMeasure),
        ai("3620", "3625", P, kMeasure),
        ai("3630", "3635", P, kMeasure),
        ai("3640", "3645", P, kMeasure),
        ai("3650", "3655", P, kMeasure),
        ai("3660", "3665", P, kMeasure),
        ai("3670", "3675", P, kMeasure),
        ai("3680", "3685", P, kMeasure),
        ai("3690", "3695", P, kMeasure),
        one("37", V, nUpTo(8)),
        ai("3900", "3909", V, nUpTo(15)),
        ai("3910", "3919", V, n(3, C::NotMade), nUpTo(15)),
        ai("3920", "3929", V, nUpTo(15)),
        ai("3930", "3939", V, n(3, C::NotMade), nUpTo(15)),
        ai("3940", "3943", V, n(4)),
        ai("3950", "3955", V, n(6)),
        one("400", V, xUpTo(30)),
        one("401", V, xUpTo(30, C::CompanyPrefix)),
        one("402", V, n(17, C::CheckDigit, C::CompanyPrefix)),
        one("403", V, xUpTo(30)),
        ai("410", "417", P, kGln),
        one("420", V, xUpTo(20)),
        ai("421", "421", V, kCountry, xUpTo(9)),
        one("422", V, kCountry),
        ai("423", "423", V, kCountry, optional(kCountry), optional(kCountry), optional(kCountry), optional(kCountry)),
        one("424", V, kCountry),
        ai("425", "425", V, kCountry, optional(kCountry), optional(kCountry), optional(kCountry), optional(kCountry)),
        one("426", V, kCountry),
        one("427", V, xUpTo(3)),
        // Addresses of a parcel's recipient and its return.
        ai("4300", "4301", V, xUpTo(35, C::PercentEncoded)),
        ai("4302", "4306", V, xUpTo(70, C::PercentEncoded)),
        one("4307", V, x(2, C::NotMade)),
        one("4308", V, xUpTo(30)),
        ai("4309", "4309", V, n(10, C::Latitude), n(10, C::Longitude)),
        ai("4310", "4311", V, xUpTo(35, C::PercentEncoded)),
        ai("4312", "4316", V, xUpTo(70, C::PercentEncoded)),
        one("4317", V, x(2, C::NotMade)),
        one("4318", V, xUpTo(20)),
        one("4319", V, xUpTo(30)),
        one("4320", V, xUpTo(35, C::PercentEncoded)),
        ai("4321", "4323", V, n(1, C::YesNo)),
        ai("4324", "4325", V, kDate, n(4, C::TimeHHMI)),
        one("4326", V, n(6, C::DateYYMMDD)),
        ai("4330", "4333", V, n(6), optional(x(1, C::Hyphen))),
        one("7001", V, n(13)),
        one("7002", V, xUpTo(30)),
        ai("7003", "7003", V, n(6, C::DateYYMMDD), n(4, C::TimeHHMI)),
        one("7004", V, nUpTo(4)),
        one("7005", V, xUpTo(12)),
        one("7006", V, n(6, C::DateYYMMDD)),
        ai("7007", "7007", V, n(6, C::DateYYMMDD), optional(n(6, C::DateYYMMDD))),
        one("7008", V, xUpTo(3)),
        one("7009", V, xUpTo(10)),
        one("7010", V, xUpTo(2)),
        ai("7011", "7011", V, n(6, C::DateYYMMDD), optional(n(4, C::TimeHHMI))),
        ai("7020", "7022", V, xUpTo(20)),
        one("7023", V, xUpTo(30, C::CompanyPrefix)),
        ai("7030", "7039", V, n(3, C::NotMade), xUpTo(27)),
        ai("7040", "7040", V, n(1), x(1), x(1), x(1, C::NotMade)),
        one("7041", V, xUpTo(4, C::NotMade)),
        ai("710", "717", V, xUpTo(20)), // national healthcare reimbursement numbers
        ai("7230", "7239", V, x(2), xUpTo(28)), // certification references
        one("7240", V, xUpTo(20)), // protocol ID
        one("7241", V, n(2, C::NotMade)),
        one("7242", V, xUpTo(25)),
        one("7250", V, n(8, C::DateYYYYMMDD)),
        ai("7251", "7251", V, n(8, C::DateYYYYMMDD), n(4, C::TimeHHMI)),
        one("7252", V, n(1, C::BiologicalSex)),
        ai("7253", "7254", V, xUpTo(40, C::PercentEncoded)),
        one("7255", V, xUpTo(10)),
        one("7256", V, xUpTo(90, C::PercentEncoded)),
        one("7257", V, xUpTo(70, C::PercentEncoded)),
        one("7258", V, x(3, C::PositionSlash)),
        one("7259", V, xUpTo(40, C::PercentEncoded)),
        ai("8001", "8001", V, n(4, C::NonZero), n(5, C::NonZero), n(3, C::NonZero), n(1, C::Winding), n(1)),
        one("8002", V, xUpTo(20)),
        ai("8003", "8003", V, n(1, C::Zero), n(13, C::CheckDigit, C::CompanyPrefix), optional(xUpTo(16))),
        one("8004", V, xUpTo(30, C::CompanyPrefix)),
        one("8005", V, n(6)),
        ai("8006", "8006", V, kGtin, n(4, C::PieceOfTotal)),
        one("8007", V, xUpTo(34, C::Iban)),
        ai("8008", "8008", V, n(6, C::DateYYMMDD), n(2, C::Hour), optional(n(2, C::Minute)), optional(n(2, C::Second))),
        one("8009", V, xUpTo(50)),
        one("8010", V, Part { Chars::Set39, 1, 30, false, C::CompanyPrefix, C::None }),
        one("8011", V, nUpTo(12, C::NoZeroPrefix)),
        one("8012", V, xUpTo(20)),
        one("8013", V, xUpTo(25, C::CheckPair, C::CompanyPrefix)),
        one("8014", V, xUpTo(25, C::HasNonDigit, C::CheckPair)), // highly individualised device (MUDI)
        one("8017", V, n(18, C::CheckDigit, C::CompanyPrefix)),
        one("8018", V, n(18, C::CheckDigit, C::CompanyPrefix)),
        one("8019", V, nUpTo(10)),
        one("8020", V, xUpTo(25)),
        ai("8026", "8026", V, kGtin, n(4, C::PieceOfTotal)),
        one("8030", V, Part { Chars::Base64Url, 1, 90, false, C::None, C::None }), // digital signature
        one("8040", V, n(15)),
        one("8041", V, n(15)),
        one("8042", V, n(32)),
        ai("8043", "8043", V, n(18), optional(nUpTo(2))),
        one("8110", V, xUpTo(70, C::NotMade)),
        one("8111", V, n(4)),
        one("8112", V, xUpTo(70, C::NotMade)),
        one("8200", V, xUpTo(70)),
        one("90", V, xUpTo(30)),
        ai("91", "99", V, xUpTo(90)),
    };

    // The AIs a Digital Link may not carry in its query (the others of the table may).
    const char *const kNotAttributes[] = { "03", "21", "22", "235", "254", "7040", "7041", "8011", "8014", "8019", "8020", "8040",
        "8041", "8042", "8043", "8200" };

    // Every AI by its digits: an index for each number of digits.
    struct Index {
        std::array<const AiSpec *, 100> two {};
        std::array<const AiSpec *, 1000> three {};
        std::array<const AiSpec *, 10000> four {};

        Index()
        {
            for (const AiSpec &spec : kTable) {
                const int digits = int(std::strlen(spec.first));
                const int from = std::atoi(spec.first);
                const int to = std::atoi(spec.last);
                for (int v = from; v <= to; ++v) {
                    if (digits == 2)
                        two[v] = &spec;
                    else if (digits == 3)
                        three[v] = &spec;
                    else
                        four[v] = &spec;
                }
            }
        }
    };

    const Index &index()
    {
        static const Index i;
        return i;
    }

    int digitAt(QStringView text, qsizetype i)
    {
        if (i >= text.size())
            return -1;
        const char16_t c = text.at(i).unicode();
        return c >= u'0' && c <= u'9' ? c - u'0' : -1;
    }

    bool allDigits(QStringView s)
    {
        for (const QChar c : s) {
            if (c.unicode() < u'0' || c.unicode() > u'9')
                return false;
        }
        return true;
    }

    bool isSet39(QChar c)
    {
        const char16_t u = c.unicode();
        return (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') || u == u'#' || u == u'-' || u == u'/';
    }

    bool isBase64Url(QChar c)
    {
        const char16_t u = c.unicode();
        return (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || u == u'-' || u == u'_';
    }

    // The characters of set 82 in order: a character's value in the check pair.
    const QString &set82InOrder()
    {
        static const QString s = [] {
            QString out;
            for (char16_t u = 33; u < 127; ++u) {
                if (isSet82(QChar(u)))
                    out += QChar(u);
            }
            return out;
        }();
        return s;
    }

    // Only the month and day are judged here; the century is the reader's.
    bool validDay(int year, int month, int day, bool dayZeroAllowed)
    {
        if (month < 1 || month > 12)
            return false;
        if (day == 0)
            return dayZeroAllowed;
        return QDate::isValid(year, month, day);
    }

    // The reason a part's own check refuses `v`, or an empty text.
    QString refusal(Check check, const QString &ai, QStringView v)
    {
        auto number = [&v](qsizetype from, qsizetype count) { return v.mid(from, count).toInt(); };
        switch (check) {
        case C::None:
        case C::NotMade:
            return {};
        case C::CheckDigit:
            return checkDigitValid(v) ? QString() : QStringLiteral("(%1)%2的校验位不对").arg(ai, v.toString());
        case C::CheckPair:
            return checkPairValid(v) ? QString() : QStringLiteral("(%1)%2的校验字符不对").arg(ai, v.toString());
        case C::CompanyPrefix:
        case C::CompanyPrefix2: {
            const qsizetype from = check == C::CompanyPrefix ? 0 : 1;
            return v.size() >= from + 4 && allDigits(v.mid(from, 4)) ? QString()
                                                                     : QStringLiteral("(%1)应以厂商识别代码开头").arg(ai);
        }
        case C::DateYYMMD0:
        case C::DateYYMMDD:
            // 2000 is a leap year, as is every year whose two digits divide by four in the window.
            return validDay(2000 + number(0, 2), number(2, 2), number(4, 2), check == C::DateYYMMD0)
                ? QString()
                : QStringLiteral("(%1)的“%2”不是有效的日期（年月日YYMMDD）").arg(ai, v.toString());
        case C::DateYYYYMMDD:
            return validDay(number(0, 4), number(4, 2), number(6, 2), false)
                ? QString()
                : QStringLiteral("(%1)的“%2”不是有效的日期（年月日YYYYMMDD）").arg(ai, v.toString());
        case C::TimeHHMI:
            return number(0, 2) <= 23 && number(2, 2) <= 59 ? QString()
                                                            : QStringLiteral("(%1)的“%2”不是有效的时间").arg(ai, v.toString());
        case C::Hour:
            return number(0, 2) <= 23 ? QString() : QStringLiteral("(%1)的“%2”不是有效的小时").arg(ai, v.toString());
        case C::Minute:
        case C::Second:
            return number(0, 2) <= 59 ? QString() : QStringLiteral("(%1)的“%2”不是有效的分秒").arg(ai, v.toString());
        case C::YesNo:
            return v == u"0" || v == u"1" ? QString() : QStringLiteral("(%1)只能是0或1").arg(ai);
        case C::NonZero:
            return number(0, v.size()) != 0 ? QString() : QStringLiteral("(%1)中“%2”不能全为零").arg(ai, v.toString());
        case C::Zero:
            return v == u"0" ? QString() : QStringLiteral("(%1)应以0开头").arg(ai);
        case C::Winding:
            return v == u"0" || v == u"1" || v == u"9" ? QString() : QStringLiteral("(%1)的卷绕方向只能是0、1或9").arg(ai);
        case C::PieceOfTotal: {
            const int piece = number(0, 2);
            const int total = number(2, 2);
            return piece >= 1 && piece <= total ? QString()
                                                : QStringLiteral("(%1)的“%2”不是有效的件号与总件数").arg(ai, v.toString());
        }
        case C::NoZeroPrefix:
            return v.size() == 1 || v.at(0) != QLatin1Char('0') ? QString() : QStringLiteral("(%1)不能以0开头").arg(ai);
        case C::HasNonDigit:
            return !allDigits(v) ? QString() : QStringLiteral("(%1)不能只有数字").arg(ai);
        case C::Hyphen:
            return v == u"-" ? QString() : QStringLiteral("(%1)末尾只能是“-”").arg(ai);
        case C::BiologicalSex:
            return v == u"0" || v == u"1" || v == u"2" || v == u"9" ? QString() : QStringLiteral("(%1)只能是0、1、2或9").arg(ai);
        case C::PositionSlash: {
            const bool ok = digitAt(v, 0) >= 1 && v.at(1) == QLatin1Char('/') && digitAt(v, 2) >= digitAt(v, 0);
            return ok ? QString() : QStringLiteral("(%1)的“%2”应是“序号/总数”").arg(ai, v.toString());
        }
        case C::Latitude:
            return v.toLongLong() <= 1800000000LL ? QString() : QStringLiteral("(%1)的纬度超出范围").arg(ai);
        case C::Longitude:
            return v.toLongLong() <= 3600000000LL ? QString() : QStringLiteral("(%1)的经度超出范围").arg(ai);
        case C::PercentEncoded:
            for (qsizetype i = 0; i < v.size(); ++i) {
                if (v.at(i) != QLatin1Char('%'))
                    continue;
                bool ok = false;
                if (i + 2 < v.size())
                    (void)v.mid(i + 1, 2).toInt(&ok, 16);
                if (!ok)
                    return QStringLiteral("(%1)中“%”后应是两位十六进制数").arg(ai);
                i += 2;
            }
            return {};
        case C::Iban: {
            const bool shaped
                = v.size() >= 5 && v.at(0).isUpper() && v.at(1).isUpper() && digitAt(v, 2) >= 0 && digitAt(v, 3) >= 0;
            int rest = 0;
            bool ok = shaped;
            const QString moved = v.mid(4).toString() + v.left(4).toString();
            for (const QChar c : moved) {
                const char16_t u = c.unicode();
                if (u >= u'0' && u <= u'9')
                    rest = (rest * 10 + (u - u'0')) % 97;
                else if (u >= u'A' && u <= u'Z')
                    rest = (rest * 100 + (u - u'A' + 10)) % 97;
                else
                    ok = false;
            }
            return ok && rest == 1 ? QString() : QStringLiteral("(%1)不是有效的IBAN").arg(ai);
        }
        }
        return {};
    }

    // A control character as a message shows it.
    QString controlName(QChar c)
    {
        static const char *const kNames[]
            = { "NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS", "HT", "LF", "VT", "FF", "CR", "SO", "SI", "DLE",
                  "DC1", "DC2", "DC3", "DC4", "NAK", "SYN", "ETB", "CAN", "EM", "SUB", "ESC", "FS", "GS", "RS", "US" };
        const char16_t u = c.unicode();
        if (u < 32)
            return QLatin1Char('<') + QLatin1String(kNames[u]) + QLatin1Char('>');
        if (u == 127)
            return QStringLiteral("<DEL>");
        if (u >= 0x80 && u < 0xA0)
            return QStringLiteral("<U+%1>").arg(QString::number(int(u), 16).toUpper().rightJustified(4, QLatin1Char('0')));
        return QString(c);
    }

    bool isControl(QChar c)
    {
        const char16_t u = c.unicode();
        return u < 32 || u == 127 || (u >= 0x80 && u < 0xA0);
    }

} // namespace

QString visible(QStringView text)
{
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar c : text)
        out += isControl(c) ? controlName(c) : QString(c);
    return out;
}

int AiSpec::minLength() const
{
    int sum = 0;
    for (int i = 0; i < partCount; ++i)
        sum += parts[i].optional ? 0 : parts[i].min;
    return sum;
}

int AiSpec::maxLength() const
{
    int sum = 0;
    for (int i = 0; i < partCount; ++i)
        sum += parts[i].max;
    return sum;
}

bool AiSpec::digitalLinkAttribute() const
{
    for (const char *a : kNotAttributes) {
        if (qstrcmp(a, first) == 0)
            return false;
    }
    return true;
}

std::span<const AiSpec> everyAi()
{
    return kTable;
}

const AiSpec *aiAt(QStringView text, int *digits)
{
    const Index &i = index();
    int v = 0;
    for (int n = 0; n < 4; ++n) {
        const int d = digitAt(text, n);
        if (d < 0)
            return nullptr;
        v = v * 10 + d;
        const AiSpec *found = n == 1 ? i.two[v] : n == 2 ? i.three[v] : n == 3 ? i.four[v] : nullptr;
        if (found) {
            *digits = n + 1;
            return found;
        }
    }
    return nullptr;
}

const AiSpec *aiNamed(QStringView ai)
{
    int digits = 0;
    const AiSpec *spec = aiAt(ai, &digits);
    return spec && digits == ai.size() ? spec : nullptr;
}

std::optional<Problem> checkValue(const AiSpec &spec, const QString &ai, QStringView value)
{
    if (value.size() < spec.minLength() || value.size() > spec.maxLength()) {
        const QString why = spec.minLength() == spec.maxLength()
            ? QStringLiteral("(%1)应有%2位，读到%3位").arg(ai, QString::number(spec.minLength()), QString::number(value.size()))
            : QStringLiteral("(%1)应有%2到%3位，读到%4位")
                  .arg(ai, QString::number(spec.minLength()), QString::number(spec.maxLength()), QString::number(value.size()));
        return Problem { 0, why };
    }
    qsizetype pos = 0;
    for (int p = 0; p < spec.partCount; ++p) {
        const Part &part = spec.parts[p];
        if (pos >= value.size() && part.optional)
            break;
        // A part of variable length is the last one: it takes the rest.
        const qsizetype length = part.min == part.max ? part.min : value.size() - pos;
        if (pos + length > value.size() || length < part.min || length > part.max)
            return Problem { pos, QStringLiteral("(%1)的长度不对：读到%2位").arg(ai, QString::number(value.size())) };
        const QStringView v = value.mid(pos, length);
        for (qsizetype i = 0; i < v.size(); ++i) {
            const QChar c = v.at(i);
            const bool ok = part.chars == Chars::Digits ? digitAt(v, i) >= 0
                : part.chars == Chars::Set82            ? isSet82(c)
                : part.chars == Chars::Set39            ? isSet39(c)
                                                        : isBase64Url(c);
            if (!ok)
                return Problem { pos + i, QStringLiteral("(%1)中不能有“%2”").arg(ai, visible(QStringView(&c, 1))) };
        }
        for (const Check check : { part.check, part.check2 }) {
            const QString why = refusal(check, ai, v);
            if (!why.isEmpty())
                return Problem { pos, why };
        }
        pos += length;
    }
    return std::nullopt;
}

bool checkDigitValid(QStringView digits)
{
    if (digits.size() < 2 || !allDigits(digits))
        return false;
    const qsizetype last = digits.size() - 1;
    int sum = 0;
    for (qsizetype i = 0; i < last; ++i) {
        // From the right of the data digits: weights 3, 1, 3, …
        sum += (digits.at(i).unicode() - u'0') * ((last - i) % 2 == 1 ? 3 : 1);
    }
    return digits.at(last).unicode() - u'0' == (10 - sum % 10) % 10;
}

bool checkPairValid(QStringView key)
{
    static const char kPairChars[] = "23456789ABCDEFGHJKLMNPQRSTUVWXYZ";
    static const int kPrimes[] = { 2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37, 41, 43, 47, 53, 59, 61, 67, 71, 73, 79, 83 };
    if (key.size() < 3 || key.size() - 2 > qsizetype(std::size(kPrimes)))
        return false;
    const qsizetype data = key.size() - 2;
    int sum = 0;
    for (qsizetype i = 0; i < data; ++i) {
        const qsizetype value = set82InOrder().indexOf(key.at(i));
        if (value < 0)
            return false;
        // The rightmost data character weighs 2, the next 3, and so on.
        sum += int(value) * kPrimes[data - 1 - i];
    }
    sum %= 1021;
    return key.at(data) == QLatin1Char(kPairChars[sum / 32]) && key.at(data + 1) == QLatin1Char(kPairChars[sum % 32]);
}

bool isSet82(QChar c)
{
    const char16_t u = c.unicode();
    if ((u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z'))
        return true;
    return QStringView(u"!\"%&'()*+,-./:;<=>?_").contains(c);
}

} // namespace Gs1
