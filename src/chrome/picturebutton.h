#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QPixmap>
#include <QRegion>

#include <initializer_list>

class QButtonGroup;
class QKeyEvent;

// A skin button drawn from two pictures, up and down. It shows its down picture while pressed,
// and while checked: a checkable button is one the skin can hold down, and a click toggles it.
// The buttons of one QButtonGroup behave like the skin's button groups: at most one of them is
// down, and all may be up. Qt's exclusive group would keep one down, so the skin's groups are not
// exclusive: a button that goes down lets the others of its group up.
class PictureButton : public QAbstractButton
{
    Q_OBJECT
    Q_PROPERTY(QPixmap picture READ picture WRITE setPicture)
    Q_PROPERTY(QPixmap pictureDown READ pictureDown WRITE setPictureDown)
    Q_PROPERTY(QColor keyColor READ keyColor WRITE setKeyColor)

public:
    explicit PictureButton(QWidget *parent = nullptr);

    QPixmap picture() const { return m_picture; }
    void setPicture(const QPixmap &picture);
    QPixmap pictureDown() const { return m_pictureDown; }
    void setPictureDown(const QPixmap &picture);
    // Pixels of exactly this colour are transparent in both pictures; invalid means none.
    QColor keyColor() const { return m_keyColor; }
    void setKeyColor(const QColor &color);

    // Unchecks the button, also when it is the checked one of an exclusive group.
    void release();
    // A group for buttons of this kind: at most one down, all may be up.
    static QButtonGroup *newGroup(QObject *parent, std::initializer_list<PictureButton *> buttons);
    // The hover pictures of the skin: a checkable button is checked while the pointer is over it.
    bool isDownWhileHovered() const { return m_downWhileHovered; }
    void setDownWhileHovered(bool on) { m_downWhileHovered = on; }

    // The clickable and visible part; an empty region means the whole rectangle.
    QRegion shapeMask() const { return m_shape; }
    void setShapeMask(const QRegion &shape);
    static QRegion roundedShape(QSize size);

    QSize sizeHint() const override;

signals:
    void entered();
    void left();

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &position) const override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QPixmap keyed(const QPixmap &picture) const;
    void updatePictures();
    void releaseOthersInGroup();

    QPixmap m_picture;
    QPixmap m_pictureDown;
    QPixmap m_shownPicture;
    QPixmap m_shownPictureDown;
    QColor m_keyColor;
    QRegion m_shape;
    bool m_downWhileHovered = false;
};
