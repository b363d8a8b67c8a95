#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "log/diagnostic_log.h"
#include "platform/host_platform.h"

namespace orvo {

// What the sign-in does after the update hand-off.
enum class HandOffOutcome {
    OpenHome,     // no update, the operator declined, or this platform does not hand updates off
    ProgramEnds,  // the updater has started; the program must end with exit code 0
    Failed,       // the sign-in fails; the reason is in the error text
};

struct UpdateHandOff {
    HostPlatform platform;
    QString appSupportPath;
    // The native Yes/No question; returns 6 for Yes.
    std::function<int(const QString& message, const QString& caption)> askMessageBox;
    // Starts a program detached; false with the reason in the error text.
    std::function<bool(const QString& program, const QStringList& arguments, QString* error)>
        startProcess;
    DiagnosticLog* log;
};

// True when the reply's data offers an update ("update_available" is exactly "Y").
bool updateOffered(const QJsonObject& data);

// The updater's nine arguments: the title and the three update members of the data, each as
// Base64 of its UTF-8 bytes after its name. Nothing, with the reason in `error`, when a member
// is absent or not a text.
std::optional<QStringList> updaterArguments(const QJsonObject& data, QString* error);

// The updater program under the application support directory.
QString updaterPath(const QString& appSupportPath);

// Hands an offered update to the updater: on Windows asks the operator and, on Yes, starts the
// updater. Other platforms do not hand updates off and go on to the home screen.
HandOffOutcome handOffUpdate(const QJsonObject& data, const UpdateHandOff& handOff, QString* error);

}  // namespace orvo
