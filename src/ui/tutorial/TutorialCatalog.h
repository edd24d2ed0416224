#pragma once

#include <QList>
#include <QString>

// The tutorials shipped as resources under ":/assets/tutorials/", in the order of their file
// names ("01-start.md", …). Their pictures are written as paths relative to that folder
// ("pictures/start.svg") and become "qrc:" addresses for the preview.
class TutorialCatalog final
{
public:
    struct Tutorial
    {
        QString file;     // the resource path
        QString title;    // the first "# " heading
        QString markdown; // the text as shipped
    };

    static const QList<Tutorial> &all();
    // The text with its relative picture paths turned into resource addresses.
    static QString previewMarkdown(const QString &markdown);
    // The indexes (into all()) of the tutorials whose text holds every word of `query`, ignoring
    // case; an empty query matches all.
    static QList<int> search(const QString &query);

    static inline const QString folder = QStringLiteral(":/assets/tutorials/");
};
