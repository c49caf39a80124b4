// The wire format on byte arrays: frames, requests, answers and values.
#include "protocol/Answer.h"
#include "protocol/CborBody.h"
#include "protocol/Frame.h"
#include "protocol/Protocol.h"
#include "protocol/Request.h"
#include "protocol/WireValue.h"

#include <QCborArray>
#include <QCborMap>
#include <QRandomGenerator>
#include <QtEndian>
#include <QtTest>

using namespace korvex::protocol;

namespace {

// Builds the 4-byte big-endian length prefix of a frame without any body, so tests can announce
// lengths freely; header(5) gives the bytes 00 00 00 05.
QByteArray header(quint32 length)
{
    // Leaving the bytes uninitialized is fine because qToBigEndian writes all four of them.
    QByteArray h(4, Qt::Uninitialized);
    qToBigEndian(length, h.data());
    return h;
}

// Gives the bytes Qt's own CBOR encoder makes of a map; the tests use them as reference bodies and
// to build bad ones.
QByteArray cbor(const QCborMap& map)
{
    return map.toCborValue().toCbor();
}

// A map holding only the "op" entry, as the base for requests that lack the keys their operation
// needs.
QCborMap requestMap(const char* op)
{
    return QCborMap{{QStringLiteral("op"), QString::fromLatin1(op)}};
}

// Texts the client relies on: the list separator (code 255), the 8-bit letters, and
// characters beyond them.
const QString separator255 = QString(QChar(0xFF));
// Mixes 8-bit letters, the code-255 separator, a backtick and a bar, so any lossy or Latin-1-only
// conversion on the way would change it.
const QString germanText = QStringLiteral("Größe: äöü ÄÖÜ ß õ") + separator255 + QStringLiteral("Zweiter`Teil|x");
// Holds characters outside Latin-1; the last one lies outside the BMP, so it is a surrogate pair
// in QString and takes four bytes in UTF-8.
const QString beyondLatin1 = QStringLiteral("€ \u2603 \U0001F600");

} // namespace

// These declarations let QTest::addColumn and QFETCH carry the protocol types in the data tables
// below.
Q_DECLARE_METATYPE(korvex::protocol::Request)
Q_DECLARE_METATYPE(korvex::protocol::Answer)
Q_DECLARE_METATYPE(korvex::protocol::RequestDecodeError::Kind)

class TestProtocol final : public QObject {
    Q_OBJECT

private slots:
    // Each slot ending in _data fills a table; QtTest then runs the slot of the same name once for
    // every row.
    void frameRoundTripInAnyPieces_data();
    void frameRoundTripInAnyPieces();
    void frameReaderStates_data();
    void frameReaderStates();
    void hugeHeaderIsRejectedBeforeBody();

    void requestRoundTrip_data();
    void requestRoundTrip();
    void valuesTravelUnchanged_data();
    void valuesTravelUnchanged();
    void valuesThatCannotTravel_data();
    void valuesThatCannotTravel();
    void bytesAreQtCbor_data();
    void bytesAreQtCbor();
    void flatReadAgreesWithQtCbor();
    void badRequestBodies_data();
    void badRequestBodies();

    void answerRoundTrip_data();
    void answerRoundTrip();
    void badAnswerBodies_data();
    void badAnswerBodies();
};

// The piece sizes are one byte, three bytes (so a header is split across appends), and more than
// the whole stream.
void TestProtocol::frameRoundTripInAnyPieces_data()
{
    QTest::addColumn<int>("pieceSize");
    QTest::newRow("byte by byte") << 1;
    QTest::newRow("3 bytes") << 3;
    QTest::newRow("all at once") << 100000;
}

