#include "gs1.h"

#include "gs1table.h"

#include <QByteArray>
#include <QHash>

namespace Gs1 {

namespace {

    // The symbology identifiers of GS1 data: GS1-128, GS1 DataBar and
    // composites, GS1 DataMatrix, GS1 QR, GS1 DotCode.
    const char *const kGs1Symbologies[] = { "]C1", "]e0", "]e1", "]e2", "]d2", "]Q3", "]J1" };

    bool isAsciiDigit(QChar c)
    {
        return c.unicode() >= u'0' && c.unicode() <= u'9';
    }

    bool allDigits(QStringView s)
    {
        for (const QChar c : s) {
            if (!isAsciiDigit(c))
                return false;
        }
        return !s.isEmpty();
    }

    // The length of a symbology identifier ("]" and two characters) at the start, or 0.
    qsizetype symbologyLength(QStringView t)
    {
        if (t.size() >= 3 && t.at(0) == QLatin1Char(']') && t.at(1).unicode() < 128 && t.at(1).isLetter()
            && t.at(2).unicode() < 128 && t.at(2).isLetterOrNumber())
            return 3;
        return 0;
    }

    bool isGs1Symbology(QStringView t)
    {
        for (const char *s : kGs1Symbologies) {
            if (t.startsWith(QLatin1String(s)))
                return true;
        }
        return false;
    }

    bool startsWithHttp(QStringView t)
    {
        return t.startsWith(u"http://", Qt::CaseInsensitive) || t.startsWith(u"https://", Qt::CaseInsensitive);
    }

    bool isPlainCodeLength(qsizetype n)
    {
        return n == 8 || n == 12 || n == 13 || n == 14;
    }

    // The place of character `i` of `text` in what the message shows of it.
    qsizetype shownIndex(QStringView text, qsizetype i)
    {
        qsizetype at = 0;
        for (qsizetype k = 0; k < i && k < text.size(); ++k)
            at += visible(text.mid(k, 1)).size();
        return at;
    }

    class Reader {
    public:
        Reader(const QString &scanned, const QDate &today)
            : m_scanned(scanned.trimmed())
            , m_today(today)
        {
        }

        ElementString read()
        {
            const qsizetype id = symbologyLength(m_scanned);
            const bool gs1 = id > 0 && isGs1Symbology(m_scanned);
            m_base = id;
            const QString text = m_scanned.mid(id);
            if (text.isEmpty())
                fail(0, QStringLiteral("没有条码内容"));
            if (!gs1 && startsWithHttp(text)) {
                readDigitalLink(text);
            } else if (!gs1 && text.startsWith(QLatin1String("MA."))) {
                readMa(text);
            } else if (!gs1 && allDigits(text) && isPlainCodeLength(text.size())) {
                // Digits only: a plain code, unless they read in full as an
                // element string of values of predefined length ("17270331").
                Reader trial(*this);
                try {
                    trial.readRaw(text);
                } catch (const Error &) {
                    trial.m_values.clear();
                }
                if (!trial.m_values.isEmpty() && trial.allPredefined())
                    *this = trial;
                else
                    readPlain(text);
            } else if (text.startsWith(QLatin1Char('('))) {
                readPrinted(text);
            } else {
                int digits = 0;
                const QStringView first = QStringView(text).mid(text.startsWith(kGroupSeparator) ? 1 : 0);
                if (!gs1 && !aiAt(first, &digits))
                    unrecognised();
                readRaw(text);
            }
            if (m_read.isEmpty())
                fail(0, QStringLiteral("没有读出任何应用标识符"));
            return m_result;
        }

    private:
        // Every AI read has a value of predefined length.
        bool allPredefined() const
        {
            for (auto it = m_values.cbegin(); it != m_values.cend(); ++it) {
                if (!aiNamed(it.key())->predefined)
                    return false;
            }
            return true;
        }

        [[noreturn]] void unrecognised() const { throw Error(QStringLiteral("无法识别的条码：%1").arg(visible(m_scanned))); }

