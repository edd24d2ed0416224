#pragma once

#include <QPlainTextEdit>

// A plain text field whose text column stays a readable width: on a wide field the column is at
// most kMaxColumn pixels and centred, the space beside it left blank; the scroll bar stays at
// the field's right edge. A click or the wheel beside the column acts as on its nearest edge.
class ReadableTextEdit final : public QPlainTextEdit
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReadableTextEdit)
public:
    explicit ReadableTextEdit(QWidget *parent = nullptr);

    static constexpr int kMaxColumn = 760;
    // The blank width on each side of the column.
    int sideMargin() const { return m_side; }

Q_SIGNALS:
    void sideMarginChanged(int side);

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // Hands a mouse or wheel event on the blank sides to the text, at the column's nearest edge.
    bool forwardFromSide(QEvent *event);

    int m_side = 0;
};
