/*
 * Turns exceptions that escape event delivery into a shown message, and lets a quit be asked for
 * before the main loop runs. notify catches each delivery; HandleException goes through MessageOf
 * to ShowException, which uses a set presenter in place of the modal box. Terminate and Run share
 * two flags.
 */
#include "app/tapplication.h"

#include "data/apperror.h"

#include <QMessageBox>
#include <QTimer>

TApplication::TApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("results-display"));
    setApplicationDisplayName(Title());
}

QString TApplication::Title()
{
    return QStringLiteral("แสดงผลการเรียน");
}

TApplication *TApplication::Instance()
{
    return qobject_cast<TApplication *>(QCoreApplication::instance());
}

bool TApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        HandleException();
        // Returning false reports the event as not handled, and the event loop carries on.
        return false;
    }
}

void TApplication::ShowException(const QString &message)
{
    if (m_presenter) {
        m_presenter(message);
        return;
    }
    QMessageBox box(QMessageBox::Critical, Title(), message, QMessageBox::Ok, activeWindow());
    box.exec();
}

void TApplication::HandleException()
{
    ShowException(MessageOf(std::current_exception()));
}

QString TApplication::MessageOf(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const AppError &appError) {
        return appError.message();
    } catch (const std::exception &other) {
        return QString::fromLocal8Bit(other.what());
    } catch (...) {
        // An exception of any other type yields an empty message.
        return {};
    }
}

void TApplication::Terminate()
{
    m_terminateRequested = true;
    if (m_running)
        quit();
}

int TApplication::Run()
{
    m_running = true;
    // A zero timer posts the quit so that this exec delivers it, and a request made before Run
    // still ends this loop.
    if (m_terminateRequested)
        QTimer::singleShot(0, this, &QCoreApplication::quit);
    const int code = exec();
    m_running = false;
    m_terminateRequested = false; // consumed by the loop it ended
    return code;
}