        // "(01)…(17)…": each AI in brackets, its value up to the next bracket.
        void readPrinted(const QString &text)
        {
            qsizetype pos = 0;
            while (pos < text.size()) {
                if (text.at(pos) != QLatin1Char('('))
                    fail(pos, QStringLiteral("这里应是“(”"));
                const qsizetype close = text.indexOf(QLatin1Char(')'), pos);
                if (close < 0)
                    fail(pos, QStringLiteral("“(”后没有“)”"));
                const QString inside = text.mid(pos + 1, close - pos - 1);
                if (!aiNamed(inside))
                    fail(pos + 1, QStringLiteral("“%1”不是认识的应用标识符").arg(visible(inside)));
                qsizetype end = text.indexOf(QLatin1Char('('), close + 1);
                if (end < 0)
                    end = text.size();
                take(inside, text.mid(close + 1, end - close - 1), close + 1);
                pos = end;
            }
        }

        // The element string as encoded: a value of predefined length runs on
        // into the next AI, any other ends at a separator or the end.
        void readRaw(const QString &text)
        {
            qsizetype pos = 0;
            while (pos < text.size()) {
                if (text.at(pos) == kGroupSeparator) { // FNC1 at the start, or after a value that needs none
                    ++pos;
                    continue;
                }
                int digits = 0;
                const AiSpec *spec = aiAt(QStringView(text).mid(pos), &digits);
                if (!spec)
                    fail(pos, QStringLiteral("“%1”不是认识的应用标识符").arg(visible(QStringView(text).mid(pos, 4))));
                const QString ai = text.mid(pos, digits);
                const qsizetype start = pos + digits;
                qsizetype end;
                if (spec->predefined) {
                    end = start + spec->minLength();
                    if (end > text.size())
                        fail(start,
                            QStringLiteral("(%1)应有%2位，只有%3位")
                                .arg(ai, QString::number(spec->minLength()), QString::number(text.size() - start)));
                } else {
                    end = text.indexOf(kGroupSeparator, start);
                    if (end < 0)
                        end = text.size();
                }
                take(ai, text.mid(start, end - start), start);
                pos = end;
            }
        }

        // A plain EAN-13, EAN-8, UPC-A or ITF-14: the product's code alone.
        void readPlain(const QString &text)
        {
            const QString gtin = text.rightJustified(14, QLatin1Char('0'));
            if (!checkDigitValid(gtin))
                fail(text.size() - 1, QStringLiteral("商品条码%1的校验位不对").arg(text));
            m_result.carrier = Carrier::PlainCode;
            take(QStringLiteral("01"), gtin, 0, false);
        }

