#include "pinyin.h"

#include "pinyin_tables.h"

#include <algorithm>
#include <array>
#include <vector>

namespace {

// Numbers of the lead byte 0xA2, for trail bytes 0xA1..0xFE.
constexpr std::array<const char *, 94> numeralTable()
{
    std::array<const char *, 94> t {};
    constexpr const char *n[]
        = { "", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14", "15", "16", "17", "18", "19", "20" };
    for (auto &e : t)
        e = "";
    auto run = [&](int first, int last) {
        for (int trail = first; trail <= last; ++trail)
            t[trail - 0xA1] = n[trail - first + 1];
    };
    run(0xA1, 0xAA); // small Roman numerals one to ten
    run(0xB1, 0xC4); // numbers with a full stop
    run(0xC5, 0xD8); // numbers in parentheses
    run(0xD9, 0xE2); // circled numbers
    run(0xE5, 0xEE); // ideographic numbers in parentheses
    run(0xF1, 0xFC); // capital Roman numerals one to twelve
    return t;
}
constexpr auto kNumerals = numeralTable();

constexpr const char *kGreek[24] = { "a", "b", "g", "d", "e", "z", "e", "th", "i", "k", "l", "m", "n", "x", "o", "p", "r", "s",
    "t", "u", "ph", "kh", "ps", "o" };

constexpr bool keptSingleByte(unsigned char c)
{
    return (c >= 0x21 && c <= 0x26) || (c >= 0x28 && c <= 0x2B) || c == 0x2D || c == 0x2E || (c >= 0x30 && c <= 0x3A) || c == 0x3C
        || (c >= 0x3E && c <= 0x5B) || c == 0x5D || c == 0x5E || (c >= 0x61 && c <= 0x7A);
}

constexpr bool fullWidthKept(unsigned char trail)
{
    return trail == 0xA8 || trail == 0xA9 || (trail >= 0xB0 && trail <= 0xB9) || (trail >= 0xC1 && trail <= 0xDB) || trail == 0xDD
        || (trail >= 0xE1 && trail <= 0xFA);
}

// The reading of one character as a C string (never null).
const char *reading(const unsigned char *b, int count, char *single)
{
    if (count < 2 || b[0] < 0x81 || b[1] < 0x40) {
        if (count < 1 || !keptSingleByte(b[0]))
            return "";
        single[0] = static_cast<char>(b[0]);
        single[1] = '\0';
        return single;
    }
    const unsigned char lead = b[0];
    const unsigned char trail = b[1];
    if (lead == 0xFF || trail == 0xFF)
        return "";
    switch (lead) {
    case 0xA2:
        return trail >= 0xA1 ? kNumerals[trail - 0xA1] : "";
    case 0xA3:
        if (!fullWidthKept(trail))
            return "";
        single[0] = static_cast<char>(trail - 0x80);
        single[1] = '\0';
        return single;
    case 0xA6:
        if (trail >= 0xA1 && trail <= 0xB8)
            return kGreek[trail - 0xA1];
        if (trail >= 0xC1 && trail <= 0xD8)
            return kGreek[trail - 0xC1];
        return "";
    default:
        return PinyinTables::kSyllables[PinyinTables::kIndex[(lead - 0x81) * 191 + (trail - 0x40)]];
    }
}

// The other initials of a double-byte ideograph, or nothing.
const char *otherInitials(const unsigned char *b, int count)
{
    if (count < 2 || b[0] < 0x81 || b[0] == 0xFF || b[1] < 0x40 || b[1] == 0xFF)
        return "";
    const int cell = (b[0] - 0x81) * 191 + (b[1] - 0x40);
    const auto *end = PinyinTables::kAlternatives + PinyinTables::kAlternativeCount;
    const auto *it = std::lower_bound(
        PinyinTables::kAlternatives, end, cell, [](const PinyinTables::Alternative &a, int c) { return a.cell < c; });
    return it != end && it->cell == cell ? it->letters : "";
}

// Variants of `primary` with `changes` of the polyphonic places from `first`
// on replaced, in place order, until `out` holds `limit`.
struct Place {
    qsizetype at;
    const char *letters;
};

void vary(QByteArray &text, const std::vector<Place> &places, size_t first, int changes, QList<QByteArray> &out, int limit)
{
    if (changes == 0) {
        out << text;
        return;
    }
    for (size_t i = first; i + changes <= places.size() && out.size() < limit; ++i) {
        const char kept = text[places[i].at];
        for (const char *l = places[i].letters; *l && out.size() < limit; ++l) {
            text[places[i].at] = *l;
            vary(text, places, i + 1, changes - 1, out, limit);
        }
        text[places[i].at] = kept;
    }
}

} // namespace

namespace Pinyin {

QByteArray PinyinOfChar(const unsigned char *bytes, int count)
{
    char single[2];
    return QByteArray(reading(bytes, count, single));
}

QByteArray PinyinInitials(const QByteArray &gbk)
{
    const auto *p = reinterpret_cast<const unsigned char *>(gbk.constData());
    const qsizetype size = gbk.size();
    QByteArray out(size, Qt::Uninitialized);
    char *o = out.data();
    char single[2];
    for (qsizetype i = 0; i < size;) {
        const int count = (p[i] >= 0x81 && i + 1 < size) ? 2 : 1;
        const char first = *reading(p + i, count, single);
        if (first)
            *o++ = first;
        i += count;
    }
    out.truncate(o - out.data());
    return out;
}

QList<QByteArray> AlternativeInitials(const QByteArray &gbk, int limit)
{
    const auto *p = reinterpret_cast<const unsigned char *>(gbk.constData());
    const qsizetype size = gbk.size();
    QByteArray primary;
    std::vector<Place> places;
    char single[2];
    for (qsizetype i = 0; i < size;) {
        const int count = (p[i] >= 0x81 && i + 1 < size) ? 2 : 1;
        const char first = *reading(p + i, count, single);
        if (first) {
            const char *others = otherInitials(p + i, count);
            if (*others)
                places.push_back({ primary.size(), others });
            primary += first;
        }
        i += count;
    }
    QList<QByteArray> out;
    for (int changes = 1; changes <= static_cast<int>(places.size()) && out.size() < limit; ++changes)
        vary(primary, places, 0, changes, out, limit);
    return out;
}

} // namespace Pinyin
