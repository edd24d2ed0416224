#pragma once

#include <QString>
#include <QStringView>

// The texts of the note that introduces the diary on its very first start.
class WelcomeNote final
{
public:
    static QString title();
    // Ten lines of Markdown, shown exactly as written (the indentation included).
    static QString content();
    // True while a note still holds exactly the welcome texts: it is not yet the user's own writing.
    static bool isUnchanged(QStringView title, QStringView content);
};
