#include "cloud/CloudItemRouteWidget.h"

#include "app/AppContext.h"
#include "backup/LocalManager.h"
#include "backup/WebdavManager.h"
#include "cloud/CloudLocalItemWidget.h"
#include "cloud/CloudWebdavItemWidget.h"
#include "cloud/LocalUIHandler.h"
#include "prefs/NoteHive.h"

#include <QVBoxLayout>

CloudItemRouteWidget::CloudItemRouteWidget(AppContext &app, const CloudInfo &info, QWidget *parent)
    : QWidget(parent), m_info(info), m_manager(new LocalManager(std::make_unique<LocalUIHandler>(this), this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (info.type == CloudInfo::typeLocal)
        m_card = new CloudLocalItemWidget(info, m_manager, this);
    else if (info.type == CloudInfo::typeWebdav) {
        m_webdavManager = new WebdavManager(WebDavImpl(app.hive().getWebDav(), PathImpl()),
                                            std::make_unique<LocalUIHandler>(this), this);
        m_card = new CloudWebdavItemWidget(info, m_webdavManager, app.hive(), this);
    }
    if (m_card)
        layout->addWidget(m_card);
}
