/*
 * Orders text by GBK code and registers that order as SQLite's "gbk" collation. A 65536-entry
 * table, built once on first use, maps each UTF-16 unit to its GBK bytes read as a number.
 * compareGbk compares two texts unit by unit through this table, and collate adapts SQLite's
 * byte-length callback to it.
 */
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
            // The default, 0x10000 plus the unit, lies above every one- or two-byte code. So units
            // GBK lacks, every surrogate among them, sort after all GBK text in code point order.
            k[c] = 0x10000 + c;
            if (cd == reinterpret_cast<iconv_t>(-1) || (c >= 0xD800 && c <= 0xDFFF))
                continue;
            char in[2] = { static_cast<char>(c & 0xFF), static_cast<char>(c >> 8) };
            char out[4];
            char *src = in;
            char *dst = out;
            size_t srcLeft = 2;
            size_t dstLeft = sizeof out;
            // Resets the converter so a failure on the previous unit leaves no shift state behind.
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) == static_cast<size_t>(-1))
                continue;
            const auto *b = reinterpret_cast<const unsigned char *>(out);
            // One byte keeps its value ("A" stays 0x41); two bytes are read high byte first.
            k[c] = dst - out == 1 ? b[0] : (static_cast<quint32>(b[0]) << 8 | b[1]);
        }
        if (cd != reinterpret_cast<iconv_t>(-1))
            iconv_close(cd);
        return k;
    }();
    return keys;
}

int collate(void *, int lengthA, const void *a, int lengthB, const void *b)
{
    // SQLite gives the lengths in bytes of native-order UTF-16, so halving them gives units.
    return compareGbk(QStringView(static_cast<const char16_t *>(a), lengthA / 2),
        QStringView(static_cast<const char16_t *>(b), lengthB / 2));
}

} // namespace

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
    // When the texts are equal up to the shorter length, the shorter sorts first: "ab" before
    // "abc".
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
    return connection
        && sqlite3_create_collation_v2(connection, "gbk", SQLITE_UTF16_ALIGNED, nullptr, collate, nullptr) == SQLITE_OK;
}
