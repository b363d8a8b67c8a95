#pragma once

#include <simdjson.h>

#include <memory>
#include <string_view>

#include "server/receive_buffer.h"

namespace orvo {

static_assert(ReceiveBuffer::kPadding >= simdjson::SIMDJSON_PADDING);

// Validates and parses one message with a reused parser. A message far larger than usual gets a
// parser of its own, released at the end of the event, so one large message does not keep its
// memory.
class JsonReader {
  public:
    // `piece` must be followed by ReceiveBuffer::kPadding readable bytes. The result is valid
    // until the next call.
    simdjson::simdjson_result<simdjson::dom::element> parse(std::string_view piece);
    // Gives back the memory of a large message's parser once its result is no longer needed.
    void releaseLargeParser() { largeParser_.reset(); }

  private:
    static constexpr std::size_t kReusedCapacity = 1u << 20;

    simdjson::dom::parser parser_;
    std::unique_ptr<simdjson::dom::parser> largeParser_;
};

}  // namespace orvo
