#include "gbk.h"

#include <QList>

#include <algorithm>
#include <cerrno>
#include <iconv.h>

namespace {

// One conversion through iconv; an unconvertible input unit is replaced and skipped.
// `skip` tells how many input bytes to skip for one bad unit.
QByteArray convert(const char *to, const char *from, const QByteArray &in, const QByteArray &replacement,
    int skip)
{
    QByteArray out;
    if (in.isEmpty())
        return out;
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return out;
    out.reserve(in.size() * 2 + 8);
    char *src = const_cast<char *>(in.constData());
    size_t srcLeft = static_cast<size_t>(in.size());
    char buffer[4096];
    while (srcLeft > 0) {
        char *dst = buffer;
        size_t dstLeft = sizeof buffer;
        size_t rc = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        out.append(buffer, static_cast<qsizetype>(dst - buffer));
        if (rc == static_cast<size_t>(-1)) {
            if (errno == E2BIG)
                continue;
            // EILSEQ or EINVAL (a truncated sequence at the end): replace one unit.
            out.append(replacement);
            size_t n = std::min(srcLeft, static_cast<size_t>(skip));
            src += n;
            srcLeft -= n;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    iconv_close(cd);
    return out;
}

} // namespace

namespace Gbk {

QByteArray encode(const QString &text)
{
    // UTF-32 input makes one bad character exactly four bytes to skip.
    QByteArray utf32;
    utf32.reserve(text.size() * 4);
    for (char32_t c : text.toUcs4()) {
        for (int i = 0; i < 4; ++i)
            utf32.append(static_cast<char>((c >> (8 * i)) & 0xFF));
    }
    return convert("GBK", "UTF-32LE", utf32, QByteArray("?"), 4);
}

QString decode(const QByteArray &bytes)
{
    return QString::fromUtf8(convert("UTF-8", "GBK", bytes, QByteArray("\xEF\xBF\xBD"), 1));
}

} // namespace Gbk
