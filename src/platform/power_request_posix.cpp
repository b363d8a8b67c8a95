#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <utility>

#include "platform/power_request.h"

namespace orvo {

namespace {

// logind's inhibitor: Inhibit() hands out a file descriptor, and the inhibitor lasts until every
// copy of it is closed. The call is asynchronous, so that a slow or absent logind never holds up
// the event loop; a release that comes before the answer closes the descriptor it brings.
class LogindInhibitor final : public QObject, public PowerRequest {
  public:
    explicit LogindInhibitor(PowerRequestFailed failed) : failed_(std::move(failed)) {}

    void take() override {
        wanted_ = true;
        settle();
    }
    void release() override {
        wanted_ = false;
        settle();
    }

  private:
    // What to do next follows from whether it is wanted, held or being asked for.
    void settle() {
        if (!wanted_) inhibitor_ = QDBusUnixFileDescriptor();
        if (!wanted_ || inhibitor_.isValid() || asking_) return;
        ask();
    }

    void ask() {
        QDBusConnection bus = QDBusConnection::systemBus();
        if (!bus.isConnected()) {
            failed_(QStringLiteral("시스템 버스에 연결할 수 없음: ") + bus.lastError().message());
            return;
        }
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
            QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("Inhibit"));
        // Idle: the session's idle action; sleep: suspend and hibernate, the desktop's own
        // automatic suspend included.
        call << QStringLiteral("idle:sleep") << QStringLiteral("오르보 로컬 주문 서버")
             << QStringLiteral("매장 단말기가 이 PC의 주문 서버를 사용합니다")
             << QStringLiteral("block");
        asking_ = true;
        auto* answer = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
        connect(answer, &QDBusPendingCallWatcher::finished, this, [this, answer] {
            answered(*answer);
            answer->deleteLater();
        });
    }

    void answered(const QDBusPendingCallWatcher& answer) {
        asking_ = false;
        const QDBusPendingReply<QDBusUnixFileDescriptor> reply = answer;
        if (reply.isError()) {
            if (wanted_)
                failed_(reply.error().name() + QStringLiteral(": ") + reply.error().message());
            return;
        }
        inhibitor_ = reply.value();
        settle();
    }

    PowerRequestFailed failed_;
    bool wanted_ = false;
    bool asking_ = false;
    QDBusUnixFileDescriptor inhibitor_;
};

}  // namespace

std::unique_ptr<PowerRequest> consolePowerRequest(PowerRequestFailed failed) {
    return std::make_unique<LogindInhibitor>(std::move(failed));
}

std::unique_ptr<PowerRequest> headlessPowerRequest(PowerRequestFailed) {
    return nullptr;
}

}  // namespace orvo
