#pragma once

#include "chrome/skinneddialog.h"
#include "data/systemparameters.h"

#include <memory>

class SessionWorker;

namespace Ui {
class DatabaseSettingsDialog;
}

// Edits which database the program opens (Config.ini) and the screen-off time and code length
// (SysMParam). Create one per use; Execute runs it modally and the dialog then deletes itself.
class DatabaseSettingsDialog : public SkinnedDialog
{
    Q_OBJECT

public:
    // The screen-off time and code length are read and written through the session, so that
    // the dialog never waits for the database.
    explicit DatabaseSettingsDialog(SessionWorker &session, QWidget *parent = nullptr);
    ~DatabaseSettingsDialog() override;

    // True when OK saved the settings (also when writing Config.ini then failed).
    bool execute();
    // What the editors show until the database answers (the values the screen uses).
    void setParameters(const SystemParameters &parameters);
    // Why the database could not be opened, shown above the buttons.
    void setFailure(const QString &failure);

    // Enter is OK and Escape is Cancel, for a screen with a keyboard and no mouse.
    void finishWithKeys();

    void saveAndClose();
    void browseAccessFile();

private:
    static constexpr int MinimumFailurePixelSize = 7;

    void fitFailureLabel();
    void loadSettings();
    void saveSettings();
    SystemParameters editedParameters() const;
    void showReason();

    SessionWorker &m_session;
    std::unique_ptr<Ui::DatabaseSettingsDialog> m_ui;
    bool m_parametersEdited = false;
    bool m_saved = false;
    QString m_failure;
    QString m_note; // about Config.ini's permissions
};
