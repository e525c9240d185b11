// Serves a generated account over HTTPS on 127.0.0.1 for the benchmarks, in a
// process of its own so that its work never shares a thread with the client
// being timed. Prints "port N"; answers the line "connections" on stdin with
// the number of connections accepted so far; quits when stdin closes.

#include "largeaccount.h"
#include "testservice.h"

#include <cstdio>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTextStream>
#include <QTimer>

namespace {

// However the benchmark ends, the service does not outlive it by much.
constexpr int lifetimeLimitMs = 60 * 60 * 1000;

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    if (app.arguments().size() != 2) {
        err << "usage: vantry-bench-service ACCOUNT-DIRECTORY\n";
        return 2;
    }

    LargeAccount account;
    QString error;
    if (!account.read(app.arguments().at(1), &error)) {
        err << error << '\n';
        return 1;
    }

    TestService service;
    service.setAccount(QStringLiteral("bench"), QStringLiteral("secret"));
    service.setBody("/api/resources_init", account.resourcesBody);
    for (auto it = account.boxBodies.constBegin(); it != account.boxBodies.constEnd(); ++it)
        service.setBody("/api/tasks/" + it.key().toUtf8(), it.value());
    for (auto it = account.projectBodies.constBegin(); it != account.projectBodies.constEnd(); ++it)
        service.setBody("/api/tasks/project/" + it.key().toUtf8(), it.value());
    if (!service.start()) {
        err << service.startError() << '\n';
        return 1;
    }

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char line[256];
        if (!std::fgets(line, sizeof line, stdin)) {
            app.quit();
            return;
        }
        if (QByteArray(line).trimmed() == "connections")
            out << "connections " << service.connectionCount() << Qt::endl;
    });
    QTimer::singleShot(lifetimeLimitMs, &app, &QCoreApplication::quit);

    out << "port " << service.serverPort() << Qt::endl;
    return app.exec();
}
