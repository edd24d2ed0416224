#pragma once

#include <QString>
#include <QStringView>

// Emoji short codes (":smile:") for the Markdown preview.
class EmojiUtil final
{
public:
    // The emoji named by a short code without its colons, or an empty text for an unknown name.
    static QString emojiFor(QStringView name);
    // Replaces every known short code ":name:" (name of lower-case letters, digits, "_", "+", "-")
    // by its emoji. Fenced code blocks and inline code spans are left as written, and so are
    // unknown names.
    static QString replaceShortcodes(const QString &markdown);
    // replaceShortcodes, and every picture without text gets a blank as its text so that the
    // preview shows it.
    static QString prepareForPreview(const QString &markdown);
    // Number of names in the table.
    static int tableSize();

private:
    static QString rewrite(const QString &markdown, bool pictures);
};
