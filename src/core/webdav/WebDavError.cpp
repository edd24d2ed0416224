/*
 * Turns a WebDavError into the text a page shows and recovers its Kind, also when it reached a
 * future's continuation wrapped in a QUnhandledException. causeText gives each Kind its short
 * cause. describe puts the error's own message after that cause. describeLogin builds the login
 * sentence, naming the server's status only for an unexpected answer. Any exception that is no
 * WebDavError, wrapped or not, yields an empty text or nullopt.
 */
#include "webdav/WebDavError.h"

#include "base/ErrorUnwrap.h"

namespace {

QString causeText(WebDavError::Kind kind)
{
    switch (kind) {
    case WebDavError::Kind::Refused:
        return QStringLiteral("用户名或密码错误");
    case WebDavError::Kind::Unreachable:
        return QStringLiteral("无法连接服务器");
    case WebDavError::Kind::NoSpace:
        return QStringLiteral("服务器空间不足");
    case WebDavError::Kind::TimedOut:
        return QStringLiteral("连接超时");
    case WebDavError::Kind::NotFound:
        return QStringLiteral("服务器上没有这个文件或文件夹");
    case WebDavError::Kind::Forbidden:
        return QStringLiteral("服务器拒绝访问");
    case WebDavError::Kind::BadAnswer:
        return QStringLiteral("服务器应答有误");
    case WebDavError::Kind::NotVerified:
        return QStringLiteral("上传的文件不完整");
    case WebDavError::Kind::LocalFile:
        return QStringLiteral("本地文件读写失败");
    case WebDavError::Kind::UnsupportedAuth:
        return QStringLiteral("服务器要求的认证方式不受支持");
    case WebDavError::Kind::Downgrade:
        return QStringLiteral("服务器要求改用更弱的认证方式，已拒绝；请重新登录");
    case WebDavError::Kind::PlainBasic:
        return QStringLiteral("此服务器使用明文密码（Basic），建议使用 https");
    case WebDavError::Kind::TooSlow:
        return QStringLiteral("服务器传输过慢，已中止");
    case WebDavError::Kind::Canceled:
        return QStringLiteral("已取消");
    case WebDavError::Kind::DiskFull:
        return QStringLiteral("磁盘空间不足");
    case WebDavError::Kind::BadUrl:
        return QStringLiteral("网址须以 http:// 或 https:// 开头，用户名和密码不能为空");
    }
    // Reached only for a value outside the named kinds, since every listed Kind returns above.
    return QString();
}

} // namespace

std::optional<WebDavError::Kind> WebDavError::kindOf(const std::exception &e)
{
    if (auto *own = dynamic_cast<const WebDavError *>(&e))
        return own->kind();
    // A WebDavError that passed through a QFuture continuation arrives as a QUnhandledException
    // holding it as an exception_ptr, and rethrowing that pointer is the only way to test its
    // type.
    auto *wrapped = dynamic_cast<const QUnhandledException *>(&e);
    if (!wrapped || !wrapped->exception())
        return std::nullopt;
    try {
        std::rethrow_exception(wrapped->exception());
    } catch (const WebDavError &inner) {
        return inner.kind();
    } catch (...) {
    }
    // Any other inner exception lands in the catch-all above and gives nullopt.
    return std::nullopt;
}

QString WebDavError::describeLogin(const std::exception &e)
{
    // describeWrapped is handed this same function, so the inner exception is described by these
    // rules, and an empty optional becomes an empty text.
    if (dynamic_cast<const QUnhandledException *>(&e))
        return describeWrapped(e, [](const std::exception &x) { return describeLogin(x); }).value_or(QString());
    auto *own = dynamic_cast<const WebDavError *>(&e);
    if (!own)
        return QString();
    const QString cause = causeText(own->kind());
    if (own->kind() == Kind::PlainBasic)
        return cause; // a warning to confirm, not a failed login
    // Status 0 means the failure was no server answer (time-out, local file), so only the cause is
    // named.
    if (own->kind() == Kind::Refused || own->kind() == Kind::Unreachable || own->status() == 0)
        return QStringLiteral("登录失败：") + cause;
    // Any other answer names the server's status, its own reason phrase and what it means.
    const QString status = (QString::number(own->status()) + QLatin1Char(' ') + own->reason()).trimmed();
    return QStringLiteral("登录失败：服务器返回 %1（%2）").arg(status, cause);
}

QString WebDavError::describe(const std::exception &e)
{
    if (dynamic_cast<const QUnhandledException *>(&e))
        return describeWrapped(e, [](const std::exception &x) { return describe(x); }).value_or(QString());
    if (auto *own = dynamic_cast<const WebDavError *>(&e)) {
        // Every other kind is followed by "：" and the error's message.
        if (own->kind() == Kind::Canceled)
            return causeText(own->kind()); // the user knows what was cancelled
        return causeText(own->kind()) + QStringLiteral("：") + own->message();
    }
    return QString();
}
