// The engine against a local HTTPS task service: the requests it sends, the
// statuses it reports, what it logs and what it keeps, for whole runs and for
// every kind of failure.

#include "debugcapture.h"
#include "statuswait.h"
#include "testcerts.h"
#include "testservice.h"
#include "vylogic.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaMethod>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// These are the account init() installs. wholeRun expects them as form fields in the sign-in body,
// and several tests check that they never appear in the debug output.
const QString userName = QStringLiteral("alice");
const QString password = QStringLiteral("s3cret-pass");

using Emission = QPair<int, QString>;

// A fixture that cannot be read aborts the whole test program, because no test can give a
// meaningful result without it.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s: %s", qPrintable(path), qPrintable(file.errorString()));
    return file.readAll();
}

QByteArray fixture(const char *name)
{
    // DATA_DIR is a string literal from the build, joined with "/" at compile time.
    return readFile(QStringLiteral(DATA_DIR "/") + QLatin1String(name));
}

} // namespace

// Each slot gets a service from init(), started with default options and loaded with
// run-account.json. Saved files all go to one path in m_dir, so each save overwrites the one
// before.
class tst_VyLogic : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void metaObject();
    void newEngine();
    void wholeRun_data();
    void wholeRun();
    void debugLines();
    void formEncoding_data();
    void formEncoding();
    void failure_data();
    void failure();
    void certificateFailure_data();
    void certificateFailure();
    void connectionRefused();
    void transferTimeout();
    void redirectIsNotFollowed();
    void newRunWhileOneIsInFlight();
    void laterRun_data();
    void laterRun();

private:
    // Runs the engine until it reports a status other than 1.
    QList<Emission> runToEnd(VyLogic &engine, const QString &user = userName,
                             const QString &pass = password);
    // Returns the text "save failed" instead of aborting, so a failed save shows up as a mismatch
    // in the caller's comparison.
    QByteArray savedFile(VyLogic &engine, int fileType);
    QByteArray projectsToActive(const QByteArray &account);

    // This is a raw pointer so that connectionRefused can delete the service early. cleanup() then
    // deletes a null pointer, which does nothing.
    TestService *m_service = nullptr;
    QTemporaryDir m_dir;
};

void tst_VyLogic::initTestCase()
{
    QVERIFY(TestCerts::trustTestCa());
    QVERIFY(m_dir.isValid());
}

// Unlike in the other test file, the service is started before the account and data are set.
void tst_VyLogic::init()
{
    m_service = new TestService;
    QVERIFY2(m_service->start(), qPrintable(m_service->startError()));
    m_service->setAccount(userName, password);
    QString error;
    QVERIFY2(m_service->setAccountData(fixture("run-account.json"), &error), qPrintable(error));
}

void tst_VyLogic::cleanup()
{
    delete m_service;
    m_service = nullptr;
}

// The local context object ends the connection when this function returns, so a later run of the
// same engine no longer appends to this list. The run counts as over at the first status other
// than 1. After 15 s without one, it only warns, and the caller's comparisons report what did
// arrive.
QList<Emission> tst_VyLogic::runToEnd(VyLogic &engine, const QString &user, const QString &pass)
{
    QList<Emission> emissions;
    QObject context;
    connect(&engine, &VyLogic::downloadStatusUpdated, &context,
            [&](int status, const QString &message) {
                emissions.append({ status, message });
            });
    engine.ConnectAndDownload(user, pass);
    const auto ended = [&] { return !emissions.isEmpty() && emissions.last().first != 1; };
    if (!waitForStatus(engine, ended, 15000))
        qWarning("the run did not end");
    // Anything that still arrives would be a request the run should not send.
    QTest::qWait(50);
    return emissions;
}

// Type 0 is compared with the formatted listing in run-by-box.txt. Type 1 holds each box's raw
// reply bodies under a heading.
QByteArray tst_VyLogic::savedFile(VyLogic &engine, int fileType)
{
    const QString path = m_dir.filePath(QStringLiteral("saved"));
    if (engine.SaveDataToFile(path, fileType) != VyLogic::SaveOk)
        return "save failed";
    return readFile(path);
}

