/*
 * Runs the relay as a child process with a file of approved terminals and checks, through terminal
 * connections and the relay's diagnostic lines, who is admitted, which lists stop a start and what
 * a reload changes. The list is rewritten before each test, which then starts the relay on it. A
 * test that edits the list has to finish writing before it asks for a reload, and wait for the
 * relay's line about it before it connects a terminal the edit concerns.
 */
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "support/loopback_terminal.h"
#include "support/relay_process.h"
#include "support/reload_request.h"

using namespace orvo::test;

namespace {

// The unregistered stranger and the registered tablet send these same bytes, so only the
// registration can explain a different outcome.
const QByteArray kOrderToMainPos =
    R"({"cmd":"place_order","from_product_code":"order_tab","from_device_id":"TAB-1","to_product_code":"main_pos"})";

}  // namespace

// The headless program with --known-devices FILE: only the listed terminals get in.
class HeadlessKnownDevicesTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    QString listPath_;
    std::unique_ptr<RelayProcess> server_;

    // The file is closed, and so flushed, when `file` goes out of scope: the relay finds the whole
    // text once this returns.
    void writeList(const QByteArray& text) {
        QFile file(listPath_);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }

    void startServer() {
        server_ = std::make_unique<RelayProcess>(
            RelayProcess::Diagnostics::keep,
            RelayProcess::Options{.extraArguments = {"--known-devices", listPath_}});
        QVERIFY(server_->isRunning());
    }

    bool waitForLine(const QByteArray& text) { return server_->waitForDiagnostic(text); }

    // Exit code and standard error of a start that must fail.
    std::pair<int, QByteArray> failedStart(const QString& path) {
        QProcess program;
        program.start(ORVO_SERVER_PATH, {"--headless", "--port", "1", "--known-devices", path});
        // -1 sets a program that did not start or end in time apart from one that refused with
        // exit code 1.
        if (!program.waitForFinished(10000)) return {-1, {}};
        return {program.exitCode(), program.readAllStandardError()};
    }

  private slots:
    void init() {
        listPath_ = dir_.filePath("known_devices.txt");
        // Two devices in three lines, as the comment line does not count; one entry is separated
        // by a space, the other by tabs with further columns.
        writeList("# 매장 단말\nmain_pos POS-1\norder_tab\tTAB-1\t2027-01-02 10:00:00\t창가\n");
    }

    // Also runs after a failed check, when the test has not reached its own stop().
    void cleanup() { server_.reset(); }

    void aStrangerNeitherReceivesNorRelaysNorLearns() {
        startServer();
        QVERIFY(waitForLine("등록된 장치만 허용: 승인된 장치 2개 (" + listPath_.toUtf8() + ")\n"));
        LoopbackTerminal mainPos(server_->port());
        mainPos.registerAs("main_pos", "POS-1");
        QVERIFY(mainPos.waitForFrames(1));

        // Registers as a main POS with an invented id: closed without a reply.
        LoopbackTerminal impostor(server_->port());
        impostor.registerAs("main_pos", "INVENTED");
        QVERIFY(impostor.waitForDisconnect());
        QVERIFY(impostor.rawFrames().isEmpty());
        QVERIFY(waitForLine("승인되지 않은 장치의 등록 거부 (main_pos INVENTED): 127.0.0.1:"));

        // Never registers, and sends or asks all the same: nothing is relayed or answered.
        LoopbackTerminal stranger(server_->port());
        stranger.send(kOrderToMainPos);
        stranger.send(R"({"cmd":"call_staff","from_product_code":"order_tab"})");
        stranger.send(R"({"cmd":"get_client_list","from_product_code":"order_tab"})");
        // The last of the three messages: waiting for its line gives the relay time to handle the
        // two before it.
        QVERIFY(waitForLine("등록되지 않은 연결의 메시지 버림 (get_client_list)"));

        // The store's tablet is heard as before.
        LoopbackTerminal tablet(server_->port());
        tablet.registerAs("order_tab", "TAB-1");
        QVERIFY(tablet.waitForFrames(1));
        tablet.send(kOrderToMainPos);
        // The first frame came with the main POS's own registration, the second is the order.
        QVERIFY(mainPos.waitForFrames(2));
        QCOMPARE(mainPos.framesWithCmd("place_order").size(), 1);
        QVERIFY(stranger.rawFrames().isEmpty());
        QVERIFY(server_->stop());
    }

    void aListThatCannotBeReadStopsTheStart() {
        writeList("main_pos POS-1\nkiosk K-1\n");
        const auto [badExit, badLines] = failedStart(listPath_);
        QCOMPARE(badExit, 1);
        QVERIFY(badLines.contains("의 2번째 줄: 알 수 없는 제품 코드 \"kiosk\""));
        QVERIFY(badLines.contains("장치 목록을 읽지 못해 시작하지 않음"));
        const auto [missingExit, missingLines] = failedStart(dir_.filePath("absent.txt"));
        QCOMPARE(missingExit, 1);
        QVERIFY(missingLines.contains("을 열 수 없음"));
    }

    void aReloadTakesTheEditedListWholeOrNotAtAll() {
        startServer();
        QVERIFY(waitForLine("승인된 장치 2개"));
        LoopbackTerminal refused(server_->port());
        refused.registerAs("order_kiosk", "K-1");
        QVERIFY(refused.waitForDisconnect());

        writeList("main_pos POS-1\norder_tab TAB-1\norder_kiosk K-1\n");
        requestReload(server_->process());
        // The count tells this line from the one at the start, which said 2; connecting earlier
        // could meet the old list.
        QVERIFY(waitForLine("승인된 장치 3개"));
        LoopbackTerminal kiosk(server_->port());
        kiosk.registerAs("order_kiosk", "K-1");
        QVERIFY(kiosk.waitForFrames(1));

        // A bad edit keeps the list in force: the kiosk stays, a new device is still refused.
        writeList("main_pos POS-1\norder_kiosk\n");
        requestReload(server_->process());
        QVERIFY(waitForLine("장치 목록을 다시 읽지 못해 이전 목록을 그대로 씀"));
        LoopbackTerminal tablet(server_->port());
        // The bad edit does not name TAB-1, so its registration succeeds only if the previous list
        // still holds.
        tablet.registerAs("order_tab", "TAB-1");
        QVERIFY(tablet.waitForFrames(1));
        kiosk.send(R"({"cmd":"get_main_pos","from_product_code":"order_kiosk"})");
        QVERIFY(kiosk.waitForFrames(2));
        QVERIFY(server_->stop());
    }
};

QTEST_MAIN(HeadlessKnownDevicesTest)
#include "tst_headless_known_devices.moc"
