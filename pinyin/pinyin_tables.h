#pragma once

#include <cstdint>

// Static tables of the pinyin conversion, built into the program.
namespace PinyinTables {

// Syllables 1..526 in ascending byte order; entry 0 is empty.
extern const char *const kSyllables[527];

// One cell per double-byte GBK code: (lead - 0x81) * 191 + (trail - 0x40).
// A syllable number, or 0 for no reading.
extern const std::uint16_t kIndex[126 * 191];

// The initials of the other readings of an ideograph with several, besides
// the one of its syllable: cells in ascending order, letters in letter order.
struct Alternative {
    std::uint16_t cell;
    char letters[8];
};
extern const Alternative kAlternatives[];
extern const int kAlternativeCount;

} // namespace PinyinTables
