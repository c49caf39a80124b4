/*
 * Runs textform::appendDisplay on seven-bit input and checks the appended part against toDisplay
 * followed by withoutSeparators. The data covers plain text, the umlaut codes, control characters
 * with the separator, and empty input.
 */
#include "store/TextForm.h"

#include <QtTest>

using namespace Qt::Literals::StringLiterals;
using namespace korvexd;

// The one-pass display form of the answers built of many texts is the two-step one.
class TestTextForm final : public QObject {
    Q_OBJECT

private slots:
    void appendDisplay_isToDisplayWithoutSeparators_data()
    {
        QTest::addColumn<QString>("sevenBit");
        QTest::addColumn<QString>("display");
        QTest::newRow("plain") << u"Spaten Edelstahl"_s << u"Spaten Edelstahl"_s;
        // Seven input characters give seven output characters, one for one, in the same order.
        QTest::newRow("every umlaut") << u"{|}~[\\]\u00f5"_s << u"äöüßÄÖÜ§"_s;
        QTest::newRow("control characters and the separator") << u"a\nb\tc\u007fd;e"_s << u"a b c d e"_s;
        QTest::newRow("empty") << QString() << QString();
    }

    void appendDisplay_isToDisplayWithoutSeparators()
    {
        QFETCH(QString, sevenBit);
        QFETCH(QString, display);
        // The prefix "x|" shows the text is appended behind existing content and not written over
        // it; mid(2) strips it again for the second comparison.
        QString out = u"x|"_s;
        textform::appendDisplay(out, sevenBit, u';');
        QCOMPARE(out, u"x|"_s + display);
        QCOMPARE(out.mid(2), textform::withoutSeparators(textform::toDisplay(sevenBit), u";"_s));
    }
};

QTEST_GUILESS_MAIN(TestTextForm)
#include "tst_textform.moc"
