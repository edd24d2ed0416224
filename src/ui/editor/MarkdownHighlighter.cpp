/*
 * Builds one character format per Markdown span kind from the palette and the document's font,
 * then formats each line from the spans that MarkdownSpans parses out of it. restyle refills every
 * format and redraws the whole text; it runs once at construction and again on each theme change.
 * highlightBlock hands the parser the state the previous line left and stores the state this line
 * ends in, so a construct spanning lines carries on.
 */
#include "editor/MarkdownHighlighter.h"

#include "theme/Theme.h"
#include "theme/ThemeNotifier.h"

#include <QFontDatabase>
#include <QTextDocument>

namespace {
using Kind = MarkdownSpans::Kind;

// A heading's size against the body text's, by level.
constexpr qreal kHeadingScale[] = {1.6, 1.4, 1.25, 1.12, 1.05, 1.0};
} // namespace

MarkdownHighlighter::MarkdownHighlighter(QTextDocument *document) : QSyntaxHighlighter(document)
{
    // Fills the formats before the first pass; its rehighlight then draws any text the document
    // already holds.
    restyle();
    connect(&ThemeNotifier::instance(), &ThemeNotifier::changed, this, &MarkdownHighlighter::restyle);
}

void MarkdownHighlighter::restyle()
{
    const Palette &palette = Theme::palette();
    const QFont body = document() ? document()->defaultFont() : QFont();
    // A font sized in points reports pixelSize -1, so the theme's body size is used instead; with
    // 14 pixels a level-1 heading gets qRound(14 × 1.6) = 22.
    const int bodyPixels = body.pixelSize() > 0 ? body.pixelSize() : Theme::fontBody;
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);

    // Each kind's format is reset first, so a restyle keeps nothing from the palette before it.
    const auto make = [this](Kind kind) -> QTextCharFormat & {
        QTextCharFormat &f = m_formats.at(std::size_t(kind));
        f = QTextCharFormat();
        return f;
    };
    const auto monospace = [&fixed](QTextCharFormat &f) {
        f.setFontFamilies(fixed.families());
        f.setFontFixedPitch(true);
        f.setFontStyleHint(QFont::Monospace);
    };

    for (int level = 1; level <= 6; ++level) {
        // The six heading kinds are taken as consecutive from Heading1: level 3 gives Heading1 +
        // 2.
        QTextCharFormat &f = make(Kind(int(Kind::Heading1) + level - 1));
        f.setFontWeight(QFont::Bold);
        f.setProperty(QTextFormat::FontPixelSize, qRound(bodyPixels * kHeadingScale[level - 1]));
    }
    make(Kind::Marker).setForeground(palette.hintText);
    make(Kind::Bold).setFontWeight(QFont::Bold);
    make(Kind::Italic).setFontItalic(true);
    make(Kind::StrikeThrough).setFontStrikeOut(true);
    QTextCharFormat &code = make(Kind::Code);
    monospace(code);
    code.setBackground(palette.placeholder);
    QTextCharFormat &link = make(Kind::Link);
    link.setForeground(palette.accent);
    link.setFontUnderline(true);
    QTextCharFormat &quote = make(Kind::Quote);
    quote.setForeground(palette.secondaryText);
    quote.setFontItalic(true);
    QTextCharFormat &marker = make(Kind::ListMarker);
    marker.setForeground(palette.accent);
    marker.setFontWeight(QFont::Bold);
    make(Kind::TaskBox).setForeground(palette.accent);
    QTextCharFormat &done = make(Kind::DoneTask);
    done.setForeground(palette.secondaryText);
    done.setFontStrikeOut(true);
    QTextCharFormat &fence = make(Kind::Fence);
    monospace(fence);
    fence.setForeground(palette.hintText);
    fence.setBackground(palette.placeholder);
    QTextCharFormat &block = make(Kind::CodeBlock);
    monospace(block);
    block.setBackground(palette.placeholder);

    rehighlight();
}

// Each span is laid over what the spans before it gave its characters, so that bold text in a
// heading stays large and a marker in bold text stays bold.
void MarkdownHighlighter::highlightBlock(const QString &text)
{
    const MarkdownSpans::Line line = MarkdownSpans::parse(text, previousBlockState());
    for (const MarkdownSpans::Span &span : line.spans) {
        const QTextCharFormat &over = formatOf(span.kind);
        const int end = span.start + span.length;
        // The span is cut into runs whose present format is the same, and each run keeps what it
        // had plus what the span sets.
        for (int i = span.start; i < end;) {
            const QTextCharFormat under = format(i);
            int j = i + 1;
            while (j < end && format(j) == under)
                ++j;
            QTextCharFormat merged = under;
            merged.merge(over);
            setFormat(i, j - i, merged);
            i = j;
        }
    }
    // The next line's parse starts from this state.
    setCurrentBlockState(line.state);
}
