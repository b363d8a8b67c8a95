#pragma once

#include <QFile>
#include <QString>
#include <functional>
#include <string_view>

namespace orvo {

class DiagnosticLog;

// A copy of the diagnostic lines in a file, for a console started from a desktop (which has no
// terminal) and for a service. The file is rotated by size: when the next lines would take it
// past the limit it becomes NAME.1 (NAME.1 becomes NAME.2, and so on), and the oldest beyond
// the kept number goes. A rotation that cannot move every file (on Windows a file another
// program holds open cannot be renamed) changes nothing: the lines go on into NAME, and the
// rotation is tried again once NAME has grown by another tenth of the limit.
class LogFileSink {
  public:
    static constexpr qint64 kDefaultMaxBytes = 10 * 1024 * 1024;
    static constexpr int kDefaultFiles = 5;

    // Gives a file a new name in the same folder, never by copying; false when it cannot.
    using FileMover = std::function<bool(const QString& from, const QString& to)>;
    static bool moveFile(const QString& from, const QString& to);

    explicit LogFileSink(qint64 maxBytes = kDefaultMaxBytes, int files = kDefaultFiles,
                         FileMover move = moveFile);

    // Opens (creating its folder) the file for appending. False, with the reason, when it
    // cannot be opened.
    bool open(const QString& path, QString* error);
    // Appends whole lines, rotating first when they would not fit.
    void write(std::string_view lines);

    // Opens the file and has the log copy every line to it; on failure says why on the log
    // itself, which goes on without the file.
    bool attachTo(DiagnosticLog& log, const QString& path);

  private:
    bool rotationDue(qint64 incoming) const;
    void rotate();
    bool shiftFiles();
    QString numbered(int number) const;

    qint64 maxBytes_;
    int files_;
    FileMover move_;
    qint64 retryAtSize_ = 0;
    QFile file_;
};

}  // namespace orvo
