#pragma once

#include <QString>

#include <vector>

struct YamlEntry;

// One node of a YAML document as SimpleYaml reads it.
struct YamlNode
{
    enum class Kind { Null, Scalar, Map, List };
    Kind kind = Kind::Null;
    // A scalar's text: folded, unescaped, without quotes. Plain scalars are not resolved further
    // ("12" stays text); only the plain "", "~" and "null" become Kind::Null.
    QString text;
    std::vector<YamlEntry> entries; // Kind::Map, in the document's order; a repeated key stays twice
    std::vector<YamlNode> items;    // Kind::List
    int line = 0;                   // where the node starts, from 1
};

struct YamlEntry
{
    QString key; // the key's text (a key is always a scalar here)
    int line = 0;
    YamlNode value;
};

// A reader for the part of YAML that Python's YAML writer produces for nested mappings of text:
// block mappings, flow mappings and sequences ({a: b}, [a, b]), plain, single- and double-quoted
// scalars (also over several lines), literal and folded block scalars ("|", ">", with chomping and
// indentation indicators), explicit keys ("? "), comments, "---" and "...", and tags in front of a
// scalar (ignored). Anchors, aliases, block sequences and several documents are not read.
namespace SimpleYaml {

// Throws ExchangeFormatError "<label> 第 N 行：…" at the first thing it cannot read.
YamlNode parse(const QString &text, const QString &label);

} // namespace SimpleYaml
