#pragma once

#include "prompter.h"

#include <QString>

class TDemoDM;

// Says yes to every question and keeps quiet; warnings go to stderr.
class YesPrompter : public Prompter {
public:
    void info(const QString &) override { }
    void warn(const QString &text) override;
    bool question(const QString &, DefaultButton) override { return true; }
};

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

// Puts a 200-line outbound bill of known batches into the draft of `dm`:
// the batches whose catalogue iid % 100 is `share`, two of each.
void draft200(TDemoDM &dm, const QString &djh, const QString &party, const QString &date, int share = 7);

// A mixed GBK text of about `bytes` bytes: product names, ASCII models, punctuation.
QByteArray mixedGbkText(int bytes);

} // namespace BenchData
