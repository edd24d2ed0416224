/*
 * Keeps a password or key in one shared buffer whose destructor wipes it. Also wipes standalone
 * byte or text buffers in place.
 */
#include "base/Secret.h"

#include <sodium.h>

Secret::Secret(const QString &text) : m_buffer(std::make_shared<Buffer>())
{
    m_buffer->bytes = text.toUtf8();
}

Secret Secret::fromBytes(QByteArray &&bytes)
{
    Secret s;
    s.m_buffer = std::make_shared<Buffer>();
    s.m_buffer->bytes = std::move(bytes);
    return s;
}

const QByteArray &Secret::bytes() const
{
    static const QByteArray none;
    return m_buffer ? m_buffer->bytes : none;
}

Secret::Buffer::~Buffer()
{
    wipe(bytes);
}

void Secret::wipe(QByteArray &bytes)
{
    // A shared buffer is only cleared, not zeroed, because zeroing it would change the other
    // holder's data.
    if (bytes.isDetached() && !bytes.isEmpty())
        sodium_memzero(bytes.data(), size_t(bytes.size()));
    bytes.clear();
}

void Secret::wipe(QString &text)
{
    if (text.isDetached() && !text.isEmpty())
        sodium_memzero(text.data(), size_t(text.size()) * sizeof(QChar));
    text.clear();
}
