#pragma once

#include <QWidget>

// A pill label outlined in the text colour (black in the light look): an optional icon tinted like
// the text, then the text at size 14. It has no action.
class CircleBlackButton final : public QWidget
{
    Q_OBJECT
public:
    CircleBlackButton(const QString &text, const QString &icon = {}, QWidget *parent = nullptr);

    QString text() const { return m_text; }
    QString iconPath() const { return m_icon; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    QString m_icon;
};
