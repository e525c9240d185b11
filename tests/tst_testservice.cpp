/*
 * Drives the local test service through a real QNetworkAccessManager and checks each part of its
 * behaviour: sign-in form decoding and session cookies, the refusal of API paths without a
 * session, the serving of account data and of exact override bodies, injected transport faults,
 * stalls, and certificate and transport variants. For each test, init() starts a fresh service
 * that holds one account and its data, then creates a new client. The request() helper builds URLs
 * from the service origin. The finish() helper waits for a reply and copies its outcome into a
 * plain Result. After the traffic, tests read the service's own log of requests and connections.
 */
#include "testcerts.h"
#include "testservice.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QtTest>

using Fault = TestService::Fault;
using ServerCertificate = TestCerts::ServerCertificate;

namespace {

// These are the credentials init() installs. The forms in signIn_data and
// servesAccountOnOneConnection must match them byte for byte, or the service answers 401.
const char username[] = "demo";
const char password[] = "s3cret-pw";

// Holds a snapshot of a reply taken by finish() before the reply is released, so tests compare
// plain values instead of touching a reply that is already scheduled for deletion.
struct Result
{
    // This is false when the finished signal did not arrive within finish()'s 10-second wait; the
    // other fields then show whatever state the reply had at that moment.
    bool finished = false;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    // The status stays 0 when no HTTP status line was parsed, for example after a dropped
    // connection, a garbage status line or a failed TLS handshake.
    int status = 0;
    QByteArray body;
    QByteArray setCookie;
    QByteArray location;
    // These are filled from the sslErrors signal during the handshake. The list stays empty over
    // plain HTTP or when the certificate is accepted.
    QList<QSslError::SslError> sslErrors;
};

// Only the structural parts of the account matter here; the sample service
// carries a realistic one.
const QByteArray account = R"({
    "resources": {"resources": {"projects": [{"uuid": "p 1/ü", "name": "Garden", "status": "inactive"}],
                                "contexts": [{"uuid": "c1", "name": "@home"}]}},
    "boxes": {"inbox": {"entities": [{"title": "Café au lait", "attribute": "inbox"}]},
              "today": {"entities": []}},
    "projects": {"p 1/ü": {"entities": [{"title": "Prune", "attribute": "next"}]}}
})";

} // namespace

// Every slot runs against its own service and client, built in init() and torn down in cleanup().
// The certificates test throws away init()'s service and starts one with its own options.
class TestServiceTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void signIn_data();
    void signIn();
    void apiNeedsSession_data();
    void apiNeedsSession();
    void servesAccountOnOneConnection();
    void servesExactBytes_data();
    void servesExactBytes();
    void overrides_data();
    void overrides();
    void stall();
    void certificates_data();
    void certificates();

private:
    // The path is appended to the origin as is and then parsed by QUrl, so callers must pass it in
    // wire form, already percent-encoded where needed.
    QNetworkRequest request(const QString &path) const;
    Result finish(QNetworkReply *reply);
    // This is a plain GET with no extra headers. A session cookie, when there is one, comes only
    // from the manager's own cookie jar after signInWith().
    Result get(const QString &path) { return finish(m_network->get(request(path))); }
    Result signInWith(const QByteArray &form);

    // Both are scoped pointers so that init() and cleanup() can replace or drop them explicitly
    // and in a chosen order.
    QScopedPointer<TestService> m_service;
    QScopedPointer<QNetworkAccessManager> m_network;
};

QNetworkRequest TestServiceTest::request(const QString &path) const
{
    return QNetworkRequest(QUrl(m_service->origin() + path));
}

// Waits in a local event loop until the reply finishes or 10 s pass, then reads status, body and
// headers. The sslErrors connection has to exist before the wait, because handshake errors are
// only reported while the event loop runs.
Result TestServiceTest::finish(QNetworkReply *reply)
{
    Result result;
    connect(reply, &QNetworkReply::sslErrors, this, [&result](const QList<QSslError> &errors) {
        for (const QSslError &error : errors)
            result.sslErrors.append(error.error());
    });
    // QSignalSpy::wait spins the event loop, and that is what lets the request, the handshake and
    // the reply make progress at all.
    QSignalSpy finished(reply, &QNetworkReply::finished);
    result.finished = finished.wait(10000);
    result.error = reply->error();
    // If no status line arrived, the attribute is an invalid QVariant and toInt() gives 0, which
    // tests expect for dropped connections and handshake failures.
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.body = reply->readAll();
    result.setCookie = reply->rawHeader("Set-Cookie");
    result.location = reply->rawHeader("Location");
    // Deletion is left to the event loop. The reply is no longer read after this point.
    reply->deleteLater();
    return result;
}

