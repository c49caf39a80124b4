/*
 * Measures reading one whole filter in a single pass. bulkRead opens a loopback listener and
 * starts a sender thread running queryAndSend, which runs one SQLite query and packs RowsPerFrame
 * rows into each length-prefixed frame. The calling thread reads frames and counts bytes and rows
 * until an empty frame arrives. The sender's error text is shared through a pointer and is read
 * only after the thread is joined. bestBulkRead repeats the run and keeps the fastest.
 */
#include "BulkRead.h"

#include "LoopbackSocket.h"

#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include <atomic>
#include <cstring>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// A filter of 12,000 rows goes out as frames of 5,000, 5,000 and 2,000 rows, then the empty end
// frame.
constexpr int RowsPerFrame = 5000;

// Loops because send may write fewer bytes than asked. It returns false on an error or a zero
// return and leaves the rest unsent.
bool sendAll(int fd, const char* data, qsizetype size)
{
    while (size > 0) {
        const ssize_t sent = ::send(fd, data, size_t(size), MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        data += sent;
        size -= sent;
    }
    return true;
}

// Loops until exactly size bytes are in. It returns false when the peer closes (recv returns 0) or
// fails, and the receiver then stops reading.
bool receiveAll(int fd, char* data, qsizetype size)
{
    while (size > 0) {
        const ssize_t got = ::recv(fd, data, size_t(size), 0);
        if (got <= 0)
            return false;
        data += got;
        size -= got;
    }
    return true;
}

// Prepends the 4-byte big-endian length and then clears body, so the caller keeps appending into
// the same buffer. An empty body becomes a frame with a length of 0.
void sendFrame(int fd, QByteArray& body)
{
    const quint32 length = htonl(quint32(body.size()));
    body.prepend(reinterpret_cast<const char*>(&length), 4);
    sendAll(fd, body.constData(), body.size());
    body.clear();
}

// Runs the query and sends its rows to `port`; a last empty frame ends them.
void queryAndSend(const QString& databasePath, const QString& filterNumber, quint16 port, QString* error)
{
    const int fd = connectLoopback(port);
    if (fd < 0) {
        *error = u"no loopback connection"_s;
        return;
    }
    // Each call gets a unique connection name, so each sender thread registers its own connection.
    // The inner block ends db and query before removeDatabase runs.
    const QString name = QUuid::createUuid().toString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
        db.setDatabaseName(databasePath);
        db.setConnectOptions(u"QSQLITE_OPEN_READONLY"_s);
        QByteArray frame;
        if (!db.open()) {
            *error = db.lastError().text();
        } else {
            QSqlQuery query(db);
            // Forward-only lets the driver hand out rows one by one without keeping earlier ones.
            query.setForwardOnly(true);
            // The first bound value is the company for the article join, the second is the company
            // of the filter, and the third is the filter number.
            query.prepare(u"SELECT e.pos, e.nr, COALESCE(d.bezeichnung, '') FROM filter_eintrag e"
                          " LEFT JOIN artikel d ON d.firma = ? AND d.nr = e.nr"
                          " WHERE e.filter_id = (SELECT id FROM filter WHERE firma = ? AND typ = 'A' AND nr = ?)"
                          " ORDER BY e.pos"_s);
            query.addBindValue(u"1"_s);
            query.addBindValue(u"1"_s);
            query.addBindValue(filterNumber);
            if (!query.exec())
                *error = query.lastError().text();
            int inFrame = 0;
            while (query.next()) {
                const QByteArray pos = query.value(0).toByteArray();
                // Each row becomes "pos|nr", a line feed, the name, a line feed, then "pos|". For
                // example, pos 7, nr 4711 and name Bolt give "7|4711\nBolt\n7|". These two line
                // feeds per row are what the receiver counts.
                frame += pos + '|' + query.value(1).toByteArray() + '\n' + query.value(2).toString().toUtf8() + '\n'
                    + pos + '|';
                if (++inFrame == RowsPerFrame) {
                    sendFrame(fd, frame);
                    inFrame = 0;
                }
            }
            if (!frame.isEmpty())
                sendFrame(fd, frame);
        }
        // frame is empty here, because sendFrame clears it. This frame is sent even when open
        // failed, so the receiver sees an end instead of blocking in recv.
        sendFrame(fd, frame); // empty: the end
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    ::close(fd);
}

} // namespace

BulkRead bulkRead(const QString& databasePath, const QString& filterNumber)
{
    BulkRead result;
    // The zeroed port lets the kernel pick a free one, and getsockname reads it back for the
    // sender.
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || ::listen(listener, 1) != 0
        || ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(listener);
        result.error = u"no loopback listener"_s;
        return result;
    }
    // The timer starts before the thread, so it covers the connection, the query and every frame.
    QElapsedTimer timer;
    timer.start();
    QString error;
    std::thread sender(queryAndSend, databasePath, filterNumber, ntohs(address.sin_port), &error);
    const int fd = ::accept(listener, nullptr, nullptr);
    QByteArray body;
    // If accept failed, the loop never runs and the result keeps 0 rows.
    for (bool more = fd >= 0; more;) {
        quint32 size = 0;
        if (!receiveAll(fd, reinterpret_cast<char*>(&size), 4))
            break;
        body.resize(qsizetype(ntohl(size)));
        if (!receiveAll(fd, body.data(), body.size()))
            break;
        result.bytes += body.size() + 4;
        result.rows += body.count('\n') / 2; // two line feeds a row ("|" is also the 7-bit form of ö)
        // The empty end frame stops the loop, and its 4 length bytes are still counted.
        more = !body.isEmpty();
    }
    // The time is taken before join, so thread teardown is not counted.
    result.ms = double(timer.nsecsElapsed()) / 1e6;
    sender.join();
    if (fd >= 0)
        ::close(fd);
    ::close(listener);
    if (!error.isEmpty()) {
        result.ms = -1;
        result.error = error;
    }
    return result;
}

// best starts at ms -1, so the first successful read is taken. A failed round returns at once with
// its error. With rounds 0 the result is a default one with ms -1 and no error text.
BulkRead bestBulkRead(const QString& databasePath, const QString& filterNumber, int rounds)
{
    BulkRead best;
    for (int i = 0; i < rounds; ++i) {
        const BulkRead read = bulkRead(databasePath, filterNumber);
        if (read.ms < 0)
            return read;
        if (best.ms < 0 || read.ms < best.ms)
            best = read;
    }
    return best;
}
