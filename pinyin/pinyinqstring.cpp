// The QString forms of pinyin.h's functions: the text encoded to GBK, the
// initials read back as Latin-1 letters. Apart from the byte functions, since
// these need the kernel's GBK codec.
#include "gbk.h"
#include "pinyin.h"

namespace Pinyin {

QString initials(const QString &text)
{
    return QString::fromLatin1(PinyinInitials(Gbk::encode(text)));
}

QStringList alternativeInitials(const QString &text)
{
    QStringList out;
    for (const QByteArray &variant : AlternativeInitials(Gbk::encode(text)))
        out << QString::fromLatin1(variant);
    return out;
}

} // namespace Pinyin
