#pragma once

#include "base/Errors.h"

#include <optional>

// A WebDAV request that could not be done, with the kind of cause so a page can name it.
// Messages name the request and the server's answer, never a password.
class WebDavError : public OrvalenError
{
public:
    enum class Kind {
        Refused,         // the server refused the credentials (401 after answering its challenge)
        Unreachable,     // no connection, or the connection broke off
        NoSpace,         // the server has no room left (507, or 413)
        TimedOut,        // no progress for the stall time-out
        NotFound,        // the remote file or folder does not exist
        Forbidden,       // 403
        BadAnswer,       // an unexpected status or a listing that cannot be read
        NotVerified,     // the uploaded file is not listed with the local file's size
        LocalFile,       // the local file cannot be read or written
        BadUrl,          // the account's address is no http or https address, or a field is empty
        UnsupportedAuth, // the server asks for an authentication this client does not speak
        Downgrade,       // the server asks for a weaker scheme than the one that already succeeded
        PlainBasic,      // the server asks for Basic over plain http, which the account does not allow
        TooSlow,         // the transfer moved slower than the minimum rate
        Canceled,        // the user cancelled the transfer
        DiskFull,        // the local disk has no room for the download
    };

    WebDavError(Kind kind, const QString &message, int status = 0, QString reason = {})
        : OrvalenError(message), m_kind(kind), m_status(status), m_reason(std::move(reason))
    {
    }
    void raise() const override { throw *this; }
    WebDavError *clone() const override { return new WebDavError(*this); }

    Kind kind() const { return m_kind; }
    // The server's status and reason phrase, when the failure is its answer (0 and empty otherwise).
    int status() const { return m_status; }
    QString reason() const { return m_reason; }

    // The short reason for a message bar ("用户名或密码错误：…"), for a WebDavError (also when it
    // reached a future's continuation wrapped); an empty text for any other exception.
    static QString describe(const std::exception &e);
    // The kind of a WebDavError (also when it reached a future's continuation wrapped).
    static std::optional<Kind> kindOf(const std::exception &e);
    // The sentence for a failed login: "登录失败：" and the cause, the server's status with its
    // reason for an unexpected answer; the bare warning for PlainBasic; an empty text for an
    // exception that is no WebDavError.
    static QString describeLogin(const std::exception &e);

private:
    Kind m_kind;
    int m_status;
    QString m_reason;
};
