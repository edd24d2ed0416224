#pragma once

#include "controls/PlaceholderPageWidget.h"

class PersonalWidget final : public PlaceholderPageWidget
{
    Q_OBJECT
public:
    explicit PersonalWidget(QWidget *parent = nullptr) : PlaceholderPageWidget(QStringLiteral("个人中心"), parent) {}
};
