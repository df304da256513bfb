/*
 * Turns an administrator PIN into a salted PBKDF2-SHA256 text and checks a typed PIN against such
 * a text. parse() splits the stored text at '$'. It accepts the text only when it has the scheme
 * name, a decimal iteration count in range, a strictly decoded salt of at least MinSaltBytes and a
 * key of exactly KeyBytes. check() derives a key only after parse() succeeds and compares the two
 * keys in constant time.
 */
#include "data/adminpin.h"

#include "data/displaysettings.h"
#include "data/inifile.h"

#include <QByteArray>
#include <QFile>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QStringList>

#include <optional>

namespace {

const QString Scheme = QStringLiteral("pbkdf2-sha256");
const QLatin1Char Separator('$');
// Bounds for a count read from the file: a hand-edited huge count must not hang the menu button.
constexpr int MinSaltBytes = 8;

QByteArray deriveKey(const QString &pin, const QByteArray &salt, int iterations)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, pin.toUtf8(), salt,
                                              iterations, AdminPin::KeyBytes);
}

// Strict Base64: decoding must use every character.
bool decode(const QString &text, QByteArray &bytes)
{
    // With AbortOnBase64DecodingErrors, a stray character makes the decode fail instead of being
    // skipped.
    const QByteArray::FromBase64Result result =
        QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!result || text.isEmpty())
        return false;
    bytes = result.decoded;
    return true;
}

// Takes as long for a difference in the first byte as in the last.
bool equalInConstantTime(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    // Every byte pair is XORed into one accumulator with no early exit, so the loop always runs
    // the full length.
    unsigned char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

struct StoredKey
{
    int iterations = 0;
    QByteArray salt;
    QByteArray key;
};

std::optional<StoredKey> parse(const QString &stored)
{
    const QStringList parts = stored.split(Separator);
    if (parts.size() != 4 || parts[0] != Scheme)
        return std::nullopt;
    bool isNumber = false;
    StoredKey parsed;
    parsed.iterations = parts[1].toInt(&isNumber);
    // The count must equal its own reprint, which refuses forms toInt accepts, such as "0600000"
    // or "+600000".
    if (!isNumber || parts[1] != QString::number(parsed.iterations) ||
        parsed.iterations < AdminPin::MinIterations || parsed.iterations > AdminPin::MaxIterations)
        return std::nullopt;
    // hash() writes a 16-byte salt (24 Base64 characters) and a 32-byte key (44 characters), but a
    // salt as short as MinSaltBytes still parses.
    if (!decode(parts[2], parsed.salt) || !decode(parts[3], parsed.key) ||
        parsed.salt.size() < MinSaltBytes || parsed.key.size() != AdminPin::KeyBytes)
        return std::nullopt;
    return parsed;
}

} // namespace

bool AdminPin::isAcceptable(const QString &pin)
{
    // Counted in code points, so a character that takes two UTF-16 units counts once.
    const qsizetype length = pin.toUcs4().size();
    return length >= MinLength && length <= MaxLength && !pin.contains(QLatin1Char('\n')) &&
           !pin.contains(QLatin1Char('\r'));
}

QString AdminPin::hash(const QString &pin, int iterations)
{
    QByteArray salt(SaltBytes, Qt::Uninitialized);
    // Each call draws a fresh salt, so hashing the same PIN twice gives two different texts.
    QRandomGenerator::system()->generate(salt.begin(), salt.end());
    const QByteArray key = deriveKey(pin, salt, iterations);
    return QStringList{Scheme, QString::number(iterations), QString::fromLatin1(salt.toBase64()),
                       QString::fromLatin1(key.toBase64())}
        .join(Separator);
}

bool AdminPin::isWellFormed(const QString &stored)
{
    return parse(stored).has_value();
}

AdminPin::Verdict AdminPin::check(const QString &pin, const QString &stored)
{
    const std::optional<StoredKey> parsed = parse(stored);
    // A malformed text returns before any key is derived, so it costs no time and matches no PIN.
    if (!parsed)
        return Verdict::Malformed;
    return equalInConstantTime(deriveKey(pin, parsed->salt, parsed->iterations), parsed->key)
               ? Verdict::Matches
               : Verdict::Differs;
}

bool AdminPin::verify(const QString &pin, const QString &stored)
{
    return check(pin, stored) == Verdict::Matches;
}

IniFile::WriteOutcome AdminPin::store(const QString &configPath, const QString &stored)
{
    return DisplaySettings::configFile(configPath)
        .writeStrings({{DisplaySettings::KioskAdminPinKey.section,
                        DisplaySettings::KioskAdminPinKey.name, stored}});
}
