#include "net/server_limits.h"

#include <QByteArray>
#include <QList>
#include <QtGlobal>

namespace orvo {

ServerLimits serverLimitsFromEnvironment() {
    ServerLimits limits;
    const QByteArray settings = qgetenv("ORVO_TEST_LIMITS");
    for (const QByteArray& setting : settings.split(',')) {
        if (setting.trimmed() == "readiness_sweep=off") {
            limits.readinessSweep = std::chrono::milliseconds(0);
            continue;
        }
        const qsizetype equals = setting.indexOf('=');
        if (equals <= 0) continue;
        bool ok = false;
        const qulonglong value = setting.mid(equals + 1).trimmed().toULongLong(&ok);
        if (!ok || value == 0) continue;
        const QByteArray name = setting.left(equals).trimmed();
        if (name == "max_incomplete_message") limits.relay.maxIncompleteMessage = value;
        if (name == "incomplete_budget") limits.relay.incompleteBudget = value;
        if (name == "stall_timeout_ms")
            limits.relay.incompleteStallTimeout = std::chrono::milliseconds(value);
        if (name == "max_kept_text") limits.relay.maxKeptText = value;
        if (name == "work_per_slice") limits.relay.workPerSlice = value;
        if (name == "max_pending_output") limits.output.maxPendingOutput = value;
        if (name == "unsent_budget") limits.output.unsentBudget = value;
        if (name == "read_pause_output") limits.output.readPauseOutput = value;
        if (name == "output_per_slice") limits.relay.outputPerSlice = value;
        if (name == "unregistered_incomplete_message")
            limits.relay.unregisteredIncompleteMessage = value;
        if (name == "registration_deadline_ms")
            limits.relay.registrationDeadline = std::chrono::milliseconds(value);
        if (name == "unregistered_per_address") limits.relay.unregisteredPerAddress = value;
        if (name == "peer_lines_per_address") limits.relay.peerLinesPerAddress = value;
        if (name == "peer_lines_in_all") limits.relay.peerLinesInAll = value;
        if (name == "closing_deadline_ms")
            limits.output.closingDeadline = std::chrono::milliseconds(value);
        if (name == "exit_deadline_ms")
            limits.output.exitDeadline = std::chrono::milliseconds(value);
        if (name == "unacknowledged_ms")
            limits.deadPeer.unacknowledged = std::chrono::milliseconds(value);
        if (name == "keepalive_idle_s") limits.deadPeer.keepAliveIdle = std::chrono::seconds(value);
        if (name == "keepalive_interval_s")
            limits.deadPeer.keepAliveInterval = std::chrono::seconds(value);
        if (name == "keepalive_probes") limits.deadPeer.keepAliveProbes = static_cast<int>(value);
    }
    return limits;
}

}  // namespace orvo
