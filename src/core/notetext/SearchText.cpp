/*
 * Folds text for caseless search in two encodings. fold works on each UTF-16 unit of a QString,
 * while foldUtf8 and foldUtf8Into work on UTF-8 bytes. Both map full-width ASCII forms and the
 * ideographic space to plain ASCII, then lower-case A to Z. contains folds both sides unless an
 * exact match is asked for.
 */
#include "notetext/SearchText.h"

namespace SearchText {

namespace {

constexpr char16_t fullWidthFirst = 0xFF01; // "！", the full-width form of "!"
constexpr char16_t fullWidthLast = 0xFF5E;  // "～", of "~"
constexpr char16_t fullWidthOffset = 0xFEE0;
constexpr char16_t ideographicSpace = 0x3000;

char lowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

} // namespace

qsizetype foldUtf8Into(QByteArrayView utf8, char *out)
{
    const qsizetype n = utf8.size();
    char *to = out;
    const auto *bytes = reinterpret_cast<const unsigned char *>(utf8.data());
    // ASCII bytes are lower-cased. A three-byte sequence led by 0xEF or 0xE3 is decoded: "Ａ" is EF
    // BC A1, which decodes to U+FF21, minus the offset gives "A" and then "a". Three bytes become
    // one, so the output never outgrows the input.
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned char b = bytes[i];
        if (b < 0x80) {
            *to++ = lowerAscii(char(b));
            continue;
        }
        if (i + 2 < n && (b == 0xEF || b == 0xE3)) {
            const char16_t unit = char16_t(((b & 0x0F) << 12) | ((bytes[i + 1] & 0x3F) << 6) | (bytes[i + 2] & 0x3F));
            // Unless both following bytes are continuation bytes, the lead byte is copied
            // unchanged and the loop goes on with the next byte.
            const bool continuation = (bytes[i + 1] & 0xC0) == 0x80 && (bytes[i + 2] & 0xC0) == 0x80;
            if (continuation && unit >= fullWidthFirst && unit <= fullWidthLast) {
                *to++ = lowerAscii(char(unit - fullWidthOffset));
                i += 2;
                continue;
            }
            if (continuation && unit == ideographicSpace) {
                *to++ = ' ';
                i += 2;
                continue;
            }
        }
        *to++ = char(b);
    }
    return to - out;
}

QByteArray foldUtf8(QByteArrayView utf8)
{
    // Folding never makes the text longer: write straight into a buffer of the input's size.
    QByteArray out(utf8.size(), Qt::Uninitialized);
    out.truncate(foldUtf8Into(utf8, out.data()));
    return out;
}

QString fold(const QString &text)
{
    QString out = text;
    for (QChar &c : out) {
        // Each unit keeps its place, so indices into the result are indices into the input.
        char16_t u = c.unicode();
        if (u >= fullWidthFirst && u <= fullWidthLast)
            u = char16_t(u - fullWidthOffset);
        else if (u == ideographicSpace)
            u = u' ';
        if (u >= u'A' && u <= u'Z')
            u = char16_t(u - u'A' + u'a');
        c = QChar(u);
    }
    return out;
}

bool needsFoldedText(QByteArrayView foldedNeedle)
{
    // Returns true at the first byte below 0x80; an empty needle, or one made only of multi-byte
    // characters, yields false.
    for (const char c : foldedNeedle) {
        if (static_cast<unsigned char>(c) < 0x80)
            return true;
    }
    return false;
}

bool contains(const QString &text, const QString &keywords, Match match)
{
    return match == Match::Exact ? text.contains(keywords) : fold(text).contains(fold(keywords));
}

} // namespace SearchText
