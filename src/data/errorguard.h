#pragma once

#include <QString>

#include <exception>
#include <functional>

// Runs an event handler and hands what it throws to the reporter the application installed,
// before the exception could unwind through the toolkit's own frames. Screens and dialogs use
// it without knowing how errors are shown (an error box, or a status line in kiosk mode).
// Without a reporter the exception goes on.
class ErrorGuard
{
public:
    using Reporter = std::function<void(std::exception_ptr)>;

    static void setReporter(Reporter reporter);
    static bool hasReporter();
    static void report(std::exception_ptr error);
    // The message an error carries, as the error box shows it.
    static QString messageOf(std::exception_ptr error);

    template <typename Handler> static void run(Handler &&handler)
    {
        try {
            handler();
        } catch (...) {
            if (!hasReporter())
                throw;
            report(std::current_exception());
        }
    }
};
