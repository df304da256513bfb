#include "data/codepage874.h"

#include <array>

namespace CodePage874 {
namespace {

// The characters of bytes 0x80-0xFF.
constexpr std::array<char16_t, 128> makeHighHalf()
{
    std::array<char16_t, 128> table{};
    for (int byte = 0x80; byte <= 0xFF; ++byte)
        table[byte - 0x80] = char16_t(UndefinedByteBase + byte);
    table[0x80 - 0x80] = 0x20AC; // euro sign
    table[0x85 - 0x80] = 0x2026; // horizontal ellipsis
    constexpr char16_t punctuation[] = {0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014};
    for (int i = 0; i < 7; ++i)
        table[0x91 - 0x80 + i] = punctuation[i];
    table[0xA0 - 0x80] = 0x00A0;
    // The Thai block in its Unicode order, less U+0E3B-U+0E3E, which Unicode leaves unassigned.
    for (int byte = 0xA1; byte <= 0xFB; ++byte) {
        if (byte < 0xDB || byte > 0xDE)
            table[byte - 0x80] = char16_t(0x0E01 + byte - 0xA1);
    }
    return table;
}

constexpr std::array<char16_t, 128> HighHalf = makeHighHalf();

// The byte for a character, or -1.
int byteFor(char16_t c)
{
    if (c < 0x80)
        return c;
    const auto matches = [c](int byte) { return HighHalf[byte - 0x80] == c; };
    // Both the Thai letters and the undefined bytes sit at a fixed offset from their byte.
    if (c >= 0x0E01 && c <= 0x0E5B)
        return matches(c - 0x0E01 + 0xA1) ? c - 0x0E01 + 0xA1 : -1;
    if (c >= UndefinedByteBase + 0x80 && c <= UndefinedByteBase + 0xFF)
        return matches(c - UndefinedByteBase) ? c - UndefinedByteBase : -1;
    for (int byte = 0x80; byte <= 0xA0; ++byte) {
        if (matches(byte))
            return byte;
    }
    return -1;
}

} // namespace

QString decode(QByteArrayView bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    QChar *out = text.data();
    for (const char byte : bytes) {
        const auto b = static_cast<unsigned char>(byte);
        *out++ = QChar(b < 0x80 ? char16_t(b) : HighHalf[b - 0x80]);
    }
    return text;
}

std::optional<QByteArray> encode(QStringView text)
{
    QByteArray bytes(text.size(), Qt::Uninitialized);
    char *out = bytes.data();
    for (const QChar c : text) {
        const int byte = byteFor(c.unicode());
        if (byte < 0)
            return std::nullopt;
        *out++ = static_cast<char>(byte);
    }
    return bytes;
}

} // namespace CodePage874