// Concatenates several frames into one stream, feeds it to the reader piece by piece and checks
// that the same bodies come out in order.
void TestProtocol::frameRoundTripInAnyPieces()
{
    QFETCH(int, pieceSize);
    // The bodies include an empty one, a long one, and one with a NUL and a 0xFF byte, which shows
    // the reader treats body bytes as opaque.
    const QList<QByteArray> bodies{QByteArray("first"), QByteArray(), QByteArray(3000, 'x'), QByteArray("\0\xff", 2)};
    QByteArray stream;
    for (const QByteArray& body : bodies)
        stream += encodeFrame(body);

    FrameReader reader(MaxRequestBody);
    QList<QByteArray> received;
    for (qsizetype at = 0; at < stream.size(); at += pieceSize) {
        reader.append(stream.mid(at, pieceSize));
        QByteArray body;
        // A single append can complete several frames (the whole stream at once completes four),
        // so next() is called until it stops returning Frame.
        while (reader.next(&body) == FrameReader::Result::Frame)
            received.append(body);
    }
    QCOMPARE(received, bodies);
    // After the last frame is taken, no byte may be left over in the reader.
    QCOMPARE(reader.buffered(), 0);
}

// Each row is given to a fresh reader with a limit of 100 bytes in a single append, and the row
// names the one result expected.
void TestProtocol::frameReaderStates_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("result");
    const int needMore = int(FrameReader::Result::NeedMore);
    const int frame = int(FrameReader::Result::Frame);
    const int oversized = int(FrameReader::Result::Oversized);
    QTest::newRow("nothing") << QByteArray() << needMore;
    QTest::newRow("half a header") << QByteArray("\0\0", 2) << needMore;
    // The header announces 5 bytes but only 4 follow, so the reader must wait rather than hand out
    // a short body.
    QTest::newRow("body short by one") << header(5) + "abcd" << needMore;
    // A zero-length frame is complete as soon as its four header bytes have arrived.
    QTest::newRow("empty body") << header(0) << frame;
    // The limit is inclusive: a body of exactly 100 bytes is still accepted.
    QTest::newRow("exactly the limit") << header(100) + QByteArray(100, 'a') << frame;
    // 101 is rejected from the header alone, before any body byte has arrived.
    QTest::newRow("one past the limit") << header(101) << oversized;
    // The first four bytes, "GET ", read as a length of 0x47455420 (about 1.2 billion), far above
    // 100, so a stray HTTP request is refused at once.
    QTest::newRow("garbage header") << QByteArray("GET / HTTP/1.1\r\n") << oversized;
}

void TestProtocol::frameReaderStates()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, result);
    FrameReader reader(100);
    reader.append(bytes);
    QByteArray body;
    QCOMPARE(int(reader.next(&body)), result);
}

void TestProtocol::hugeHeaderIsRejectedBeforeBody()
{
    // A peer announcing 4 GiB is stopped at the header: nothing of the body is needed.
    FrameReader reader(MaxRequestBody);
    reader.append(header(0xFFFFFFFFu));
    QByteArray body;
    QCOMPARE(reader.next(&body), FrameReader::Result::Oversized);
    // The announced length is still reported after rejection, widened to quint64 so that
    // 0xFFFFFFFF fits unchanged.
    QCOMPARE(reader.announcedLength(), quint64(0xFFFFFFFFu));
    // A rejected frame leaves the output body untouched.
    QVERIFY(body.isEmpty());
}

// One row for each request builder; the call rows cover mixed argument types (text, integer,
// boolean, null, empty text) and an empty argument list.
void TestProtocol::requestRoundTrip_data()
{
    QTest::addColumn<Request>("request");
    QTest::newRow("hello") << Request::hello(QStringLiteral("KORVEX"), Version);
    QTest::newRow("open") << Request::open(QStringLiteral("KX.ParPersEdv"), QStringLiteral("1||DEM"));
    QTest::newRow("new") << Request::newObject(QStringLiteral("KX.Windows"));
    QTest::newRow("query") << Request::createQuery(QStringLiteral("KX.ParPersEdv"), QStringLiteral("UserViaPasswort"));
    QTest::newRow("get") << Request::get(7, QStringLiteral("PNAME"));
    QTest::newRow("set") << Request::set(7, QStringLiteral("ip"), QVariant(germanText));
    QTest::newRow("set null") << Request::set(7, QStringLiteral("ip"), QVariant());
    QTest::newRow("call") << Request::call(3, QStringLiteral("speichern"),
                                           {QStringLiteral("1"), qint64(42), true, QVariant(), QString()});
    QTest::newRow("call without args") << Request::call(3, QStringLiteral("SortimentKassa"), {});
    QTest::newRow("save") << Request::save(9);
    QTest::newRow("close") << Request::close(9);
    QTest::newRow("execute") << Request::execute(4, {QStringLiteral("demo"), qint64(-1)});
    QTest::newRow("next") << Request::next(4);
    QTest::newRow("column") << Request::column(4, 5);
    QTest::newRow("rows") << Request::rows(4, 1000);
}

