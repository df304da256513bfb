/*
 * EngravedLabel draws its one line of text three times from a single cached QStaticText: a
 * highlight copy offset down-right, a shade copy offset up-left, and the plain text on top.
 * Changing the text or the font resizes the widget to sizeHint(). A colour change only repaints.
 * The accessibility factory is installed once, when the first label is constructed.
 */
#include "chrome/engravedlabel.h"

#include "chrome/accessibleengravedlabel.h"

#include <QAccessible>
#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

namespace {

// The text sits one pixel in so that both offset copies stay inside the label.
constexpr int Relief = 1;

} // namespace

EngravedLabel::EngravedLabel(QWidget *parent)
    : QWidget(parent)
{
    // A function-local static runs its initializer only once, so the factory is installed once no
    // matter how many labels are created.
    static const bool accessible = [] {
        QAccessible::installFactory(&AccessibleEngravedLabel::create);
        return true;
    }();
    Q_UNUSED(accessible);
}

void EngravedLabel::setText(const QString &text)
{
    if (m_text == text)
        return;
    m_text = text;
    sizeToText();
    if (accessibleName().isEmpty()) {
        QAccessibleEvent event(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
}

void EngravedLabel::setTextColor(const QColor &color)
{
    setColor(m_textColor, color);
}

void EngravedLabel::setHighlightColor(const QColor &color)
{
    setColor(m_highlightColor, color);
}

void EngravedLabel::setShadeColor(const QColor &color)
{
    setColor(m_shadeColor, color);
}

void EngravedLabel::setColor(QColor &member, const QColor &color)
{
    member = color;
    update();
}

QSize EngravedLabel::sizeHint() const
{
    const QFontMetrics metrics = fontMetrics();
    // Taking the larger of the advance and the ink's right edge keeps glyphs that overhang their
    // advance, such as italics, inside the label.
    const int width =
        qMax(metrics.horizontalAdvance(m_text), metrics.boundingRect(m_text).right() + 1);
    // Relief adds one pixel on each side: a 50x16 text gives a 52x18 label, so both offset copies
    // fit.
    return QSize(width, metrics.height()) + QSize(2 * Relief, 2 * Relief);
}

QSize EngravedLabel::minimumSizeHint() const
{
    return sizeHint();
}

void EngravedLabel::sizeToText()
{
    resize(sizeHint());
    updateGeometry();
    update();
}

// The text is drawn three times at every paint: it is shaped once per text and font.
const QStaticText &EngravedLabel::shaped() const
{
    // m_hasShaped forces shaping on the first call, when an empty m_text and the default font
    // could otherwise match the unprepared m_shaped.
    if (!m_hasShaped || m_shaped.text() != m_text || m_shapedFont != font()) {
        m_shaped = QStaticText(m_text);
        m_shaped.setTextFormat(Qt::PlainText);
        m_shapedFont = font();
        m_shaped.prepare(QTransform(), m_shapedFont);
        m_hasShaped = true;
    }
    return m_shaped;
}

void EngravedLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // drawText(point) puts the baseline at the point; a static text hangs from its top edge.
    const QPointF top(Relief,
                      Relief + fontMetrics().ascent() - QFontMetricsF(font(), this).ascent());
    const QStaticText &text = shaped();
    // The same offset is applied to x and y, so each copy moves diagonally by one pixel.
    const auto drawCopy = [&](const QColor &color, int offset) {
        painter.setPen(color);
        painter.drawStaticText(top + QPointF(offset, offset), text);
    };
    drawCopy(m_highlightColor, Relief);
    drawCopy(m_shadeColor, -Relief);
    drawCopy(m_textColor, 0);
}

void EngravedLabel::changeEvent(QEvent *event)
{
    // The widget's font has already changed when FontChange arrives, so sizeHint() measures with
    // the new font.
    if (event->type() == QEvent::FontChange)
        sizeToText();
    QWidget::changeEvent(event);
}
