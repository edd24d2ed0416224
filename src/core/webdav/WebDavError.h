#pragma once

#include "base/Errors.h"

// A WebDAV request that could not be done, with the kind of cause so a page can name it.
// Messages name the request and the server's answer, never a password.
class WebDavError : public OrvalenError
{
public:
    enum class Kind {
        Refused,     // the server refused the credentials (401 after answering its challenge)
        Unreachable, // no connection, or the connection broke off
        NoSpace,     // the server has no room left (507, or 413)
        TimedOut,    // no progress for the stall time-out
        NotFound,    // the remote file or folder does not exist
        Forbidden,   // 403
        BadAnswer,   // an unexpected status or a listing that cannot be read
        NotVerified, // the uploaded file is not listed with the local file's size
        LocalFile,   // the local file cannot be read or written
    };

    WebDavError(Kind kind, const QString &message) : OrvalenError(message), m_kind(kind) {}
    void raise() const override { throw *this; }
    WebDavError *clone() const override { return new WebDavError(*this); }

    Kind kind() const { return m_kind; }

    // The short reason for a message bar ("用户名或密码错误：…"), for a WebDavError (also when it
    // reached a future's continuation wrapped); an empty text for any other exception.
    static QString describe(const std::exception &e);

private:
    Kind m_kind;
};
