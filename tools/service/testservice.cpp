#include "testservice.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSslSocket>
#include <QTimer>

namespace {

// Enough for any request this program sends; a client past it is broken.
constexpr int maxHeaderBytes = 64 * 1024;
// A body larger than this is refused with 400 as soon as its Content-Length is read, without
// waiting for the body.
constexpr int maxBodyBytes = 4 * 1024 * 1024;

// The text after the code in the status line; any code not listed gets "Status", so 418 is sent as
// "HTTP/1.1 418 Status".
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 204:
        return "No Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 303:
        return "See Other";
    case 307:
        return "Temporary Redirect";
    case 308:
        return "Permanent Redirect";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 413:
        return "Payload Too Large";
    case 500:
        return "Internal Server Error";
    case 501:
        return "Not Implemented";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    }
    return "Status";
}

// The body is the compact object {"error":"message"}; headers stay empty and the fault None, so
// head() adds the JSON Content-Type and a Content-Length.
TestService::Reply jsonError(int status, const char *message)
{
    TestService::Reply reply;
    reply.status = status;
    reply.body = QJsonDocument(QJsonObject { { QStringLiteral("error"), QLatin1String(message) } })
                     .toJson(QJsonDocument::Compact);
    return reply;
}

// Stores each reply as the exact bytes to be served. Objects and arrays serialize directly; a
// scalar such as 42 is serialized as "[42]" and its first and last bytes are cut, leaving "42",
// and a string keeps its quotes.
QByteArray compactJson(const QJsonValue &value)
{
    if (value.isObject())
        return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    // A document holds only an object or an array: wrap, then unwrap.
    const QByteArray wrapped = QJsonDocument(QJsonArray { value }).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

// An empty object, which is also what toObject() gives for a missing or non-object member, yields
// an empty hash.
QHash<QString, QByteArray> compactMembers(const QJsonObject &object)
{
    QHash<QString, QByteArray> members;
    for (auto it = object.constBegin(); it != object.constEnd(); ++it)
        members.insert(it.key(), compactJson(it.value()));
    return members;
}

// '+' becomes a space before percent-decoding, so a literal plus sent as %2B survives: "a+b%2Bc"
// gives "a b+c". The result is read as UTF-8.
QString formValue(const QByteArray &encoded)
{
    QByteArray value = encoded;
    value.replace('+', ' ');
    return QString::fromUtf8(QByteArray::fromPercentEncoding(value));
}

// The first value of each field of an application/x-www-form-urlencoded body.
QHash<QString, QString> decodeForm(const QByteArray &body)
{
    QHash<QString, QString> fields;
    // An empty body still splits into one empty pair, stored as the empty name with a null value;
    // a pair without '=' keeps its whole text as the name.
    for (const QByteArray &pair : body.split('&')) {
        const int equals = pair.indexOf('=');
        const QString name = formValue(equals < 0 ? pair : pair.left(equals));
        if (!fields.contains(name))
            fields.insert(name, equals < 0 ? QString() : formValue(pair.mid(equals + 1)));
    }
    return fields;
}

// An empty chunk would end the body, so none is written.
QByteArray chunk(const QByteArray &data)
{
    if (data.isEmpty())
        return QByteArray();
    // The size is in hex: 26 bytes become "1a\r\n", the data, then a closing CRLF.
    return QByteArray::number(data.size(), 16) + "\r\n" + data + "\r\n";
}

// Names match case-insensitively, so a reply header given as "content-type" still suppresses the
// default Content-Type.
bool hasHeader(const TestService::Headers &headers, const QByteArray &name)
{
    for (const auto &header : headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Status line and headers; framing is the Content-Length or Transfer-Encoding
// line, or empty for a body that ends with the connection.
QByteArray head(const TestService::Reply &reply, const QByteArray &framing, bool closing)
{
    // Order: status line, the default Content-Type when the reply lacks one, the reply's headers
    // as given, the framing line, Connection: close when closing, then the empty line that ends
    // the head.
    QByteArray text = "HTTP/1.1 " + QByteArray::number(reply.status) + ' '
        + reasonPhrase(reply.status) + "\r\n";
    if (!hasHeader(reply.headers, "Content-Type"))
        text += "Content-Type: application/json; charset=utf-8\r\n";
    for (const auto &header : reply.headers)
        text += header.first + ": " + header.second + "\r\n";
    if (!framing.isEmpty())
        text += framing + "\r\n";
    if (closing)
        text += "Connection: close\r\n";
    return text + "\r\n";
}

// Only the header line; head() adds its CRLF.
QByteArray contentLength(const QByteArray &body)
{
    return "Content-Length: " + QByteArray::number(body.size());
}

} // namespace

TestService::TestService(QObject *parent)
    : QTcpServer(parent)
{
}

TestService::~TestService()
{
    // The sockets are deleted with their parent; keep their last signals away
    // from a service that is already half gone.
    for (QSslSocket *socket : m_connections.keys())
        socket->disconnect(this);
}

bool TestService::start()
{
    // Default Options: the CA-signed certificate over TLS, secure protocol versions, a free port.
    return start(Options());
}

bool TestService::start(const Options &options)
{
    // Stored first because incomingConnection() reads the transport from m_options for every later
    // connection.
    m_options = options;
    m_startError.clear();
    if (options.transport == Transport::Tls) {
        const TestCerts::Identity identity = TestCerts::load(options.certificate);
        // A missing or unreadable NAME.pem or NAME.key gives a null identity; start() then fails
        // before listening, with startError() naming the base name and directory.
        if (identity.isNull()) {
            m_startError
                = QStringLiteral("cannot read the certificate \"%1\" in %2")
                      .arg(TestCerts::baseName(options.certificate), TestCerts::directory());
            return false;
        }
        // An empty CA list keeps OpenSSL from sending the test CA along with
        // the server certificate, whatever the process trusts by default.
        m_sslConfiguration = QSslConfiguration();
        m_sslConfiguration.setCaCertificates({});
        m_sslConfiguration.setLocalCertificate(identity.certificate);
        m_sslConfiguration.setPrivateKey(identity.privateKey);
        // With VerifyNone the service never asks the client for a certificate.
        m_sslConfiguration.setPeerVerifyMode(QSslSocket::VerifyNone);
        m_sslConfiguration.setProtocol(options.protocol);
        // Debian's OpenSSL refuses TLS 1.0 and 1.1 at its default security
        // level and would only drop the connection; an old server offers them
        // and answers a client that wants more with an alert.
        if (options.protocol != QSsl::SecureProtocols)
            m_sslConfiguration.setBackendConfigurationOption(
                "CipherString", QByteArrayLiteral("DEFAULT:@SECLEVEL=0"));
    }
    // Binds to loopback only; with port 0 the system picks one, read back through serverPort(). On
    // failure QTcpServer's errorString() becomes startError().
    if (!listen(QHostAddress::LocalHost, options.port)) {
        m_startError = errorString();
        return false;
    }
    return true;
}

QString TestService::origin() const
{
    // Always an https origin, also for the PlainHttp and Silent transports, since clients address
    // the port as https; serverPort() is 0 until listening succeeds.
    return QStringLiteral("https://127.0.0.1:%1").arg(serverPort());
}

QString TestService::localhostOrigin() const
{
    return QStringLiteral("https://localhost:%1").arg(serverPort());
}

void TestService::setAccount(const QString &username, const QString &password)
{
    m_username = username;
    m_password = password;
    m_hasAccount = true;
    // Every cookie issued before this call now fails hasSession(), so clients must sign in again.
    m_sessions.clear();
}

bool TestService::setAccountData(const QByteArray &json, QString *errorString)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    // A parse error or a top-level array ends here with the stored data untouched; NoError with a
    // non-object document means valid JSON that is not an object.
    if (!document.isObject()) {
        if (errorString) {
            *errorString = error.error == QJsonParseError::NoError
                ? QStringLiteral("the account is not a JSON object")
                : QStringLiteral("%1 at offset %2").arg(error.errorString()).arg(error.offset);
        }
        return false;
    }
    const QJsonObject account = document.object();
    // Without a "resources" key, "/api/resources_init" falls through to 404, although m_resources
    // is still overwritten.
    m_hasResources = account.contains(QStringLiteral("resources"));
    m_resources = compactJson(account.value(QStringLiteral("resources")));
    // A missing or non-object "boxes" or "projects" member clears that table.
    m_boxes = compactMembers(account.value(QStringLiteral("boxes")).toObject());
    m_projects = compactMembers(account.value(QStringLiteral("projects")).toObject());
    return true;
}

void TestService::setBody(const QByteArray &path, const QByteArray &body)
{
    // A later call for the same path replaces the body; bodies are consulted only after the
    // session check in replyFor().
    m_bodies.insert(path, body);
}

void TestService::setReply(const QByteArray &path, const Reply &reply)
{
    m_replies.insert(path, reply);
}

void TestService::setFault(const QByteArray &path, Fault fault, const QByteArray &body)
{
    Reply reply;
    reply.body = body;
    // Status stays 200 with no extra headers; send() decides how much of the body reaches the
    // client.
    reply.fault = fault;
    setReply(path, reply);
}

void TestService::clearReplies()
{
    // Both override tables are emptied; account data and sessions stay.
    m_replies.clear();
    m_bodies.clear();
}

bool TestService::waitForRequests(int count, int timeout)
{
    // Returns at once when enough requests are already recorded, since no further signal may come.
    if (m_requests.size() >= count)
        return true;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    // Both connections use loop as context, so they end when loop is destroyed on return. The
    // request is appended before requestReceived is emitted, so the count here includes it.
    connect(this, &TestService::requestReceived, &loop, [&] {
        if (m_requests.size() >= count)
            loop.quit();
    });
    // When the timer ends the wait first, the final count check returns false.
    timer.start(timeout);
    loop.exec();
    return m_requests.size() >= count;
}

void TestService::incomingConnection(qintptr socketDescriptor)
{
    // Parented to the service so open sockets are deleted with it. Without startServerEncryption()
    // a QSslSocket acts as a plain TCP socket, which the PlainHttp and Silent transports rely on.
    auto *socket = new QSslSocket(this);
    if (!socket->setSocketDescriptor(socketDescriptor)) {
        delete socket;
        return;
    }
    Connection connection;
    // Ids start at 1 and count every accepted connection, Silent ones included;
    // Request::connection copies the id so tests can tell whether a connection was reused.
    connection.id = ++m_connectionCount;
    connection.stalled = m_options.transport == Transport::Silent;
    m_connections.insert(socket, connection);
    // Removing the entry on disconnect is how readRequests() notices a closed connection;
    // deleteLater() keeps the socket alive until its signal has returned.
    connect(socket, &QSslSocket::disconnected, this, [this, socket] {
        m_connections.remove(socket);
        socket->deleteLater();
    });
    // A Silent connection gets no readyRead handler and no handshake, so it only ever sees its
    // disconnect.
    if (connection.stalled)
        return;
    connect(socket, &QSslSocket::readyRead, this, [this, socket] { readRequests(socket); });
    if (m_options.transport == Transport::Tls) {
        // The configuration is set per socket before the handshake; readyRead then reports
        // decrypted data only.
        socket->setSslConfiguration(m_sslConfiguration);
        socket->startServerEncryption();
    }
}

void TestService::readRequests(QSslSocket *socket)
{
    // Answers every complete request already buffered, so pipelined requests are all served from
    // one readyRead.
    for (;;) {
        // Re-read on every round: answering may close the connection.
        auto connection = m_connections.find(socket);
        if (connection == m_connections.end() || connection->stalled)
            return;
        // Unparsed bytes stay in the per-connection buffer across calls; a partial header or body
        // waits there for more data.
        connection->buffer += socket->readAll();
        QByteArray &buffer = connection->buffer;

        // A TLS hello sent to the plain HTTP transport has no line end to wait for.
        if (!buffer.isEmpty() && (buffer.at(0) < 'A' || buffer.at(0) > 'Z')) {
            send(socket, jsonError(400, "not an HTTP request"), false);
            return;
        }
        const int headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0) {
            // Only a header still unterminated past maxHeaderBytes is refused; anything shorter
            // waits.
            if (buffer.size() > maxHeaderBytes)
                send(socket, jsonError(400, "request header too large"), false);
            return;
        }
        // Splitting on '\n' leaves a '\r' on each line; trimmed() below removes it from the
        // request line, names and values.
        const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
        const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
        // "GET /api/tasks/inbox HTTP/1.1" splits into three parts; a target containing a space
        // yields four and is refused.
        if (requestLine.size() != 3 || !requestLine.at(2).startsWith("HTTP/1.")) {
            send(socket, jsonError(400, "bad request line"), false);
            return;
        }

        Request request;
        request.method = requestLine.at(0);
        request.path = requestLine.at(1);
        request.connection = connection->id;
        // HTTP/1.1 keeps the connection by default and HTTP/1.0 closes it; a Connection header
        // overrides either way, and any value other than "close", in any case, keeps it open.
        bool keepAlive = requestLine.at(2) != "HTTP/1.0";
        qint64 length = 0;
        for (int i = 1; i < lines.size(); ++i) {
            const int colon = lines.at(i).indexOf(':');
            // Lines with no colon, or starting with one, are skipped rather than refused.
            if (colon <= 0)
                continue;
            const QByteArray name = lines.at(i).left(colon).trimmed().toLower();
            const QByteArray value = lines.at(i).mid(colon + 1).trimmed();
            if (name == "cookie") {
                // Several Cookie headers are joined into one list that hasSession() scans.
                request.cookie += (request.cookie.isEmpty() ? "" : "; ") + value;
            } else if (name == "content-type") {
                request.contentType = value;
            } else if (name == "connection") {
                keepAlive = value.compare("close", Qt::CaseInsensitive) != 0;
            } else if (name == "content-length") {
                bool ok = false;
                length = value.toLongLong(&ok);
                // A non-number, negative or over-limit length is refused before any body is
                // awaited; with repeated Content-Length headers the last one counts.
                if (!ok || length < 0 || length > maxBodyBytes) {
                    send(socket, jsonError(400, "bad Content-Length"), false);
                    return;
                }
            } else if (name == "transfer-encoding") {
                // Any Transfer-Encoding is refused, chunked or not: request bodies are framed only
                // by Content-Length.
                send(socket, jsonError(501, "request bodies need a Content-Length"), false);
                return;
            }
        }
        const int bodyStart = headerEnd + 4;
        // Waits for the whole body, and the next readyRead parses the header again from the kept
        // buffer; a header ending at offset 100 with length 20 needs 124 bytes.
        if (buffer.size() < bodyStart + length)
            return;
        request.body = buffer.mid(bodyStart, int(length));
        // Removing exactly this request leaves any pipelined next request at the front of the
        // buffer.
        buffer.remove(0, bodyStart + int(length));

        // Recorded before send() so a requestReceived listener, waitForRequests() included,
        // already sees it.
        m_requests.append(request);
        const bool open = send(socket, replyFor(request), keepAlive);
        emit requestReceived();
        // After a close or a stall the loop stops; on close the connection's entry goes once the
        // socket disconnects, which is why each round looks it up again.
        if (!open)
            return;
    }
}

