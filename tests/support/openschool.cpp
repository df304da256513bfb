#include "openschool.h"

#include "results/sessionworker.h"

#include <QEventLoop>
#include <QSignalSpy>
#include <QTimer>

OpenSchool::OpenSchool()
    : m_fixture(SchoolFixture::schoolTable(
          QStringLiteral("('1', 'โรงเรียน', 'บ้านสวนวิทยาคม', '16/05', '01/11', 0)")))
{
    if (!m_fixture.isValid())
        return;
    m_fixture.writeSqliteConfig();
    m_cwd = std::make_unique<CurrentDirectory>(m_fixture.dir());
    m_session = std::make_unique<SessionWorker>();
    m_start = open(*m_session);
}

// The session closes before the working directory goes back and the folder goes.
OpenSchool::~OpenSchool()
{
    m_session.reset();
}

QString OpenSchool::error() const
{
    if (!m_fixture.isValid())
        return m_fixture.error();
    return m_start.connectFailure;
}

SessionStart OpenSchool::open(SessionWorker &session)
{
    SessionStart start;
    start.connectFailure = QStringLiteral("no answer from the session");
    const QMetaObject::Connection answered = QObject::connect(
        &session, &SessionWorker::opened, [&start](const SessionStart &result) { start = result; });
    QSignalSpy spy(&session, &SessionWorker::opened);
    session.open();
    spy.wait(30000);
    QObject::disconnect(answered);
    return start;
}

bool OpenSchool::waitUntilIdle(SessionWorker &session)
{
    if (session.isIdle())
        return true;
    QEventLoop loop;
    QObject::connect(&session, &SessionWorker::idle, &loop, &QEventLoop::quit);
    // A timer of this call's own: a single-shot one would live on for its 30 s after each call.
    QTimer giveUp;
    giveUp.setSingleShot(true);
    QObject::connect(&giveUp, &QTimer::timeout, &loop, &QEventLoop::quit);
    giveUp.start(30000);
    loop.exec();
    return session.isIdle();
}
