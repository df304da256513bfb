#pragma once

#include "chrome/gridstyle.h"
#include "chrome/titledrag.h"

#include <QImage>
#include <QRect>
#include <QWidget>

#include <functional>
#include <memory>

class PictureButton;
class QMouseEvent;
class QTimer;
class SchoolDatabase;

namespace Ui {
class SkinnedMainWindow;
}

// The skinned, borderless frame of the main window: title strip with logo, title, school name,
// clock and buttons, edge strips, and the grid styles the content uses.
class SkinnedMainWindow : public QWidget
{
    Q_OBJECT

public:
    explicit SkinnedMainWindow(SchoolDatabase &schoolDb, QWidget *parent = nullptr);
    ~SkinnedMainWindow() override;

    const GridStyle &gridHeader() const { return m_gridHeader; }
    const GridStyle &gridSelection() const { return m_gridSelection; }
    const GridStyle &gridContentEven() const { return m_gridContentEven; }
    const GridStyle &gridContentOdd() const { return m_gridContentOdd; }

    // Makes the skin pictures available; every skinned window calls it first.
    static void initSkinResources();

    // Tests set the time the clock shows.
    void setClockTime(std::function<QTime()> now) { m_now = std::move(now); }

    // Maximised by the maximise button (window systems differ in what they report).
    bool isMaximizedByButton() const { return m_maximized; }
    void toggleMaximized();
    void minimizeWindow();
    void closeWindow();
    void updateClock();

protected:
    Ui::SkinnedMainWindow &frame() const { return *m_frame; }
    // The frame gives the menu button no action; the form that owns the window does.
    PictureButton *menuButton() const;
    // Puts the derived form's content into the area the strips leave free.
    void setContent(QWidget *content);
    // Widgets placed freely over a laid-out strip (texts over pictures) go on top of it.
    static void raiseFreeChildren(QWidget *root);

private:
    void setUpFrame(SchoolDatabase &schoolDb);
    void initClock();
    void drawClock();
    void bindDragSources();
    void bindButtons();
    void startDrag(const QMouseEvent *event);
    void dragTo(const QMouseEvent *event);
    void endDrag();
    void placeOnDesktop();

    std::unique_ptr<Ui::SkinnedMainWindow> m_frame;
    QTimer *m_clockTimer;
    bool m_maximized = false;
    TitleDrag m_drag{this};
    QRect m_normalGeometry;
    QImage m_clockBitmap;
    std::function<QTime()> m_now;

    GridStyle m_gridHeader;
    GridStyle m_gridSelection;
    GridStyle m_gridContentEven;
    GridStyle m_gridContentOdd;
};
