#pragma once

#include "chrome/skinneddialog.h"
#include "data/adminpin.h"

#include <memory>
#include <optional>

class AdminPinCheck;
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

    enum class Answer {
        Admitted, // the PIN matches storedPin
        Refused,  // it does not, or storedPin is no value the program wrote
        Left,     // Cancel, Escape, the close button or the idle time
    };

    // Runs modally as ask() does, but OK (or Enter) checks the typed PIN against storedPin
    // ([Kiosk] Admin PIN as stored) off the GUI thread: the prompt says "กำลังตรวจสอบ…" and
    // takes no second OK meanwhile, then closes with the verdict.
    Answer verify(const QString &storedPin);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void submit();
    void checked(AdminPin::Verdict verdict);

    std::unique_ptr<Ui::AdminPinDialog> m_ui;
    QTimer *m_idle;
    AdminPinCheck *m_check = nullptr;
    QString m_storedPin;
    Answer m_answer = Answer::Left;
};
