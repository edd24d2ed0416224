#pragma once

#include <QFuture>
#include <QString>
#include <QStringList>

#include <optional>

// Pictures inserted into notes (and chosen as covers): the picker test, the copy into the
// picture folder and the addresses the preview uses. No widgets here.
class PictureUtil final
{
public:
    // The native file dialog's result: none when cancelled, else the picked paths.
    // True for exactly one path whose lower-cased text ends in "png", "jpg" or ".jpeg".
    static bool isPickerPicture(const std::optional<QStringList> &picked);

    // "assets:///image/" + name.
    static QString assetReference(const QString &fileName);

    // Copies `source` into AppPath::getImageDir() and returns its reference "assets:///image/NAME".
    // NAME is the source's file name (blanks and Markdown brackets turned into "_"). A file of
    // that name with the same bytes is reused; one with other bytes is kept, and the copy gets
    // the next free name "stem-1.ext", "stem-2.ext", …. Throws FileError when `source` is empty,
    // missing or cannot be copied. Safe to run off the UI thread.
    static QString storePicture(const QString &source);
    // storePicture on a worker thread.
    static QFuture<QString> storePictureAsync(const QString &source);

    // The content as the preview reads it: every "assets:///" becomes "file:///" followed by
    // `assetsDir` with forward slashes (a leading slash of `assetsDir` is not doubled, and blanks
    // and non-ASCII letters are percent-encoded so the address stays one Markdown token).
    static QString previewText(const QString &content, const QString &assetsDir);

    static bool sameContent(const QString &a, const QString &b);
};
