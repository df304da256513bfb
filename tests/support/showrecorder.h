#pragma once

#include <QObject>
#include <QStringList>

// Records every widget that shows itself while the recorder exists, as the application's event
// filter.
class ShowRecorder : public QObject
{
public:
    ShowRecorder();
    ~ShowRecorder() override;

    // The object names of every widget shown, in order.
    QStringList objectNames() const;
    // The class names of the windows shown that are not of class className.
    QStringList windowsOtherThan(const char *className) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Shown
    {
        QString objectName;
        QString className;
        bool window;
    };
    QList<Shown> m_shown;
};
