#pragma once

#include "testcerts.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMetaType>
#include <QPair>
#include <QSet>
#include <QSslConfiguration>
#include <QString>
#include <QTcpServer>

class QSslSocket;

/// A local HTTPS task service: one account and its replies, every request
/// recorded, and faults chosen per path. Listens on 127.0.0.1 only.
class TestService : public QTcpServer
{
    Q_OBJECT

public:
    using Headers = QList<QPair<QByteArray, QByteArray>>;

    /// How an overridden path is answered.
    enum class Fault {
        None, ///< status, headers and body as given, with Content-Length
        Stall, ///< the request is read and never answered
        CloseBeforeReply, ///< the connection closes without a byte of reply
        CloseMidBody, ///< Content-Length of the whole body, half of it sent, then close
        StallMidBody, ///< Content-Length of the whole body, half of it sent, then silence
        CloseMidBodyWithoutLength, ///< no Content-Length, half of the body, then close
        Chunked, ///< the whole body in well-formed chunks
        BrokenChunked, ///< one chunk, then one promising more than is sent, then close
        GarbageStatusLine, ///< a first line that is no HTTP status line, then close
    };

    /// What the listening port speaks.
    enum class Transport {
        Tls,
        PlainHttp, ///< plain HTTP on the port that clients address as https
        Silent, ///< accepts each connection and never sends or reads a byte
    };

    struct Options
    {
        TestCerts::ServerCertificate certificate = TestCerts::ServerCertificate::CaSigned;
        Transport transport = Transport::Tls;
        QSsl::SslProtocol protocol = QSsl::SecureProtocols; ///< the only versions offered
        quint16 port = 0; ///< 0 picks a free one
    };

    struct Reply
    {
        int status = 200;
        QByteArray body;
        Headers headers; ///< beside Content-Type (unless given here) and the framing
        Fault fault = Fault::None;
    };

    struct Request
    {
        QByteArray method;
        QByteArray path; ///< the request target as on the wire, undecoded
        QByteArray cookie; ///< every Cookie header, joined with "; "
        QByteArray contentType;
        QByteArray body;
        int connection = 0; ///< 1 for the first connection accepted, 2 for the next...
    };

    explicit TestService(QObject *parent = nullptr);
    ~TestService() override;

    /// Listens on 127.0.0.1; on failure startError() says why.
    bool start(const Options &options);
    bool start();
    QString startError() const { return m_startError; }

    /// "https://127.0.0.1:PORT" and "https://localhost:PORT".
    QString origin() const;
    QString localhostOrigin() const;

    /// The one account that "/signin" accepts.
    void setAccount(const QString &username, const QString &password);

    /// Serves {"resources": ..., "boxes": {"inbox": ..., ...}, "projects": {"<uuid>": ...}},
    /// each value as a compact JSON reply. Replaces what an earlier call set.
    bool setAccountData(const QByteArray &json, QString *errorString = nullptr);

    /// Serves these exact bytes with 200 for path to a signed-in client, before the
    /// account data. A path matches as sent or once percent-decoded.
    void setBody(const QByteArray &path, const QByteArray &body);

    /// Answers path so whoever asks, signed in or not, ahead of everything else.
    void setReply(const QByteArray &path, const Reply &reply);
    void setFault(const QByteArray &path, Fault fault,
                  const QByteArray &body
                  = QByteArrayLiteral(R"({"entities":[{"title":"Water the plants"}]})"));
    void clearReplies();

    QList<Request> requests() const { return m_requests; }
    void clearRequests() { m_requests.clear(); }
    /// Runs the event loop until count requests have come in, or timeout ms have passed.
    bool waitForRequests(int count, int timeout = 5000);
    int connectionCount() const { return m_connectionCount; }

signals:
    void requestReceived();

protected:
    void incomingConnection(qintptr socketDescriptor) override;

private:
    struct Connection
    {
        int id = 0;
        QByteArray buffer;
        bool stalled = false;
    };

    void readRequests(QSslSocket *socket);
    Reply replyFor(const Request &request);
    Reply signIn(const Request &request);
    bool hasSession(const QByteArray &cookie) const;
    bool send(QSslSocket *socket, const Reply &reply, bool keepAlive);

    Options m_options;
    QSslConfiguration m_sslConfiguration;
    QString m_startError;

    QString m_username;
    QString m_password;
    bool m_hasAccount = false;
    QSet<QByteArray> m_sessions;

    QByteArray m_resources;
    bool m_hasResources = false;
    QHash<QString, QByteArray> m_boxes;
    QHash<QString, QByteArray> m_projects;
    QHash<QByteArray, QByteArray> m_bodies;
    QHash<QByteArray, Reply> m_replies;

    QHash<QSslSocket *, Connection> m_connections;
    int m_connectionCount = 0;
    QList<Request> m_requests;
};

Q_DECLARE_METATYPE(TestService::Fault)
Q_DECLARE_METATYPE(TestService::Transport)
Q_DECLARE_METATYPE(TestService::Reply)
