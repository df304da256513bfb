#include "chrome/textelider.h"

#include <QFontMetrics>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace {

// Thai vowel and tone marks take no width of their own, so a line holds several characters per
// average character width.
constexpr int CharactersPerAverageWidth = 4;
constexpr int SpareCharacters = 16;

} // namespace

QString TextElider::visiblePart(const QString &text, const QFontMetrics &metrics, int width)
{
    const int average = std::max(1, metrics.averageCharWidth());
    const qsizetype most =
        qsizetype(std::max(0, width)) / average * CharactersPerAverageWidth + SpareCharacters;
    if (text.size() <= most)
        return text;
    // Never between a base character and its marks, nor inside a surrogate pair. A boundary
    // depends on the characters next to it only: the finder is given no more than those, as
    // it works through the whole of what it is given (seconds for a megabyte of Thai).
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text.left(most + SpareCharacters));
    graphemes.setPosition(most);
    qsizetype end = most;
    if (!graphemes.isAtBoundary())
        end = std::max<qsizetype>(0, graphemes.toPreviousBoundary());
    return text.left(end);
}

QString TextElider::elided(const QString &text, const QFontMetrics &metrics, int width)
{
    const QString part = visiblePart(text, metrics, width);
    const QString shown = metrics.elidedText(part, Qt::ElideRight, width);
    if (part.size() == text.size() || shown != part)
        return shown;
    // The cut-off start fits whole (zero-width characters): the ellipsis still says it goes on.
    const QString ellipsis(QChar(0x2026));
    const QString room = metrics.elidedText(
        part, Qt::ElideRight, std::max(0, width - metrics.horizontalAdvance(ellipsis)));
    return room.endsWith(ellipsis) ? room : room + ellipsis;
}
