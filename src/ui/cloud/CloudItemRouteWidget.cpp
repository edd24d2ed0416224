#include "cloud/CloudItemRouteWidget.h"

#include "backup/LocalManager.h"
#include "cloud/CloudLocalItemWidget.h"
#include "cloud/LocalUIHandler.h"

#include <QVBoxLayout>

CloudItemRouteWidget::CloudItemRouteWidget(const CloudInfo &info, QWidget *parent)
    : QWidget(parent), m_info(info), m_manager(new LocalManager(std::make_unique<LocalUIHandler>(this), this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (info.type == CloudInfo::typeLocal)
        m_card = new CloudLocalItemWidget(info, m_manager, this);
    else if (info.type == CloudInfo::typeWebdav)
        m_card = new CloudCardWidget(info, this); // its actions come with the WebDAV account
    if (m_card)
        layout->addWidget(m_card);
}