// Sets every project's status to "active" so that the engine finds no inactive project and
// requests none. JSON values are copies, so each level has to be written back outward. toJson
// re-indents the text, but the content stays the same.
QByteArray tst_VyLogic::projectsToActive(const QByteArray &account)
{
    QJsonObject root = QJsonDocument::fromJson(account).object();
    QJsonObject resources = root.value(QLatin1String("resources")).toObject();
    QJsonObject inner = resources.value(QLatin1String("resources")).toObject();
    QJsonArray projects = inner.value(QLatin1String("projects")).toArray();
    for (int i = 0; i < projects.size(); ++i) {
        QJsonObject project = projects.at(i).toObject();
        project.insert(QStringLiteral("status"), QStringLiteral("active"));
        projects[i] = project;
    }
    inner.insert(QStringLiteral("projects"), projects);
    resources.insert(QStringLiteral("resources"), inner);
    root.insert(QStringLiteral("resources"), resources);
    return QJsonDocument(root).toJson();
}

// Pins the engine's Qt-visible interface. It derives from QWidget, adds no properties, enums,
// class info or invocable constructors, and has exactly these methods in declaration order. Index
// 0 is the signal, 1 to 4 are private slots and 5 to 9 are public invokable methods.
void tst_VyLogic::metaObject()
{
    const QMetaObject *meta = &VyLogic::staticMetaObject;
    QCOMPARE(meta->className(), "VyLogic");
    QCOMPARE(meta->superClass(), &QWidget::staticMetaObject);
    // A count equal to its offset means the class adds none of its own.
    QCOMPARE(meta->propertyCount(), meta->propertyOffset());
    QCOMPARE(meta->enumeratorCount(), meta->enumeratorOffset());
    QCOMPARE(meta->classInfoCount(), meta->classInfoOffset());
    QCOMPARE(meta->constructorCount(), 0);

    using Method = QPair<QByteArray, QList<QByteArray>>; // signature, parameter names
    const QList<Method> expected = {
        { "downloadStatusUpdated(int,QString)", { "status", "message" } },
        { "replyFinished()", {} },
        { "replyError(QNetworkReply::NetworkError)", { "code" } },
        { "replySSLError(QList<QSslError>)", { "errors" } },
        { "ignoreSSLErrors(QNetworkReply*,QList<QSslError>)", { "reply", "errors" } },
        { "ConnectAndDownload(QString,QString)", { "username", "password" } },
        { "SetDataModelOrdering(int)", { "order" } },
        { "GetDataModel()", {} },
        { "GetSaveFileName(int)", { "fileType" } },
        { "SaveDataToFile(QString,int)", { "filename", "fileType" } },
    };
    QList<Method> methods;
    // Starting at methodOffset skips the methods inherited from QWidget.
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i)
        methods.append({ meta->method(i).methodSignature(), meta->method(i).parameterNames() });
    QCOMPARE(methods, expected);

    QCOMPARE(meta->method(meta->methodOffset()).methodType(), QMetaMethod::Signal);
    for (int i = 1; i <= 4; ++i) {
        QCOMPARE(meta->method(meta->methodOffset() + i).methodType(), QMetaMethod::Slot);
        QCOMPARE(meta->method(meta->methodOffset() + i).access(), QMetaMethod::Private);
    }
    for (int i = 5; i <= 9; ++i) {
        QCOMPARE(meta->method(meta->methodOffset() + i).methodType(), QMetaMethod::Method);
        QCOMPARE(meta->method(meta->methodOffset() + i).access(), QMetaMethod::Public);
    }
    // ConnectAndDownload returns int, GetDataModel returns QVariantList and GetSaveFileName
    // returns QString.
    QCOMPARE(meta->method(meta->methodOffset() + 5).typeName(), "int");
    QCOMPARE(meta->method(meta->methodOffset() + 7).typeName(), "QVariantList");
    QCOMPARE(meta->method(meta->methodOffset() + 8).typeName(), "QString");
}

// Constructing the engine sends nothing and emits nothing. It owns exactly one network manager,
// whose transfer timeout defaults to 60000 ms whether or not an origin is given. Before any run,
// SetDataModelOrdering(0) returns 0, and afterwards the model holds 8 entries.
void tst_VyLogic::newEngine()
{
    VyLogic engine(m_service->origin());
    QSignalSpy spy(&engine, &VyLogic::downloadStatusUpdated);
    QVERIFY(engine.GetDataModel().isEmpty());
    QVERIFY(!engine.isVisible());
    QCOMPARE(engine.findChildren<QNetworkAccessManager *>().size(), 1);
    QCOMPARE(engine.SetDataModelOrdering(0), 0);
    QCOMPARE(engine.GetDataModel().size(), 8);
    // The wait gives any queued work a chance to emit before the spy is checked.
    QTest::qWait(20);
    QCOMPARE(spy.count(), 0);
    QVERIFY(m_service->requests().isEmpty());

    QCOMPARE(VyLogic::defaultTransferTimeout, 60000);
    QCOMPARE(engine.findChild<QNetworkAccessManager *>()->transferTimeout(), 60000);
    VyLogic builtIn;
    const QList<QNetworkAccessManager *> managers = builtIn.findChildren<QNetworkAccessManager *>();
    QCOMPARE(managers.size(), 1);
    QCOMPARE(managers.first()->transferTimeout(), 60000);
}

