#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

// A password held as UTF-8 in one buffer. Copies share it; the last holder to let it go wipes it
// (sodium_memzero), so it does not linger in freed memory or a core dump.
class Secret final
{
public:
    Secret() = default;
    explicit Secret(const QString &text);
    // Takes raw bytes (a key): `bytes` is moved in, so no other copy is left behind.
    static Secret fromBytes(QByteArray &&bytes);

    const QByteArray &bytes() const;
    bool isEmpty() const { return bytes().isEmpty(); }

    // Zeroes `bytes` in place when no other QByteArray shares its buffer, then empties it.
    static void wipe(QByteArray &bytes);
    // The same for a QString's buffer.
    static void wipe(QString &text);

private:
    struct Buffer
    {
        QByteArray bytes;
        ~Buffer();
    };
    std::shared_ptr<Buffer> m_buffer;
};
