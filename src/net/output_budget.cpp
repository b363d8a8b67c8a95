#include "net/output_budget.h"

namespace orvo {
namespace {

std::string bytesText(std::size_t bytes) {
    return std::to_string(bytes) + " 바이트";
}

}  // namespace

std::optional<std::string> OutputBudget::connectionOverLimit(std::size_t unsent) const {
    if (unsent <= limits_.maxPendingOutput) return std::nullopt;
    return "출력 대기 데이터가 너무 많음 (수신하지 않는 단말, " + bytesText(unsent) + ")";
}

std::string OutputBudget::overallOverBudgetReason(std::size_t unsentOfAll, std::size_t ofAddress,
                                                  std::size_t ofConnection) const {
    return "출력 대기 데이터 총량 초과 (전체 " + bytesText(unsentOfAll) + ", 한도 " +
           bytesText(limits_.unsentBudget) + ", 이 주소 " + bytesText(ofAddress) + ", 이 연결 " +
           bytesText(ofConnection) + ")";
}

}  // namespace orvo
