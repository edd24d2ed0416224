#pragma once

#include "shell/HomeLeftPanel.h"

class IconButton;

// The narrow navigation panel, 71 wide: the logo, the five entries (icon over title) and, at
// the foot, the account control with the feedback and settings icons.
class HomeLeftShrinkWidget final : public HomeLeftPanel
{
    Q_OBJECT
public:
    HomeLeftShrinkWidget(const UiContext &ui, UserProvider *user, QWidget *parent = nullptr);
    bool isWide() const override { return false; }

    IconButton *settingButton() const { return m_setting; }
    IconButton *feedbackButton() const { return m_feedback; }

protected:
    QWidget *buildAccountControl() override;

private:
    IconButton *m_setting;
    IconButton *m_feedback;
};
