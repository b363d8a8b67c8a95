#include "scenario.h"

namespace orvo::bench {

std::vector<Scenario> relayScenarios() {
    Scenario oneToOne;
    oneToOne.name = "a";
    oneToOne.description = "1 order_tab -> 1 main_pos, place_order";
    oneToOne.command = "place_order";
    oneToOne.senderCode = "order_tab";
    oneToOne.toProductCode = "main_pos";
    oneToOne.receiverCode = "main_pos";
    oneToOne.deliveredTo = {"main_pos"};

    Scenario fanIn = oneToOne;
    fanIn.name = "b";
    fanIn.description = "8 order_tab -> 2 main_pos, place_order";
    fanIn.senders = 8;
    fanIn.receivers = 2;

    // number_order also comes back to the sending main POS: 51 deliveries per message.
    Scenario fanOut;
    fanOut.name = "c";
    fanOut.description = "1 main_pos -> 50 order_number_display, number_order";
    fanOut.command = "number_order";
    fanOut.senderCode = "main_pos";
    fanOut.toProductCode = "order_number_display";
    fanOut.receiverCode = "order_number_display";
    fanOut.receivers = 50;
    fanOut.deliveredTo = {"order_number_display", "main_pos"};

    // The measured stretch spans one heartbeat to the 10,000 terminals.
    Scenario idle = oneToOne;
    idle.name = "d";
    idle.description = "a with 10,000 idle terminals";
    idle.idleTerminals = 10'000;
    idle.measureSeconds = 10.5;
    idle.rounds = 1;

    // A store's rate, far below what the relay can take: what counts is each message's latency.
    Scenario paced = oneToOne;
    paced.name = "e";
    paced.description = "a paced at 10,000 msg/s";
    paced.inFlight = 1'000'000;
    paced.messagesPerSecond = 10'000;

    return {oneToOne, fanIn, fanOut, idle, paced};
}

}  // namespace orvo::bench
