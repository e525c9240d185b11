// Writes pictures of every screen of the program, run against a live service:
// the sign-in screen, the progress screen and the main screen in each ordering.

#include "programwindow.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QImage>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTest>
#include <QTextStream>

namespace {

// A function-local static, so every failure message goes through one stream that is created on
// first use.
QTextStream &errorStream()
{
    static QTextStream stream(stderr);
    return stream;
}

// Always returns false, so callers can write return fail(...).
bool fail(const QString &what)
{
    errorStream() << "vantry-screenshots: " << what << '\n';
    errorStream().flush();
    return false;
}

// The engine writes every reply body to the debug output; only warnings matter here.
QtMessageHandler defaultHandler = nullptr;

// Warnings, critical and fatal messages go on to the handler that was installed before. Debug and
// info lines are dropped. defaultHandler is set in main before any message can arrive.
void dropDebugLines(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        defaultHandler(type, context, message);
}

// System roots plus every certificate in the file become the default CA list. This affects only
// SSL configurations made afterwards, so it runs before any ProgramWindow is built.
bool trustCertificates(const QString &caFile)
{
    const QList<QSslCertificate> extra = QSslCertificate::fromPath(caFile);
    // fromPath gives an empty list when the file is missing or holds no PEM certificate.
    if (extra.isEmpty())
        return fail(QStringLiteral("no certificate in ") + caFile);
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setCaCertificates(QSslConfiguration::systemCaCertificates() + extra);
    QSslConfiguration::setDefaultConfiguration(configuration);
    return true;
}

bool save(ProgramWindow &program, const QDir &directory, const QString &name)
{
    const QString path = directory.filePath(name + QStringLiteral(".png"));
    if (!program.view().grabWindow().save(path))
        return fail(QStringLiteral("cannot write ") + path);
    // Each written picture's path is printed on stdout, one per line.
    QTextStream(stdout) << path << '\n';
    return true;
}

// The && chain stops at the first missing item. Success means only that the login button was
// clicked, not that sign-in worked.
bool signIn(ProgramWindow &program, const QString &username, const QString &password)
{
    return program.typeInto(QStringLiteral("usernametextedit"), username)
        && program.typeInto(QStringLiteral("passwordtextedit"), password)
        && program.click(QStringLiteral("loginbutton"));
}

// The first ProgramWindow lives in an inner scope and is destroyed before the second is built, so
// the second starts fresh on the sign-in screen.
bool run(const QString &origin, const QString &username, const QString &password,
         const QDir &directory)
{
    {
        // A download from a local service ends long before the slide does, so
        // the progress screen only stays in view after a failed sign-in.
        ProgramWindow program(origin);
        if (!program.waitForExposed())
            return fail(QStringLiteral("the window does not show"));
        // The password is made wrong by adding "-wrong". After the progress screen is in place,
        // the wait continues until text1 no longer starts with "Logging in", so the picture shows
        // the failure text. qWaitFor's default timeout applies here.
        if (!signIn(program, username, password + QStringLiteral("-wrong"))
            || !program.waitForScreen(QStringLiteral("progress")) || !QTest::qWaitFor([&] {
                   return !program.textOf(QStringLiteral("text1"))
                               .startsWith(QLatin1String("Logging in"));
               }))
            return fail(QStringLiteral("no progress screen after a wrong password"));
        if (!save(program, directory, QStringLiteral("progress")))
            return false;
    }

    ProgramWindow program(origin);
    if (!program.waitForExposed())
        return fail(QStringLiteral("the window does not show"));
    // The fields are filled before the sign-in picture is taken, so the picture shows them typed
    // in.
    if (!program.typeInto(QStringLiteral("usernametextedit"), username)
        || !program.typeInto(QStringLiteral("passwordtextedit"), password)
        || !save(program, directory, QStringLiteral("sign-in")))
        return false;
    // On failure, text1's current text is added to the message to show how far the download got.
    if (!program.click(QStringLiteral("loginbutton"))
        || !program.waitForScreen(QStringLiteral("mainscreen")))
        return fail(QStringLiteral("the download did not finish: ")
                    + program.textOf(QStringLiteral("text1")));
    // main-by-box is the ordering shown before any radio button has been clicked.
    if (!save(program, directory, QStringLiteral("main-by-box")))
        return false;

    // Each pair is a radio button's objectName and the picture name saved right after clicking it.
    const QList<QPair<QString, QString>> orderings = {
        { QStringLiteral("vyradiobutton2"), QStringLiteral("main-by-context") },
        { QStringLiteral("vyradiobutton3"), QStringLiteral("main-by-project") },
        { QStringLiteral("vyradiobutton4"), QStringLiteral("main-by-priority") },
    };
    for (const auto &ordering : orderings) {
        if (!program.click(ordering.first))
            return fail(QStringLiteral("no button ") + ordering.first);
        if (!save(program, directory, ordering.second))
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // Installed first so that nothing logged later reaches the console at debug level. The handler
    // it replaces is kept for forwarding.
    defaultHandler = qInstallMessageHandler(dropDebugLines);

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Writes PNG pictures of the program's screens into DIR."));
    parser.addHelpOption();
    const QCommandLineOption originOption(QStringLiteral("origin"),
                                          QStringLiteral("HTTPS origin of the task service."),
                                          QStringLiteral("url"));
    const QCommandLineOption caOption(QStringLiteral("ca"),
                                      QStringLiteral("PEM file of the service's CA."),
                                      QStringLiteral("file"));
    const QCommandLineOption usernameOption(
        QStringLiteral("username"), QStringLiteral("Account name."), QStringLiteral("name"));
    const QCommandLineOption passwordOption(QStringLiteral("password"),
                                            QStringLiteral("Account password."),
                                            QStringLiteral("password"));
    parser.addOptions({ originOption, caOption, usernameOption, passwordOption });
    parser.addPositionalArgument(QStringLiteral("DIR"), QStringLiteral("Where the pictures go."));
    parser.process(app);

    if (parser.positionalArguments().size() != 1 || !parser.isSet(originOption)
        || !parser.isSet(usernameOption) || !parser.isSet(passwordOption)) {
        // showHelp prints the help and exits the process with code 2; it does not return.
        parser.showHelp(2);
    }
    if (parser.isSet(caOption) && !trustCertificates(parser.value(caOption)))
        return 1;
    const QDir directory(parser.positionalArguments().first());
    // mkpath(".") creates the directory and any missing parents, and succeeds if it already
    // exists.
    if (!directory.mkpath(QStringLiteral("."))) {
        fail(QStringLiteral("cannot make ") + directory.path());
        return 1;
    }

    return run(parser.value(originOption), parser.value(usernameOption),
               parser.value(passwordOption), directory)
        ? 0
        : 1;
}
