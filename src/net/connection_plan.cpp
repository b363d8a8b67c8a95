#include "net/connection_plan.h"

namespace orvo {

ConnectionPlan planFor(const ConnectionFacts& facts) {
    ConnectionPlan plan;
    plan.watchOutput = facts.sendBlocked && facts.phase != ConnectionPhase::ended;
    switch (facts.phase) {
        case ConnectionPhase::open:
            // Messages already received go before new input, and nothing is taken from a terminal
            // that does not take its replies: TCP holds it back.
            if (facts.unhandled) {
                plan.next = facts.held ? NextStep::wait : NextStep::slice;
            } else if (!facts.held) {
                plan.watchInput = true;
                plan.next = facts.inputMayWait ? NextStep::read : NextStep::wait;
            }
            break;
        case ConnectionPhase::inputEnded:
            if (facts.unhandled) {
                plan.next = facts.held ? NextStep::wait : NextStep::slice;
            } else if (!facts.endReported) {
                plan.next = NextStep::reportEnd;
            }
            break;
        case ConnectionPhase::closing:
            // A peer whose end was read has nothing more to say; any other may still be sending.
            if (!facts.unsent)
                plan.next = facts.endReported ? NextStep::finish : NextStep::shutDownSending;
            break;
        case ConnectionPhase::lingering:
            plan.watchInput = true;
            plan.next = facts.inputMayWait ? NextStep::read : NextStep::wait;
            break;
        case ConnectionPhase::ended:
            break;
    }
    return plan;
}

}  // namespace orvo
