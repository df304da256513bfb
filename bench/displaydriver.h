#pragma once

#include "benchsupport.h"

#include <QImage>
#include <QString>

#include <memory>

class ResultsScreen;
class SessionWorker;
struct SessionStart;

// The results screen as the program starts it: the working directory holds Config.ini, the
// session opens the database on its own thread, the main form is created and shown and has read
// the parameters. Lookups go in as the key preview receives them, every character then Enter,
// and are timed until the session's answer is shown.
class DisplayDriver
{
public:
    // What ends a timed lookup.
    enum class Paint {
        Grab,   // the pending events, then a full paint of the window into a picture (grab)
        Events, // the pending events only: layout and the paint of what changed, as the loop
                // does after a key
        None,   // nothing: the keys and the answer into the widgets, no paint
    };

    // Fixes the school database's date to Bench::Today.
    explicit DisplayDriver(const QString &workingDir);
    ~DisplayDriver();
    DisplayDriver(const DisplayDriver &) = delete;
    DisplayDriver &operator=(const DisplayDriver &) = delete;

    // One lookup, timed from the first key to the end of the paint.
    Bench::Timing lookup(const QString &code, Paint paint);
    // The header labels and both transcript grids show something.
    bool filled() const;
    // Why not, for the error message.
    QString state() const;

    ResultsScreen &form() { return *m_form; }
    SessionWorker &session() { return *m_session; }
    // What the window's backing store holds now: on the offscreen platform, what reached the
    // screen.
    QImage frame() const;

    static Paint paintFromName(const QString &name);
    static QString paintName(Paint paint);

    // Opens the session and waits for the answer in an event loop of this thread.
    static SessionStart openSession(SessionWorker &session);
    // Waits in an event loop of this thread until every request made of the session is
    // answered; throws when that takes longer than any statement may.
    static void waitForAnswers(SessionWorker &session);

private:
    QString m_previousDir;
    std::unique_ptr<SessionWorker> m_session;
    std::unique_ptr<ResultsScreen> m_form;
};
