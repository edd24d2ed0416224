#pragma once

#include <QHashFunctions>
#include <QString>

#include <cstdint>

// A key of a box: a text of at most 255 UTF-8 bytes (key type byte 1) or an unsigned 32-bit
// integer (key type byte 0). Every key this application writes is a text key; integer keys are
// read, kept and compacted so that a box written by other tools survives.
class BoxKey final
{
public:
    BoxKey(const QString &text) : m_text(text) {}                 // NOLINT: implicit on purpose
    BoxKey(const char *text) : m_text(QString::fromUtf8(text)) {} // NOLINT: implicit on purpose
    static BoxKey index(uint32_t index)
    {
        BoxKey k{QString()};
        k.m_isIndex = true;
        k.m_index = index;
        return k;
    }

    bool isIndex() const { return m_isIndex; }
    uint32_t index() const { return m_index; }
    const QString &text() const { return m_text; }
    QString toString() const { return m_isIndex ? QString::number(m_index) : m_text; }

    friend bool operator==(const BoxKey &a, const BoxKey &b)
    {
        return a.m_isIndex == b.m_isIndex && (a.m_isIndex ? a.m_index == b.m_index : a.m_text == b.m_text);
    }
    friend bool operator!=(const BoxKey &a, const BoxKey &b) { return !(a == b); }
    friend size_t qHash(const BoxKey &k, size_t seed = 0)
    {
        return k.m_isIndex ? qHash(k.m_index, seed) : qHash(k.m_text, seed ^ 0x9e3779b9u);
    }

private:
    QString m_text;
    uint32_t m_index = 0;
    bool m_isIndex = false;
};