// projectPaths lists the requests expected for inactive projects, in fixture order. The uuid
// "old/ideas?#1" goes out as "old%2Fideas%3F%231", so the slash, "?" and "#" stay inside a single
// path segment.
void tst_VyLogic::wholeRun_data()
{
    QTest::addColumn<QByteArray>("account");
    QTest::addColumn<QList<QByteArray>>("projectPaths");

    const QByteArray account = fixture("run-account.json");
    QTest::newRow("two inactive projects")
        << account
        << QList<QByteArray> { "/api/tasks/project/p-garden",
                               "/api/tasks/project/old%2Fideas%3F%231" };
    QTest::newRow("no inactive project") << projectsToActive(account) << QList<QByteArray>();
    // Only a segment that is wholly "." or ".." means something else.
    QByteArray dotted = account;
    // "..." and "a.b" are ordinary segments and go out unescaped. Only segments that are exactly
    // "." or ".." are refused, as failure_data shows.
    dotted.replace("\"p-garden\"", "\"...\"").replace("\"old/ideas?#1\"", "\"a.b\"");
    QTest::newRow("uuids with dots")
        << dotted << QList<QByteArray> { "/api/tasks/project/...", "/api/tasks/project/a.b" };
}

// Runs a whole download and checks the status sequence: "Logging in", resources, seven boxes, one
// status per inactive project, then status 2. It also checks the request paths in the same order,
// the form and cookies, a single connection, and the saved listing.
void tst_VyLogic::wholeRun()
{
    QFETCH(QByteArray, account);
    QFETCH(QList<QByteArray>, projectPaths);
    const bool withInactiveProjects = !projectPaths.isEmpty();
    QVERIFY(m_service->setAccountData(account));

    VyLogic engine(m_service->origin());
    QVariantList listAtFinish;
    // The lambda takes only the status. It copies the model at the moment status 2 is emitted, so
    // a model changed after the finish would show up as a difference.
    connect(&engine, &VyLogic::downloadStatusUpdated, this, [&](int status) {
        if (status == VyLogic::StatusFinished)
            listAtFinish = engine.GetDataModel();
    });
    const QList<Emission> emissions = runToEnd(engine);

    QList<QByteArray> paths = { "/signin", "/api/resources_init" };
    QList<Emission> expected = { { 1, QStringLiteral("Logging in") },
                                 { 1, QStringLiteral("Downloading data for box: resources") } };
    for (const char *box :
         { "inbox", "today", "next", "tomorrow", "scheduled", "someday", "waiting" }) {
        paths.append(QByteArray("/api/tasks/") + box);
        expected.append({ 1, QStringLiteral("Downloading data for box: ") + QLatin1String(box) });
    }
    paths.append(projectPaths);
    // Every project request reports the same message, "inactive projects", not its uuid.
    for (int i = 0; i < projectPaths.size(); ++i)
        expected.append({ 1, QStringLiteral("Downloading data for box: inactive projects") });
    expected.append({ 2, QStringLiteral("Downloading finished") });
    QCOMPARE(emissions, expected);

    const QList<TestService::Request> requests = m_service->requests();
    QList<QByteArray> requested;
    for (const TestService::Request &request : requests)
        requested.append(request.path);
    QCOMPARE(requested, paths);

    const TestService::Request &signIn = requests.first();
    QCOMPARE(signIn.method, QByteArray("POST"));
    QCOMPARE(signIn.contentType, QByteArray("application/x-www-form-urlencoded"));
    QCOMPARE(signIn.body, QByteArray("username=alice&password=s3cret-pass"));
    QVERIFY(signIn.cookie.isEmpty());
    for (const TestService::Request &request : requests.mid(1)) {
        QCOMPARE(request.method, QByteArray("GET"));
        QVERIFY2(request.cookie.startsWith("session="), request.path.constData());
        QVERIFY(request.body.isEmpty());
    }
    // One TLS connection carries the whole chain.
    QCOMPARE(m_service->connectionCount(), 1);

    // The list the user interface reads on status 2 is the finished one.
    QCOMPARE(listAtFinish, engine.GetDataModel());
    if (withInactiveProjects) {
        QCOMPARE(savedFile(engine, 0), fixture("run-by-box.txt"));
    } else {
        // With no inactive project, the listing must still end with the empty "inactive projects:"
        // heading, and no project task such as "Prune roses" may appear.
        const QByteArray text = savedFile(engine, 0);
        QVERIFY(!text.contains("Prune roses"));
        QVERIFY(text.endsWith("waiting:\nName:     Parcel\nBox:      waiting\nProject:  \n"
                              "Context:  Phone\nPriority: 0\n\ninactive projects:\n"));
    }
}

