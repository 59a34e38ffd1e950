#include "xlswriter.h"

#include "gbk.h"

#include <QtEndian>
#include <cstring>

namespace {

void put16(QByteArray &b, quint16 v)
{
    b.append(static_cast<char>(v & 0xFF));
    b.append(static_cast<char>(v >> 8));
}

void record(XlsFile &xls, quint16 id, const QByteArray &body)
{
    QByteArray r;
    r.reserve(4 + body.size());
    put16(r, id);
    put16(r, static_cast<quint16>(body.size()));
    r.append(body);
    if (xls.file.write(r) != r.size())
        xls.failed = true;
}

QByteArray cellHead(const XlsFile &xls, int row, int column)
{
    QByteArray b;
    put16(b, static_cast<quint16>(row));
    put16(b, static_cast<quint16>(column));
    for (std::uint8_t a : xls.attributes)
        b.append(static_cast<char>(a));
    return b;
}

const char *const kBuiltInFormats[21] = { "General", "0", "0.00", "#,##0", "#,##0.00",
    "/\"$/\"#,##0_);//(/\"$/\"#,##0//)", "/\"$/\"#,##0_);[Red]//(/\"$/\"#,##0//)",
    "/\"$/\"#,##0.00_);//(/\"$/\"#,##0.00//)", "/\"$/\"#,##0.00_);[Red]//(/\"$/\"#,##0.00//)", "0%", "0.00%",
    "0.00E+00", "m/d/yy", "d//-mmm//-yy", "d//-mmm", "mmm//-yy", "h:mm// AM/PM", "h:mm:ss// AM/PM", "h:mm",
    "h:mm:ss", "m/d/yy// h:mm" };

} // namespace

QByteArray gbkPrefix(const QString &text, int limit)
{
    QByteArray bytes = Gbk::encode(text);
    if (bytes.size() <= limit)
        return bytes;
    // Walk whole characters so a double-byte character is never split.
    qsizetype end = 0;
    while (end < bytes.size()) {
        const qsizetype step = static_cast<unsigned char>(bytes.at(end)) >= 0x81 ? 2 : 1;
        if (end + step > limit)
            break;
        end += step;
    }
    bytes.truncate(end);
    return bytes;
}

std::unique_ptr<XlsFile> XlsCreate(const QString &fileName)
{
    auto xls = std::make_unique<XlsFile>(fileName);
    if (!xls->file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return xls;
    QByteArray bof;
    put16(bof, 5);
    put16(bof, 0x0010);
    record(*xls, 0x0009, bof);
    // Without it a reader guesses the labels' encoding from its own locale.
    QByteArray codePage;
    put16(codePage, 936);
    record(*xls, 0x0042, codePage);
    QByteArray count;
    put16(count, 21);
    record(*xls, 0x001F, count);
    for (const char *format : kBuiltInFormats)
        XlsWriteFormat(*xls, QString::fromLatin1(format));
    std::memset(xls->attributes, 0, sizeof xls->attributes);
    return xls;
}

void XlsWriteFormat(XlsFile &xls, const QString &format)
{
    const QByteArray text = gbkPrefix(format, 255);
    QByteArray body;
    body.append(static_cast<char>(text.size()));
    body.append(text);
    record(xls, 0x001E, body);
}

void XlsWriteLabel(XlsFile &xls, int row, int column, const QString &text)
{
    const QByteArray bytes = gbkPrefix(text, 255);
    QByteArray body = cellHead(xls, row, column);
    body.append(static_cast<char>(bytes.size()));
    body.append(bytes);
    record(xls, 0x0004, body);
}

void XlsWriteInteger(XlsFile &xls, int row, int column, qint64 value)
{
    if (value < 0 || value > 65535) {
        XlsWriteNumber(xls, row, column, static_cast<double>(value));
        return;
    }
    QByteArray body = cellHead(xls, row, column);
    put16(body, static_cast<quint16>(value));
    record(xls, 0x0002, body);
}

void XlsWriteNumber(XlsFile &xls, int row, int column, double value)
{
    QByteArray body = cellHead(xls, row, column);
    char bytes[8];
    qToLittleEndian(value, bytes);
    body.append(bytes, 8);
    record(xls, 0x0003, body);
}

bool XlsClose(XlsFile &xls)
{
    if (!xls.file.isOpen())
        return false;
    record(xls, 0x000A, QByteArray());
    const bool flushed = xls.file.flush();
    xls.file.close();
    return !xls.failed && flushed && xls.file.error() == QFileDevice::NoError;
}
