#pragma once

#include <QString>

// A staff number is the operator's login and the key of their rights: one
// operator, one number. Numbers are kept trimmed and in Unicode NFKC form, so
// a full-width "００５" is "005"; two numbers are the same when their kept
// forms agree with letter case ignored.
namespace StaffNumber {

// `typed` trimmed and NFKC-normalised.
QString normalised(const QString &typed);
// The form two numbers are compared in: normalised, letter case folded.
QString comparable(const QString &number);
// Whether `number` (normalised) holds a space, a control or format character
// (zero-width and direction marks among them) or another invisible one.
bool hasInvisible(const QString &number);

// Whether `number` (normalised) is made of ASCII letters and digits only.
bool isPlain(const QString &number);
// The form in which numbers that read alike agree: letter case folded, and
// the letters taken for digits (O and o for 0, I, i, l and L for 1, Z for 2,
// S for 5, B for 8) read as those digits. "OO5", "oo5" and "005" agree.
QString lookAlike(const QString &number);

inline const QString kNotPlain = QStringLiteral("员工编号只能由英文字母和数字组成。");
inline const QString kInvisible = QStringLiteral("员工编号不能含有空格或不可见字符。");

} // namespace StaffNumber
