#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

class DatabaseSettingsDialog;

// Acts on each settings dialog once it is up and modal, as a user at the screen would, so a test
// never blocks on a modal loop.
class DialogDriver : public QObject
{
public:
    using Action = std::function<void(DatabaseSettingsDialog *dialog, int count)>;

    explicit DialogDriver(Action action);

    int count() const { return m_count; }

    static void click(QWidget *dialog, const char *buttonName);

private:
    void poll();

    Action m_action;
    QTimer m_timer;
    int m_count = 0;
};
