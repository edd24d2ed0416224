#pragma once

#include <QList>
#include <QString>

// Formulas written in a note's Markdown: inline "$…$" and display "$$…$$". Code spans, fenced and
// indented code, and escaped dollars ("\$") are left alone.
namespace MathMarkdown {

struct Formula
{
    QString tex;          // the formula between its dollars, trimmed
    QString source;       // as written, dollars included
    bool display = false; // "$$…$$"
    bool operator==(const Formula &other) const = default;
};

// `markdown` with each formula replaced by a picture reference to `urlPrefix` + its index in
// `formulas`. A display formula written on lines of its own becomes one line.
struct Placed
{
    QString markdown;
    QList<Formula> formulas;
};

Placed place(const QString &markdown, const QString &urlPrefix);

// The formulas alone, in order.
QList<Formula> find(const QString &markdown);

} // namespace MathMarkdown
