#pragma once

#include <QString>

// Operator passwords are stored as "pbkdf2-sha256$<iterations>$<salt>$<hash>"
// (salt and hash in base64), never as typed.
namespace PasswordHash {

QString make(const QString &password);
bool verify(const QString &password, const QString &stored);

} // namespace PasswordHash
