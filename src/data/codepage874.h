#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <optional>

// Windows code page 874 (Thai) built in: Qt reaches it only through ICU, and the Windows builds
// of Qt usually come without ICU.
namespace CodePage874 {

// Every byte decodes. A byte the code page leaves undefined (0x81-0x84, 0x86-0x90, 0x98-0x9F,
// 0xDB-0xDE, 0xFC-0xFF) becomes the private-use character U+F700 + byte, which encode() turns
// back into the same byte, so a file survives a read and write unchanged.
QString decode(QByteArrayView bytes);

// std::nullopt when the text holds a character the code page cannot hold.
std::optional<QByteArray> encode(QStringView text);

// The private-use block that carries the undefined bytes.
constexpr char16_t UndefinedByteBase = 0xF700;

} // namespace CodePage874
