// The main window's grid against a real korvexd with a 100,000-entry article filter:
// opening it, scrolling to its end, and pasting 1,000 numbers, each beside a baseline
// measured in the same run.
//
//   QT_QPA_PLATFORM=offscreen KORVEXD=build/server/korvexd bench_grid [entries]   (default 100000)
//
// Figures: opening until the first screen shows (100,000 entries / 100 entries); reading
// to the end through the grid (grid / one bulk read of the same rows: one SQL query over
// korvexd's database streamed over one loopback connection); the client memory those rows
// take (heap growth / bytes of their text); pasting 1,000 numbers into the long filter /
// into an empty one.
#include "BenchProgram.h"
#include "BulkRead.h"
#include "ui/ProgramControl.h"
#include "ui/qt/QtGridModel.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTimer>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <malloc.h>

#include <cstdio>
#include <cstdlib>

using namespace korvex;
using namespace korvex::test;

namespace {

// Blocks in use, those the allocator maps on their own (large arrays) included.
size_t heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

struct Bench : BenchProgram {
    explicit Bench(const KorvexdProcess& server)
        : BenchProgram(server)
        , grid(program->mainWindow().findChild<QTableView*>(QStringLiteral("TDBGrid1")))
    {
    }

    // Milliseconds from picking the filter until its first screen of rows is painted.
    double open(const QString& number)
    {
        QElapsedTimer timer;
        timer.start();
        pick(number);
        grid->viewport()->repaint();
        return timer.nsecsElapsed() / 1e6;
    }

    QtGridModel* model() { return qobject_cast<QtGridModel*>(grid->model()); }

    QTableView* grid = nullptr;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // A paste lists the numbers it refused in a box: close it, the figure is the check.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, &closer, [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            box->accept();
    });
    closer.start(20);
    const int entries = argc > 1 ? std::atoi(argv[1]) : 100000;

    KorvexdProcess::Options options;
    options.demoArticles = entries + 2000;
    options.demoFilterEntries = entries;
    KorvexdProcess server(options);
    if (!server.isRunning()) {
        std::fprintf(stderr, "%s\n", qPrintable(server.errorText()));
        return 1;
    }
    // A filter of 100 entries beside the long filter 1: filter 6, numbers past filter 1's.
    const QString shortFilter = QStringLiteral("6");
    BareReads bare(server);
    {
        QStringList hundred;
        for (int i = 0; i < 100; ++i)
            hundred.append(QString::number(100001 + entries + 1000 + i));
        bare.fill(shortFilter, hundred);
    }
    Bench bench(server);

    // Opening: the long filter 1 against the short one, in turns; the best of 30 each, so
    // neither a cold cache nor the other programs on a shared machine count (an opening
    // takes a few milliseconds, and the best of five still swung from x0.95 to x1.40).
    double shortOpen = 1e9;
    double longOpen = 1e9;
    int shortRead = 0;
    int longRead = 0;
    for (int i = 0; i < 30; ++i) {
        shortOpen = qMin(shortOpen, bench.open(shortFilter));
        shortRead = bench.model()->knownRows();
        longOpen = qMin(longOpen, bench.open(QStringLiteral("1")));
        longRead = bench.model()->knownRows();
    }
    std::printf("open until the first screen: %d entries %.1f ms (%d rows read), 100 entries %.1f ms (%d rows "
                "read), ratio %.2f\n",
                entries, longOpen, longRead, shortOpen, shortRead, longOpen / shortOpen);

    // Scrolling to the end, as a user holding Ctrl+End: the view stays at the bottom. The
    // baseline is one SQL query of the same rows streamed over loopback (BulkRead.h), the
    // best of five before and five after, so that the machine's load weighs on both alike.
    BulkRead bulk = bestBulkRead(server.databasePath(), QStringLiteral("1"), 5);
    const size_t heapBefore = heapInUse();
    int paints = 0;
    QElapsedTimer timer;
    timer.start();
    while (!bench.model()->endKnown()) {
        bench.grid->scrollToBottom();
        bench.grid->viewport()->repaint();
        ++paints;
        QCoreApplication::processEvents();
    }
    const double scrollMs = timer.nsecsElapsed() / 1e6;
    const size_t heapAfter = heapInUse();
    const BulkRead after = bestBulkRead(server.databasePath(), QStringLiteral("1"), 5);
    if (bulk.ms < 0 || after.ms < 0) {
        std::fprintf(stderr, "bulk read failed: %s\n", qPrintable(bulk.error + after.error));
        return 1;
    }
    bulk.ms = qMin(bulk.ms, after.ms);
    // What of that is korvexd and the wire: the same entries in blocks as the grid asks
    // for them, without the grid (the best of five).
    double blocksMs = 1e18;
    for (int round = 0; round < 5; ++round)
        blocksMs = qMin(blocksMs, BlockReads(server).readAll(QStringLiteral("1")));
    std::printf("scroll to the end: %.0f ms for %d rows (%d repaints); one bulk read of the same %lld rows "
                "(%.1f MB) %.1f ms; ratio %.2f (aim: at most 2)\n",
                scrollMs, bench.model()->knownRows(), paints, static_cast<long long>(bulk.rows), bulk.bytes / 1e6,
                bulk.ms, scrollMs / bulk.ms);
    std::printf("  of which korvexd and the wire: the same entries in blocks of %d, without the grid, %.0f ms, ratio "
                "%.2f\n",
                FilterEntryReader::BlockEntries, blocksMs, blocksMs / bulk.ms);
    qint64 utf8 = 0;
    qint64 utf16 = 0;
    FMStart& logic = bench.program->mainWindow().logic();
    for (int row = 1; row <= logic.table().rowCount; ++row) {
        for (int column = 0; column < 3; ++column) {
            const QString value = logic.table().DatenTab(row, column);
            utf8 += value.toUtf8().size() + 1;
            utf16 += (value.size() + 1) * 2;
        }
    }
    const double heap = double(heapAfter - heapBefore);
    std::printf("client memory for the rows: %.1f MB heap growth; text %.1f MB as UTF-16 (ratio %.2f), "
                "%.1f MB as UTF-8 (ratio %.2f)\n",
                heap / 1e6, utf16 / 1e6, heap / utf16, utf8 / 1e6, heap / utf8);

    // Pasting 1,000 numbers: into the long filter, and into the empty filter 5; the best
    // of three each, the pasted rows (new, so no server call) removed in between.
    QStringList numbers;
    for (int i = 0; i < 1000; ++i)
        numbers.append(QString::number(100001 + entries + i % 2000));
    const auto bestPaste = [&] {
        double best = 1e9;
        for (int round = 0; round < 3; ++round) {
            const int before = logic.table().rowCount;
            timer.restart();
            logic.pasteCodes(numbers);
            best = qMin(best, timer.nsecsElapsed() / 1e6);
            while (logic.table().rowCount > before)
                logic.table().DeleteTabAdd(logic.table().rowCount);
            bench.model()->setApproxCount(before, before);
        }
        return best;
    };
    const double pasteLong = bestPaste();
    bench.program->mainWindow().findChild<QPushButton*>(QStringLiteral("BuSpeich"))->setEnabled(false);
    bench.open(QStringLiteral("5"));
    const double pasteEmpty = bestPaste();
    std::printf("paste 1,000 numbers: into %d entries %.0f ms, into an empty filter %.0f ms, ratio %.2f\n", entries,
                pasteLong, pasteEmpty, pasteLong / pasteEmpty);
    return 0;
}
