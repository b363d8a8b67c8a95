#pragma once

#include <QByteArray>
#include <QProcess>
#include <QStringList>
#include <functional>

// The headless order server (ORVO_SERVER_PATH) as a child process on a free loopback port.
class RelayProcess {
  public:
    enum class Diagnostics { discard, keep };
    // How the child is started beyond the defaults.
    struct Options {
        // Lowered budgets, as the environment variable ORVO_TEST_LIMITS gives them.
        QByteArray limits;
        // Runs in the child before the program, e.g. to lower a limit or redirect a descriptor.
        std::function<void()> childSetup;
        // After "--headless --port N".
        QStringList extraArguments;
    };

    explicit RelayProcess(Diagnostics diagnostics = Diagnostics::discard, Options options = {});
    ~RelayProcess();

    bool isRunning() const { return process_.state() == QProcess::Running; }
    quint16 port() const { return port_; }
    // The diagnostic lines written since the last call (kept ones only).
    QByteArray readDiagnostics() {
        const QByteArray lines = process_.readAllStandardError();
        seen_ += lines;
        return lines;
    }
    // Every diagnostic line written so far (kept ones only).
    const QByteArray& diagnostics() {
        readDiagnostics();
        return seen_;
    }
    // Waits until the diagnostic lines so far contain the text.
    bool waitForDiagnostic(const QByteArray& text, int timeoutMs = 5000);
    QProcess& process() { return process_; }
    // Ends it as an operator would (requestGracefulStop); its connections close. True when it then
    // exited by itself with exit code 0.
    bool stop();

  private:
    QProcess process_;
    quint16 port_ = 0;
    QByteArray seen_;
};
