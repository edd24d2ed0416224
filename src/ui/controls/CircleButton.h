#pragma once

#include <QAbstractButton>

#include <functional>

// An outlined pill: white, a thin grey border, an optional grey icon and a grey label.
// Without an action it reacts to no tap.
class CircleButton final : public QAbstractButton
{
    Q_OBJECT
public:
    CircleButton(const QString &text, const QString &icon = {}, std::function<void()> onTap = {},
                 QWidget *parent = nullptr);

    QString iconPath() const { return m_icon; }
    bool hasIcon() const { return !m_icon.isEmpty(); }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_icon;
    std::function<void()> m_onTap;
};
