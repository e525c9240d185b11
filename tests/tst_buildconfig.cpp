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
    int status = 0;
    QString message;
    connect(&engine, &VyLogic::downloadStatusUpdated, this,
            [&](int newStatus, const QString &text) {
                status = newStatus;
                message = text;
            });
    engine.ConnectAndDownload(QStringLiteral("alice"), QStringLiteral("s3cret-pass"));
    const auto ended = [&] { return status != 0 && status != 1; };
    QVERIFY(waitForStatus(engine, ended, 15000));

    if (BUILT_IN_TEST_CA) {
        QCOMPARE(message, QStringLiteral("Downloading finished"));
        QCOMPARE(status, int(VyLogic::StatusFinished));
    } else {
        QVERIFY2(message.startsWith(QLatin1String("SSL network error")), qPrintable(message));
        QCOMPARE(status, int(VyLogic::StatusNetworkError));
    }
}

QTEST_MAIN(tst_BuildConfig)
#include "tst_buildconfig.moc"
