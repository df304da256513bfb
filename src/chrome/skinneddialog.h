#pragma once

#include <QDialog>

#include <memory>

class PictureButton;
class QTimer;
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

    // Enter presses ok (or the focused button), Escape presses cancel; without this no key
    // finishes the dialog.
    void setKeyButtons(PictureButton *ok, PictureButton *cancel);
    // Closes the dialog as Cancel after this long without a key or a pointer event; 0: never.
    // Input anywhere in the program counts (a file dialog this one opened, say): whoever watches
    // the program's input (the display's input router) calls noteActivity.
    void setIdleTimeout(int milliseconds);
    int idleTimeout() const;
    void noteActivity();

protected:
    Ui::SkinnedDialog &frame() const { return *m_frame; }
    // Puts the derived dialog's controls into the area the strips leave free.
    void setContent(QWidget *content);

    void done(int result) override;
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void placeOnce();
    void closeIdle();

    std::unique_ptr<Ui::SkinnedDialog> m_frame;
    TitleDrag *m_drag;
    QTimer *m_idleTimer;
    PictureButton *m_okButton = nullptr;
    PictureButton *m_cancelButton = nullptr;
    bool m_placed = false;
};
