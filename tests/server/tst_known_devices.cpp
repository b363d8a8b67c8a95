/*
 * Checks the text form of the known-device list: writing and reading it back, reading hand-written
 * files, edits that change one line, and the refusal of bad lines and unstorable pairs. It all
 * runs on strings in memory, so no file or relay is involved. Qt Test calls badLines and
 * storablePairs once for each row of the slot with the same name plus _data.
 */
#include <QtTest>

#include "server/known_devices.h"

using namespace orvo;

class KnownDevicesTest : public QObject {
    Q_OBJECT

  private slots:
    // Writes three entries out and reads them back, so both directions must agree on the columns.
    // The kiosk has a name but no approval time: its empty column must be kept, or the name would
    // be read as a time.
    void roundTrip() {
        KnownDevices devices;
        devices.add({"main_pos", "POS-1", "2027-01-02 10:00:00", "카운터"});
        devices.add({"order_tab", "TAB 7", "", ""});
        devices.add({"order_kiosk", "K1", "", "입구\t키오스크"});
        const KnownDevicesParse parsed = parseKnownDevices(formatKnownDevices(devices));
        QVERIFY2(parsed.ok(), parsed.reason.c_str());
        QCOMPARE(parsed.devices.size(), std::size_t{3});
        QCOMPARE(parsed.devices.devices()[0], devices.devices()[0]);
        QCOMPARE(parsed.devices.devices()[1], devices.devices()[1]);
        // A tab in a name cannot be stored; it becomes a space.
        QCOMPARE(parsed.devices.devices()[2].name, std::string("입구 키오스크"));
        QVERIFY(parsed.devices.contains("order_tab", "TAB 7"));
        QVERIFY(!parsed.devices.contains("order_tab", "TAB"));
    }

    // A byte order mark, CRLF beside LF, blank lines, indented comments, runs of spaces as
    // separator and a last line without a line break are all accepted.
    void whatATechnicianWrites() {
        const KnownDevicesParse parsed = parseKnownDevices(
            "\xEF\xBB\xBF# 매장 단말\r\n"
            "\r\n"
            "main_pos   POS-1\r\n"
            "   # 들여 쓴 주석\n"
            "order_tab\tTAB-1\t2027-01-02 09:30:00\t창가 태블릿\n"
            "order_number_display D-1 \t\t홀 모니터");
        QVERIFY2(parsed.ok(), parsed.reason.c_str());
        QCOMPARE(parsed.devices.size(), std::size_t{3});
        QCOMPARE(parsed.devices.devices()[0], (KnownDevice{"main_pos", "POS-1", "", ""}));
        QCOMPARE(parsed.devices.devices()[1],
                 (KnownDevice{"order_tab", "TAB-1", "2027-01-02 09:30:00", "창가 태블릿"}));
        // The id "D-1 " loses its trailing space, the nothing between the two tabs is an empty
        // approval time, and the name after them keeps its inner space.
        QCOMPARE(parsed.devices.devices()[2],
                 (KnownDevice{"order_number_display", "D-1", "", "홀 모니터"}));
    }

