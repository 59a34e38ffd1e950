#include "gs1.h"

namespace Gs1 {

namespace {

    enum class Content { Digits, Text, Date };

    // An application identifier: its digits ('n' stands for any digit, as in
    // 310n, where the last digit gives the decimals) and its value's length.
    struct Ai {
        const char *digits;
        int minLength;
        int maxLength; // equal to minLength: a value of fixed length, no separator after it
        Content content;
    };

    // The AIs of the GS1 General Specifications a device's box may carry, with
    // their lengths. No AI is the start of another, so the first match is the one.
    const Ai kAis[] = {
        { "00", 18, 18, Content::Digits },   // SSCC
        { "01", 14, 14, Content::Digits },   // GTIN (UDI-DI)
        { "02", 14, 14, Content::Digits },   // GTIN of contained items
        { "10", 1, 20, Content::Text },      // batch or lot
        { "11", 6, 6, Content::Date },       // production date
        { "12", 6, 6, Content::Date },       // due date
        { "13", 6, 6, Content::Date },       // packaging date
        { "15", 6, 6, Content::Date },       // best before
        { "16", 6, 6, Content::Date },       // sell by
        { "17", 6, 6, Content::Date },       // expiry
        { "20", 2, 2, Content::Digits },     // variant
        { "21", 1, 20, Content::Text },      // serial number
        { "22", 1, 20, Content::Text },      // consumer product variant
        { "235", 1, 28, Content::Text },     // third-party serial
        { "240", 1, 30, Content::Text },     // additional product identification
        { "241", 1, 30, Content::Text },     // customer part number
        { "242", 1, 6, Content::Digits },    // made-to-order variant
        { "243", 1, 20, Content::Text },     // packaging component
        { "250", 1, 30, Content::Text },     // secondary serial
        { "251", 1, 30, Content::Text },     // reference to source entity
        { "253", 13, 30, Content::Text },    // GDTI
        { "254", 1, 20, Content::Text },     // GLN extension
        { "255", 13, 25, Content::Digits },  // GCN
        { "30", 1, 8, Content::Digits },     // variable count
        { "31nn", 6, 6, Content::Digits },    // net weight, lengths (3100–3169)
        { "32nn", 6, 6, Content::Digits },    // imperial measures
        { "33nn", 6, 6, Content::Digits },    // logistic measures
        { "34nn", 6, 6, Content::Digits },
        { "35nn", 6, 6, Content::Digits },
        { "36nn", 6, 6, Content::Digits },
        { "37", 1, 8, Content::Digits },     // count of trade items
        { "390n", 1, 15, Content::Digits },  // amounts payable
        { "391n", 4, 18, Content::Digits },
        { "392n", 1, 15, Content::Digits },
        { "393n", 4, 18, Content::Digits },
        { "394n", 4, 4, Content::Digits },
        { "395n", 6, 6, Content::Digits },
        { "400", 1, 30, Content::Text },     // customer's order number
        { "401", 1, 30, Content::Text },
        { "402", 17, 17, Content::Digits },
        { "403", 1, 30, Content::Text },
        { "410", 13, 13, Content::Digits },  // ship to, bill to … (GLN)
        { "411", 13, 13, Content::Digits },
        { "412", 13, 13, Content::Digits },
        { "413", 13, 13, Content::Digits },
        { "414", 13, 13, Content::Digits },
        { "415", 13, 13, Content::Digits },
        { "416", 13, 13, Content::Digits },
        { "417", 13, 13, Content::Digits },
        { "420", 1, 20, Content::Text },
        { "421", 3, 12, Content::Text },
        { "422", 3, 3, Content::Digits },    // country of origin
        { "423", 3, 15, Content::Digits },
        { "424", 3, 3, Content::Digits },
        { "425", 3, 15, Content::Digits },
        { "426", 3, 3, Content::Digits },
        { "427", 1, 3, Content::Text },
        { "7001", 13, 13, Content::Digits },
        { "7002", 1, 30, Content::Text },
        { "7003", 10, 10, Content::Digits }, // expiry date and time
        { "7004", 1, 4, Content::Digits },
        { "7005", 1, 12, Content::Text },
        { "7006", 6, 6, Content::Date },     // first freeze date
        { "7007", 6, 12, Content::Digits },
        { "7008", 1, 3, Content::Text },
        { "7009", 1, 10, Content::Text },
        { "7010", 1, 2, Content::Text },
        { "7020", 1, 20, Content::Text },
        { "7021", 1, 20, Content::Text },
        { "7022", 1, 20, Content::Text },
        { "7023", 1, 30, Content::Text },
        { "710", 1, 20, Content::Text },     // national healthcare reimbursement numbers
        { "711", 1, 20, Content::Text },
        { "712", 1, 20, Content::Text },
        { "713", 1, 20, Content::Text },
        { "714", 1, 20, Content::Text },
        { "715", 1, 20, Content::Text },
        { "8001", 14, 14, Content::Digits },
        { "8002", 1, 20, Content::Text },
        { "8003", 14, 30, Content::Text },
        { "8004", 1, 30, Content::Text },
        { "8005", 6, 6, Content::Digits },
        { "8006", 18, 18, Content::Digits },
        { "8007", 1, 34, Content::Text },
        { "8008", 8, 12, Content::Digits },
        { "8009", 1, 50, Content::Text },
        { "8010", 1, 30, Content::Text },
        { "8011", 1, 12, Content::Digits },
        { "8012", 1, 20, Content::Text },
        { "8013", 1, 25, Content::Text },
        { "8017", 18, 18, Content::Digits },
        { "8018", 18, 18, Content::Digits },
        { "8019", 1, 10, Content::Digits },
        { "8020", 1, 25, Content::Text },
        { "8026", 18, 18, Content::Digits },
        { "8110", 1, 70, Content::Text },
        { "8111", 4, 4, Content::Digits },
        { "8112", 1, 70, Content::Text },
        { "8200", 1, 70, Content::Text },
        { "90", 1, 30, Content::Text },      // agreed between partners
        { "91", 1, 90, Content::Text },      // company internal
        { "92", 1, 90, Content::Text },
        { "93", 1, 90, Content::Text },
        { "94", 1, 90, Content::Text },
        { "95", 1, 90, Content::Text },
        { "96", 1, 90, Content::Text },
        { "97", 1, 90, Content::Text },
        { "98", 1, 90, Content::Text },
        { "99", 1, 90, Content::Text },
    };

