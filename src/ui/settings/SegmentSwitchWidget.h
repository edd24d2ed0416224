#pragma once

#include <QStringList>
#include <QWidget>

// A row of positions of which one is chosen, in a box with corners of radius 5 and the common
// shadow; each position is at least 90 wide and 32 high. It keeps the chosen position itself.
class SegmentSwitchWidget final : public QWidget
{
    Q_OBJECT
public:
    SegmentSwitchWidget(const QStringList &labels, int current, QWidget *parent = nullptr);

    int current() const { return m_current; }
    const QStringList &labels() const { return m_labels; }
    // Where position `index` is drawn.
    QRect segmentRect(int index) const;
    QSize sizeHint() const override;

Q_SIGNALS:
    // The user chose position `index` (also when it was chosen already).
    void chosen(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void choose(int index);
    int segmentWidth() const;

    QStringList m_labels;
    int m_current;
};
