#include "data/adminpincheck.h"

#include <QMetaObject>
#include <QThreadPool>

#include <mutex>

// The worker reaches its check only through this link, which the check cuts when it goes.
struct AdminPinCheck::Link
{
    std::mutex mutex;
    AdminPinCheck *check = nullptr;
};

AdminPinCheck::AdminPinCheck(QObject *parent)
    : QObject(parent)
    , m_link(std::make_shared<Link>())
{
    m_link->check = this;
}

AdminPinCheck::~AdminPinCheck()
{
    const std::lock_guard<std::mutex> lock(m_link->mutex);
    m_link->check = nullptr;
}

void AdminPinCheck::start(const QString &pin, const QString &stored)
{
    if (m_running)
        return;
    m_running = true;
    const std::shared_ptr<Link> link = m_link;
    QThreadPool::globalInstance()->start([link, pin, stored] {
        const AdminPin::Verdict verdict = AdminPin::check(pin, stored);
        const std::lock_guard<std::mutex> lock(link->mutex);
        if (!link->check)
            return;
        // Queued: a check deleted before the event runs takes the event with it.
        AdminPinCheck *check = link->check;
        QMetaObject::invokeMethod(
            check,
            [check, verdict] {
                check->m_running = false;
                emit check->finished(verdict);
            },
            Qt::QueuedConnection);
    });
}
