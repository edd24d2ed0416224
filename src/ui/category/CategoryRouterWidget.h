#pragma once

#include "shell/PlaceholderPageWidget.h"

class CategoryRouterWidget final : public PlaceholderPageWidget
{
    Q_OBJECT
public:
    explicit CategoryRouterWidget(QWidget *parent = nullptr) : PlaceholderPageWidget(QStringLiteral("分类"), parent) {}
};