// Posts the form bytes exactly as given, so each test controls the encoding the service has to
// decode. Only the content type is set here.
Result TestServiceTest::signInWith(const QByteArray &form)
{
    QNetworkRequest signIn = request(QStringLiteral("/signin"));
    signIn.setHeader(QNetworkRequest::ContentTypeHeader,
                     QByteArrayLiteral("application/x-www-form-urlencoded"));
    return finish(m_network->post(signIn, form));
}

// The test CA is trusted once for the whole run. On failure, the message shows the certificate
// directory that was used.
void TestServiceTest::initTestCase()
{
    QVERIFY2(TestCerts::trustTestCa(), qPrintable(TestCerts::directory()));
}

// The account and its data are configured before start(). setAccountData reports unusable JSON
// through the error text. A new manager per test keeps one test's connections out of the next
// test's connection count.
void TestServiceTest::init()
{
    m_service.reset(new TestService);
    m_service->setAccount(QString::fromLatin1(username), QString::fromLatin1(password));
    QString error;
    QVERIFY2(m_service->setAccountData(account, &error), qPrintable(error));
    QVERIFY2(m_service->start(), qPrintable(m_service->startError()));
    m_network.reset(new QNetworkAccessManager);
}

// The client is destroyed before the service it talks to.
void TestServiceTest::cleanup()
{
    m_network.reset();
    m_service.reset();
}

// Each row gives the account the service holds, the raw form the client posts and the status
// expected back. A missing password field (401) is told apart from a present but empty one (the
// last row, 200).
void TestServiceTest::signIn_data()
{
    QTest::addColumn<QString>("accountName");
    QTest::addColumn<QString>("accountPassword");
    QTest::addColumn<QByteArray>("form");
    QTest::addColumn<int>("status");

    const QString name = QString::fromLatin1(username);
    const QString secret = QString::fromLatin1(password);
    QTest::newRow("matching") << name << secret << QByteArray("username=demo&password=s3cret-pw")
                              << 200;
    QTest::newRow("wrong password")
        << name << secret << QByteArray("username=demo&password=s3cret-px") << 401;
    QTest::newRow("wrong user name")
        << name << secret << QByteArray("username=demo2&password=s3cret-pw") << 401;
    QTest::newRow("no password field") << name << QString() << QByteArray("username=demo") << 401;
    // The form decodes with "+" as a space and %26, %3D, %2B as "&", "=", "+", and the UTF-8
    // escapes as non-ASCII letters. It must equal the account exactly for the 200 to come back.
    QTest::newRow("plus is space, percent escapes are UTF-8")
        << QStringLiteral("a b&c=d+é") << QStringLiteral("p%&ü 日本")
        << QByteArray("username=a+b%26c%3Dd%2B%C3%A9&password=p%25%26%C3%BC+%E6%97%A5%E6%9C%AC")
        << 200;
    QTest::newRow("empty name and password")
        << QString() << QString() << QByteArray("username=&password=") << 200;
}

// Each row replaces init()'s account. A success must set a session cookie with Path=/, Secure and
// HttpOnly. A failure must set no cookie and answer with a JSON object. In neither case may the
// body echo the name or password.
void TestServiceTest::signIn()
{
    QFETCH(QString, accountName);
    QFETCH(QString, accountPassword);
    QFETCH(QByteArray, form);
    QFETCH(int, status);

    m_service->setAccount(accountName, accountPassword);
    const Result result = signInWith(form);
    QVERIFY(result.finished);
    QCOMPARE(result.status, status);
    if (status == 200) {
        QVERIFY2(result.setCookie.startsWith("session="), result.setCookie);
        QVERIFY2(result.setCookie.endsWith("; Path=/; Secure; HttpOnly"), result.setCookie);
    } else {
        QVERIFY(result.setCookie.isEmpty());
        QVERIFY(QJsonDocument::fromJson(result.body).isObject());
    }
    for (const QString &secret : { accountName, accountPassword }) {
        // Empty values are skipped because every body trivially contains an empty byte array.
        if (!secret.isEmpty())
            QVERIFY2(!result.body.contains(secret.toUtf8()), result.body);
    }
}

// Every API path is probed with no cookie or with a made-up one, including a path the service has
// no route for. The session check therefore has to come before routing.
void TestServiceTest::apiNeedsSession_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("cookie");

    QTest::newRow("resources, no cookie") << QStringLiteral("/api/resources_init") << QByteArray();
    QTest::newRow("box, no cookie") << QStringLiteral("/api/tasks/inbox") << QByteArray();
    QTest::newRow("project, no cookie")
        << QStringLiteral("/api/tasks/project/p%201%2F%C3%BC") << QByteArray();
    QTest::newRow("unknown, no cookie") << QStringLiteral("/api/nothing") << QByteArray();
    QTest::newRow("made-up session")
        << QStringLiteral("/api/tasks/inbox") << QByteArray("session=0123456789abcdef");
}

