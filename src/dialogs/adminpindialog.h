#pragma once

#include "chrome/skinneddialog.h"

#include <memory>
#include <optional>

class QTimer;

namespace Ui {
class AdminPinDialog;
}

// Asks for the administrator PIN before the settings open: a masked editor, OK and Cancel;
// Enter is OK and Escape is Cancel. Left alone for the idle time it closes as Cancel, so an
// unattended screen never stays on it. Create one per use; it deletes itself once closed.
class AdminPinDialog : public SkinnedDialog
{
    Q_OBJECT

public:
    explicit AdminPinDialog(QWidget *parent = nullptr);
    ~AdminPinDialog() override;

    // Seconds without a key before it closes as Cancel; at least one.
    void setIdleTimeOut(int seconds);
    int idleTimeOut() const;

    // Runs modally; the PIN typed for OK, nothing for Cancel, Escape, the close button or the
    // idle time. (A kiosk shows the pointer over any dialog of ours: InputRouter.)
    std::optional<QString> ask();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    std::unique_ptr<Ui::AdminPinDialog> m_ui;
    QTimer *m_idle;
};
