#include "notetext/PreviewText.h"

#include <QStringList>

namespace PreviewText {

namespace {

bool isFence(const QString &line)
{
    const QString t = line.trimmed();
    return t.startsWith(QLatin1String("```")) || t.startsWith(QLatin1String("~~~"));
}

// A line after which a break means nothing or changes what the block is.
bool endsWithoutBreak(const QString &line)
{
    const QString t = line.trimmed();
    return t.isEmpty() || t.startsWith(QLatin1Char('|')) || t.startsWith(QLatin1Char('#')) ||
           line.endsWith(QLatin1String("  ")) || line.endsWith(QLatin1Char('\\')) || line.endsWith(QLatin1Char('\t'));
}

} // namespace

QString keepLineBreaks(const QString &markdown)
{
    QStringList lines = markdown.split(QLatin1Char('\n'));
    bool inFence = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString &line = lines[i];
        if (isFence(line)) {
            inFence = !inFence;
            continue;
        }
        if (inFence || i + 1 >= lines.size() || endsWithoutBreak(line))
            continue;
        const QString next = lines[i + 1].trimmed();
        if (next.isEmpty() || isFence(lines[i + 1]))
            continue;
        line += QLatin1String("  ");
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace PreviewText