    // The console's edits leave a technician's file as it was written, but for the one line.
    void editsKeepEveryOtherLine() {
        const std::string technician =
            "\xEF\xBB\xBF# 매장 단말\r\n"
            "main_pos POS-1\r\n"
            "# 2층\r\n"
            "order_tab\tTAB-1\t\t창가\r\n"
            "order_tab TAB-2";
        const std::string added =
            withKnownDevices(technician, {{"order_kiosk", "K-1", "2027-01-02 10:00:00", ""}});
        // The technician's last line has no line break, so one is put in before the new entry;
        // otherwise the kiosk would run on in the line of TAB-2. An empty name adds no trailing
        // tab.
        QCOMPARE(added, technician + "\norder_kiosk\tK-1\t2027-01-02 10:00:00\n");
        // Code and id alone decide whether a device is already listed: the new name is ignored and
        // the text stays the same byte for byte.
        QCOMPARE(withKnownDevices(added, {{"main_pos", "POS-1", "", "again"}}), added);
        QCOMPARE(withoutKnownDevice(added, "order_tab", "TAB-1"),
                 "\xEF\xBB\xBF# 매장 단말\r\n"
                 "main_pos POS-1\r\n"
                 "# 2층\r\n"
                 "order_tab TAB-2\n"
                 "order_kiosk\tK-1\t2027-01-02 10:00:00\n");
        QCOMPARE(withoutKnownDevice(technician, "main_pos", "POS-9"), technician);
        // An empty or missing file starts with the explanatory lines.
        const std::string first = withKnownDevices({}, {{"main_pos", "POS-1", "", ""}});
        QVERIFY(first.starts_with("# "));
        // The explanatory lines must themselves parse as comments, or the whole text would be
        // refused and hold no device.
        QVERIFY(parseKnownDevices(first).devices.contains("main_pos", "POS-1"));
    }

    void badLines_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("reason");
        QTest::newRow("unknown product code")
            << QByteArray("main_pos P\nmain_po X\n") << 2 << "알 수 없는 제품 코드 \"main_po\"";
        QTest::newRow("no device id")
            << QByteArray("# list\n\nmain_pos\n") << 3 << "장치 ID가 없음";
        QTest::newRow("approval time not a stamp")
            << QByteArray("order_tab T\t2027-1-2\n") << 1
            << "승인 시각 \"2027-1-2\"의 형식이 yyyy-MM-dd HH:mm:ss가 아님";
        QTest::newRow("same device twice")
            << QByteArray("order_tab T\norder_pos T\norder_tab T\t\tagain\n") << 3
            << "같은 장치가 1번째 줄에 이미 있음";
        QTest::newRow("not UTF-8")
            << QByteArray("order_tab \xB0\xA1\n") << 1 << "UTF-8 텍스트가 아님";
        // The literal is split because \x takes every hex digit that follows, and "\x01B" would be
        // a single character.
        QTest::newRow("control character") << QByteArray(
                                                  "order_tab A\x01"
                                                  "B\n")
                                           << 1 << "장치 ID에 제어 문자가 있음";
    }

    void badLines() {
        QFETCH(QByteArray, text);
        QFETCH(int, line);
        QFETCH(QString, reason);
        const KnownDevicesParse parsed =
            parseKnownDevices(std::string_view(text.data(), text.size()));
        QCOMPARE(parsed.badLine, std::size_t(line));
        QCOMPARE(QString::fromStdString(parsed.reason), reason);
        // Nothing of a bad file is used.
        QCOMPARE(parsed.devices.size(), std::size_t{0});
    }

    void storablePairs_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("storable");
        QTest::newRow("plain") << "main_pos"
                               << "W1234" << true;
        QTest::newRow("inner space") << "main_pos"
                                     << "A B" << true;
        QTest::newRow("unserved code") << "order_server"
                                       << "S" << false;
        QTest::newRow("empty id") << "main_pos"
                                  << "" << false;
        QTest::newRow("leading space") << "main_pos"
                                       << " A" << false;
        QTest::newRow("tab") << "main_pos"
                             << "A\tB" << false;
        // Written out, this id would become two lines, the second an entry for B.
        QTest::newRow("line break") << "main_pos"
                                    << "A\nmain_pos B" << false;
    }

    void storablePairs() {
        QFETCH(QString, code);
        QFETCH(QString, id);
        QFETCH(bool, storable);
        QCOMPARE(isStorablePair(code.toStdString(), id.toStdString()), storable);
        // Storable pairs must also survive being written and read, which ties the predicate to the
        // file format.
        if (!storable) return;
        KnownDevices devices;
        devices.add({code.toStdString(), id.toStdString(), "", ""});
        QVERIFY(parseKnownDevices(formatKnownDevices(devices)).devices == devices);
    }
};

QTEST_GUILESS_MAIN(KnownDevicesTest)
#include "tst_known_devices.moc"
