#pragma once

#include <QDialog>

#include <memory>

class PictureButton;
class TitleDrag;

namespace Ui {
class SkinnedDialog;
}

// The skinned, borderless frame of the program's dialogs: a title strip to drag it by, a close
// button and edge strips. A closed dialog deletes itself once control is back in an event loop,
// so whoever ran it modally can still read its members right after.
class SkinnedDialog : public QDialog
{
    Q_OBJECT

public:
    explicit SkinnedDialog(QWidget *parent = nullptr);
    ~SkinnedDialog() override;

    void closeWindow();

protected:
    Ui::SkinnedDialog &frame() const { return *m_frame; }
    // Puts the derived dialog's controls into the area the strips leave free.
    void setContent(QWidget *content);
    // The hover pictures: the button under the pointer shows itself pressed.
    void bindHover(PictureButton *button);

    void done(int result) override;
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void placeOnce();

    std::unique_ptr<Ui::SkinnedDialog> m_frame;
    TitleDrag *m_drag;
    bool m_placed = false;
};
