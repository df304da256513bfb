/*
 * Decides, before the application object exists, whether Qt's platform can reach a display, and
 * guards the making of that object. isMissing takes the platform from the command line, else
 * QT_QPA_PLATFORM, else Qt's default, and checks each candidate against the environment it is
 * given, so tests can pass their own. Guard installs a handler that holds messages in a heap list
 * shared through file globals; a fatal message prints missingText and exits, and the Guard's
 * destructor restores the old handler and replays what was held.
 */
#include "app/graphicalsession.h"

#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>

namespace {

// The platform named on the command line, the way the application object reads it.
QString platformArgument(const QStringList &arguments)
{
    // Starts at 1 to skip the program: "-platform offscreen" gives "offscreen", "--platform=xcb"
    // gives "xcb", and a trailing "-platform" with nothing after it is passed over.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        for (const QString &name : {QStringLiteral("-platform"), QStringLiteral("--platform")}) {
            if (argument == name && i + 1 < arguments.size())
                return arguments.at(i + 1);
            if (argument.startsWith(name + QLatin1Char('=')))
                return argument.mid(name.size() + 1);
        }
    }
    return {};
}

bool hasWayland(const GraphicalSession::Environment &environment)
{
    if (!environment("WAYLAND_DISPLAY").isEmpty())
        return true;
    const QString runtimeDir = environment("XDG_RUNTIME_DIR");
    return !runtimeDir.isEmpty() && QFileInfo::exists(QDir(runtimeDir).filePath("wayland-0"));
}

bool canStart(const QString &platform, const GraphicalSession::Environment &environment)
{
    // Only the plugin name before ':' counts: "xcb:foo" is checked as xcb, "wayland-egl" as
    // wayland.
    const QString name = platform.section(QLatin1Char(':'), 0, 0).trimmed();
    if (name == QLatin1String("xcb"))
        return !environment("DISPLAY").isEmpty();
    if (name.startsWith(QLatin1String("wayland")))
        return hasWayland(environment);
    // An empty name leaves the choice to Qt, which may pick either window system, so either one
    // will do.
    if (name.isEmpty())
        return !environment("DISPLAY").isEmpty() || hasWayland(environment);
    return true; // offscreen, eglfs, linuxfb, vnc and the like need no session
}

struct Held
{
    QtMsgType type;
    QString text;
    QByteArray category;
    QByteArray file;
    QByteArray function;
    int line;
};

QtMessageHandler previousHandler = nullptr;
QList<Held> *heldMessages = nullptr;

void print(const QString &text)
{
    const QByteArray bytes = (text + QLatin1Char('\n')).toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

void holdOrExit(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    // Any fatal message while the guard stands ends here; _Exit runs no destructors or exit
    // handlers, so the half-made application object is never torn down.
    if (type == QtFatalMsg) {
        print(GraphicalSession::missingText());
        std::_Exit(GraphicalSession::ExitNoDisplay);
    }
    heldMessages->append(
        {type, text, context.category, context.file, context.function, context.line});
}

} // namespace

bool GraphicalSession::isMissing(const QStringList &arguments, const Environment &environment)
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    QString platforms = platformArgument(arguments);
    if (platforms.isEmpty())
        platforms = environment("QT_QPA_PLATFORM");
    // A ';'-separated list is tried in order, so one platform that can start is enough; an empty
    // setting splits into one empty name, Qt's default.
    for (const QString &platform : platforms.split(QLatin1Char(';')))
        if (canStart(platform, environment))
            return false;
    return true;
#else
    Q_UNUSED(arguments)
    Q_UNUSED(environment)
    return false;
#endif
}

bool GraphicalSession::isMissing(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return isMissing(arguments, [](const char *name) { return qEnvironmentVariable(name); });
}

QString GraphicalSession::missingText()
{
    return QStringLiteral("results-display: ต้องทำงานในหน้าจอกราฟิก (X11 หรือ Wayland) "
                          "ส่วน --kiosk บนเครื่องที่ไม่มีเดสก์ท็อปให้เรียกผ่าน cage / "
                          "needs a graphical session (X11 or Wayland); run --kiosk under cage");
}

GraphicalSession::Guard::Guard()
{
    heldMessages = new QList<Held>;
    previousHandler = qInstallMessageHandler(holdOrExit);
}

GraphicalSession::Guard::~Guard()
{
    // The old handler goes back first, so the replayed messages reach it and not holdOrExit.
    qInstallMessageHandler(previousHandler);
    const QList<Held> held = *heldMessages;
    delete heldMessages;
    heldMessages = nullptr;
    for (const Held &message : held) {
        const auto text = [](const QByteArray &bytes) {
            return bytes.isEmpty() ? nullptr : bytes.constData();
        };
        // Empty byte arrays become null pointers; the others point into the held copy, which
        // outlives the call.
        const QMessageLogContext context(text(message.file), message.line, text(message.function),
                                         text(message.category));
        qt_message_output(message.type, context, message.text);
    }
}