// Encodes a request, decodes the bytes and compares every field; fields an operation does not use
// must come back at their defaults, just like the original.
void TestProtocol::requestRoundTrip()
{
    QFETCH(Request, request);
    const auto body = encodeRequest(request);
    // encodeRequest returns an empty optional when a value cannot be put on the wire.
    QVERIFY(body);
    const DecodedRequest decoded = decodeRequest(*body);
    // When decoding fails, the decoder's reason is printed with the failure.
    QVERIFY2(decoded.request, decoded.error ? qPrintable(decoded.error->reason) : "");
    const Request& r = *decoded.request;
    QCOMPARE(r.op, request.op);
    QCOMPARE(r.version, request.version);
    QCOMPARE(r.nameSpace, request.nameSpace);
    QCOMPARE(r.className, request.className);
    QCOMPARE(r.id, request.id);
    QCOMPARE(r.query, request.query);
    QCOMPARE(r.name, request.name);
    QCOMPARE(r.handle, request.handle);
    QCOMPARE(r.columnNumber, request.columnNumber);
    QCOMPARE(r.maxRows, request.maxRows);
    QCOMPARE(r.value, request.value);
    QCOMPARE(r.args, request.args);
}

// The second column is the value after the round trip; a plain int comes back as qint64 (17
// becomes qint64(17)), while every other row keeps its type.
void TestProtocol::valuesTravelUnchanged_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QVariant>("expected");
    QTest::newRow("null") << QVariant() << QVariant();
    QTest::newRow("empty text") << QVariant(QString()) << QVariant(QString());
    QTest::newRow("code 255") << QVariant(separator255) << QVariant(separator255);
    QTest::newRow("umlauts") << QVariant(germanText) << QVariant(germanText);
    QTest::newRow("beyond latin-1") << QVariant(beyondLatin1) << QVariant(beyondLatin1);
    // A text that starts with a NUL character must keep it and the character that follows.
    QTest::newRow("nul char") << QVariant(QString(QChar(0)) + u'a') << QVariant(QString(QChar(0)) + u'a');
    QTest::newRow("int") << QVariant(17) << QVariant(qint64(17));
    // The ends of the 64-bit signed range must pass without overflow in either direction.
    QTest::newRow("int64 min") << QVariant(std::numeric_limits<qint64>::min()) << QVariant(std::numeric_limits<qint64>::min());
    QTest::newRow("int64 max") << QVariant(std::numeric_limits<qint64>::max()) << QVariant(std::numeric_limits<qint64>::max());
    QTest::newRow("true") << QVariant(true) << QVariant(true);
    QTest::newRow("false") << QVariant(false) << QVariant(false);
}

// Each value travels twice, as a call argument and as an answer value, and both results must match
// the expected value and its type.
void TestProtocol::valuesTravelUnchanged()
{
    QFETCH(QVariant, value);
    QFETCH(QVariant, expected);
    // Both directions: as a request argument and as an answer value.
    const auto requestBody = encodeRequest(Request::call(1, QStringLiteral("m"), {value}));
    QVERIFY(requestBody);
    const QVariant sent = decodeRequest(*requestBody).request->args.value(0);
    // The type is compared on its own because QVariant equality treats numbers of different types
    // as equal, which would hide an int/qint64 mix-up.
    QCOMPARE(sent.typeId(), expected.typeId());
    QCOMPARE(sent, expected);

    const auto answerBody = encodeAnswer(Answer::withValue(value));
    QVERIFY(answerBody);
    QString reason;
    // The answer is decoded against the operation it answers, because what an answer must hold
    // depends on that operation.
    const auto answer = decodeAnswer(*answerBody, Op::Call, &reason);
    QVERIFY2(answer, qPrintable(reason));
    QCOMPARE(answer->value.typeId(), expected.typeId());
    QCOMPARE(answer->value, expected);
}

