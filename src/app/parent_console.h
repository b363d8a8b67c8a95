#pragma once

namespace orvo {

// The Windows program has no console of its own, so that an operator who starts it from the
// desktop sees no console window. Started from a console, its standard output and error (the
// help text, the headless relay's diagnostic lines) go to that console; output that is
// redirected to a file or a pipe stays where it was sent. Nothing to do elsewhere.
void useParentConsole();

}  // namespace orvo
