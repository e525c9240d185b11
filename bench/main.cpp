// The benchmarks: one whole run against curl, the merge and the orderings
// against the straightforward oracle, instruction counts, peak memory and
// growth from the 10k to the 50k account. `report` prints the table.

#include "largeaccount.h"
#include "oracle.h"
#include "servicedata.h"
#include "testcerts.h"
#include "vylogic.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <valgrind/callgrind.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>
#include <QVector>

namespace {

// The one account the benchmark service accepts.
const QString signInForm = QStringLiteral("username=bench&password=secret");
constexpr int processTimeoutMs = 10 * 60 * 1000;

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
    return timer.nsecsElapsed() / 1e6;
}

double medianMs(int rounds, const std::function<void()> &work)
{
    QVector<double> times;
    for (int i = 0; i < rounds; ++i)
        times.append(timedMs(work));
    return median(times);
}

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

// One whole run, as the program does it, in a fresh process.
int engineRun(const QString &origin)
{
    if (!TestCerts::trustTestCa()) {
        err() << "cannot read the test CA\n";
        return 1;
    }
    VyLogic engine(origin);
    QElapsedTimer timer;
    double elapsed = -1;
    QString failure;
    QObject::connect(&engine, &VyLogic::downloadStatusUpdated, [&](int status, QString message) {
        if (status == VyLogic::StatusFinished) {
            elapsed = timer.nsecsElapsed() / 1e6;
            qApp->quit();
        } else if (status < 0) {
            failure = message;
            qApp->quit();
        }
    });
    const qint64 before = statusKb("VmRSS");
    timer.start();
    engine.ConnectAndDownload(QStringLiteral("bench"), QStringLiteral("secret"));
    qApp->exec();
    if (elapsed < 0) {
        err() << "the run failed: " << failure << '\n';
        return 1;
    }
    out() << "ms " << elapsed << " hwm_kb " << statusKb("VmHWM") << " before_kb " << before
          << " entries " << engine.GetDataModel().size() << Qt::endl;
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
    CALLGRIND_START_INSTRUMENTATION;
    for (int order = 0; order < 4; ++order) {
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
    std::optional<bool> met;
};

QString ms(double value)
{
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
        const QByteArray line = readLine();
        if (!line.startsWith("port "))
            return false;
        port = line.mid(5).trimmed().toInt();
        return port > 0;
    }

    QByteArray readLine()
    {
        QElapsedTimer timer;
        timer.start();
        while (!process.canReadLine() && timer.elapsed() < 60000)
            process.waitForReadyRead(1000);
        return process.readLine();
    }

    int connections()
    {
        process.write("connections\n");
        const QByteArray line = readLine();
        return line.startsWith("connections ") ? line.mid(12).trimmed().toInt() : -1;
    }

    QString origin() const { return QStringLiteral("https://127.0.0.1:%1").arg(port); }

    ~Service()
    {
        process.closeWriteChannel();
        if (!process.waitForFinished(5000)) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
};

struct WholeRun
{
    double engineMs = 0;
    double curlMs = 0;
    double parseMs = 0;
    qint64 peakKb = 0;
    int engineConnections = 0;
    int curlConnections = 0;
    bool ok = false;
};

QString signInCookie(const Service &service, const QString &caFile)
{
    QProcess curl;
    curl.start(QStringLiteral("curl"),
               { QStringLiteral("-s"), QStringLiteral("-D"), QStringLiteral("-"),
                 QStringLiteral("-o"), QStringLiteral("/dev/null"), QStringLiteral("--cacert"),
                 caFile, QStringLiteral("-d"), signInForm,
                 service.origin() + QStringLiteral("/signin") });
    curl.waitForFinished(processTimeoutMs);
    const QRegularExpression cookie(QStringLiteral("(?i)set-cookie:\\s*(session=[0-9a-f]+)"));
    return cookie.match(QString::fromLatin1(curl.readAllStandardOutput())).captured(1);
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

    QVector<double> engineTimes;
    for (int round = 0; round < rounds; ++round) {
        const int before = service.connections();
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        child.setProcessEnvironment(environment);
        // Every body goes to the debug output, as in the program.
        child.setStandardErrorFile(scratch + QStringLiteral("/engine-debug.txt"));
        child.start(QCoreApplication::applicationFilePath(),
                    { QStringLiteral("engine-run"), service.origin() });
        if (!child.waitForFinished(processTimeoutMs) || child.exitCode() != 0) {
            err() << "the engine's run failed; see " << scratch << "/engine-debug.txt\n";
            return result;
        }
        const QStringList fields = QString::fromLatin1(child.readAllStandardOutput())
                                       .simplified()
                                       .split(QLatin1Char(' '));
        engineTimes.append(fields.value(1).toDouble());
        result.peakKb = qMax(result.peakKb, fields.value(3).toLongLong());
        result.engineConnections = qMax(result.engineConnections, service.connections() - before);
    }
    result.engineMs = median(engineTimes);

    const QString caFile = TestCerts::filePath(QStringLiteral("ca.pem"));
    const QString cookie = signInCookie(service, caFile);
    if (cookie.isEmpty()) {
        err() << "curl could not sign in\n";
        return result;
    }
    // The sign-in and every download on one connection, as the engine does it.
    QStringList arguments = { QStringLiteral("-s"),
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
                              QStringLiteral("Cookie: ") + cookie };
    for (const QString &path : account.paths())
        arguments.append(service.origin() + path);
    QVector<double> curlTimes;
    for (int round = 0; round < rounds; ++round) {
        const int before = service.connections();
        QProcess curl;
        curl.setStandardOutputFile(scratch + QStringLiteral("/curl-bodies.txt"));
        QElapsedTimer timer;
        timer.start();
        curl.start(QStringLiteral("curl"), arguments);
        if (!curl.waitForFinished(processTimeoutMs) || curl.exitCode() != 0) {
            err() << "curl failed with exit code " << curl.exitCode() << '\n';
            return result;
        }
        curlTimes.append(timer.nsecsElapsed() / 1e6);
        result.curlConnections = qMax(result.curlConnections, service.connections() - before);
        if (QFileInfo(scratch + QStringLiteral("/curl-bodies.txt")).size() < account.bodyBytes()) {
            err() << "curl fetched less than the account holds\n";
            return result;
        }
    }
    result.curlMs = median(curlTimes);

    QByteArrayList bodies = { account.resourcesBody };
    bodies += account.boxBodies.values();
    for (const QString &uuid : account.inactiveProjectIds)
        bodies.append(account.projectBodies.value(uuid));
    result.parseMs = medianMs(rounds, [&] {
        for (const QByteArray &body : qAsConst(bodies))
            QJsonDocument::fromJson(body).toVariant();
    });
    result.ok = true;
    return result;
}

struct DataWork
{
    double mergeMs = 0;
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
        QVariantMap data = account.serviceData();
        mergeTimes.append(timedMs([&] { ServiceData::mergeInactiveProjectTasks(data, replies); }));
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
        result.sameAsOracle = oracleMerged == merged;
    }

    for (int order = 0; order < 4; ++order) {
        QVariantList list;
        result.orderMs[order] = medianMs(rounds, [&] {
            list.clear();
            list = ServiceData::buildDisplayList(merged, order);
        });
        if (!oracleOrderings)
            continue;
        QVariantList oracleList;
        result.oracleOrderMs[order]
            = medianMs(oracleRounds, [&] { oracleList = Oracle::buildDisplayList(merged, order); });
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
    valgrind.start(QStringLiteral("valgrind"),
                   { QStringLiteral("--tool=callgrind"), QStringLiteral("--instr-atstart=no"),
                     QStringLiteral("--callgrind-out-file=") + outDir.path()
                         + QStringLiteral("/callgrind.out"),
                     QCoreApplication::applicationFilePath(), QStringLiteral("orderings-once"),
                     directory });
    QVector<qint64> counts;
    if (!valgrind.waitForFinished(processTimeoutMs) || valgrind.exitCode() != 0)
        return counts;
    for (int dump = 1; dump <= 4; ++dump) {
        QFile file(outDir.path() + QStringLiteral("/callgrind.out.") + QString::number(dump));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        qint64 total = -1;
        for (const QByteArray &line : file.readAll().split('\n')) {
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

const char *const orderingNames[] = { "box", "context", "project", "priority" };

void printTable(const QList<Row> &rows)
{
    const QStringList heads
        = { QStringLiteral("figure"), QStringLiteral("engine"), QStringLiteral("anchor"),
            QStringLiteral("ratio"),  QStringLiteral("goal"),   QStringLiteral("met") };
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
        const int boxTasks = [&] {
            int count = 0;
            for (const QByteArray &body : qAsConst(account.boxBodies))
                count += body.count("\"attribute\":");
            return count;
        }();
        size.label = QString::number(boxTasks / 1000) + QStringLiteral("k");
        size.bodyBytes = account.bodyBytes();
        size.requests = account.paths().size() + 1;
        const bool first = sizes.isEmpty();
        err() << "bench: " << size.label << ": whole run" << Qt::endl;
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
        const bool goals = &size == &sizes.first();
        const WholeRun &run = size.run;
        const DataWork &data = size.data;
        rows.append({ QStringLiteral("account") + at,
                      QString::number(size.bodyBytes / 1e6, 'f', 1) + QStringLiteral(" MB"),
                      QString::number(size.requests) + QStringLiteral(" requests"), QString(),
                      QString(), std::nullopt });
        goalRow(QStringLiteral("run / curl") + at, ms(run.engineMs), ms(run.curlMs),
                run.engineMs / run.curlMs, QStringLiteral("<= 2.0x"),
                run.engineMs <= 2.0 * run.curlMs);
        goalRow(QStringLiteral("run / (curl + parse)") + at, ms(run.engineMs),
                ms(run.curlMs + run.parseMs), run.engineMs / (run.curlMs + run.parseMs),
                QStringLiteral("<= 1.3x"), run.engineMs <= 1.3 * (run.curlMs + run.parseMs));
        rows.append({ QStringLiteral("TLS connections per run") + at,
                      QString::number(run.engineConnections),
                      QString::number(run.curlConnections) + QStringLiteral(" (curl)"), QString(),
                      QStringLiteral("1"), run.engineConnections == 1 });
        const double limitKb = (12.0 * size.bodyBytes + 120.0 * 1024 * 1024) / 1024;
        goalRow(QStringLiteral("peak RSS / (12 x bodies + 120 MB)") + at, megabytes(run.peakKb),
                megabytes(limitKb), run.peakKb / limitKb, QStringLiteral("<= 1.0x"),
                run.peakKb <= limitKb);
        if (data.oracleMergeMs >= 0) {
            const double ratio = data.oracleMergeMs / data.mergeMs;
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

    if (sizes.size() == 2) {
        const SizeResult &small = sizes.at(0);
        const SizeResult &large = sizes.at(1);
        const QString growth = large.label + QStringLiteral(" / ") + small.label;
        auto growthRow = [&](const QString &figure, double a, double b, bool goal) {
            rows.append({ figure + QStringLiteral(", ") + growth, ms(b), ms(a), times(b / a),
                          goal ? QStringLiteral("<= 7x") : QStringLiteral("(linear ~5x)"),
                          goal ? std::optional<bool>(b / a <= 7) : std::nullopt });
        };
        growthRow(QStringLiteral("whole run"), small.run.engineMs, large.run.engineMs, false);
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
             "       vantry-bench orderings-once DIRECTORY\n";
    return 2;
}

} // namespace

int main(int argc, char *argv[])
{
    const QByteArray mode = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    if (mode == "engine-run") {
        // The engine is a widget, so it needs the widget application.
        QApplication app(argc, argv);
        return argc == 3 ? engineRun(app.arguments().at(2)) : usage();
    }
    QCoreApplication app(argc, argv);
    QStringList arguments = app.arguments().mid(2);
    if (mode == "generate" && (arguments.size() == 2 || arguments.size() == 3)) {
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
        if (arguments.value(0) == QLatin1String("--rounds")) {
            rounds = qMax(1, arguments.value(1).toInt());
            arguments = arguments.mid(2);
        }
        return arguments.isEmpty() ? usage() : report(arguments, rounds);
    }
    return usage();
}
