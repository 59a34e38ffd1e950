// libFuzzer target: any bytes as a template file either throw TemplateError or
// give a template that writes and reads back to itself.
#include "billtemplate.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray json(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    try {
        const BillTemplate t = BillTemplate::fromJson(json, QStringLiteral("fuzz.rmf"));
        const BillTemplate again = BillTemplate::fromJson(t.toJson(), QStringLiteral("fuzz.rmf"));
        if (!(again == t))
            std::abort();
    } catch (const TemplateError &) {
    }
    return 0;
}
