#include "buildconfig.h"

#include "buildconfigdata.h"

#include <QSslCertificate>
#include <QSslConfiguration>

QString BuildConfig::serviceOrigin()
{
    return QString::fromUtf8(serviceOriginText);
}

void BuildConfig::trustBuiltInCertificates()
{
    const QList<QSslCertificate> extra
        = QSslCertificate::fromData(QByteArray(extraCaPem), QSsl::Pem);
    if (extra.isEmpty())
        return;
    // Set the system roots explicitly: once the CA list is set, Qt stops
    // loading the system store on demand.
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setCaCertificates(QSslConfiguration::systemCaCertificates() + extra);
    QSslConfiguration::setDefaultConfiguration(configuration);
}
