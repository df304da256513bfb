/*
 * Builds the main window's borderless skinned frame from its form and wires its title strip: drag
 * sources, the close, minimise, maximise and menu buttons, the clock and the grid styles that
 * content reads. The constructor runs in a fixed order: resources, setupUi, raising free children,
 * the header grid font, font substitution, drag sources, buttons, centring on the desktop, then
 * setUpFrame. A locked flag blocks moving and the three window buttons. m_maximized and
 * m_normalGeometry record a maximise done by the button, apart from what the window system
 * reports.
 */
#include "chrome/skinnedmainwindow.h"

#include "chrome/clockwidget.h"
#include "chrome/skinfonts.h"
#include "chrome/titledrag.h"
#include "ui_skinnedmainwindow.h"

#include <QGuiApplication>
#include <QLayout>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QTime>

// The skin lives in a static library, whose resources the linker keeps only when asked to.
static void initSkin()
{
    // Registers the resource file named skin, which provides the ":/skin/" pictures used below.
    Q_INIT_RESOURCE(skin);
}

void SkinnedMainWindow::initSkinResources()
{
    initSkin();
}

namespace {

// Colours only: the font and picture stay empty and hasFont stays false.
GridStyle gridStyle(const QColor &background, const QColor &text)
{
    GridStyle result;
    result.background = background;
    result.text = text;
    return result;
}

} // namespace

SkinnedMainWindow::SkinnedMainWindow(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
    , m_frame(std::make_unique<Ui::SkinnedMainWindow>())
    , m_drag(new TitleDrag(this))
    , m_gridHeader(gridStyle(SkinColours::GridHeaderBackground, SkinColours::GridHeaderText))
    , m_gridSelection(
          gridStyle(SkinColours::GridSelectionBackground, SkinColours::GridSelectionText))
    , m_gridContentEven(gridStyle(SkinColours::GridEvenBackground, SkinColours::GridEvenText))
    , m_gridContentOdd(gridStyle(SkinColours::GridOddBackground, SkinColours::GridOddText))
{
    initSkinResources();
    m_frame->setupUi(this);
    // Right after setupUi, so texts placed over the strips' pictures end up on top of them.
    raiseFreeChildren(this);
    // Only the header style carries a font; the other three keep hasFont false.
    m_gridHeader.font = SkinFonts::tahoma(11);
    m_gridHeader.hasFont = true;
    m_gridHeader.picture = QPixmap(QStringLiteral(":/skin/grid-header.png"));
    SkinFonts::applyTo(this);
    bindDragSources();
    bindButtons();
    // Uses the size setupUi gave the window, centring it in the screen's available area; without a
    // primary screen the geometry is left as it is.
    placeOnDesktop();
    setUpFrame();
}

SkinnedMainWindow::~SkinnedMainWindow() = default;

void SkinnedMainWindow::setUpFrame()
{
    m_drag->release();
    m_frame->PaintBox->start();
}

void SkinnedMainWindow::setSchoolName(const QString &name)
{
    m_frame->LabelSchoolName->setText(name);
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
        // Raised only if the parent has a layout that does not hold the widget and the widget is
        // not a window of its own: a label placed freely over a laid-out picture strip goes above
        // its siblings.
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
    // Only a window at its normal size can be moved.
    m_drag->setAllowed([this] { return !m_locked && !m_maximized && !isMinimized(); });
    for (QWidget *source : std::initializer_list<QWidget *>{
             m_frame->ImgTop1, m_frame->ImgTop2, m_frame->ImageLogo, m_frame->LabelSchoolName,
             m_frame->LabelTitle, m_frame->ImgTop3, m_frame->ImgTop21, m_frame->PaintBox})
        m_drag->attach(source);
}

void SkinnedMainWindow::bindButtons()
{
    connect(m_frame->BtnClose, &PictureButton::clicked, this, &SkinnedMainWindow::closeWindow);
    connect(m_frame->BtnMin, &PictureButton::clicked, this, &SkinnedMainWindow::minimizeWindow);
    connect(m_frame->BtnMax, &PictureButton::clicked, this, &SkinnedMainWindow::toggleMaximized);
    // One group: the title button under the pointer is the one down.
    for (PictureButton *button :
         {m_frame->BtnClose, m_frame->BtnMin, m_frame->BtnMax, m_frame->BtnMenu})
        button->setDownWhileHovered(true);
    // newGroup's group is not exclusive: entering a button checks it and lets the others up, and
    // leaving releases it, so at most one title button is down.
    PictureButton::newGroup(
        this, {m_frame->BtnClose, m_frame->BtnMin, m_frame->BtnMax, m_frame->BtnMenu});
}

void SkinnedMainWindow::toggleMaximized()
{
    // A locked frame ignores the button altogether.
    if (m_locked)
        return;
    if (m_maximized) {
        // The flag is cleared before the state change, so isMaximizedByButton already reads false
        // while it is applied.
        m_maximized = false;
        setWindowState(windowState() & ~Qt::WindowMaximized);
        // Not every window system restores the geometry it was asked to leave.
        setGeometry(m_normalGeometry);
        m_frame->BtnMax->setToolTip(QStringLiteral("ขนาดต้นฉบับ"));
        return;
    }
    m_maximized = true;
    // Saved before maximising: this is the geometry the next toggle restores.
    m_normalGeometry = geometry();
    setWindowState(windowState() | Qt::WindowMaximized);
    // Without a window manager nothing maximises a window: fill the screen ourselves. A
    // borderless window covers all of it, panels and taskbars included.
    if (const QScreen *target = screen())
        setGeometry(target->geometry());
    m_frame->BtnMax->setToolTip(QStringLiteral("เต็มหน้าจอ"));
}

void SkinnedMainWindow::minimizeWindow()
{
    if (m_locked)
        return;
    showMinimized();
}

void SkinnedMainWindow::closeWindow()
{
    if (m_locked)
        return;
    close();
}

void SkinnedMainWindow::setClockTime(std::function<QTime()> now)
{
    m_frame->PaintBox->setTimeSource(std::move(now));
}

void SkinnedMainWindow::updateClock()
{
    m_frame->PaintBox->tick();
}

// The ornament's studs read as a size grip; a window that cannot be resized shows the plain bar.
void SkinnedMainWindow::setFrameLocked(bool locked)
{
    // Stored first, so the drag condition and the window buttons follow the lock at once.
    m_locked = locked;
    const QPixmap ornament(QStringLiteral(":/skin/main-bottom-ornament.png"));
    if (!locked) {
        m_frame->ImgBot31->setPicture(ornament);
        return;
    }
    // Same size as the ornament, filled by repeating the plain middle bar, so the corner keeps its
    // size and shows no studs.
    QPixmap plain(ornament.size());
    QPainter painter(&plain);
    painter.drawTiledPixmap(plain.rect(), QPixmap(QStringLiteral(":/skin/main-bottom-middle.png")));
    painter.end();
    m_frame->ImgBot31->setPicture(plain);
}
