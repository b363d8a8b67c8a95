#pragma once

#include <QString>
#include <QStringList>

namespace orvo {

// Asks the system to start the console again, with these arguments, after it crashed or hung
// or was ended for an update that needed a restart (Windows Error Reporting and the Restart
// Manager). Returns an empty text when registered, else why not; elsewhere there is nothing to
// register and it always succeeds.
QString registerForRestart(const QStringList& arguments);

}  // namespace orvo
