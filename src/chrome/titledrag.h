#pragma once

class QMouseEvent;
class QWidget;

// Moving a borderless window by pressing on its title strip and moving the pointer: the grab
// point stays under the pointer. Where the window system does not let a program place its own
// windows (Wayland), the press hands the move to the system instead.
class TitleDrag
{
public:
    explicit TitleDrag(QWidget *window)
        : m_window(window)
    {}

    bool isDragging() const { return m_dragging; }
    void press(const QMouseEvent *event);
    void move(const QMouseEvent *event);
    void release() { m_dragging = false; }

private:
    QWidget *m_window;
    bool m_dragging = false;
    int m_dragX = 0;
    int m_dragY = 0;
};
