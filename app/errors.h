#pragma once

#include <QString>
#include <exception>

// An error whose text is shown to the user as it stands: a conversion error
// ("'abc' is not a valid date") or the database's own message.
class QuvoError : public std::exception {
public:
    explicit QuvoError(QString message)
        : m_message(std::move(message))
        , m_utf8(m_message.toUtf8())
    {
    }
    const QString &message() const { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

class ConversionError : public QuvoError {
public:
    using QuvoError::QuvoError;
};

class DatabaseError : public QuvoError {
public:
    using QuvoError::QuvoError;
};
