#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// Pinyin initials (拼音助记符) of a GBK text: one letter per Chinese character,
// kept ASCII letters, digits and a few signs as they are.
namespace Pinyin {

// The most variants a name keeps.
constexpr int kAlternativeLimit = 16;

// Always succeeds; never reads past the end of `gbk`.
QByteArray PinyinInitials(const QByteArray &gbk);

// The reading of one character of `count` bytes (1 or 2): a syllable, a numeral
// or Greek entry, the single character itself, or empty.
QByteArray PinyinOfChar(const unsigned char *bytes, int count);

// The initials of the text read with other readings of its polyphonic
// ideographs (重庆: "cq" beside the stored "zq"), each different from
// PinyinInitials' and from each other: first those with one other reading, then
// with two, and so on, at most `limit`. Empty when the text has no polyphones.
QList<QByteArray> AlternativeInitials(const QByteArray &gbk, int limit = kAlternativeLimit);

// The same for a QString, converted to GBK first (pinyinqstring.cpp, in quvo_pinyin).
QString initials(const QString &text);
QStringList alternativeInitials(const QString &text);

} // namespace Pinyin
