/*
 * Stores and checks passwords as PBKDF2-HMAC-SHA256 strings with a 16-byte random salt and a
 * 32-byte key. make() writes the four-part string and parse() reads it back. parse() rejects any
 * malformed part by returning a Parsed with zero iterations. verify(), iterationsOf() and isWeak()
 * all treat that zero as the sign of a string that is no hash of ours.
 */
#include "passwordhash.h"

#include <QByteArray>
#include <QRandomGenerator>
#include <QStringList>

#include <openssl/evp.h>

namespace {

const QString kScheme = QStringLiteral("pbkdf2-sha256");
constexpr int kKeyLength = 32;
// Caps the count read from a stored string, so a huge count in the data cannot make a single check
// run for long.
constexpr int kMostIterations = 10000000;

// libcrypto's PBKDF2 keeps the HMAC state between rounds: 600,000 rounds take
// about a quarter of a second on one core, where a generic HMAC per round
// takes four times that.
QByteArray derive(const QString &password, const QByteArray &salt, int iterations)
{
    const QByteArray secret = password.toUtf8();
    QByteArray key(kKeyLength, Qt::Uninitialized);
    const int ok = PKCS5_PBKDF2_HMAC(secret.constData(), static_cast<int>(secret.size()),
        reinterpret_cast<const unsigned char *>(salt.constData()), static_cast<int>(salt.size()), iterations, EVP_sha256(),
        kKeyLength, reinterpret_cast<unsigned char *>(key.data()));
    // A failed derivation gives an empty key, which never matches a stored 32-byte hash.
    return ok == 1 ? key : QByteArray();
}

// Compares in time that does not depend on where the first difference is.
bool sameBytes(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    // Differences are ORed together and the loop always runs to the end before the answer is
    // known.
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

struct Parsed {
    int iterations = 0;
    QByteArray salt, hash;
};

Parsed parse(const QString &stored)
{
    const QStringList parts = stored.split(QLatin1Char('$'));
    // Anything but exactly four $-separated parts with our scheme name first is rejected.
    if (parts.size() != 4 || parts[0] != kScheme)
        return {};
    bool ok = false;
    Parsed p;
    p.iterations = parts[1].toInt(&ok);
    p.salt = QByteArray::fromBase64(parts[2].toLatin1());
    p.hash = QByteArray::fromBase64(parts[3].toLatin1());
    // A count outside 1 to kMostIterations, an empty salt, or a hash that does not decode to 32
    // bytes all give the empty Parsed.
    if (!ok || p.iterations < 1 || p.iterations > kMostIterations || p.salt.isEmpty() || p.hash.size() != kKeyLength)
        return {};
    return p;
}

} // namespace

namespace PasswordHash {

QString make(const QString &password, int iterations)
{
    QByteArray salt(16, Qt::Uninitialized);
    // The 16 bytes are filled as four 32-bit words from the system generator.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(salt.data()), salt.size() / 4);
    const QByteArray hash = derive(password, salt, iterations);
    return QStringList { kScheme, QString::number(iterations), QString::fromLatin1(salt.toBase64()),
        QString::fromLatin1(hash.toBase64()) }
        .join(QLatin1Char('$'));
}

bool verify(const QString &password, const QString &stored)
{
    const Parsed p = parse(stored);
    // Zero iterations marks a string that parse() rejected.
    if (p.iterations == 0)
        return false;
    return sameBytes(derive(password, p.salt, p.iterations), p.hash);
}

int iterationsOf(const QString &stored)
{
    return parse(stored).iterations;
}

bool isWeak(const QString &stored)
{
    // A string that does not parse has 0 iterations and so counts as weak; 300,000 rounds is weak,
    // and 600,000 is not.
    return iterationsOf(stored) < kIterations;
}

} // namespace PasswordHash
