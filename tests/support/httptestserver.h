#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QString>

#include <memory>

class QThread;
class HttpTestServerWorker;

// A small HTTP/1.1 server for tests, on 127.0.0.1 with a port the system chooses. It runs in a
// thread of its own, so code under test may block its caller's thread (libcurl does) while the
// server answers. Every response closes its connection.
//
//     HttpTestServer server;
//     server.setResponse(u"/Movarin.txt"_s, HttpTestServer::Response::ok("031\r\n"));
//     DownloadUrlToFile(server.url(u"/Movarin.txt"_s), file);
//     EXPECT_EQ(server.requestCount(u"/Movarin.txt"_s), 1);
//
// A path without a response gets 404 with an empty body.
class HttpTestServer
{
public:
    struct Response
    {
        int status = 200;
        QByteArray body;
        QByteArray location; // sent as the Location header when not empty (redirects)
        int delayMs = 0; // pause before the status line
        int chunkBytes = 0; // > 0: the body goes out in pieces of this size ...
        int chunkPauseMs = 0; // ... with this pause between them (a slow body)
        int stallAfterBytes = -1; // >= 0: send the headers and this much body, then go silent

        static Response ok(const QByteArray &body);
        static Response error(int status);
        static Response redirect(const QByteArray &location, int status = 302);
    };

    struct Request
    {
        QByteArray method;
        QString path; // as sent, query included
        QMap<QByteArray, QByteArray> headers; // names in lower case
    };

    HttpTestServer();
    ~HttpTestServer();
    HttpTestServer(const HttpTestServer &) = delete;
    HttpTestServer &operator=(const HttpTestServer &) = delete;

    quint16 port() const { return m_port; }
    // "http://127.0.0.1:<port>" followed by path (which begins with "/").
    QString url(const QString &path) const;

    void setResponse(const QString &path, const Response &response);

    int requestCount(const QString &path) const;
    // Every request for path, oldest first.
    QList<Request> requests(const QString &path) const;

private:
    friend class HttpTestServerWorker;
    Response responseFor(const QString &path) const;
    void record(const Request &request);

    mutable QMutex m_mutex;
    QMap<QString, Response> m_responses;
    QList<Request> m_requests;
    quint16 m_port = 0;
    std::unique_ptr<QThread> m_thread;
    HttpTestServerWorker *m_worker = nullptr; // lives in m_thread
};
