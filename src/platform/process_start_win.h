#pragma once

#include <QString>
#include <QStringList>

namespace orvo {

// Starts `program` with `arguments` through the shell's "runas" verb, so that the system asks
// the operator for administrator rights (a program that writes under Program Files needs
// them). Returns once it has started; false, with the reason in `error`, when it has not (the
// operator declined included).
bool startThroughShell(const QString& program, const QStringList& arguments, QString* error);

}  // namespace orvo