        // "https://domain/any/path/01/{gtin}/10/{batch}/21/{serial}?17=…&11=…"
        void readDigitalLink(const QString &text)
        {
            m_result.carrier = Carrier::DigitalLink;
            const qsizetype authority = text.indexOf(QLatin1String("//")) + 2;
            qsizetype pathStart = authority;
            while (pathStart < text.size() && text.at(pathStart) != QLatin1Char('/') && text.at(pathStart) != QLatin1Char('?')
                && text.at(pathStart) != QLatin1Char('#'))
                ++pathStart;
            qsizetype pathEnd = pathStart;
            while (pathEnd < text.size() && text.at(pathEnd) != QLatin1Char('?') && text.at(pathEnd) != QLatin1Char('#'))
                ++pathEnd;
            // The path's segments with their places.
            QList<std::pair<QString, qsizetype>> segments;
            for (qsizetype i = pathStart; i < pathEnd;) {
                const qsizetype next = text.indexOf(QLatin1Char('/'), i + 1);
                const qsizetype end = next < 0 || next > pathEnd ? pathEnd : next;
                segments.append({ text.mid(i + 1, end - i - 1), i + 1 });
                i = end;
            }
            while (!segments.isEmpty() && segments.last().first.isEmpty())
                segments.removeLast(); // a trailing "/"
            // From the end: the key's qualifiers (22, 10, 21 in that order, or
            // 235), then the key (01); whatever comes before is the site's own path.
            static const QStringList kQualifiers { QStringLiteral("22"), QStringLiteral("10"), QStringLiteral("21") };
            qsizetype keyAt = -1;
            for (qsizetype i = segments.size() - 2; i >= 0; i -= 2) {
                const QString ai = shortName(segments.at(i).first);
                if (ai == QLatin1String("01")) {
                    keyAt = i;
                    break;
                }
                if (!kQualifiers.contains(ai) && ai != QLatin1String("235"))
                    break;
            }
            if (keyAt < 0)
                unrecognised();
            const auto &[gtinText, gtinAt] = segments.at(keyAt + 1);
            const QString gtin = decoded(gtinText, gtinAt);
            if (!allDigits(gtin) || !isPlainCodeLength(gtin.size()))
                fail(gtinAt, QStringLiteral("链接中的产品标识“%1”应是8、12、13或14位数字").arg(visible(gtin)));
            take(QStringLiteral("01"), gtin.rightJustified(14, QLatin1Char('0')), gtinAt, gtin.size() == 14);
            int order = -1;
            for (qsizetype i = keyAt + 2; i + 1 < segments.size(); i += 2) {
                const QString ai = shortName(segments.at(i).first);
                const int place = int(kQualifiers.indexOf(ai));
                const bool alone = ai == QLatin1String("235") && keyAt + 4 == segments.size();
                if (!alone && place <= order)
                    fail(segments.at(i).second, QStringLiteral("链接路径中的(%1)不在应在的位置").arg(visible(ai)));
                order = place;
                const auto &[value, at] = segments.at(i + 1);
                const QString v = decoded(value, at);
                take(ai, v, at, v == value);
            }
            if (segments.size() > keyAt + 2 && (segments.size() - keyAt) % 2 != 0)
                fail(segments.last().second, QStringLiteral("链接路径中的“%1”没有值").arg(visible(segments.last().first)));
            // The query's AIs; other parameters ("linkType", a shop's own) are not ours.
            if (pathEnd < text.size() && text.at(pathEnd) == QLatin1Char('?')) {
                qsizetype end = text.indexOf(QLatin1Char('#'), pathEnd);
                if (end < 0)
                    end = text.size();
                for (qsizetype i = pathEnd + 1; i < end;) {
                    qsizetype next = text.indexOf(QLatin1Char('&'), i);
                    if (next < 0 || next > end)
                        next = end;
                    const QString pair = text.mid(i, next - i);
                    const qsizetype eq = pair.indexOf(QLatin1Char('='));
                    const QString key = eq < 0 ? pair : pair.left(eq);
                    if (allDigits(key)) {
                        const AiSpec *spec = aiNamed(key);
                        if (!spec || !spec->digitalLinkAttribute())
                            fail(i, QStringLiteral("链接参数中的“%1”不是可用的应用标识符").arg(visible(key)));
                        const QString raw = eq < 0 ? QString() : pair.mid(eq + 1);
                        const QString v = decoded(raw, i + eq + 1);
                        take(key, v, i + eq + 1, v == raw);
                    }
                    i = next + 1;
                }
            }
        }

        // The AI a path segment names: its digits, or an older short name.
        static QString shortName(const QString &segment)
        {
            static const QHash<QString, QString> kNames { { QStringLiteral("gtin"), QStringLiteral("01") },
                { QStringLiteral("cpv"), QStringLiteral("22") }, { QStringLiteral("lot"), QStringLiteral("10") },
                { QStringLiteral("ser"), QStringLiteral("21") } };
            return kNames.value(segment, segment);
        }

