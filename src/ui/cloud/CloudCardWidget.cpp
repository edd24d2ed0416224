#include "cloud/CloudCardWidget.h"

#include "theme/IconUtil.h"
#include "theme/Theme.h"

#include <QGraphicsDropShadowEffect>
#include <QIcon>
#include <QLabel>
#include <QVBoxLayout>

CloudCardWidget::CloudCardWidget(const CloudInfo &info, QWidget *parent) : QFrame(parent), m_info(info)
{
    setObjectName(QStringLiteral("CloudCard"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(Theme::qss(QStringLiteral("#CloudCard { background: @card; border-radius: 12px; }")));
    setGraphicsEffect(Theme::commonShadow());

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 20);
    layout->setSpacing(0);

    auto *icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("cardIcon"));
    icon->setFixedSize(35, 35);
    icon->setPixmap(IconUtil::pixmap(info.iconPath, QSize(35, 35), devicePixelRatioF()));
    layout->addWidget(icon);
    layout->addSpacing(14);

    auto *title = new QLabel(info.title, this);
    title->setObjectName(QStringLiteral("cardTitle"));
    QFont titleFont = title->font();
    titleFont.setPixelSize(16);
    titleFont.setBold(true);
    title->setFont(titleFont);
    layout->addWidget(title);
    layout->addSpacing(6);

    auto *desc = new QLabel(info.desc, this);
    desc->setObjectName(QStringLiteral("cardDesc"));
    QFont descFont = desc->font();
    descFont.setPixelSize(14);
    desc->setFont(descFont);
    desc->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::css(Theme::palette().secondaryText)));
    layout->addWidget(desc);
    layout->addStretch(1);

    m_actions = new QVBoxLayout;
    m_actions->setSpacing(10);
    layout->addLayout(m_actions);
}
