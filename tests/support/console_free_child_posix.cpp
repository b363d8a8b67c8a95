#include "support/console_free_child.h"

// A POSIX child has no console to share.
void startWithoutConsole(QProcess&) {}
