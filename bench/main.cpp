// The benchmarks: one whole run against its sequential floor (curl, then the
// debug lines, the parses, the merge and the box ordering done on their own)
// and cut into its stretches, the merge and the orderings against the
// straightforward oracle, instruction counts, peak memory and growth from the
// 10k to the 50k account. `report` prints the table.

#include "largeaccount.h"
#include "oracle.h"
#include "servicedata.h"
#include "testcerts.h"
#include "vylogic.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>
#include <valgrind/callgrind.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>
#include <QVector>

namespace {

// The one account the benchmark service accepts.
const QString signInForm = QStringLiteral("username=bench&password=secret");
// The one wait limit for every child process: engine and floor runs, curl and valgrind. A child
// still running after ten minutes counts as failed.
constexpr int processTimeoutMs = 10 * 60 * 1000;

// Made on first use. In the engine-run and floor-run modes stderr is the debug output file, so
// anything written through err() there lands among the debug lines.
QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

QTextStream &err()
{
    static QTextStream stream(stderr);
    return stream;
}

// Takes its argument by value so sorting leaves the caller's list alone. An even count averages
// the two middle values: {4, 1, 3, 2} sorts to {1, 2, 3, 4} and gives 2.5. An empty list gives 0.
double median(QVector<double> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    const int middle = values.size() / 2;
    return values.size() % 2 ? values.at(middle) : (values.at(middle - 1) + values.at(middle)) / 2;
}

double timedMs(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    // Wall-clock time, taken in nanoseconds and returned as fractional milliseconds.
    return timer.nsecsElapsed() / 1e6;
}

double medianMs(int rounds, const std::function<void()> &work)
{
    QVector<double> times;
    for (int i = 0; i < rounds; ++i)
        times.append(timedMs(work));
    return median(times);
}

// Matches "Field:" at the start of a line and returns the first number after the colon. For
// example, "VmHWM:\t 123456 kB" gives 123456, since trimmed() removes the tab. Returns -1 when the
// file or field cannot be found.
qint64 statusKb(const QByteArray &field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

// ---- child modes ----------------------------------------------------------

long minorPageFaults()
{
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    // Minor faults are served without I/O, mostly memory the process touches for the first time.
    // Differences taken around a stretch show how much fresh memory it touched.
    return usage.ru_minflt;
}

qint64 threadCpuNs()
{
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    // CPU time used by this thread alone, so time the thread spends blocked or idle is not
    // counted.
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Where the debug output has got to: the engine's and the floor's lines are
// told apart by it, and compared afterwards.
qint64 debugOutputPosition()
{
    // In the child modes stderr is a regular file, so the current offset equals the bytes written
    // so far. On a pipe or terminal lseek fails and gives -1, which readPart treats as no lines.
    return lseek(STDERR_FILENO, 0, SEEK_CUR);
}

// Cuts one whole run into stretches by what can be seen from outside the
// engine, so that its code runs as in the program: a status emission follows
// each request going out; the manager's finished() comes just before the
// engine's slot, which the manager connected first; a new child of the manager
// is the next request being made; and a message handler that hands every line
// on to Qt's own times the debug sink.
class RunClock : public QObject
{
    Q_OBJECT

public:
    // Per reply, a run cycles through Sending, Waiting, Quoting, Sink, Handling and back to
    // Sending. The final status leaves the cycle through Finishing into Done. Each transition
    // charges the time since the last one to the stretch being left.
    enum Stretch {
        Sending, // building and sending a request, emitting its status
        Waiting, // from a request to its reply's finished()
        Quoting, // reading the body and quoting it for its debug line
        Sink, // the debug line going through Qt's message handler
        Handling, // parsing and storing the body, until the next request is made
        Finishing, // the last body's parse and store, the merge, the box ordering
        Done,
        StretchCount
    };

    // Without an engine it only times the debug sink, for the floor.
    explicit RunClock(VyLogic *engine = nullptr)
        : m_manager(engine ? engine->findChild<QNetworkAccessManager *>() : nullptr)
    {
        // The engine must own a QNetworkAccessManager child, since m_manager is used without a
        // check.
        if (engine) {
            connect(engine, &VyLogic::downloadStatusUpdated, this, &RunClock::statusUpdated);
            connect(m_manager, &QNetworkAccessManager::finished, this, &RunClock::replyFinished);
            m_manager->installEventFilter(this);
        }
        // The message handler is a plain function and reaches the clock only through this static.
        // Only one RunClock may exist at a time, and messages must not arrive after it is
        // destroyed.
        s_clock = this;
        // The previous handler is kept and called for every message, so output still goes where Qt
        // would send it; the destructor puts it back.
        m_previousHandler = qInstallMessageHandler(&RunClock::handler);
    }

    ~RunClock() override
    {
        qInstallMessageHandler(m_previousHandler);
        s_clock = nullptr;
    }

    void start()
    {
        // Resets every counter so the same clock can time a second run. It starts in Sending
        // because the first request is made right after this, by ConnectAndDownload.
        std::fill(std::begin(m_ns), std::end(m_ns), 0);
        m_runNs = -1;
        m_waitingBusyNs = 0;
        m_replies = 0;
        m_created = 0;
        m_outOfOrder = false;
        m_failure.clear();
        m_timer.start();
        m_mark = 0;
        m_stretch = Sending;
    }

    qint64 now() const { return m_timer.nsecsElapsed(); }
    double ms(Stretch stretch) const { return m_ns[stretch] / 1e6; }
    double runMs() const { return m_runNs / 1e6; }
    double waitingBusyMs() const { return m_waitingBusyNs / 1e6; }
    // m_runNs is only set when the finished status arrives, so a failed or unfinished run reports
    // false.
    bool finished() const { return m_runNs >= 0; }
    // Every reply seen in the order the stretches assume, and every request
    // but the first made while a reply was being handled.
    bool inOrder() const { return !m_outOfOrder && m_created == m_replies - 1; }
    int replies() const { return m_replies; }
    QString failure() const { return m_failure; }
    // When the sink took and let go of the last line, for lines outside the run.
    qint64 lastSinkEntry() const { return m_sinkEntry; }
    qint64 lastSinkExit() const { return m_sinkExit; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A new child of the manager counts as the next request only in Handling. Children added
        // in other stretches are ignored. Returning false lets the manager still receive the
        // event.
        if (watched == m_manager && event->type() == QEvent::ChildAdded && m_stretch == Handling) {
            ++m_created;
            enter(Sending, now());
        }
        return false;
    }

private:
    void enter(Stretch next, qint64 time)
    {
        // For example, with the mark at 5 ms and a call at 12 ms while Waiting, 7 ms is added to
        // Waiting and the mark moves to 12 ms. The handler passes earlier times to split an
        // interval that has already ended.
        m_ns[m_stretch] += time - m_mark;
        m_mark = time;
        m_stretch = next;
    }

    void statusUpdated(int status, const QString &message)
    {
        const qint64 time = now();
        // Signals after the run has ended, or before start(), are ignored because m_stretch is
        // then Done.
        if (m_stretch == Done)
            return;
        if (status == VyLogic::StatusInProgress) {
            if (m_stretch != Sending && m_stretch != Handling)
                m_outOfOrder = true;
            enter(Waiting, time);
            // The thread's CPU time at the start of the wait. replyFinished subtracts it to learn
            // how busy the GUI thread was while the network was working.
            m_waitingCpuMark = threadCpuNs();
        } else if (status == VyLogic::StatusFinished) {
            if (m_stretch != Handling)
                m_outOfOrder = true;
            // Switching without enter() charges everything since the last reply's sink exit to
            // Finishing. That covers the last body's parse and store, the merge and the box
            // ordering.
            m_stretch = Finishing;
            enter(Done, time);
            m_runNs = time;
            // Ends the qApp->exec() in engineRun.
            qApp->quit();
        } else {
            m_failure = message;
            // Any other status ends the run without setting m_runNs, so finished() stays false and
            // the message is reported.
            m_stretch = Done;
            qApp->quit();
        }
    }

    void replyFinished()
    {
        const qint64 time = now();
        if (m_stretch == Done)
            return;
        if (m_stretch != Waiting)
            m_outOfOrder = true;
        ++m_replies;
        // Only CPU time is added, so a wait spent idle in the event loop adds next to nothing.
        m_waitingBusyNs += threadCpuNs() - m_waitingCpuMark;
        enter(Quoting, time);
    }

    static void handler(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        // Runs for every message in the process, not only reply debug lines.
        RunClock *clock = s_clock;
        clock->m_sinkEntry = clock->now();
        clock->m_previousHandler(type, context, message);
        clock->m_sinkExit = clock->now();
        // Only a message arriving in Quoting counts as a reply's debug line. Its interval is split
        // into Quoting up to the sink's entry, Sink while Qt's handler ran, and Handling from its
        // exit. In the floor's clock the stretch stays Sending, so only the entry and exit times
        // change.
        if (clock->m_stretch == Quoting) {
            clock->enter(Sink, clock->m_sinkEntry);
            clock->enter(Handling, clock->m_sinkExit);
        } else if (clock->m_stretch == Waiting) {
            // A message while Waiting is output the stretches do not expect, so the run is marked
            // out of order.
            clock->m_outOfOrder = true;
        }
    }

    static RunClock *s_clock;

    QNetworkAccessManager *m_manager;
    QtMessageHandler m_previousHandler = nullptr;
    QElapsedTimer m_timer;
    // Starts as Done so that slots firing before start() change nothing.
    Stretch m_stretch = Done;
    qint64 m_mark = 0;
    qint64 m_ns[StretchCount] = {};
    // -1 marks a run that has not finished.
    qint64 m_runNs = -1;
    qint64 m_waitingCpuMark = 0;
    qint64 m_waitingBusyNs = 0;
    qint64 m_sinkEntry = 0;
    qint64 m_sinkExit = 0;
    int m_replies = 0;
    int m_created = 0;
    bool m_outOfOrder = false;
    QString m_failure;
};

RunClock *RunClock::s_clock = nullptr;

// The work a run cannot overlap with the network, done on its own with the
// same bodies in the same order: each body's debug line to the same kind of
// debug output and its parse, then the merge and the box ordering.
struct FloorWork
{
    double quotingMs = 0;
    double sinkMs = 0;
    double lineEndMs = 0; ///< after the sink: the line's buffers let go
    double parseMs = 0; ///< all bodies but the last
    double lastParseMs = 0;
    double mergeMs = 0;
    double orderingMs = 0;
};

// Replays the run's per-body work in order. Each body gets the same debug line, split into three
// times by the clock's sink entry and exit. Then, except for the sign-in body, it gets a parse
// whose result is filed the way the run stores it. The clock must have its handler installed,
// since the sink times come from it.
FloorWork measureFloorWork(const RunClock &clock, const QList<QPair<int, QByteArray>> &bodies)
{
    FloorWork work;
    QVariantMap data;
    QVariantList projectReplies;
    for (int i = 0; i < bodies.size(); ++i) {
        const int step = bodies.at(i).first;
        const QByteArray &body = bodies.at(i).second;
        qint64 start = clock.now();
        qDebug().noquote() << ServiceData::StepNames[step] << " reply body:\n"
                           << ServiceData::debugQuoted(body);
        const qint64 end = clock.now();
        // Quoting covers building the line up to Qt's handler; line end covers what happens after
        // the handler returns, until the statement finishes.
        work.quotingMs += (clock.lastSinkEntry() - start) / 1e6;
        work.sinkMs += (clock.lastSinkExit() - clock.lastSinkEntry()) / 1e6;
        work.lineEndMs += (end - clock.lastSinkExit()) / 1e6;
        // Step 0 is the sign-in reply: it gets a debug line but is not parsed.
        if (step == 0)
            continue;
        start = clock.now();
        QJsonParseError parseError;
        const QVariant parsed = QJsonDocument::fromJson(body, &parseError).toVariant();
        (i == bodies.size() - 1 ? work.lastParseMs : work.parseMs) += (clock.now() - start) / 1e6;
        // Inactive project replies are collected in request order; the other steps are keyed by
        // their step name.
        if (step == ServiceData::InactiveProjectsStep)
            projectReplies.append(parsed);
        else
            data.insert(QString::fromLatin1(ServiceData::StepNames[step]), parsed);
    }
    // The merge and the box ordering run once, after every parse, as in the run's finish.
    work.mergeMs = timedMs([&] { ServiceData::mergeInactiveProjectTasks(data, projectReplies); });
    QVariantList list;
    work.orderingMs
        = timedMs([&] { list = ServiceData::buildDisplayList(data, ServiceData::OrderByBox); });
    return work;
}

using Fields = QList<QPair<QByteArray, double>>;

void printFields(const Fields &fields)
{
    // Writes "name value name value ..." on one line with three decimals. The report splits it on
    // spaces, so names must not contain spaces.
    for (const auto &field : fields)
        out() << field.first << ' ' << QString::number(field.second, 'f', 3) << ' ';
    out() << Qt::endl;
}

// One whole run, as the program does it, in a fresh process; then the run
// again in the same process.
int engineRun(const QString &origin)
{
    // Done before the engine connects, since the service's certificate is checked against the test
    // CA, as curl does with --cacert.
    if (!TestCerts::trustTestCa()) {
        err() << "cannot read the test CA\n";
        return 1;
    }
    VyLogic engine(origin);
    RunClock clock(&engine);
    // Resident size before the run; the peak is read after it, so the two can be set side by side.
    const qint64 before = statusKb("VmRSS");
    const long runFaultsBefore = minorPageFaults();
    // Start of the run's debug lines in the output file; the report compares them with the floor's
    // lines.
    const qint64 runStart = debugOutputPosition();
    clock.start();
    engine.ConnectAndDownload(QStringLiteral("bench"), QStringLiteral("secret"));
    // Returns when statusUpdated quits the application on the finished or failed status.
    qApp->exec();
    if (!clock.finished()) {
        err() << "the run failed: " << clock.failure() << '\n';
        return 1;
    }
    if (!clock.inOrder()) {
        err() << "the run's stretches could not be told apart\n";
        return 1;
    }
    const long runFaults = minorPageFaults() - runFaultsBefore;
    const qint64 runEnd = debugOutputPosition();
    // VmHWM is the highest resident size over the process's whole life so far, including building
    // the engine.
    const qint64 peak = statusKb("VmHWM");

    // Collected before the second run because start() resets every counter the clock holds.
    Fields fields = {
        { "run_ms", clock.runMs() },
        { "sending_ms", clock.ms(RunClock::Sending) },
        { "waiting_ms", clock.ms(RunClock::Waiting) },
        { "waiting_busy_ms", clock.waitingBusyMs() },
        { "quoting_ms", clock.ms(RunClock::Quoting) },
        { "sink_ms", clock.ms(RunClock::Sink) },
        { "handling_ms", clock.ms(RunClock::Handling) },
        { "finishing_ms", clock.ms(RunClock::Finishing) },
        { "run_page_faults", double(runFaults) },
        { "hwm_kb", double(peak) },
        { "before_kb", double(before) },
        { "entries", double(engine.GetDataModel().size()) },
        { "replies", double(clock.replies()) },
        { "run_debug_start", double(runStart) },
        { "run_debug_end", double(runEnd) },
    };
    // Once more in the same process, on the same connection and into memory
    // the process has used before: what a fresh process pays for touching its
    // memory the first time.
    clock.start();
    engine.ConnectAndDownload(QStringLiteral("bench"), QStringLiteral("secret"));
    qApp->exec();
    if (!clock.finished() || !clock.inOrder()) {
        err() << "the second run failed: " << clock.failure() << '\n';
        return 1;
    }
    fields.append({ "again_run_ms", clock.runMs() });
    fields.append({ "again_handling_ms", clock.ms(RunClock::Handling) });
    fields.append({ "again_quoting_ms", clock.ms(RunClock::Quoting) });
    printFields(fields);
    return 0;
}

// The floor's work in a fresh process of its own, started as the run's is and
// writing to the same kind of debug output, so that it starts as cold as the
// run; then once more in the same process, to set beside the run's second go.
int floorRun(const QString &directory, const QByteArray &signInBody)
{
    LargeAccount account;
    QString error;
    if (!account.read(directory, &error)) {
        err() << error << '\n';
        return 1;
    }
    // Bodies in request order: sign-in, resources, the boxes by step, then one per inactive
    // project. Box bodies are looked up by step name, so a name that is not a box gives an empty
    // body.
    QList<QPair<int, QByteArray>> bodies = { { 0, signInBody }, { 1, account.resourcesBody } };
    for (int step = ServiceData::FirstBoxStep; step < ServiceData::InactiveProjectsStep; ++step)
        bodies.append(
            { step, account.boxBodies.value(QString::fromLatin1(ServiceData::StepNames[step])) });
    for (const QString &uuid : qAsConst(account.inactiveProjectIds))
        bodies.append({ ServiceData::InactiveProjectsStep, account.projectBodies.value(uuid) });

    // Without an engine the clock only installs its handler; start() starts the timer that now()
    // reads.
    RunClock clock;
    clock.start();
    // Page faults and debug offsets bracket only the first pass. The second pass then runs on
    // memory this process has already touched.
    const long floorFaultsBefore = minorPageFaults();
    const qint64 floorStart = debugOutputPosition();
    const FloorWork floor = measureFloorWork(clock, bodies);
    const long floorFaults = minorPageFaults() - floorFaultsBefore;
    const qint64 floorEnd = debugOutputPosition();
    const FloorWork again = measureFloorWork(clock, bodies);

    Fields fields = {
        { "floor_page_faults", double(floorFaults) },
        { "floor_bodies", double(bodies.size()) },
        { "floor_debug_start", double(floorStart) },
        { "floor_debug_end", double(floorEnd) },
    };
    // Both passes are printed, with the prefixes floor_ and again_floor_ that Round::floorField
    // reads back.
    for (const auto &work :
         { qMakePair(QByteArray("floor_"), floor), qMakePair(QByteArray("again_floor_"), again) }) {
        const QByteArray &prefix = work.first;
        fields += { { prefix + "quoting_ms", work.second.quotingMs },
                    { prefix + "sink_ms", work.second.sinkMs },
                    { prefix + "line_end_ms", work.second.lineEndMs },
                    { prefix + "parse_ms", work.second.parseMs },
                    { prefix + "last_parse_ms", work.second.lastParseMs },
                    { prefix + "merge_ms", work.second.mergeMs },
                    { prefix + "ordering_ms", work.second.orderingMs } };
    }
    printFields(fields);
    return 0;
}

// The engine's four orderings, each counted on its own; run under callgrind
// with instrumentation off at the start.
int orderingsOnce(const QString &directory)
{
    LargeAccount account;
    QString error;
    if (!account.read(directory, &error)) {
        err() << error << '\n';
        return 1;
    }
    QVariantMap data = account.serviceData();
    ServiceData::mergeInactiveProjectTasks(data, account.projectReplies());
    // The report starts valgrind with --instr-atstart=no, so reading the files, parsing and the
    // merge are not counted. Only the four orderings are.
    CALLGRIND_START_INSTRUMENTATION;
    for (int order = 0; order < 4; ++order) {
        // Zeroing before each ordering and dumping after it gives one dump per ordering.
        // countInstructions reads them back as callgrind.out.1 to .4.
        CALLGRIND_ZERO_STATS;
        const QVariantList list = ServiceData::buildDisplayList(data, order);
        CALLGRIND_DUMP_STATS_AT("ordering");
    }
    CALLGRIND_STOP_INSTRUMENTATION;
    return 0;
}

// ---- the report -----------------------------------------------------------

struct Row
{
    QString figure;
    QString engine;
    QString anchor;
    QString ratio;
    QString goal;
    // Unset for rows without a goal; printed as "-", and not counted in the goals summary.
    std::optional<bool> met;
};

QString ms(double value)
{
    // Two decimals below 10 and one above: 3.456 prints "3.46 ms" and 12.34 prints "12.3 ms".
    return QString::number(value, 'f', value < 10 ? 2 : 1) + QStringLiteral(" ms");
}

QString times(double value)
{
    return QString::number(value, 'f', value < 10 ? 2 : 1) + QStringLiteral("x");
}

QString megabytes(double kb)
{
    return QString::number(kb / 1024, 'f', 1) + QStringLiteral(" MB");
}

// Runs vantry-bench-service from this program's own directory with the account directory, and
// talks to it over its stdin and stdout.
struct Service
{
    QProcess process;
    int port = 0;

    bool start(const QString &directory)
    {
        process.setProgram(QCoreApplication::applicationDirPath()
                           + QStringLiteral("/vantry-bench-service"));
        process.setArguments({ directory });
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start();
        if (!process.waitForStarted())
            return false;
        // If no full line comes within the wait, the returned line lacks "port " and start()
        // fails.
        const QByteArray line = readLine();
        if (!line.startsWith("port "))
            return false;
        // mid(5) skips "port "; a port that does not parse gives 0 and a failed start.
        port = line.mid(5).trimmed().toInt();
        return port > 0;
    }

    QByteArray readLine()
    {
        QElapsedTimer timer;
        timer.start();
        // Waits in one-second slices until a full line is there, for about 60 seconds at most.
        while (!process.canReadLine() && timer.elapsed() < 60000)
            process.waitForReadyRead(1000);
        return process.readLine();
    }

    int connections()
    {
        process.write("connections\n");
        const QByteArray line = readLine();
        // mid(12) skips "connections "; a missing or different reply gives -1.
        return line.startsWith("connections ") ? line.mid(12).trimmed().toInt() : -1;
    }

    QString origin() const { return QStringLiteral("https://127.0.0.1:%1").arg(port); }

    ~Service()
    {
        // Closing stdin makes the service's read fail, and it quits. After five seconds it is
        // killed instead.
        process.closeWriteChannel();
        if (!process.waitForFinished(5000)) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
};

// One round: the engine's run, the floor's work in a process of its own, and
// curl fetching the same URLs right after them.
struct Round
{
    // Fields from both child processes in one table. The engine's and floor's names do not
    // overlap, so neither overwrites the other.
    QHash<QString, double> child; ///< both processes' fields
    double curlMs = 0;

    // A field that was not printed reads as 0.
    double field(const char *name) const { return child.value(QLatin1String(name)); }
    double runMs() const { return field("run_ms"); }
    // The floor's work the first time in its process, or (again) the second.
    double floorField(const char *name, bool again) const
    {
        return child.value((again ? QStringLiteral("again_floor_") : QStringLiteral("floor_"))
                           + QLatin1String(name));
    }
    double debugMs(bool again = false) const
    {
        return floorField("quoting_ms", again) + floorField("sink_ms", again)
            + floorField("line_end_ms", again);
    }
    double parseMs(bool again = false) const
    {
        return floorField("parse_ms", again) + floorField("last_parse_ms", again);
    }
    // What a run must do one thing after another whatever the engine does.
    double floorMs(bool again = false) const
    {
        // The sum of work that cannot overlap: curl's fetch, the debug lines, every parse, the
        // merge and the ordering. run_ms divided by this is the headline ratio.
        return curlMs + debugMs(again) + parseMs(again) + floorField("merge_ms", again)
            + floorField("ordering_ms", again);
    }
};

struct WholeRun
{
    // Chosen by the ratio of run to floor, not by either time alone.
    Round round; ///< the one whose run / floor is the median
    int rounds = 0;
    // The highest value seen over all rounds.
    qint64 peakKb = 0;
    // New connections the service accepted during one child, the largest over all rounds.
    int engineConnections = 0;
    int curlConnections = 0;
    bool sameDebugLines = true;
    bool ok = false;
};

QByteArray readPart(const QString &path, qint64 start, qint64 end)
{
    QFile file(path);
    // Negative or reversed offsets, an unreadable file or a failed seek all give an empty array;
    // sameDebugLines then reports a difference.
    if (start < 0 || end < start || !file.open(QIODevice::ReadOnly) || !file.seek(start))
        return QByteArray();
    return file.read(end - start);
}

// Whether the floor wrote what the run wrote: the run's lines are the floor's
// followed by the finish line.
bool sameDebugLines(const QString &runOutput, qint64 runStart, qint64 runEnd,
                    const QString &floorOutput, qint64 floorStart, qint64 floorEnd)
{
    const QByteArray run = readPart(runOutput, runStart, runEnd);
    const QByteArray floor = readPart(floorOutput, floorStart, floorEnd);
    // The run must begin with the floor's bytes and add exactly one more newline. For example, the
    // floor's 12 lines plus the finish line pass; a run with two extra lines, or an empty floor,
    // does not.
    return !floor.isEmpty() && run.startsWith(floor) && run.mid(floor.size()).count('\n') == 1;
}

struct SignIn
{
    QString cookie;
    QByteArray body;
};

SignIn curlSignIn(const Service &service, const QString &caFile)
{
    QProcess curl;
    // -D - writes the response headers to stdout ahead of the body, so one read holds both.
    curl.start(QStringLiteral("curl"),
               { QStringLiteral("-s"), QStringLiteral("-D"), QStringLiteral("-"),
                 QStringLiteral("--cacert"), caFile, QStringLiteral("-d"), signInForm,
                 service.origin() + QStringLiteral("/signin") });
    curl.waitForFinished(processTimeoutMs);
    const QByteArray reply = curl.readAllStandardOutput();
    // The first blank line ends the headers. Without one, left(-1) returns the whole reply for the
    // cookie search and the body stays empty.
    const int headersEnd = reply.indexOf("\r\n\r\n");
    const QRegularExpression cookie(QStringLiteral("(?i)set-cookie:\\s*(session=[0-9a-f]+)"));
    SignIn signIn;
    signIn.cookie = cookie.match(QString::fromLatin1(reply.left(headersEnd))).captured(1);
    signIn.body = headersEnd < 0 ? QByteArray() : reply.mid(headersEnd + 4);
    return signIn;
}

WholeRun measureWholeRun(const LargeAccount &account, const QString &directory, int rounds,
                         const QString &scratch)
{
    WholeRun result;
    Service service;
    if (!service.start(directory)) {
        err() << "the benchmark service did not start\n";
        return result;
    }
    const QString caFile = TestCerts::filePath(QStringLiteral("ca.pem"));
    // This one sign-in is only used to get the cookie and the sign-in body. The floor process
    // replays that body as its first debug line.
    const SignIn signIn = curlSignIn(service, caFile);
    if (signIn.cookie.isEmpty()) {
        err() << "curl could not sign in\n";
        return result;
    }
    // The sign-in and every download on one connection, as the engine does it.
    QStringList curlArguments = { QStringLiteral("-s"),
                                  QStringLiteral("--cacert"),
                                  caFile,
                                  QStringLiteral("-d"),
                                  signInForm,
                                  service.origin() + QStringLiteral("/signin"),
                                  QStringLiteral("--next"),
                                  QStringLiteral("-s"),
                                  QStringLiteral("--cacert"),
                                  caFile,
                                  QStringLiteral("-H"),
                                  QStringLiteral("Cookie: ") + signIn.cookie };
    for (const QString &path : account.paths())
        curlArguments.append(service.origin() + path);

    // The engine's run and the floor's work each in a fresh process, started
    // alike. Every body goes to the debug output, a file, as in the program.
    const QString engineOutput = scratch + QStringLiteral("/engine-debug.txt");
    const QString floorOutput = scratch + QStringLiteral("/floor-debug.txt");
    // The offscreen platform lets QApplication start without a display. stderr goes to a file so
    // the debug lines land there and lseek can read offsets. stdout is parsed back as name and
    // value pairs.
    auto runChild = [&](const QStringList &arguments, const QString &debugOutput, Round *times) {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        child.setProcessEnvironment(environment);
        child.setStandardErrorFile(debugOutput);
        child.start(QCoreApplication::applicationFilePath(), arguments);
        if (!child.waitForFinished(processTimeoutMs) || child.exitCode() != 0) {
            err() << arguments.first() << " failed; see " << debugOutput << '\n';
            return false;
        }
        const QStringList fields = QString::fromLatin1(child.readAllStandardOutput())
                                       .simplified()
                                       .split(QLatin1Char(' '));
        // Takes whole pairs only; an odd field left at the end is dropped.
        for (int i = 0; i + 1 < fields.size(); i += 2)
            times->child.insert(fields.at(i), fields.at(i + 1).toDouble());
        return true;
    };

    // Engine and curl take turns, so that both see the same load on the machine.
    QVector<Round> measured;
    for (int round = 0; round < rounds; ++round) {
        Round times;
        // The difference over a child covers both of engine-run's runs, since they share one
        // process.
        int before = service.connections();
        if (!runChild({ QStringLiteral("engine-run"), service.origin() }, engineOutput, &times))
            return result;
        result.peakKb = qMax(result.peakKb, qint64(times.field("hwm_kb")));
        result.engineConnections = qMax(result.engineConnections, service.connections() - before);
        if (!runChild({ QStringLiteral("floor-run"), directory, QString::fromUtf8(signIn.body) },
                      floorOutput, &times))
            return result;
        // The floor replays one body per request and the clock counts one per reply. A mismatch
        // means the two processes did different amounts of work, so their times cannot be
        // compared.
        if (times.field("floor_bodies") != times.field("replies")) {
            err() << "the run fetched " << times.field("replies") << " replies, the account holds "
                  << times.field("floor_bodies") << '\n';
            return result;
        }
        // Once one round's lines differ, the result stays false for the remaining rounds.
        result.sameDebugLines = result.sameDebugLines
            && sameDebugLines(engineOutput, qint64(times.field("run_debug_start")),
                              qint64(times.field("run_debug_end")), floorOutput,
                              qint64(times.field("floor_debug_start")),
                              qint64(times.field("floor_debug_end")));

        before = service.connections();
        QProcess curl;
        // curl's bodies go to a file so that their size can be checked against the account.
        curl.setStandardOutputFile(scratch + QStringLiteral("/curl-bodies.txt"));
        QElapsedTimer timer;
        timer.start();
        curl.start(QStringLiteral("curl"), curlArguments);
        if (!curl.waitForFinished(processTimeoutMs) || curl.exitCode() != 0) {
            err() << "curl failed with exit code " << curl.exitCode() << '\n';
            return result;
        }
        // Includes starting curl and its TLS handshake, as the engine's run includes its own.
        times.curlMs = timer.nsecsElapsed() / 1e6;
        result.curlConnections = qMax(result.curlConnections, service.connections() - before);
        // The file also holds the sign-in body, so a full fetch is always at least bodyBytes().
        if (QFileInfo(scratch + QStringLiteral("/curl-bodies.txt")).size() < account.bodyBytes()) {
            err() << "curl fetched less than the account holds\n";
            return result;
        }
        measured.append(times);
    }
    // Sorting by run over floor and taking index (n - 1) / 2 gives the median round, or the lower
    // of the middle two for an even count: index 2 of 5, index 1 of 4.
    std::sort(measured.begin(), measured.end(), [](const Round &a, const Round &b) {
        return a.runMs() / a.floorMs() < b.runMs() / b.floorMs();
    });
    result.round = measured.at((measured.size() - 1) / 2);
    result.rounds = measured.size();
    result.ok = true;
    return result;
}

struct DataWork
{
    double mergeMs = 0;
    // -1 marks oracle figures that were not measured; the report shows them as "-".
    double oracleMergeMs = -1;
    double orderMs[4] = {};
    double oracleOrderMs[4] = { -1, -1, -1, -1 };
    bool sameAsOracle = true;
};

DataWork measureDataWork(const LargeAccount &account, int rounds, int oracleRounds,
                         bool oracleOrderings)
{
    DataWork result;
    const QVariantList replies = account.projectReplies();

    // Each round merges into freshly parsed replies that nothing else shares,
    // as the chain does; a shared copy would make the first write copy it all.
    QVariantMap merged;
    QVector<double> mergeTimes;
    for (int i = 0; i < rounds; ++i) {
        // A fresh parse each round, so the merge writes into data nothing else shares.
        QVariantMap data = account.serviceData();
        mergeTimes.append(timedMs([&] { ServiceData::mergeInactiveProjectTasks(data, replies); }));
        // The last round's result is kept as the input to every ordering below.
        merged = data;
    }
    result.mergeMs = median(mergeTimes);
    QVector<double> oracleMergeTimes;
    QVariantMap oracleMerged;
    for (int i = 0; i < oracleRounds; ++i) {
        QVariantMap data = account.serviceData();
        oracleMergeTimes.append(timedMs([&] { Oracle::mergeInactiveProjectTasks(data, replies); }));
        oracleMerged = data;
    }
    if (oracleRounds > 0) {
        result.oracleMergeMs = median(oracleMergeTimes);
        // Only the last round of each is compared. Both merged the same parsed replies.
        result.sameAsOracle = oracleMerged == merged;
    }

    for (int order = 0; order < 4; ++order) {
        QVariantList list;
        result.orderMs[order] = medianMs(rounds, [&] {
            // Clearing inside the timed work counts freeing the previous round's list in every
            // round after the first.
            list.clear();
            list = ServiceData::buildDisplayList(merged, order);
        });
        if (!oracleOrderings)
            continue;
        QVariantList oracleList;
        result.oracleOrderMs[order]
            = medianMs(oracleRounds, [&] { oracleList = Oracle::buildDisplayList(merged, order); });
        // Stays false once any ordering or the merge disagrees.
        result.sameAsOracle = result.sameAsOracle && oracleList == list;
    }
    return result;
}

// Instructions of each of the engine's four orderings, or an empty list when
// valgrind is not at hand.
QVector<qint64> countInstructions(const QString &directory)
{
    QTemporaryDir outDir;
    QProcess valgrind;
    valgrind.setStandardOutputFile(QProcess::nullDevice());
    valgrind.setStandardErrorFile(outDir.path() + QStringLiteral("/valgrind.log"));
    // Runs this program again under callgrind in orderings-once mode, with instrumentation off
    // until that mode turns it on.
    valgrind.start(QStringLiteral("valgrind"),
                   { QStringLiteral("--tool=callgrind"), QStringLiteral("--instr-atstart=no"),
                     QStringLiteral("--callgrind-out-file=") + outDir.path()
                         + QStringLiteral("/callgrind.out"),
                     QCoreApplication::applicationFilePath(), QStringLiteral("orderings-once"),
                     directory });
    QVector<qint64> counts;
    // Valgrind failing to start, failing, or timing out gives an empty list, and the report then
    // leaves out the instruction rows.
    if (!valgrind.waitForFinished(processTimeoutMs) || valgrind.exitCode() != 0)
        return counts;
    for (int dump = 1; dump <= 4; ++dump) {
        QFile file(outDir.path() + QStringLiteral("/callgrind.out.") + QString::number(dump));
        // A missing dump gives an empty list rather than a partial one, so each count is either
        // for its ordering or absent.
        if (!file.open(QIODevice::ReadOnly))
            return {};
        qint64 total = -1;
        for (const QByteArray &line : file.readAll().split('\n')) {
            // The last summary or totals line wins; its first number is the instruction count. A
            // dump with neither gives -1.
            if (line.startsWith("summary:") || line.startsWith("totals:"))
                total = line.mid(line.indexOf(':') + 1).trimmed().split(' ').first().toLongLong();
        }
        counts.append(total);
    }
    return counts;
}

struct SizeResult
{
    QString label;
    qint64 bodyBytes = 0;
    int requests = 0;
    int entries = 0;
    WholeRun run;
    DataWork data;
    QVector<qint64> instructions;
};

// Labels for orderings 0 to 3, in the order measureDataWork and orderingsOnce pass them.
const char *const orderingNames[] = { "box", "context", "project", "priority" };

void printTable(const QList<Row> &rows)
{
    const QStringList heads
        = { QStringLiteral("figure"), QStringLiteral("engine"), QStringLiteral("anchor"),
            QStringLiteral("ratio"),  QStringLiteral("goal"),   QStringLiteral("met") };
    // Each column is as wide as its widest cell or heading; cells are padded two past that and
    // trailing spaces trimmed.
    QVector<int> widths;
    for (const QString &head : heads)
        widths.append(head.size());
    auto cells = [](const Row &row) {
        return QStringList { row.figure,
                             row.engine,
                             row.anchor,
                             row.ratio,
                             row.goal,
                             row.met ? (*row.met ? QStringLiteral("yes") : QStringLiteral("NO"))
                                     : QStringLiteral("-") };
    };
    for (const Row &row : rows) {
        const QStringList values = cells(row);
        for (int i = 0; i < values.size(); ++i)
            widths[i] = qMax(widths[i], values.at(i).size());
    }
    auto print = [&](const QStringList &values) {
        QString line;
        for (int i = 0; i < values.size(); ++i)
            line += values.at(i).leftJustified(widths[i] + 2);
        out() << line.trimmed() << '\n';
    };
    print(heads);
    for (const Row &row : rows)
        print(cells(row));
}

int report(const QStringList &directories, int rounds)
{
    QTemporaryDir scratch;
    QList<SizeResult> sizes;
    for (const QString &directory : directories) {
        LargeAccount account;
        QString error;
        if (!account.read(directory, &error)) {
            err() << error << '\n';
            return 1;
        }
        SizeResult size;
        // Compact JSON has one "attribute": key per task, so the count equals the box tasks.
        const int boxTasks = [&] {
            int count = 0;
            for (const QByteArray &body : qAsConst(account.boxBodies))
                count += body.count("\"attribute\":");
            return count;
        }();
        // Whole thousands only: 10,000 gives "10k" and 1,234 gives "1k".
        size.label = QString::number(boxTasks / 1000) + QStringLiteral("k");
        size.bodyBytes = account.bodyBytes();
        // One more for the sign-in, which paths() leaves out.
        size.requests = account.paths().size() + 1;
        const bool first = sizes.isEmpty();
        err() << "bench: " << size.label << ": whole run" << Qt::endl;
        // The first account gets every round; later ones get half, but at least three. For
        // example, 5 rounds give 3 and 10 give 5.
        size.run = measureWholeRun(account, directory, first ? rounds : qMax(3, rounds / 2),
                                   scratch.path());
        if (!size.run.ok)
            return 1;
        err() << "bench: " << size.label << ": merge and orderings" << Qt::endl;
        // The oracle's orderings grow with tasks times projects: at the larger
        // size they would take minutes, so only its merge runs there.
        size.data = measureDataWork(account, rounds * 2 + 1, first ? 3 : 1, first);
        err() << "bench: " << size.label << ": instruction counts" << Qt::endl;
        size.instructions = countInstructions(directory);
        sizes.append(size);
    }

    // The task list needs a display; without one its rows are left out.
    double qmlFilledMs = -1;
    double qmlFrameMs = -1;
    // vantry-bench-qml's output is read as "name value name value", so fields 1 and 3 are its two
    // values. A failure or timeout leaves both at -1 and no task-list rows.
    if (!qEnvironmentVariableIsEmpty("DISPLAY")) {
        err() << "bench: " << sizes.first().label << ": task list" << Qt::endl;
        QProcess qml;
        qml.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        qml.start(QCoreApplication::applicationDirPath() + QStringLiteral("/vantry-bench-qml"),
                  { directories.first() });
        if (qml.waitForFinished(processTimeoutMs) && qml.exitCode() == 0) {
            const QStringList fields = QString::fromLatin1(qml.readAllStandardOutput())
                                           .simplified()
                                           .split(QLatin1Char(' '));
            qmlFilledMs = fields.value(1).toDouble();
            qmlFrameMs = fields.value(3).toDouble();
        }
    }

    QList<Row> rows;
    if (qmlFilledMs >= 0) {
        const QString at = QStringLiteral(" @") + sizes.first().label;
        rows.append({ QStringLiteral("task list filled (loadNewData)") + at, ms(qmlFilledMs),
                      QString(), QString(), QStringLiteral("<= 100 ms"), qmlFilledMs <= 100 });
        rows.append({ QStringLiteral("task list first frame") + at, ms(qmlFrameMs), QString(),
                      QString(), QString(), std::nullopt });
    }
    auto goalRow = [&](const QString &figure, const QString &engine, const QString &anchor,
                       double ratio, const QString &goal, bool met) {
        rows.append({ figure, engine, anchor, times(ratio), goal, met });
    };
    for (const SizeResult &size : sizes) {
        const QString at = QStringLiteral(" @") + size.label;
        // Goals apply only to the first account; the address comparison picks it out.
        const bool goals = &size == &sizes.first();
        const WholeRun &run = size.run;
        const DataWork &data = size.data;
        rows.append({ QStringLiteral("account") + at,
                      QString::number(size.bodyBytes / 1e6, 'f', 1) + QStringLiteral(" MB"),
                      QString::number(size.requests) + QStringLiteral(" requests"), QString(),
                      QString(), std::nullopt });
        const Round &round = run.round;
        const double floorMs = round.floorMs();
        goalRow(QStringLiteral("run / sequential floor") + at, ms(round.runMs()), ms(floorMs),
                round.runMs() / floorMs, QStringLiteral("<= 1.2x"), round.runMs() <= 1.2 * floorMs);
        auto partRow
            = [&](const QString &figure, double engine, double anchor, const QString &anchorName) {
                  // A negative anchor means none was measured and shows "-". The ratio is shown
                  // only for a positive anchor.
                  rows.append({ figure + at, ms(engine),
                                anchor < 0 ? QStringLiteral("-") : ms(anchor) + anchorName,
                                anchor > 0 ? times(engine / anchor) : QString(), QString(),
                                std::nullopt });
              };
        const QString inFloor = QStringLiteral(" (floor)");
        partRow(QStringLiteral("run: waiting for the network"), round.field("waiting_ms"),
                round.curlMs, QStringLiteral(" (curl)"));
        partRow(QStringLiteral("run: GUI thread busy while waiting"),
                round.field("waiting_busy_ms"), -1, QString());
        partRow(QStringLiteral("run: making requests, status"), round.field("sending_ms"), -1,
                QString());
        partRow(QStringLiteral("run: debug lines, read and quote"), round.field("quoting_ms"),
                round.field("floor_quoting_ms"), inFloor);
        partRow(QStringLiteral("run: debug lines, sink"), round.field("sink_ms"),
                round.field("floor_sink_ms"), inFloor);
        partRow(QStringLiteral("run: parsing and storing"), round.field("handling_ms"),
                round.field("floor_parse_ms"), QStringLiteral(" (floor's parse)"));
        partRow(QStringLiteral("run: finish (last parse, merge, box order)"),
                round.field("finishing_ms"),
                round.field("floor_last_parse_ms") + round.field("floor_merge_ms")
                    + round.field("floor_ordering_ms"),
                inFloor);
        rows.append({ QStringLiteral("run: minor page faults") + at,
                      QString::number(round.field("run_page_faults"), 'f', 0),
                      QString::number(round.field("floor_page_faults"), 'f', 0) + inFloor,
                      times(round.field("run_page_faults") / round.field("floor_page_faults")),
                      QString(), std::nullopt });
        const QString floorAgain = QStringLiteral(" (floor again)");
        partRow(QStringLiteral("run again, same process: read and quote"),
                round.field("again_quoting_ms"), round.floorField("quoting_ms", true), floorAgain);
        partRow(QStringLiteral("run again, same process: parse and store"),
                round.field("again_handling_ms"), round.floorField("parse_ms", true),
                QStringLiteral(" (floor's parse again)"));
        partRow(QStringLiteral("run again, same process and connection"),
                round.field("again_run_ms"), round.floorMs(true), floorAgain);
        if (!run.sameDebugLines)
            rows.append({ QStringLiteral("floor's debug lines DIFFER from the run's") + at,
                          QString(), QString(), QString(), QStringLiteral("the same"), false });
        rows.append({ QStringLiteral("run / curl") + at, ms(round.runMs()), ms(round.curlMs),
                      times(round.runMs() / round.curlMs), QString(), std::nullopt });
        const double curlAndParseMs = round.curlMs + round.parseMs();
        rows.append({ QStringLiteral("run / (curl + parse)") + at, ms(round.runMs()),
                      ms(curlAndParseMs), times(round.runMs() / curlAndParseMs), QString(),
                      std::nullopt });
        rows.append({ QStringLiteral("TLS connections per run") + at,
                      QString::number(run.engineConnections),
                      QString::number(run.curlConnections) + QStringLiteral(" (curl)"), QString(),
                      QStringLiteral("1"), run.engineConnections == 1 });
        // The limit in KB is twelve times the body bytes plus 120 MB. For example, 20,000,000 body
        // bytes give 357,255 KB, about 348.9 MB.
        const double limitKb = (12.0 * size.bodyBytes + 120.0 * 1024 * 1024) / 1024;
        goalRow(QStringLiteral("peak RSS / (12 x bodies + 120 MB)") + at, megabytes(run.peakKb),
                megabytes(limitKb), run.peakKb / limitKb, QStringLiteral("<= 1.0x"),
                run.peakKb <= limitKb);
        if (data.oracleMergeMs >= 0) {
            const double ratio = data.oracleMergeMs / data.mergeMs;
            // Only the first account's merge carries the 100x goal; later ones show the ratio
            // without one.
            if (goals)
                goalRow(QStringLiteral("merge, oracle / engine") + at, ms(data.mergeMs),
                        ms(data.oracleMergeMs), ratio, QStringLiteral(">= 100x"), ratio >= 100);
            else
                rows.append({ QStringLiteral("merge, oracle / engine") + at, ms(data.mergeMs),
                              ms(data.oracleMergeMs), times(ratio), QString(), std::nullopt });
        }
        double engineSum = 0;
        double oracleSum = 0;
        for (int order = 0; order < 4; ++order) {
            const double engine = data.orderMs[order];
            const double oracle = data.oracleOrderMs[order];
            engineSum += engine;
            // The -1 entries for skipped oracle orderings are added too. oracleSum is only used
            // when the oracle ran, which is all four orderings or none.
            oracleSum += oracle;
            rows.append(
                { QStringLiteral("order by %1").arg(QLatin1String(orderingNames[order])) + at,
                  ms(engine), oracle >= 0 ? ms(oracle) : QStringLiteral("-"),
                  oracle >= 0 ? times(oracle / engine) : QString(),
                  goals ? QStringLiteral("<= 50 ms") : QString(),
                  goals ? std::optional<bool>(engine <= 50) : std::nullopt });
        }
        if (data.oracleOrderMs[0] >= 0) {
            goalRow(QStringLiteral("all four orderings, oracle / engine") + at, ms(engineSum),
                    ms(oracleSum), oracleSum / engineSum, QStringLiteral(">= 40x"),
                    oracleSum >= 40 * engineSum);
        } else {
            rows.append({ QStringLiteral("all four orderings") + at, ms(engineSum),
                          QStringLiteral("-"), QString(), QString(), std::nullopt });
        }
        for (int order = 0; order < size.instructions.size(); ++order) {
            rows.append(
                { QStringLiteral("instructions, order by %1")
                          .arg(QLatin1String(orderingNames[order]))
                      + at,
                  QString::number(size.instructions.at(order) / 1e6, 'f', 1) + QStringLiteral(" M"),
                  QString(), QString(), QString(), std::nullopt });
        }
        if (!data.sameAsOracle)
            rows.append({ QStringLiteral("engine and oracle DISAGREE") + at, QString(), QString(),
                          QString(), QStringLiteral("agree"), false });
    }

    // Growth rows need exactly two accounts; each is large over small. For example, an ordering
    // taking 8 ms and then 40 ms shows 5.00x against the 7x limit.
    if (sizes.size() == 2) {
        const SizeResult &small = sizes.at(0);
        const SizeResult &large = sizes.at(1);
        const QString growth = large.label + QStringLiteral(" / ") + small.label;
        auto growthRow = [&](const QString &figure, double a, double b, bool goal) {
            rows.append({ figure + QStringLiteral(", ") + growth, ms(b), ms(a), times(b / a),
                          goal ? QStringLiteral("<= 7x") : QStringLiteral("(linear ~5x)"),
                          goal ? std::optional<bool>(b / a <= 7) : std::nullopt });
        };
        growthRow(QStringLiteral("whole run"), small.run.round.runMs(), large.run.round.runMs(),
                  false);
        growthRow(QStringLiteral("merge"), small.data.mergeMs, large.data.mergeMs, false);
        double smallSum = 0;
        double largeSum = 0;
        for (int order = 0; order < 4; ++order) {
            smallSum += small.data.orderMs[order];
            largeSum += large.data.orderMs[order];
            growthRow(QStringLiteral("order by %1").arg(QLatin1String(orderingNames[order])),
                      small.data.orderMs[order], large.data.orderMs[order], true);
        }
        growthRow(QStringLiteral("all four orderings"), smallSum, largeSum, true);
        if (small.instructions.size() == 4 && large.instructions.size() == 4) {
            qint64 smallIr = 0;
            qint64 largeIr = 0;
            for (int order = 0; order < 4; ++order) {
                smallIr += small.instructions.at(order);
                largeIr += large.instructions.at(order);
            }
            rows.append({ QStringLiteral("instructions, all four orderings, ") + growth,
                          QString::number(largeIr / 1e6, 'f', 1) + QStringLiteral(" M"),
                          QString::number(smallIr / 1e6, 'f', 1) + QStringLiteral(" M"),
                          times(double(largeIr) / smallIr), QStringLiteral("(linear ~5x)"),
                          std::nullopt });
        }
    }

    printTable(rows);
    int met = 0;
    int goals = 0;
    // Counts only rows with a goal: met counts the yes rows, goals counts every row with a goal.
    for (const Row &row : qAsConst(rows)) {
        if (row.met) {
            ++goals;
            met += *row.met ? 1 : 0;
        }
    }
    out() << "bench: " << met << " of " << goals << " goals met" << Qt::endl;
    return 0;
}

int usage()
{
    err() << "usage: vantry-bench generate DIRECTORY BOX-TASKS [SEED]\n"
             "       vantry-bench report [--rounds N] DIRECTORY...\n"
             "       vantry-bench engine-run ORIGIN\n"
             "       vantry-bench floor-run DIRECTORY SIGN-IN-BODY\n"
             "       vantry-bench orderings-once DIRECTORY\n";
    return 2;
}

} // namespace

int main(int argc, char *argv[])
{
    const QByteArray mode = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    // The child modes need QApplication because the engine is a widget; the other modes only need
    // QCoreApplication.
    if (mode == "engine-run" || mode == "floor-run") {
        // The engine is a widget, so it needs the widget application; the
        // floor's process starts the same way.
        QApplication app(argc, argv);
        const QStringList arguments = app.arguments();
        if (mode == "engine-run")
            return argc == 3 ? engineRun(arguments.at(2)) : usage();
        return argc == 4 ? floorRun(arguments.at(2), arguments.at(3).toUtf8()) : usage();
    }
    QCoreApplication app(argc, argv);
    // Arguments after the mode name.
    QStringList arguments = app.arguments().mid(2);
    if (mode == "generate" && (arguments.size() == 2 || arguments.size() == 3)) {
        // A fixed default seed, so the same task count without a seed always gives the same bytes.
        const quint32 seed = arguments.size() == 3 ? arguments.at(2).toUInt() : 20240501;
        const LargeAccount account = LargeAccount::generate(seed, arguments.at(1).toInt());
        QString error;
        if (!account.write(arguments.at(0), &error)) {
            err() << error << '\n';
            return 1;
        }
        out() << arguments.at(0) << ": " << account.bodyBytes() << " bytes, "
              << account.paths().size() + 1 << " requests" << Qt::endl;
        return 0;
    }
    if (mode == "orderings-once" && arguments.size() == 1)
        return orderingsOnce(arguments.at(0));
    if (mode == "report") {
        int rounds = 5;
        // --rounds is only recognised right after "report". Its value is never less than 1, so a
        // value that does not parse gives 1.
        if (arguments.value(0) == QLatin1String("--rounds")) {
            rounds = qMax(1, arguments.value(1).toInt());
            arguments = arguments.mid(2);
        }
        return arguments.isEmpty() ? usage() : report(arguments, rounds);
    }
    return usage();
}

#include "main.moc"
