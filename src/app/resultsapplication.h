#pragma once

#include <QApplication>
#include <QString>

#include <functional>
#include <optional>

// The application object: shows every error that escapes an event handler in the standard
// error box and goes on, and lets a termination be requested before its loop runs.
class ResultsApplication : public QApplication
{
    Q_OBJECT

public:
    using ErrorPresenter = std::function<void(const QString &message)>;

    // Installs itself as the reporter of guarded handlers (ErrorGuard).
    ResultsApplication(int &argc, char **argv);
    ~ResultsApplication() override;

    static QString title();
    static ResultsApplication *current();

    bool notify(QObject *receiver, QEvent *event) override;

    // The standard error box: modal, captioned with the title, holding the message.
    void showError(const QString &message);
    // Shows the exception being handled; call only inside a catch block.
    void showCurrentError();
    // Tests watch the error box through this instead of a blocking dialog.
    // Kiosk mode puts the screen's status line here.
    void setErrorPresenter(ErrorPresenter presenter) { m_presenter = std::move(presenter); }
    const ErrorPresenter &errorPresenter() const { return m_presenter; }

    // Records the request; the loop ends as soon as Run's loop is running. A quit posted earlier
    // would be swallowed by whichever nested loop (an error box, a dialog) ran first.
    void requestTerminate();
    bool terminateRequested() const { return m_terminateRequested; }
    int run();
    // Ends the loop so that main() starts the program again (KioskRestart), handing on keys.
    void requestRestart(const QString &keys);
    const std::optional<QString> &restartKeys() const { return m_restartKeys; }

private:
    ErrorPresenter m_presenter;
    std::optional<QString> m_restartKeys;
    bool m_terminateRequested = false;
    bool m_running = false;
};
