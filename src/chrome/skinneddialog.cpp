/*
 * Builds the borderless modal dialog frame from its form, then handles keys, placement on first
 * show, an idle timeout and self-deletion once finished. The constructor registers the skin
 * resources, sets up the form, fixes fonts and lets the three top strip pieces drag the dialog.
 * showEvent places the dialog once and arms the idle timer; noteActivity re-arms it; on timeout
 * closeIdle rejects visible child dialogs and then closes this one. done stops the timer before
 * finishing and schedules deletion.
 */
#include "chrome/skinneddialog.h"

#include "chrome/picturebutton.h"
#include "chrome/skinfonts.h"
#include "chrome/skinnedmainwindow.h"
#include "chrome/titledrag.h"
#include "ui_skinneddialog.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QTimer>

SkinnedDialog::SkinnedDialog(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
    , m_frame(std::make_unique<Ui::SkinnedDialog>())
    , m_drag(new TitleDrag(this))
    , m_idleTimer(new QTimer(this))
{
    // Resources are registered before setupUi so the form's pictures can load.
    SkinnedMainWindow::initSkinResources();
    m_frame->setupUi(this);
    // After setupUi, so every widget the form created is covered.
    SkinFonts::applyTo(this);
    setModal(true);
    for (PicturePane *piece : {m_frame->ImgTop1, m_frame->ImgTop2, m_frame->ImgTop3})
        m_drag->attach(piece);
    connect(m_frame->BtnClose, &PictureButton::clicked, this, &SkinnedDialog::closeWindow);
    m_frame->BtnClose->setDownWhileHovered(true);
    m_idleTimer->setObjectName(QStringLiteral("DialogIdleTimer"));
    // Single shot: it fires once per quiet spell, and showEvent or noteActivity arm it again.
    m_idleTimer->setSingleShot(true);
    connect(m_idleTimer, &QTimer::timeout, this, &SkinnedDialog::closeIdle);
}

SkinnedDialog::~SkinnedDialog() = default;

void SkinnedDialog::setContent(QWidget *content)
{
    m_frame->LayoutFrame->addWidget(content, 1, 1);
}

void SkinnedDialog::closeWindow()
{
    close();
}

void SkinnedDialog::done(int result)
{
    // Stopped first so a timeout still pending cannot fire on a finished dialog.
    m_idleTimer->stop();
    QDialog::done(result);
    // Deferred, not immediate: a caller of exec() can still read the dialog's members after it
    // returns.
    deleteLater();
}

void SkinnedDialog::setKeyButtons(PictureButton *ok, PictureButton *cancel)
{
    m_okButton = ok;
    m_cancelButton = cancel;
}

// Without key buttons no key closes the dialog: Escape would cancel a QDialog by default.
void SkinnedDialog::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    if (key == Qt::Key_Escape) {
        // Escape is accepted even without a cancel button, so the base class does not reject the
        // dialog.
        event->accept();
        if (m_cancelButton)
            m_cancelButton->click();
        return;
    }
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && m_okButton) {
        event->accept();
        // With focus on a skin button, Enter presses that one: Tab to Cancel and Enter cancels.
        // With focus anywhere else, ok is pressed.
        auto *focused = qobject_cast<PictureButton *>(focusWidget());
        (focused ? focused : m_okButton)->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void SkinnedDialog::setIdleTimeout(int milliseconds)
{
    // The interval is kept even when 0; idleTimeout, showEvent and noteActivity read it back.
    m_idleTimer->setInterval(milliseconds);
    if (milliseconds <= 0) {
        m_idleTimer->stop();
        return;
    }
    // A hidden dialog starts its timer when it is shown.
    if (isVisible())
        m_idleTimer->start();
}

void SkinnedDialog::noteActivity()
{
    if (m_idleTimer->interval() > 0 && isVisible())
        m_idleTimer->start();
}

int SkinnedDialog::idleTimeout() const
{
    return m_idleTimer->interval();
}

// Nobody at the screen: a dialog this one opened goes first, then this one, as Cancel.
void SkinnedDialog::closeIdle()
{
    // findChildren searches all descendants, so nested dialogs are rejected too, before this one
    // closes.
    for (QDialog *child : findChildren<QDialog *>())
        if (child->isVisible())
            child->reject();
    closeWindow();
}

void SkinnedDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only on the first show; a later show keeps wherever the dialog was dragged to.
    if (!m_placed)
        placeOnce();
    if (m_idleTimer->interval() > 0)
        m_idleTimer->start();
}

// Centred over the window that owns it, or on the screen when there is none yet, and never with
// its top-left corner off the desktop.
void SkinnedDialog::placeOnce()
{
    m_placed = true;
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QWidget *owner = parentWidget() ? parentWidget()->window() : nullptr;
    // A hidden owner is ignored and the screen is used instead.
    const QRect over = owner && owner->isVisible() ? owner->frameGeometry() : screen->geometry();
    QRect placed(QPoint(0, 0), size());
    placed.moveCenter(over.center());
    const QRect desktop = screen->virtualGeometry();
    // Only the top-left is clamped: a 600-wide dialog centred over a 400-wide owner at x 0 would
    // start at x -100 and is moved to the desktop's left edge.
    move(qMax(placed.left(), desktop.left()), qMax(placed.top(), desktop.top()));
}
