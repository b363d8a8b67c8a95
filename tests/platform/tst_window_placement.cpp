/*
 * Checks where a window's client area goes when the window, frame included, must lie within a work
 * area. Each row gives a work area, a frame and the expected client rectangle; the described size
 * is the same for all rows.
 */
#include <QTest>

#include "platform/window_placement.h"

namespace {

// A Windows 10 frame: thin borders and the title bar, the same in logical pixels at any
// scaling.
constexpr QMargins kFrame(8, 31, 8, 8);
// The client size wanted, without the frame: with kFrame the window takes 1296x839.
constexpr QSize kDescribedSize(1280, 800);

class WindowPlacementTest : public QObject {
    Q_OBJECT

  private slots:
    void theFrameLiesInTheWorkAreaAtTheLargestSizeThatFits_data() {
        QTest::addColumn<QRect>("workArea");
        QTest::addColumn<QMargins>("frame");
        QTest::addColumn<QRect>("client");
        // Across: (1920 - 1296) / 2 = 312, plus the left border of 8 gives 320. Down: (1040 - 839)
        // / 2 is 100 without the half, plus the top of 31 gives 131.
        QTest::newRow("1920x1080 holds it: described size, centred")
            << QRect(0, 0, 1920, 1040) << kFrame << QRect(320, 131, 1280, 800);
        QTest::newRow("a frameless window exactly as large as the work area")
            << QRect(0, 0, 1280, 800) << QMargins() << QRect(0, 0, 1280, 800);
        // Each direction is fitted by itself: the width stays centred at 35 + 8 = 43, while the
        // height shrinks to 728 - 39 = 689.
        QTest::newRow("1366x768: the width fits, the height takes the work area")
            << QRect(0, 0, 1366, 728) << kFrame << QRect(43, 31, 1280, 689);
        QTest::newRow("1280x800 screen: the frame no longer fits either way")
            << QRect(0, 0, 1280, 760) << kFrame << QRect(8, 31, 1264, 721);
        QTest::newRow("1024x768 takes the work area")
            << QRect(0, 0, 1024, 728) << kFrame << QRect(8, 31, 1008, 689);
        QTest::newRow("1920x1080 at 150 %: 1280x680 logical")
            << QRect(0, 0, 1280, 680) << kFrame << QRect(8, 31, 1264, 641);
        QTest::newRow("task bar on the left")
            << QRect(62, 0, 1858, 1080) << kFrame << QRect(351, 151, 1280, 800);
        QTest::newRow("a small screen left of the primary one")
            << QRect(-1024, 0, 1024, 728) << kFrame << QRect(-1016, 31, 1008, 689);
    }

    void theFrameLiesInTheWorkAreaAtTheLargestSizeThatFits() {
        QFETCH(QRect, workArea);
        QFETCH(QMargins, frame);
        QFETCH(QRect, client);
        const QRect placed = orvo::fittedClientGeometry(workArea, frame, kDescribedSize);
        QCOMPARE(placed, client);
        // Tests the rule itself, apart from the worked-out rectangles: the outer window never
        // leaves the work area.
        QVERIFY(workArea.contains(placed.marginsAdded(frame)));
    }
};

}  // namespace

QTEST_APPLESS_MAIN(WindowPlacementTest)
#include "tst_window_placement.moc"
