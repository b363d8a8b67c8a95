#pragma once

#include <QFrame>

#include "server/relay_server.h"

namespace orvo {

// A device that tried to register while only the store's devices are admitted, as a white card
// across the screen: "승인 대기", its display name and device id, the time of its last try and
// the address it came from, and the controls "승인" and "거부". Read aloud as "승인 대기" with
// the device; each control names the device in its description.
class WaitingEntry : public QFrame {
    Q_OBJECT

  public:
    explicit WaitingEntry(const WaitingDevice& device, QWidget* parent = nullptr);

    const WaitingDevice& device() const { return device_; }

  signals:
    void approvePressed();
    void rejectPressed();

  private:
    WaitingDevice device_;
};

}  // namespace orvo
