#pragma once

#include "stats/WordCloudLayout.h"
#include "stats/WordCount.h"

#include <QList>
#include <QWidget>

// The word cloud card's drawing: the words laid out without overlap, sized by count, in the accent
// colours. Before the words arrive it shows "词云生成中..."; with no words, a short empty text.
class WordCloudWidget final : public QWidget
{
    Q_OBJECT
public:
    explicit WordCloudWidget(QWidget *parent = nullptr);

    void setWords(const QList<WordCount> &words);
    bool hasWords() const { return m_loaded; }
    // The words as drawn, after the last layout.
    const QList<WordCloudLayout::Placed> &placed() const { return m_placed; }
    QString message() const;

    static QString loadingText() { return QStringLiteral("词云生成中..."); }
    static QString emptyText() { return QStringLiteral("近30天还没有可统计的词"); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void relayout();
    QFont wordFont(int pixelSize) const;

    QList<WordCount> m_words;
    QList<WordCloudLayout::Placed> m_placed;
    bool m_loaded = false;
};
