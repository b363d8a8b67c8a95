#include <windows.h>
// windows.h first: shobjidl.h relies on its types.
#include <shobjidl.h>

#include <QGuiApplication>
#include <QWidget>

#include "platform/taskbar_button.h"

namespace orvo {

void prepareWithoutTaskbarButton(QWidget&) {}

void removeTaskbarButton(QWidget& window) {
    // Only windows of the Windows platform have a native handle.
    if (QGuiApplication::platformName() != QStringLiteral("windows") || !window.isVisible()) return;
    const HRESULT initialised = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    ITaskbarList* taskbar = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_ITaskbarList, reinterpret_cast<void**>(&taskbar)))) {
        if (SUCCEEDED(taskbar->HrInit()))
            taskbar->DeleteTab(reinterpret_cast<HWND>(window.window()->winId()));
        taskbar->Release();
    }
    if (SUCCEEDED(initialised)) CoUninitialize();
}

}  // namespace orvo
