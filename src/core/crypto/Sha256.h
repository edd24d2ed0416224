#pragma once

#include <QByteArray>
#include <QByteArrayView>

// SHA-256 through OpenSSL (the processor's SHA instructions where it has them): the same digest as
// Qt's own, several times faster.
namespace Sha256 {

QByteArray hash(QByteArrayView bytes);
// The digest as lower-case hexadecimal, as QByteArray::toHex() writes it.
QByteArray hex(QByteArrayView bytes);

} // namespace Sha256