TestService::Reply TestService::replyFor(const Request &request)
{
    // Overrides and bodies are tried as sent and then percent-decoded, so setReply("/api/a b")
    // also answers a request for "/api/a%20b".
    const QByteArray decoded = QByteArray::fromPercentEncoding(request.path);
    auto reply = m_replies.constFind(request.path);
    if (reply == m_replies.constEnd())
        reply = m_replies.constFind(decoded);
    // Overrides answer before the sign-in and session checks, so they reach clients without a
    // cookie too.
    if (reply != m_replies.constEnd())
        return *reply;

    if (request.path == "/signin")
        return signIn(request);
    if (!request.path.startsWith("/api/"))
        return jsonError(404, "no such page");
    // Only "/api/" paths need a session; "/signin" was handled above, and other paths get 404
    // whatever the cookie.
    if (!hasSession(request.cookie))
        return jsonError(401, "not signed in");

    auto body = m_bodies.constFind(request.path);
    if (body == m_bodies.constEnd())
        body = m_bodies.constFind(decoded);
    if (body != m_bodies.constEnd()) {
        Reply found;
        found.body = *body;
        return found;
    }

    // Bodies from setBody() answer any method; the account data below answers GET only.
    if (request.method != "GET")
        return jsonError(405, "only GET here");
    const QByteArray projectPrefix = "/api/tasks/project/";
    const QByteArray boxPrefix = "/api/tasks/";
    Reply found;
    // Matches the exact target, so the same path with a query string ends in 404.
    if (request.path == "/api/resources_init" && m_hasResources) {
        found.body = m_resources;
        return found;
    }
    // The project prefix is tested first because it also starts with the box prefix; an unknown
    // project then gets 404 without a box lookup. The uuid is percent-decoded:
    // "/api/tasks/project/a%2Db" looks up "a-b".
    if (request.path.startsWith(projectPrefix)) {
        const QString uuid = QString::fromUtf8(
            QByteArray::fromPercentEncoding(request.path.mid(projectPrefix.size())));
        if (m_projects.contains(uuid)) {
            found.body = m_projects.value(uuid);
            return found;
        }
    } else if (request.path.startsWith(boxPrefix)) {
        // The box name is taken as sent, without percent-decoding: "/api/tasks/inbox" looks up
        // "inbox".
        const QString box = QString::fromUtf8(request.path.mid(boxPrefix.size()));
        if (m_boxes.contains(box)) {
            found.body = m_boxes.value(box);
            return found;
        }
    }
    return jsonError(404, "no such resource");
}

