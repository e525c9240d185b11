/*
 * Runs the program's window against a local test service loaded with account.json, and checks the
 * screens, orderings, save formats and shutdown. initTestCase trusts the test CA, loads the
 * account into the service and starts it, then installs a handler that records every message. init
 * gives each test a fresh window pointed at the service's origin and calls clearReplies on the
 * service, which keeps running across tests. cleanup destroys the window and fails the test if any
 * QML warning was recorded. Only theProgramStartsWithoutWarnings starts the built executable as a
 * separate process.
 */
#include "programwindow.h"
#include "testcerts.h"
#include "testservice.h"

#include <functional>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QQuickItem>
#include <QScopedPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// The password holds a space, a non-ASCII letter and an ampersand. Its "wörd" part is searched for
// in the log at the end of signInSortAndSave.
const QString username = QStringLiteral("anna");
const QString password = QStringLiteral("pass wörd&1");

// Every QML warning of the run: the program must print none.
QStringList qmlWarnings;
// Every message text of the current test, so a test can check what was logged.
QStringList allMessages;
QtMessageHandler previousHandler = nullptr;

// A message counts as QML's when its text names a .qml file or its category starts with "qml", and
// only at warning level or above. Every message is still passed on to the handler that was
// installed before.
void recordMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    allMessages.append(message);
    const bool fromQml = message.contains(QLatin1String(".qml"))
        || QLatin1String(context.category ? context.category : "").startsWith(QLatin1String("qml"));
    if (type != QtDebugMsg && type != QtInfoMsg && fromQml)
        qmlWarnings.append(message);
    previousHandler(type, context, message);
}

// A missing or unreadable file reads as empty bytes.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

// The rows as one line each, headings marked with "# ".
QStringList rowLines(const QVariantList &rows)
{
    QStringList lines;
    for (const QVariant &row : rows) {
        const QVariantMap values = row.toMap();
        const QString name = values.value(QStringLiteral("name")).toString();
        // itemType 0 is a task; any other value is shown as a heading.
        lines.append(values.value(QStringLiteral("itemType")).toInt() == 0
                         ? name
                         : QStringLiteral("# ") + name);
    }
    return lines;
}

} // namespace

class TestProgram : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void theProgramStartsWithoutWarnings();
    void opensAt800By600OnTheSignInScreen();
    void signInSortAndSave();
    void failedSignInStaysOnTheProgressScreen();
    void quitEndsTheEventLoop_data();
    void quitEndsTheEventLoop();

private:
    // Stops at the first field or button that cannot be used and returns false.
    bool signIn(const QString &name, const QString &secret);

    // Started once in initTestCase and shared by all tests.
    TestService m_service;
    // The parsed account; the raw file is compared to its "boxes" and "projects" replies.
    QJsonObject m_account;
    // Replaced in init and destroyed in cleanup, so each test starts from the sign-in screen.
    QScopedPointer<ProgramWindow> m_program;
};

void TestProgram::initTestCase()
{
    QVERIFY(TestCerts::trustTestCa());
    QFile accountFile(QFINDTESTDATA("account.json"));
    QVERIFY2(accountFile.open(QIODevice::ReadOnly), qPrintable(accountFile.errorString()));
    const QByteArray accountJson = accountFile.readAll();
    m_account = QJsonDocument::fromJson(accountJson).object();
    QString error;
    QVERIFY2(m_service.setAccountData(accountJson, &error), qPrintable(error));
    m_service.setAccount(username, password);
    QVERIFY2(m_service.start(), qPrintable(m_service.startError()));
    previousHandler = qInstallMessageHandler(recordMessage);
}

void TestProgram::init()
{
    qmlWarnings.clear();
    allMessages.clear();
    m_service.clearReplies();
    m_program.reset(new ProgramWindow(m_service.origin()));
    QVERIFY(m_program->waitForExposed());
}

void TestProgram::cleanup()
{
    m_program.reset();
    QCOMPARE(qmlWarnings, QStringList());
}

void TestProgram::cleanupTestCase()
{
    qInstallMessageHandler(previousHandler);
}

bool TestProgram::signIn(const QString &name, const QString &secret)
{
    return m_program->typeInto(QStringLiteral("usernametextedit"), name)
        && m_program->typeInto(QStringLiteral("passwordtextedit"), secret)
        && m_program->click(QStringLiteral("loginbutton"));
}

// The built program itself, so that qMain's own order is checked too: the
// engine published before the QML loads, the bundle linked in.
void TestProgram::theProgramStartsWithoutWarnings()
{
    QProcess program;
    program.start(QStringLiteral(VANTRY_PROGRAM), QStringList());
    QVERIFY2(program.waitForStarted(), qPrintable(program.errorString()));
    // The program must still be running after two seconds. It is then killed, and its standard
    // error is searched for QML and resource messages.
    QVERIFY(!program.waitForFinished(2000));
    program.kill();
    QVERIFY(program.waitForFinished());
    const QStringList lines = QString::fromLocal8Bit(program.readAllStandardError())
                                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.filter(QStringLiteral("qrc:")), QStringList());
    QCOMPARE(lines.filter(QStringLiteral("qml")), QStringList());
}

