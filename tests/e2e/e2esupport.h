#pragma once

#include "imagecompare.h"

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace E2e {

// Whatever happens to the test program, its children do not outlive it.
void dieWithParent(QProcess &process);
// Ends a child, first asking, then killing, and returns everything it printed.
QString stopForOutput(QProcess &process);
// Ends a child as stopForOutput does and forgets it.
void stop(std::unique_ptr<QProcess> &process);

// Counts the pixels of area whose brightest channel reaches 100: text on the dark skin.
int brightPixels(const QImage &image, const QRect &area);
using ImageCompare::differingPixels;

// One test program's virtual X server (Xvfb), the temporary folder its children work in, and the
// tools it runs against the server: xdotool, x11-grab, the demo school maker, the PIN setter.
// Functions that return nothing report through Qt Test: check QTest::currentTestFailed().
class Session
{
public:
    struct Options
    {
        QSize screen;
        // Waiting for Xvfb, a window, a picture.
        int stepTimeoutMs = 20000;
        // One run of a tool.
        int toolTimeoutMs = 20000;
        // The children's XDG_RUNTIME_DIR, inside the folder.
        QString runtimeFolder = QStringLiteral("runtime");
        // Taken out of the children's environment besides WAYLAND_DISPLAY.
        QStringList unsetVariables;
    };

    explicit Session(Options options);
    ~Session();
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    // Xvfb and xdotool on the PATH; false when either is missing.
    bool findTools();
    // The folder with its private runtime folder, then Xvfb. RD_E2E_KEEP=1 keeps the folder with
    // its screen grabs for a look afterwards.
    void start();
    void stopXvfb();

    // The screen's size changed (xrandr): grabs are of the new size.
    void setScreenSize(QSize size) { m_options.screen = size; }

    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }
    const QString &display() const { return m_display; }
    const QString &xdotoolPath() const { return m_xdotoolPath; }
    QProcessEnvironment environment() const;

    // Runs program to its end in the folder, or in workingDir; true when it exits with 0.
    // Whatever failed is printed.
    bool run(const QString &program,
             const QStringList &arguments,
             QString *output = nullptr,
             const QByteArray &input = {},
             const QString &workingDir = {},
             int timeoutMs = 0);
    bool xdotool(const QStringList &arguments, QString *output = nullptr);
    // The ids of the windows xdotool search finds; its exit code 1 only means that none matched.
    QStringList search(const QStringList &criteria);
    // The first visible window of that title, waited for as long as timeoutMs; empty when none.
    QString waitForWindow(const QString &title, int timeoutMs);
    // Screen coordinates; an empty rectangle when xdotool failed.
    QRect windowGeometry(const QString &id);
    bool click(QPoint at);
    // The text typed key by key, then Return.
    bool typeLine(const QString &text, int delayMs);

    // A grab of the whole screen, kept in the folder as NN-name.png for a look after a failure;
    // false when it failed or is not of the screen's size.
    bool grab(QImage &screen, const QString &name);
    // Grabs until ready(screen) or the step time is up; the last grab stays in screen.
    bool
    waitFor(QImage &screen, const QString &name, const std::function<bool(const QImage &)> &ready);

    // The demo school of 30 students at path, and its sample student codes.
    void makeDemoSchool(const QString &path, QStringList &codes);
    void writeConfig(const QString &dir, const QByteArray &content);
    // Through results-display-check, into the Config.ini of workingDir (the folder when empty).
    bool setAdminPin(const QString &pin, const QString &workingDir = {});
    // Starts program as a child on this X server, its output and errors merged.
    void launch(std::unique_ptr<QProcess> &process,
                const QString &program,
                const QStringList &arguments = {},
                const QString &workingDir = {});

private:
    void prepareFolder();
    void startXvfb();

    Options m_options;
    QTemporaryDir m_dir;
    QString m_xvfbPath;
    QString m_xdotoolPath;
    QString m_display;
    std::unique_ptr<QProcess> m_xvfb;
    int m_shotNumber = 0;
};

} // namespace E2e
