#include "notetext/PreviewText.h"

#include <QRegularExpression>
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

// A line that holds nothing but pictures ("![…](…)"), indented at most 3 (deeper is code).
bool isPictureLine(const QString &line)
{
    static const QRegularExpression pictures(QStringLiteral(R"(^ {0,3}(!\[[^\]]*\]\([^)]*\)[ \t]*)+$)"));
    return pictures.match(line).hasMatch();
}

// A fence that opens or closes fenced code: indented less than 4.
bool isCodeFence(const QString &line)
{
    return line.size() - QStringView(line).trimmed().size() < 4 && isFence(line);
}

} // namespace

QString separatePictureLines(const QString &markdown)
{
    const QStringList lines = markdown.split(QLatin1Char('\n'));
    QStringList out;
    out.reserve(lines.size() + 8);
    bool inFence = false;
    for (int i = 0; i < lines.size(); ++i) {
        const QString &line = lines[i];
        if (isCodeFence(line))
            inFence = !inFence;
        const bool picture = !inFence && isPictureLine(line);
        if (picture && !out.isEmpty() && !out.last().trimmed().isEmpty())
            out << QString();
        out << line;
        if (picture && i + 1 < lines.size() && !lines[i + 1].trimmed().isEmpty())
            out << QString();
    }
    return out.join(QLatin1Char('\n'));
}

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
        line += lineGoesOn;
        line += QLatin1String("  ");
    }
    return lines.join(QLatin1Char('\n'));
}

namespace {

// Calls `found(markPosition)` for each task item outside fenced code until it answers false.
template <typename Found> void eachTask(const QString &markdown, Found found)
{
    // Quote marks, the indent, a list marker and the box with one character in it, then a space or the end.
    static const QRegularExpression task(
        QStringLiteral(R"(^(?:[ \t]*>)*[ \t]*(?:[-*+]|\d{1,9}[.)])[ \t]+\[[ xX]\](?:[ \t]|$))"));
    bool inFence = false;
    qsizetype start = 0;
    while (start <= markdown.size()) {
        qsizetype end = markdown.indexOf(QLatin1Char('\n'), start);
        if (end < 0)
            end = markdown.size();
        const QString line = markdown.mid(start, end - start);
        if (isFence(line)) {
            inFence = !inFence;
        } else if (!inFence) {
            const QRegularExpressionMatch m = task.match(line);
            if (m.hasMatch()) {
                const qsizetype open = line.lastIndexOf(QLatin1Char('['), m.capturedEnd() - 1);
                if (!found(start + open + 1))
                    return;
            }
        }
        start = end + 1;
    }
}

} // namespace

int taskCount(const QString &markdown)
{
    int count = 0;
    eachTask(markdown, [&count](qsizetype) {
        ++count;
        return true;
    });
    return count;
}

std::optional<qsizetype> taskMark(const QString &markdown, int index)
{
    std::optional<qsizetype> mark;
    int seen = 0;
    eachTask(markdown, [&](qsizetype position) {
        if (seen++ < index)
            return true;
        mark = position;
        return false;
    });
    return index >= 0 ? mark : std::nullopt;
}

} // namespace PreviewText
