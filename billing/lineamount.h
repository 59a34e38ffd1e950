#pragma once

#include <QString>

// The amount of a bill line is its price × quantity rounded half to even at
// `places` decimals: always, whatever the two are (0 gives 0).

// As shortest text; empty when either field is empty or not a number.
QString lineAmount(const QString &price, const QString &quantity, int places);

// The same of two numbers.
double lineAmountOf(double price, double quantity, int places);

// Whether a stored or typed amount is the one its price and quantity give
// (what binary fractions leave over aside).
bool lineAmountAgrees(double price, double quantity, double amount, int places);

// What the user is told of a line whose amount is not its price × quantity:
// "第3行 注射器 5ml：单价5 × 数量10 = 50，金额却是45。" (`row` 0: a line being confirmed).
QString lineAmountMismatch(int row, const QString &name, const QString &spec, double price, double quantity,
    double amount, int places);
