#pragma once

#include "backup/UIHandler.h"

#include <QPointer>
#include <QWidget>

// Reports an operation's outcome in the message bar at the bottom of the window of `position`.
class LocalUIHandler final : public UIHandler
{
public:
    explicit LocalUIHandler(QWidget *position) : m_position(position) {}

    void onSuccess(const QString &message) override;
    void onFailed(const QString &message) override;

private:
    QPointer<QWidget> m_position;
};
