#include "results/codeentry.h"

#include <QtGlobal>

#include <utility>

void CodeEntry::setCodeLength(int length)
{
    m_codeLength = length;
}

std::optional<QString> CodeEntry::type(QChar key)
{
    const bool afterCarriageReturn = std::exchange(m_afterCarriageReturn, key == CarriageReturn);
    // The LF of a scanner's CR LF is the same end of code, not a second, empty one.
    if (key == LineFeed && afterCarriageReturn)
        return std::nullopt;
    // X11's Delete key gives DEL, which no code holds.
    if (key == Delete)
        return std::nullopt;
    if (key != CarriageReturn && key != LineFeed) {
        m_buffer.append(key);
        keepLastCharacters();
        return std::nullopt;
    }
    keepLastCharacters();
    return m_buffer;
}

// Only the last codeLength characters ever count, so no more are kept: a stuck key or a
// scanner without Enter cannot grow the buffer.
void CodeEntry::keepLastCharacters()
{
    const int keep = qMax(m_codeLength, 0);
    // In place: a megabyte typed without Enter allocates nothing per character.
    if (m_buffer.size() > keep)
        m_buffer.remove(0, m_buffer.size() - keep);
}
