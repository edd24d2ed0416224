#pragma once

#include <QString>

// A word of the word cloud and how often it was written.
struct WordCount
{
    QString word;
    int count = 0;

    bool operator==(const WordCount &) const = default;
};
