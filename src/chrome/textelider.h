#pragma once

#include <QString>

class QFontMetrics;

// Text cut to a width with an ellipsis. Only as much of a long text is laid out as could ever
// show: shaping a whole megabyte of Thai to find that a few dozen characters fit takes seconds.
class TextElider
{
public:
    static QString elided(const QString &text, const QFontMetrics &metrics, int width);
    // The longest start of text, ending at a character boundary, that could fill width.
    static QString visiblePart(const QString &text, const QFontMetrics &metrics, int width);
};