    const QStringList kSymbologies = { QStringLiteral("]C1"), QStringLiteral("]d2"), QStringLiteral("]Q3"), QStringLiteral("]e0") };

    // The AI of the table that `text` starts with at `pos`, and its digits.
    const Ai *aiAt(const QString &text, qsizetype pos, QString *digits)
    {
        for (const Ai &ai : kAis) {
            const qsizetype n = qsizetype(qstrlen(ai.digits));
            if (pos + n > text.size())
                continue;
            bool matches = true;
            for (qsizetype i = 0; i < n && matches; ++i) {
                const QChar c = text.at(pos + i);
                matches = ai.digits[i] == 'n' ? c.isDigit() && c.unicode() < 128 : c == QLatin1Char(ai.digits[i]);
            }
            if (matches) {
                *digits = text.mid(pos, n);
                return &ai;
            }
        }
        return nullptr;
    }

    // GS1's character set 82, the only characters of alphanumeric values.
    bool isSet82(QChar c)
    {
        const char16_t u = c.unicode();
        if ((u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z'))
            return true;
        return QStringView(u"!\"%&'()*+,-./:;<=>?_").contains(c);
    }

    // What the message shows of a scan: the separators as "<GS>".
    QString shown(QString text)
    {
        return text.replace(kGroupSeparator, QStringLiteral("<GS>"));
    }

    class Reader {
    public:
        Reader(const QString &scanned, const QDate &today)
            : m_scanned(scanned)
            , m_today(today)
        {
        }

        ElementString read()
        {
            QString text = m_scanned.trimmed();
            for (const QString &s : kSymbologies) {
                if (text.startsWith(s)) {
                    text.remove(0, s.size());
                    break;
                }
            }
            if (text.isEmpty())
                fail(0, QStringLiteral("没有条码内容"));
            if (text.startsWith(QLatin1Char('(')))
                readPrinted(text);
            else
                readRaw(text);
            if (m_read.isEmpty())
                fail(0, QStringLiteral("没有读出任何应用标识符"));
            return m_result;
        }

    private:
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
                QString digits;
                const QString inside = text.mid(pos + 1, close - pos - 1);
                const Ai *ai = aiAt(inside, 0, &digits);
                if (!ai || digits.size() != inside.size())
                    fail(pos, QStringLiteral("“%1”不是认识的应用标识符").arg(inside));
                qsizetype end = text.indexOf(QLatin1Char('('), close + 1);
                if (end < 0)
                    end = text.size();
                take(*ai, digits, text.mid(close + 1, end - close - 1), close + 1);
                pos = end;
            }
        }

        // The element string as encoded: a value of fixed length runs on into
        // the next AI, one of variable length ends at a separator or the end.
        void readRaw(const QString &text)
        {
            qsizetype pos = 0;
            while (pos < text.size()) {
                if (text.at(pos) == kGroupSeparator) { // FNC1 at the start, or after a fixed value
                    ++pos;
                    continue;
                }
                QString digits;
                const Ai *ai = aiAt(text, pos, &digits);
                if (!ai)
                    fail(pos, QStringLiteral("“%1”不是认识的应用标识符").arg(text.mid(pos, 4)));
                const qsizetype start = pos + digits.size();
                qsizetype end;
                if (ai->minLength == ai->maxLength) {
                    end = start + ai->minLength;
                    if (end > text.size())
                        fail(start, QStringLiteral("(%1)应有%2位，只有%3位").arg(digits).arg(ai->minLength).arg(text.size() - start));
                } else {
                    end = text.indexOf(kGroupSeparator, start);
                    if (end < 0)
                        end = text.size();
                }
                take(*ai, digits, text.mid(start, end - start), start);
                pos = end;
            }
        }

        void take(const Ai &ai, const QString &digits, const QString &value, qsizetype at)
        {
            if (value.size() < ai.minLength || value.size() > ai.maxLength) {
                fail(at, ai.minLength == ai.maxLength
                        ? QStringLiteral("(%1)应有%2位，读到%3位").arg(digits).arg(ai.minLength).arg(value.size())
                        : QStringLiteral("(%1)应有%2到%3位，读到%4位").arg(digits).arg(ai.minLength).arg(ai.maxLength).arg(value.size()));
            }
            for (qsizetype i = 0; i < value.size(); ++i) {
                const QChar c = value.at(i);
                const bool ok = ai.content == Content::Text ? isSet82(c) : (c.isDigit() && c.unicode() < 128);
                if (!ok)
                    fail(at + i, QStringLiteral("(%1)中不能有“%2”").arg(digits, shown(QString(c))));
            }
            QDate date;
            if (ai.content == Content::Date) {
                date = dateOf(value);
                if (!date.isValid())
                    fail(at, QStringLiteral("(%1)的“%2”不是有效的日期（年月日YYMMDD）").arg(digits, value));
            }
            if (digits == QLatin1String("01")) {
                if (!gtinCheckDigitValid(value))
                    fail(at, QStringLiteral("产品标识(01)%1的校验位不对").arg(value));
                m_result.gtin = value;
            } else if (digits == QLatin1String("10")) {
                m_result.batch = value;
            } else if (digits == QLatin1String("11")) {
                m_result.production = date;
            } else if (digits == QLatin1String("17")) {
                m_result.expiry = date;
            } else if (digits == QLatin1String("21")) {
                m_result.serial = value;
            } else {
                m_result.others << QLatin1Char('(') + digits + QLatin1Char(')') + value;
            }
            m_read << QLatin1Char('(') + digits + QLatin1Char(')') + value;
        }

        // YYMMDD, the century by GS1's rule; day 00 is the month's last day.
        QDate dateOf(const QString &value) const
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
                return QDate(year, month, 1).addMonths(1).addDays(-1);
            return QDate(year, month, day);
        }

