// The sign-in and sign-out inside the whole frame. Runs inside scripts/with-secret-service.sh.
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>

#include "app/my_app.h"
#include "view/home/my_home_page.h"
#include "view/login/fake_account_service.h"
#include "view/login/login_view.h"
#include "view/setting/setting_tile.h"
#include "view/setting/setting_view.h"
#include "widget/message_alert.h"
#include "widget/screen_stack.h"

namespace {

using namespace orvo;

QDialog* openAlert() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(widget);
        if (dialog && dialog->isVisible()) return dialog;
    }
    return nullptr;
}

// Sends one request and waits for the reply that carries `expected`.
bool answered(QTcpSocket& terminal, const QByteArray& request, const QByteArray& expected) {
    terminal.write(request + "^EOM^");
    QByteArray received;
    QDeadlineTimer deadline(5000);
    while (!deadline.hasExpired()) {
        if (terminal.bytesAvailable() == 0) terminal.waitForReadyRead(100);
        received += terminal.readAll();
        if (received.contains(expected)) return true;
        QCoreApplication::processEvents();
    }
    return false;
}

class SignInFlowTest : public QObject {
    Q_OBJECT

  private slots:
    void signInOpensHomeAndSignOutLeavesTheRelayAnswering() {
        FakeAccountService service;
        service.answer(200, R"({"data":{}})");
        QTemporaryDir dir;
        std::FILE* log = std::tmpfile();
        MyApp frame({0, service.baseUrl(), log, dir.filePath(QStringLiteral("prefs.ini")), false});
        frame.resize(1280, 800);
        frame.show();
        frame.open();
        ScreenStack& navigator = frame.navigator();

        QTRY_VERIFY(qobject_cast<LoginView*>(navigator.top()) != nullptr);
        QCOMPARE(navigator.depth(), 1);
        QWidget* login = navigator.top();
        login->findChild<QLineEdit*>(QStringLiteral("loginIdField"))->setText("store");
        login->findChild<QLineEdit*>(QStringLiteral("loginPasswordField"))->setText("pw");
        QTest::mouseClick(login->findChild<QPushButton*>(QStringLiteral("signInButton")),
                          Qt::LeftButton);

        // A first sign-in on this installation: the new-account alert comes first.
        QTRY_VERIFY(openAlert() != nullptr);
        QTest::mouseClick(getMessageBoxButtons(openAlert()).first(), Qt::LeftButton);
        QTRY_VERIFY(qobject_cast<MyHomePage*>(navigator.top()) != nullptr);
        QCOMPARE(navigator.depth(), 1);
        QTRY_VERIFY(frame.server().serverPort() != 0);

        QTcpSocket terminal;
        terminal.connectToHost(QStringLiteral("127.0.0.1"), frame.server().serverPort());
        QVERIFY(terminal.waitForConnected(3000));
        QVERIFY(answered(terminal,
                         R"({"cmd":"register_client","message_id":"m1",)"
                         R"("from_product_code":"order_pos",)"
                         R"("from_device_id":"W00000000000000000001"})",
                         "ack_register_client"));

        navigator.pushNamed(QStringLiteral("/setting"));
        QTRY_VERIFY(qobject_cast<SettingView*>(navigator.top()) != nullptr);
        auto* account = navigator.top()->findChild<SettingTile*>(QStringLiteral("accountTile"));
        QTRY_COMPARE(account->value()->text(), QStringLiteral("store 로그아웃"));
        QTest::mouseClick(account, Qt::LeftButton);

        QTRY_VERIFY(qobject_cast<LoginView*>(navigator.top()) != nullptr);
        QCOMPARE(navigator.depth(), 1);
        QCOMPARE(frame.services().preferences.autoLogin(), false);
        auto* id = navigator.top()->findChild<QLineEdit*>(QStringLiteral("loginIdField"));
        QTRY_COMPARE(id->text(), QStringLiteral("store"));
        // Signed out, the relay still serves the registered terminal.
        QCOMPARE(frame.clients().size(), 1u);
        QVERIFY(answered(terminal,
                         R"({"cmd":"get_business_status","message_id":"m2",)"
                         R"("from_product_code":"order_pos",)"
                         R"("from_device_id":"W00000000000000000001"})",
                         "ack_get_business_status"));
        QCOMPARE(service.requests.size(), 1);
        std::fclose(log);
    }
};

}  // namespace

QTEST_MAIN(SignInFlowTest)
#include "tst_sign_in_flow.moc"
