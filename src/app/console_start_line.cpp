#include "app/console_start_line.h"

#include <QGuiApplication>
#include <QImageReader>
#include <QSslSocket>

#include "platform/version_info.h"

namespace orvo {

QString consoleStartLine(const QString& firstScreen) {
    const VersionInfo version = programVersionInfo();
    const QString tls = QSslSocket::supportsSsl()
                            ? QStringLiteral("사용 가능 (%1)").arg(QSslSocket::activeBackend())
                            : QStringLiteral("사용 불가");
    const QString ico = QImageReader::supportedImageFormats().contains("ico")
                            ? QStringLiteral("사용 가능")
                            : QStringLiteral("사용 불가");
    return QStringLiteral(
               "콘솔 시작: 버전 %1+%2, 화면 플랫폼 %3, TLS %4, ICO 이미지 %5, 첫 화면 %6")
        .arg(version.version, version.buildNumber, QGuiApplication::platformName(), tls, ico,
             firstScreen);
}

}  // namespace orvo
