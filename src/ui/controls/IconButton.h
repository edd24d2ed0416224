#pragma once

#include <QAbstractButton>

// A flat button that is only a packaged icon, drawn at a fixed size.
class IconButton final : public QAbstractButton
{
    Q_OBJECT
public:
    IconButton(const QString &assetPath, const QSize &iconSize, QWidget *parent = nullptr);

    QString assetPath() const { return m_assetPath; }
    void setAssetPath(const QString &assetPath);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QString m_assetPath;
    QSize m_iconSize;
    bool m_hover = false;
};
