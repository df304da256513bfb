#include "displaydriver.h"

#include "benchsupport.h"
#include "chrome/datagrid.h"
#include "data/schooldatabase.h"
#include "display/resultsscreen.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPixmap>
#include <QScreen>

#include <cstdio>
#include <stdexcept>

namespace {

const QChar Enter(13);

const char *const HeaderLabels[] = {"LabelPerson", "LabelDetail", "LabelGPA", "LabelYear1",
                                    "LabelYear2"};
const char *const Grids[] = {"GridTranscript1", "GridTranscript2"};

} // namespace

DisplayDriver::DisplayDriver(const QString &workingDir)
    : m_previousDir(QDir::currentPath())
{
    QDir::setCurrent(workingDir);
    m_schoolDb = std::make_unique<SchoolDatabase>();
    m_schoolDb->setClock([] { return Bench::Today; });
    m_schoolDb->setRecoveryHandler([](const QString &failure) {
        std::fprintf(stderr, "cannot open the database: %s\n", qPrintable(failure));
        return false;
    });
    m_schoolDb->open();
    if (m_schoolDb->currentYear() == 0)
        throw std::runtime_error("the school database did not start");
    m_form = std::make_unique<ResultsScreen>(*m_schoolDb);
    m_form->show();
    QCoreApplication::processEvents();
}

DisplayDriver::~DisplayDriver()
{
    m_form.reset();
    m_schoolDb.reset();
    QDir::setCurrent(m_previousDir);
}

Bench::Timing DisplayDriver::lookup(const QString &code, Paint paint)
{
    const Bench::Stopwatch stopwatch;
    for (const QChar key : code)
        m_form->typeCharacter(key);
    m_form->typeCharacter(Enter);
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
    if (paint == Paint::None)
        QCoreApplication::processEvents();
    return elapsed;
}

QImage DisplayDriver::frame() const
{
    return m_form->screen()
        ->grabWindow(m_form->winId())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

bool DisplayDriver::filled() const
{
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
        break;
    }
    return QStringLiteral("none");
}
