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
    QString message() const { return m_message; }

    void raise() const override { throw *this; }
    OrvalenError *clone() const override { return new OrvalenError(*this); }

private:
    QString m_message;
    QByteArray m_utf8;
};

#define ORVALEN_DECLARE_ERROR(Name)                                                                                    \
    class Name : public OrvalenError                                                                                   \
    {                                                                                                                  \
    public:                                                                                                            \
        using OrvalenError::OrvalenError;                                                                              \
        void raise() const override { throw *this; }                                                                   \
        Name *clone() const override { return new Name(*this); }                                                       \
    };

// A value of the wrong kind, or a missing required value, while reading a record.
ORVALEN_DECLARE_ERROR(TypeError)
// A field read before it was initialised (the database before it was opened).
ORVALEN_DECLARE_ERROR(NotInitializedError)
// A failing SQLite call; the message carries SQLite's own text.
ORVALEN_DECLARE_ERROR(DatabaseError)
// A failing preference box operation.
ORVALEN_DECLARE_ERROR(BoxError)
// A failing file or directory operation.
ORVALEN_DECLARE_ERROR(FileError)

// Turns any exception caught from a future into a readable message.
QString errorMessage(const std::exception &e);
