#pragma once

#include <QApplication>
#include <QString>

#include <functional>

// The application object: shows every error that escapes an event handler in the standard
// error box and goes on, and lets a termination be requested before its loop runs.
class TApplication : public QApplication
{
    Q_OBJECT

public:
    using ErrorPresenter = std::function<void(const QString &message)>;

    TApplication(int &argc, char **argv);

    static QString Title();
    static TApplication *Instance();

    bool notify(QObject *receiver, QEvent *event) override;

    // The standard error box: modal, captioned with the title, holding the message.
    void ShowException(const QString &message);
    // Shows the exception being handled; call only inside a catch block.
    void HandleException();
    // Tests watch the error box through this instead of a blocking dialog.
    void setErrorPresenter(ErrorPresenter presenter) { m_presenter = std::move(presenter); }

    // Records the request; the loop ends as soon as Run's loop is running. A quit posted earlier
    // would be swallowed by whichever nested loop (an error box, a dialog) ran first.
    void Terminate();
    bool TerminateRequested() const { return m_terminateRequested; }
    int Run();

    static QString MessageOf(std::exception_ptr error);

    // Runs a handler and shows what it throws in the standard error box, before the exception
    // could unwind through the toolkit's own frames. Without a TApplication it rethrows.
    template <typename Handler> static void Guarded(Handler &&handler)
    {
        try {
            handler();
        } catch (...) {
            TApplication *app = Instance();
            if (!app)
                throw;
            app->HandleException();
        }
    }

private:
    ErrorPresenter m_presenter;
    bool m_terminateRequested = false;
    bool m_running = false;
};
