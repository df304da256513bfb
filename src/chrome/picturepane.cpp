#include "chrome/picturepane.h"

#include <QPainter>

#include <cmath>

PicturePane::PicturePane(QWidget *parent)
    : QWidget(parent)
{}

void PicturePane::setPicture(const QPixmap &picture)
{
    m_picture = picture;
    m_tiledPicture = QPixmap();
    applyAutoSize();
    updateOpaque();
    update();
}

void PicturePane::setTiled(bool tiled)
{
    if (m_tiled == tiled)
        return;
    m_tiled = tiled;
    m_tiledPicture = QPixmap();
    updateOpaque();
    update();
}

void PicturePane::setAutoSize(bool autoSize)
{
    if (m_autoSize == autoSize)
        return;
    m_autoSize = autoSize;
    if (m_autoSize)
        applyAutoSize();
    else
        restoreSize();
    updateOpaque();
    updateGeometry();
}

QSize PicturePane::sizeHint() const
{
    return m_autoSize && !m_picture.isNull() ? naturalSize() : QWidget::sizeHint();
}

QSize PicturePane::minimumSizeHint() const
{
    return m_autoSize && !m_picture.isNull() ? naturalSize() : QWidget::minimumSizeHint();
}

QSize PicturePane::naturalSize() const
{
    return m_picture.deviceIndependentSize().toSize();
}

void PicturePane::applyAutoSize()
{
    if (!m_autoSize || m_picture.isNull())
        return;
    if (!m_sizeBeforeAutoSize)
        m_sizeBeforeAutoSize = size();
    resize(naturalSize());
    updateGeometry();
}

void PicturePane::restoreSize()
{
    if (m_sizeBeforeAutoSize && size() == naturalSize())
        resize(*m_sizeBeforeAutoSize);
    m_sizeBeforeAutoSize.reset();
}

// An opaque pane is left out of what its parent paints. At a fractional device pixel ratio
// (a kiosk's 4/3) Qt rounds a widget's position and its size to device pixels each on its own:
// a 7-pixel strip at y 556 paints device rows 741 to 749 while its parent leaves out rows up
// to 750, and the row between is painted by nobody and keeps whatever was there before (a row
// of a status line that was hidden). There the parent paints under the pane too.
void PicturePane::updateOpaque()
{
    const qreal ratio = devicePixelRatioF();
    const bool covers = !m_picture.isNull() && !m_picture.hasAlpha() &&
                        (m_tiled || QRect(QPoint(), naturalSize()).contains(rect())) &&
                        ratio == std::floor(ratio);
    setAttribute(Qt::WA_OpaquePaintEvent, covers);
}

// Tiling a small picture costs many times what copying the finished area does, and a strip
// is painted again whenever something above it changes: the tiled area is kept per size.
const QPixmap &PicturePane::tiledPicture()
{
    const qreal ratio = devicePixelRatioF();
    if (m_tiledPicture.isNull() || m_tiledPicture.deviceIndependentSize() != QSizeF(size()) ||
        m_tiledPicture.devicePixelRatio() != ratio) {
        QPixmap picture(size() * ratio);
        picture.setDevicePixelRatio(ratio);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        painter.drawTiledPixmap(rect(), m_picture);
        painter.end();
        m_tiledPicture = picture;
    }
    return m_tiledPicture;
}

void PicturePane::paintEvent(QPaintEvent *)
{
    if (m_picture.isNull())
        return;
    QPainter painter(this);
    if (m_tiled)
        painter.drawPixmap(0, 0, tiledPicture());
    else
        painter.drawPixmap(0, 0, m_picture);
}

void PicturePane::resizeEvent(QResizeEvent *event)
{
    updateOpaque();
    QWidget::resizeEvent(event);
}
