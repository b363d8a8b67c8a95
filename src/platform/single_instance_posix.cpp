#include <QDir>
#include <QStandardPaths>

#include "platform/single_instance.h"

namespace orvo {

QString SingleInstance::defaultName() {
    const QString base = QStringLiteral("orvo-server-console");
    // The runtime directory belongs to the user's session and only the user can enter it.
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!runtime.isEmpty()) return QDir(runtime).filePath(base);
    return base + QLatin1Char('-') + qEnvironmentVariable("USER");
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::claim() {
    if (askRunningInstanceToShow()) return false;
    // Nobody answered: a socket left by a console that crashed is stale.
    QLocalServer::removeServer(name_);
    server_.listen(name_);
    return true;
}

}  // namespace orvo
