#pragma once

#include "data/inifile.h"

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
    static constexpr int MinIterations = 1000; // the fewest a stored text may carry
    static constexpr int SaltBytes = 16;
    static constexpr int KeyBytes = 32;
    // The most iterations a stored text may ask for: a hand-edited huge count must not keep the
    // check busy for minutes. More is refused as malformed.
    static constexpr int MaxIterations = 2000000;

    enum class Verdict {
        Matches,
        Differs,
        Malformed, // stored is no text hash() could have written: no PIN matches it
    };

    // Whether pin may be set: MinLength to MaxLength characters, no line breaks. A shorter PIN
    // stored before the minimum grew still verifies.
    static bool isAcceptable(const QString &pin);
    // A new stored text for pin, with a fresh random salt; fewer iterations only for tests.
    static QString hash(const QString &pin, int iterations = Iterations);
    // Whether stored is a text hash() could have written; cheap, no key is derived.
    static bool isWellFormed(const QString &stored);
    // Derives the key (slow by design: run it off the GUI thread, see AdminPinCheck).
    static Verdict check(const QString &pin, const QString &stored);
    // True only when stored is a text hash() wrote and pin is the PIN it was made from.
    static bool verify(const QString &pin, const QString &stored);
    // Writes stored as [Kiosk] Admin PIN; a new Config.ini is readable by its owner only.
    // Throws AppError when it cannot write.
    static IniFile::WriteOutcome store(const QString &configPath, const QString &stored);
};