// The debug output has twelve lines: the sign-in, resources, seven boxes and two projects, then
// the finish. Each body is quoted as QDebug prints strings. Index 9 is the first inactive project
// because 0 is the sign-in, 1 the resources and 2 to 8 the boxes.
void tst_VyLogic::debugLines()
{
    // Bodies are written as the service sent them, byte for byte.
    const QByteArray inbox = "{\"entities\": [\r\n  {\"title\": \"Tea \xc3\xa9\"}\r\n]}";
    m_service->setBody("/api/tasks/inbox", inbox);

    VyLogic engine(m_service->origin());
    DebugCapture capture;
    runToEnd(engine);
    const QStringList lines = capture.lines();

    QCOMPARE(lines.size(), 12); // eleven replies and the finish
    QCOMPARE(lines.at(0),
             QStringLiteral("login  reply body:\n \"{\\\"result\\\":\\\"signed in\\\"}\""));
    QVERIFY(lines.at(1).startsWith(QStringLiteral("resources  reply body:\n \"{")));
    QVERIFY(lines.at(2).startsWith(QStringLiteral("inbox  reply body:\n \"{")));
    QVERIFY(lines.at(9).startsWith(QStringLiteral("inactive projects  reply body:\n \"{")));
    QCOMPARE(lines.last(), QStringLiteral("\"Downloading finished\""));
    for (const QString &line : lines) {
        QVERIFY(!line.contains(userName));
        QVERIFY(!line.contains(password));
    }

    // The raw save writes the inbox body with its CR LF unchanged. It ends with both project
    // bodies, one per line, under the "inactive projects" heading.
    const QByteArray raw = savedFile(engine, 1);
    QVERIFY(raw.startsWith("inbox:\n" + inbox + "\n\ntoday:\n"));
    QVERIFY(raw.endsWith(
        "\n\ninactive projects:\n"
        "{\"entities\":[{\"attribute\":\"next\",\"priority\":2,\"project\":\"p-garden\","
        "\"title\":\"Prune roses\"},{\"attribute\":\"noplan\",\"project\":\"p-garden\","
        "\"title\":\"Buy seeds\"}]}\n"
        "{\"entities\":[{\"attribute\":\"waiting\",\"context\":\"c-desk\",\"priority\":1,"
        "\"project\":\"old/ideas?#1\",\"title\":\"Learn the cello\"},{\"attribute\":\"today\","
        "\"project\":\"old/ideas?#1\",\"title\":\"Sail\"}]}\n\n\n"));
}

// Each row gives credentials and the exact form body expected. Letters, digits and "*-._" are
// kept, a space becomes "+", and "~!'()" plus every reserved character are escaped, with non-ASCII
// as UTF-8. For example, "1+1%2" becomes "1%2B1%252".
void tst_VyLogic::formEncoding_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("pass");
    QTest::addColumn<QByteArray>("body");

    QTest::newRow("empty fields") << QString() << QString() << QByteArray("username=&password=");
    QTest::newRow("reserved characters") << QStringLiteral("a&b=c") << QStringLiteral("1+1%2")
                                         << QByteArray("username=a%26b%3Dc&password=1%2B1%252");
    QTest::newRow("space becomes plus") << QStringLiteral(" bob ") << QStringLiteral("two words")
                                        << QByteArray("username=+bob+&password=two+words");
    QTest::newRow("outside ASCII as UTF-8")
        << QStringLiteral("J\u00fcrgen") << QStringLiteral("\u65e5\u672c")
        << QByteArray("username=J%C3%BCrgen&password=%E6%97%A5%E6%9C%AC");
    QTest::newRow("kept as they are") << QStringLiteral("Az09*-._") << QStringLiteral("~!'()")
                                      << QByteArray("username=Az09*-._&password=%7E%21%27%28%29");
}