// The second column is the type name the encoder must report for a value it refuses.
void TestProtocol::valuesThatCannotTravel_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("typeName");
    QTest::newRow("double") << QVariant(1.5) << QStringLiteral("double");
    QTest::newRow("bytes") << QVariant(QByteArray("x")) << QStringLiteral("QByteArray");
    QTest::newRow("date") << QVariant(QDate(2024, 1, 1)) << QStringLiteral("QDate");
    QTest::newRow("list") << QVariant(QVariantList{1}) << QStringLiteral("QVariantList");
    // An unsigned value above the int64 maximum is refused even though it is an integer.
    QTest::newRow("uint64 beyond int64") << QVariant(std::numeric_limits<quint64>::max()) << QStringLiteral("qulonglong");
}

// The same value is refused in three places: as a set value, as an execute argument that follows a
// valid one, and as an answer value.
void TestProtocol::valuesThatCannotTravel()
{
    QFETCH(QVariant, value);
    QFETCH(QString, typeName);
    QString bad;
    QVERIFY(!encodeRequest(Request::set(1, QStringLiteral("p"), value), &bad));
    QCOMPARE(bad, typeName);
    // The name is cleared between calls, so every refusal has to report the name on its own.
    bad.clear();
    QVERIFY(!encodeRequest(Request::execute(1, {QStringLiteral("ok"), value}), &bad));
    QCOMPARE(bad, typeName);
    bad.clear();
    QVERIFY(!encodeAnswer(Answer::withValue(value), &bad));
    QCOMPARE(bad, typeName);
}

