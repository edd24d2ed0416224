#pragma once

#include "notetext/MarkdownSpans.h"

#include <QSyntaxHighlighter>
#include <QTextCharFormat>

#include <array>

// Draws the Markdown of the editor's text while it stays plain text: headings larger and bold,
// emphasis, code in a fixed font on a tint, links, quotes, list markers and task boxes, with the
// marker characters muted. Qt reads only the lines that changed, each with the state the line
// before left (see MarkdownSpans). The colours are the palette's in force, and follow a look change.
class MarkdownHighlighter final : public QSyntaxHighlighter
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MarkdownHighlighter)
public:
    explicit MarkdownHighlighter(QTextDocument *document);

    // Takes the palette in force and the document's font size, and draws the whole text again.
    void restyle();

    // The format laid over a span of `kind`.
    const QTextCharFormat &formatOf(MarkdownSpans::Kind kind) const { return m_formats.at(std::size_t(kind)); }

protected:
    void highlightBlock(const QString &text) override;

private:
    std::array<QTextCharFormat, std::size_t(MarkdownSpans::Kind::CodeBlock) + 1> m_formats;
};
