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
class TDM;

namespace Ui {
class TFormMasterMain;
}

// The skinned, borderless frame of the main window: title strip with logo, title, school name,
// clock and buttons, edge strips, and the grid styles the content uses.
class TFormMasterMain : public QWidget
{
    Q_OBJECT

public:
    explicit TFormMasterMain(TDM &dm, QWidget *parent = nullptr);
    ~TFormMasterMain() override;

    const GridStyle &GridHeader() const { return m_gridHeader; }
    const GridStyle &GridSelection() const { return m_gridSelection; }
    const GridStyle &GridContentEven() const { return m_gridContentEven; }
    const GridStyle &GridContentOdd() const { return m_gridContentOdd; }

    // Makes the skin pictures available; every skinned window calls it first.
    static void initSkinResources();

    // Tests set the time the clock shows.
    void setClockTime(std::function<QTime()> now) { m_now = std::move(now); }

    // Maximised by the maximise button (window systems differ in what they report).
    bool isMaximizedByButton() const { return m_maximized; }
    void BtnMaxClick();
    void BtnMinClick();
    void BtnCloseClick();
    void Timer1Timer();

protected:
    Ui::TFormMasterMain &frame() const { return *m_frame; }
    // The frame gives the menu button no action; the form that owns the window does.
    PictureButton *BtnMenu() const;
    // Puts the derived form's content into the area the strips leave free.
    void setContent(QWidget *content);
    // Widgets placed freely over a laid-out strip (texts over pictures) go on top of it.
    static void raiseFreeChildren(QWidget *root);

private:
    void FormCreate(TDM &dm);
    void InitClock();
    void DrawClock();
    void bindDragSources();
    void bindButtons();
    void ImgTop2MouseDown(const QMouseEvent *event);
    void ImgTop2MouseMove(const QMouseEvent *event);
    void ImgTop2MouseUp();
    void placeOnDesktop();

    std::unique_ptr<Ui::TFormMasterMain> m_frame;
    QTimer *m_timer1;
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
