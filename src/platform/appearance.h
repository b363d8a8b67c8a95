#pragma once

namespace orvo {

// Whether the operating system asks applications for a dark appearance: the Windows
// personalisation setting, or the freedesktop "color-scheme" setting on Linux. Light when the
// setting cannot be read.
bool systemPrefersDark();

}  // namespace orvo
