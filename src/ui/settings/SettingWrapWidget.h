#pragma once

#include "controls/PlaceholderPageWidget.h"

class SettingWrapWidget final : public PlaceholderPageWidget
{
    Q_OBJECT
public:
    explicit SettingWrapWidget(QWidget *parent = nullptr) : PlaceholderPageWidget(QStringLiteral("设置"), parent) {}
};
