#include "results/codeentry.h"

#include <QtGlobal>

void CodeEntry::setCodeLength(int length)
{
    m_codeLength = length;
}

std::optional<QString> CodeEntry::type(QChar key)
{
    if (key != CarriageReturn) {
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
    if (m_buffer.size() > keep)
        m_buffer = m_buffer.right(keep);
}
