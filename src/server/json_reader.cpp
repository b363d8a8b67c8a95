#include "server/json_reader.h"

namespace orvo {

simdjson::simdjson_result<simdjson::dom::element> JsonReader::parse(std::string_view piece) {
    largeParser_.reset();
    if (piece.size() <= kReusedCapacity) {
        return parser_.parse(piece.data(), piece.size(), false);
    }
    largeParser_ = std::make_unique<simdjson::dom::parser>();
    return largeParser_->parse(piece.data(), piece.size(), false);
}

}  // namespace orvo
