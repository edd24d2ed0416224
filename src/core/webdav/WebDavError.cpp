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
    }
    return QString();
}

} // namespace

QString WebDavError::describe(const std::exception &e)
{
    if (dynamic_cast<const QUnhandledException *>(&e))
        return describeWrapped(e, [](const std::exception &x) { return describe(x); }).value_or(QString());
    if (auto *own = dynamic_cast<const WebDavError *>(&e))
        return causeText(own->kind()) + QStringLiteral("：") + own->message();
    return QString();
}
