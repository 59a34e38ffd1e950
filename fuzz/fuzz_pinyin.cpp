// libFuzzer target: the pinyin initials of any bytes stay within the input's
// length and are printable ASCII; no read past the end. Built by `make fuzz`.
#include "pinyin.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // An exact-size heap copy, so reading past the end is caught.
    auto *copy = static_cast<char *>(std::malloc(size ? size : 1));
    for (std::size_t i = 0; i < size; ++i)
        copy[i] = static_cast<char>(data[i]);
    const QByteArray text = QByteArray::fromRawData(copy, static_cast<qsizetype>(size));
    const QByteArray out = Pinyin::PinyinInitials(text);
    if (out.size() > text.size())
        std::abort();
    for (char c : out) {
        if (c <= 0x20 || c >= 0x7F)
            std::abort();
    }
    if (size >= 1 && size <= 2)
        Pinyin::PinyinOfChar(reinterpret_cast<const unsigned char *>(copy), static_cast<int>(size));
    std::free(copy);
    return 0;
}
