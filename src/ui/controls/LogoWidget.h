#pragma once

#include <QWidget>

class QLabel;

// The logo block, 50 high: the logo at 40 × 40, then the product name over the line "记录美好时光".
class LogoWidget final : public QWidget
{
    Q_OBJECT
public:
    explicit LogoWidget(QWidget *parent = nullptr);

    QLabel *nameLabel() const { return m_name; }
    QLabel *sloganLabel() const { return m_slogan; }

private:
    QLabel *m_name;
    QLabel *m_slogan;
};
