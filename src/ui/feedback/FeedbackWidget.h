#pragma once

#include "controls/PlaceholderPageWidget.h"

class FeedbackWidget final : public PlaceholderPageWidget
{
    Q_OBJECT
public:
    explicit FeedbackWidget(QWidget *parent = nullptr) : PlaceholderPageWidget(QStringLiteral("反馈与帮助"), parent) {}
};
