#include "pinyin.h"

#include "gbk.h"

namespace Pinyin {

QByteArray PinyinOfChar(const unsigned char *, int)
{
    return {};
}

QByteArray PinyinInitials(const QByteArray &)
{
    return {};
}

QString initials(const QString &text)
{
    return QString::fromLatin1(PinyinInitials(Gbk::encode(text)));
}

} // namespace Pinyin
