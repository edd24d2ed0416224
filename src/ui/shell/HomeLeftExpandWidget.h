#pragma once

#include "shell/HomeLeftPanel.h"

class IconButton;
class QLabel;

// The wide navigation panel, 264 wide: the logo with the name, version and motto, the five
// entries as rows, and at the foot the account control with the settings and feedback icons.
class HomeLeftExpandWidget final : public HomeLeftPanel
{
    Q_OBJECT
public:
    HomeLeftExpandWidget(const UiContext &ui, UserProvider *user, QWidget *parent = nullptr);
    bool isWide() const override { return true; }

    QString versionText() const;
    IconButton *settingButton() const { return m_setting; }
    IconButton *feedbackButton() const { return m_feedback; }

protected:
    QWidget *buildAccountControl() override;

private:
    QLabel *m_version;
    IconButton *m_setting;
    IconButton *m_feedback;
};
