#include "gbkcollation.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>
#include <array>
#include <iconv.h>
#include <sqlite3.h>

namespace {

// The GBK code of every UTF-16 unit, made once: one or two bytes as a number,
// texts GBK cannot hold after all of GBK, in code point order.
const std::array<quint32, 65536> &gbkKeys()
{
    static const std::array<quint32, 65536> keys = [] {
        std::array<quint32, 65536> k {};
        iconv_t cd = iconv_open("GBK", "UTF-16LE");
        for (quint32 c = 0; c < 65536; ++c) {
            k[c] = 0x10000 + c;
            if (cd == reinterpret_cast<iconv_t>(-1) || (c >= 0xD800 && c <= 0xDFFF))
                continue;
            char in[2] = { static_cast<char>(c & 0xFF), static_cast<char>(c >> 8) };
            char out[4];
            char *src = in;
            char *dst = out;
            size_t srcLeft = 2;
            size_t dstLeft = sizeof out;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) == static_cast<size_t>(-1))
                continue;
            const auto *b = reinterpret_cast<const unsigned char *>(out);
            k[c] = dst - out == 1 ? b[0] : (static_cast<quint32>(b[0]) << 8 | b[1]);
        }
        if (cd != reinterpret_cast<iconv_t>(-1))
            iconv_close(cd);
        return k;
    }();
    return keys;
}

// The UTF-16 units of UTF-8 text, one at a time, so texts stored as UTF-8 are
// compared without being converted first. Malformed bytes read as U+FFFD.
class Utf16Units {
public:
    Utf16Units(const void *text, int length)
        : m_at(static_cast<const unsigned char *>(text))
        , m_end(m_at + length)
    {
    }
    bool next(char16_t &unit)
    {
        if (m_low) {
            unit = m_low;
            m_low = 0;
            return true;
        }
        if (m_at == m_end)
            return false;
        const unsigned char lead = *m_at++;
        int extra = lead < 0x80 ? 0 : lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
        char32_t cp = extra == 0 ? lead : extra == 1 ? lead & 0x1F : extra == 2 ? lead & 0x0F : lead & 0x07;
        if (extra < 0 || m_end - m_at < extra) {
            unit = 0xFFFD;
            m_at = extra < 0 ? m_at : m_end;
            return true;
        }
        for (; extra > 0; --extra)
            cp = cp << 6 | (*m_at++ & 0x3F);
        if (cp < 0x10000) {
            unit = static_cast<char16_t>(cp);
            return true;
        }
        cp -= 0x10000;
        unit = static_cast<char16_t>(0xD800 + (cp >> 10));
        m_low = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        return true;
    }

private:
    const unsigned char *m_at;
    const unsigned char *m_end;
    char16_t m_low = 0;
};

int collateUtf8(void *, int lengthA, const void *a, int lengthB, const void *b)
{
    const auto &keys = gbkKeys();
    Utf16Units ua(a, lengthA);
    Utf16Units ub(b, lengthB);
    for (;;) {
        char16_t ca = 0;
        char16_t cb = 0;
        const bool moreA = ua.next(ca);
        const bool moreB = ub.next(cb);
        if (!moreA || !moreB)
            return moreA == moreB ? 0 : (moreA ? 1 : -1);
        const quint32 ka = keys[ca];
        const quint32 kb = keys[cb];
        if (ka != kb)
            return ka < kb ? -1 : 1;
    }
}

int collate(void *, int lengthA, const void *a, int lengthB, const void *b)
{
    return compareGbk(
        QStringView(static_cast<const char16_t *>(a), lengthA / 2), QStringView(static_cast<const char16_t *>(b), lengthB / 2));
}

} // namespace

QByteArray encodeGbk(QStringView text)
{
    const auto &keys = gbkKeys();
    QByteArray out;
    out.reserve(text.size() * 2);
    for (const QChar c : text) {
        const quint32 k = keys[c.unicode()];
        if (k >= 0x10000)
            out += '?';
        else if (k >= 0x100)
            out.append(static_cast<char>(k >> 8)).append(static_cast<char>(k & 0xFF));
        else
            out += static_cast<char>(k);
    }
    return out;
}

int compareGbk(QStringView a, QStringView b)
{
    const auto &keys = gbkKeys();
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const quint32 ka = keys[a[i].unicode()];
        const quint32 kb = keys[b[i].unicode()];
        if (ka != kb)
            return ka < kb ? -1 : 1;
    }
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return 0;
}

bool registerGbkCollation(const QSqlDatabase &db)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return false;
    sqlite3 *connection = *static_cast<sqlite3 *const *>(handle.constData());
    // Both forms, so SQLite compares texts in the database's own encoding (UTF-8) without converting them.
    return connection
        && sqlite3_create_collation_v2(connection, "gbk", SQLITE_UTF16_ALIGNED, nullptr, collate, nullptr) == SQLITE_OK
        && sqlite3_create_collation_v2(connection, "gbk", SQLITE_UTF8, nullptr, collateUtf8, nullptr) == SQLITE_OK;
}
