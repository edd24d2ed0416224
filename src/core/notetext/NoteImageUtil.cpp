#include "notetext/NoteImageUtil.h"

#include "base/DiaryLog.h"
#include "model/Note.h"
#include "paths/AppPath.h"

#include <QDebug>
#include <QRegularExpression>

QString NoteImageUtil::firstPictureMarkup(const QString &content)
{
    // One per thread: list queries read their rows on two threads at once.
    static thread_local const QRegularExpression picture(QStringLiteral(R"(!\[[^\n\[\]]*\]\(.+\))"));
    // With no match, captured(0) is an empty string, which callers read as "no picture".
    return picture.match(content).captured(0);
}

QString NoteImageUtil::extractImage(const QString &content)
{
    const QString text = firstPictureMarkup(content);
    if (text.isEmpty())
        return {};
    const qsizetype open = text.indexOf(QLatin1Char('('));
    const qsizetype close = text.indexOf(QLatin1Char(')'));
    if (open < 0 || close <= open)
        return {};
    return text.mid(open + 1, close - open - 1);
}

QString NoteImageUtil::resolveImage(const QString &content)
{
    static const QString scheme = QStringLiteral("assets:///");
    QString path = extractImage(content);
    // Only the first occurrence is replaced; an address without the scheme comes back unchanged.
    const qsizetype at = path.indexOf(scheme);
    if (at >= 0) {
        path.replace(at, scheme.size(), AppPath::getAssetsDir());
        qCInfo(lcDiary).noquote() << "content = " + path;
    }
    return path;
}

QString NoteImageUtil::cardImage(const Note &note)
{
    if (note.isRemove != 0)
        return {};
    return resolveImage(note.content);
}
