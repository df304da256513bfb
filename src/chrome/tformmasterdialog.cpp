/*
 * Shows a borderless modal dialog in the program's skin, and a caller puts its own content into
 * the dialog's frame. Presses, moves and releases on the three top picture pieces all go to one
 * drag helper, so dragging any of them moves the dialog. The dialog places itself once, on first
 * show, ignores Escape, and deletes itself after it finishes.
 */
#include "chrome/tformmasterdialog.h"

#include "chrome/skinfonts.h"
#include "chrome/tformmastermain.h"
#include "ui_tformmasterdialog.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>

TFormMasterDialog::TFormMasterDialog(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
    , m_frame(std::make_unique<Ui::TFormMasterDialog>())
{
    // Comes before setupUi, because the frame's pictures are drawn from the skin resources.
    TFormMasterMain::initSkinResources();
    m_frame->setupUi(this);
    SkinFonts::applyTo(this);
    setModal(true);
    // Connecting every piece to the same handlers lets the title strip drag as one piece,
    // whichever part is pressed.
    for (PicturePane *piece : {m_frame->ImgTop1, m_frame->ImgTop2, m_frame->ImgTop3}) {
        connect(piece, &PicturePane::mousePressed, this, &TFormMasterDialog::ImgTop2MouseDown);
        connect(piece, &PicturePane::mouseMoved, this, &TFormMasterDialog::ImgTop2MouseMove);
        connect(piece, &PicturePane::mouseReleased, this, &TFormMasterDialog::ImgTop2MouseUp);
    }
    connect(m_frame->BtnClose, &PictureButton::clicked, this, &TFormMasterDialog::BtnCloseClick);
    bindHover(m_frame->BtnClose);
}

TFormMasterDialog::~TFormMasterDialog() = default;

void TFormMasterDialog::setContent(QWidget *content)
{
    m_frame->LayoutFrame->addWidget(content, 1, 1);
}

void TFormMasterDialog::bindHover(PictureButton *button)
{
    // The button looks pressed while the pointer is over it and released once the pointer leaves.
    connect(button, &PictureButton::entered, this, [button] { button->setDown(true); });
    connect(button, &PictureButton::left, this, [button] { button->setDown(false); });
}

void TFormMasterDialog::BtnCloseClick()
{
    close();
}

void TFormMasterDialog::done(int result)
{
    // Accept and reject both end here, so the dialog is deleted when the event loop next runs, and
    // a caller must not use its pointer after that.
    QDialog::done(result);
    deleteLater();
}

// No key closes the dialog: Escape would cancel a QDialog by default.
void TFormMasterDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TFormMasterDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_placed)
        placeOnce();
}

// Centred over the window that owns it, or on the screen when there is none yet, and never with
// its top-left corner off the desktop.
void TFormMasterDialog::placeOnce()
{
    // The flag is set before anything else, so a missing screen also stops later attempts, and
    // later shows keep any position the user dragged to.
    m_placed = true;
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QWidget *owner = parentWidget() ? parentWidget()->window() : nullptr;
    const QRect over = owner && owner->isVisible() ? owner->frameGeometry() : screen->geometry();
    // A 400x300 dialog over an owner framed at (100,100) and sized 800x600 gets centre (499,399)
    // and top-left (300,250); only the left and top are then kept inside the desktop.
    QRect placed(QPoint(0, 0), size());
    placed.moveCenter(over.center());
    const QRect desktop = screen->virtualGeometry();
    move(qMax(placed.left(), desktop.left()), qMax(placed.top(), desktop.top()));
}

// The handlers only forward the pointer to the drag helper, which keeps the grab point under the
// pointer.
void TFormMasterDialog::ImgTop2MouseDown(const QMouseEvent *event)
{
    m_drag.press(event);
}

void TFormMasterDialog::ImgTop2MouseMove(const QMouseEvent *event)
{
    m_drag.move(event);
}

void TFormMasterDialog::ImgTop2MouseUp()
{
    m_drag.release();
}
