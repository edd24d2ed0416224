#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// How search reads text: Latin letters without regard to case, and the full-width forms of ASCII
// (Ａ, ａ, １, ！, the ideographic space) as the plain ASCII they stand for; every other character,
// Chinese included, exactly as written.
namespace SearchText {

enum class Match {
    LatinCaseless, // the rule above
    Exact,         // every character as written
};

// The text with each character read as the rule above reads it: plain lower-case ASCII for the
// letters and full-width forms, the rest unchanged. Folding keeps valid UTF-8 valid.
QByteArray foldUtf8(QByteArrayView utf8);
// foldUtf8 written to `out`, which has room for `utf8.size()` bytes; yields the bytes written. A piece
// cut at the start of a character folds as it does within the whole text.
qsizetype foldUtf8Into(QByteArrayView utf8, char *out);
QString fold(const QString &text);

// True when folding could change what `foldedNeedle` matches: it holds ASCII. A needle without
// any can be searched for in the unfolded text with the same result.
bool needsFoldedText(QByteArrayView foldedNeedle);

// Whether `text` holds `keywords` under `match`.
bool contains(const QString &text, const QString &keywords, Match match);

} // namespace SearchText
