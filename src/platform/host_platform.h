#pragma once

namespace orvo {

// The operating system the program behaves for. Screens take it as a value, so tests can run
// the Windows behaviour (questions, updater start, on-screen keyboard) on any machine.
enum class HostPlatform { Windows, Android, Other };

// The platform this program was built for.
constexpr HostPlatform runningPlatform() {
#if defined(_WIN32)
    return HostPlatform::Windows;
#elif defined(__ANDROID__)
    return HostPlatform::Android;
#else
    return HostPlatform::Other;
#endif
}

}  // namespace orvo
