#pragma once

#include <QByteArray>
#include <QString>

// Pinyin initials (拼音助记符) of a GBK text: one letter per Chinese character,
// kept ASCII letters, digits and a few signs as they are.
namespace Pinyin {

// Always succeeds; never reads past the end of `gbk`.
QByteArray PinyinInitials(const QByteArray &gbk);

// The reading of one character of `count` bytes (1 or 2): a syllable, a numeral
// or Greek entry, the single character itself, or empty.
QByteArray PinyinOfChar(const unsigned char *bytes, int count);

// Converts to GBK first.
QString initials(const QString &text);

} // namespace Pinyin
