#pragma once

namespace orvo {

// Process-wide settings the relay needs on every platform that has them: as many descriptors as
// the system allows (one per terminal), a peer or log reader that goes away must not end the
// program with SIGPIPE, and the memory of a large message must go back to the system once the
// message is gone.
void prepareProcessForRelay();

}  // namespace orvo