// Also checks that neither credential appears in the debug output or the final message.
void tst_VyLogic::formEncoding()
{
    QFETCH(QString, user);
    QFETCH(QString, pass);
    QFETCH(QByteArray, body);

    // The service decodes the form and accepts only this account, so a run
    // that gets past the sign-in proves the values arrived unchanged.
    m_service->setAccount(user, pass);
    VyLogic engine(m_service->origin());
    DebugCapture capture;
    const QList<Emission> emissions = runToEnd(engine, user, pass);
    QCOMPARE(m_service->requests().first().body, body);
    QCOMPARE(emissions.last().first, int(VyLogic::StatusFinished));

    // For the empty-fields row the check is skipped, since every line contains an empty string.
    if (!user.trimmed().isEmpty() && !pass.trimmed().isEmpty()) {
        for (const QString &line : capture.lines() + QStringList { emissions.last().second }) {
            QVERIFY(!line.contains(user));
            QVERIFY(!line.contains(pass));
        }
    }
}

// path is the URL whose reply is overridden. expectedStatus is -1 for a network failure and -2 for
// a parse failure. code is the QNetworkReply error number, and requestCount is how many requests
// the service sees before the run stops.
void tst_VyLogic::failure_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("expectedStatus");
    QTest::addColumn<int>("code"); // of the network error
    QTest::addColumn<int>("requestCount");
    // For a parse error, the parser's text and line; for a network error, the
    // reason when it is this program's own.
    QTest::addColumn<QString>("detail");
    QTest::addColumn<int>("line");
    QTest::addColumn<QByteArray>("projectUuid"); // in place of p-garden's

    const QByteArray garden = "/api/tasks/project/p-garden";
    const QString illegal = QStringLiteral("illegal value");
    const QString dotSegment
        = QStringLiteral("Project identifier is a dot segment and cannot be requested");
    // Qt's numeric error values appear in the message: an HTTP 401 is reported as 204
    // (AuthenticationRequiredError) and an HTTP 500 as 401 (InternalServerError).
    QTest::newRow("sign-in 401") << QByteArray("/signin") << 401 << QByteArray("{}") << -1 << 204
                                 << 1 << QString() << 0 << QByteArray();
    QTest::newRow("sign-in 500") << QByteArray("/signin") << 500 << QByteArray("{}") << -1 << 401
                                 << 1 << QString() << 0 << QByteArray();
    QTest::newRow("resources 401") << QByteArray("/api/resources_init") << 401 << QByteArray("{}")
                                   << -1 << 204 << 2 << QString() << 0 << QByteArray();
    QTest::newRow("resources 500") << QByteArray("/api/resources_init") << 500 << QByteArray("{}")
                                   << -1 << 401 << 2 << QString() << 0 << QByteArray();
    QTest::newRow("resources empty") << QByteArray("/api/resources_init") << 200 << QByteArray()
                                     << -2 << 0 << 2 << illegal << 1 << QByteArray();
    // today is the fourth request, after the sign-in, resources and inbox. waiting is the ninth,
    // and the two projects are the tenth and eleventh.
    QTest::newRow("box 500") << QByteArray("/api/tasks/today") << 500 << QByteArray("{}") << -1
                             << 401 << 4 << QString() << 0 << QByteArray();
    QTest::newRow("box HTML") << QByteArray("/api/tasks/today") << 200
                              << QByteArray("<html><body>Sign in</body></html>") << -2 << 0 << 4
                              << illegal << 1 << QByteArray();
    QTest::newRow("box not JSON on line 3")
        << QByteArray("/api/tasks/today") << 200
        << QByteArray("{\"entities\": [\n  {\"title\": \"Tea\"},\n  {\"title\": oops}\n]}") << -2
        << 0 << 4 << QStringLiteral("illegal number") << 3 << QByteArray();
    QTest::newRow("box empty") << QByteArray("/api/tasks/waiting") << 200 << QByteArray() << -2 << 0
                               << 9 << illegal << 1 << QByteArray();
    QTest::newRow("project 401") << garden << 401 << QByteArray("{}") << -1 << 204 << 10
                                 << QString() << 0 << QByteArray();
    QTest::newRow("project 500") << QByteArray("/api/tasks/project/old%2Fideas%3F%231") << 500
                                 << QByteArray("{}") << -1 << 401 << 11 << QString() << 0
                                 << QByteArray();
    QTest::newRow("project not JSON")
        << garden << 200 << QByteArray("{\"entities\": [") << -2 << 0 << 10
        << QStringLiteral("unterminated array") << 1 << QByteArray();
    // Such a segment would ask for the folder itself or its parent instead,
    // so nothing is asked for it.
    QTest::newRow("project \".\"") << QByteArray("/api/tasks/project/.") << 200 << QByteArray("{}")
                                   << -1 << int(QNetworkReply::ProtocolInvalidOperationError) << 9
                                   << dotSegment << 0 << QByteArray(".");
    QTest::newRow("project \"..\"")
        << QByteArray("/api/tasks/project/..") << 200 << QByteArray("{}") << -1
        << int(QNetworkReply::ProtocolInvalidOperationError) << 9 << dotSegment << 0
        << QByteArray("..");
}

