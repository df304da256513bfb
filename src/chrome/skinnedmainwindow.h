#pragma once

#include "chrome/gridstyle.h"

#include <QRect>
#include <QWidget>

#include <functional>
#include <memory>

class PictureButton;
class QTime;
class TitleDrag;

namespace Ui {
class SkinnedMainWindow;
}

// The skinned, borderless frame of the main window: title strip with logo, title, school name,
// clock and buttons, edge strips, and the grid styles the content uses.
class SkinnedMainWindow : public QWidget
{
    Q_OBJECT

public:
    explicit SkinnedMainWindow(QWidget *parent = nullptr);
    ~SkinnedMainWindow() override;

    const GridStyle &gridHeader() const { return m_gridHeader; }
    const GridStyle &gridSelection() const { return m_gridSelection; }
    const GridStyle &gridContentEven() const { return m_gridContentEven; }
    const GridStyle &gridContentOdd() const { return m_gridContentOdd; }

    // Makes the skin pictures available; every skinned window calls it first.
    static void initSkinResources();

    // Tests set the time the clock shows.
    void setClockTime(std::function<QTime()> now);

    // Maximised by the maximise button (window systems differ in what they report).
    bool isMaximizedByButton() const { return m_maximized; }
    void toggleMaximized();
    void minimizeWindow();
    void closeWindow();
    void updateClock();

    // A locked frame cannot be moved, and its minimise, maximise and close buttons do nothing
    // (kiosk mode); the buttons keep their look. Its bottom corner shows no size grip.
    void setFrameLocked(bool locked);
    bool isFrameLocked() const { return m_locked; }
    // The school's name in the title strip, for a database opened after the window was made.
    void setSchoolName(const QString &name);

protected:
    Ui::SkinnedMainWindow &frame() const { return *m_frame; }
    // The frame gives the menu button no action; the form that owns the window does.
    PictureButton *menuButton() const;
    // Puts the derived form's content into the area the strips leave free.
    void setContent(QWidget *content);
    // Widgets placed freely over a laid-out strip (texts over pictures) go on top of it.
    static void raiseFreeChildren(QWidget *root);

private:
    void setUpFrame();
    void bindDragSources();
    void bindButtons();
    void placeOnDesktop();

    std::unique_ptr<Ui::SkinnedMainWindow> m_frame;
    TitleDrag *m_drag;
    bool m_maximized = false;
    bool m_locked = false;
    QRect m_normalGeometry;

    GridStyle m_gridHeader;
    GridStyle m_gridSelection;
    GridStyle m_gridContentEven;
    GridStyle m_gridContentOdd;
};
