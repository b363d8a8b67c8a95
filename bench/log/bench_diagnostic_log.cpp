// The cost of a diagnostic line as the relay writes them, escaping included: 64 lines are
// written as one busy event, then flushed to /dev/null.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "log/diagnostic_log.h"

namespace {

constexpr int kLinesPerEvent = 64;

// A line per relayed message: the rule's text and the two product codes.
const std::string kRelayLine = "place_order: order_tab - main_pos";
// A refusal, in Korean, quoting a Korean device id.
const std::string kKoreanLine =
    "승인되지 않은 장치의 등록 거부 (order_tab 주방-태블릿-01): 192.168.0.21:50312";
// A rule's text and the frame it quotes, 200 bytes with Korean text in them.
std::string quotedFrame() {
    std::string frame =
        R"(get_status {"cmd":"get_status","message_id":"Xa81-kd93LmQ_0zT","from_product_code":"order_tab","from_device_id":"AT000000000000000001","memo":"포장 부탁드립니다")";
    frame.append(200 - frame.size(), 'x');
    return frame;
}
// The slow path: a line that quotes a line break.
const std::string kEscapedLine = "place_order: order_tab - main_pos\nsecond line";

void writeLines(benchmark::State& state, const std::string& line) {
    std::FILE* sink = std::fopen("/dev/null", "w");
    {
        orvo::DiagnosticLog log(sink);
        for (auto _ : state) {
            for (int i = 0; i < kLinesPerEvent; ++i) log.write(line);
            log.flush();
        }
    }
    std::fclose(sink);
    state.SetItemsProcessed(state.iterations() * kLinesPerEvent);
    state.SetBytesProcessed(state.iterations() * kLinesPerEvent *
                            static_cast<int64_t>(line.size()));
}

}  // namespace

BENCHMARK_CAPTURE(writeLines, relayLine, kRelayLine);
BENCHMARK_CAPTURE(writeLines, quotedFrame, quotedFrame());
BENCHMARK_CAPTURE(writeLines, koreanLine, kKoreanLine);
BENCHMARK_CAPTURE(writeLines, withLineBreak, kEscapedLine);

BENCHMARK_MAIN();
