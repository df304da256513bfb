#include "data/adminpin.h"

#include "data/displaysettings.h"
#include "data/inifile.h"

#include <QByteArray>
#include <QFile>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QStringList>

namespace {

const QString Scheme = QStringLiteral("pbkdf2-sha256");
const QLatin1Char Separator('$');
// Bounds for a count read from the file: a hand-edited huge count must not hang the menu button.
constexpr int MaxIterations = 10000000;
constexpr int MinSaltBytes = 8;

QByteArray deriveKey(const QString &pin, const QByteArray &salt, int iterations)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, pin.toUtf8(), salt,
                                              iterations, AdminPin::KeyBytes);
}

// Strict Base64: decoding must use every character.
bool decode(const QString &text, QByteArray &bytes)
{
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
    unsigned char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

} // namespace

bool AdminPin::isAcceptable(const QString &pin)
{
    const qsizetype length = pin.toUcs4().size();
    return length >= MinLength && length <= MaxLength && !pin.contains(QLatin1Char('\n')) &&
           !pin.contains(QLatin1Char('\r'));
}

QString AdminPin::hash(const QString &pin, int iterations)
{
    QByteArray salt(SaltBytes, Qt::Uninitialized);
    QRandomGenerator::system()->generate(salt.begin(), salt.end());
    const QByteArray key = deriveKey(pin, salt, iterations);
    return QStringList{Scheme, QString::number(iterations), QString::fromLatin1(salt.toBase64()),
                       QString::fromLatin1(key.toBase64())}
        .join(Separator);
}

bool AdminPin::verify(const QString &pin, const QString &stored)
{
    const QStringList parts = stored.split(Separator);
    if (parts.size() != 4 || parts[0] != Scheme)
        return false;
    bool isNumber = false;
    const int iterations = parts[1].toInt(&isNumber);
    if (!isNumber || parts[1] != QString::number(iterations) ||
        iterations < AdminPin::MinIterations || iterations > MaxIterations)
        return false;
    QByteArray salt;
    QByteArray key;
    if (!decode(parts[2], salt) || !decode(parts[3], key) || salt.size() < MinSaltBytes ||
        key.size() != KeyBytes)
        return false;
    return equalInConstantTime(deriveKey(pin, salt, iterations), key);
}

void AdminPin::store(const QString &configPath, const QString &stored)
{
    if (!QFile::exists(configPath)) {
        QFile file(configPath);
        file.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                  QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    IniFile(configPath)
        .writeString(DisplaySettings::KioskAdminPinKey.section,
                     DisplaySettings::KioskAdminPinKey.name, stored);
}
