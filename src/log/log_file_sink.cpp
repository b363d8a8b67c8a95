#include "log/log_file_sink.h"

#include <QDir>
#include <QFileInfo>
#include <QList>
#include <filesystem>
#include <system_error>
#include <utility>

#include "log/diagnostic_log.h"

namespace orvo {

bool LogFileSink::moveFile(const QString& from, const QString& to) {
    // QFile::rename copies and deletes when renaming fails; a file held open would then be
    // copied in full on every try and still stay where it is.
    std::error_code error;
    std::filesystem::rename(QFileInfo(from).filesystemFilePath(),
                            QFileInfo(to).filesystemFilePath(), error);
    return !error;
}

LogFileSink::LogFileSink(qint64 maxBytes, int files, FileMover move)
    : maxBytes_(maxBytes), files_(files), move_(std::move(move)) {}

bool LogFileSink::open(const QString& path, QString* error) {
    file_.close();
    file_.setFileName(path);
    retryAtSize_ = 0;
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) {
        if (error) *error = QStringLiteral("cannot create the folder %1").arg(folder);
        return false;
    }
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Append)) {
        if (error) *error = file_.errorString();
        return false;
    }
    return true;
}

QString LogFileSink::numbered(int number) const {
    return file_.fileName() + QLatin1Char('.') + QString::number(number);
}

bool LogFileSink::shiftFiles() {
    // NAME.<files> is beyond the kept number: it is what goes, also when an earlier run left it.
    const QString discarded = numbered(files_);
    QFile::remove(discarded);
    QList<std::pair<QString, QString>> moved;
    for (int number = files_ - 1; number >= 0; --number) {
        const QString from = number == 0 ? file_.fileName() : numbered(number);
        if (!QFile::exists(from)) continue;
        const QString to = numbered(number + 1);
        if (!move_(from, to)) {
            // Every file goes back to its name, so a failed rotation costs none of them.
            for (auto undo = moved.crbegin(); undo != moved.crend(); ++undo)
                move_(undo->second, undo->first);
            return false;
        }
        moved.append({from, to});
    }
    QFile::remove(discarded);
    return true;
}

void LogFileSink::rotate() {
    // Closed first: Windows renames no file that this program itself holds open.
    file_.close();
    retryAtSize_ = shiftFiles() ? 0 : QFileInfo(file_.fileName()).size() + maxBytes_ / 10;
    file_.open(QIODevice::WriteOnly | QIODevice::Append);
}

bool LogFileSink::rotationDue(qint64 incoming) const {
    const qint64 size = file_.size();
    return size > 0 && size + incoming > maxBytes_ && size >= retryAtSize_;
}

void LogFileSink::write(std::string_view lines) {
    if (lines.empty()) return;
    const qint64 size = static_cast<qint64>(lines.size());
    if (file_.isOpen() && rotationDue(size)) rotate();
    // A full disk costs these lines, never the relay.
    if (!file_.isOpen()) return;
    file_.write(lines.data(), size);
    file_.flush();
}

bool LogFileSink::attachTo(DiagnosticLog& log, const QString& path) {
    QString error;
    if (!open(path, &error)) {
        log.write("로그 파일을 열지 못했습니다: " + path.toStdString() + " - " +
                  error.toStdString());
        log.flush();
        return false;
    }
    log.copyTo([this](std::string_view lines) { write(lines); });
    return true;
}

}  // namespace orvo
