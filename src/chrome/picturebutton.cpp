#include "chrome/picturebutton.h"

#include <QBitmap>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

PictureButton::PictureButton(QWidget *parent)
    : QWidget(parent)
{}

void PictureButton::setPicture(const QPixmap &picture)
{
    m_picture = picture;
    updatePictures();
}

void PictureButton::setPictureDown(const QPixmap &picture)
{
    m_pictureDown = picture;
    updatePictures();
}

void PictureButton::setKeyColor(const QColor &color)
{
    m_keyColor = color;
    updatePictures();
}

QPixmap PictureButton::keyed(const QPixmap &picture) const
{
    if (picture.isNull() || !m_keyColor.isValid())
        return picture;
    QPixmap result = picture;
    result.setMask(picture.createMaskFromColor(m_keyColor, Qt::MaskInColor));
    return result;
}

void PictureButton::updatePictures()
{
    m_shownPicture = keyed(m_picture);
    m_shownPictureDown = keyed(m_pictureDown);
    update();
}

void PictureButton::setGroupIndex(int groupIndex)
{
    if (m_groupIndex == groupIndex)
        return;
    m_groupIndex = groupIndex;
    if (m_groupIndex == 0)
        release();
    else if (m_down)
        releaseOthersInGroup();
}

void PictureButton::setAllowAllUp(bool allowAllUp)
{
    m_allowAllUp = allowAllUp;
}

void PictureButton::setDown(bool down)
{
    if (m_down == down || (down && m_groupIndex == 0))
        return;
    if (!down && !m_allowAllUp)
        return;
    m_down = down;
    if (m_down)
        releaseOthersInGroup();
    update();
}

void PictureButton::setDownWhileHovered(bool on)
{
    m_downWhileHovered = on;
}

void PictureButton::release()
{
    if (!m_down)
        return;
    m_down = false;
    update();
}

void PictureButton::releaseOthersInGroup()
{
    if (!parentWidget())
        return;
    const auto siblings = parentWidget()->findChildren<PictureButton *>(Qt::FindDirectChildrenOnly);
    for (PictureButton *other : siblings) {
        if (other != this && other->m_groupIndex == m_groupIndex)
            other->release();
    }
}

void PictureButton::setShapeMask(const QRegion &shape)
{
    m_shape = shape;
    if (m_shape.isEmpty())
        clearMask();
    else
        setMask(m_shape);
}

QRegion PictureButton::roundedShape(QSize size)
{
    const int w = size.width();
    const int h = size.height();
    QRegion shape(0, 0, w, h);
    const auto cut = [&](int row, int pixels) {
        shape -= QRegion(0, row, pixels, 1);
        shape -= QRegion(w - pixels, row, pixels, 1);
    };
    cut(0, 2);
    cut(1, 1);
    cut(2, 1);
    cut(h - 2, 1);
    cut(h - 1, 2);
    return shape;
}

QSize PictureButton::sizeHint() const
{
    return m_picture.isNull() ? QWidget::sizeHint() : m_picture.deviceIndependentSize().toSize();
}

bool PictureButton::inShape(const QPointF &position) const
{
    const QPoint point = position.toPoint();
    return m_shape.isEmpty() ? rect().contains(point) : m_shape.contains(point);
}

bool PictureButton::showsDown() const
{
    return m_down || (m_pressed && m_pressInside);
}

void PictureButton::paintEvent(QPaintEvent *)
{
    const QPixmap &shown =
        showsDown() && !m_shownPictureDown.isNull() ? m_shownPictureDown : m_shownPicture;
    if (shown.isNull())
        return;
    QPainter painter(this);
    painter.drawPixmap(0, 0, shown);
    // A focused button says so, or Tab would seem to go nowhere.
    if (hasFocus()) {
        painter.setPen(
            QPen(palette().color(QPalette::Active, QPalette::HighlightedText), 1, Qt::DotLine));
        painter.drawRect(rect().adjusted(3, 3, -4, -4));
    }
}

void PictureButton::click()
{
    toggleByClick();
    emit clicked();
}

void PictureButton::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat()) {
        click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void PictureButton::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    update();
}

void PictureButton::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    update();
}

void PictureButton::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !inShape(event->position())) {
        event->ignore();
        return;
    }
    m_pressed = true;
    m_pressInside = true;
    update();
    emit pressed();
}

void PictureButton::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressed)
        return;
    const bool inside = inShape(event->position());
    if (inside == m_pressInside)
        return;
    m_pressInside = inside;
    update();
}

void PictureButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_pressed)
        return;
    m_pressed = false;
    const bool click = inShape(event->position());
    update();
    if (!click)
        return;
    toggleByClick();
    emit clicked();
}

// As a Windows speed button: a click in a group toggles the button.
void PictureButton::toggleByClick()
{
    if (m_groupIndex != 0)
        setDown(!m_down);
}

void PictureButton::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    if (m_downWhileHovered)
        setDown(true);
    emit entered();
}

void PictureButton::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    if (m_downWhileHovered)
        setDown(false);
    emit left();
}
