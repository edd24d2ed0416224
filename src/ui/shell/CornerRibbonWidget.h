#pragma once

#include <QWidget>

// A green diagonal band across the window's top end corner. It lets mouse events through.
class CornerRibbonWidget final : public QWidget
{
    Q_OBJECT
public:
    explicit CornerRibbonWidget(const QString &text, QWidget *parent = nullptr);
    QString text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
};
