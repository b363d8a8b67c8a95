/*
 * Compares what the program reports about itself with the version and build number the build
 * passes in as macros, then checks how a product version is divided into those two parts. The
 * division is table driven: each row holds an input and both expected parts, and a build number
 * that is missing or empty comes out as an empty string.
 */
#include <QTest>

#include "platform/version_info.h"

namespace {

class VersionInfoTest : public QObject {
    Q_OBJECT

  private slots:
    void programReportsTheVersionItWasBuiltWith() {
        const orvo::VersionInfo info = orvo::programVersionInfo();
        QCOMPARE(info.version, QStringLiteral(ORVO_EXPECTED_VERSION));
        QCOMPARE(info.buildNumber, QStringLiteral(ORVO_EXPECTED_BUILD_NUMBER));
    }

    void productVersionSplitsAtTheFirstPlus_data() {
        QTest::addColumn<QString>("productVersion");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("buildNumber");
        QTest::newRow("version and build") << "1.4.2+37"
                                           << "1.4.2"
                                           << "37";
        QTest::newRow("no build number") << "1.4.2"
                                         << "1.4.2"
                                         << "";
        QTest::newRow("empty build number") << "1.4.2+"
                                            << "1.4.2"
                                            << "";
        // The first plus alone separates: splitting at the last one would give "2.0+5" and "x"
        // instead.
        QTest::newRow("second plus stays in the build") << "2.0+5+x"
                                                        << "2.0"
                                                        << "5+x";
    }

    void productVersionSplitsAtTheFirstPlus() {
        QFETCH(QString, productVersion);
        const orvo::VersionInfo info = orvo::splitProductVersion(productVersion);
        // QTEST compares with the current row's column of that name, so the names here must match
        // those added in the _data method.
        QTEST(info.version, "version");
        QTEST(info.buildNumber, "buildNumber");
    }
};

}  // namespace

QTEST_GUILESS_MAIN(VersionInfoTest)
#include "tst_version_info.moc"
