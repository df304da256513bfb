/*
 * Runs the program's results screen inside the bench: the constructor changes into the working
 * directory, starts a SessionWorker dated Bench::Today, opens it by waiting for its opened signal,
 * then creates and shows ResultsScreen and waits for the requests showing made. lookup types the
 * code and Enter through typeCharacter, waits until the session reports idle and ends as its Paint
 * says. The destructor frees the form before the session and then restores the previous directory,
 * so the process's current directory is the working directory for the whole lifetime of a driver.
 */
#include "displaydriver.h"

#include "benchsupport.h"
#include "chrome/datagrid.h"
#include "display/resultsscreen.h"
#include "results/sessionworker.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

#include <cstdio>
#include <stdexcept>

namespace {

// Carriage return, the character typed as Enter.
const QChar Enter(13);

// The widgets filled() and state() look at: these header labels and both transcript grids.
const char *const HeaderLabels[] = {"LabelPerson", "LabelDetail", "LabelGPA", "LabelYear1",
                                    "LabelYear2"};
const char *const Grids[] = {"GridTranscript1", "GridTranscript2"};

} // namespace

DisplayDriver::DisplayDriver(const QString &workingDir)
    : m_previousDir(QDir::currentPath())
{
    // Before the session is created, since the session reads Config.ini from the working
    // directory.
    QDir::setCurrent(workingDir);
    m_session = std::make_unique<SessionWorker>([] { return Bench::Today; });
    const SessionStart start = openSession(*m_session);
    // A failed connection and a failed read of the school are reported apart, each on stderr
    // before the throw.
    if (!start.isConnected()) {
        std::fprintf(stderr, "cannot open the database: %s\n", qPrintable(start.connectFailure));
        throw std::runtime_error("the school database did not start");
    }
    if (!start.schoolFailure.isEmpty()) {
        std::fprintf(stderr, "cannot read the school: %s\n", qPrintable(start.schoolFailure));
        throw std::runtime_error("the school database did not start");
    }
    m_form = std::make_unique<ResultsScreen>(*m_session);
    m_form->setSchoolName(start.schoolName);
    m_form->show();
    // The parameters the window reads when shown are start-up, not lookup.
    waitForAnswers(*m_session);
    QCoreApplication::processEvents();
}

DisplayDriver::~DisplayDriver()
{
    // The form was built on the session, so it is destroyed first.
    m_form.reset();
    m_session.reset();
    QDir::setCurrent(m_previousDir);
}

SessionStart DisplayDriver::openSession(SessionWorker &session)
{
    SessionStart start;
    start.connectFailure = QStringLiteral("no answer from the session");
    // A local event loop: the answer comes as a signal from the session's thread. Connecting
    // before open() means an early answer is not missed, and disconnecting afterwards keeps later
    // opened signals away from the destroyed loop.
    QEventLoop loop;
    const QMetaObject::Connection answered =
        QObject::connect(&session, &SessionWorker::opened, &loop, [&](const SessionStart &result) {
            start = result;
            loop.quit();
        });
    session.open();
    loop.exec();
    QObject::disconnect(answered);
    return start;
}

void DisplayDriver::waitForAnswers(SessionWorker &session)
{
    if (session.isIdle())
        return;
    QEventLoop loop;
    // The connection ends with the loop when it goes out of scope.
    QObject::connect(&session, &SessionWorker::idle, &loop, &QEventLoop::quit);
    // A timer of its own, gone with the loop: a QTimer::singleShot would stay pending for its
    // whole two minutes after every lookup, and thousands of them read as memory growth.
    QTimer giveUp;
    giveUp.setSingleShot(true);
    QObject::connect(&giveUp, &QTimer::timeout, &loop, &QEventLoop::quit);
    giveUp.start(120000);
    loop.exec();
    // The loop also quits on the two-minute timer; a session still busy then throws.
    if (!session.isIdle())
        throw std::runtime_error("the session did not answer");
}

Bench::Timing DisplayDriver::lookup(const QString &code, Paint paint)
{
    const Bench::Stopwatch stopwatch;
    // Each character goes in as the key preview would receive it; Enter then starts the lookup.
    for (const QChar key : code)
        m_form->typeCharacter(key);
    m_form->typeCharacter(Enter);
    // The lookup runs on the session's thread; the answer reaches the widgets in this loop.
    waitForAnswers(*m_session);
    // Grab processes the pending events and forces a full paint of the window into a pixmap;
    // Events processes them only, painting what changed; None stops right after the answer reached
    // the widgets.
    switch (paint) {
    case Paint::Grab: {
        QCoreApplication::processEvents();
        const QPixmap picture = m_form->grab();
        Q_UNUSED(picture);
        break;
    }
    case Paint::Events:
        QCoreApplication::processEvents();
        break;
    case Paint::None:
        break;
    }
    const Bench::Timing elapsed = stopwatch.elapsed();
    // With None the events the answer posted are processed after the stopwatch is read, so they
    // are neither timed nor left to fall into the next lookup.
    if (paint == Paint::None)
        QCoreApplication::processEvents();
    return elapsed;
}

QImage DisplayDriver::frame() const
{
    // Grabs the window from its screen and converts to RGB32, so two frames can be compared with
    // == whatever format the grab gives.
    return m_form->screen()
        ->grabWindow(m_form->winId())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

bool DisplayDriver::filled() const
{
    // A widget that is not found counts as not filled.
    for (const char *name : HeaderLabels) {
        const auto *label = m_form->findChild<QLabel *>(QLatin1String(name));
        if (!label || label->text().isEmpty())
            return false;
    }
    for (const char *name : Grids) {
        const auto *grid = m_form->findChild<DataGrid *>(QLatin1String(name));
        if (!grid || grid->model()->rowCount() == 0)
            return false;
    }
    return true;
}

QString DisplayDriver::state() const
{
    QStringList parts;
    for (const char *name : HeaderLabels) {
        const auto *label = m_form->findChild<QLabel *>(QLatin1String(name));
        // '?' marks a label that was not found, and -1 rows a grid that was not found.
        parts << QStringLiteral("%1='%2'").arg(QLatin1String(name),
                                               label ? label->text() : QStringLiteral("?"));
    }
    for (const char *name : Grids) {
        const auto *grid = m_form->findChild<DataGrid *>(QLatin1String(name));
        parts << QStringLiteral("%1=%2 rows")
                     .arg(QLatin1String(name))
                     .arg(grid ? grid->model()->rowCount() : -1);
    }
    return parts.join(QStringLiteral(", "));
}

DisplayDriver::Paint DisplayDriver::paintFromName(const QString &name)
{
    // Exact lowercase names only; anything else throws with the list of accepted names.
    if (name == QLatin1String("events"))
        return Paint::Events;
    if (name == QLatin1String("none"))
        return Paint::None;
    if (name == QLatin1String("grab"))
        return Paint::Grab;
    throw std::runtime_error("paint is one of grab, events, none");
}

QString DisplayDriver::paintName(Paint paint)
{
    switch (paint) {
    case Paint::Grab:
        return QStringLiteral("grab");
    case Paint::Events:
        return QStringLiteral("events");
    case Paint::None:
        // None leaves the switch to share the final return, so every value gets a name.
        break;
    }
    return QStringLiteral("none");
}
