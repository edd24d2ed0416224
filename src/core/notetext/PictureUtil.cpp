#include "notetext/PictureUtil.h"

#include "base/DiaryLog.h"
#include "base/Errors.h"
#include "paths/AppPath.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

bool PictureUtil::isPickerPicture(const std::optional<QStringList> &picked)
{
    // A cancelled dialog (no value) and a choice of several files are both refused.
    if (!picked || picked->size() != 1)
        return false;
    // Lower-cased, so "Photo.JPG" passes the suffix test below.
    const QString path = picked->first().toLower();
    if (path.isEmpty())
        return false;
    if (path.endsWith(QLatin1String("png")) || path.endsWith(QLatin1String("jpg")) ||
        path.endsWith(QLatin1String(".jpeg")))
        return true;
    qInfo().noquote() << "is not picture";
    return false;
}

QString PictureUtil::assetReference(const QString &fileName)
{
    return QStringLiteral("assets:///image/") + fileName;
}

bool PictureUtil::sameContent(const QString &a, const QString &b)
{
    QFile fa(a), fb(b);
    // Different sizes decide without opening either file, and a file that cannot be opened counts
    // as different.
    if (fa.size() != fb.size() || !fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly))
        return false;
    constexpr qint64 chunk = 1 << 16;
    // Reads 64 KiB pieces of both files in step; once `fa` is exhausted, `fb` must be exhausted
    // too for the files to count as equal.
    while (!fa.atEnd()) {
        if (fa.read(chunk) != fb.read(chunk))
            return false;
    }
    return fb.atEnd();
}

QString PictureUtil::storePicture(const QString &source)
{
    const QFileInfo info(source);
    if (source.isEmpty() || !info.isFile())
        throw FileError(QStringLiteral("no picture file at \"%1\"").arg(source));

    QString name = info.fileName();
    // Characters that would break a Markdown address become "_": "my pic (1).png" is stored as
    // "my_pic__1_.png".
    for (QChar &c : name) {
        if (c.isSpace() || c == QLatin1Char('(') || c == QLatin1Char(')') || c == QLatin1Char('[') ||
            c == QLatin1Char(']') || c == QLatin1Char('<') || c == QLatin1Char('>'))
            c = QLatin1Char('_');
    }
    const QString dir = AppPath::getImageDir();
    const QString sourcePath = info.canonicalFilePath();
    const QFileInfo nameInfo(name);
    const QString stem = nameInfo.completeBaseName();
    // For "a.tar.gz" the stem is "a.tar" and the suffix ".gz", so the second name tried is
    // "a.tar-1.gz"; a name without a dot gets no suffix.
    const QString suffix = nameInfo.suffix().isEmpty() ? QString() : QLatin1Char('.') + nameInfo.suffix();

    for (int n = 0; n < 10000; ++n) {
        const QString candidate = n == 0 ? name : QStringLiteral("%1-%2%3").arg(stem).arg(n).arg(suffix);
        const QString target = dir + candidate;
        qCInfo(lcDiary).noquote() << "copy " + source + " to " + target;
        const QFileInfo existing(target);
        if (existing.exists()) {
            // The same file, or one with the same bytes, is already stored, so its name is reused
            // instead of copying again.
            if (existing.canonicalFilePath() == sourcePath || sameContent(source, target))
                return assetReference(candidate);
            continue;
        }
        if (QFile::copy(source, target))
            return assetReference(candidate);
        // The copy failed but the name now exists, so the same number is tried again and compared
        // like any existing file.
        if (!QFileInfo::exists(target))
            throw FileError(QStringLiteral("cannot copy \"%1\" to \"%2\"").arg(source, target));
        // Another copy took the name meanwhile: look at it on the next round.
        --n;
    }
    throw FileError(QStringLiteral("no free name for \"%1\" in %2").arg(name, dir));
}

QFuture<QString> PictureUtil::storePictureAsync(const QString &source)
{
    // `source` is captured by value, so the caller's string need not outlive the worker.
    return QtConcurrent::run([source] { return storePicture(source); });
}

QString PictureUtil::previewText(const QString &content, const QString &assetsDir)
{
    QString dir = QDir::fromNativeSeparators(assetsDir);
    dir.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (dir.startsWith(QLatin1Char('/')))
        dir.remove(0, 1);
    // Blanks and other characters that would end a Markdown address are percent-encoded.
    const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(dir, "/:~"));
    QString out = content;
    out.replace(QLatin1String("assets:///"), QStringLiteral("file:///") + encoded);
    return out;
}
