#pragma once

#include "cloud/CloudInfo.h"

#include <QFrame>

class QVBoxLayout;

// The look shared by the cloud page's cards: white with rounded corners and a slight shadow,
// the icon, the title and the description; the card's actions go into actionLayout().
class CloudCardWidget : public QFrame
{
    Q_OBJECT
public:
    explicit CloudCardWidget(const CloudInfo &info, QWidget *parent = nullptr);

    const CloudInfo &info() const { return m_info; }

protected:
    QVBoxLayout *actionLayout() const { return m_actions; }

private:
    CloudInfo m_info;
    QVBoxLayout *m_actions;
};
