#pragma once

namespace orvo {

// A socket notifier whose reports the relay's own event loop may hand over with a plain call,
// past Qt's event delivery (its event filters and the application's notify): the transport's
// notifiers are watched by nobody else, and a report then costs only what it does.
class DirectSocketReport {
  public:
    virtual void socketReady() = 0;

  protected:
    ~DirectSocketReport() = default;
};

}  // namespace orvo