// Malformed marks bytes that are not exactly one well-formed CBOR map; BadRequest marks a
// well-formed map whose content does not form a valid request.
void TestProtocol::badRequestBodies_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<RequestDecodeError::Kind>("kind");
    const auto malformed = RequestDecodeError::Malformed;
    const auto bad = RequestDecodeError::BadRequest;

    // A valid hello map, reused to build the truncated, trailing and doubled bodies.
    const QByteArray hello = cbor(QCborMap{{QStringLiteral("op"), QStringLiteral("hello")},
                                           {QStringLiteral("version"), 1},
                                           {QStringLiteral("namespace"), QStringLiteral("KORVEX")}});
    QTest::newRow("empty") << QByteArray() << malformed;
    QTest::newRow("garbage") << QByteArray("\xff\xfe\xfd garbage") << malformed;
    QTest::newRow("http") << QByteArray("GET / HTTP/1.1\r\n\r\n") << malformed;
    // Cutting off the last three bytes leaves the namespace text shorter than its head announces.
    QTest::newRow("truncated map") << hello.left(hello.size() - 3) << malformed;
    // A single byte after a complete map is enough to make the body malformed: a body is exactly
    // one item.
    QTest::newRow("trailing bytes") << hello + "\x01" << malformed;
    QTest::newRow("two maps") << hello + hello << malformed;
    QTest::newRow("array, not map") << QCborArray{1, 2}.toCborValue().toCbor() << malformed;
    QTest::newRow("text, not map") << QCborValue(QStringLiteral("hello")).toCbor() << malformed;
    // Text string of 2 bytes holding invalid UTF-8.
    QTest::newRow("invalid utf-8 op") << QByteArray("\xa1\x62op\x62\xc3\x28", 8) << malformed;
    // Requests that would do, but for a text of two bytes of invalid UTF-8 (written as
    // "ab", then replaced): in a key the operation does not take, and in an argument.
    const auto withInvalidText = [](const QCborMap& map) {
        // The invalid text has the same length as "ab", so the CBOR structure stays intact and
        // only the text content is bad.
        return cbor(map).replace(QByteArray("\x62" "ab"), QByteArray("\x62\xc3\x28"));
    };
    // The close operation does not read "x", yet invalid text anywhere in the body still makes it
    // malformed.
    QTest::newRow("invalid utf-8 in an ignored key")
        << withInvalidText({{QStringLiteral("op"), QStringLiteral("close")}, {QStringLiteral("handle"), 1},
                            {QStringLiteral("x"), QStringLiteral("ab")}})
        << malformed;
    // Invalid text is also caught inside the args array.
    QTest::newRow("invalid utf-8 argument")
        << withInvalidText({{QStringLiteral("op"), QStringLiteral("call")}, {QStringLiteral("handle"), 1},
                            {QStringLiteral("method"), QStringLiteral("m")}, {QStringLiteral("args"), QCborArray{QStringLiteral("ab")}}})
        << malformed;
    // Map announcing 2^32 entries in a few bytes.
    // {"op": "set", "handle": 1, "name": "p", "value": true}, with true written in the two
    // bytes of a simple value (not well-formed below 32), and as a float whose bits are 21.
    const QByteArray setTrue = cbor(QCborMap{{QStringLiteral("op"), QStringLiteral("set")}, {QStringLiteral("handle"), 1},
                                             {QStringLiteral("name"), QStringLiteral("p")}, {QStringLiteral("value"), true}});
    QTest::newRow("true in two bytes") << QByteArray(setTrue).replace('\xf5', QByteArray("\xf8\x15")) << malformed;
    QTest::newRow("float with the bits of true")
        << QByteArray(setTrue).replace('\xf5', QByteArray("\xfb\x00\x00\x00\x00\x00\x00\x00\x15", 9)) << bad;
    // The body ends right after the count, so none of the announced entries are present.
    QTest::newRow("huge map count") << QByteArray("\xbb\x00\x00\x00\x01\x00\x00\x00\x00", 9) << malformed;
    // A body nested 100000 levels deep must be rejected as malformed.
    QTest::newRow("deep nesting") << QByteArray(100000, '\x81') + QByteArray(1, '\x00') << malformed;

    // Rows from here on are well-formed maps that break a rule of the request format.
    QTest::newRow("no op") << cbor(QCborMap{{QStringLiteral("handle"), 1}}) << bad;
    QTest::newRow("op not text") << cbor(QCborMap{{QStringLiteral("op"), 3}}) << bad;
    QTest::newRow("unknown op") << cbor(requestMap("format_disk")) << bad;
    // Operation names are case-sensitive: "HELLO" is refused although "hello" is valid.
    QTest::newRow("op case differs") << cbor(requestMap("HELLO")) << bad;
    // The same map is changed step by step; insert replaces an existing key, so each row differs
    // from the one before by one entry.
    QCborMap get = requestMap("get");
    get.insert(QStringLiteral("name"), QStringLiteral("PNAME"));
    QTest::newRow("get without handle") << cbor(get) << bad;
    get.insert(QStringLiteral("handle"), QStringLiteral("1"));
    QTest::newRow("handle as text") << cbor(get) << bad;
    // A handle must be a CBOR integer; even an integral float such as 1.0 is refused.
    get.insert(QStringLiteral("handle"), 1.0);
    QTest::newRow("handle as float") << cbor(get) << bad;
    QCborMap set = requestMap("set");
    set.insert(QStringLiteral("handle"), 1);
    set.insert(QStringLiteral("name"), QStringLiteral("ip"));
    // A set needs its value key; a null value is sent explicitly (see the "set null" round trip),
    // so a missing key is an error.
    QTest::newRow("set without value") << cbor(set) << bad;
    set.insert(QStringLiteral("value"), 2.5);
    QTest::newRow("value as float") << cbor(set) << bad;
    set.insert(QStringLiteral("value"), QCborArray{1});
    QTest::newRow("value as array") << cbor(set) << bad;
    set.insert(QStringLiteral("value"), QByteArray("raw"));
    QTest::newRow("value as bytes") << cbor(set) << bad;
    // CBOR undefined is not taken as null.
    set.insert(QStringLiteral("value"), QCborValue(QCborSimpleType::Undefined));
    QTest::newRow("value undefined") << cbor(set) << bad;
    QCborMap call = requestMap("call");
    call.insert(QStringLiteral("handle"), 1);
    call.insert(QStringLiteral("method"), QStringLiteral("Xecute"));
    // A call needs the args key even with no arguments; an empty call is sent with an empty array.
    QTest::newRow("call without args") << cbor(call) << bad;
    call.insert(QStringLiteral("args"), QStringLiteral("D ^%XTT"));
    QTest::newRow("args not array") << cbor(call) << bad;
    // Arguments may only be scalar values; a map among them is refused.
    call.insert(QStringLiteral("args"), QCborArray{QStringLiteral("a"), QCborMap{}});
    QTest::newRow("args holding a map") << cbor(call) << bad;
    // Array [op "set", ...] with a 2^64-1 integer value (does not fit 64-bit signed).
    QByteArray hugeInt = cbor(set);
    // The value is set to 0, which is the last item of the map and is encoded as a single byte, so
    // chop(1) removes exactly that byte.
    set.insert(QStringLiteral("value"), 0);
    hugeInt = cbor(set);
    hugeInt.chop(1);
    // In its place goes the 64-bit unsigned integer with all bits set, which is well-formed but
    // does not fit the signed 64-bit range.
    hugeInt.append(QByteArray("\x1b\xff\xff\xff\xff\xff\xff\xff\xff", 9));
    QTest::newRow("integer beyond 64 bits") << hugeInt << bad;
}

