#pragma once

#include <QString>
#include <QStringList>

#include <memory>

// Splits a note's Markdown into the words a word cloud counts. Chinese is segmented by ICU's
// dictionary-based word breaker, other scripts at word boundaries. Left out: picture references,
// links' addresses (their text stays), web addresses, HTML tags, emoji short codes, code fence
// lines, Markdown markers, numbers, words of one character and common stop words. Latin words
// are folded to lower case.
//
// One segmenter is not thread-safe; make one per thread. Making one loads the dictionaries, so
// reuse it for many texts.
class WordSegmenter final
{
public:
    WordSegmenter();
    ~WordSegmenter();
    Q_DISABLE_COPY_MOVE(WordSegmenter)

    // The kept words of `markdown`, in text order.
    QStringList words(const QString &markdown);

    // The text with the Markdown and web parts that never yield words taken out.
    static QString plainText(const QString &markdown);
    static bool isStopWord(const QString &word);

private:
    struct Private;
    std::unique_ptr<Private> d;
};
