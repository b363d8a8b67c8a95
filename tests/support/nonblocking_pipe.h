#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <QByteArray>
#include <cstdio>

namespace orvo::test {

// A pipe whose read end never waits, so that the test reads only when it chooses to while a
// writer fills the other end: a stream of this process, or a child's standard error. Both ends
// close on exec; a child keeps the write end by duplicating it onto a descriptor of its own.
class NonBlockingPipe {
  public:
    NonBlockingPipe() {
        opened_ = ::pipe2(ends_, O_CLOEXEC) == 0;
        if (opened_) ::fcntl(ends_[0], F_SETFL, ::fcntl(ends_[0], F_GETFL) | O_NONBLOCK);
    }
    ~NonBlockingPipe() { close(); }
    NonBlockingPipe(const NonBlockingPipe&) = delete;
    NonBlockingPipe& operator=(const NonBlockingPipe&) = delete;

    bool opened() const { return opened_; }
    int writeEnd() const { return ends_[1]; }

    // The write end as a stream, closed with the pipe.
    std::FILE* writeStream() {
        if (stream_ == nullptr && ends_[1] >= 0) stream_ = ::fdopen(ends_[1], "w");
        return stream_;
    }

    // This process's write end, once a child has its own: then the pipe ends with the child's.
    void closeWriteEnd() {
        if (stream_ != nullptr) {
            std::fclose(stream_);
            stream_ = nullptr;
        } else if (ends_[1] >= 0) {
            ::close(ends_[1]);
        }
        ends_[1] = -1;
    }

    // What the pipe holds now, without waiting.
    QByteArray drain() {
        QByteArray text;
        char chunk[65536];
        ssize_t got = 0;
        while (ends_[0] >= 0 && (got = ::read(ends_[0], chunk, sizeof chunk)) > 0)
            text.append(chunk, got);
        return text;
    }

    // Both ends, so that a writer still on it meets a closed pipe.
    void close() {
        closeWriteEnd();
        if (ends_[0] >= 0) ::close(ends_[0]);
        ends_[0] = -1;
    }

  private:
    int ends_[2] = {-1, -1};
    bool opened_ = false;
    std::FILE* stream_ = nullptr;
};

}  // namespace orvo::test
