#pragma once

#include "app/FilterRowSource.h"
#include "db/core/KorvexError.h"

#include <QList>
#include <QPair>

namespace korvex::test {

// A filter whose first rows are read already (`known`) and whose others are still on
// the server (`onServer`). readAll moves them over one by one, reporting each; with
// failAfter >= 0 the server fails (KorvexError) after that many further rows.
class FakeRowSource final : public FilterRowSource {
public:
    using Row = QPair<QString, QString>;

    bool readAll(const Progress& progress) override
    {
        ++readAllCalls;
        int read = 0;
        while (!onServer.isEmpty()) {
            if (failAfter >= 0 && read == failAfter)
                throw KorvexError(KorvexError::ConnectionLost, QStringLiteral("Verbindung zum Server verloren"));
            known.append(onServer.takeFirst());
            ++read;
            if (progress && !progress(static_cast<int>(known.size())))
                return false;
        }
        return true;
    }
    // count rows numbered from `first`; each description is `pattern` with the row's index (0..).
    static QList<Row> numbered(int first, int count, const QString& pattern)
    {
        QList<Row> rows;
        for (int i = 0; i < count; ++i)
            rows.append({QString::number(first + i), pattern.arg(i)});
        return rows;
    }

    int rowCount() const override { return static_cast<int>(known.size()); }
    QString code(int row) const override { return known.value(row - 1).first; }
    QString description(int row) const override { return known.value(row - 1).second; }

    QList<Row> known;
    QList<Row> onServer;
    int failAfter = -1;
    int readAllCalls = 0;
};

} // namespace korvex::test
