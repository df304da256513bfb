#include "chrome/skinnedmainwindow.h"

#include "chrome/clockface.h"
#include "chrome/skinfonts.h"
#include "data/schooldatabase.h"
#include "ui_skinnedmainwindow.h"

#include <QGuiApplication>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QTime>
#include <QTimer>

// The skin lives in a static library, whose resources the linker keeps only when asked to.
static void initSkin()
{
    Q_INIT_RESOURCE(skin);
}

void SkinnedMainWindow::initSkinResources()
{
    initSkin();
}

namespace {

GridStyle gridStyle(int background, int text)
{
    GridStyle result;
    result.background = fromTColor(background);
    result.text = fromTColor(text);
    return result;
}

} // namespace

SkinnedMainWindow::SkinnedMainWindow(SchoolDatabase &schoolDb, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
    , m_frame(std::make_unique<Ui::SkinnedMainWindow>())
    , m_clockTimer(new QTimer(this))
    , m_now([] { return QTime::currentTime(); })
    , m_gridHeader(gridStyle(1051659, 4902399))
    , m_gridSelection(gridStyle(9295359, 0))
    , m_gridContentEven(gridStyle(2959398, 0xFFFFFF))
    , m_gridContentOdd(gridStyle(1512210, 12910591))
{
    initSkinResources();
    m_frame->setupUi(this);
    raiseFreeChildren(this);
    m_clockTimer->setObjectName(QStringLiteral("ClockTimer"));
    m_clockTimer->setInterval(1000);
    m_gridHeader.font = SkinFonts::tahoma(11);
    m_gridHeader.hasFont = true;
    m_gridHeader.picture = QPixmap(QStringLiteral(":/skin/grid-header.png"));
    SkinFonts::applyTo(this);
    bindDragSources();
    bindButtons();
    connect(m_clockTimer, &QTimer::timeout, this, &SkinnedMainWindow::updateClock);
    placeOnDesktop();
    setUpFrame(schoolDb);
}

SkinnedMainWindow::~SkinnedMainWindow() = default;

void SkinnedMainWindow::setUpFrame(SchoolDatabase &schoolDb)
{
    m_drag.release();
    initClock();
    m_frame->LabelSchoolName->setText(schoolDb.schoolName());
}

PictureButton *SkinnedMainWindow::menuButton() const
{
    return m_frame->BtnMenu;
}

void SkinnedMainWindow::setContent(QWidget *content)
{
    m_frame->LayoutFrame->addWidget(content, 1, 1);
}

void SkinnedMainWindow::raiseFreeChildren(QWidget *root)
{
    for (QWidget *widget : root->findChildren<QWidget *>()) {
        const QWidget *parent = widget->parentWidget();
        if (parent && parent->layout() && parent->layout()->indexOf(widget) < 0 &&
            !widget->isWindow())
            widget->raise();
    }
}

void SkinnedMainWindow::placeOnDesktop()
{
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(),
                                        screen->availableGeometry()));
}

void SkinnedMainWindow::bindDragSources()
{
    const auto bind = [this](auto *source) {
        using Source = std::remove_pointer_t<decltype(source)>;
        connect(source, &Source::mousePressed, this, &SkinnedMainWindow::startDrag);
        connect(source, &Source::mouseMoved, this, &SkinnedMainWindow::dragTo);
        connect(source, &Source::mouseReleased, this, &SkinnedMainWindow::endDrag);
    };
    for (PicturePane *pane : {m_frame->ImgTop1, m_frame->ImgTop2, m_frame->ImageLogo,
                              m_frame->ImgTop3, m_frame->ImgTop21, m_frame->PaintBox})
        bind(pane);
    for (EngravedLabel *label : {m_frame->LabelSchoolName, m_frame->LabelTitle})
        bind(label);
}

void SkinnedMainWindow::bindButtons()
{
    connect(m_frame->BtnClose, &PictureButton::clicked, this, &SkinnedMainWindow::closeWindow);
    connect(m_frame->BtnMin, &PictureButton::clicked, this, &SkinnedMainWindow::minimizeWindow);
    connect(m_frame->BtnMax, &PictureButton::clicked, this, &SkinnedMainWindow::toggleMaximized);
    for (PictureButton *button :
         {m_frame->BtnClose, m_frame->BtnMin, m_frame->BtnMax, m_frame->BtnMenu}) {
        connect(button, &PictureButton::entered, this, [button] { button->setDown(true); });
        connect(button, &PictureButton::left, this, [button] { button->setDown(false); });
    }
}

void SkinnedMainWindow::startDrag(const QMouseEvent *event)
{
    // Only a window at its normal size can be moved.
    if (m_maximized || isMinimized())
        return;
    m_drag.press(event);
}

void SkinnedMainWindow::dragTo(const QMouseEvent *event)
{
    m_drag.move(event);
}

void SkinnedMainWindow::endDrag()
{
    m_drag.release();
}

void SkinnedMainWindow::toggleMaximized()
{
    if (m_maximized) {
        m_maximized = false;
        setWindowState(windowState() & ~Qt::WindowMaximized);
        // Not every window system restores the geometry it was asked to leave.
        setGeometry(m_normalGeometry);
        m_frame->BtnMax->setToolTip(QStringLiteral("ขนาดต้นฉบับ"));
        return;
    }
    m_maximized = true;
    m_normalGeometry = geometry();
    setWindowState(windowState() | Qt::WindowMaximized);
    // Without a window manager nothing maximises a window: fill the screen ourselves.
    if (const QScreen *target = screen())
        setGeometry(target->availableGeometry());
    m_frame->BtnMax->setToolTip(QStringLiteral("เต็มหน้าจอ"));
}

void SkinnedMainWindow::minimizeWindow()
{
    showMinimized();
}

void SkinnedMainWindow::closeWindow()
{
    close();
}

void SkinnedMainWindow::initClock()
{
    m_clockBitmap = ClockFace::createBitmap(m_frame->PaintBox->size());
    m_clockTimer->start();
}

void SkinnedMainWindow::updateClock()
{
    drawClock();
    // The bitmap goes on the paint box two pixels down; black stays see-through.
    QPixmap onScreen(m_frame->PaintBox->size());
    onScreen.fill(Qt::transparent);
    QPainter painter(&onScreen);
    painter.drawImage(QPoint(0, 2), ClockFace::overlay(m_clockBitmap));
    painter.end();
    m_frame->PaintBox->setPicture(onScreen);
}

void SkinnedMainWindow::drawClock()
{
    ClockFace::draw(m_clockBitmap, m_now());
}
