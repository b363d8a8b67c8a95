/*
 * Builds the two kinds of frame the load sends, as JSON text closed by ^EOM^: a terminal's
 * registration and a message that is built once per sender and then reused. The message reserves
 * fixed-width runs of zeros in its id, and the offsets handed back let the sender overwrite them
 * in place, so the frame's length stays the same.
 */
#include "bench_message.h"

namespace orvo::bench {

std::string registration(const std::string& productCode, const std::string& deviceId) {
    return "{\"cmd\":\"register_client\",\"message_id\":\"bench\",\"from_product_code\":\"" +
           productCode + "\",\"from_device_id\":\"" + deviceId + "\"}^EOM^";
}

std::string messageTemplate(const Scenario& scenario, const std::string& deviceId,
                            std::size_t& sequenceAt, std::size_t& sentAtAt) {
    std::string head = "{\"cmd\":\"" + scenario.command + "\",\"message_id\":\"bench:S";
    // `head` ends at the S here, so the sender digits start at head.size(); each + 1 steps over a
    // letter, Q and then T. With the sender at 40, the sequence is at 45 and the time at 56.
    sequenceAt = head.size() + kSenderDigits + 1;
    sentAtAt = sequenceAt + kSequenceDigits + 1;
    head += std::string(kSenderDigits, '0') + "Q" + std::string(kSequenceDigits, '0') + "T" +
            std::string(kTimeDigits, '0');
    head += "\",\"from_product_code\":\"" + scenario.senderCode + "\",\"from_device_id\":\"" +
            deviceId + "\",\"to_product_code\":\"" + scenario.toProductCode +
            "\",\"to_device_id\":\"\",\"message_dt\":\"2024-05-01 12:00:00\",\"order\":{\"pad\":\"";
    const std::string tail = "\"}}^EOM^";
    const std::size_t fixed = head.size() + tail.size();
    // A frameBytes smaller than the fixed text gives an empty pad and a longer frame; the
    // comparison keeps the unsigned subtraction from wrapping.
    const std::size_t wanted = std::size_t(scenario.frameBytes);
    return head + std::string(wanted > fixed ? wanted - fixed : 0, 'x') + tail;
}

}  // namespace orvo::bench
