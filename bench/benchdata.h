#pragma once

#include <QString>

// A database of years of trade for the benchmarks, made once and kept under
// the build folder: ten years of bills, two million saved lines, twenty
// thousand product batches with their stock, and the receipts of the bills.
namespace BenchData {

struct Size {
    int years = 10;
    int lines = 2000000;
    int batches = 20000;
};

// The path of a ready database of that size (made on first use, which takes a while).
QString tradeDatabase(const Size &size = Size());

// A mixed GBK text of about `bytes` bytes: product names, ASCII models, punctuation.
QByteArray mixedGbkText(int bytes);

} // namespace BenchData
