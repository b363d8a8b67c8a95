// The on-screen keyboard is the system directory's osk.exe, never one found elsewhere.
#include <windows.h>

#include <QDir>
#include <QFile>
#include <QTest>

#include "platform/on_screen_keyboard_win.h"

namespace {

QString systemDirectory() {
    wchar_t path[MAX_PATH];
    // On success the returned length leaves out the terminating null, so it is exactly the number
    // of characters to convert.
    const UINT length = GetSystemDirectoryW(path, MAX_PATH);
    return QDir::fromNativeSeparators(QString::fromWCharArray(path, static_cast<int>(length)));
}

class OnScreenKeyboardWinTest : public QObject {
    Q_OBJECT

  private slots:
    void startsTheSystemDirectorysProgram() {
        const QString osk = systemDirectory() + QStringLiteral("/osk.exe");
        const QString recorded = systemDirectory() + QStringLiteral("/arguments.txt");
        // This check comes before anything is written: further down the test puts its own osk.exe
        // in the system directory and deletes it again, which must not happen to a real one.
        if (QFile::exists(osk)) QSKIP("this system has its own osk.exe; it is not replaced");
        // A record left by an earlier run would make the wait below succeed without any program
        // having started.
        QFile::remove(recorded);
        // A decoy in the current folder must not be started instead.
        QFile::remove(QStringLiteral("osk.exe"));
        QVERIFY(QFile::copy(QStringLiteral(ORVO_STAND_IN_PROGRAM), QStringLiteral("osk.exe")));
        // With only the decoy present the start must fail; success would mean the current folder
        // was searched.
        QVERIFY(!orvo::startOnScreenKeyboard());

        QVERIFY(QFile::copy(QStringLiteral(ORVO_STAND_IN_PROGRAM), osk));
        const bool started = orvo::startOnScreenKeyboard();
        const bool ran = QTest::qWaitFor([&] { return QFile::exists(recorded); }, 10000);
        QFile::remove(osk);
        QFile::remove(recorded);
        QFile::remove(QStringLiteral("osk.exe"));
        QVERIFY(started);
        QVERIFY(ran);
    }
};

}  // namespace

QTEST_GUILESS_MAIN(OnScreenKeyboardWinTest)
#include "tst_on_screen_keyboard_win.moc"
