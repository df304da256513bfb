#pragma once

#include <QColor>
#include <QPixmap>
#include <QRegion>
#include <QWidget>

class QKeyEvent;
class QMouseEvent;

// A skin button drawn from two pictures, up and down. Buttons with the same non-zero group index
// and the same parent form a group in which at most one is down; a button outside any group is
// never held down, it only shows its down picture while the mouse presses it.
class PictureButton : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QPixmap picture READ picture WRITE setPicture)
    Q_PROPERTY(QPixmap pictureDown READ pictureDown WRITE setPictureDown)
    Q_PROPERTY(QColor keyColor READ keyColor WRITE setKeyColor)
    // Declared before down so that uic, which follows this order, sets them first.
    Q_PROPERTY(int groupIndex READ groupIndex WRITE setGroupIndex)
    Q_PROPERTY(bool allowAllUp READ allowAllUp WRITE setAllowAllUp)
    Q_PROPERTY(bool down READ isDown WRITE setDown)

public:
    explicit PictureButton(QWidget *parent = nullptr);

    QPixmap picture() const { return m_picture; }
    void setPicture(const QPixmap &picture);
    QPixmap pictureDown() const { return m_pictureDown; }
    void setPictureDown(const QPixmap &picture);
    // Pixels of exactly this colour are transparent in both pictures; invalid means none.
    QColor keyColor() const { return m_keyColor; }
    void setKeyColor(const QColor &color);

    int groupIndex() const { return m_groupIndex; }
    void setGroupIndex(int groupIndex);
    // Off: the down button of a group stays down until another one goes down.
    bool allowAllUp() const { return m_allowAllUp; }
    void setAllowAllUp(bool allowAllUp);
    bool isDown() const { return m_down; }
    void setDown(bool down);
    // The hover pictures of the skin: the button shows itself down while the pointer is over it.
    bool isDownWhileHovered() const { return m_downWhileHovered; }
    void setDownWhileHovered(bool on);

    // The clickable and visible part; an empty region means the whole rectangle.
    QRegion shapeMask() const { return m_shape; }
    void setShapeMask(const QRegion &shape);
    static QRegion roundedShape(QSize size);

    QSize sizeHint() const override;

    // As a click with the mouse: Space on a focused button, Enter in a dialog.
    void click();

signals:
    void clicked();
    void pressed();
    void entered();
    void left();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    QPixmap keyed(const QPixmap &picture) const;
    void updatePictures();
    bool inShape(const QPointF &position) const;
    bool showsDown() const;
    void release();
    void releaseOthersInGroup();
    void toggleByClick();

    QPixmap m_picture;
    QPixmap m_pictureDown;
    QPixmap m_shownPicture;
    QPixmap m_shownPictureDown;
    QColor m_keyColor;
    QRegion m_shape;
    int m_groupIndex = 0;
    bool m_allowAllUp = false;
    bool m_down = false;
    bool m_downWhileHovered = false;
    bool m_pressed = false;
    bool m_pressInside = false;
};
