#include "chrome/skinneddialog.h"

#include "chrome/skinfonts.h"
#include "chrome/skinnedmainwindow.h"
#include "chrome/titledrag.h"
#include "ui_skinneddialog.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>

SkinnedDialog::SkinnedDialog(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
    , m_frame(std::make_unique<Ui::SkinnedDialog>())
    , m_drag(new TitleDrag(this))
{
    SkinnedMainWindow::initSkinResources();
    m_frame->setupUi(this);
    SkinFonts::applyTo(this);
    setModal(true);
    for (PicturePane *piece : {m_frame->ImgTop1, m_frame->ImgTop2, m_frame->ImgTop3})
        m_drag->attach(piece);
    connect(m_frame->BtnClose, &PictureButton::clicked, this, &SkinnedDialog::closeWindow);
    bindHover(m_frame->BtnClose);
}

SkinnedDialog::~SkinnedDialog() = default;

void SkinnedDialog::setContent(QWidget *content)
{
    m_frame->LayoutFrame->addWidget(content, 1, 1);
}

void SkinnedDialog::bindHover(PictureButton *button)
{
    button->setDownWhileHovered(true);
}

void SkinnedDialog::closeWindow()
{
    close();
}

void SkinnedDialog::done(int result)
{
    QDialog::done(result);
    deleteLater();
}

// No key closes the dialog: Escape would cancel a QDialog by default.
void SkinnedDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void SkinnedDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_placed)
        placeOnce();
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
    const QRect over = owner && owner->isVisible() ? owner->frameGeometry() : screen->geometry();
    QRect placed(QPoint(0, 0), size());
    placed.moveCenter(over.center());
    const QRect desktop = screen->virtualGeometry();
    move(qMax(placed.left(), desktop.left()), qMax(placed.top(), desktop.top()));
}
