// Loading a filter list the way the main window does (query, execute, then number and
// description of every row, close) against korvexd's network layer on loopback, row by
// row ("next" and two "column" requests a row, as before result sets answered in
// batches) and in batches ("rows"), in the same run:
//
//   bench_filterlist [filters]      (default 1000)
//
// Prints, for the given count and for 10 and 100 filters, the round trips and the time
// of one list load each way, and the batched figures as a ratio of the row-by-row ones.
#include "ServerThread.h"

#include "db/net/TcpDbFactory.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

namespace {

// Filter.Auswahl ArtBezeich with `count` rows: company, number, description.
class FilterRows final : public korvexd::ServiceResultSet {
public:
    explicit FilterRows(qint64 count)
        : m_count(count)
    {
    }
    void execute(const QVariantList&) override { m_row = 0; }
    bool next() override
    {
        if (m_row <= m_count)
            ++m_row;
        return m_row <= m_count;
    }
    QVariant column(int oneBased) override { return currentRow().value(oneBased - 1); }
    QVariantList currentRow() override
    {
        if (m_row < 1 || m_row > m_count)
            throw korvexd::ServiceError(korvexd::NoCurrentRow, QStringLiteral("keine aktuelle Zeile"));
        return {QStringLiteral("1"), QString::number(m_row), QStringLiteral("FILTER NUMMER %1").arg(m_row)};
    }

private:
    qint64 m_count;
    qint64 m_row = 0;
};

class FilterSession final : public korvexd::ServiceSession {
public:
    explicit FilterSession(const qint64& count)
        : m_count(count)
    {
    }
    std::unique_ptr<korvexd::ServiceObject> openObject(const QString&, const QString&) override { return nullptr; }
    std::unique_ptr<korvexd::ServiceObject> newObject(const QString&) override { return nullptr; }
    std::unique_ptr<korvexd::ServiceResultSet> createResultSet(const QString&, const QString&) override
    {
        return std::make_unique<FilterRows>(m_count);
    }

private:
    const qint64& m_count;
};

class FilterService final : public korvexd::Service {
public:
    bool hasNamespace(const QString&) const override { return true; }
    std::unique_ptr<korvexd::ServiceSession> openSession(const QString&) override
    {
        return std::make_unique<FilterSession>(count);
    }
    qint64 count = 0; // rows of the next session's lists
};

struct Load {
    qint64 roundTrips = 0;
    double micros = 0;
};

// One list load, as FMStart::filter_typ reads it; the best of `repeats`.
Load loadList(const QString& connectionString, int rowBatch, int repeats)
{
    korvex::TcpDbFactory factory({}, {}, rowBatch);
    factory.connect(connectionString);
    Load best{0, -1};
    for (int i = 0; i < repeats; ++i) {
        const qint64 before = factory.requestCount();
        QElapsedTimer timer;
        timer.start();
        auto rows = factory.createResultSet(QStringLiteral("Filter.Auswahl"), QStringLiteral("ArtBezeich"));
        rows->execute({QStringLiteral("1")});
        QStringList entries;
        while (rows->next())
            entries.append(rows->column(2).toString() + u'\n' + rows->column(3).toString());
        rows->close();
        const double micros = double(timer.nsecsElapsed()) / 1000.0;
        if (best.micros < 0 || micros < best.micros)
            best = {factory.requestCount() - before, micros};
    }
    factory.disconnect();
    return best;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const int filters = argc > 1 ? QByteArray(argv[1]).toInt() : 1000;
    if (filters <= 0) {
        std::fprintf(stderr, "usage: bench_filterlist [filters]\n");
        return 2;
    }

    FilterService service;
    korvex::test::ServerThread korvexd(service);

    std::printf("filter list load over loopback (best of 5); batched as a ratio of row by row\n");
    std::printf("%8s  %22s  %22s  %16s\n", "filters", "row by row", "batched", "ratio");
    for (const int count : {10, 100, filters}) {
        service.count = count;
        const Load rowByRow = loadList(korvexd.connectionString(), 0, 5);
        const Load batched = loadList(korvexd.connectionString(), korvex::TcpDbFactory::DefaultRowBatch, 5);
        std::printf("%8d  %6lld trips %9.0f us  %6lld trips %9.0f us  x%.4f trips x%.3f time\n", count,
                    static_cast<long long>(rowByRow.roundTrips), rowByRow.micros,
                    static_cast<long long>(batched.roundTrips), batched.micros,
                    double(batched.roundTrips) / double(rowByRow.roundTrips), batched.micros / rowByRow.micros);
    }
    return 0;
}