void TestServiceTest::apiNeedsSession()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, cookie);

    QNetworkRequest probe = request(path);
    if (!cookie.isEmpty())
        probe.setRawHeader("Cookie", cookie);
    const Result result = finish(m_network->get(probe));
    // Qt reports an HTTP 401 as AuthenticationRequiredError, so both the status and the error are
    // pinned.
    QCOMPARE(result.status, 401);
    QCOMPARE(result.error, QNetworkReply::AuthenticationRequiredError);
}

// Signs in once, then fetches resources, a box, a project by its percent-encoded uuid and three
// unknown paths. It then checks the request log and that all seven requests travelled on a single
// keep-alive connection.
void TestServiceTest::servesAccountOnOneConnection()
{
    const QByteArray form = "username=demo&password=s3cret-pw";
    QCOMPARE(signInWith(form).status, 200);

    const Result resources = get(QStringLiteral("/api/resources_init"));
    QCOMPARE(resources.status, 200);
    const QJsonObject expected = QJsonDocument::fromJson(account).object();
    // The resources endpoint returns only the inner "resources" object of the account, not the
    // whole account.
    QCOMPARE(QJsonDocument::fromJson(resources.body).object(),
             expected.value(QStringLiteral("resources")).toObject());

    const Result inbox = get(QStringLiteral("/api/tasks/inbox"));
    QCOMPARE(inbox.status, 200);
    // The body comes back as compact JSON with its keys sorted ("attribute" before "title"), not
    // as the account text was written.
    QCOMPARE(inbox.body,
             QByteArray(R"({"entities":[{"attribute":"inbox","title":"Café au lait"}]})"));

    const Result project = get(QStringLiteral("/api/tasks/project/p%201%2F%C3%BC"));
    QCOMPARE(project.status, 200);
    QCOMPARE(project.body, QByteArray(R"({"entities":[{"attribute":"next","title":"Prune"}]})"));

    // An unknown box, a project uuid that does not exist and a path outside /api each get 404 once
    // the session is valid.
    QCOMPARE(get(QStringLiteral("/api/tasks/someday")).status, 404);
    QCOMPARE(get(QStringLiteral("/api/tasks/project/p1")).status, 404);
    QCOMPARE(get(QStringLiteral("/elsewhere")).status, 404);

    const QList<TestService::Request> requests = m_service->requests();
    // Seven requests: one sign-in, three successful GETs and three 404s.
    QCOMPARE(requests.size(), 7);
    QCOMPARE(requests.at(0).method, QByteArray("POST"));
    QCOMPARE(requests.at(0).path, QByteArray("/signin"));
    QCOMPARE(requests.at(0).contentType, QByteArray("application/x-www-form-urlencoded"));
    QCOMPARE(requests.at(0).body, form);
    QVERIFY(requests.at(0).cookie.isEmpty());
    // Index 3 is the project request. The log keeps the path as it was sent, still
    // percent-encoded.
    QCOMPARE(requests.at(3).path, QByteArray("/api/tasks/project/p%201%2F%C3%BC"));
    for (const TestService::Request &request : requests.mid(1)) {
        QCOMPARE(request.method, QByteArray("GET"));
        QVERIFY2(request.cookie.startsWith("session="), request.path);
        QVERIFY(request.body.isEmpty());
    }
    // Connections are numbered from 1, so every request sharing connection 1 means no reconnect
    // happened.
    for (const TestService::Request &request : requests)
        QCOMPARE(request.connection, 1);
    QCOMPARE(m_service->connectionCount(), 1);
}

// Override paths are written here in decoded form. The bodies include broken JSON, control bytes,
// invalid UTF-8 and an empty body, and all of them must come back untouched.
void TestServiceTest::servesExactBytes_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("body");

    QTest::newRow("not JSON") << QByteArray("/api/tasks/today") << QByteArray("{\"entities\": [");
    // The explicit length of 20 keeps the embedded NUL and the trailing CR LF: 15 bytes of JSON,
    // plus CR LF, NUL and CR LF.
    QTest::newRow("CR LF and NUL")
        << QByteArray("/api/tasks/next") << QByteArray("{\"entities\":[]}\r\n\0\r\n", 20);
    QTest::newRow("invalid UTF-8")
        << QByteArray("/api/tasks/waiting") << QByteArray("{\"title\":\"\xff\xfe\xc3\"}");
    QTest::newRow("empty") << QByteArray("/api/resources_init") << QByteArray();
    // The override key is the decoded uuid path. The request arrives encoded, so the service has
    // to match after decoding.
    QTest::newRow("project, matched decoded")
        << QByteArray("/api/tasks/project/p 1/ü") << QByteArray("{\"entities\":[1]}");
}

