#include "terminal/terminal_session.h"

#include <chrono>

#include "server/date_time.h"
#include "server/message_id.h"
#include "server/piece_text.h"
#include "server/receive_buffer.h"
#include "terminal/interrupt.h"
#include "terminal/outgoing_message.h"
#include "terminal/received_line.h"
#include "terminal/terminal_connection.h"

namespace orvo::terminal {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kConnectTimeoutMs = 5000;
// How often a wait looks at Ctrl+C.
constexpr int kWaitSliceMs = 100;

void note(std::FILE* err, const std::string& text) {
    std::fprintf(err, "orvo-terminal: %s\n", text.c_str());
    std::fflush(err);
}

class Session {
  public:
    Session(const TerminalOptions& options, std::FILE* out, std::FILE* err)
        : options_(options), out_(out), err_(err) {}

    int run() {
        // Check the message before touching the network: a typo costs no connection.
        std::string frame;
        const Identity identity{options_.productCode, options_.deviceId};
        if (options_.command == Command::send) {
            if (options_.raw) {
                frame = options_.message;
            } else {
                OutgoingFrame completed = completeMessage(options_.message, identity, freshStamp());
                if (!completed.error.empty()) {
                    note(err_, completed.error);
                    return kExitBadArguments;
                }
                frame = std::move(completed.frame);
            }
        }

        if (const std::string failure =
                connection_.open(options_.host, options_.port, kConnectTimeoutMs);
            !failure.empty()) {
            note(err_, failure);
            return kExitConnectionFailed;
        }
        if (!options_.raw && !sendOrNote(registrationFrame(identity, freshStamp())))
            return kExitConnectionFailed;
        if (options_.command == Command::listen) {
            printUntil(Clock::time_point::max());
            return kExitDone;
        }
        if (!sendOrNote(frame)) return kExitConnectionFailed;
        printUntil(Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                      std::chrono::duration<double>(options_.waitSeconds)));
        return kExitDone;
    }

  private:
    static Stamp freshStamp() { return {generateMessageId(), formatDateTime()}; }

    bool sendOrNote(std::string_view bytes) {
        const std::string failure = connection_.send(bytes);
        if (failure.empty()) return true;
        note(err_, failure);
        return false;
    }

    // Prints what arrives until the deadline, Ctrl+C or the server's close.
    void printUntil(Clock::time_point deadline) {
        std::string received;
        while (!interruptRequested()) {
            const auto now = Clock::now();
            if (now >= deadline) return;
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
            const int slice = static_cast<int>(std::min<long long>(left, kWaitSliceMs));
            received.clear();
            const TerminalConnection::Read outcome = connection_.receive(slice, received);
            if (outcome == TerminalConnection::Read::closed) {
                printTail();
                note(err_, "the server closed the connection");
                return;
            }
            if (outcome == TerminalConnection::Read::data) printMessages(received);
        }
    }

    void printMessages(std::string_view bytes) {
        buffer_.append(bytes);
        const std::string arrivedAt = arrivalTime(std::chrono::system_clock::now());
        buffer_.takeMessages([&](std::string_view piece, std::string_view) {
            print(piece, arrivedAt);
            return AfterMessage::next;
        });
    }

    // Text the server sent without a terminator before it closed.
    void printTail() {
        if (buffer_.size() == 0) return;
        printMessages(kTerminator);
    }

    void print(std::string_view piece, const std::string& arrivedAt) {
        if (isBlank(piece)) return;
        const ReceivedLine line = receivedLine(piece, arrivedAt);
        if (line.heartbeat && options_.quietHeartbeat) return;
        std::fwrite(line.text.data(), 1, line.text.size(), out_);
        std::fputc('\n', out_);
        std::fflush(out_);
    }

    const TerminalOptions& options_;
    std::FILE* out_;
    std::FILE* err_;
    TerminalConnection connection_;
    ReceiveBuffer buffer_;
};

}  // namespace

int runSession(const TerminalOptions& options, std::FILE* out, std::FILE* err) {
    return Session(options, out, err).run();
}

}  // namespace orvo::terminal
