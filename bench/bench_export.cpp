// "Export" of the main window against a real korvexd with a 100,000-entry article filter,
// beside the same number of bare entry reads measured in the same run on the same server.
//
//   QT_QPA_PLATFORM=offscreen KORVEXD=build/server/korvexd bench_export [entries] [rounds]
//   (defaults 100000 and 3)
//
// The export starts as a user starts it: the filter freshly shown, only its first screen
// read. It is timed from the save dialog's answer until "Export" is back, so it holds
// reading the rest of the filter, the progress steps and writing the file. The baseline
// reads the filter's entries one call each over a connection of its own, as the grid
// does, without storing them. The best round of each counts (a cold cache does not).
// Figures: export / bare reads (the aim: at most 1.3), and the export of the same filter
// once every row is read (writing the file only) / bare reads.
#include "BenchProgram.h"
#include "app/FMStart.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>

using namespace korvex;
using namespace korvex::test;

namespace {

struct ExportBench : BenchProgram {
    explicit ExportBench(const KorvexdProcess& server)
        : BenchProgram(server)
    {
        // Answers the save dialog and starts the clock: the export runs from there.
        QObject::connect(&answer, &QTimer::timeout, &answer, [this] {
            if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
                dialog->selectFile(file());
                clock.start();
                static_cast<QDialog*>(dialog)->accept(); // public as a QDialog's
            }
        });
        answer.start(5);
    }

    QString file() const { return dir.filePath(QStringLiteral("filter.csv")); }

    // Shows the filter afresh (another one first): only its first screen is read.
    void showAfresh(const QString& number, const QString& other)
    {
        for (const QString& each : {other, number})
            pick(each);
    }

    // Milliseconds from the dialog's answer until the export has ended.
    double exportOnce()
    {
        QFile::remove(file());
        program->mainWindow().logic().BUExport_Click();
        return double(clock.nsecsElapsed()) / 1e6;
    }

    QTimer answer;
    QElapsedTimer clock;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int entries = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
    if (entries <= 0 || rounds <= 0) {
        std::fprintf(stderr, "usage: bench_export [entries] [rounds]\n");
        return 2;
    }

    KorvexdProcess::Options options;
    options.demoArticles = entries + 2000;
    options.demoFilterEntries = entries;
    KorvexdProcess server(options);
    if (!server.isRunning()) {
        std::fprintf(stderr, "%s\n", qPrintable(server.errorText()));
        return 1;
    }
    ExportBench bench(server);

    double bestExport = 1e18;
    double bestBare = 1e18;
    double bestWriteOnly = 1e18;
    qint64 fileSize = 0;
    for (int round = 0; round < rounds; ++round) {
        bestBare = qMin(bestBare, BareReads(server).read(QStringLiteral("1"), entries + 1)); // the last call finds the end
        bench.showAfresh(QStringLiteral("1"), QStringLiteral("2"));
        const int readBefore = bench.program->mainWindow().logic().table().rowCount;
        bestExport = qMin(bestExport, bench.exportOnce());
        const int rows = bench.program->mainWindow().logic().table().rowCount;
        fileSize = QFileInfo(bench.file()).size();
        if (rows != entries || fileSize == 0) {
            std::fprintf(stderr, "the export holds %d of %d rows (%d read before), file %lld bytes\n", rows, entries,
                         readBefore, static_cast<long long>(fileSize));
            return 1;
        }
        bestWriteOnly = qMin(bestWriteOnly, bench.exportOnce());
    }
    std::printf("export of %d entries (first screen read before): %.0f ms, %d bare entry reads %.0f ms, "
                "ratio %.2f (aim: at most 1.30)\n",
                entries, bestExport, entries + 1, bestBare, bestExport / bestBare);
    std::printf("export of the same filter fully read (writing %.1f MB only): %.0f ms, ratio %.3f to the bare "
                "reads\n",
                double(fileSize) / 1e6, bestWriteOnly, bestWriteOnly / bestBare);
    return 0;
}
