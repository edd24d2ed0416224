#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

// The pictures a note's text refers to ("assets:///image/NAME") and where their files are.
class ExportPictures final
{
public:
    // A reference in a text: where it stands and what it says.
    struct Reference
    {
        qsizetype start = 0;
        qsizetype length = 0;
        QString text;
    };

    // Every "assets:///…" reference of `content`, in order.
    static QList<Reference> find(const QString &content);
    // `content` with each reference replaced by what `replace` gives for it (itself when it gives none).
    static QString rewrite(const QString &content,
                           const std::function<std::optional<QString>(const QString &)> &replace);
    // The file a reference names inside the assets folder; none when it names no file there (a
    // reference leading out of the folder names none).
    static std::optional<QString> fileOf(const QString &reference);
    // fileOf for one export: the assets folder and each reference resolved once (an export reads a
    // picture's path as often as notes refer to it, and each resolving asks the disk).
    class Files
    {
    public:
        std::optional<QString> fileOf(const QString &reference);

    private:
        std::optional<QString> m_folder;
        QHash<QString, std::optional<QString>> m_files;
    };
    // Pictures larger than this are not embedded in a page.
    static constexpr qint64 maxEmbeddedBytes = 32 * 1024 * 1024;
};
