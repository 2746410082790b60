#pragma once

#include <QString>

#include <stdexcept>

namespace welmora::store {

// Base of the data layer's own errors; `message()` is the full text.
class DataException : public std::runtime_error {
public:
    explicit DataException(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message)
    {
    }
    virtual ~DataException() = default;
    const QString& message() const { return message_; }
    // The error's text form, as logs and technical details show it.
    virtual QString toString() const { return message_; }

private:
    QString message_;
};

// An error that SQLite reported, with its result codes and its own message.
class SqlException : public DataException {
public:
    SqlException(int code, int extendedCode, const QString& sqliteMessage, const QString& sql);

    int code() const { return code_; }
    int extendedCode() const { return extendedCode_; }
    // SQLite's message alone ("FOREIGN KEY constraint failed", a trigger's abort text, ...).
    const QString& sqliteMessage() const { return sqliteMessage_; }
    const QString& sql() const { return sql_; }

    bool isConstraint() const;

private:
    int code_;
    int extendedCode_;
    QString sqliteMessage_;
    QString sql_;
};

// A query that must find a row found none. The message names the table and
// the key that was looked for.
class NoRowFoundException : public DataException {
public:
    NoRowFoundException(const QString& table, const QString& key)
        : DataException(QStringLiteral("Nie znaleziono wiersza w tabeli %1 (%2).").arg(table, key)),
          table_(table),
          key_(key)
    {
    }
    const QString& table() const { return table_; }
    const QString& key() const { return key_; }

private:
    QString table_;
    QString key_;
};

// Raised for every statement sent after the database was closed.
class DatabaseClosedException : public DataException {
public:
    DatabaseClosedException() : DataException(QStringLiteral("Baza danych została zamknięta.")) {}
};

}  // namespace welmora::store
