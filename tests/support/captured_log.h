#pragma once

#include <QByteArray>
#include <QString>
#include <cstdio>
#include <memory>

#include "log/diagnostic_log.h"

namespace orvo::test {

// A temporary file that diagnostic lines are written into, read back whole while a test waits
// for its lines and checks them: for a log that the code under test makes on the file itself.
class CapturedLines {
  public:
    std::FILE* file() const { return file_.get(); }

    // Everything written to the file so far; writing goes on at its end.
    QString text() const {
        std::FILE* file = file_.get();
        std::fflush(file);
        std::rewind(file);
        QByteArray text;
        char chunk[4096];
        while (const std::size_t got = std::fread(chunk, 1, sizeof chunk, file))
            text.append(chunk, qsizetype(got));
        std::fseek(file, 0, SEEK_END);
        return QString::fromUtf8(text);
    }

  private:
    struct Close {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };
    std::unique_ptr<std::FILE, Close> file_{std::tmpfile()};
};

// A diagnostic log of the test's own with its lines captured. The file outlives the log, which
// writes what it still holds as it ends.
class CapturedLog {
  public:
    DiagnosticLog& log() { return log_; }
    // Everything the log has written so far, what it held until now included.
    QString text() {
        log_.flush();
        return lines_.text();
    }

  private:
    CapturedLines lines_;
    DiagnosticLog log_{lines_.file()};
};

}  // namespace orvo::test
