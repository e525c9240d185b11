// The CA certificates a build compiles in, trusted beside the system's. Built
// twice from the same settings template: tst_buildconfig links the engine with
// settings that hold the test service's CA, tst_buildconfig_noca with
// settings that hold no extra CA.

#include "buildconfig.h"
#include "statuswait.h"
#include "testcerts.h"
#include "testservice.h"
#include "vylogic.h"

#include <QFile>
#include <QSslConfiguration>
#include <QtTest>

class tst_BuildConfig : public QObject
{
    Q_OBJECT

private slots:
    void trustBuiltInCertificates();
    void runWithBuiltInCertificates();
};

void tst_BuildConfig::trustBuiltInCertificates()
{
    const QSslConfiguration before = QSslConfiguration::defaultConfiguration();
    BuildConfig::trustBuiltInCertificates();
    const QSslConfiguration after = QSslConfiguration::defaultConfiguration();

    if (!BUILT_IN_TEST_CA) {
        QCOMPARE(after, before);
        return;
    }
    const QSslCertificate testCa = TestCerts::caCertificate();
    QVERIFY(!testCa.isNull());
    const QList<QSslCertificate> system = QSslConfiguration::systemCaCertificates();
    const QList<QSslCertificate> trusted = after.caCertificates();
    for (const QSslCertificate &certificate : system)
        QVERIFY2(trusted.contains(certificate), qPrintable(certificate.subjectDisplayName()));
    QVERIFY(trusted.contains(testCa));
    QCOMPARE(trusted.size(), system.size() + 1);
}

void tst_BuildConfig::runWithBuiltInCertificates()
{
    BuildConfig::trustBuiltInCertificates();

    TestService service;
    QVERIFY2(service.start(), qPrintable(service.startError()));
    service.setAccount(QStringLiteral("alice"), QStringLiteral("s3cret-pass"));
    QFile account(QStringLiteral(DATA_DIR "/run-account.json"));
    QVERIFY2(account.open(QIODevice::ReadOnly), qPrintable(account.errorString()));
    QString error;
    QVERIFY2(service.setAccountData(account.readAll(), &error), qPrintable(error));

    VyLogic engine(service.origin());
    QList<QPair<int, QString>> reports;
    connect(&engine, &VyLogic::downloadStatusUpdated, this,
            [&](int status, const QString &message) {
                reports.append({ status, message });
            });
    engine.ConnectAndDownload(QStringLiteral("alice"), QStringLiteral("s3cret-pass"));
    // A certificate that does not verify is reported twice: the certificate
    // error, then the handshake that fails on it. The second ends the run.
    const auto ended = [&] {
        return !reports.isEmpty()
            && (reports.last().first == VyLogic::StatusFinished
                || reports.last().first == VyLogic::StatusParseError
                || reports.last().second.startsWith(QLatin1String("Network error")));
    };
    QVERIFY(waitForStatus(engine, ended, 15000));

    if (BUILT_IN_TEST_CA) {
        QCOMPARE(reports.last(),
                 qMakePair(int(VyLogic::StatusFinished), QStringLiteral("Downloading finished")));
    } else {
        QCOMPARE(reports.size(), 3);
        QCOMPARE(reports.at(1).first, int(VyLogic::StatusNetworkError));
        QVERIFY2(reports.at(1).second.startsWith(QLatin1String("SSL network error")),
                 qPrintable(reports.at(1).second));
        QCOMPARE(reports.at(2).first, int(VyLogic::StatusNetworkError));
        QVERIFY2(reports.at(2).second.contains(QLatin1String(", error: 6: ")),
                 qPrintable(reports.at(2).second));
    }
}

QTEST_MAIN(tst_BuildConfig)
#include "tst_buildconfig.moc"
