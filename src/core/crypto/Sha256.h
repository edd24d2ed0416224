#pragma once

#include <QByteArray>
#include <QByteArrayView>

// SHA-256 through libsodium, about twice as fast as Qt's own on this hardware; the same digest.
namespace Sha256 {

QByteArray hash(QByteArrayView bytes);
// The digest as lower-case hexadecimal, as QByteArray::toHex() writes it.
QByteArray hex(QByteArrayView bytes);

} // namespace Sha256
