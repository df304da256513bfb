/*
 * Draws a single plain line of QLabel text from a cached QStaticText, and falls back to QLabel
 * whenever isPlainLine finds a feature the fast path does not reproduce. shaped rebuilds the cache
 * only when the text or font changed; sizeHint, minimumSizeHint and paintEvent all read it, so the
 * size reported and the text drawn come from one layout.
 */
#include "chrome/captionlabel.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>

CaptionLabel::CaptionLabel(QWidget *parent)
    : QLabel(parent)
{}

bool CaptionLabel::isPlainLine() const
{
    const QString content = text();
    if (content.isEmpty())
        return false; // QLabel sizes an empty label by its font
    const bool plain = textFormat() == Qt::PlainText ||
                       (textFormat() == Qt::AutoText && !Qt::mightBeRichText(content));
    const auto selectable =
        Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard | Qt::TextEditable;
    // Each condition rules out something QLabel would draw or size differently: style sheets,
    // frames, margins, indent, selection, a disabled look, right-to-left text, or more than one
    // line.
    return plain && !wordWrap() && pixmap().isNull() && !movie() && !buddy() &&
           !testAttribute(Qt::WA_StyleSheet) && frameWidth() == 0 && margin() == 0 &&
           indent() <= 0 && !(textInteractionFlags() & selectable) && isEnabled() &&
           layoutDirection() == Qt::LeftToRight && !content.isRightToLeft() &&
           !content.contains(QLatin1Char('\n')) && !content.contains(QLatin1Char('\t')) &&
           !content.contains(QChar::LineSeparator);
}

const QStaticText &CaptionLabel::shaped() const
{
    // The members are mutable so that const size queries can fill the cache.
    if (!m_hasShaped || m_shapedText != text() || m_shapedFont != font()) {
        m_shapedText = text();
        m_shapedFont = font();
        m_shaped = QStaticText(m_shapedText);
        m_shaped.setTextFormat(Qt::PlainText);
        m_shaped.prepare(QTransform(), m_shapedFont);
        m_hasShaped = true;
    }
    return m_shaped;
}

QSize CaptionLabel::sizeHint() const
{
    if (!isPlainLine())
        return QLabel::sizeHint();
    // toAlignedRect rounds the fractional size outward: 80.3 by 17.2 becomes 81 by 18.
    const QSize text = QRectF(QPointF(), shaped().size()).toAlignedRect().size();
    const QMargins margins = contentsMargins();
    return (text + QSize(margins.left() + margins.right(), margins.top() + margins.bottom()))
        .expandedTo(minimumSize());
}

QSize CaptionLabel::minimumSizeHint() const
{
    // The single line cannot shrink, so the minimum equals the preferred size.
    return isPlainLine() ? sizeHint() : QLabel::minimumSizeHint();
}

void CaptionLabel::paintEvent(QPaintEvent *event)
{
    if (!isPlainLine()) {
        QLabel::paintEvent(event);
        return;
    }
    const QStaticText &line = shaped();
    const QRect area = contentsRect();
    const Qt::Alignment align = QStyle::visualAlignment(Qt::LeftToRight, alignment());
    const QSizeF size = line.size();
    // Where QPainter::drawText(rect, alignment) puts the line.
    QPointF at = area.topLeft();
    if (align & Qt::AlignHCenter)
        at.rx() += (area.width() - size.width()) / 2;
    else if (align & Qt::AlignRight)
        at.rx() += area.width() - size.width();
    // drawText centres the line's height, which QStaticText rounds up.
    const qreal height = QFontMetricsF(font(), this).height();
    if (align & Qt::AlignVCenter)
        at.ry() += (area.height() - height) / 2;
    else if (align & Qt::AlignBottom)
        at.ry() += area.height() - height;
    QPainter painter(this);
    // As QStyle::drawItemText sets it.
    painter.setPen(QPen(palette().brush(foregroundRole()), painter.pen().widthF()));
    // The clip is set only when the line overflows the contents rectangle, so the common case
    // draws without one.
    if (size.width() > area.width() || height > area.height())
        painter.setClipRect(area);
    painter.drawStaticText(at, line);
}
