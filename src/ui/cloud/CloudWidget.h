#pragma once

#include "shell/PlaceholderPageWidget.h"

class CloudWidget final : public PlaceholderPageWidget
{
    Q_OBJECT
public:
    explicit CloudWidget(QWidget *parent = nullptr) : PlaceholderPageWidget(QStringLiteral("云同步"), parent) {}
};
