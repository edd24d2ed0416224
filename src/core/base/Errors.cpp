#include "base/Errors.h"

#include <QUnhandledException>

QString errorMessage(const std::exception &e)
{
    if (auto *own = dynamic_cast<const OrvalenError *>(&e))
        return own->message();
    if (auto *wrapped = dynamic_cast<const QUnhandledException *>(&e)) {
        if (wrapped->exception()) {
            try {
                std::rethrow_exception(wrapped->exception());
            } catch (const std::exception &inner) {
                return errorMessage(inner);
            } catch (...) {
            }
        }
        return QStringLiteral("unknown error");
    }
    return QString::fromUtf8(e.what());
}
