#pragma once

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

// The headless order server (ORVO_SERVER_PATH) as a child process on a free loopback port.
class RelayProcess {
  public:
    enum class Diagnostics { discard, keep };

    explicit RelayProcess(
        Diagnostics diagnostics = Diagnostics::discard, const QStringList& extraArguments = {},
        const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());
    ~RelayProcess();

    bool isRunning() const { return process_.state() == QProcess::Running; }
    quint16 port() const { return port_; }
    // The diagnostic lines written since the last call (kept ones only).
    QByteArray readDiagnostics() { return process_.readAllStandardError(); }
    // Ends it as an operator would (requestGracefulStop); its connections close. True when it then
    // exited by itself with exit code 0.
    bool stop();

  private:
    QProcess process_;
    quint16 port_ = 0;
};