TestService::Reply TestService::signIn(const Request &request)
{
    // The method is checked first, so a GET to /signin gets 405 even with correct credentials.
    if (request.method != "POST")
        return jsonError(405, "sign in with POST");
    const QHash<QString, QString> form = decodeForm(request.body);
    // Without setAccount() every attempt fails; both fields must be present and match exactly,
    // case included.
    if (!m_hasAccount || !form.contains(QStringLiteral("username"))
        || !form.contains(QStringLiteral("password"))
        || form.value(QStringLiteral("username")) != m_username
        || form.value(QStringLiteral("password")) != m_password) {
        return jsonError(401, "wrong user name or password");
    }
    QByteArray token;
    // Four random 32-bit values in hex, each padded to eight digits, make a 32-character token;
    // 0xabc becomes "00000abc".
    for (int i = 0; i < 4; ++i)
        token += QByteArray::number(QRandomGenerator::global()->generate(), 16)
                     .rightJustified(8, '0');
    // Every successful sign-in adds a token; none is removed until setAccount().
    m_sessions.insert(token);
    Reply reply;
    reply.body = R"({"result":"signed in"})";
    // The cookie is the only header given; head() adds Content-Type and Content-Length.
    reply.headers.append({ "Set-Cookie", "session=" + token + "; Path=/; Secure; HttpOnly" });
    return reply;
}

