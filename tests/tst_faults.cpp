// The engine under every fault a server or a reply can bring, at every kind of
// step: how the run ends, what it sent, what it kept, that a second run right
// after it starts clean, and that the credentials go nowhere they should not.

#include "oracle.h"
#include "debugcapture.h"
#include "statuswait.h"
#include "testcerts.h"
#include "testservice.h"
#include "vylogic.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

namespace {

const QString userName = QStringLiteral("matrix.user");
// The '&' is why encodedPassword differs from the plain password: form encoding writes it as %26.
const QString password = QStringLiteral("Pw-4f9&zq");
// As they would stand in the form, should anything echo it.
const QByteArray encodedPassword = "Pw-4f9%26zq";

// Short, so that the stall rows end quickly; long enough that a busy machine
// never trips it while a large reply is still moving.
constexpr int transferTimeout = 3000;

// The order in which the chain requests the boxes, and the order of the sections in the raw reply
// file.
const char *const boxNames[]
    = { "inbox", "today", "next", "tomorrow", "scheduled", "someday", "waiting" };

using Emission = QPair<int, QString>;

// How a fault shows at a step whose reply is parsed.
enum Outcome {
    NetworkError, ///< the network layer fails the request with the row's code
    ParseError, ///< a body arrives and is not JSON
    Accepted, ///< a body arrives and parses; the run goes on with it
};

// qFatal stops the whole test program, as a missing fixture would make every row meaningless.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s: %s", qPrintable(path), qPrintable(file.errorString()));
    return file.readAll();
}

// QJsonValue::toObject gives an empty object for any value that is not an object, so such a value
// is served as {}.
QByteArray compact(const QJsonValue &value)
{
    return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
}

QVariant parse(const QByteArray &body)
{
    return QJsonDocument::fromJson(body).toVariant();
}

// The bodies the service sends, byte for byte.
struct Account
{
    QByteArray resources;
    QMap<QString, QByteArray> boxes;
    // The value is the body served at that project's path.
    QMap<QString, QByteArray> projects; ///< by uuid

    // Splits run-account.json into the bodies the service sends, re-serialised compactly, so that
    // the bytes served and the bytes the expected raw file is built from are the same.
    static Account fromFixture()
    {
        const QJsonObject root
            = QJsonDocument::fromJson(readFile(QStringLiteral(DATA_DIR "/run-account.json")))
                  .object();
        Account account;
        account.resources = compact(root.value(QLatin1String("resources")));
        const QJsonObject boxes = root.value(QLatin1String("boxes")).toObject();
        for (auto it = boxes.begin(); it != boxes.end(); ++it)
            account.boxes.insert(it.key(), compact(it.value()));
        const QJsonObject projects = root.value(QLatin1String("projects")).toObject();
        for (auto it = projects.begin(); it != projects.end(); ++it)
            account.projects.insert(it.key(), compact(it.value()));
        // Wrong-shape resources name this project by a number.
        account.projects.insert(QStringLiteral("7"),
                                R"({"entities":[{"title":"Numbered","attribute":"next"}]})");
        return account;
    }

    // The expected project requests come from the oracle, never from the engine under test, and
    // from the current resources body, so an account changed by with() expects the project
    // requests its new resources imply.
    QStringList inactiveProjectIds() const
    {
        const QVariantMap serviceData { { QStringLiteral("resources"), parse(resources) } };
        return Oracle::collectInactiveProjects(
            Oracle::resourceList(serviceData, QStringLiteral("projects")));
    }

    // Percent-encoding keeps a uuid with characters that are reserved in URLs inside one path
    // segment, and with() decodes it back.
    static QByteArray projectPath(const QString &uuid)
    {
        return "/api/tasks/project/" + QUrl::toPercentEncoding(uuid);
    }

    // Replies for sign-in are left to the service's own account handling; only resources, boxes
    // and projects are set here.
    void serve(TestService &service) const
    {
        service.setBody("/api/resources_init", resources);
        for (auto it = boxes.begin(); it != boxes.end(); ++it)
            service.setBody("/api/tasks/" + it.key().toLatin1(), it.value());
        for (auto it = projects.begin(); it != projects.end(); ++it)
            service.setBody(projectPath(it.key()), it.value());
    }

