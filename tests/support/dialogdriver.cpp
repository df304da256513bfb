/*
 * Polls every 5 ms for the active modal settings dialog and runs the test's action on it once it
 * is visible and exposed, numbering the dialogs handled from 1.
 */
#include "dialogdriver.h"

#include "chrome/picturebutton.h"
#include "dialogs/databasesettingsdialog.h"

#include <QApplication>
#include <QTest>
#include <QWindow>

DialogDriver::DialogDriver(Action action)
    : m_action(std::move(action))
{
    m_timer.setInterval(5);
    connect(&m_timer, &QTimer::timeout, this, &DialogDriver::poll);
    m_timer.start();
}

void DialogDriver::poll()
{
    auto *dialog = qobject_cast<DatabaseSettingsDialog *>(QApplication::activeModalWidget());
    // Clicks reach a window only once the window system shows it.
    if (!dialog || dialog->property("driven").toBool() || !dialog->isVisible() ||
        !dialog->windowHandle() || !dialog->windowHandle()->isExposed())
        return;
    // Marked before the action runs, so later polls skip this dialog for as long as it stays open.
    dialog->setProperty("driven", true);
    m_action(dialog, ++m_count);
}

void DialogDriver::click(QWidget *dialog, const char *buttonName)
{
    auto *button = dialog->findChild<PictureButton *>(QLatin1String(buttonName));
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
}
