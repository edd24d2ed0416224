/*
 * Turns any caught exception into a developer message or a user sentence. A future's wrapper is
 * opened by recursing on the exception inside it.
 */
#include "base/Errors.h"

#include "base/ErrorUnwrap.h"

QString errorMessage(const std::exception &e)
{
    if (auto *own = dynamic_cast<const OrvalenError *>(&e))
        return own->message();
    // A wrapper with no inner std::exception gives the fallback text instead of the wrapper's own
    // what().
    if (dynamic_cast<const QUnhandledException *>(&e))
        return describeWrapped(e, [](const std::exception &inner) { return errorMessage(inner); })
            .value_or(QStringLiteral("unknown error"));
    return QString::fromUtf8(e.what());
}

QString userText(const std::exception &e)
{
    if (auto *own = dynamic_cast<const OrvalenError *>(&e))
        return own->userText();
    if (dynamic_cast<const QUnhandledException *>(&e))
        return describeWrapped(e, [](const std::exception &inner) { return userText(inner); })
            .value_or(QStringLiteral("出错了"));
    return QStringLiteral("出错了：") + QString::fromUtf8(e.what());
}