// Optionally renames p-garden, overrides one reply, runs the engine and checks the final status,
// the message naming the failing URL, the request count, the debug output and the saved raw data.
void tst_VyLogic::failure()
{
    QFETCH(QByteArray, path);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(int, expectedStatus);
    QFETCH(int, code);
    QFETCH(int, requestCount);
    QFETCH(QString, detail);
    QFETCH(int, line);
    QFETCH(QByteArray, projectUuid);

    if (!projectUuid.isEmpty()) {
        QByteArray account = fixture("run-account.json");
        account.replace("\"p-garden\"", '"' + projectUuid + '"');
        QVERIFY(m_service->setAccountData(account));
    }
    TestService::Reply reply;
    reply.status = status;
    reply.body = body;
    m_service->setReply(path, reply);

    VyLogic engine(m_service->origin());
    DebugCapture capture;
    const QList<Emission> emissions = runToEnd(engine);

    // The message names the URL that failed.
    const QString url = m_service->origin() + QString::fromLatin1(path);
    QCOMPARE(emissions.size(), requestCount + 1);
    QCOMPARE(emissions.last().first, expectedStatus);
    const QString message = emissions.last().second;
    if (expectedStatus == VyLogic::StatusParseError) {
        QCOMPARE(message, QStringLiteral("Error parsing JSON from URL: ") + url);
    } else {
        const QString prefix = QStringLiteral("Network error accessing URL: %1, error: %2: ")
                                   .arg(url, QString::number(code));
        // When the row gives no detail, only the prefix is pinned, because the rest is Qt's own
        // error text.
        if (detail.isEmpty())
            QVERIFY2(message.startsWith(prefix), qPrintable(message));
        else
            QCOMPARE(message, prefix + detail);
    }
    QCOMPARE(m_service->requests().size(), requestCount);

    // The failure is written to the debug output once, as the last line.
    const QStringList lines = capture.lines();
    const QString quoted = QLatin1Char('"') + message + QLatin1Char('"');
    if (expectedStatus == VyLogic::StatusParseError) {
        // A parse failure is logged with the parser's error text and the line it reported.
        QCOMPARE(lines.last(),
                 quoted + QStringLiteral(" :  \"") + detail + QStringLiteral("\" , on line:  ")
                     + QString::number(line));
    } else {
        QCOMPARE(lines.last(), quoted);
        QCOMPARE(lines.count(quoted), 1);
    }
    for (const QString &debugLine : lines)
        QVERIFY(!debugLine.contains(password));

    // What arrived before the failure, the failing body included, is kept.
    const QByteArray raw = savedFile(engine, 1);
    QVERIFY(raw.startsWith("inbox:\n"));
    // The body that failed to parse is kept in the raw save.
    if (expectedStatus == VyLogic::StatusParseError && !body.isEmpty())
        QVERIFY(raw.contains(body + "\n"));
}

void tst_VyLogic::certificateFailure_data()
{
    QTest::addColumn<TestCerts::ServerCertificate>("certificate");
    QTest::newRow("self-signed") << TestCerts::ServerCertificate::SelfSigned;
    QTest::newRow("expired") << TestCerts::ServerCertificate::Expired;
    QTest::newRow("wrong host") << TestCerts::ServerCertificate::WrongHost;
}

