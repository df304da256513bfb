#pragma once

#include "chrome/skinneddialog.h"

#include <memory>

class DbQuery;
class SchoolDatabase;

namespace Ui {
class DatabaseSettingsDialog;
}

// Edits which database the program opens (Config.ini) and the screen-off time and code length
// (SysMParam). Create one per use; Execute runs it modally and the dialog then deletes itself.
class DatabaseSettingsDialog : public SkinnedDialog
{
    Q_OBJECT

public:
    explicit DatabaseSettingsDialog(SchoolDatabase &schoolDb, QWidget *parent = nullptr);
    ~DatabaseSettingsDialog() override;

    // True when OK saved the settings (also when writing Config.ini then failed).
    bool execute();
    // Why the database could not be opened, shown above the buttons.
    void setFailure(const QString &failure);

    // Enter is OK and Escape is Cancel, for a screen with a keyboard and no mouse.
    void finishWithKeys();

    void saveAndClose();
    void browseAccessFile();

private:
    void loadSettings();
    // Why a parameter could not be stored, or empty; throws when Config.ini cannot be written.
    QString saveSettings();
    QString writeParam(int paramId, int paramIndex, const QString &value, const QString &what);
    void showReason();

    SchoolDatabase &m_schoolDb;
    std::unique_ptr<Ui::DatabaseSettingsDialog> m_ui;
    DbQuery *m_queryParam;
    DbQuery *m_updateParam;
    bool m_saved = false;
    QString m_failure;
    QString m_note; // about Config.ini's permissions
};
