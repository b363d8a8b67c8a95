#include "support/wine.h"

namespace orvo::test {

bool runningUnderWine() {
    return false;
}

}  // namespace orvo::test
