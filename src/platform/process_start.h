#pragma once

#include <QString>
#include <QStringList>

namespace orvo {

// Starts `program` with `arguments` (each passed as one argument, no shell) as a separate
// process that outlives this one, and returns once it has started. False, with the reason in
// `error`, when it cannot be started.
bool startDetachedProcess(const QString& program, const QStringList& arguments, QString* error);

}  // namespace orvo
