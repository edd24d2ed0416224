#pragma once

#include <QDate>
#include <QString>

#include <cstdint>
#include <optional>
#include <utility>

// What one export writes: a file format, the notes of a range of local days (both ends included; an
// open end reaches as far as the diary goes), optionally one category, optionally the trash too.
struct ExportRequest
{
    enum class Format { Markdown, Html, Pdf };
    enum class Page { A4, Letter };
    // The ranges the window offers besides its own two dates.
    enum class Preset { All, ThisYear, LastMonth };

    Format format = Format::Markdown;
    std::optional<QDate> from;
    std::optional<QDate> to;
    // A category's id; -1 picks the notes without a category. None: every category.
    std::optional<int64_t> categoryId;
    // Notes in the trash come along with the live ones.
    bool includeTrash = false;
    Page page = Page::A4;
    // The folder (Markdown) or the file (HTML, PDF) to write.
    QString destination;

    // Whether a note written at `timeMs` (milliseconds since the epoch) falls inside the range,
    // taken in local days of the current time zone.
    bool includesTime(int64_t timeMs) const;
    // "全部日期", "2024-01-01 至 2024-12-31", "2024-01-01 起", "至 2024-12-31".
    QString rangeText() const;

    // The from/to days of a preset counted from the local day `today` (none for All).
    static std::pair<std::optional<QDate>, std::optional<QDate>> presetRange(Preset preset, QDate today);
    // "md", "html", "pdf" and "a4", "letter" as the command line writes them.
    static std::optional<Format> formatNamed(const QString &name);
    static std::optional<Page> pageNamed(const QString &name);
};
