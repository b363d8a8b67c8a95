#pragma once

#include <string>

namespace orvo::bench {

// "2026-12-14 15:15, <CPU model>, 2 cores, Linux 6.1.0": when and where the figures were taken.
std::string timeAndMachine();
// The value rounded to a whole number, with thousands separated by commas: "1,682,960".
std::string withThousands(double value);

}  // namespace orvo::bench
