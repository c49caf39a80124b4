/*
 * A blocking protocol client. exchange writes a whole frame, then reads until the FrameReader
 * yields one answer body. request wraps exchange with the shared encoder and decoder, and
 * signOnDemo and newFilter build on request. EntryReader keeps a cursor between ArtPosLesen calls
 * on one client. summarize turns microsecond latencies into median and 99th percentile.
 */
#include "LoadClient.h"

#include "LoopbackSocket.h"

#include "protocol/Protocol.h"

#include <QVariantList>

#include <algorithm>
#include <cerrno>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace korvex::protocol;
using namespace Qt::Literals::StringLiterals;

// m_fd is -1 when the connection failed, and exchange checks it first. m_chunk is one 64 KiB
// buffer reused for every recv.
LoadClient::LoadClient(quint16 port)
    : m_fd(connectLoopback(port))
    , m_chunk(64 * 1024, Qt::Uninitialized)
{
}

LoadClient::~LoadClient()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

std::optional<QByteArray> LoadClient::exchange(const QByteArray& frame)
{
    if (m_fd < 0)
        return std::nullopt;
    // Loops because send may be partial. EINTR retries without counting any bytes.
    for (qsizetype sent = 0; sent < frame.size();) {
        const ssize_t n = ::send(m_fd, frame.constData() + sent, size_t(frame.size() - sent), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return std::nullopt;
        sent += n;
    }
    QByteArray body;
    for (;;) {
        // The reader is asked before each recv, so a frame already buffered from an earlier recv
        // is returned without blocking.
        switch (m_reader.next(&body)) {
        case FrameReader::Result::Frame:
            return body;
        case FrameReader::Result::Oversized:
            return std::nullopt;
        case FrameReader::Result::NeedMore:
            break;
        }
        const ssize_t n = ::recv(m_fd, m_chunk.data(), size_t(m_chunk.size()), 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return std::nullopt;
        // Only the n bytes received are copied, not the whole chunk.
        m_reader.append(QByteArray(m_chunk.constData(), n));
    }
}

std::optional<Answer> LoadClient::request(const Request& request)
{
    const auto body = encodeRequest(request);
    if (!body)
        return std::nullopt;
    const auto answerBody = exchange(encodeFrame(*body));
    if (!answerBody)
        return std::nullopt;
    QString reason;
    return decodeAnswer(*answerBody, request.op, &reason);
}

bool LoadClient::signOnDemo(QString* error)
{
    if (!isConnected()) {
        *error = u"no connection"_s;
        return false;
    }
    // The hello must come before the sign-on on the same connection.
    const auto hello = request(Request::hello(u"KORVEX"_s, Version));
    if (!hello || !hello->ok()) {
        *error = hello ? hello->description : u"no answer to the hello"_s;
        return false;
    }
    const auto signOn = request(Request::signOn(u"1"_s, u"DEM"_s, u"demo"_s));
    if (!signOn || !signOn->ok()) {
        *error = signOn ? signOn->description : u"no answer to the sign-on"_s;
        return false;
    }
    return true;
}

qint64 LoadClient::newFilter()
{
    const auto answer = request(Request::newObject(u"Filter.Auswahl"_s));
    // 0 stands for any failure, whether there was no answer or the answer was not ok.
    return answer && answer->ok() ? answer->handle : 0;
}

EntryReader::EntryReader(LoadClient& client, qint64 filterHandle, QString filterNumber)
    : m_client(client)
    , m_filter(filterHandle)
    , m_filterNumber(std::move(filterNumber))
{
}

bool EntryReader::read(QString* error)
{
    const auto answer = m_client.request(Request::call(m_filter, u"ArtPosLesen"_s, {u"1"_s, m_filterNumber, m_cursor}));
    if (!answer || !answer->ok()) {
        *error = answer ? answer->description : u"no answer"_s;
        return false;
    }
    const QString text = answer->value.toString();
    m_cursor = text.left(text.indexOf(u'|')); // "" after the last entry starts again
    return true;
}

LatencySummary summarize(std::vector<float> micros)
{
    LatencySummary summary;
    summary.calls = qint64(micros.size());
    if (micros.empty())
        return summary;
    // nth_element puts at index the value a full sort would put there. The index is clamped to the
    // last element. For 200 values, 0.99 gives index 198, and for one value both percentiles use
    // index 0.
    const auto at = [&](double fraction) {
        const auto index = std::min(micros.size() - 1, size_t(fraction * double(micros.size())));
        std::nth_element(micros.begin(), micros.begin() + qsizetype(index), micros.end());
        return double(micros[index]);
    };
    summary.p50 = at(0.50);
    summary.p99 = at(0.99);
    return summary;
}
