#pragma once

namespace orvo {

// Called by an event loop at the end of its passes (PassEndSource).
class PassEndCall {
  public:
    virtual void passEnded() = 0;

  protected:
    ~PassEndCall() = default;
};

// An event loop that knows where each of its passes ends and calls back there, without an
// allocation per pass. Qt's own loops have no such place.
class PassEndSource {
  public:
    virtual void addPassEndCall(PassEndCall& call) = 0;
    virtual void removePassEndCall(PassEndCall& call) = 0;
    // The pass under way, or the next one outside a pass, ends with every call added; the loop
    // does not wait for more before.
    virtual void askForPassEnd() = 0;

  protected:
    ~PassEndSource() = default;
};

}  // namespace orvo
