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
    DatabaseError(QString message, QString code)
        : QuvoError(std::move(message))
        , m_code(std::move(code))
    {
    }
    // The engine's code: SQLite's result code, PostgreSQL's SQLSTATE.
    const QString &code() const { return m_code; }
    // Another workstation got there first (a number taken meanwhile, a
    // serialization failure or a deadlock): the same work may simply be tried again.
    bool isConflict() const
    {
        return m_code == QLatin1String("23505") || m_code == QLatin1String("40001") || m_code == QLatin1String("40P01");
    }

private:
    QString m_code;
};
