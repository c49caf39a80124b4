/*
 * Feeds command lines to korvexd::parseXecute and checks both the accepted and the refused forms.
 * An accepted line must give the expected XecuteCommand kind and its values, unquoted and in
 * order. Near misses must make the parse end with the CommandSyntax error number, as read through
 * errorNumber. These include a change of case, a blank, an appended command, a wrong argument
 * count, or an expression where a literal belongs.
 */
#include "service/XecuteCommand.h"

#include "ServiceFixture.h"

#include <QtTest>

using namespace Qt::Literals::StringLiterals;
using korvexd::XecuteCommand;
using Kind = korvexd::XecuteCommand::Kind;

// Registers Kind with Qt's meta-type system so that QTest can hold it in a data column and QFETCH
// can read it back.
Q_DECLARE_METATYPE(korvexd::XecuteCommand::Kind)

// The exact command lines the client sends are accepted and split into their values;
// everything else, however close, is refused before anything runs.
class TestXecuteCommand final : public QObject {
    Q_OBJECT

private slots:
    void acceptsClientLines_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QStringList>("values");

        // Session values come back as company, branch and user code, with the quotes around the
        // code removed.
        QTest::newRow("session") << u"S FIRMA=1,FIL=0,PERSONAL=\"DEM\""_s << Kind::SetSession
                                 << QStringList{u"1"_s, u"0"_s, u"DEM"_s};
        QTest::newRow("session, umlaut code") << u"S FIRMA=12,FIL=3,PERSONAL=\"MÜL\""_s << Kind::SetSession
                                              << QStringList{u"12"_s, u"3"_s, u"MÜL"_s};
        // An empty quoted code still yields a third value, an empty string, so the list keeps its
        // length of three.
        QTest::newRow("session, empty code") << u"S FIRMA=1,FIL=0,PERSONAL=\"\""_s << Kind::SetSession
                                             << QStringList{u"1"_s, u"0"_s, QString()};
        // The client doubles a quote inside the user code, as inside every quoted value.
        QTest::newRow("session, doubled quote in code") << u"S FIRMA=1,FIL=0,PERSONAL=\"DE\"\"M\""_s
                                                        << Kind::SetSession
                                                        << QStringList{u"1"_s, u"0"_s, u"DE\"M"_s};
        // Lines without arguments yield an empty value list, so only the kind tells them apart.
        QTest::newRow("xtt") << u"D ^%XTT"_s << Kind::ClearScreen << QStringList{};
        // The heading line is matched as a whole: its global, delimiter and piece number are
        // fixed, so it carries no values.
        QTest::newRow("heading") << u"S P0=$P(^FA(0),\"`\",2) W P0"_s << Kind::Heading << QStringList{};
        // GETARF takes exactly seven quoted arguments, and each comes back without its quotes.
        QTest::newRow("article first")
            << u"D GETARF^KXCLSU(\"GIESS\",\"10\",\"1002\",\"70001\",\"10\",\"J\",\"\")"_s << Kind::ArticleFirst
            << QStringList{u"GIESS"_s, u"10"_s, u"1002"_s, u"70001"_s, u"10"_s, u"J"_s, QString()};
        QTest::newRow("article first, doubled quote")
            << u"D GETARF^KXCLSU(\"A\"\"B\",\"\",\"\",\"\",\"\",\"\",\"\")"_s << Kind::ArticleFirst
            << QStringList{u"A\"B"_s, QString(), QString(), QString(), QString(), QString(), QString()};
        QTest::newRow("article first, all empty") << u"D GETARF^KXCLSU(\"\",\"\",\"\",\"\",\"\",\"\",\"\")"_s
                                                  << Kind::ArticleFirst << QStringList(7, QString());
        QTest::newRow("article next") << u"D GETARN^KXCLSU"_s << Kind::ArticleNext << QStringList{};
        // These three routines are accepted only with a lowercase d, while XTT, GETARF, GETARN and
        // the session set need uppercase, as the refusal rows for the swapped cases show.
        QTest::newRow("main groups") << u"d HGRP^KXCLSU"_s << Kind::MainGroups << QStringList{};
        QTest::newRow("subgroups") << u"d UGRP^KXCLSU(10)"_s << Kind::SubGroups << QStringList{u"10"_s};
        QTest::newRow("departments") << u"d ABTNR^KXCLSU"_s << Kind::Departments << QStringList{};
        // Only the unquoted digits in the subscript after "L" vary, and they become the single
        // value.
        QTest::newRow("supplier name")
            << u"S P0=$$ASCIANSI^%UML($P($G(^B(FIRMA,\"L\",4711,1)),%,2)) W:$F($ZV,\"MSM\") P0"_s
            << Kind::SupplierName << QStringList{u"4711"_s};
    }

    void acceptsClientLines()
    {
        QFETCH(QString, line);
        QFETCH(Kind, kind);
        QFETCH(QStringList, values);
        // Both the kind and the full value list are compared, so an extra, missing or reordered
        // value fails the row.
        const XecuteCommand command = korvexd::parseXecute(line);
        QCOMPARE(command.kind, kind);
        QCOMPARE(command.values, values);
    }

    void refusesEverythingElse_data()
    {
        QTest::addColumn<QString>("line");
        // %1 marks the supplier number; the rows below fill in a quoted number, an expression,
        // text that closes the call early, nothing, and digits with a blank, and all of them must
        // be refused.
        const QString supplier = u"S P0=$$ASCIANSI^%UML($P($G(^B(FIRMA,\"L\",%1,1)),%,2)) W:$F($ZV,\"MSM\") P0"_s;
        QTest::newRow("empty") << QString();
        QTest::newRow("blank") << u" "_s;
        // The parser matches the whole line exactly: nothing may follow, precede or trail the
        // accepted text, not even a blank, a comment or a line feed.
        QTest::newRow("kill after xtt") << u"D ^%XTT K ^FA"_s;
        QTest::newRow("comment after xtt") << u"D ^%XTT ;x"_s;
        QTest::newRow("trailing blank") << u"D ^%XTT "_s;
        QTest::newRow("leading blank") << u" D ^%XTT"_s;
        QTest::newRow("trailing line feed") << u"D ^%XTT\n"_s;
        QTest::newRow("two lines") << u"D ^%XTT\nK ^FA"_s;
        // Case is part of the match, so each routine is accepted only with the one command letter
        // case shown in the accepted rows.
        QTest::newRow("lowercase xtt") << u"d ^%XTT"_s;
        QTest::newRow("uppercase hgrp") << u"D HGRP^KXCLSU"_s;
        QTest::newRow("lowercase getarn") << u"d GETARN^KXCLSU"_s;
        QTest::newRow("lowercase set") << u"s FIRMA=1,FIL=0,PERSONAL=\"DEM\""_s;
        QTest::newRow("other routine") << u"D ^%SS"_s;
        QTest::newRow("host call") << u"S X=$ZF(-1,\"rm -rf /\")"_s;
        QTest::newRow("xecute") << u"X \"K ^FA\""_s;
        QTest::newRow("session, extra command") << u"S FIRMA=1,FIL=0,PERSONAL=\"DEM\" K ^FA"_s;
        QTest::newRow("session, extra variable") << u"S FIRMA=1,FIL=0,PERSONAL=\"DEM\",X=$ZF(-1,\"ls\")"_s;
        // A single quote inside a value, not doubled, ends the string early and leaves stray text
        // behind it.
        QTest::newRow("session, lone quote in code") << u"S FIRMA=1,FIL=0,PERSONAL=\"DE\"M\""_s;
        // A further assignment after the closed code is refused, even when its value is an empty
        // string.
        QTest::newRow("session, quote breaks out")
            << u"S FIRMA=1,FIL=0,PERSONAL=\"DEM\",X=\"\""_s;
        QTest::newRow("session, expression company") << u"S FIRMA=$ZF(-1),FIL=0,PERSONAL=\"DEM\""_s;
        // Company and branch must be plain unsigned digits; a minus sign or a function call is
        // refused.
        QTest::newRow("session, signed company") << u"S FIRMA=-1,FIL=0,PERSONAL=\"DEM\""_s;
        QTest::newRow("heading, other global") << u"S P0=$P(^B(0),\"`\",2) W P0"_s;
        QTest::newRow("heading, other piece") << u"S P0=$P(^FA(0),\"`\",3) W P0"_s;
        // The argument count must be exactly seven; six and eight are both refused.
        QTest::newRow("article, six values") << u"D GETARF^KXCLSU(\"\",\"\",\"\",\"\",\"\",\"\")"_s;
        QTest::newRow("article, eight values") << u"D GETARF^KXCLSU(\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\")"_s;
        QTest::newRow("article, lone quote") << u"D GETARF^KXCLSU(\"A\"B\",\"\",\"\",\"\",\"\",\"\",\"\")"_s;
        QTest::newRow("article, breaks out of the string")
            << u"D GETARF^KXCLSU(\"\"),$ZF(-1,\"ls\"),(\"\",\"\",\"\",\"\",\"\",\"\")"_s;
        QTest::newRow("article, unquoted value") << u"D GETARF^KXCLSU(X,\"\",\"\",\"\",\"\",\"\",\"\")"_s;
        QTest::newRow("article, control character") << u"D GETARF^KXCLSU(\"\t\",\"\",\"\",\"\",\"\",\"\",\"\")"_s;
        QTest::newRow("article, command after") << u"D GETARF^KXCLSU(\"\",\"\",\"\",\"\",\"\",\"\",\"\") K ^A"_s;
        QTest::newRow("article next with arguments") << u"D GETARN^KXCLSU(1)"_s;
        // UGRP takes one unquoted digit string; quoted, variable, expression and empty arguments
        // are refused.
        QTest::newRow("subgroups, quoted code") << u"d UGRP^KXCLSU(\"10\")"_s;
        QTest::newRow("subgroups, variable") << u"d UGRP^KXCLSU(X)"_s;
        QTest::newRow("subgroups, expression") << u"d UGRP^KXCLSU(1+$ZF(-1))"_s;
        QTest::newRow("subgroups, empty") << u"d UGRP^KXCLSU()"_s;
        QTest::newRow("supplier, quoted number") << supplier.arg(u"\"4711\""_s);
        QTest::newRow("supplier, expression") << supplier.arg(u"$ZF(-1,\"ls\")"_s);
        QTest::newRow("supplier, breaks out") << supplier.arg(u"1,1)) K ^B S X=(("_s);
        QTest::newRow("supplier, empty number") << supplier.arg(QString());
        QTest::newRow("supplier, blank in number") << supplier.arg(u"47 11"_s);
        QTest::newRow("supplier, command after") << supplier.arg(u"4711"_s) + u" K ^B"_s;
        // The line is otherwise well formed, so its refusal shows that a bound on length applies
        // at or below a first value of 5000 characters.
        QTest::newRow("very long") << u"D GETARF^KXCLSU(\"%1\",\"\",\"\",\"\",\"\",\"\",\"\")"_s.arg(QString(5000, u'A'));
    }

    void refusesEverythingElse()
    {
        QFETCH(QString, line);
        // Every refused line must end with CommandSyntax as errorNumber reports it; any other
        // result fails the row.
        QCOMPARE(korvexd::test::errorNumber([&] { korvexd::parseXecute(line); }), int(korvexd::CommandSyntax));
    }
};

// Runs without any application object, since only parsing is exercised.
QTEST_APPLESS_MAIN(TestXecuteCommand)
#include "tst_xecutecommand.moc"
