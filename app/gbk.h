#pragma once

#include <QByteArray>
#include <QString>

// GBK (code page 936) bytes, made only where a format needs them: the pinyin
// conversion, spreadsheet labels and the settings file.
namespace Gbk {

// Characters GBK cannot hold become '?'.
QByteArray encode(const QString &text);

// Bytes that are not valid GBK become U+FFFD; decoding never fails.
QString decode(const QByteArray &bytes);

} // namespace Gbk
