#pragma once

class QProcess;

// Starts a child console program without a console: on Windows it does not attach to the test's
// own. Under Wine a console child killed while attached is never counted off its console host,
// which then lives on after the test and holds the test's output open (CTest waits for it).
void startWithoutConsole(QProcess& process);
