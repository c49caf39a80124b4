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

} // namespace korvexd