bool TestService::hasSession(const QByteArray &cookie) const
{
    // Checks each "name=value" pair of the joined cookie text; "a=1; session=xyz" tests "xyz",
    // after the eight characters of "session=".
    for (const QByteArray &pair : cookie.split(';')) {
        const QByteArray trimmed = pair.trimmed();
        if (trimmed.startsWith("session=") && m_sessions.contains(trimmed.mid(8)))
            return true;
    }
    return false;
}

// Writes the reply; false when the connection is not to be read from again.
bool TestService::send(QSslSocket *socket, const Reply &reply, bool keepAlive)
{
    const QByteArray &body = reply.body;
    // Integer halving: a 5-byte body has a 2-byte first half, a 1-byte body an empty one.
    const QByteArray firstHalf = body.left(body.size() / 2);
    switch (reply.fault) {
    case Fault::None:
        // Keep-alive replies return true so readRequests() goes on; otherwise the head already
        // carries Connection: close and control reaches the disconnect below.
        socket->write(head(reply, contentLength(body), !keepAlive) + body);
        if (keepAlive)
            return true;
        break;
    case Fault::Stall:
        // The stalled flag makes readRequests() return on every later readyRead, so nothing more
        // is read or answered on this socket.
        m_connections[socket].stalled = true;
        return false;
    case Fault::CloseBeforeReply:
        break;
    case Fault::CloseMidBody:
        // Content-Length promises the whole body, only the first half is written, and the
        // disconnect below cuts the reply short.
        socket->write(head(reply, contentLength(body), true) + firstHalf);
        break;
    case Fault::StallMidBody:
        // Unlike CloseMidBody, no Connection: close and no disconnect: the socket stays open and
        // stalled.
        socket->write(head(reply, contentLength(body), false) + firstHalf);
        m_connections[socket].stalled = true;
        return false;
    case Fault::CloseMidBodyWithoutLength:
        // Empty framing leaves out both Content-Length and Transfer-Encoding, so the body can only
        // end with the connection, here after half of it.
        socket->write(head(reply, QByteArray(), true) + firstHalf);
        break;
    case Fault::Chunked:
        // A 5-byte body goes out as "2\r\n" with two bytes, "3\r\n" with three, then the
        // terminating zero-size chunk; chunk() drops an empty half.
        socket->write(head(reply, "Transfer-Encoding: chunked", !keepAlive) + chunk(firstHalf)
                      + chunk(body.mid(firstHalf.size())) + "0\r\n\r\n");
        if (keepAlive)
            return true;
        break;
    case Fault::BrokenChunked: {
        const QByteArray rest = body.mid(firstHalf.size());
        // The second chunk's size claims 64 bytes more than follow: a 10-byte body sends its
        // 5-byte rest under size 69, written "45", and the connection then closes.
        socket->write(head(reply, "Transfer-Encoding: chunked", true) + chunk(firstHalf)
                      + QByteArray::number(rest.size() + 64, 16) + "\r\n" + rest);
        break;
    }
    case Fault::GarbageStatusLine:
        // The first line carries no HTTP version, so a client cannot read a status even though a
        // Content-Length follows.
        socket->write("SPLAT " + QByteArray::number(reply.status) + " what\r\n"
                      + contentLength(body) + "\r\n\r\n" + body);
        break;
    }
    // Every branch that does not return reaches here; disconnectFromHost() writes what is pending
    // before closing.
    socket->disconnectFromHost();
    return false;
}
