#pragma once

#include "data/adminpin.h"

#include <QObject>
#include <QString>

#include <memory>

// Checks a typed PIN against the stored text on a pool thread, because deriving the key takes
// long enough to freeze the screen. The result comes back as a queued signal on the object's
// own thread. Deleting the object never waits: a derivation still running finishes on its own
// and its result is dropped.
class AdminPinCheck : public QObject
{
    Q_OBJECT

public:
    explicit AdminPinCheck(QObject *parent = nullptr);
    ~AdminPinCheck() override;

    // Does nothing while a check runs, so a second Enter cannot start another.
    void start(const QString &pin, const QString &stored);
    bool isRunning() const { return m_running; }

signals:
    void finished(AdminPin::Verdict verdict);

private:
    struct Link;
    std::shared_ptr<Link> m_link;
    bool m_running = false;
};
