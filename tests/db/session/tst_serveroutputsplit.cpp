/*
 * Table tests for SplitServerOutput, which cuts server output at a one-character delimiter into a
 * list that starts at index 1 and returns the number of fields. The list is resized to an upper
 * bound that is a multiple of ten, and every slot past the count is emptied, so stale entries from
 * an earlier use never survive.
 */
#include "db/session/ServerOutputSplit.h"

#include <QTest>

using namespace korvex;
using namespace Qt::Literals::StringLiterals;

class ServerOutputSplitTest : public QObject {
    Q_OBJECT

private slots:
    void split_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("delimiter");
        QTest::addColumn<QStringList>("expected"); // the stored fields, from index 1
        QTest::addColumn<int>("upperBound");

        QTest::newRow("empty field kept, trailing delimiter adds none")
            << u"a|b||c|"_s << u"|"_s << QStringList{u"a"_s, u"b"_s, u""_s, u"c"_s} << 10;
        QTest::newRow("empty output") << u""_s << u"|"_s << QStringList{} << 10;
        QTest::newRow("no delimiter in output") << u"abc"_s << u"|"_s << QStringList{u"abc"_s} << 10;
        QTest::newRow("leading delimiter gives an empty first field")
            << u"|a"_s << u"|"_s << QStringList{u""_s, u"a"_s} << 10;
        QTest::newRow("only a delimiter") << u"|"_s << u"|"_s << QStringList{u""_s} << 10;
        // Only a delimiter of exactly one character is matched; with two characters, or with none,
        // the whole output stays one field.
        QTest::newRow("two-character delimiter never matches")
            << u"a||b"_s << u"||"_s << QStringList{u"a||b"_s} << 10;
        QTest::newRow("empty delimiter never matches") << u"a|b"_s << u""_s << QStringList{u"a|b"_s} << 10;
        // Character 255 is a single character, so it serves as a delimiter like any other.
        QTest::newRow("character 255 between entries")
            << u"1`A\u00ff2`B"_s << u"\u00ff"_s << QStringList{u"1`A"_s, u"2`B"_s} << 10;
        QTest::newRow("ten fields fit the first bound")
            << u"1|2|3|4|5|6|7|8|9|10"_s << u"|"_s
            << QStringList{u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"6"_s, u"7"_s, u"8"_s, u"9"_s, u"10"_s} << 10;
        // Eleven fields no longer fit the bound of 10, so it grows to the next multiple of ten.
        QTest::newRow("eleven fields grow the bound to 20")
            << u"1|2|3|4|5|6|7|8|9|10|11"_s << u"|"_s
            << QStringList{u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"6"_s, u"7"_s, u"8"_s, u"9"_s, u"10"_s, u"11"_s}
            << 20;
    }
    void split()
    {
        QFETCH(QString, output);
        QFETCH(QString, delimiter);
        QFETCH(QStringList, expected);
        QFETCH(int, upperBound);

        // The list is prefilled with stale entries to show that they are overwritten or emptied,
        // never kept.
        QStringList fields{u"stale"_s, u"stale"_s};
        const int count = SplitServerOutput(output, delimiter, fields);
        QCOMPARE(count, expected.size());
        // Index 0 is not a field, so size minus one is the bound.
        QCOMPARE(fields.size() - 1, upperBound);
        QCOMPARE(fields.mid(1, count), expected);
        // Every slot after the last field, up to the bound, must be empty.
        for (int i = count + 1; i < fields.size(); ++i)
            QVERIFY2(fields.at(i).isEmpty(), "fields past the count are empty");
    }

    void boundGrowsInStepsOfTen()
    {
        QStringList parts;
        for (int i = 1; i <= 35; ++i)
            parts.append(QString::number(i));
        QStringList fields;
        QCOMPARE(SplitServerOutput(parts.join(u'|'), u"|"_s, fields), 35);
        // 35 fields round up to a bound of 40, one step of ten above 30.
        QCOMPARE(fields.size() - 1, 40);
        QCOMPARE(fields.at(1), u"1"_s);
        QCOMPARE(fields.at(35), u"35"_s);
    }
};

QTEST_APPLESS_MAIN(ServerOutputSplitTest)
#include "tst_serveroutputsplit.moc"
