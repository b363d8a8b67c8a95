#pragma once

class QProcess;

// Asks a child program to end as an operator or the system would: SIGTERM on Linux, WM_CLOSE
// to its windows on Windows (what taskkill without /F sends).
void requestGracefulStop(QProcess& process);
