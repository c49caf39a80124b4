/*
 * Checks ConvertText against a table of inputs, mode names and upper-case flags, then checks that
 * results longer than a byte can count raise KorvexError. The mode name picks the mapping and the
 * optional flag decides whether the text is upper-cased, and the expected values show in which
 * order these two steps run.
 */
#include "db/core/ConvertText.h"
#include "db/core/KorvexError.h"

#include <QTest>

using namespace korvex;
using namespace Qt::Literals::StringLiterals;

class ConvertTextTest : public QObject {
    Q_OBJECT

private slots:
    void convert_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("upper"); // -1 missing, 0 false, 1 true
        QTest::addColumn<QString>("expected");

        // The missing flag upper-cases first and leaves ß alone, so Größe becomes GRÖßE; Ö then
        // maps to a backslash and ß to a tilde, giving GR\~E.
        QTest::newRow("GUIKORVEX upper missing keeps ß") << u"Größe"_s << "GUIKORVEX" << -1 << u"GR\\~E"_s;
        QTest::newRow("GUIKORVEX lower") << u"Größe"_s << "GUIKORVEX" << 0 << u"Gr|~e"_s;
        QTest::newRow("GUIKORVEX all letters") << u"äöüßÄÖÜ§"_s << "GUIKORVEX" << 0 << u"{|}~[\\]õ"_s;
        QTest::newRow("KORVEX upper false") << u"M{LLER"_s << "KORVEX" << 0 << u"MäLLER"_s;
        // Upper-casing runs before the braces map back, so the ä made from { stays lower: m{ller
        // gives MäLLER whether the flag is missing or true.
        QTest::newRow("KORVEX upper missing") << u"m{ller"_s << "KORVEX" << -1 << u"MäLLER"_s;
        QTest::newRow("KORVEX upper true") << u"m{ller"_s << "KORVEX" << 1 << u"MäLLER"_s;
        QTest::newRow("KORVEX all letters") << u"{|}~[\\]õ"_s << "KORVEX" << 0 << u"äöüßÄÖÜ§"_s;
        QTest::newRow("KORVEXSZ keeps bar and backslash") << u"{|}~[\\]õ"_s << "KORVEXSZ" << 0
                                                         << u"ä|üßÄ\\Ü§"_s;
        // Upper-cased first, Müßig is MÜßIG; Ü then expands to UE and ß to SS.
        QTest::newRow("KORVEXSUCHE upper") << u"Müßig"_s << "KORVEXSUCHE" << -1 << u"MUESSIG"_s;
        // Lower umlauts pass unchanged, while ß and Ä still expand.
        QTest::newRow("KORVEXSUCHE lower untouched") << u"Müßig Ä"_s << "KORVEXSUCHE" << 0 << u"MüSSig AE"_s;
        // Capital Ä's escape is expected with an upper-case C, the other escapes with lower-case
        // hex.
        QTest::newRow("RTF keeps escape case") << u"äöüßÄÖÜ"_s << "RTF" << 0
                                               << u"\\'e4\\'f6\\'fc\\'df\\'C4\\'d6\\'dc"_s;
        QTest::newRow("RTF upper first") << u"ä"_s << "RTF" << -1 << u"\\'C4"_s;
        QTest::newRow("unknown mode upper-cases") << u"größe"_s << "other" << -1 << u"GRÖßE"_s;
        QTest::newRow("unknown mode as is") << u"größe"_s << "other" << 0 << u"größe"_s;
        QTest::newRow("mode is case-sensitive") << u"m{"_s << "korvex" << 0 << u"m{"_s;
        QTest::newRow("empty text") << QString() << "KORVEX" << -1 << QString();
        QTest::newRow("astral letter upper-cased") << u"\U00010428"_s << "other" << -1 << u"\U00010400"_s;
    }
    void convert()
    {
        QFETCH(QString, text);
        QFETCH(QString, mode);
        QFETCH(int, upper);
        QFETCH(QString, expected);
        // -1 becomes an empty optional and 1 becomes true; any other value reads as false.
        const std::optional<bool> upperCase = upper < 0 ? std::nullopt : std::optional<bool>(upper == 1);
        QCOMPARE(ConvertText(text, mode, upperCase), expected);
    }

    // The replacement step counts positions in a byte; longer texts are refused, also
    // when an expanding replacement is what pushes them past the limit.
    void overflow_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("mode");

        QTest::newRow("input too long") << QString(256, u'a') << "KORVEX";
        // 200 characters fit, but each ß turning into SS makes 400.
        QTest::newRow("grown too long") << QString(200, u'ß') << "KORVEXSUCHE";
    }
    void overflow()
    {
        QFETCH(QString, text);
        QFETCH(QString, mode);
        QVERIFY_THROWS_EXCEPTION(KorvexError, ConvertText(text, mode));
    }

    void unknownModeNeverOverflows()
    {
        // With no replacement to count, 300 characters are only upper-cased.
        QCOMPARE(ConvertText(QString(300, u'a'), QStringLiteral("other")), QString(300, u'A'));
    }
};

QTEST_APPLESS_MAIN(ConvertTextTest)
#include "tst_converttext.moc"
