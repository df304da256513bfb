#pragma once

#include "chrome/tformmasterdialog.h"

#include <memory>

class DbQuery;
class TDM;

namespace Ui {
class TFormDialogDBConfig;
}

// Edits which database the program opens (Config.ini) and the screen-off time and code length
// (SysMParam). Create one per use; Execute runs it modally and the dialog then deletes itself.
class TFormDialogDBConfig : public TFormMasterDialog
{
    Q_OBJECT

public:
    explicit TFormDialogDBConfig(TDM &dm, QWidget *parent = nullptr);
    ~TFormDialogDBConfig() override;

    // True when OK saved the settings (also when writing Config.ini then failed).
    bool Execute();
    // Why the database could not be opened, shown above the buttons.
    void setFailure(const QString &failure);

    void BtnOkClick();
    void BtnAccessClick();

private:
    void LoadSettings();
    void SaveSettings();
    void WriteParam(int paramId, int paramIndex, const QString &value);
    void prepareNewConfigFile(const QString &path);

    TDM &m_dm;
    std::unique_ptr<Ui::TFormDialogDBConfig> m_ui;
    DbQuery *m_queryParam;
    DbQuery *m_updateParam;
    bool m_saved = false;
};