// Signs in, then fetches the overridden path in its wire form and expects the stored bytes back
// exactly.
void TestServiceTest::servesExactBytes()
{
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, body);

    m_service->setBody(path, body);
    QCOMPARE(signInWith("username=demo&password=s3cret-pw").status, 200);
    // Everything except "/" is percent-encoded. For example, "/api/tasks/project/p 1/ü" goes out
    // as "/api/tasks/project/p%201/%C3%BC".
    const QString onTheWire
        = QString::fromUtf8(QUrl::toPercentEncoding(QString::fromUtf8(path), "/"));
    const Result result = get(onTheWire);
    QCOMPARE(result.status, 200);
    QCOMPARE(result.body, body);
}

// Each row gives an override reply for /api/tasks/today and what the client should observe: the Qt
// error, the status and the body. The "status 200 without signing in" row shows that an override
// is served even without a session.
void TestServiceTest::overrides_data()
{
    QTest::addColumn<TestService::Reply>("reply");
    QTest::addColumn<QNetworkReply::NetworkError>("error");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");

    const QByteArray body = R"({"entities":[{"title":"Water the plants"}]})";
    // The lambda builds a reply that carries the shared body, with status 200 and no extra headers
    // unless the caller says otherwise.
    const auto reply = [&](Fault fault, int status = 200, TestService::Headers headers = {}) {
        TestService::Reply reply;
        reply.status = status;
        reply.body = body;
        reply.headers = headers;
        reply.fault = fault;
        return reply;
    };

    // A 500 status surfaces as InternalServerError, and the body is still readable.
    QTest::newRow("status 500") << reply(Fault::None, 500) << QNetworkReply::InternalServerError
                                << 500 << body;
    QTest::newRow("status 200 without signing in")
        << reply(Fault::None) << QNetworkReply::NoError << 200 << body;
    // The reply surfaces as a 302 carrying its Location header. No second request to port 1 is
    // made.
    QTest::newRow("redirect, not followed")
        << reply(Fault::None, 302, { { "Location", "https://127.0.0.1:1/elsewhere" } })
        << QNetworkReply::NoError << 302 << body;
    QTest::newRow("close before reply")
        << reply(Fault::CloseBeforeReply) << QNetworkReply::RemoteHostClosedError << 0
        << QByteArray();
    // The expected body is left empty here, so overrides() skips comparing whatever partial bytes
    // Qt kept.
    QTest::newRow("close mid-body") << reply(Fault::CloseMidBody)
                                    << QNetworkReply::RemoteHostClosedError << 200 << QByteArray();
    // Without a Content-Length, closing the connection ends the body, so Qt treats the reply as
    // complete. For this 43-byte body that means the first 21 bytes.
    QTest::newRow("close mid-body without length: looks complete")
        << reply(Fault::CloseMidBodyWithoutLength) << QNetworkReply::NoError << 200
        << body.left(body.size() / 2);
    QTest::newRow("chunked") << reply(Fault::Chunked) << QNetworkReply::NoError << 200 << body;
    QTest::newRow("broken chunked") << reply(Fault::BrokenChunked)
                                    << QNetworkReply::RemoteHostClosedError << 200 << QByteArray();
    // Qt takes a reply that does not begin with "HTTP/" for a dropped connection.
    QTest::newRow("garbage status line")
        << reply(Fault::GarbageStatusLine) << QNetworkReply::RemoteHostClosedError << 0
        << QByteArray();
}

// Installs the row's reply for /api/tasks/today and fetches that path without signing in.
void TestServiceTest::overrides()
{
    QFETCH(TestService::Reply, reply);
    QFETCH(QNetworkReply::NetworkError, error);
    QFETCH(int, status);
    QFETCH(QByteArray, body);

    m_service->setReply("/api/tasks/today", reply);
    const Result result = get(QStringLiteral("/api/tasks/today"));
    QVERIFY(result.finished);
    QCOMPARE(result.error, error);
    QCOMPARE(result.status, status);
    // The body is pinned only when a body is expected or the transfer succeeded. What Qt keeps
    // from an aborted transfer is not checked.
    if (!body.isEmpty() || error == QNetworkReply::NoError)
        QCOMPARE(result.body, body);
    if (status == 302)
        QCOMPARE(result.location, QByteArray("https://127.0.0.1:1/elsewhere"));
}

