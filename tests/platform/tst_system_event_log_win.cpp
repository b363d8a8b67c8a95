// The Windows Event Log: the program file's message table has a message for every event id, and
// every level is reported. Wine keeps no events: its RegisterEventSourceW hands out one dummy
// handle, its ReportEventW answers TRUE and passes the strings only to its debug channel
// "eventlog" (WINEDEBUG=+eventlog shows them), and its Application log stays empty
// (GetNumberOfEventLogRecords gives 0, ReadEventLogW fails with ERROR_HANDLE_EOF). The event in
// Event Viewer is left to a real Windows.
#include <windows.h>

#include <QDir>
#include <QTest>

#include "platform/system_event_log.h"

using namespace orvo;

namespace {

class SystemEventLogWinTest : public QObject {
    Q_OBJECT

  private slots:
    void theProgramFileHasAMessageForEveryEvent() {
        const std::wstring program = QDir::toNativeSeparators(ORVO_SERVER_PATH).toStdWString();
        const HMODULE messages = LoadLibraryExW(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        QVERIFY(messages != nullptr);
        const std::wstring line = L"포트 62345에 연결할 수 없음: 100% 사용 중";
        for (const TechnicianEventKind kind : kTechnicianEventKinds) {
            DWORD_PTR arguments[] = {reinterpret_cast<DWORD_PTR>(line.c_str())};
            wchar_t text[256] = {};
            const DWORD length = FormatMessageW(
                FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_ARGUMENT_ARRAY, messages, DWORD(kind),
                0, text, DWORD(std::size(text)), reinterpret_cast<va_list*>(arguments));
            QVERIFY2(
                length > 0,
                qPrintable(QString("event id %1: error %2").arg(int(kind)).arg(GetLastError())));
            // The line alone, as Event Viewer shows it.
            QCOMPARE(QString::fromWCharArray(text, int(length)).trimmed(),
                     QString::fromStdWString(line));
        }
        FreeLibrary(messages);
    }

    void everyLevelIsReported() {
        const auto eventLog = systemEventLog();
        QVERIFY(eventLog != nullptr);
        // Standard error is not the Event Log's reader: the lines are still written there.
        QVERIFY(!eventLog->replacesStandardError());
        for (const TechnicianEventKind kind :
             {TechnicianEventKind::portUnavailable, TechnicianEventKind::terminalCutOff,
              TechnicianEventKind::relayStarted, TechnicianEventKind::acceptingResumed})
            QVERIFY(eventLog->report({kind, "릴레이 시작: 버전 1.0.0+1, 포트 62345", {}}));
    }
};

}  // namespace

QTEST_GUILESS_MAIN(SystemEventLogWinTest)
#include "tst_system_event_log_win.moc"
