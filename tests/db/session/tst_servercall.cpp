/*
 * Tests how ServerCall and ServerCallSplit run one command on the server through the session
 * harness. Each call opens a KX.Windows object, executes the command, closes the object and gives
 * the access back, so the depth returns to zero and the lock timer runs again. Further cases check
 * the error box shown when the server reports an error, that an error while closing stays silent,
 * that a server object is closed only once, and that an unreachable server ends the program
 * instead of hanging.
 */
#include "fakes/SessionHarness.h"

#include <QTest>

using namespace korvex;
using namespace korvex::test;
using namespace Qt::Literals::StringLiterals;

class ServerCallTest : public QObject {
    Q_OBJECT

private slots:
    void serverCallReturnsTheWrittenText()
    {
        SessionHarness h;
        h.db.xecute.insert(u"W $ZV"_s, u"korvexd"_s);
        QCOMPARE(h.api.ServerCall(u"W $ZV"_s), u"korvexd"_s);
        // The first five log lines belong to the connect and session set-up of the first access,
        // so mid(5) keeps only the call's own object: created, executed, closed.
        QCOMPARE(h.db.log.mid(5), (QStringList{u"new KX.Windows"_s, u"call KX.Windows.Xecute(W $ZV)"_s,
                                               u"close KX.Windows"_s}));
        QCOMPARE(h.session.AccessDepth, 0);
        // Ending the outermost access switches the lock timer back on, so it must be on again
        // after the call.
        QVERIFY(h.server.lockTimerEnabled);
        QCOMPARE(h.db.openHandles, 0);
        QCOMPARE(h.trace.entries(u"cacheapi.ServerCall"_s), (QStringList{u"Start;;0"_s, u"Ende;;0"_s}));
    }

    void serverCallSplitThroughTheServer()
    {
        SessionHarness h;
        h.db.xecute.insert(u"d HGRP^KXCLSU"_s, u"a|b||c|"_s);
        QStringList fields;
        // The return value is the field count: the empty field between the two delimiters is kept,
        // and the trailing delimiter adds none, giving four.
        QCOMPARE(h.api.ServerCallSplit(u"d HGRP^KXCLSU"_s, u"|"_s, fields), 4);
        QCOMPARE(fields.mid(1, 4), (QStringList{u"a"_s, u"b"_s, u""_s, u"c"_s}));
        // Index 0 is not a field, so size minus one is the upper bound; four fields fit the first
        // bound of 10.
        QCOMPARE(fields.size() - 1, 10);
        QCOMPARE(h.trace.entries(u"cacheapi.ServerCallSplit"_s), (QStringList{u"Start;;0"_s, u"Ende;;0"_s}));
    }

    // A server error: the box with the operation text, the trace line, nothing returned,
    // the access given back and the server object closed.
    void serverErrorShowsTheBox_data()
    {
        QTest::addColumn<bool>("split");
        QTest::addColumn<QString>("operation");
        QTest::newRow("ServerCall") << false
                                    << u"cacheapi.dbcall Ungültige Anfrage! Kein Ergebnis gefunden\r\n\r\n"
                                       u"DBCall Aufruf von KX.Windwos Xecute W X"_s;
        QTest::newRow("ServerCallSplit") << true
                                         << u"cacheapi.dbcalld Ungültige Anfrage! Kein Ergebnis gefunden\r\n\r\n"
                                            u"DBCallD Aufruf von KX.Windwos Xecute W X"_s;
    }
    void serverErrorShowsTheBox()
    {
        QFETCH(bool, split);
        QFETCH(QString, operation);
        SessionHarness h;
        // The Xecute of "W X" fails with error number 8; both calls catch it, show the box and
        // return an empty result instead of throwing.
        h.db.failWhen(u"call KX.Windows.Xecute(W X)"_s, KorvexError(8, u"<UNDEFINED> X"_s));
        if (split) {
            QStringList fields;
            // On a server error the split reports zero fields.
            QCOMPARE(h.api.ServerCallSplit(u"W X"_s, u"|"_s, fields), 0);
        } else {
            QCOMPARE(h.api.ServerCall(u"W X"_s), u""_s);
        }

        QCOMPARE(h.messages.shown.size(), 1);
        const FakeMessageBox::Shown box = h.messages.shown.first();
        // The box text is "Vorgang: " with the operation text, then the error number and the
        // server's description, each block ended by a blank CRLF line.
        QCOMPARE(box.text, u"Vorgang: "_s + operation + u".\r\n\r\nFehler: 8\r\n<UNDEFINED> X\r\n\r\n"_s);
        QCOMPARE(box.title, u"Caché Zugriffsfehler"_s);
        QCOMPARE(box.buttons, MsgButtons::Ok);
        QCOMPARE(box.icon, MsgIcon::Exclamation);
        QCOMPARE(h.trace.entries(u"cacheapi.CacheFehlermeldung"_s),
                 (QStringList{u"Start;;0"_s, u"Fehler #8 <UNDEFINED> X;;0"_s, u"Ende;;0"_s}));
        QCOMPARE(h.session.AccessDepth, 0);
        QVERIFY(h.server.lockTimerEnabled);
        QCOMPARE(h.db.openHandles, 0);
        // Even after the error the server object is closed, and that close is the last database
        // action.
        QCOMPARE(h.db.log.last(), u"close KX.Windows"_s);
    }

    void closeErrorsAreNeverShown()
    {
        SessionHarness h;
        // The close fails with ConnectionLost, yet the text already written by Xecute is still
        // returned and no box appears.
        h.db.failWhen(u"close KX.Windows"_s, KorvexError(KorvexError::ConnectionLost, u"Verbindung verloren"_s));
        h.db.xecute.insert(u"W 1"_s, u"1"_s);
        QCOMPARE(h.api.ServerCall(u"W 1"_s), u"1"_s);
        QVERIFY(h.messages.shown.isEmpty());
    }

    void aServerObjectIsClosedOnceWhenDropped()
    {
        SessionHarness h;
        h.api.BeginDbAccess(false, false);
        std::unique_ptr<DbObject> object = h.api.factory().newObject(u"Filter.Auswahl"_s);
        // Dropping the pointer without an explicit close still closes the object on the server.
        object.reset();
        QCOMPARE(h.db.lines(u"close Filter.Auswahl"_s).size(), 1);
        object = h.api.factory().newObject(u"Filter.Auswahl"_s);
        object->close();
        object.reset(); // nothing left to close
        // Two closes in all: the explicit close marks the object, so its later destruction adds no
        // third one.
        QCOMPARE(h.db.lines(u"close Filter.Auswahl"_s).size(), 2);
        QCOMPARE(h.db.openHandles, 0);
    }

    // A dead connection: the error reaches the box once, the pointer is back and the
    // next access may connect again.
    void unreachableAfterTheRetriesEndsInsteadOfHanging()
    {
        SessionHarness h;
        h.db.reachable = false;
        // With the server down, the access inside ServerCall runs the full retry series; the two
        // shown messages are its two unreachable notices, and the depth is back at zero although
        // ProgramEnded leaves the call.
        QVERIFY_THROWS_EXCEPTION(ProgramEnded, h.api.ServerCall(u"W 1"_s));
        QCOMPARE(h.messages.shown.size(), 2);
        QCOMPARE(h.session.AccessDepth, 0);
    }
};

QTEST_GUILESS_MAIN(ServerCallTest)
#include "tst_servercall.moc"
