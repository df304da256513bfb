#pragma once

#include "benchsupport.h"

#include <QImage>
#include <QString>

#include <memory>

class SchoolDatabase;
class ResultsScreen;

// The results screen as the program starts it: the working directory holds Config.ini, the data
// module connects through DataModuleCreate, the main form is created and shown. Lookups go in
// as the key preview receives them: FormKeyPress for every character, then Enter.
class DisplayDriver
{
public:
    // What ends a timed lookup.
    enum class Paint {
        Grab,   // the pending events, then a full paint of the window into a picture (grab)
        Events, // the pending events only: layout and the paint of what changed, as the loop
                // does after a key
        None,   // nothing: the key handling alone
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
    SchoolDatabase &schoolDatabase() { return *m_schoolDb; }
    // What the window's backing store holds now: on the offscreen platform, what reached the
    // screen.
    QImage frame() const;

    static Paint paintFromName(const QString &name);
    static QString paintName(Paint paint);

private:
    QString m_previousDir;
    std::unique_ptr<SchoolDatabase> m_schoolDb;
    std::unique_ptr<ResultsScreen> m_form;
};
