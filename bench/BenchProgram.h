#pragma once

// What the program benches share: the program signed on to a real korvexd, and the
// article filter's read calls without the program, the baseline they are measured by.
#include "KorvexdProcess.h"
#include "NoProgramEnd.h"
#include "app/FilterEntryReader.h"
#include "app/qt/FMStartWindow.h"
#include "app/qt/ListoraProgram.h"
#include "db/net/TcpDbFactory.h"
#include "ui/SearchLaunchers.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <memory>

namespace korvex::test {

class NoSearch final : public SearchLaunchers {
public:
    QString kx_ar_su() override { return {}; }
    QString kx_knr_su() override { return {}; }
    QString kx_lnr_su() override { return {}; }
};

// The program as the README's run command starts it, with settings and trace in a folder
// of its own, no search dialogs and no program end; ready once its filter list is there.
struct BenchProgram {
    explicit BenchProgram(const KorvexdProcess& server)
    {
        ListoraOptions options;
        options.settingsFolder = dir.path();
        options.tracePath = dir.filePath(QStringLiteral("trace.nlt"));
        options.programControl = &noEnd;
        options.launchers = &noSearch;
        options.commandLine = QStringLiteral("1 0 DEM demo %1 %2 KORVEX").arg(server.host()).arg(server.port());
        program = std::make_unique<ListoraProgram>(std::move(options));
        program->start();
        combo = program->mainWindow().findChild<QComboBox*>(QStringLiteral("lifilter"));
        if (!QTest::qWaitFor([this] { return combo->count() > 0; }, 30000))
            std::fprintf(stderr, "the filter list did not come\n");
    }

    // Shows filter `number` as picking it in the combo does.
    void pick(const QString& number)
    {
        const int index = combo->findText(number);
        combo->setCurrentIndex(index);
        emit combo->activated(index);
    }

    QTemporaryDir dir;
    NoProgramEnd noEnd;
    NoSearch noSearch;
    std::unique_ptr<ListoraProgram> program;
    QComboBox* combo = nullptr;
};

// The article filter's read calls without the grid: one object, one call per entry.
class BareReads {
public:
    explicit BareReads(const KorvexdProcess& server)
    {
        m_factory.connect(server.connectionString());
        m_factory.signOn(QStringLiteral("1"), QStringLiteral("DEM"), QStringLiteral("demo"));
        m_object = m_factory.newObject(QStringLiteral("Filter.Auswahl"));
    }
    // Milliseconds for the next `count` calls of filter `number`.
    double read(const QString& number, int count)
    {
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < count; ++i) {
            const QString answer =
                m_object->call(QStringLiteral("ArtPosLesen"), {QStringLiteral("1"), number, m_cursor}).toString();
            m_cursor = answer.section(u'|', 0, 0);
        }
        return double(timer.nsecsElapsed()) / 1e6;
    }

    // Adds `numbers` to article filter `number` (made when missing).
    void fill(const QString& number, const QStringList& numbers)
    {
        for (const QString& entry : numbers)
            m_object->call(QStringLiteral("speichern"), {QStringLiteral("1"), number, QStringLiteral("A"), entry});
    }

private:
    TcpDbFactory m_factory;
    std::unique_ptr<DbObject> m_object; // closed when dropped, before the factory goes
    QString m_cursor;
};

// The article filter read in blocks as the grid reads it to the end, without the grid.
class BlockReads {
public:
    explicit BlockReads(const KorvexdProcess& server)
    {
        m_factory.connect(server.connectionString());
        m_factory.signOn(QStringLiteral("1"), QStringLiteral("DEM"), QStringLiteral("demo"));
    }
    // Milliseconds to read every entry of filter `number`.
    double readAll(const QString& number)
    {
        QElapsedTimer timer;
        timer.start();
        const std::unique_ptr<DbObject> filter = m_factory.newObject(QStringLiteral("Filter.Auswahl"));
        FilterEntryReader reader;
        QString cursor;
        do {
            const FilterEntryReader::Block block = reader.read(
                *filter, QStringLiteral("1"), number, QStringLiteral("A"), cursor, FilterEntryReader::BlockEntries);
            cursor = block.answers.constLast().cursor.toString();
        } while (!cursor.isEmpty());
        return double(timer.nsecsElapsed()) / 1e6;
    }

private:
    TcpDbFactory m_factory;
};

} // namespace korvex::test