        // A segment or parameter with its percent-encoding undone (UTF-8).
        QString decoded(const QString &value, qsizetype at) const
        {
            QByteArray bytes;
            for (qsizetype i = 0; i < value.size(); ++i) {
                const QChar c = value.at(i);
                if (c != QLatin1Char('%')) {
                    bytes += QString(c).toUtf8();
                    continue;
                }
                bool ok = i + 2 < value.size();
                const int byte = ok ? QStringView(value).mid(i + 1, 2).toInt(&ok, 16) : 0;
                if (!ok)
                    fail(at + i, QStringLiteral("“%”后应是两位十六进制数"));
                bytes += char(byte);
                i += 2;
            }
            return QString::fromUtf8(bytes);
        }

        // "MA.156.M0.<registrant: 6 digits>.<product: 8 digits>" then ".L…", ".S…", ….
        void readMa(const QString &text)
        {
            m_result.carrier = Carrier::MaCode;
            const QStringList units = text.split(QLatin1Char('.'));
            // MA, the country, the sector, the registrant, the product.
            if (units.size() < 5 || units.at(1).size() != 3 || !allDigits(units.at(1)) || units.at(2).size() != 2
                || units.at(3).size() != 6 || !allDigits(units.at(3)) || units.at(4).size() != 8 || !allDigits(units.at(4)))
                fail(0, QStringLiteral("MA码的产品标识应是“MA.国家代码3位.行业代码2位.注册人代码6位.产品编码8位”"));
            m_result.maCode = units.mid(0, 5).join(QLatin1Char('.'));
            m_read << m_result.maCode;
            qsizetype at = m_result.maCode.size() + 1;
            for (qsizetype u = 5; u < units.size(); ++u) {
                const QString &unit = units.at(u);
                const QString value = unit.mid(1);
                const QChar kind = unit.isEmpty() ? QChar() : unit.at(0);
                if (value.isEmpty())
                    fail(at, QStringLiteral("MA码的数据单元“.%1”没有内容").arg(visible(unit)));
                for (qsizetype i = 0; i < value.size(); ++i) {
                    if (!isSet82(value.at(i)))
                        fail(at + 1 + i, QStringLiteral(".%1中不能有“%2”").arg(kind, visible(value.mid(i, 1))));
                }
                if (kind == QLatin1Char('L'))
                    keepOnce(m_result.batch, QStringLiteral("批号"), value, at);
                else if (kind == QLatin1Char('S'))
                    keepOnce(m_result.serial, QStringLiteral("序列号"), value, at);
                else if (kind == QLatin1Char('M'))
                    keepOnce(m_result.production, QStringLiteral("生产日期"), maDate(value, at), at);
                else if (kind == QLatin1Char('V') || kind == QLatin1Char('E'))
                    keepOnce(m_result.expiry, QStringLiteral("有效期"), maDate(value, at), at);
                else if (kind == QLatin1Char('D'))
                    m_result.others << QStringLiteral("灭菌批号") + value;
                else
                    fail(at, QStringLiteral("“.%1”不是MA码认识的数据单元").arg(visible(unit.left(1))));
                m_read << QLatin1Char('.') + unit;
                at += unit.size() + 1;
            }
        }

        QDate maDate(const QString &value, qsizetype at) const
        {
            QDate date;
            if (allDigits(value) && value.size() == 6)
                date = dateOf(value, false);
            else if (allDigits(value) && value.size() == 8)
                date = QDate(value.left(4).toInt(), value.mid(4, 2).toInt(), value.mid(6, 2).toInt());
            if (!date.isValid())
                fail(at, QStringLiteral("MA码中的“%1”不是有效的日期（6位或8位年月日）").arg(value));
            return date;
        }

        template <typename T> void keepOnce(T &field, const QString &what, const T &value, qsizetype at)
        {
            if (field != T() && field != value)
                fail(at, QStringLiteral("条码中%1出现两次且不相同：%2、%3").arg(what, text(field), text(value)));
            field = value;
        }
        static QString text(const QString &s) { return s; }
        static QString text(const QDate &d) { return d.toString(QStringLiteral("yyyyMMdd")); }

