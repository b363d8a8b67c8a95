#pragma once

class QProcess;

// Asks a child program to read its files again, as a technician would: SIGHUP on Linux, the
// message WM_APP + 2 to its window of stop requests on Windows.
void requestReload(QProcess& process);
