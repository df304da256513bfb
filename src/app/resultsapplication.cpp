/*
 * Builds the program's QApplication with the Thai translation and a reporter for guarded handlers,
 * and shows exceptions that escape event delivery in an error box. It also ends its own loop on
 * request, for a termination or a kiosk restart.
 */
#include "app/resultsapplication.h"

#include "data/apperror.h"
#include "data/applicationtitle.h"
#include "data/errorguard.h"
#include "data/thaitranslation.h"

#include <QMessageBox>
#include <QTimer>

ResultsApplication::ResultsApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
    setApplicationName(ApplicationName);
    // The screen is Thai whatever the system's language, Qt's own buttons and file browser too.
    ThaiTranslation::install(*this);
    ErrorGuard::setReporter(
        [this](std::exception_ptr error) { showError(ErrorGuard::messageOf(error)); });
}

ResultsApplication::~ResultsApplication()
{
    // Cleared so that a guarded handler running after this object is gone finds no reporter
    // pointing at it.
    ErrorGuard::setReporter({});
}

QString ResultsApplication::title()
{
    return ApplicationTitle;
}

ResultsApplication *ResultsApplication::current()
{
    return qobject_cast<ResultsApplication *>(QCoreApplication::instance());
}

bool ResultsApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        showCurrentError();
        return false;
    }
}

void ResultsApplication::showError(const QString &message)
{
    if (m_presenter) {
        m_presenter(message);
        return;
    }
    QMessageBox box(QMessageBox::Critical, title(), message, QMessageBox::Ok, activeWindow());
    box.exec();
}

void ResultsApplication::showCurrentError()
{
    showError(ErrorGuard::messageOf(std::current_exception()));
}

void ResultsApplication::requestTerminate()
{
    m_terminateRequested = true;
    if (m_running)
        quit();
}

int ResultsApplication::run()
{
    m_running = true;
    // A termination asked before the loop began is posted at zero delay, so this loop, not a
    // nested one, receives the quit.
    if (m_terminateRequested)
        QTimer::singleShot(0, this, &QCoreApplication::quit);
    const int code = exec();
    m_running = false;
    m_terminateRequested = false; // consumed by the loop it ended
    return code;
}

void ResultsApplication::requestRestart(const QString &keys)
{
    // Kept for main to read after exec returns; exit(0) ends the loop with code 0.
    m_restartKeys = keys;
    // Not quit(): that asks every window to close first, and the kiosk refuses.
    exit(0);
}