    // What the chain requests, in order, and the step name of each request.
    QList<QPair<QByteArray, QString>> chain() const
    {
        // Order: sign-in, resources, the seven boxes in boxNames order, then one request per
        // inactive project in the oracle's order. The requestCount values of 10 and 11 in
        // destroyedInFlight_data follow this order.
        QList<QPair<QByteArray, QString>> requests = {
            { "/signin", QStringLiteral("login") },
            { "/api/resources_init", QStringLiteral("resources") },
        };
        for (const char *box : boxNames)
            requests.append({ QByteArray("/api/tasks/") + box, QLatin1String(box) });
        for (const QString &uuid : inactiveProjectIds())
            requests.append({ projectPath(uuid), QStringLiteral("inactive projects") });
        return requests;
    }

    // The raw reply file after the first count requests of the chain were
    // stored, then extra under the step name of the next one.
    QByteArray rawFile(int count, const QByteArray *extra = nullptr) const
    {
        const auto requests = chain();
        const QStringList projectIds = inactiveProjectIds();
        QMap<QString, QByteArray> stored;
        int project = 0;
        for (int i = 0; i < requests.size(); ++i) {
            const QString step = requests.at(i).second;
            const bool isProject = step == QLatin1String("inactive projects");
            // Project bodies are taken in chain order, which matches the order of projectIds.
            QByteArray body
                = isProject ? projects.value(projectIds.at(project++)) : boxes.value(step);
            // With extra, the request at index count is stored with the extra body, and the next
            // iteration stops; without extra, the loop stops at index count.
            if (i == count && extra)
                body = *extra;
            else if (i >= count)
                break;
            // Project replies share one section, each ended by a newline, while a box's body
            // replaces its section's content.
            if (isProject)
                stored[step] += body + '\n';
            else
                stored[step] = body;
        }
        // Every section is written even when empty, as a box name, a colon and a newline, then the
        // body and a blank line.
        QByteArray file;
        for (const char *box : boxNames)
            file += QByteArray(box) + ":\n" + stored.value(QLatin1String(box)) + "\n\n";
        return file + "inactive projects:\n" + stored.value(QStringLiteral("inactive projects"))
            + "\n\n";
    }

    // The display list in order 0 that a run over this account should leave, built the way the
    // engine would, parsing each body, merging the inactive projects, then building the list with
    // the oracle.
    QVariantList displayList() const
    {
        QVariantMap serviceData { { QStringLiteral("resources"), parse(resources) } };
        for (auto it = boxes.begin(); it != boxes.end(); ++it)
            serviceData.insert(it.key(), parse(it.value()));
        QVariantList projectReplies;
        for (const QString &uuid : inactiveProjectIds())
            projectReplies.append(parse(projects.value(uuid)));
        Oracle::mergeInactiveProjectTasks(serviceData, projectReplies);
        return Oracle::buildDisplayList(serviceData, 0);
    }

    // The same account with body served at path instead.
    Account with(const QByteArray &path, const QByteArray &body) const
    {
        Account changed = *this;
        if (path == "/api/resources_init") {
            changed.resources = body;
        } else if (path.startsWith("/api/tasks/project/")) {
            const QString uuid = QString::fromUtf8(QByteArray::fromPercentEncoding(path.mid(19)));
            changed.projects.insert(uuid, body);
        } else if (path.startsWith("/api/tasks/")) {
            changed.boxes.insert(QString::fromLatin1(path.mid(11)), body);
        }
        return changed;
    }
};


// Builds a canned reply with no extra headers.
TestService::Reply reply(int status, const QByteArray &body,
                         TestService::Fault fault = TestService::Fault::None)
{
    TestService::Reply reply;
    reply.status = status;
    reply.body = body;
    reply.fault = fault;
    return reply;
}

