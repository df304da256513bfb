#pragma once

#include <QObject>

#include <functional>

class QMouseEvent;
class QWidget;

// Moving a borderless window by pressing on its title strip and moving the pointer: the grab
// point stays under the pointer. One filter serves every drag source of a frame, so the sources
// need to know nothing of it. Where the window system does not let a program place its own
// windows (Wayland), the press hands the move to the system instead.
class TitleDrag : public QObject
{
    Q_OBJECT

public:
    explicit TitleDrag(QWidget *window);

    // Presses, moves and releases on source drag the window; the source still sees them.
    void attach(QWidget *source);
    // Asked at every press; a drag starts only while it answers true (unset: always).
    void setAllowed(std::function<bool()> allowed) { m_allowed = std::move(allowed); }

    bool isDragging() const { return m_dragging; }
    void press(const QMouseEvent *event);
    void move(const QMouseEvent *event);
    void release() { m_dragging = false; }

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_window;
    std::function<bool()> m_allowed;
    bool m_dragging = false;
    int m_dragX = 0;
    int m_dragY = 0;
};
