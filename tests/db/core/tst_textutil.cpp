/*
 * Table-driven tests for the text helpers: FieldOf picks a delimited field, and ReplaceText and
 * ScrambleText rewrite texts of up to 255 characters and throw KorvexError beyond that. IsDigits
 * accepts ASCII digits only, and SelectAllText is driven through a fake text box that records
 * selection and focus calls.
 */
#include "db/core/KorvexError.h"
#include "db/core/TextUtil.h"
#include "fakes/FakeTextBox.h"

#include <QTest>

using namespace korvex;

class TextUtilTest : public QObject {
    Q_OBJECT

private slots:
    void fieldOf_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("delimiter");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("fallback");
        QTest::addColumn<QString>("expected");

        // Fields count from 1; an empty field, a field past the end or an index below 1 gives the
        // fallback.
        QTest::newRow("middle field") << "a|b|c" << "|" << 2 << "" << "b";
        QTest::newRow("last field") << "a|b|c" << "|" << 3 << "" << "c";
        QTest::newRow("empty field gives default") << "a||c" << "|" << 2 << "x" << "x";
        QTest::newRow("equals sign") << "login=Shop2" << "=" << 2 << "" << "Shop2";
        QTest::newRow("no delimiter, field 1") << "abc" << "|" << 1 << "" << "abc";
        QTest::newRow("beyond last field") << "abc" << "|" << 2 << "d" << "d";
        // An empty text gives an empty result, even with a fallback.
        QTest::newRow("empty text ignores default") << "" << "|" << 1 << "d" << "";
        QTest::newRow("index 0") << "a|b" << "|" << 0 << "d" << "d";
        QTest::newRow("negative index") << "a|b" << "|" << -1 << "d" << "d";
        QTest::newRow("trailing delimiter") << "a|b|" << "|" << 3 << "d" << "d";
        QTest::newRow("leading delimiter") << "|b" << "|" << 1 << "d" << "d";
        // Only a lower-case x splits, so the fields are aXb and c.
        QTest::newRow("case-sensitive") << "aXbxc" << "x" << 2 << "" << "c";
        // The rows expect a two-character delimiter to split nothing: field 1 is the whole text
        // and field 2 is the fallback.
        QTest::newRow("two-char delimiter never matches") << "a||b" << "||" << 1 << "" << "a||b";
        QTest::newRow("two-char delimiter, field 2") << "a||b" << "||" << 2 << "d" << "d";
        QTest::newRow("line feed") << QStringLiteral("x\ny\n") << QStringLiteral("\n") << 2 << "" << "y";
        QTest::newRow("code 255 list") << QStringLiteral("a\u00ffb") << QStringLiteral("\u00ff") << 2 << ""
                                       << "b";
    }
    void fieldOf()
    {
        QFETCH(QString, text);
        QFETCH(QString, delimiter);
        QFETCH(int, index);
        QFETCH(QString, fallback);
        QFETCH(QString, expected);
        QCOMPARE(FieldOf(text, delimiter, index, fallback), expected);
    }

    void replaceText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("find");
        QTest::addColumn<QString>("replacement");
        QTest::addColumn<int>("whole"); // -1 missing, 0 false, 1 true
        QTest::addColumn<QString>("expected");

        // Matching runs left to right and skips what it replaced: aa becomes b, and the single a
        // left is too short for another match.
        QTest::newRow("whole strings, no re-read") << "aaa" << "aa" << "b" << 1 << "ba";
        // Without whole strings only the first character of find and of replacement is used, so
        // each a becomes b.
        QTest::newRow("first char only when missing") << "aaa" << "aa" << "bc" << -1 << "bbb";
        QTest::newRow("first char only when false") << "a-b-c" << "-x" << ";y" << 0 << "a;b;c";
        // The a's a replacement inserts are not searched again, so each original a doubles once.
        QTest::newRow("longer replacement not re-read") << "aXa" << "a" << "aa" << 1 << "aaXaa";
        QTest::newRow("empty replacement deletes") << "a-b" << "-" << "" << 0 << "ab";
        QTest::newRow("empty find leaves text") << "abc" << "" << "x" << 1 << "abc";
        QTest::newRow("partial match at end") << "xab" << "abc" << "Z" << 1 << "xab";
        QTest::newRow("case-sensitive") << "Aa" << "a" << "b" << 0 << "Ab";
        QTest::newRow("empty text") << "" << "a" << "b" << 1 << "";
        // 255 characters is the longest text accepted; one more throws, as replaceTextOverflow
        // checks.
        QTest::newRow("255 characters pass") << QString(255, u'a') << "a" << "b" << 0 << QString(255, u'b');
    }
    void replaceText()
    {
        QFETCH(QString, text);
        QFETCH(QString, find);
        QFETCH(QString, replacement);
        QFETCH(int, whole);
        QFETCH(QString, expected);
        const std::optional<bool> wholeStrings = whole < 0 ? std::nullopt : std::optional<bool>(whole == 1);
        QCOMPARE(ReplaceText(text, find, replacement, wholeStrings), expected);
    }

    void replaceTextOverflow()
    {
        try {
            ReplaceText(QString(256, u'a'), QStringLiteral("a"), QStringLiteral("b"));
            QFAIL("no overflow");
        } catch (const KorvexError& e) {
            // The error must carry the Overflow number, not just be a KorvexError.
            QCOMPARE(e.number(), int(KorvexError::Overflow));
        }
    }

    void scrambleText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("scrambled");

        QTest::newRow("empty") << "" << "";
        QTest::newRow("ascii") << "abc0" << "ba`3";
        QTest::newRow("umlaut") << QStringLiteral("ä") << QStringLiteral("\u00e7");
        QTest::newRow("surrogate pair") << QStringLiteral("\U0001F600")
                                        << QStringView(u"\xD83E\xDE03").toString();
        QTest::newRow("255 characters") << QString(255, u'a') << QString(255, u'b');
    }
    void scrambleText()
    {
        QFETCH(QString, text);
        QFETCH(QString, scrambled);
        QCOMPARE(ScrambleText(text), scrambled);
        // Scrambling twice must give back the original text.
        QCOMPARE(ScrambleText(scrambled), text);
    }

    void scrambleTextOverflow()
    {
        // ScrambleText has the same 256-character limit as ReplaceText.
        QVERIFY_THROWS_EXCEPTION(KorvexError, ScrambleText(QString(256, u'a')));
    }

    void isDigits_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("digits");

        QTest::newRow("one digit") << "7" << true;
        QTest::newRow("leading zeros, long") << "000123456789012" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("sign") << "-12" << false;
        QTest::newRow("blank") << "12 " << false;
        QTest::newRow("letter") << "12a" << false;
        // Digits from other scripts do not count, only 0 to 9.
        QTest::newRow("arabic-indic digit") << QString(QChar(0x0663)) << false;
        QTest::newRow("fullwidth digit") << QString(QChar(0xFF11)) << false;
    }
    void isDigits()
    {
        QFETCH(QString, text);
        QFETCH(bool, digits);
        QCOMPARE(IsDigits(text), digits);
    }

    void selectAllText_data()
    {
        QTest::addColumn<bool>("keepFocus");
        QTest::addColumn<bool>("focusable");
        QTest::addColumn<int>("focusCount");

        QTest::newRow("takes focus") << false << true << 1;
        QTest::newRow("keeps focus") << true << true << 0;
        // A box that refuses focus still gets its selection, and no focus is counted.
        QTest::newRow("focus refused is ignored") << false << false << 0;
    }
    void selectAllText()
    {
        QFETCH(bool, keepFocus);
        QFETCH(bool, focusable);
        QFETCH(int, focusCount);

        test::FakeTextBox box(QStringLiteral("Müller"));
        box.focusable = focusable;
        SelectAllText(box, keepFocus);
        QCOMPARE(box.selectionStart, 0);
        // Müller is six UTF-16 units, so the selection covers the whole text.
        QCOMPARE(box.selectionLength, 6);
        QCOMPARE(box.focusCount, focusCount);
    }
};

QTEST_APPLESS_MAIN(TextUtilTest)
#include "tst_textutil.moc"