// A rejected body must yield no request, an error of the expected kind and a non-empty reason.
void TestProtocol::badRequestBodies()
{
    QFETCH(QByteArray, body);
    QFETCH(RequestDecodeError::Kind, kind);
    const DecodedRequest decoded = decodeRequest(body);
    QVERIFY(!decoded.request);
    QVERIFY(decoded.error);
    QCOMPARE(decoded.error->kind, kind);
    QVERIFY(!decoded.error->reason.isEmpty());
}

// Messages are written without QCborValue; their bytes are still exactly what
// QCborValue::toCbor makes of the same map (shortest heads at every length boundary).
void TestProtocol::bytesAreQtCbor_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::newRow("null") << QVariant();
    QTest::newRow("empty text") << QVariant(QString());
    QTest::newRow("umlauts") << QVariant(germanText);
    QTest::newRow("beyond latin-1") << QVariant(beyondLatin1);
    // An unpaired surrogate cannot be written as valid UTF-8; whatever the encoder writes for it
    // must match Qt's conversion byte for byte.
    QTest::newRow("lone surrogate") << QVariant(QString(QChar(0xD800)) + u'x');
    // Lengths on both sides of each boundary where a CBOR text head grows: up to 23 bytes fit in
    // the head byte, then 1, 2 and 4 extra length bytes follow.
    for (const qsizetype length : {23, 24, 255, 256, 65535, 65536})
        QTest::addRow("text of %lld bytes", qint64(length)) << QVariant(QString(length, u'a'));
    // The same boundaries for integers; a negative n is stored as -1-n, so -24 (23) still fits in
    // the head byte, -25 (24) needs one more byte, and -257 (256) needs two.
    for (const qint64 n : {qint64(0), qint64(23), qint64(24), qint64(255), qint64(256), qint64(65535), qint64(65536),
                           qint64(0xffffffff), qint64(0x100000000), std::numeric_limits<qint64>::max(), qint64(-1),
                           qint64(-24), qint64(-25), qint64(-256), qint64(-257), qint64(-65537),
                           std::numeric_limits<qint64>::min()})
        QTest::addRow("integer %lld", n) << QVariant(n);
    QTest::newRow("int") << QVariant(-17);
    QTest::newRow("true") << QVariant(true);
    QTest::newRow("false") << QVariant(false);
}

void TestProtocol::bytesAreQtCbor()
{
    QFETCH(QVariant, value);
    // The reference value mirrors the encoder: an int is widened to qint64 first, and an invalid
    // QVariant is written as CBOR null.
    const QCborValue wire = value.isValid() ? QCborValue::fromVariant(value.typeId() == QMetaType::Int ? QVariant(value.toLongLong()) : value)
                                            : QCborValue(nullptr);
    // Every message shape with values is compared against Qt's bytes: an answer value, call
    // arguments, rows including an empty row, and an identity map.
    QCOMPARE(*encodeAnswer(Answer::withValue(value)), cbor(QCborMap{{QStringLiteral("ok"), true}, {QStringLiteral("value"), wire}}));
    QCOMPARE(*encodeRequest(Request::call(3, QStringLiteral("m"), {value, qint64(1)})),
             cbor(QCborMap{{QStringLiteral("op"), QStringLiteral("call")},
                           {QStringLiteral("handle"), 3},
                           {QStringLiteral("method"), QStringLiteral("m")},
                           {QStringLiteral("args"), QCborArray{wire, 1}}}));
    QCOMPARE(*encodeAnswer(Answer::withRows({{value}, {}})),
             cbor(QCborMap{{QStringLiteral("ok"), true}, {QStringLiteral("rows"), QCborArray{QCborArray{wire}, QCborArray{}}}}));
    // The identity entries are given with "b" first, yet the bytes must match a map that lists "a"
    // first.
    QCOMPARE(*encodeAnswer(Answer::withIdentity({{QStringLiteral("b"), value}, {QStringLiteral("a"), 1}})),
             cbor(QCborMap{{QStringLiteral("ok"), true},
                           {QStringLiteral("identity"), QCborMap{{QStringLiteral("a"), 1}, {QStringLiteral("b"), wire}}}}));
}

