#pragma once

#include "model/Category.h"
#include "model/Note.h"

#include <QList>
#include <QString>

#include <cstdint>

// A deterministic diary: the same options give the same notes, categories and pictures on every run.
// Notes are spread over the ten years before `endMs`; each holds 500 to 3,000 UTF-16 code units of
// mixed Chinese and English Markdown with picture references "assets:///image/…".
class DiaryGenerator final
{
public:
    struct Options
    {
        int notes = 10000;
        int categories = 50;
        int pictures = 100; // files written into the image folder and referenced by notes
        int trashPercent = 5;
        int64_t endMs = 0; // the newest note is a little before this instant
        uint64_t seed = 20240601;
    };

    // The word that appears in exactly one note in a hundred, and one that appears in none.
    static QString rareKeyword() { return QStringLiteral("zephyrine"); }
    static QString missingKeyword() { return QStringLiteral("无此词quixotry"); }

    explicit DiaryGenerator(Options options);

    QList<Category> categories() const;
    QList<Note> notes() const;
    // Writes the pictures the notes refer to into `imageDir`.
    void writePictures(const QString &imageDir) const;

    static QString pictureName(int index);
    // One note's Markdown body of about `units` code units.
    static QString markdown(uint64_t &state, int units, int pictures, bool withRareKeyword);

private:
    Options m_options;
};
