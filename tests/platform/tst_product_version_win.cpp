// The version and build number the Windows program reports come from its own version resource.
#include <QDir>
#include <QTest>

#include "platform/product_version_win.h"
#include "platform/version_info.h"

namespace {

class ProductVersionWinTest : public QObject {
    Q_OBJECT

  private slots:
    void builtProgramCarriesItsVersionAndBuildNumber() {
        const std::wstring server = QDir::toNativeSeparators(ORVO_SERVER_PATH).toStdWString();
        const QString productVersion = QString::fromStdString(orvo::productVersionOfFile(server));
        QCOMPARE(productVersion, QStringLiteral(ORVO_EXPECTED_PRODUCT_VERSION));
        const orvo::VersionInfo info = orvo::splitProductVersion(productVersion);
        QVERIFY(!info.version.isEmpty());
        QVERIFY(!info.buildNumber.isEmpty());
    }

    void fileWithoutVersionResourceReadsAsEmpty() {
        // This test program is built without one.
        QCOMPARE(orvo::productVersionOfProgramFile(), std::string());
        QCOMPARE(orvo::productVersionOfFile(L"Z:\\nonexistent\\orvo-server.exe"), std::string());
    }
};

}  // namespace

QTEST_GUILESS_MAIN(ProductVersionWinTest)
#include "tst_product_version_win.moc"
