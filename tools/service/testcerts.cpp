/*
 * Finds the test certificate files in a directory fixed at build time and loads them. Server
 * identities (certificate plus RSA key) can be loaded by base name or by ServerCertificate kind,
 * and the CA certificate can be loaded on its own. trustTestCa adds that CA to Qt's process-wide
 * default SSL configuration. Missing files give null certificates or keys rather than errors, and
 * only trustTestCa reports failure, as false.
 */
#include "testcerts.h"

#include <QFile>
#include <QSslConfiguration>

QString TestCerts::directory()
{
    return QStringLiteral(VANTRY_TEST_CERT_DIR);
}

QString TestCerts::filePath(const QString &fileName)
{
    return directory() + QLatin1Char('/') + fileName;
}

QString TestCerts::baseName(ServerCertificate certificate)
{
    // CaSigned, like any value not listed, falls through to "server".
    switch (certificate) {
    case ServerCertificate::CaSigned:
        break;
    case ServerCertificate::SelfSigned:
        return QStringLiteral("selfsigned");
    case ServerCertificate::Expired:
        return QStringLiteral("expired");
    case ServerCertificate::WrongHost:
        return QStringLiteral("otherhost");
    }
    return QStringLiteral("server");
}

static QByteArray readFile(const QString &path)
{
    QFile file(path);
    // An unreadable file yields empty bytes, which parse to no certificate or a null key.
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

TestCerts::Identity TestCerts::load(const QString &name)
{
    Identity identity;
    const QList<QSslCertificate> certificates
        = QSslCertificate::fromData(readFile(filePath(name + QStringLiteral(".pem"))));
    if (!certificates.isEmpty())
        identity.certificate = certificates.first();
    // The key is parsed as a PEM RSA key with no passphrase.
    identity.privateKey = QSslKey(readFile(filePath(name + QStringLiteral(".key"))), QSsl::Rsa);
    return identity;
}

TestCerts::Identity TestCerts::load(ServerCertificate certificate)
{
    return load(baseName(certificate));
}

QSslCertificate TestCerts::caCertificate()
{
    const QList<QSslCertificate> certificates
        = QSslCertificate::fromData(readFile(filePath(QStringLiteral("ca.pem"))));
    return certificates.isEmpty() ? QSslCertificate() : certificates.first();
}

bool TestCerts::trustTestCa()
{
    const QSslCertificate ca = caCertificate();
    if (ca.isNull())
        return false;
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    // Once the CA list is set Qt no longer loads the system's roots on demand,
    // so they go into the list explicitly.
    QList<QSslCertificate> trusted = QSslConfiguration::systemCaCertificates();
    // The current default list plus the test CA are merged into the system roots, skipping
    // duplicates, so repeated calls do not grow the list.
    const QList<QSslCertificate> current = configuration.caCertificates() << ca;
    for (const QSslCertificate &certificate : current) {
        if (!trusted.contains(certificate))
            trusted.append(certificate);
    }
    configuration.setCaCertificates(trusted);
    QSslConfiguration::setDefaultConfiguration(configuration);
    return true;
}
