#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

namespace korvexd {

// What the store throws when the database (or the password hashing) fails: a
// description in German for the user. A write that failed was rolled back. The store
// knows nothing of the wire: the service answers this error as StoreFailure.
class StoreError : public std::exception {
public:
    explicit StoreError(QString description)
        : m_description(std::move(description))
        , m_what(m_description.toUtf8())
    {
    }
    const QString& description() const { return m_description; }
    const char* what() const noexcept override { return m_what.constData(); }

private:
    QString m_description;
    QByteArray m_what;
};

// What the store throws when a write finds that it must not be made (nothing was
// written): a reason and a description in German for the user. The service answers each
// reason with its error number.
class StoreRefusal : public StoreError {
public:
    enum class Reason {
        FilterExists,  // a new filter's number is taken
        UnknownFilter, // no such filter
        FilterChanged, // the filter's change count is not the one expected
        BadValue,      // a value the write cannot take (an unknown number, say)
        ImportRunning, // an import writes now; the write may be asked again in a moment
    };
    StoreRefusal(Reason reason, QString description)
        : StoreError(std::move(description))
        , m_reason(reason)
    {
    }
    Reason reason() const { return m_reason; }

private:
    Reason m_reason;
};

// What a connection throws when another writer held the lock it waited for past its
// wait (SQLite's busy time-out, PostgreSQL's lock_timeout); the transaction was rolled
// back, nothing was written.
class StoreBusy : public StoreError {
public:
    using StoreError::StoreError;
};

} // namespace korvexd