// The one-pass reader of flat maps against QCborValue on damaged messages: whatever it
// takes must be a valid body that holds exactly those entries.
void TestProtocol::flatReadAgreesWithQtCbor()
{
    // Five intact bodies, both requests and answers, are used as the starting points for damage.
    const QList<QByteArray> samples{
        *encodeRequest(Request::call(3, QStringLiteral("ArtPosLesen"), {QStringLiteral("1"), qint64(-300), true, QVariant()})),
        *encodeRequest(Request::hello(QStringLiteral("KORVEX"), Version)),
        *encodeRequest(Request::set(7, QStringLiteral("ip"), QVariant(germanText))),
        *encodeAnswer(Answer::withValue(beyondLatin1)),
        *encodeAnswer(Answer::error(5002, germanText)),
    };
    // A fixed seed makes every run damage the bodies the same way, so a failure can be reproduced.
    QRandomGenerator random(1973);
    int taken = 0;
    for (int i = 0; i < 40000; ++i) {
        QByteArray body = samples.at(i % samples.size());
        // Each body gets one to three random changes: a byte overwritten, a byte inserted, or a
        // byte removed; the position can equal the size, in which case an overwrite is skipped.
        for (int damage = 1 + int(random.bounded(3)); damage > 0; --damage) {
            const qsizetype at = random.bounded(body.size() + 1);
            switch (random.bounded(3)) {
            case 0:
                if (at < body.size())
                    body[at] = char(random.bounded(256));
                break;
            case 1: body.insert(at, char(random.bounded(256))); break;
            default: body.remove(at, 1); break;
            }
        }
        // Only bodies the flat reader accepts are checked; it may refuse more than the full parser
        // does, but anything it accepts must agree with the parser.
        const auto flat = readFlatMap(body);
        if (!flat)
            continue;
        ++taken;
        QString reason;
        const auto map = parseBodyMap(body, &reason);
        // On a mismatch, the damaged body is printed in hex along with the parser's reason.
        QVERIFY2(map, qPrintable(body.toHex() + u' ' + reason));
        // Equal sizes together with a match for every flat entry by key mean both readers see
        // exactly the same entries.
        QCOMPARE(map->size(), flat->size());
        for (const FlatEntry& e : *flat) {
            const QCborValue item = map->value(QString::fromLatin1(e.key));
            // List entries such as args are compared as lists; scalar entries must match both in
            // type and in value.
            if (e.isList) {
                QCOMPARE(listFromWire(item), std::optional<QVariantList>(e.list));
            } else {
                const auto value = fromWire(item);
                QVERIFY2(value, qPrintable(body.toHex()));
                QCOMPARE(value->typeId(), e.value.typeId());
                QCOMPARE(*value, e.value);
            }
        }
    }
    // Without this check, the test could pass while the flat reader refused nearly every damaged
    // body.
    QVERIFY(taken > 1000); // the damage left many bodies readable
}

