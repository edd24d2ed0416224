#pragma once

#include <QException>
#include <QString>

// Base of every error that storage, preference, backup and network code raises.
// Deriving from QException lets the error travel through a QFuture with its message intact.
class OrvalenError : public QException
{
public:
    explicit OrvalenError(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}

    const char *what() const noexcept override { return m_utf8.constData(); }
    // The developer's account of the failure, for logs and the command line.
    QString message() const { return m_message; }
    // What the person using the diary is told: the cause in plain Chinese, with the detail that
    // helps them act on it. Each kind of error words its own.
    virtual QString userText() const { return QStringLiteral("出错了：") + m_message; }

    void raise() const override { throw *this; }
    OrvalenError *clone() const override { return new OrvalenError(*this); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// An error class whose user text is `cause` and the message.
#define ORVALEN_DECLARE_ERROR(Name, cause)                                                                             \
    class Name : public OrvalenError                                                                                   \
    {                                                                                                                  \
    public:                                                                                                            \
        using OrvalenError::OrvalenError;                                                                              \
        void raise() const override { throw *this; }                                                                   \
        Name *clone() const override { return new Name(*this); }                                                       \
        QString userText() const override { return QStringLiteral(cause "：") + message(); }                           \
    };

// A value of the wrong kind, or a missing required value, while reading a record.
ORVALEN_DECLARE_ERROR(TypeError, "数据格式不对")
// A field read before it was initialised (the database before it was opened).
ORVALEN_DECLARE_ERROR(NotInitializedError, "日记还没有打开")
// A failing SQLite call; the message carries SQLite's own text.
ORVALEN_DECLARE_ERROR(DatabaseError, "数据库出错")
// A failing preference box operation.
ORVALEN_DECLARE_ERROR(BoxError, "设置文件出错")
// A failing file or directory operation.
ORVALEN_DECLARE_ERROR(FileError, "文件读写失败")

// Turns any exception caught from a future into a readable message (for logs and the command line).
QString errorMessage(const std::exception &e);
// What the user is told about any exception caught from a future: the error's own userText(), also
// when a continuation handed it on wrapped; a plain sentence for an exception of another kind.
QString userText(const std::exception &e);
