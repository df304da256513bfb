#pragma once

#include <QByteArray>
#include <QString>

#include <exception>
#include <utility>

// Every error the program raises itself carries a user-facing message; the application's one
// handler shows it in the standard error box.
class AppError : public std::exception
{
public:
    explicit AppError(QString message)
        : m_message(std::move(message))
        , m_utf8(m_message.toUtf8())
    {}

    const QString &message() const noexcept { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// A statement or connection failed; the message is the driver's text, or says why it ended.
class DatabaseError : public AppError
{
public:
    enum class Kind {
        Failed,         // the statement or the open failed
        ConnectionLost, // the connection is gone: a new one may well succeed
        TimedOut,       // the database did not answer within the statement time-out
    };

    explicit DatabaseError(QString message, Kind kind = Kind::Failed)
        : AppError(std::move(message))
        , m_kind(kind)
    {}

    Kind kind() const noexcept { return m_kind; }

private:
    Kind m_kind;
};
