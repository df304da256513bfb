/*
 * A modal PIN prompt. ask() runs the dialog with the idle timer going and returns the typed text
 * on accept. verify() also creates an AdminPinCheck, so OK starts a background check instead of
 * accepting, and the check's finished signal closes the dialog as Admitted or Refused. The idle
 * timer rejects the dialog when it fires; edits and keys restart it, except while a check runs.
 */
#include "dialogs/adminpindialog.h"

#include "chrome/skinfonts.h"
#include "data/applicationtitle.h"
#include "data/adminpincheck.h"
#include "ui_adminpindialog.h"

#include <QKeyEvent>
#include <QTimer>

AdminPinDialog::AdminPinDialog(QWidget *parent)
    : SkinnedDialog(parent)
    , m_ui(std::make_unique<Ui::AdminPinDialog>())
    , m_idle(new QTimer(this))
{
    setObjectName(QStringLiteral("AdminPinDialog"));
    setWindowTitle(ApplicationTitle);
    resize(316, 165);

    auto *body = new QWidget;
    m_ui->setupUi(body);
    SkinFonts::applyTo(body);
    setContent(body);
    for (PictureButton *button : {m_ui->BtnOk, m_ui->BtnCancel}) {
        button->setShapeMask(PictureButton::roundedShape(button->size()));
        button->setDownWhileHovered(true);
    }
    connect(m_ui->BtnOk, &PictureButton::clicked, this, &AdminPinDialog::submit);
    connect(m_ui->BtnCancel, &PictureButton::clicked, this, &QDialog::reject);

    m_idle->setObjectName(QStringLiteral("PinIdleTimer"));
    m_idle->setSingleShot(true);
    setIdleTimeOut(60);
    connect(m_idle, &QTimer::timeout, this, &QDialog::reject);
    connect(m_ui->EditPin, &QLineEdit::textEdited, m_idle, qOverload<>(&QTimer::start));
    m_ui->EditPin->setFocus();
}

AdminPinDialog::~AdminPinDialog() = default;

void AdminPinDialog::setIdleTimeOut(int seconds)
{
    // Values below one become one, e.g. 0 or -5 gives 1 s, so the timer never fires at once.
    m_idle->setInterval(std::chrono::seconds(qMax(1, seconds)));
}

int AdminPinDialog::idleTimeOut() const
{
    // The interval is held in milliseconds; this returns whole seconds.
    return m_idle->interval() / 1000;
}

std::optional<QString> AdminPinDialog::ask()
{
    m_idle->start();
    const int result = exec();
    // Stopped so it does not keep running after the dialog has closed.
    m_idle->stop();
    if (result != Accepted)
        return std::nullopt;
    return m_ui->EditPin->text();
}

AdminPinDialog::Answer AdminPinDialog::verify(const QString &storedPin)
{
    m_storedPin = storedPin;
    m_check = new AdminPinCheck(this);
    connect(m_check, &AdminPinCheck::finished, this, &AdminPinDialog::checked);
    // Reset for each run; only checked() changes it, just before accepting.
    m_answer = Answer::Left;
    if (!ask())
        return Answer::Left;
    return m_answer;
}

void AdminPinDialog::submit()
{
    // Without a check, as in plain ask(), OK accepts the typed text.
    if (!m_check) {
        accept();
        return;
    }
    // A second OK while the check runs is ignored.
    if (m_check->isRunning())
        return;
    m_idle->stop();
    m_ui->LabelPin->setText(QStringLiteral("กำลังตรวจสอบ…"));
    m_ui->EditPin->setReadOnly(true);
    m_check->start(m_ui->EditPin->text(), m_storedPin);
}

// A verdict that comes after the prompt was left changes nothing.
void AdminPinDialog::checked(AdminPin::Verdict verdict)
{
    // Once exec() has returned the dialog is hidden; this is how a left prompt is recognised.
    if (!isVisible())
        return;
    m_answer = verdict == AdminPin::Verdict::Matches ? Answer::Admitted : Answer::Refused;
    accept();
}

void AdminPinDialog::keyPressEvent(QKeyEvent *event)
{
    // Keys count as activity only when no check is running, so the idle timer cannot restart
    // during a check.
    if (!m_check || !m_check->isRunning())
        m_idle->start();
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->accept();
        submit();
        return;
    case Qt::Key_Escape:
        event->accept();
        reject();
        return;
    default:
        SkinnedDialog::keyPressEvent(event);
    }
}