// Runs against a service whose certificate must be rejected. The run yields "Logging in", an SSL
// error message reading "Unknown error", and then network error 6 (SslHandshakeFailedError). Both
// errors are logged once, and the service records no request at all.
void tst_VyLogic::certificateFailure()
{
    QFETCH(TestCerts::ServerCertificate, certificate);

    TestService service;
    TestService::Options options;
    options.certificate = certificate;
    QVERIFY2(service.start(options), qPrintable(service.startError()));
    service.setAccount(userName, password);

    VyLogic engine(service.origin());
    DebugCapture capture;
    const QList<Emission> emissions = runToEnd(engine);

    const QString url = service.origin() + QStringLiteral("/signin");
    QCOMPARE(emissions.size(), 3);
    QCOMPARE(emissions.at(1).first, -1);
    QCOMPARE(emissions.at(1).second,
             QStringLiteral("SSL network error accessing URL: ") + url
                 + QStringLiteral(", error: Unknown error"));
    QCOMPARE(emissions.at(2).first, -1);
    QVERIFY2(emissions.at(2).second.startsWith(QStringLiteral("Network error accessing URL: ") + url
                                               + QStringLiteral(", error: 6: ")),
             qPrintable(emissions.at(2).second));
    const QStringList quoted = { QLatin1Char('"') + emissions.at(1).second + QLatin1Char('"'),
                                 QLatin1Char('"') + emissions.at(2).second + QLatin1Char('"') };
    QCOMPARE(capture.lines(), quoted);
    // The form never reached a server that could not prove who it is.
    QVERIFY(service.requests().isEmpty());
}

// Deleting the service frees its port, so the sign-in meets error 1 (ConnectionRefusedError) and
// the run ends after two emissions.
void tst_VyLogic::connectionRefused()
{
    const QString origin = m_service->origin();
    delete m_service;
    m_service = nullptr;

    VyLogic engine(origin);
    const QList<Emission> emissions = runToEnd(engine);
    QCOMPARE(emissions.size(), 2);
    QCOMPARE(emissions.last().first, -1);
    QVERIFY2(emissions.last().second.startsWith(QStringLiteral("Network error accessing URL: ")
                                                + origin + QStringLiteral("/signin, error: 1: ")),
             qPrintable(emissions.last().second));
}

// The second constructor argument sets a 300 ms transfer timeout. The stalled box then ends the
// run with error code 5 at the /api/tasks/next URL.
void tst_VyLogic::transferTimeout()
{
    m_service->setFault("/api/tasks/next", TestService::Fault::Stall);
    VyLogic engine(m_service->origin(), 300);
    const QList<Emission> emissions = runToEnd(engine);
    QCOMPARE(emissions.last().first, -1);
    QVERIFY2(emissions.last().second.startsWith(QStringLiteral("Network error accessing URL: ")
                                                + m_service->origin()
                                                + QStringLiteral("/api/tasks/next, error: 5: ")),
             qPrintable(emissions.last().second));
}

// The 307 is taken as the sign-in's reply and not followed. The next request goes out without a
// cookie, and the service refuses it with a 401, reported as 204.
void tst_VyLogic::redirectIsNotFollowed()
{
    TestService::Reply reply;
    reply.status = 307;
    reply.headers = { { "Location", "https://localhost:1/elsewhere" } };
    m_service->setReply("/signin", reply);

    VyLogic engine(m_service->origin());
    const QList<Emission> emissions = runToEnd(engine);
    // The redirect is the sign-in's reply; the chain goes on without a
    // session and the service refuses the next request.
    QCOMPARE(m_service->requests().size(), 2);
    QVERIFY(m_service->requests().at(1).cookie.isEmpty());
    QCOMPARE(emissions.last().first, -1);
    QVERIFY(emissions.last().second.contains(QLatin1String("/api/resources_init, error: 204: ")));
}

