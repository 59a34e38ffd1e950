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
