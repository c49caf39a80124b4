#pragma once

#include "protocol/Answer.h"
#include "protocol/Frame.h"
#include "protocol/Protocol.h"
#include "protocol/Request.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

// A protocol client for load benches: one blocking loopback socket (TCP_NODELAY) with
// plain send/recv and no event loop, so that one thread can drive one session and the
// client adds as little as possible to what is measured. Requests and answers go
// through the shared codec, as in the real client.
class LoadClient final {
public:
    explicit LoadClient(quint16 port);
    ~LoadClient();
    LoadClient(const LoadClient&) = delete;
    LoadClient& operator=(const LoadClient&) = delete;

    bool isConnected() const { return m_fd >= 0; }

    // Sends a whole frame and returns the body of the next frame; nullopt when the
    // connection failed or was closed.
    std::optional<QByteArray> exchange(const QByteArray& frame);
    // Encodes the request, exchanges it and decodes the answer for its operation.
    std::optional<korvex::protocol::Answer> request(const korvex::protocol::Request& request);

    // hello, then sign-on as the demo user ("1", "DEM", "demo"); false with *error set.
    bool signOnDemo(QString* error);
    // A new Filter.Auswahl object of the signed-on session; its handle, or 0.
    qint64 newFilter();

private:
    int m_fd = -1;
    korvex::protocol::FrameReader m_reader{korvex::protocol::MaxAnswerBody};
    QByteArray m_chunk;
};

// One filter entry read of the main window's grid: Filter.Auswahl ArtPosLesen of the
// company's article filter, cursor by cursor; after the last entry it starts again.
class EntryReader final {
public:
    EntryReader(LoadClient& client, qint64 filterHandle, QString filterNumber = QStringLiteral("1"));
    // One read; false (and *error) when it failed.
    bool read(QString* error);

private:
    LoadClient& m_client;
    qint64 m_filter;
    QString m_filterNumber;
    QString m_cursor;
};

// Latencies of many calls, in microseconds.
struct LatencySummary {
    qint64 calls = 0;
    double p50 = 0;
    double p99 = 0;
};
LatencySummary summarize(std::vector<float> micros);
