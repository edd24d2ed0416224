#include "cloud/LocalUIHandler.h"

#include "controls/SnakeUtil.h"

void LocalUIHandler::onSuccess()
{
    if (m_position)
        SnakeUtil::show(m_position, QStringLiteral("操作成功"));
}

void LocalUIHandler::onFailed(const QString &message)
{
    if (m_position)
        SnakeUtil::show(m_position, message);
}
