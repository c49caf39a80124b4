// "Export" and "Drucken" (to a PDF) of the main window against a real korvexd with a
// 100,000-entry article filter, beside one bulk read of the same rows measured in the same
// run on the same database: one SQL query streamed over one loopback connection
// (BulkRead.h).
//
//   QT_QPA_PLATFORM=offscreen KORVEXD=build/server/korvexd bench_export [entries] [rounds]
//   (defaults 100000 and 3)
//
// Each starts as a user starts it: the filter freshly shown, only its first screen read.
// The export is timed from the save dialog's answer until "Export" is back, so it holds
// reading the rest of the filter, the progress steps and writing the file; printing from
// the click on "Drucken" until the preview has saved its pages through "Als PDF speichern
// ..." and been closed. The best round of each counts (a cold cache does not). Figures: export / bulk read and print /
// bulk read (the aim: at most 2), and each of the same filter once every row is read
// (writing the file or the PDF only) / bulk read.
#include "BenchProgram.h"
#include "BulkRead.h"
#include "app/FMStart.h"
#include "ui/qt/PrintPreviewDialog.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QPushButton>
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
                dialog->selectFile(pdfFile ? pdf() : file());
                clock.start();
                static_cast<QDialog*>(dialog)->accept(); // public as a QDialog's
            }
        });
        answer.start(5);
        // In the preview: "Als PDF speichern ...", whose save dialog the timer above answers
        // (a timer does not fire again while its own slot runs), then Escape closes it.
        QObject::connect(&previewAnswer, &QTimer::timeout, &previewAnswer, [this] {
            if (auto* preview = qobject_cast<PrintPreviewDialog*>(QApplication::activeModalWidget())) {
                pdfFile = true;
                preview->findChild<QPushButton*>(QStringLiteral("AlsPdfSpeichern"))->click();
                QTest::keyClick(preview, Qt::Key_Escape);
                pdfFile = false;
            }
        });
        previewAnswer.start(5);
    }

    QString file() const { return dir.filePath(QStringLiteral("filter.csv")); }
    QString pdf() const { return dir.filePath(QStringLiteral("filter.pdf")); }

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

    // Milliseconds from the click until the PDF is printed and the preview closed.
    double printOnce()
    {
        QFile::remove(pdf());
        QElapsedTimer timer;
        timer.start();
        program->mainWindow().logic().BUDruck_Click();
        return double(timer.nsecsElapsed()) / 1e6;
    }

    QTimer answer;
    QTimer previewAnswer;
    QElapsedTimer clock;
    bool pdfFile = false;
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

    BulkRead bulk;
    double bestExport = 1e18;
    double bestWriteOnly = 1e18;
    double bestPrint = 1e18;
    double bestPrintOnly = 1e18;
    qint64 fileSize = 0;
    qint64 pdfSize = 0;
    for (int round = 0; round < rounds; ++round) {
        const BulkRead read = bestBulkRead(server.databasePath(), QStringLiteral("1"), 3);
        if (read.ms < 0) {
            std::fprintf(stderr, "bulk read failed: %s\n", qPrintable(read.error));
            return 1;
        }
        if (bulk.ms < 0 || read.ms < bulk.ms)
            bulk = read;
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

        bench.showAfresh(QStringLiteral("1"), QStringLiteral("2"));
        bestPrint = qMin(bestPrint, bench.printOnce());
        pdfSize = QFileInfo(bench.pdf()).size();
        if (bench.program->mainWindow().logic().table().rowCount != entries || pdfSize == 0) {
            std::fprintf(stderr, "the print holds %d of %d rows, PDF %lld bytes\n",
                         bench.program->mainWindow().logic().table().rowCount, entries, static_cast<long long>(pdfSize));
            return 1;
        }
        bestPrintOnly = qMin(bestPrintOnly, bench.printOnce());
    }
    std::printf("one bulk read of the %lld rows (%.1f MB over loopback): %.1f ms\n", static_cast<long long>(bulk.rows),
                bulk.bytes / 1e6, bulk.ms);
    std::printf("export of %d entries (first screen read before): %.0f ms, ratio %.2f to the bulk read (aim: at most 2)\n",
                entries, bestExport, bestExport / bulk.ms);
    std::printf("  the same filter fully read (writing %.1f MB only): %.0f ms, ratio %.2f\n", double(fileSize) / 1e6,
                bestWriteOnly, bestWriteOnly / bulk.ms);
    std::printf("print to PDF of %d entries (first screen read before): %.0f ms, ratio %.2f to the bulk read (aim: at "
                "most 2)\n",
                entries, bestPrint, bestPrint / bulk.ms);
    std::printf("  the same filter fully read (pages and %.1f MB of PDF only): %.0f ms, ratio %.2f\n",
                double(pdfSize) / 1e6, bestPrintOnly, bestPrintOnly / bulk.ms);
    return 0;
}
