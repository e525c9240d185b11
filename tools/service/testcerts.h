#pragma once

#include <QMetaType>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>

// The certificates made for the local test service when the project is built.
namespace TestCerts {

/// Which certificate the service presents.
enum class ServerCertificate {
    CaSigned, ///< server.pem: signed by the test CA for localhost and 127.0.0.1
    SelfSigned, ///< selfsigned.pem: for the same names, signed by itself
    Expired, ///< expired.pem: signed by the test CA, valid only in January 2020
    WrongHost, ///< otherhost.pem: signed by the test CA for other.invalid only
};

struct Identity
{
    QSslCertificate certificate;
    QSslKey privateKey;

    bool isNull() const { return certificate.isNull() || privateKey.isNull(); }
};

/// The directory that holds ca.pem and each NAME.pem with its NAME.key.
QString directory();

/// The full path of a file in directory(), e.g. filePath("ca.pem").
QString filePath(const QString &fileName);

/// "server", "selfsigned", "expired" or "otherhost".
QString baseName(ServerCertificate certificate);

/// NAME.pem and NAME.key; a null identity when either cannot be read.
Identity load(const QString &name);
Identity load(ServerCertificate certificate);

QSslCertificate caCertificate();

/// Adds the test CA to the default TLS configuration, beside the system's roots
/// and whatever was trusted already; false when ca.pem cannot be read.
bool trustTestCa();

} // namespace TestCerts

Q_DECLARE_METATYPE(TestCerts::ServerCertificate)
