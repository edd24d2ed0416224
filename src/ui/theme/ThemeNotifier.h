#pragma once

#include <QObject>

// Tells the widgets that the palette in force changed, so that they rebuild or repaint in it.
// While the look follows the system, it also watches the system's look and follows it.
class ThemeNotifier final : public QObject
{
    Q_OBJECT
public:
    static ThemeNotifier &instance();

Q_SIGNALS:
    // Another palette is in force.
    void changed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit ThemeNotifier(QObject *parent = nullptr);
    void followSystem();

    bool m_pending = false;
};