// Stall keeps the request open with no answer. waitForRequests(1) proves the request reached the
// service before the reply is checked as still pending.
void TestServiceTest::stall()
{
    m_service->setFault("/api/tasks/today", Fault::Stall);
    QNetworkReply *reply = m_network->get(request(QStringLiteral("/api/tasks/today")));
    QVERIFY(m_service->waitForRequests(1));
    // Long enough for any reply already written to arrive.
    QTest::qWait(300);
    QVERIFY(!reply->isFinished());
    // An abort ends the reply with OperationCanceledError, which tells it apart from a timeout or
    // a close by the server.
    reply->abort();
    QCOMPARE(reply->error(), QNetworkReply::OperationCanceledError);
    delete reply;
}

// Each row combines a server certificate, a transport, the host name used to reach the service,
// whether the test CA stays trusted, and the SSL error expected.
void TestServiceTest::certificates_data()
{
    QTest::addColumn<ServerCertificate>("certificate");
    QTest::addColumn<TestService::Transport>("transport");
    QTest::addColumn<bool>("viaLocalhost");
    QTest::addColumn<bool>("trustCa");
    QTest::addColumn<QSslError::SslError>("sslError");

    const auto tls = TestService::Transport::Tls;
    QTest::newRow("CA-signed, 127.0.0.1")
        << ServerCertificate::CaSigned << tls << false << true << QSslError::NoError;
    QTest::newRow("CA-signed, localhost")
        << ServerCertificate::CaSigned << tls << true << true << QSslError::NoError;
    // With only the system CAs trusted, the CA-signed certificate has no known issuer.
    QTest::newRow("CA-signed, CA not trusted")
        << ServerCertificate::CaSigned << tls << false << false
        << QSslError::UnableToGetLocalIssuerCertificate;
    QTest::newRow("self-signed") << ServerCertificate::SelfSigned << tls << false << true
                                 << QSslError::SelfSignedCertificate;
    QTest::newRow("expired") << ServerCertificate::Expired << tls << true << true
                             << QSslError::CertificateExpired;
    QTest::newRow("wrong host") << ServerCertificate::WrongHost << tls << false << true
                                << QSslError::HostNameMismatch;
    // The client still attempts TLS against a server that speaks plain HTTP, so the handshake
    // fails without any particular certificate error.
    QTest::newRow("plain HTTP") << ServerCertificate::CaSigned << TestService::Transport::PlainHttp
                                << false << true << QSslError::NoError;
}

// Replaces init()'s service with one started with the row's options and no account. A 404 for
// /elsewhere proves the handshake succeeded and the request reached routing.
void TestServiceTest::certificates()
{
    QFETCH(ServerCertificate, certificate);
    QFETCH(TestService::Transport, transport);
    QFETCH(bool, viaLocalhost);
    QFETCH(bool, trustCa);
    QFETCH(QSslError::SslError, sslError);

    m_service.reset(new TestService);
    TestService::Options options;
    options.certificate = certificate;
    options.transport = transport;
    QVERIFY2(m_service->start(options), qPrintable(m_service->startError()));

    const QString origin = viaLocalhost ? m_service->localhostOrigin() : m_service->origin();
    QNetworkRequest probe(QUrl(origin + QStringLiteral("/elsewhere")));
    // For this row, the request's CA list is replaced with the system CAs only, which drops the
    // test CA trusted in initTestCase().
    if (!trustCa) {
        QSslConfiguration systemOnly = probe.sslConfiguration();
        systemOnly.setCaCertificates(QSslConfiguration::systemCaCertificates());
        probe.setSslConfiguration(systemOnly);
    }
    const Result result = finish(m_network->get(probe));
    QVERIFY(result.finished);
    // Only a TLS row that expects no error should succeed. Plain HTTP and every certificate fault
    // must end in a handshake failure with no status.
    if (transport == TestService::Transport::Tls && sslError == QSslError::NoError) {
        QVERIFY(result.sslErrors.isEmpty());
        QCOMPARE(result.status, 404);
    } else {
        QCOMPARE(result.error, QNetworkReply::SslHandshakeFailedError);
        QCOMPARE(result.status, 0);
        // On failure, the message shows the first SSL error's enum value.
        if (sslError != QSslError::NoError)
            QVERIFY2(result.sslErrors.contains(sslError),
                     qPrintable(QString::number(result.sslErrors.value(0))));
    }
}

// No GUI is needed, so the test runs without a GUI application object.
QTEST_GUILESS_MAIN(TestServiceTest)
#include "tst_testservice.moc"
