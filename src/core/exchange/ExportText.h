#pragma once

#include "model/Note.h"

#include <QDate>
#include <QString>

#include <functional>
#include <optional>

// The texts an exported page shows around and in place of a note's Markdown.
namespace ExportText {

// "2024年3月5日 星期二".
QString dayHeading(QDate day);
// "开心 · 小雨 · 上海": the mood's and the weather's names from the pickers and the place, each
// left out when the note has none.
QString metaLine(const Note &note);
// The note's Markdown as a page lays it out, read the way the preview reads it (line breaks kept,
// emoji short codes, pictures on lines of their own). Each picture reference becomes what
// `picture` gives for it (kept when it gives none); each formula shows its source as code, since a
// page drawn without the formula typesetter has no pictures of formulas.
QString pageMarkdown(const QString &content,
                     const std::function<std::optional<QString>(const QString &reference)> &picture);
// `text` as inline code that shows it exactly, backticks included.
QString codeSpan(const QString &text);

} // namespace ExportText