void TestProgram::opensAt800By600OnTheSignInScreen()
{
    QmlApplicationViewer &view = m_program->view();
    QCOMPARE(view.size(), QSize(800, 600));
    QQuickItem *root = m_program->root();
    QVERIFY(root);
    QCOMPARE(root->size(), QSizeF(800, 600));
    // A fresh window starts in the login state.
    QCOMPARE(root->state(), QStringLiteral("login"));
    // Loaded while the scene was made, before any data: the box headings.
    QCOMPARE(rowLines(m_program->listRows()),
             QStringList({ "# inbox", "# today", "# next", "# tomorrow", "# scheduled", "# someday",
                           "# waiting", "# inactive projects" }));

    view.resize(1000, 700);
    // Polled, because the root may take the view's new size only after events are processed.
    QTRY_COMPARE(root->size(), QSizeF(1000, 700));
    QCOMPARE(m_program->item(QStringLiteral("vyloginscreen"))->size(), QSizeF(1000, 700));
    QCOMPARE(root->x(), 0.0);
}

void TestProgram::signInSortAndSave()
{
    QVERIFY(signIn(username, password));
    QVERIFY(m_program->waitForScreen(QStringLiteral("mainscreen")));
    QCOMPARE(m_program->textOf(QStringLiteral("text1")), QStringLiteral("Downloading finished"));

    const QStringList byBox = {
        "# inbox",
        "Pay rent",
        "# today",
        "Call Zoë",
        "# next",
        "Book hotel",
        "# tomorrow",
        "# scheduled",
        "# someday",
        "Learn to juggle",
        "# waiting",
        "Sell the boat",
        "# inactive projects",
    };
    QCOMPARE(rowLines(m_program->listRows()), byBox);
    // Row 1 is the first task; its texts are its name, its project marked with # and its context
    // marked with @.
    QCOMPARE(m_program->rowTexts(1), QStringList({ "Pay rent", "#Home", "@Desk" }));

    // taskRow indexes rows. The expected texts carry the box, marked with ^, only when the rows
    // are not grouped by box.
    struct Ordering
    {
        const char *button;
        QStringList rows;
        int taskRow;
        QStringList taskTexts;
    };
    // Priority is clicked last, so the ordered-list save below writes the priority ordering.
    const QList<Ordering> orderings = {
        { "vyradiobutton2",
          { "# Phone", "Call Zoë", "Sell the boat", "# Desk", "Pay rent", "# No context",
            "Book hotel", "Learn to juggle" },
          1,
          { "Call Zoë", "^today" } },
        { "vyradiobutton3",
          { "# Home", "Pay rent", "# Trip to Kyōto", "Book hotel", "# Old plans", "Sell the boat",
            "# No project", "Call Zoë", "Learn to juggle" },
          3,
          { "Book hotel", "^next" } },
        { "vyradiobutton1", byBox, 11, { "Sell the boat", "#Old plans", "@Phone" } },
        { "vyradiobutton4",
          { "# Priority: High", "Pay rent", "# Priority: Medium", "Call Zoë", "# Priority: Low",
            "Book hotel", "Sell the boat", "# Priority: None", "Learn to juggle" },
          6,
          { "Sell the boat", "#Old plans", "@Phone", "^waiting" } },
    };
    for (const Ordering &ordering : orderings) {
        QVERIFY(m_program->click(QString::fromLatin1(ordering.button)));
        QCOMPARE(rowLines(m_program->listRows()), ordering.rows);
        // The rows on screen and the engine's data model must agree.
        QCOMPARE(rowLines(m_program->engine().GetDataModel()), ordering.rows);
        QCOMPARE(m_program->rowTexts(ordering.taskRow), ordering.taskTexts);
    }

    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    const QString outcome = QStringLiteral("saveresulttext");
    QCOMPARE(m_program->textOf(outcome), QString());

    // The raw replies: every box under its label, as the service sent it.
    const QString rawPath = directory.filePath(QStringLiteral("tasks backup.json"));
    // Option 6 selects the raw format.
    QVERIFY(m_program->click(QStringLiteral("vyradiobutton6")));
    QVERIFY(m_program->typeInto(QStringLiteral("savepathtext"), rawPath));
    QVERIFY(m_program->click(QStringLiteral("savebutton")));
    QCOMPARE(m_program->textOf(outcome), QStringLiteral("Saved"));
    const QList<QByteArray> rawLines = readFile(rawPath).split('\n');
    const QStringList boxes
        = { "inbox", "today", "next", "tomorrow", "scheduled", "someday", "waiting" };
    // Each box section splits into its label, its one-line body and a blank line. The inactive
    // projects section splits into the label, the body and three empty pieces, because its body
    // carries its own newline before the closing two. That gives 3 × 7 + 5 = 26.
    QCOMPARE(rawLines.size(), 3 * boxes.size() + 5);
    const QJsonObject boxReplies = m_account.value(QStringLiteral("boxes")).toObject();
    for (int i = 0; i < boxes.size(); ++i) {
        QCOMPARE(rawLines.at(3 * i), boxes.at(i).toUtf8() + ':');
        QCOMPARE(QJsonDocument::fromJson(rawLines.at(3 * i + 1)).object(),
                 boxReplies.value(boxes.at(i)).toObject());
        QCOMPARE(rawLines.at(3 * i + 2), QByteArray());
    }
    const int last = 3 * boxes.size();
    // The account has one inactive project, p-old, so one body follows this label.
    QCOMPARE(rawLines.at(last), QByteArray("inactive projects:"));
    QCOMPARE(QJsonDocument::fromJson(rawLines.at(last + 1)).object(),
             m_account.value(QStringLiteral("projects"))
                 .toObject()
                 .value(QStringLiteral("p-old"))
                 .toObject());
    QCOMPARE(rawLines.mid(last + 2), QList<QByteArray>({ "", "", "" }));

    // The ordered list, in the ordering on the screen.
    const QString listPath = directory.filePath(QStringLiteral("tasks.txt"));
    // Option 5 selects the ordered list, written in the ordering still on the screen.
    QVERIFY(m_program->click(QStringLiteral("vyradiobutton5")));
    QVERIFY(m_program->typeInto(QStringLiteral("savepathtext"), listPath));
    QVERIFY(m_program->click(QStringLiteral("savebutton")));
    QCOMPARE(m_program->textOf(outcome), QStringLiteral("Saved"));
    QCOMPARE(QString::fromUtf8(readFile(listPath)),
             QString::fromUtf8(readFile(QFINDTESTDATA("ordered-by-priority.txt"))));

    // A path in a folder that does not exist must report the failure and leave no file behind.
    const QString missingPath = directory.filePath(QStringLiteral("no such folder/tasks.txt"));
    QVERIFY(m_program->typeInto(QStringLiteral("savepathtext"), missingPath));
    QVERIFY(m_program->click(QStringLiteral("savebutton")));
    QCOMPARE(m_program->textOf(outcome), QStringLiteral("Could not open the file"));
    QVERIFY(!QFile::exists(missingPath));

    // No logged message may contain the password.
    QVERIFY(!allMessages.filter(QStringLiteral("wörd")).size());
}

