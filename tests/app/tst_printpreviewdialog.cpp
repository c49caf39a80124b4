/*
 * Drives PrintPreviewDialog from the keyboard. Page Up, Page Down, Home and End turn the pages,
 * Escape rejects the dialog, and Alt+P leads through the save dialog to a PDF. Answers polls on a
 * timer for the modal dialogs the preview opens and answers them like a user, counting save
 * dialogs and keeping message texts. Its timer only fires while an event loop runs, which
 * QTRY_COMPARE provides. The saved file is then checked with pdfinfo against the dialog's page
 * count.
 */
#include "ui/qt/PrintPreviewDialog.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

using namespace korvex;

namespace {

// Two columns with a fixed header; the code in column 0 is 100000 plus the row.
PrintTable table(int rows)
{
    return {
        QStringLiteral("KORVEX   Artikelfilter      GRILLSAISON                 Datum: 05.03.26 14:07:09"),
        {QStringLiteral("Code"), QStringLiteral("Bezeichnung")},
        rows,
        [](int row, int column) {
            return column == 0 ? QString::number(100000 + row)
                               : QStringLiteral("Gießkanne grün Nr. %1").arg(row);
        }};
}

// Answers the modal dialogs that the preview opens, as a user does: the save dialog with a
// typed file name (or its "Abbrechen" when the name is empty), a message box with "OK"
// after keeping its text.
class Answers final : public QObject {
public:
    explicit Answers(QString fileName)
        : m_fileName(std::move(fileName))
    {
        // Every 20 ms it looks at the active modal widget, so it answers whichever dialog is open
        // at that moment and ignores anything else.
        connect(&m_timer, &QTimer::timeout, this, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
                ++saveDialogs;
                if (m_fileName.isEmpty()) {
                    // Rejecting is the same as pressing "Abbrechen": no file name reaches the
                    // preview.
                    static_cast<QDialog*>(dialog)->reject();
                    return;
                }
                // Types the full path into the name field of Qt's own file dialog and accepts it.
                dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(m_fileName);
                static_cast<QDialog*>(dialog)->accept();
            } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                // The text is kept before OK closes the box, so the test can check it afterwards.
                messages.append(box->text());
                box->button(QMessageBox::Ok)->click();
            }
        });
        m_timer.start(20);
    }
    QStringList messages;
    int saveDialogs = 0;

private:
    QString m_fileName;
    QTimer m_timer;
};

// Reads the "Pages:" line of pdfinfo; without one, for example for an unreadable file, it returns
// -1, which no page count equals.
int pdfPages(const QString& pdf)
{
    QProcess process;
    process.start(QStringLiteral("pdfinfo"), {pdf});
    process.waitForFinished(60000);
    for (const QString& line : QString::fromUtf8(process.readAllStandardOutput()).split(u'\n'))
        if (line.startsWith(QStringLiteral("Pages:")))
            return line.mid(6).trimmed().toInt();
    return -1;
}

} // namespace

class TestPrintPreviewDialog : public QObject {
    Q_OBJECT

private slots:
    void keys_turnThePages_data();
    void keys_turnThePages();
    void escape_closesThePreview();
    void savePdf_writesThePagesShown_data();
    void savePdf_writesThePagesShown();
};

void TestPrintPreviewDialog::keys_turnThePages_data()
{
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("label");
    // The page is a zero-based index, while the label counts from 1 of 4.
    QTest::newRow("Bild ab") << QList<int>{Qt::Key_PageDown} << 1 << QStringLiteral("Seite 2 von 4");
    QTest::newRow("Ende") << QList<int>{Qt::Key_End} << 3 << QStringLiteral("Seite 4 von 4");
    // Page Down on the last page stays there, as Page Up on the first one does below.
    QTest::newRow("past the end") << QList<int>{Qt::Key_End, Qt::Key_PageDown} << 3
                                  << QStringLiteral("Seite 4 von 4");
    QTest::newRow("Ende, Bild auf") << QList<int>{Qt::Key_End, Qt::Key_PageUp} << 2
                                    << QStringLiteral("Seite 3 von 4");
    QTest::newRow("Pos1") << QList<int>{Qt::Key_End, Qt::Key_Home} << 0 << QStringLiteral("Seite 1 von 4");
    QTest::newRow("before the start") << QList<int>{Qt::Key_PageUp} << 0 << QStringLiteral("Seite 1 von 4");
}