// Nests depth arrays as the value of "extra"; nested(2) gives an "extra" of [[]] inside the outer
// object, array and task object.
QByteArray nested(int depth)
{
    return R"({"entities":[{"title":"deep","extra":)" + QByteArray(depth, '[')
        + QByteArray(depth, ']') + "}]}";
}

// About 20 MB in two thousand tasks, so that the list stays small.
QByteArray largeReply()
{
    QByteArray body = R"({"entities":[)";
    const QByteArray filler(10000, 'x');
    for (int i = 0; i < 2000; ++i) {
        if (i > 0)
            body += ',';
        // Each title is "large", the index and 10000 filler bytes, so every task is about ten
        // kilobytes.
        body += R"({"title":"large )" + QByteArray::number(i) + ' ' + filler
            + R"(","attribute":"next"})";
    }
    return body + "]}";
}

// Looks for the user name, the password as typed, and the password as the sign-in form encodes it.
bool holdsSecret(const QByteArray &bytes)
{
    return bytes.contains(userName.toUtf8()) || bytes.contains(password.toUtf8())
        || bytes.contains(encodedPassword);
}

} // namespace

Q_DECLARE_METATYPE(Outcome)

class tst_Faults : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void matrix_data();
    void matrix();
    void destroyedInFlight_data();
    void destroyedInFlight();

private:
    QByteArray save(VyLogic &engine, int fileType);

    // Parsed once in initTestCase; every row copies or serves it, and no row changes it.
    Account m_account;
    // A new service per row, created in the row and deleted in cleanup.
    TestService *m_service = nullptr;
    TestService *m_elsewhere = nullptr; ///< the other origin that redirects point to
    // Every save writes the same file in this directory, so each read gets only the latest save.
    QTemporaryDir m_dir;
};

// Trusting the test CA lets the TLS services' certificates verify, so that the only faults seen
// are the rows' own.
void tst_Faults::initTestCase()
{
    QVERIFY(TestCerts::trustTestCa());
    QVERIFY(m_dir.isValid());
    m_account = Account::fromFixture();
    // Lives through every row: the rows' data name its origin.
    m_elsewhere = new TestService(this);
    QVERIFY2(m_elsewhere->start(), qPrintable(m_elsewhere->startError()));
    m_elsewhere->setAccount(userName, password);
}

// Runs after every row, also after a row that a failed QVERIFY left early, so no service outlives
// its row.
void tst_Faults::cleanup()
{
    delete m_service;
    m_service = nullptr;
}

// A failed save returns the text "save failed", which never equals an expected file, so the
// comparison shows the failure. The fileType 1 gives the raw reply file and 0 the list.
QByteArray tst_Faults::save(VyLogic &engine, int fileType)
{
    const QString path = m_dir.filePath(QStringLiteral("saved"));
    if (engine.SaveDataToFile(path, fileType) != VyLogic::SaveOk)
        return "save failed";
    return readFile(path);
}

