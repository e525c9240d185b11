#pragma once

#include <QString>

namespace BuildConfig {

/// The task service's HTTPS origin this program was built for.
QString serviceOrigin();

/// Adds the CA certificates compiled into this build to the default TLS
/// configuration, beside the system's own; does nothing when there are none.
void trustBuiltInCertificates();

} // namespace BuildConfig
