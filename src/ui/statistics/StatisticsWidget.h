#pragma once

#include "controls/PlaceholderPageWidget.h"

class StatisticsWidget final : public PlaceholderPageWidget
{
    Q_OBJECT
public:
    explicit StatisticsWidget(QWidget *parent = nullptr) : PlaceholderPageWidget(QStringLiteral("统计"), parent) {}
};
