#include "notetext/ListContinuation.h"

#include <QRegularExpression>

namespace {
// The start of a line: quote markers, the indent, then an optional list marker and task box.
struct Lead
{
    int quoteEnd = 0;    // end of the quote markers (0 without any)
    int markerStart = 0; // end of the indent
    int prefixEnd = 0;   // where the item's own text begins
    bool quoted = false;
    bool item = false;
    QString bullet; // "-", "*" or "+"; empty for a number
    qint64 number = 0;
    QChar delimiter; // '.' or ')' after a number
    QString gap;     // the spacing after the marker
    bool task = false;
    QString taskGap;
};

Lead parse(const QString &line)
{
    static const QRegularExpression pattern(QStringLiteral(
        R"(^((?:[ \t]*>[ \t]?)*)([ \t]*)(?:(?:([-*+])|(\d{1,9})([.)]))([ \t]+)(?:\[[ xX]\]([ \t]+|$))?)?)"));
    const QRegularExpressionMatch m = pattern.match(line);
    Lead lead;
    lead.quoteEnd = int(m.capturedEnd(1));
    lead.quoted = lead.quoteEnd > 0;
    lead.markerStart = int(m.capturedEnd(2));
    lead.prefixEnd = int(m.capturedEnd(0));
    lead.item = m.hasCaptured(6);
    if (!lead.item) {
        // Without a marker only the quote counts; the indent stays part of the text.
        lead.prefixEnd = lead.quoteEnd;
        return lead;
    }
    lead.bullet = m.captured(3);
    if (lead.bullet.isEmpty()) {
        lead.number = m.captured(4).toLongLong();
        lead.delimiter = m.captured(5).at(0);
    }
    lead.gap = m.captured(6);
    lead.task = m.hasCaptured(7);
    lead.taskGap = m.captured(7);
    return lead;
}

QString nextPrefix(const QString &line, const Lead &lead)
{
    QString prefix = line.left(lead.markerStart);
    prefix += lead.bullet.isEmpty() ? QString::number(lead.number + 1) + lead.delimiter : lead.bullet;
    prefix += lead.gap.isEmpty() ? QStringLiteral(" ") : lead.gap;
    if (lead.task)
        prefix += QStringLiteral("[ ]") + (lead.taskGap.isEmpty() ? QStringLiteral(" ") : lead.taskGap);
    return prefix;
}
} // namespace

std::optional<ListContinuation::Edit> ListContinuation::enter(const QString &line, int column)
{
    const Lead lead = parse(line);
    if ((!lead.item && !lead.quoted) || column < lead.prefixEnd || column > line.size())
        return std::nullopt;
    if (line.mid(lead.prefixEnd).trimmed().isEmpty())
        return Edit{0, int(line.size()), QString(), 0};

    // The rest of the line moves into the new item without the spaces before it.
    int restStart = column;
    while (restStart < line.size() &&
           (line.at(restStart) == QLatin1Char(' ') || line.at(restStart) == QLatin1Char('\t')))
        ++restStart;
    const QString inserted = QLatin1Char('\n') + (lead.item ? nextPrefix(line, lead) : line.left(lead.quoteEnd));
    return Edit{column, restStart, inserted, column + int(inserted.size())};
}

std::optional<ListContinuation::Edit> ListContinuation::indent(const QString &line, int column, bool outdent)
{
    const Lead lead = parse(line);
    if (!lead.item)
        return std::nullopt;
    const int at = lead.quoteEnd;
    if (!outdent)
        return Edit{at, at, QString(kIndentWidth, QLatin1Char(' ')), column + kIndentWidth};

    int removed = 0;
    if (at < lead.markerStart && line.at(at) == QLatin1Char('\t'))
        removed = 1;
    else
        while (removed < kIndentWidth && at + removed < lead.markerStart && line.at(at + removed) == QLatin1Char(' '))
            ++removed;
    if (removed == 0)
        return Edit{at, at, QString(), column};
    // A cursor inside the removed indent ends up where it began.
    const int cursor = column >= at + removed ? column - removed : std::min(column, at);
    return Edit{at, at + removed, QString(), cursor};
}
