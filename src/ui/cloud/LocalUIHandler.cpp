/*
 * Shows either outcome's message with SnakeUtil at the widget, skipped once the widget is
 * destroyed.
 */
#include "cloud/LocalUIHandler.h"

#include "controls/SnakeUtil.h"

void LocalUIHandler::onSuccess(const QString &message)
{
    if (m_position)
        SnakeUtil::show(m_position, message);
}

void LocalUIHandler::onFailed(const QString &message)
{
    if (m_position)
        SnakeUtil::show(m_position, message);
}
