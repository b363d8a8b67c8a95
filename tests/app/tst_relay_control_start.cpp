#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <cstdio>

#include "app/tcp_relay_control.h"
#include "log/diagnostic_log.h"
#include "net/tcp_server.h"
#include "platform/preferences.h"

using namespace orvo;

// The console's first start of the relay with "등록된 장치만 허용" left on: what it does with the
// list it finds.
class RelayControlStartTest : public QObject {
    Q_OBJECT

  private slots:
    void savedListAtStart_data() {
        QTest::addColumn<QByteArray>("file");  // empty: no file at all
        QTest::addColumn<bool>("modeOn");
        QTest::addColumn<int>("approved");
        QTest::newRow("the saved list")
            << QByteArray("main_pos POS-1\norder_tab TAB-1\n") << true << 2;
        QTest::newRow("a list with a bad line: nobody until it is mended")
            << QByteArray("main_pos POS-1\nkiosk K\n") << true << 0;
        QTest::newRow("no list: removed on purpose, the mode goes with it")
            << QByteArray() << false << 0;
    }

    void savedListAtStart() {
        QFETCH(QByteArray, file);
        QFETCH(bool, modeOn);
        QFETCH(int, approved);
        QTemporaryDir dir;
        const QString path = dir.filePath("known_devices.txt");
        if (!file.isEmpty()) {
            QFile list(path);
            QVERIFY(list.open(QIODevice::WriteOnly));
            list.write(file);
        }
        Preferences preferences(dir.filePath("preferences.ini"));
        preferences.setKnownDevicesOnly(true);
        std::FILE* logFile = std::tmpfile();
        {
            DiagnosticLog log(logFile);
            PClient clients;
            TcpServer server(log, clients, 0);
            TcpRelayControl relay(server, preferences, log, path);
            relay.startOnce();
            QCOMPARE(relay.knownDevicesOnly(), modeOn);
            QCOMPARE(int(relay.knownDevices().size()), approved);
            QCOMPARE(preferences.knownDevicesOnly(), modeOn);
            server.shutDown();
        }
        std::fclose(logFile);
    }
};

QTEST_GUILESS_MAIN(RelayControlStartTest)
#include "tst_relay_control_start.moc"
