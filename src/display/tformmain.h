#pragma once

#include <QWidget>

#include <memory>

class TDM;

namespace Ui {
class TFormMain;
}

// The results display's main window.
class TFormMain : public QWidget
{
    Q_OBJECT

public:
    explicit TFormMain(TDM &dm, QWidget *parent = nullptr);
    ~TFormMain() override;

private:
    TDM &m_dm;
    std::unique_ptr<Ui::TFormMain> m_ui;
};
