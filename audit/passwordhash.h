#pragma once

#include <QString>

// Operator passwords are stored as "pbkdf2-sha256$<iterations>$<salt>$<hash>"
// (salt and hash in base64), never as typed. The count of iterations is kept
// with each hash, so an older, weaker one still verifies and is made again at
// the current count at the operator's next good login.
namespace PasswordHash {

// The count new hashes are made with.
constexpr int kIterations = 600000;
// The shortest new password an operator may choose.
constexpr int kMinimumLength = 6;

QString make(const QString &password, int iterations = kIterations);
bool verify(const QString &password, const QString &stored);
// The count `stored` was made with, 0 when it is no hash of ours.
int iterationsOf(const QString &stored);
// Whether `stored` should be made again at the current count.
bool isWeak(const QString &stored);

} // namespace PasswordHash