// Crosses every fault row with the sign-in, resources, box and project steps, drops the names in
// covered, then adds wrong-shape bodies and three faults of the server itself.
void tst_Faults::matrix_data()
{
    QTest::addColumn<QByteArray>("path"); // empty: the fault is the server's, at the sign-in
    QTest::addColumn<TestService::Reply>("fault");
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("received"); // the body as the engine gets it
    QTest::addColumn<TestService::Transport>("transport");
    QTest::addColumn<int>("protocol");

    using Fault = TestService::Fault;
    const QByteArray errorBody = R"({"error":"something went wrong"})";
    const QByteArray tasks = R"({"entities":[{"title":"Water the plants"}]})";
    // An absolute URL on the other service; the last check in matrix requires that nothing ever
    // connects there.
    const QByteArray redirectTarget = m_elsewhere->origin().toLatin1() + "/collect";
    TestService::Reply found = reply(302, QByteArray());
    found.headers = { { "Location", redirectTarget } };
    TestService::Reply temporary = reply(307, QByteArray());
    temporary.headers = { { "Location", redirectTarget } };

    struct Row
    {
        const char *name;
        TestService::Reply fault;
        Outcome outcome;
        int code;
        QByteArray received;
    };
    // clang-format off
    const QList<Row> faults = {
        { "401", reply(401, errorBody), NetworkError, QNetworkReply::AuthenticationRequiredError, {} },
        { "404", reply(404, errorBody), NetworkError, QNetworkReply::ContentNotFoundError, {} },
        { "429", reply(429, errorBody), NetworkError, QNetworkReply::UnknownContentError, {} },
        { "500", reply(500, errorBody), NetworkError, QNetworkReply::InternalServerError, {} },
        { "502", reply(502, errorBody), NetworkError, QNetworkReply::UnknownServerError, {} },
        { "302 elsewhere", found, ParseError, 0, {} },
        { "307 elsewhere", temporary, ParseError, 0, {} },
        { "closed before reply", reply(200, tasks, Fault::CloseBeforeReply), NetworkError, QNetworkReply::RemoteHostClosedError, {} },
        { "closed mid-body with length", reply(200, tasks, Fault::CloseMidBody), NetworkError, QNetworkReply::RemoteHostClosedError, {} },
        { "closed mid-body without length", reply(200, tasks, Fault::CloseMidBodyWithoutLength), ParseError, 0, tasks.left(tasks.size() / 2) },
        { "broken chunked", reply(200, tasks, Fault::BrokenChunked), NetworkError, QNetworkReply::RemoteHostClosedError, {} },
        // Qt takes it for a connection that closed early, and tries again.
        { "garbage status line", reply(200, tasks, Fault::GarbageStatusLine), NetworkError, QNetworkReply::RemoteHostClosedError, {} },
        { "stall", reply(200, tasks, Fault::Stall), NetworkError, QNetworkReply::OperationCanceledError, {} },
        { "stall mid-body", reply(200, tasks, Fault::StallMidBody), NetworkError, QNetworkReply::OperationCanceledError, {} },
        { "empty", reply(200, QByteArray()), ParseError, 0, {} },
        { "whitespace", reply(200, " \r\n\t "), ParseError, 0, {} },
        { "null", reply(200, "null"), ParseError, 0, {} },
        { "bare number", reply(200, "42"), ParseError, 0, {} },
        { "HTML", reply(200, "<!DOCTYPE html><html><body>Sign in</body></html>"), ParseError, 0, {} },
        { "truncated JSON", reply(200, R"({"entities":[{"title":"Wat)"), ParseError, 0, {} },
        { "trailing garbage", reply(200, tasks + " }{"), ParseError, 0, {} },
        { "invalid UTF-8", reply(200, "{\"entities\":[{\"title\":\"T\xff\xfe\xc3\"}]}"), ParseError, 0, {} },
        { "nesting 1025 deep", reply(200, nested(1025)), ParseError, 0, {} },
        { "nesting 100000 deep", reply(200, nested(100000)), ParseError, 0, {} },
        { "20 MB", reply(200, largeReply()), Accepted, 0, {} },
    };
    // clang-format on

    // Rows that tst_vylogic already holds are left to it.
    const QSet<QByteArray> covered = {
        "sign-in 401",           "resources 401", "resources 500", "resources empty",
        "sign-in 307 elsewhere", "box stall",     "project 401",   "project truncated JSON",
    };
    const QList<QPair<const char *, QByteArray>> steps = {
        { "sign-in", "/signin" },
        { "resources", "/api/resources_init" },
        { "box", "/api/tasks/next" },
        { "project", "/api/tasks/project/p-garden" },
    };
    for (const auto &step : steps) {
        for (const Row &row : faults) {
            const QByteArray name = QByteArray(step.first) + ' ' + row.name;
            if (covered.contains(name))
                continue;
            // A brace-initialised QByteArray is null, so isNull tells an unset received from an
            // empty body. Only the row closed mid-body without a length sets one: the engine sees
            // its first half as the whole body.
            const QByteArray received = row.received.isNull() ? row.fault.body : row.received;
            QTest::newRow(name.constData())
                << step.second << row.fault << row.outcome << row.code << received
                << TestService::Transport::Tls << int(QSsl::SecureProtocols);
        }
    }

    // Resources bodies that parse but have the wrong shape must still let the run finish.
    const QList<QPair<const char *, QByteArray>> wrongShapes = {
        { "resources array", "[]" },
        { "resources inner array", R"({"resources":[{"projects":[]}]})" },
        { "resources missing", R"({"other":{}})" },
        { "projects missing", R"({"resources":{"contexts":[{"uuid":"c-phone","name":"Phone"}]}})" },
        { "contexts missing",
          R"({"resources":{"projects":[{"uuid":"p-garden","name":"Garden","status":"inactive"}]}})" },
        { "projects an object",
          R"({"resources":{"projects":{"uuid":"p-garden","status":"inactive"},"contexts":7}})" },
        { "numbers for texts",
          R"({"resources":{"projects":[{"uuid":"p-garden","name":12,"status":"inactive"},{"uuid":7,"name":[],"status":"inactive"}],"contexts":[{"uuid":"c-phone","name":true},{"uuid":{},"name":"Odd"}]}})" },
    };
    for (const auto &shape : wrongShapes) {
        QTest::newRow(
            qPrintable(QStringLiteral("resources wrong shape: ") + QLatin1String(shape.first)))
            << QByteArray("/api/resources_init") << reply(200, shape.second) << Accepted << 0
            << shape.second << TestService::Transport::Tls << int(QSsl::SecureProtocols);
    }
    const QList<QPair<const char *, QByteArray>> taskShapes = {
        { "array", R"([{"title":"Lost"}])" },
        { "entities missing", R"({"tasks":[{"title":"Lost"}]})" },
        { "entities an object", R"({"entities":{"title":"Lost"}})" },
        { "entities of other kinds", R"({"entities":[1,"two",null,[3],true,{}]})" },
        { "numbers for texts",
          R"({"entities":[{"title":5,"attribute":["next"],"project":{},"context":3,"priority":"high"},{"title":null,"attribute":7,"priority":2.7}]})" },
    };
    // Task shapes apply only to the box and project steps, the ones that return tasks.
    for (const auto &step : steps.mid(2)) {
        for (const auto &shape : taskShapes) {
            QTest::newRow(qPrintable(QLatin1String(step.first) + QStringLiteral(" wrong shape: ")
                                     + QLatin1String(shape.first)))
                << step.second << reply(200, shape.second) << Accepted << 0 << shape.second
                << TestService::Transport::Tls << int(QSsl::SecureProtocols);
        }
    }

    // Faults of the server itself, met at the first connection.
    const TestService::Reply none;
    // Server rows have an empty path: the fault lies in the transport or protocol, so no request
    // reaches the service and the failure is reported against the sign-in URL.
    QTest::newRow("server plain HTTP")
        << QByteArray() << none << NetworkError << int(QNetworkReply::SslHandshakeFailedError)
        << QByteArray() << TestService::Transport::PlainHttp << int(QSsl::SecureProtocols);
    QTest::newRow("server TLS 1.0 only")
        << QByteArray() << none << NetworkError << int(QNetworkReply::SslHandshakeFailedError)
        << QByteArray() << TestService::Transport::Tls << int(QSsl::TlsV1_0);
    QTest::newRow("server silent after accepting")
        << QByteArray() << none << NetworkError << int(QNetworkReply::OperationCanceledError)
        << QByteArray() << TestService::Transport::Silent << int(QSsl::SecureProtocols);
}

void tst_Faults::matrix()
{
    QFETCH(QByteArray, path);
    QFETCH(TestService::Reply, fault);
    QFETCH(Outcome, outcome);
    QFETCH(int, code);
    QFETCH(QByteArray, received);
    QFETCH(TestService::Transport, transport);
    QFETCH(int, protocol);

    // Started per row, because the transport and protocol differ between rows.
    m_service = new TestService;
    TestService::Options options;
    options.transport = transport;
    options.protocol = QSsl::SslProtocol(protocol);
    QVERIFY2(m_service->start(options), qPrintable(m_service->startError()));
    m_service->setAccount(userName, password);
    m_account.serve(*m_service);
    if (!path.isEmpty())
        m_service->setReply(path, fault);
    const QString origin = m_service->origin();

    // What the first run should do. A sign-in reply is never read, so one
    // that arrives whole lets the chain go on without a session.
    const bool serverFault = path.isEmpty();
    Account served = m_account;
    QByteArray failedPath = path;
    // A sign-in fault that does not fail at the network layer lets the run go on without a
    // session, so the row is expected to fail at resources with AuthenticationRequiredError;
    // "sign-in 20 MB", for example, becomes such a failure at /api/resources_init.
    if (path == "/signin" && outcome != NetworkError) {
        failedPath = "/api/resources_init";
        outcome = NetworkError;
        code = QNetworkReply::AuthenticationRequiredError;
    } else if (outcome == Accepted) {
        served = m_account.with(path, received);
    }
    // The full chain when the body is accepted, the chain up to and including the failing path
    // otherwise, and nothing for a server fault.
    QList<QByteArray> expectedPaths;
    for (const auto &request : served.chain()) {
        if (serverFault)
            break;
        expectedPaths.append(request.first);
        if (request.first == failedPath && outcome != Accepted)
            break;
    }
    // Also the number of requests before the failed one; for a server fault it is -1.
    const int failedIndex = expectedPaths.size() - 1;

    // The short transfer timeout makes the stall rows end as OperationCanceledError within
    // seconds.
    VyLogic engine(origin, transferTimeout);
    DebugCapture capture;
    QList<Emission> first;
    QList<Emission> second;
    QByteArray rawAtFailure;
    QByteArray listAtFailure;
    QVariantList modelAtFailure;
    int requestsAtFailure = -1;
    // Declared after the engine, so it is destroyed first; the connection, whose lambda holds
    // references to these locals, is gone before the engine itself is destroyed.
    QObject context;
    connect(&engine, &VyLogic::downloadStatusUpdated, &context,
            [&](int status, const QString &message) {
                (requestsAtFailure < 0 ? first : second).append({ status, message });
                // A certificate notice does not end a run, so it starts no second run.
                const bool certificateNotice = message.startsWith(QLatin1String("SSL "));
                if (requestsAtFailure >= 0 || status == VyLogic::StatusInProgress
                    || certificateNotice)
                    return;
                // Save what the run kept, then start again at once, from inside the
                // report, against a service that has recovered.
                rawAtFailure = save(engine, 1);
                listAtFailure = save(engine, 0);
                modelAtFailure = engine.GetDataModel();
                // Marks where the first run's requests end in the service's request list.
                requestsAtFailure = m_service->requests().size();
                // The row's fault is removed and the clean account served again, so the second run
                // meets a service that has recovered.
                m_service->clearReplies();
                m_account.serve(*m_service);
                engine.ConnectAndDownload(userName, password);
            });
    engine.ConnectAndDownload(userName, password);

    // A run has ended once its latest report is anything but a progress report.
    const auto ended = [](const QList<Emission> &emissions) {
        return !emissions.isEmpty() && emissions.last().first != VyLogic::StatusInProgress;
    };
    // For a server fault the second run meets the same transport fault, so it too ends.
    QVERIFY2(waitForStatus(engine, [&] { return ended(second); }, 60000), "a run did not end");
    // Anything still arriving would be a request that no run should send.
    QTest::qWait(100);

    // The first run ended as the row says, after exactly the requests before it.
    const QList<TestService::Request> requests = m_service->requests();
    QList<QByteArray> requested;
    for (const TestService::Request &request : requests)
        requested.append(request.path);
    // Qt sends a request again, up to three times, when its connection closes
    // before a reply has begun; that is the same request, not a further step.
    QList<QByteArray> firstRun = requested.mid(0, requestsAtFailure);
    // For example, a garbage status line at /api/tasks/next may leave next three times at the end;
    // repeats are removed while the list is longer than expected and its last two entries are both
    // the failed path, at most three times.
    for (int repeats = 0; repeats < 3 && firstRun.size() > expectedPaths.size()
         && firstRun.last() == failedPath && firstRun.at(firstRun.size() - 2) == failedPath;
         ++repeats) {
        firstRun.removeLast();
    }
    QCOMPARE(firstRun, expectedPaths);
    // One progress report per expected request, then the final report; a server fault sends no
    // request yet still gets a progress report before its error, hence two.
    QCOMPARE(first.size(), expectedPaths.size() + (serverFault ? 2 : 1));
    for (int i = 0; i < first.size() - 1; ++i)
        QCOMPARE(first.at(i).first, int(VyLogic::StatusInProgress));
    const Emission last = first.last();
    // The URL the failure report names, the sign-in for a server fault and the failed path
    // otherwise.
    const QString url
        = origin + QString::fromLatin1(serverFault ? QByteArray("/signin") : failedPath);
    switch (outcome) {
    case NetworkError:
        QCOMPARE(last.first, int(VyLogic::StatusNetworkError));
        // Only the prefix is fixed; the text after the code is left free.
        QVERIFY2(
            last.second.startsWith(QStringLiteral("Network error accessing URL: %1, error: %2: ")
                                       .arg(url, QString::number(code))),
            qPrintable(last.second));
        break;
    case ParseError:
        QCOMPARE(last,
                 Emission(VyLogic::StatusParseError,
                          QStringLiteral("Error parsing JSON from URL: ") + url));
        break;
    case Accepted:
        QCOMPARE(last, Emission(VyLogic::StatusFinished, QStringLiteral("Downloading finished")));
        break;
    }
    // No certificate error is listed for any of these faults.
    for (const Emission &emission : first)
        QVERIFY2(!emission.second.startsWith(QLatin1String("SSL ")), qPrintable(emission.second));

    // The raw reply file holds what came before the fault, and a failed
    // parse's body; a failed run has no list.
    if (outcome == Accepted) {
        // An accepted run stores every reply, and its model is the full display list.
        QCOMPARE(rawAtFailure, served.rawFile(expectedPaths.size()));
        QCOMPARE(modelAtFailure, served.displayList());
    } else {
        const QByteArray *failedBody = outcome == ParseError ? &received : nullptr;
        // A network failure stores only the replies before it; a parse failure also stores the
        // body that failed, under that request's step.
        QCOMPARE(rawAtFailure, served.rawFile(failedIndex, failedBody));
        QVERIFY(modelAtFailure.isEmpty());
        QVERIFY(listAtFailure.isEmpty());
    }

    // The failure is written to the debug output once, with its own message.
    const QStringList lines = capture.lines();
    const QString quoted = QLatin1Char('"') + last.second + QLatin1Char('"');
    // When the second run ended with the same report, as for a server fault, the message appears
    // twice in the debug output.
    const int reports = second.last() == last ? 2 : 1;
    QCOMPARE(std::count_if(lines.begin(), lines.end(),
                           [&](const QString &line) { return line.startsWith(quoted); }),
             reports);

    // The second run, started from inside the report, knows nothing of the first.
    if (serverFault) {
        // The second run repeats the first report for report, which shows it kept nothing from the
        // first run.
        QCOMPARE(second, first);
    } else {
        QList<QByteArray> cleanPaths;
        for (const auto &request : m_account.chain())
            cleanPaths.append(request.first);
        // The requests after the split must be exactly the clean chain, so no request of the first
        // run can be left over.
        QCOMPARE(requested.mid(requestsAtFailure), cleanPaths);
        QCOMPARE(second.last(),
                 Emission(VyLogic::StatusFinished, QStringLiteral("Downloading finished")));
        // One progress report per request, plus "Downloading finished".
        QCOMPARE(second.size(), cleanPaths.size() + 1);
        QCOMPARE(save(engine, 1), m_account.rawFile(cleanPaths.size()));
        QCOMPARE(engine.GetDataModel(), m_account.displayList());
    }

    // The credentials went to the sign-in form and nowhere else, and nothing
    // went to the origin a redirect named.
    for (const QString &line : lines)
        QVERIFY2(!holdsSecret(line.toUtf8()), qPrintable(line.left(200)));
    for (const Emission &emission : first + second)
        QVERIFY(!holdsSecret(emission.second.toUtf8()));
    // Saves taken after both runs are searched as well as those taken at the failure.
    QVERIFY(!holdsSecret(rawAtFailure + listAtFailure + save(engine, 0) + save(engine, 1)));
    // The sign-in's body carries the credentials by design; every other request's body, path and
    // cookie must not.
    for (const TestService::Request &request : requests) {
        if (request.path != "/signin")
            QVERIFY(!holdsSecret(request.body + request.path + request.cookie));
    }
    // No redirect was followed to the other origin.
    QCOMPARE(m_elsewhere->connectionCount(), 0);
}

void tst_Faults::destroyedInFlight_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<TestService::Reply>("fault");
    QTest::addColumn<TestService::Transport>("transport");
    // Follows the chain order: sign-in is 1, resources 2, the today box 4 after sign-in, resources
    // and inbox, p-garden 10, and the last project 11.
    QTest::addColumn<int>("requestCount"); // the service has them when the engine goes

    using Fault = TestService::Fault;
    // A stall keeps the request open, so the engine is deleted with its reply still pending.
    const TestService::Reply stall = reply(200, "{}", Fault::Stall);
    const TestService::Reply none;
    // The silent transport accepts the connection but never answers, so the engine goes before any
    // request is sent, and the wait below is on the connection count instead.
    QTest::newRow("during the handshake")
        << QByteArray() << none << TestService::Transport::Silent << 0;
    QTest::newRow("sign-in unanswered")
        << QByteArray("/signin") << stall << TestService::Transport::Tls << 1;
    QTest::newRow("resources unanswered")
        << QByteArray("/api/resources_init") << stall << TestService::Transport::Tls << 2;
    // Half of a large body arrives, then nothing more.
    QTest::newRow("box half sent")
        << QByteArray("/api/tasks/today") << reply(200, largeReply(), Fault::StallMidBody)
        << TestService::Transport::Tls << 4;
    // It may have arrived whole by then; either way the run ends with it.
    QTest::newRow("last project arriving")
        << QByteArray("/api/tasks/project/old%2Fideas%3F%231") << reply(200, largeReply())
        << TestService::Transport::Tls << 11;
    QTest::newRow("project unanswered")
        << QByteArray("/api/tasks/project/p-garden") << stall << TestService::Transport::Tls << 10;
}

