// Serves a sample account over HTTPS on localhost, for trying the program
// against something that answers like the real service. The program trusts
// the test CA once built (after a first build has made the certificates) with
//   -DVANTRY_SERVICE_URL=https://localhost:8443
//   -DVANTRY_EXTRA_CA_FILE=<build>/tools/service/certs/ca.pem

#include "testcerts.h"
#include "testservice.h"

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QSocketNotifier>
#include <QTextStream>

namespace {

const char sampleUsername[] = "demo";
const char samplePassword[] = "demo-password";
constexpr quint16 defaultPort = 8443;

// A socket pair: onSignal writes to end 1, and a notifier on end 0 wakes the event loop. Both ends
// are -1 until quitOnTerminationSignals succeeds.
int signalPipe[2] = { -1, -1 };

void onSignal(int)
{
    // The byte's value is never read; its arrival alone triggers quit.
    const char byte = 1;
    // Nothing else is safe in a signal handler; the event loop reads the byte.
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

bool quitOnTerminationSignals()
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0)
        return false;
    // The notifier is parented to the application and created before the handlers are installed,
    // so a signal that arrives right after installation is already watched.
    auto *notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, &QCoreApplication::quit);
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART makes system calls interrupted by the signal resume instead of failing with
    // EINTR.
    action.sa_flags = SA_RESTART;
    return ::sigaction(SIGTERM, &action, nullptr) == 0
        && ::sigaction(SIGINT, &action, nullptr) == 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);

    const QStringList arguments = app.arguments().mid(1);
    quint16 port = defaultPort;
    // More than one argument, or --help anywhere, prints the usage and exits with 2, the same code
    // as a bad port.
    if (arguments.size() > 1 || arguments.contains(QStringLiteral("--help"))) {
        err << "usage: vantry-sample-service [PORT]  (default " << defaultPort
            << "; 0 picks a free port)\n";
        return 2;
    }
    if (!arguments.isEmpty()) {
        bool ok = false;
        // toUShort fails on non-numbers and on values above 65535. "0" is accepted, which the
        // usage text describes as picking a free port.
        port = arguments.first().toUShort(&ok);
        if (!ok) {
            err << "vantry-sample-service: not a port number: " << arguments.first() << '\n';
            return 2;
        }
    }

    QFile accountFile(QStringLiteral(":/sample-account.json"));
    if (!accountFile.open(QIODevice::ReadOnly)) {
        err << "vantry-sample-service: " << accountFile.errorString() << '\n';
        return 1;
    }
    TestService service;
    QString error;
    if (!service.setAccountData(accountFile.readAll(), &error)) {
        err << "vantry-sample-service: the sample account is broken: " << error << '\n';
        return 1;
    }
    service.setAccount(QString::fromLatin1(sampleUsername), QString::fromLatin1(samplePassword));

    TestService::Options options;
    options.port = port;
    if (!service.start(options)) {
        err << "vantry-sample-service: " << service.startError() << '\n';
        return 1;
    }
    // Signal handling is set up only after the service has started, so earlier failures just exit
    // with 1.
    if (!quitOnTerminationSignals()) {
        err << "vantry-sample-service: cannot handle SIGTERM and SIGINT\n";
        return 1;
    }

    out << "origin: " << service.localhostOrigin() << '\n'
        << "username: " << sampleUsername << '\n'
        << "password: " << samplePassword << '\n'
        << "ca: " << TestCerts::filePath(QStringLiteral("ca.pem")) << '\n';
    // The output is flushed so that a process reading this pipe sees every line before exec
    // blocks.
    out.flush();

    return app.exec();
}
