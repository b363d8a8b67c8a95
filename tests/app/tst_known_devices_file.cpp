/*
 * Checks that the list of known devices survives saving and loading, that a missing or bad file is
 * reported, and that a save cut off by a kill leaves a whole list. The program has two roles:
 * given --keep-saving and a path it is the child that rewrites the list until killed, otherwise it
 * runs the tests. The tests share one temporary folder and stay apart by using different paths in
 * it.
 */
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "app/known_devices_file.h"
#include "support/console_free_child.h"

using namespace orvo;

namespace {

// The ids TAB-0, TAB-1 and so on differ, so the size of a loaded list tells which list was saved.
KnownDevices listOfSize(int size) {
    KnownDevices devices;
    for (int i = 0; i < size; ++i)
        devices.add({"order_tab", "TAB-" + std::to_string(i), "2027-01-02 10:00:00", "태블릿"});
    return devices;
}

// Run as a child: saves two different lists in turn until it is killed.
int keepSaving(const QString& path) {
    // Both texts are formatted before the loop, so that a kill is likely to land in a save rather
    // than in the formatting.
    const std::string small = formatKnownDevices(listOfSize(3));
    const std::string large = formatKnownDevices(listOfSize(20000));
    for (int i = 0;; ++i) {
        // Even rounds save 3 devices, odd ones 20000. An empty result means success; the first
        // error ends the child.
        if (!saveKnownDevicesFile(path, i % 2 ? large : small).isEmpty()) return 1;
    }
}

}  // namespace

class KnownDevicesFileTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

  private slots:
    void savedListReadsBackAndItsFolderIsMade() {
        const QString path = dir_.filePath("new/folder/known_devices.txt");
        const KnownDevices devices = listOfSize(2);
        QCOMPARE(saveKnownDevicesFile(path, formatKnownDevices(devices)), QString());
        const KnownDevicesLoad loaded = loadKnownDevicesFile(path, MissingList::isError);
        QVERIFY2(loaded.ok(), qPrintable(loaded.error));
        QVERIFY(loaded.devices == devices);
    }

    void aMissingListIsEmptyOnlyWhereThatWasAsked() {
        const QString path = dir_.filePath("absent.txt");
        QVERIFY(loadKnownDevicesFile(path, MissingList::isEmpty).ok());
        const KnownDevicesLoad loaded = loadKnownDevicesFile(path, MissingList::isError);
        QVERIFY(loaded.error.startsWith("장치 목록 파일 " + path + "을 열 수 없음"));
    }

    void aBadLineIsNamedAndNothingIsRead() {
        const QString path = dir_.filePath("bad.txt");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("main_pos POS-1\nkiosk K1\n");
        file.close();
        // MissingList::isEmpty excuses only an absent file, not a bad line. Lines count from 1,
        // and the good first line is dropped as well.
        const KnownDevicesLoad loaded = loadKnownDevicesFile(path, MissingList::isEmpty);
        QCOMPARE(loaded.error,
                 "장치 목록 파일 " + path + "의 2번째 줄: 알 수 없는 제품 코드 \"kiosk\"");
        QCOMPARE(loaded.devices.size(), std::size_t{0});
    }

    // A program killed while it writes the list leaves the old list or the new one, never a
    // part of one.
    void aSaveCutOffLeavesAWholeList() {
        const QString path = dir_.filePath("torn/known_devices.txt");
        // A whole list is there before the first child starts, so loading works even if a child is
        // killed before its first save.
        QCOMPARE(saveKnownDevicesFile(path, formatKnownDevices(listOfSize(3))), QString());
        for (int round = 0; round < 12; ++round) {
            QProcess child;
            startWithoutConsole(child);
            child.start(QCoreApplication::applicationFilePath(), {"--keep-saving", path});
            QVERIFY(child.waitForStarted());
            // The pause grows from 40 ms to 227 ms over the 12 rounds, so the kills fall at
            // different points of the saving.
            QTest::qWait(40 + 17 * round);
            child.kill();
            // The child must be gone before the list is read, or it could still be writing.
            QVERIFY(child.waitForFinished());
            const KnownDevicesLoad loaded = loadKnownDevicesFile(path, MissingList::isError);
            QVERIFY2(loaded.ok(), qPrintable(loaded.error));
            QVERIFY2(loaded.devices.size() == 3 || loaded.devices.size() == 20000,
                     qPrintable(QString::number(loaded.devices.size())));
        }
    }
};

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    // Handled before QTest::qExec, which would take --keep-saving for an option of its own.
    if (argc == 3 && QByteArray(argv[1]) == "--keep-saving") return keepSaving(argv[2]);
    KnownDevicesFileTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_known_devices_file.moc"