void tst_Faults::destroyedInFlight()
{
    QFETCH(QByteArray, path);
    QFETCH(TestService::Reply, fault);
    QFETCH(TestService::Transport, transport);
    QFETCH(int, requestCount);

    m_service = new TestService;
    TestService::Options options;
    options.transport = transport;
    QVERIFY2(m_service->start(options), qPrintable(m_service->startError()));
    m_service->setAccount(userName, password);
    m_account.serve(*m_service);
    if (!path.isEmpty())
        m_service->setReply(path, fault);

    // Deleted by hand below, while its request is still in flight.
    QPointer<VyLogic> engine = new VyLogic(m_service->origin());
    int emissions = 0;
    // The receiver is the test object, so the connection outlives the engine and would count any
    // report sent during or after its destruction.
    connect(engine, &VyLogic::downloadStatusUpdated, this, [&] { ++emissions; });
    engine->ConnectAndDownload(userName, password);
    if (requestCount > 0)
        QVERIFY(m_service->waitForRequests(requestCount, 15000));
    else
        QTRY_COMPARE(m_service->connectionCount(), 1);
    // Lets the reports of the request already under way arrive before the count is taken.
    QTest::qWait(20);
    const int emittedBefore = emissions;

    // The window closes: the engine goes with its request unfinished.
    delete engine;
    // Waits, then runs pending deferred deletions, so any late reply or cleanup has its chance to
    // report or to send a request.
    QTest::qWait(200);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // No report after deletion, and no request beyond those the service already had.
    QCOMPARE(emissions, emittedBefore);
    QCOMPARE(m_service->requests().size(), requestCount);
}

QTEST_MAIN(tst_Faults)
#include "tst_faults.moc"
