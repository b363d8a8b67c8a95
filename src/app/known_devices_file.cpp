#include "app/known_devices_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace orvo {

KnownDevicesLoad loadKnownDevicesFile(const QString& path, MissingList missing) {
    KnownDevicesLoad result;
    QFile file(path);
    if (!file.exists() && missing == MissingList::isEmpty) return result;
    if (!file.open(QIODevice::ReadOnly)) {
        result.error =
            QStringLiteral("장치 목록 파일 %1을 열 수 없음: %2").arg(path, file.errorString());
        return result;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        result.error =
            QStringLiteral("장치 목록 파일 %1을 읽을 수 없음: %2").arg(path, file.errorString());
        return result;
    }
    std::string text(bytes.constData(), std::size_t(bytes.size()));
    KnownDevicesParse parsed = parseKnownDevices(text);
    if (!parsed.ok()) {
        result.error = QStringLiteral("장치 목록 파일 %1의 %2번째 줄: %3")
                           .arg(path)
                           .arg(parsed.badLine)
                           .arg(QString::fromStdString(parsed.reason));
        return result;
    }
    result.devices = std::move(parsed.devices);
    result.text = std::move(text);
    return result;
}

QString saveKnownDevicesFile(const QString& path, std::string_view text) {
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        return QStringLiteral("장치 목록 폴더 %1을 만들 수 없음").arg(folder);
    // Written beside the list and renamed over it: a crash leaves the old list or the new one.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(text.data(), qint64(text.size())) != qint64(text.size()) || !file.commit())
        return QStringLiteral("장치 목록 파일 %1을 저장할 수 없음: %2")
            .arg(path, file.errorString());
    return {};
}

}  // namespace orvo