// Each answer is paired with the operation it answers, because decoding depends on it.
void TestProtocol::answerRoundTrip_data()
{
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<Op>("op");
    QTest::newRow("hello") << Answer::hello(Version, QStringLiteral("korvexd 0.1.0")) << Op::Hello;
    QTest::newRow("handle") << Answer::withHandle(12) << Op::Open;
    QTest::newRow("done") << Answer::done() << Op::Save;
    QTest::newRow("value") << Answer::withValue(germanText) << Op::Get;
    QTest::newRow("next") << Answer::withValue(true) << Op::Next;
    QTest::newRow("rows") << Answer::withRows({{qint64(1), germanText, true, QVariant()}, {qint64(2)}}) << Op::Rows;
    QTest::newRow("no rows") << Answer::withRows({}) << Op::Rows;
    QTest::newRow("error") << Answer::error(5002, QStringLiteral("Objekt \"1||XYZ\" gibt es nicht")) << Op::Open;
}

// Every field of the answer is compared, so fields an answer kind does not use must also come back
// unchanged.
void TestProtocol::answerRoundTrip()
{
    QFETCH(Answer, answer);
    QFETCH(Op, op);
    const auto body = encodeAnswer(answer);
    QVERIFY(body);
    QString reason;
    const auto decoded = decodeAnswer(*body, op, &reason);
    QVERIFY2(decoded, qPrintable(reason));
    QCOMPARE(decoded->kind, answer.kind);
    QCOMPARE(decoded->value, answer.value);
    QCOMPARE(decoded->handle, answer.handle);
    QCOMPARE(decoded->version, answer.version);
    QCOMPARE(decoded->server, answer.server);
    QCOMPARE(decoded->errorNumber, answer.errorNumber);
    QCOMPARE(decoded->description, answer.description);
    QCOMPARE(decoded->rows, answer.rows);
}

// Each body is wrong for the operation it is paired with; the same bytes {ok: true} are rejected
// for Open, Get, Hello and Rows because each needs a different key.
void TestProtocol::badAnswerBodies_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<Op>("op");
    const QString ok = QStringLiteral("ok");
    QTest::newRow("garbage") << QByteArray("\xff\x00") << Op::Get;
    QTest::newRow("no ok") << cbor(QCborMap{{QStringLiteral("value"), 1}}) << Op::Get;
    QTest::newRow("ok as text") << cbor(QCborMap{{ok, QStringLiteral("true")}}) << Op::Save;
    QTest::newRow("handle missing") << cbor(QCborMap{{ok, true}}) << Op::Open;
    // A handle of zero is not accepted for a new object.
    QTest::newRow("handle zero") << cbor(QCborMap{{ok, true}, {QStringLiteral("handle"), 0}}) << Op::New;
    QTest::newRow("value missing") << cbor(QCborMap{{ok, true}}) << Op::Get;
    QTest::newRow("value as float") << cbor(QCborMap{{ok, true}, {QStringLiteral("value"), 0.5}}) << Op::Column;
    // The answer to next must hold a boolean; the integer 1 is refused.
    QTest::newRow("next not boolean") << cbor(QCborMap{{ok, true}, {QStringLiteral("value"), 1}}) << Op::Next;
    QTest::newRow("error without number") << cbor(QCborMap{{ok, false}, {QStringLiteral("description"), QStringLiteral("x")}}) << Op::Get;
    QTest::newRow("hello without version") << cbor(QCborMap{{ok, true}}) << Op::Hello;
    QTest::newRow("rows missing") << cbor(QCborMap{{ok, true}}) << Op::Rows;
    // Every element of rows must itself be an array, and the values in a row follow the same type
    // rules as other values.
    QTest::newRow("row not an array")
        << cbor(QCborMap{{ok, true}, {QStringLiteral("rows"), QCborArray{1}}}) << Op::Rows;
    QTest::newRow("row with a float")
        << cbor(QCborMap{{ok, true}, {QStringLiteral("rows"), QCborArray{QCborArray{0.5}}}}) << Op::Rows;
}

// Decoding must fail and give a reason, in the same way as for requests.
void TestProtocol::badAnswerBodies()
{
    QFETCH(QByteArray, body);
    QFETCH(Op, op);
    QString reason;
    QVERIFY(!decodeAnswer(body, op, &reason));
    QVERIFY(!reason.isEmpty());
}

// The tests need no application object; the moc include is needed because the Q_OBJECT class is
// declared in this .cpp file.
QTEST_APPLESS_MAIN(TestProtocol)
#include "tst_protocol.moc"
