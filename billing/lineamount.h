#pragma once

#include <QString>
#include <optional>

// The live amount of a bill line: price × quantity rounded half to even at
// `places` decimals, as its shortest text. Nothing when either field is empty,
// "0" or not a number (the amount then keeps its text).
std::optional<QString> lineAmount(const QString &price, const QString &quantity, int places);