        [[noreturn]] void fail(qsizetype at, const QString &why) const
        {
            throw Error(QStringLiteral("条码“%1”无法识别：%2（停在第%3个字符；已读出：%4）。")
                            .arg(shown(m_scanned.trimmed()), why)
                            .arg(at + 1)
                            .arg(m_read.isEmpty() ? QStringLiteral("无") : m_read.join(QString())));
        }

        QString m_scanned;
        QDate m_today;
        ElementString m_result;
        QStringList m_read;
    };

} // namespace

ElementString read(const QString &scanned, const QDate &today)
{
    return Reader(scanned, today).read();
}

bool looksLikeScan(const QString &text)
{
    const QString t = text.trimmed();
    for (const QString &s : kSymbologies) {
        if (t.startsWith(s))
            return true;
    }
    if (t.contains(kGroupSeparator) || t.startsWith(QLatin1String("(01)")))
        return true;
    // "01" and a GTIN-14 with more after it: no name, specification or batch a
    // trader types looks like that.
    if (t.size() > 16 && t.startsWith(QLatin1String("01"))) {
        for (qsizetype i = 2; i < 16; ++i) {
            if (!t.at(i).isDigit())
                return false;
        }
        return true;
    }
    return false;
}

bool gtinCheckDigitValid(const QString &gtin)
{
    if (gtin.size() != 14)
        return false;
    int sum = 0;
    for (int i = 0; i < 13; ++i) {
        if (!gtin.at(i).isDigit())
            return false;
        // From the right of the 13 data digits: weights 3, 1, 3, …
        sum += gtin.at(i).digitValue() * ((13 - i) % 2 == 1 ? 3 : 1);
    }
    return gtin.at(13).isDigit() && gtin.at(13).digitValue() == (10 - sum % 10) % 10;
}

} // namespace Gs1
