#include "terminal_process.h"

#include <signal.h>

#include <QDeadlineTimer>
#include <QJsonDocument>

namespace {

QJsonObject messageOf(const QByteArray& line) {
    return QJsonDocument::fromJson(line).object().value("message").toObject();
}

}  // namespace

TerminalProcess::TerminalProcess(const QStringList& arguments) {
    process_.start(ORVO_TERMINAL_PATH, arguments);
    process_.waitForStarted();
}

TerminalProcess::~TerminalProcess() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.kill();
    process_.waitForFinished(1000);
}

void TerminalProcess::readLines() {
    pending_ += process_.readAllStandardOutput();
    qsizetype end;
    while ((end = pending_.indexOf('\n')) >= 0) {
        messages_ << messageOf(pending_.left(end));
        pending_.remove(0, end + 1);
    }
}

QJsonObject TerminalProcess::waitForMessage(const QString& cmd, int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    qsizetype seen = 0;
    while (true) {
        readLines();
        for (; seen < messages_.size(); ++seen) {
            if (messages_[seen].value("cmd").toString() == cmd) return messages_[seen];
        }
        if (deadline.hasExpired() || process_.state() == QProcess::NotRunning) return {};
        process_.waitForReadyRead(static_cast<int>(qMax<qint64>(1, deadline.remainingTime())));
    }
}

QList<QJsonObject> TerminalProcess::messages() {
    readLines();
    return messages_;
}

void TerminalProcess::interrupt() {
    ::kill(static_cast<pid_t>(process_.processId()), SIGINT);
}

int TerminalProcess::waitForExit(int timeoutMs) {
    if (!process_.waitForFinished(timeoutMs)) return -1;
    readLines();
    return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
}

TerminalRun runTerminal(const QStringList& arguments) {
    QProcess process;
    process.start(ORVO_TERMINAL_PATH, arguments);
    TerminalRun run;
    if (!process.waitForFinished(15000)) {
        process.kill();
        process.waitForFinished(1000);
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    for (const QByteArray& line : process.readAllStandardOutput().split('\n')) {
        if (!line.isEmpty()) run.messages << messageOf(line);
    }
    run.errorOutput = process.readAllStandardError();
    return run;
}
