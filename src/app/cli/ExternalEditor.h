#pragma once

#include <QString>

#include <optional>

namespace CliCommands {

// A note handed to the person's own text editor ($VISUAL, else $EDITOR) and read back.
class ExternalEditor final
{
public:
    // The line that explains the file; it is taken out again when read back.
    static QString hint();
    // The file a person edits: the title on the first line, a blank line, the text, then the hint.
    static QString toText(const QString &title, const QString &content);
    // Reads such a file back into `title` and `content`; false when nothing but blanks and the hint
    // is left (a file left empty).
    static bool fromText(const QString &text, QString *title, QString *content);
    // Writes `text` into a file only the owner reads (in the diary's temporary folder), runs the
    // editor on it on this terminal and yields what was saved; nothing, with `error` set, when no
    // editor is named or it fails.
    static std::optional<QString> edit(const QString &text, QString *error);
};

} // namespace CliCommands