        // One AI and its value, `at` the value's place; `exact`: a fault in the
        // value is shown at its own character, else at the value's start.
        void take(const QString &ai, const QString &value, qsizetype at, bool exact = true)
        {
            const AiSpec *spec = aiNamed(ai);
            if (!spec)
                fail(at, QStringLiteral("“%1”不是认识的应用标识符").arg(visible(ai)));
            if (const auto problem = checkValue(*spec, ai, value))
                fail(exact ? at + problem->at : at, problem->why);
            const auto seen = m_values.constFind(ai);
            if (seen != m_values.cend()) {
                if (*seen != value)
                    fail(at, QStringLiteral("条码中(%1)出现两次且不相同：%2、%3").arg(ai, visible(*seen), visible(value)));
                return;
            }
            m_values.insert(ai, value);
            if (ai == QLatin1String("01"))
                m_result.gtin = value;
            else if (ai == QLatin1String("10"))
                m_result.batch = value;
            else if (ai == QLatin1String("11"))
                m_result.production = dateOf(value, true);
            else if (ai == QLatin1String("17"))
                m_result.expiry = dateOf(value, true);
            else if (ai == QLatin1String("21"))
                m_result.serial = value;
            else
                m_result.others << QLatin1Char('(') + ai + QLatin1Char(')') + value;
            m_read << QLatin1Char('(') + ai + QLatin1Char(')') + value;
        }

        // YYMMDD, the century by GS1's rule (from 49 years back to 50 ahead);
        // day 00 the month's last day where `dayZero`.
        QDate dateOf(const QString &value, bool dayZero) const
        {
            const int yy = value.left(2).toInt();
            const int month = value.mid(2, 2).toInt();
            const int day = value.mid(4, 2).toInt();
            const int thisYear = m_today.year();
            int year = thisYear - thisYear % 100 + yy;
            const int ahead = yy - thisYear % 100;
            if (ahead >= 51)
                year -= 100;
            else if (ahead <= -50)
                year += 100;
            if (month < 1 || month > 12)
                return {};
            if (day == 0)
                return dayZero ? QDate(year, month, 1).addMonths(1).addDays(-1) : QDate();
            return QDate(year, month, day);
        }

        // `at`: a place in the text after the symbology identifier; the
        // message counts on the scan as it shows it.
        [[noreturn]] void fail(qsizetype at, const QString &why) const
        {
            const qsizetype place = shownIndex(m_scanned, m_base + at) + 1;
            throw Error(QStringLiteral("条码“%1”无法识别：%2（停在第%3个字符；已读出：%4）。")
                            .arg(visible(m_scanned), why, QString::number(place),
                                m_read.isEmpty() ? QStringLiteral("无") : visible(m_read.join(QString()))));
        }

        QString m_scanned;
        QDate m_today;
        qsizetype m_base = 0;
        ElementString m_result;
        QStringList m_read;
        QHash<QString, QString> m_values;
    };

} // namespace

ElementString read(const QString &scanned, const QDate &today)
{
    return Reader(scanned, today).read();
}

bool looksLikeScan(const QString &text)
{
    const QString t = text.trimmed();
    if (symbologyLength(t) > 0 && t.size() > 3)
        return true;
    if (t.contains(kGroupSeparator) || t.startsWith(QLatin1String("(01)")) || startsWithHttp(t))
        return true;
    if (t.size() > 4 && t.startsWith(QLatin1String("MA.")) && isAsciiDigit(t.at(3)))
        return true;
    if (allDigits(t) && isPlainCodeLength(t.size()))
        return checkDigitValid(t);
    // "01" and a GTIN-14 with more after it: no name, specification or batch a
    // trader types looks like that.
    return t.size() > 16 && t.startsWith(QLatin1String("01")) && allDigits(QStringView(t).mid(2, 14));
}

bool gtinCheckDigitValid(const QString &gtin)
{
    return gtin.size() == 14 && checkDigitValid(gtin);
}

} // namespace Gs1
