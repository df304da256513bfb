#include "chrome/picturebutton.h"

#include <QBitmap>
#include <QButtonGroup>
#include <QKeyEvent>
#include <QPainter>

PictureButton::PictureButton(QWidget *parent)
    : QAbstractButton(parent)
{
    // A skin button takes no focus unless its form says so, and is placed like any widget.
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    connect(this, &QAbstractButton::toggled, this, [this](bool checked) {
        if (checked)
            releaseOthersInGroup();
    });
}

QButtonGroup *PictureButton::newGroup(QObject *parent,
                                      std::initializer_list<PictureButton *> buttons)
{
    auto *group = new QButtonGroup(parent);
    group->setExclusive(false);
    for (PictureButton *button : buttons)
        group->addButton(button);
    return group;
}

void PictureButton::releaseOthersInGroup()
{
    if (!group() || group()->exclusive())
        return;
    const QList<QAbstractButton *> buttons = group()->buttons();
    for (QAbstractButton *other : buttons) {
        if (other != this)
            other->setChecked(false);
    }
}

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

// An exclusive group refuses to uncheck its checked button; the skin's groups let all be up.
void PictureButton::release()
{
    if (!isChecked())
        return;
    QButtonGroup *buttons = group();
    const bool exclusive = buttons && buttons->exclusive();
    if (exclusive)
        buttons->setExclusive(false);
    setChecked(false);
    if (exclusive)
        buttons->setExclusive(true);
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

bool PictureButton::hitButton(const QPoint &position) const
{
    return m_shape.isEmpty() ? rect().contains(position) : m_shape.contains(position);
}

void PictureButton::paintEvent(QPaintEvent *)
{
    const bool down = isDown() || isChecked();
    const QPixmap &shown =
        down && !m_shownPictureDown.isNull() ? m_shownPictureDown : m_shownPicture;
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

// The arrow keys are the form's: a button moving the focus, or clicking its neighbour in a
// group, would press OK or Cancel behind the user's back.
void PictureButton::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
        QWidget::keyPressEvent(event);
        return;
    default:
        QAbstractButton::keyPressEvent(event);
    }
}

// Qt's buttons of a group are radio buttons to Tab, which reaches only the one with the focus;
// OK and Cancel are both Tab stops.
void PictureButton::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
}

void PictureButton::enterEvent(QEnterEvent *event)
{
    QAbstractButton::enterEvent(event);
    if (m_downWhileHovered && isCheckable())
        setChecked(true);
    emit entered();
}

void PictureButton::leaveEvent(QEvent *event)
{
    QAbstractButton::leaveEvent(event);
    if (m_downWhileHovered)
        release();
    emit left();
}