// The inbox stall holds the first run after its third request, which is the sign-in, resources and
// then inbox. clearReplies() lifts the stall, and the second run has to complete without any
// emission from the abandoned one.
void tst_VyLogic::newRunWhileOneIsInFlight()
{
    m_service->setFault("/api/tasks/inbox", TestService::Fault::Stall);
    VyLogic engine(m_service->origin());
    QList<Emission> emissions;
    connect(&engine, &VyLogic::downloadStatusUpdated, this,
            [&](int status, const QString &message) {
                emissions.append({ status, message });
            });
    QCOMPARE(engine.ConnectAndDownload(userName, password), 0);
    // QTRY_COMPARE polls while the event loop runs, until the stalled inbox request has arrived.
    QTRY_COMPARE(m_service->requests().size(), 3);

    m_service->clearReplies();
    emissions.clear();
    const QList<Emission> second = runToEnd(engine);
    // Nothing of the abandoned run came through: no error for its aborted request.
    QCOMPARE(emissions.first(), Emission(1, QStringLiteral("Logging in")));
    QCOMPARE(emissions.last(), Emission(2, QStringLiteral("Downloading finished")));
    for (const Emission &emission : emissions)
        QVERIFY(emission.first > 0);
    QCOMPARE(savedFile(engine, 0), fixture("run-by-box.txt"));
}

void tst_VyLogic::laterRun_data()
{
    QTest::addColumn<bool>("firstFinishes");
    QTest::addColumn<bool>("secondFinishes");
    // Each row gives whether the first and the second run should finish.
    QTest::newRow("after a failure, failing") << false << false;
    QTest::newRow("after a finish, failing") << true << false;
    QTest::newRow("after a finish, finishing") << true << true;
}

// A later run of the same engine keeps the session and nothing else.
void tst_VyLogic::laterRun()
{
    QFETCH(bool, firstFinishes);
    QFETCH(bool, secondFinishes);

    // Closing the connection on today makes the first run fail after the inbox has arrived, so the
    // raw save still holds the inbox body.
    if (!firstFinishes)
        m_service->setFault("/api/tasks/today", TestService::Fault::CloseBeforeReply);
    VyLogic engine(m_service->origin());
    QCOMPARE(runToEnd(engine).last().first, firstFinishes ? 2 : -1);
    QVERIFY(savedFile(engine, 1).contains("inbox:\n{"));
    // The model is filled only by a finished run.
    QCOMPARE(engine.GetDataModel().isEmpty(), !firstFinishes);
    // Request 1 is resources, the first request that carries the session cookie set by the
    // sign-in.
    const QByteArray session = m_service->requests().at(1).cookie;
    QVERIFY(session.startsWith("session="));

    // This sign-in sets no cookie, so only the first run's session gets the
    // second one through. When it fails, it does before any box arrives.
    m_service->clearReplies();
    m_service->clearRequests();
    // This sign-in reply carries only a body and sets no cookie.
    TestService::Reply signedIn;
    signedIn.body = R"({"result":"signed in"})";
    m_service->setReply("/signin", signedIn);
    if (!secondFinishes) {
        TestService::Reply refused;
        refused.status = 401;
        m_service->setReply("/api/resources_init", refused);
    }
    // Every in-progress status of the second run must see an empty model, which shows the previous
    // run's data is dropped at the start.
    QVector<int> listSizes;
    QObject context;
    connect(&engine, &VyLogic::downloadStatusUpdated, &context, [&](int status) {
        if (status == VyLogic::StatusInProgress)
            listSizes.append(engine.GetDataModel().size());
    });
    const QList<Emission> emissions = runToEnd(engine);

    // Twelve emissions are "Logging in", resources, seven boxes, two projects and the finish.
    // Three are "Logging in", resources and the error.
    QCOMPARE(emissions.size(), secondFinishes ? 12 : 3);
    QCOMPARE(listSizes, QVector<int>(emissions.size() - 1, 0));
    const QList<TestService::Request> requests = m_service->requests();
    // One request is sent per in-progress status, and each reuses the first run's session cookie.
    QCOMPARE(requests.size(), emissions.size() - 1);
    for (const TestService::Request &request : requests)
        QCOMPARE(request.cookie, session);
    if (secondFinishes) {
        QCOMPARE(emissions.last(), Emission(2, QStringLiteral("Downloading finished")));
        QCOMPARE(savedFile(engine, 0), fixture("run-by-box.txt"));
    } else {
        QCOMPARE(emissions.last().first, -1);
        QVERIFY(engine.GetDataModel().isEmpty());
        // After the failed second run, the raw save matches the empty fixture and the formatted
        // save is empty.
        QCOMPARE(savedFile(engine, 1), fixture("raw-empty.txt"));
        QCOMPARE(savedFile(engine, 0), QByteArray());
    }
}

// A full application object is used because the engine is a QWidget.
QTEST_MAIN(tst_VyLogic)
#include "tst_vylogic.moc"
