#pragma once

#include <QString>

#include <optional>

// The student code as it is typed or scanned: a carriage return or a line feed ends it (a CR
// LF pair ends it once), and only its last codeLength characters count. The code stays until
// clear(), so Enter alone after a failed lookup tries the same code again.
class CodeEntry
{
public:
    static constexpr QChar CarriageReturn{13};
    static constexpr QChar LineFeed{10};
    static constexpr QChar Delete{0x7F};

    void setCodeLength(int length);
    int codeLength() const { return m_codeLength; }
    const QString &buffer() const { return m_buffer; }

    // The last character typed was a carriage return: a line feed now ends no second code.
    bool endsWithCarriageReturn() const { return m_afterCarriageReturn; }

    // The code when the character ends one, otherwise nothing.
    std::optional<QString> type(QChar key);
    void clear() { m_buffer.clear(); }
    // Takes a code back after a failed lookup, so that Enter alone tries it again.
    void keep(const QString &code) { m_buffer = code.right(qMax(m_codeLength, 0)); }

private:
    void keepLastCharacters();

    QString m_buffer;
    int m_codeLength = 5;
    bool m_afterCarriageReturn = false;
};
