// libFuzzer target: any bytes as a BIFF2 worksheet or a CSV file are read or
// refused with WorksheetError, never read out of bounds.
#include "worksheetreader.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // An exact-size heap copy, so reading past the end is caught.
    auto *copy = static_cast<char *>(std::malloc(size ? size : 1));
    for (std::size_t i = 0; i < size; ++i)
        copy[i] = static_cast<char>(data[i]);
    const QByteArray bytes = QByteArray::fromRawData(copy, static_cast<qsizetype>(size));
    for (auto read : { &WorksheetReader::fromBiff2, &WorksheetReader::fromCsv }) {
        try {
            const Worksheet sheet = read(bytes);
            for (const WorksheetRow &row : sheet.rows) {
                if (row.cells.size() > sheet.columns || row.number < 1)
                    std::abort();
            }
        } catch (const WorksheetError &) {
        }
    }
    std::free(copy);
    return 0;
}
