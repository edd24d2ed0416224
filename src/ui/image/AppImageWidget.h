#pragma once

#include <QWidget>

// Shows one picture of the image loader, filling the widget and cropped, with rounded corners
// or as a circle. While the picture loads, and when it cannot be loaded, it shows the packaged
// fallback picture, or a quiet grey box when there is none.
class AppImage;

class AppImageWidget final : public QWidget
{
    Q_OBJECT
public:
    // Pictures come from `loader`, which outlives the view.
    AppImageWidget(AppImage &loader, const QString &path, const QString &fallback, QWidget *parent = nullptr);

    QString path() const { return m_path; }
    void setPath(const QString &path);
    void setCornerRadius(qreal radius);
    void setCircle(bool circle);
    // True once the picture (or its fallback) is on screen.
    bool isLoaded() const;

    QSize sizeHint() const override { return {84, 84}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    AppImage &m_loader;
    QString m_path;
    QString m_fallback;
    qreal m_radius = 0;
    bool m_circle = false;
};
