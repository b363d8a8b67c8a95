#include "net/log_file_sink.h"

#include <QDir>
#include <QFileInfo>

#include "net/diagnostic_log.h"

namespace orvo {

LogFileSink::LogFileSink(qint64 maxBytes, int files) : maxBytes_(maxBytes), files_(files) {}

bool LogFileSink::open(const QString& path, QString* error) {
    file_.close();
    file_.setFileName(path);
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

void LogFileSink::rotate() {
    const QString path = file_.fileName();
    file_.close();
    QFile::remove(numbered(files_ - 1));
    for (int number = files_ - 2; number >= 1; --number)
        QFile::rename(numbered(number), numbered(number + 1));
    if (files_ > 1) {
        QFile::rename(path, numbered(1));
    } else {
        QFile::remove(path);
    }
    file_.setFileName(path);
    file_.open(QIODevice::WriteOnly | QIODevice::Append);
}

void LogFileSink::write(std::string_view lines) {
    if (lines.empty()) return;
    const qint64 size = static_cast<qint64>(lines.size());
    if (file_.isOpen() && file_.size() > 0 && file_.size() + size > maxBytes_) rotate();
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
