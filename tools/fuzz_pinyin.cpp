// libFuzzer target for the pinyin conversion. Build and run by hand:
//   clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fPIC \
//     $(pkg-config --cflags Qt6Core) -Imasterdata/pinyin -Iapp tools/fuzz_pinyin.cpp \
//     masterdata/pinyin/pinyin.cpp masterdata/pinyin/pinyin_tables.cpp app/gbk.cpp \
//     $(pkg-config --libs Qt6Core) -o /tmp/fuzz_pinyin && /tmp/fuzz_pinyin -max_total_time=300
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
