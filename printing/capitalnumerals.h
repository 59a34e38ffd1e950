#pragma once

#include <QString>

namespace CapitalNumerals {

// An amount in Chinese capital numerals as printed on bills (jedx):
// 1005 → 壹仟零伍元整, 12.04 → 壹拾贰元零肆分, −25 → 负贰拾伍元整.
// The amount is first rounded to whole 分 as TextConv::centsText rounds it.
// Throws ConversionError from 10^16 on: the units end at 仟万亿.
QString amount(double amount);

// The conversion of a decimal text (digits, optionally "." and more digits).
QString ofText(const QString &digits);

} // namespace CapitalNumerals