void TestPrintPreviewDialog::keys_turnThePages()
{
    QFETCH(QList<int>, keys);
    QFETCH(int, page);
    QFETCH(QString, label);
    // Three full pages plus one row make four pages, the last holding a single row.
    const PrintTable print = table(PrintPages(table(0)).rowsPerPage() * 3 + 1);
    PrintPreviewDialog dialog(print, nullptr);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QCOMPARE(dialog.pageCount(), 4);
    // The keys work on the page and on the buttons alike.
    auto* save = dialog.findChild<QPushButton*>(QStringLiteral("AlsPdfSpeichern"));
    for (int i = 0; i < keys.size(); ++i) {
        // Even-indexed keys go to the page view and odd-indexed ones to the save button, so a
        // focused button must not swallow them.
        QWidget* focus =
            i % 2 ? static_cast<QWidget*>(save) : dialog.findChild<QWidget*>(QStringLiteral("Seitenansicht"));
        focus->setFocus();
        QTest::keyClick(focus, Qt::Key(keys[i]));
    }
    QCOMPARE(dialog.currentPage(), page);
    QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("Seite"))->text(), label);
    // "Previous" is disabled only on the first page and "Next" only on the last.
    QCOMPARE(dialog.findChild<QPushButton*>(QStringLiteral("VorherigeSeite"))->isEnabled(), page > 0);
    QCOMPARE(dialog.findChild<QPushButton*>(QStringLiteral("NaechsteSeite"))->isEnabled(), page < 3);
}

void TestPrintPreviewDialog::escape_closesThePreview()
{
    const PrintTable print = table(3);
    PrintPreviewDialog dialog(print, nullptr);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    // The page view holds the focus as soon as the preview is shown.
    QCOMPARE(QApplication::focusWidget(), dialog.findChild<QWidget*>(QStringLiteral("Seitenansicht")));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QVERIFY(!dialog.isVisible());
    // Escape closes the preview as rejected.
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
}

void TestPrintPreviewDialog::savePdf_writesThePagesShown_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<bool>("written");
    QTest::addColumn<QString>("message");
    QTest::newRow("saved") << QStringLiteral("filter.pdf") << true << QString();
    // The typed name has no suffix, yet the file must appear as filter.pdf.
    QTest::newRow("suffix added") << QStringLiteral("filter") << true << QString();
    QTest::newRow("dialog cancelled") << QString() << false << QString();
    // A failed write must show a message box whose text begins like the writer's own error, with
    // the native path.
    QTest::newRow("unwritable folder")
        << QStringLiteral("no such folder/filter.pdf") << false
        << QStringLiteral("Die PDF-Datei \"%1\" konnte nicht geschrieben werden:\n");
}

void TestPrintPreviewDialog::savePdf_writesThePagesShown()
{
    QFETCH(QString, fileName);
    QFETCH(bool, written);
    QFETCH(QString, message);
    QTemporaryDir dir;
    // One row more than a page makes a two-page preview.
    const PrintTable print = table(PrintPages(table(0)).rowsPerPage() + 1);
    PrintPreviewDialog dialog(print, nullptr);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    // Created only after the dialog is active, with a full path into the temporary folder, or
    // empty so that it cancels.
    Answers answers(fileName.isEmpty() ? QString() : dir.filePath(fileName));

    // Alt+P: "Als PDF speichern ..." from the keyboard.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_P, Qt::AltModifier);
    // A mnemonic clicks its button a moment later, as the button shows itself pressed; the
    // save has ended when the check comes back from there.
    QTRY_COMPARE(answers.saveDialogs, 1);

    // Files only, so a folder made by the save would not count.
    const QStringList files = QDir(dir.path()).entryList(QDir::Files);
    QCOMPARE(files, written ? QStringList{QStringLiteral("filter.pdf")} : QStringList());
    if (written)
        QCOMPARE(pdfPages(dir.filePath(files[0])), dialog.pageCount());
    if (message.isEmpty())
        QCOMPARE(answers.messages, QStringList());
    else
        QVERIFY2(answers.messages.value(0).startsWith(
                     message.arg(QDir::toNativeSeparators(dir.filePath(fileName)))),
                 qPrintable(answers.messages.join(u'\n')));
    // The preview stays open after a save, a cancel or a failure.
    QVERIFY(dialog.isVisible());
}

QTEST_MAIN(TestPrintPreviewDialog)
#include "tst_printpreviewdialog.moc"
