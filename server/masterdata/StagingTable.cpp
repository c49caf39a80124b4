#include "masterdata/StagingTable.h"

#include "store/SqlConnection.h"
#include "store/StoreError.h"

#include <QSqlDriver>
#include <QSqlQuery>
#include <sqlite3.h>

using namespace Qt::Literals::StringLiterals;

namespace korvexd::masterdata {
namespace {

constexpr int kBatchRows = 100;

QString insertHead(const QString& table, const QStringList& columns)
{
    return u"INSERT INTO %1 (%2) VALUES "_s.arg(table, columns.join(u", "_s));
}

QString placeholders(qsizetype count)
{
    return u"("_s + QStringList(count, u"?"_s).join(u", "_s) + u")"_s;
}

// The connection's own SQLite handle, or nullptr when it is not SQLite.
sqlite3* sqliteHandle(SqlConnection& db)
{
    const QSqlDriver* driver = db.prepared(u"SELECT 1"_s).driver();
    if (driver == nullptr || driver->dbmsType() != QSqlDriver::SQLite)
        return nullptr;
    const QVariant handle = driver->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.constData());
}

} // namespace

struct StagingTable::Native {
    sqlite3* db = nullptr;
    sqlite3_stmt* statement = nullptr;

    ~Native() { sqlite3_finalize(statement); }

    [[noreturn]] void fail() const
    {
        throw StoreError(u"Datenbankfehler: "_s + QString::fromUtf8(sqlite3_errmsg(db)));
    }

    void prepare(const QString& sql)
    {
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v3(db, text.constData(), int(text.size()), SQLITE_PREPARE_PERSISTENT, &statement,
                               nullptr) != SQLITE_OK)
            fail();
    }

    // As the connection binds: a text as text (a null one as ""), numbers as integers,
    // anything without a value as NULL. The texts stay alive until the row is written.
    int bind(int index, const QVariant& value)
    {
        static constexpr char16_t empty[] = u"";
        switch (value.typeId()) {
        case QMetaType::QString: {
            const QString& text = *static_cast<const QString*>(value.constData());
            const void* data = text.isNull() ? static_cast<const void*>(empty) : text.utf16();
            return sqlite3_bind_text16(statement, index, data, int(text.size() * 2), SQLITE_STATIC);
        }
        case QMetaType::Int:
        case QMetaType::LongLong:
            return sqlite3_bind_int64(statement, index, value.toLongLong());
        default:
            if (!value.isValid() || value.isNull())
                return sqlite3_bind_null(statement, index);
            return sqlite3_bind_text16(statement, index, value.toString().utf16(), -1, SQLITE_TRANSIENT);
        }
    }

    void add(const QVariantList& values)
    {
        for (qsizetype i = 0; i < values.size(); ++i) {
            if (bind(int(i) + 1, values.at(i)) != SQLITE_OK)
                fail();
        }
        const int stepped = sqlite3_step(statement);
        sqlite3_reset(statement);
        if (stepped != SQLITE_DONE)
            fail();
    }
};

// Rows that wait to go into the table, many to a statement.
struct StagingTable::Batch {
    SqlConnection& db;
    QString head;
    QString row;
    QVariantList values;
    int rows = 0;

    void add(const QVariantList& rowValues)
    {
        values += rowValues;
        if (++rows == kBatchRows)
            flush();
    }
    void flush()
    {
        if (rows == 0)
            return;
        db.run(db.prepared(head + QStringList(rows, row).join(u", "_s)), values);
        values.clear();
        rows = 0;
    }
};

StagingTable::StagingTable(SqlConnection& db, const QString& table, const QStringList& columns)
{
    if (sqlite3* handle = sqliteHandle(db)) {
        m_native = std::make_unique<Native>();
        m_native->db = handle;
        m_native->prepare(insertHead(table, columns) + placeholders(columns.size()));
    } else {
        m_batch = std::make_unique<Batch>(
            Batch{db, insertHead(table, columns), placeholders(columns.size()), {}, 0});
    }
}

StagingTable::~StagingTable() = default;

void StagingTable::add(const QVariantList& values)
{
    if (m_native)
        m_native->add(values);
    else
        m_batch->add(values);
}

void StagingTable::flush()
{
    if (m_batch)
        m_batch->flush();
}

} // namespace korvexd::masterdata
