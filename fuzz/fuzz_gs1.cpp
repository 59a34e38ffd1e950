// libFuzzer target: any text as a scan, and as the path and query of a GS1
// Digital Link URI. The reader either refuses it with its message or gives
// values that hold what the table promises: a GTIN of 14 digits with its check
// digit, dates that exist, a batch and serial of at most 20 characters of GS1's
// set; and the printed form of what it read reads the same.
#include "gs1.h"

#include <cstdint>
#include <cstdlib>

namespace {

void check(bool holds)
{
    if (!holds)
        std::abort();
}

void readOne(const QString &scanned)
{
    const QDate today(2026, 12, 14);
    Gs1::ElementString read;
    try {
        read = Gs1::read(scanned, today);
    } catch (const Gs1::Error &e) {
        check(!e.message().isEmpty());
        return;
    }
    check(read.gtin.isEmpty() || Gs1::gtinCheckDigitValid(read.gtin));
    check(read.maCode.isEmpty() || read.carrier == Gs1::Carrier::MaCode);
    check(read.carrier != Gs1::Carrier::PlainCode || (read.batch.isEmpty() && read.expiry.isNull()));
    check(read.batch.size() <= 20 && read.serial.size() <= 20);
    check(read.production.isNull() || read.production.isValid());
    check(read.expiry.isNull() || read.expiry.isValid());
    QString printed;
    if (!read.gtin.isEmpty())
        printed += QStringLiteral("(01)") + read.gtin;
    if (!read.batch.isEmpty())
        printed += QStringLiteral("(10)") + read.batch;
    if (read.expiry.isValid())
        printed += QStringLiteral("(17)") + read.expiry.toString(QStringLiteral("yyMMdd"));
    if (!printed.isEmpty() && !read.batch.contains(QLatin1Char('('))) {
        const Gs1::ElementString again = Gs1::read(printed, today);
        check(again.gtin == read.gtin && again.batch == read.batch && again.expiry == read.expiry);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString scanned = QString::fromLatin1(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    readOne(scanned);
    readOne(QStringLiteral("https://id.example.cn/01/06901234567892/") + scanned);
    readOne(QStringLiteral("https://id.example.cn/") + scanned);
    return 0;
}
