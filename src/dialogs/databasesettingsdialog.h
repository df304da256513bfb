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
    static constexpr int MinimumFailurePixelSize = 7;

    void fitFailureLabel();
    void loadSettings();
    void saveSettings();
    void writeParam(int paramId, int paramIndex, const QString &value);

    SchoolDatabase &m_schoolDb;
    std::unique_ptr<Ui::DatabaseSettingsDialog> m_ui;
    DbQuery *m_queryParam;
    DbQuery *m_updateParam;
    bool m_saved = false;
};
