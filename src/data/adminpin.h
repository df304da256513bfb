#pragma once

#include <QString>

// The administrator PIN of the settings: only a salted PBKDF2-HMAC-SHA256 key of it is kept,
// as the text "pbkdf2-sha256$ITERATIONS$SALT$KEY" (salt and key in Base64), so that Config.ini
// never holds the PIN and a stronger count can be chosen later without breaking stored values.
class AdminPin
{
public:
    static constexpr int MinLength = 6;   // characters, any characters
    static constexpr int MaxLength = 256; // a line, not a file
    static constexpr int Iterations = 600000;
    static constexpr int SaltBytes = 16;
    static constexpr int KeyBytes = 32;

    // Whether pin may be set: MinLength to MaxLength characters, no line breaks. A shorter PIN
    // stored before the minimum grew still verifies.
    static bool isAcceptable(const QString &pin);
    // A new stored text for pin, with a fresh random salt; fewer iterations only for tests.
    static QString hash(const QString &pin, int iterations = Iterations);
    // True only when stored is a text hash() wrote and pin is the PIN it was made from.
    static bool verify(const QString &pin, const QString &stored);
    // Writes stored as [Kiosk] Admin PIN; a new Config.ini is readable by its owner only.
    // Throws AppError when it cannot write.
    static void store(const QString &configPath, const QString &stored);
};