void TestProgram::failedSignInStaysOnTheProgressScreen()
{
    QVERIFY(signIn(username, QStringLiteral("wrong")));
    QVERIFY(m_program->waitForScreen(QStringLiteral("progress")));
    const QString message = QStringLiteral("text1");
    // The failure message names the service's sign-in URL.
    const QString expected = QStringLiteral("Network error accessing URL: ") + m_service.origin()
        + QStringLiteral("/signin");
    QTRY_VERIFY2(m_program->textOf(message).startsWith(expected),
                 qPrintable(m_program->textOf(message)));
    // After 1.2 seconds the window must still show the progress screen and the same message.
    QTest::qWait(1200);
    QCOMPARE(m_program->root()->state(), QStringLiteral("progress"));
    QVERIFY(m_program->textOf(message).startsWith(expected));
}

void TestProgram::quitEndsTheEventLoop_data()
{
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<bool>("stallDownload");
    QTest::addColumn<QString>("quitButton");

    QTest::newRow("Quit on the sign-in screen")
        << false << false << QStringLiteral("vyloginscreen/quitbutton");
    QTest::newRow("Quit on the main screen")
        << true << false << QStringLiteral("vymainScreen/quitbutton");
    QTest::newRow("window closed while downloading") << true << true << QString();
}

void TestProgram::quitEndsTheEventLoop()
{
    QFETCH(bool, signedIn);
    QFETCH(bool, stallDownload);
    QFETCH(QString, quitButton);

    // Holding the inbox reply keeps the program in its download, so the window is closed partway
    // through.
    if (stallDownload)
        m_service.setFault("/api/tasks/inbox", TestService::Fault::Stall);
    if (signedIn) {
        QVERIFY(signIn(username, password));
        if (stallDownload) {
            QTRY_COMPARE(m_program->textOf(QStringLiteral("text1")),
                         QStringLiteral("Downloading data for box: inbox"));
        } else {
            QVERIFY(m_program->waitForScreen(QStringLiteral("mainscreen")));
        }
    }

    // Whatever is left of earlier closes must not end the loop below.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();

    QmlApplicationViewer &view = m_program->view();
    // Queued to run once the loop below starts, since exec() blocks until something ends it. An
    // empty quitButton closes the window instead of clicking.
    QTimer::singleShot(0, &view, [&] {
        if (quitButton.isEmpty())
            view.close();
        else
            QVERIFY(m_program->click(quitButton));
    });
    // A loop that never ends fails here instead of hanging.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    connect(&watchdog, &QTimer::timeout, qApp, [] { QCoreApplication::exit(99); });
    watchdog.start(10000);
    const int result = QCoreApplication::exec();
    // 0 means the quit or close itself ended the loop, rather than the watchdog's 99.
    QCOMPARE(result, 0);
    QVERIFY(!view.isVisible());
}

QTEST_MAIN(TestProgram)

#include "tst_program.moc"
