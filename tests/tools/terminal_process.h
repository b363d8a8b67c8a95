#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QStringList>

// A running orvo-terminal whose output is read as it comes.
class TerminalProcess {
  public:
    explicit TerminalProcess(const QStringList& arguments);
    ~TerminalProcess();

    // Waits until a received message with this "cmd" has been printed; returns it, or an empty
    // object when none came within the time.
    QJsonObject waitForMessage(const QString& cmd, int timeoutMs = 5000);
    // The messages printed so far.
    QList<QJsonObject> messages();
    void interrupt();
    // Waits for the end; returns the exit code, or -1 when it did not end in time.
    int waitForExit(int timeoutMs = 5000);
    QByteArray errorOutput() { return process_.readAllStandardError(); }

  private:
    void readLines();

    QProcess process_;
    QByteArray pending_;
    QList<QJsonObject> messages_;
};

struct TerminalRun {
    int exitCode = -1;
    QList<QJsonObject> messages;  // the "message" of every printed line
    QByteArray errorOutput;
};

// Runs orvo-terminal to its end.
TerminalRun runTerminal(const QStringList& arguments);
