#pragma once

namespace orvo::test {

// Whether this Windows program runs under Wine, for the few checks where Wine is shown to
// differ from Windows; always false elsewhere.
bool runningUnderWine();

}  // namespace orvo::test
