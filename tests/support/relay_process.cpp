#include "support/relay_process.h"

#include <QDeadlineTimer>
#include <QTcpSocket>
#include <QTest>
#include <QThread>

#include "support/graceful_stop.h"
#include "support/unused_port.h"

using orvo::test::unusedPort;

namespace {

bool acceptsConnections(quint16 port) {
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    return socket.waitForConnected(200);
}

}  // namespace

RelayProcess::RelayProcess(Diagnostics diagnostics, Options options) {
    if (diagnostics == Diagnostics::discard) process_.setStandardErrorFile(QProcess::nullDevice());
    if (!options.limits.isEmpty()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("ORVO_TEST_LIMITS", QString::fromUtf8(options.limits));
        process_.setProcessEnvironment(environment);
    }
#ifdef Q_OS_UNIX
    if (options.childSetup) process_.setChildProcessModifier(options.childSetup);
#endif
    // Another program may take the probed port before the server binds it: try a few.
    for (int attempt = 0; attempt < 5 && !isRunning(); ++attempt) {
        port_ = unusedPort();
        process_.start(
            ORVO_SERVER_PATH,
            QStringList{"--headless", "--port", QString::number(port_)} + options.extraArguments);
        if (!process_.waitForStarted()) continue;
        const QDeadlineTimer deadline(5000);
        while (isRunning() && !deadline.hasExpired() && !acceptsConnections(port_))
            QThread::msleep(20);
        if (isRunning() && deadline.hasExpired()) stop();
    }
}

bool RelayProcess::waitForDiagnostic(const QByteArray& text, int timeoutMs) {
    return QTest::qWaitFor([&] { return diagnostics().contains(text); }, timeoutMs);
}

RelayProcess::~RelayProcess() {
    stop();
}

bool RelayProcess::stop() {
    if (!isRunning()) return false;
    requestGracefulStop(process_);
    const bool ended = process_.waitForFinished(5000);
    if (!ended) {
        process_.kill();
        process_.waitForFinished(1000);
    }
    return ended && process_.exitStatus() == QProcess::NormalExit && process_.exitCode() == 0;
}
