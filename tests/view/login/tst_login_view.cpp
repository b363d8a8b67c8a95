// The sign-in screen's form: what it shows of the sign-in flow, what the operator's input does,
// and its accessibility. The rules of the sign-in are tested on the flow alone
// (tst_sign_in_flow_rules.cpp). Runs inside scripts/with-secret-service.sh, so the remembered
// password goes through a real Secret Service.
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "support/secret_wait.h"
#include "view/login/fake_account_service.h"
#include "view/login/login_harness.h"

namespace {

using orvo::test::loadedPassword;

const QByteArray kAccepted = R"({"authorization":"token","data":{"store":"s1"}})";
const QString kAccountError = QStringLiteral("계정정보를 확인하세요.");

// A shown, pressable or readable node of the accessibility tree.
struct AccessibleControl {
    QAccessible::Role role;
    QString name;
    QStringList actions;
    QString objectName;
};

bool pressable(const AccessibleControl& control) {
    switch (control.role) {
        case QAccessible::PushButton:
        case QAccessible::CheckBox:
        case QAccessible::RadioButton:
        case QAccessible::ButtonMenu:
        case QAccessible::ButtonDropDown:
        case QAccessible::Link:
            return true;
        default:
            return control.actions.contains(QAccessibleActionInterface::pressAction()) ||
                   control.actions.contains(QAccessibleActionInterface::toggleAction());
    }
}

bool readable(const AccessibleControl& control) {
    switch (control.role) {
        case QAccessible::StaticText:
        case QAccessible::EditableText:
        case QAccessible::Graphic:
        case QAccessible::ProgressBar:
            return true;
        default:
            return false;
    }
}

// The visible pressable and readable controls under `node`.
void collectControls(QAccessibleInterface* node, QList<AccessibleControl>* controls) {
    for (int i = 0; i < node->childCount(); ++i) {
        QAccessibleInterface* child = node->child(i);
        if (child == nullptr || child->state().invisible) continue;
        AccessibleControl control{child->role(), child->text(QAccessible::Name), {}, {}};
        if (QAccessibleActionInterface* actions = child->actionInterface()) {
            control.actions = actions->actionNames();
        }
        if (child->object()) control.objectName = child->object()->objectName();
        if (pressable(control) || readable(control)) *controls << control;
        collectControls(child, controls);
    }
}

// What the screen's accessibility tree lacks: a control without a name, or a pressable one
// without a press action.
QStringList accessibilityProblems(QWidget& screen, QList<AccessibleControl>* controls) {
    collectControls(QAccessible::queryAccessibleInterface(&screen), controls);
    QStringList problems;
    for (const AccessibleControl& control : *controls) {
        const QString which =
            QStringLiteral("%1 (role %2)").arg(control.objectName).arg(control.role);
        if (control.name.trimmed().isEmpty()) problems << which + QStringLiteral(": no name");
        if (pressable(control) &&
            !control.actions.contains(QAccessibleActionInterface::pressAction())) {
            problems << which + QStringLiteral(": no press action");
        }
    }
    return problems;
}

class LoginViewTest : public QObject {
    Q_OBJECT

  private slots:
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        service_ = std::make_unique<FakeAccountService>();
        service_->answer(200, kAccepted);
    }

    void fieldChecksShowUnderTheirFields() {
        LoginHarness login(preferencesFile(), service_->baseUrl());
        login.show();
        QVERIFY(!login.idError()->isVisible());
        QVERIFY(!login.passwordError()->isVisible());

        login.signIn(QString(), QString());
        QVERIFY(login.idError()->isVisible());
        QCOMPARE(login.idError()->text(), QStringLiteral("아이디는 반드시 입력하셔야 합니다."));
        QVERIFY(login.passwordError()->isVisible());
        QCOMPARE(login.passwordError()->text(), QStringLiteral("암호는 반드시 입력해야 합니다."));
        QVERIFY(login.signInButton()->isVisible());

        login.signIn(QStringLiteral("store"), QString());
        QVERIFY(!login.idError()->isVisible());
        QVERIFY(login.passwordError()->isVisible());
        QTest::qWait(50);
        QVERIFY(service_->requests.isEmpty());
    }

    void enterInEitherFieldSignsInWithTheSameChecks_data() {
        QTest::addColumn<bool>("inPasswordField");
        QTest::newRow("account name field") << false;
        QTest::newRow("password field") << true;
    }

    void enterInEitherFieldSignsInWithTheSameChecks() {
        QFETCH(bool, inPasswordField);
        LoginHarness login(preferencesFile(), service_->baseUrl());
        login.show();
        QLineEdit* field = inPasswordField ? login.passwordField() : login.idField();

        login.idField()->setText(QStringLiteral("store"));
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(login.passwordError()->text(), QStringLiteral("암호는 반드시 입력해야 합니다."));
        QTest::qWait(50);
        QVERIFY(service_->requests.isEmpty());

        login.passwordField()->setText(QStringLiteral("pw"));
        QTest::keyClick(field, Qt::Key_Enter);
        QTRY_COMPARE(login.homeOpened, 1);
        QCOMPARE(service_->requests.size(), 1);
    }

    void inputGoesToTheSignIn() {
        LoginHarness login(preferencesFile(), service_->baseUrl());
        login.show();
        QTest::keyClicks(login.idField(), QStringLiteral("store1"));
        QTest::keyClicks(login.passwordField(), QStringLiteral("p w"));
        QTest::mouseClick(login.autoLoginSwitch(), Qt::LeftButton);
        const orvo::SignInFlow::Form& form = login.view->flow().form();
        QCOMPARE(form.loginId, QStringLiteral("store1"));
        QCOMPARE(form.password, QStringLiteral("p w"));
        QVERIFY(form.autoLogin);
        QCOMPARE(login.passwordField()->echoMode(), QLineEdit::Password);

        QTest::mouseClick(login.signInButton(), Qt::LeftButton);
        QTRY_COMPARE(login.homeOpened, 1);
        QVERIFY(service_->requests.first().body.startsWith(R"({"id":"store1","pw":"p w",)"));
        QVERIFY(login.preferences.autoLogin());
    }

    void indicatorStandsInPlaceOfTheButtonWhileBusy() {
        LoginHarness login(preferencesFile(), service_->baseUrl());
        login.show();
        QVERIFY(login.signInButton()->isVisible());
        QVERIFY(!login.progress()->isVisible());
        login.signIn(QStringLiteral("store"), QStringLiteral("pw"));
        QVERIFY(login.progress()->isVisible());
        QVERIFY(!login.signInButton()->isVisible());
        QTRY_COMPARE(login.homeOpened, 1);
        // busy stays on until the home screen takes this screen down.
        QVERIFY(login.progress()->isVisible());
    }

    void accountErrorShowsUnderBothFieldsAndStaysDuringTheNextAttempt() {
        service_->answer(250, QByteArray());
        LoginHarness login(preferencesFile(), service_->baseUrl());
        login.context.replyTimeout = std::chrono::milliseconds(300);
        login.show();
        login.signIn(QStringLiteral("store"), QStringLiteral("wrong"));
        QTRY_VERIFY(login.settled());
        expectAccountError(login);
        QCOMPARE(login.idField()->text(), QStringLiteral("store"));
        QCOMPARE(login.passwordField()->text(), QStringLiteral("wrong"));

        service_->staySilent();
        login.signIn(QStringLiteral("store"), QStringLiteral("pw"));
        QVERIFY(login.view->busy());
        QVERIFY(login.progress()->isVisible());
        QVERIFY(login.idError()->isVisible());
        QCOMPARE(login.idError()->text(), kAccountError);
        QCOMPARE(login.passwordError()->text(), kAccountError);
        QTRY_VERIFY(login.settled());
        expectAccountError(login);
    }

    // The remembered account fills the form at the next start, its password through the Secret
    // Service and never into the preferences file, and signs in without a click.
    void rememberedAccountFillsTheFormAndSignsInAtTheNextStart() {
        {
            LoginHarness first(preferencesFile(), service_->baseUrl());
            first.show();
            QVERIFY(!first.autoLoginSwitch()->isChecked());
            first.autoLoginSwitch()->click();
            first.signIn(QStringLiteral("store"), QStringLiteral("비밀 pw"));
            QTRY_COMPARE(first.homeOpened, 1);
            // The password is stored in the background.
            QTRY_COMPARE(loadedPassword(first.preferences), QStringLiteral("비밀 pw"));
        }
        QCOMPARE(readPreferencesFile().contains("비밀"), false);

        LoginHarness next(preferencesFile(), service_->baseUrl());
        next.show();
        QCOMPARE(next.idField()->text(), QStringLiteral("store"));
        QTRY_COMPARE(next.passwordField()->text(), QStringLiteral("비밀 pw"));
        QVERIFY(next.autoLoginSwitch()->isChecked());
        QTRY_COMPARE(next.homeOpened, 1);
        QCOMPARE(service_->requests.size(), 2);
        QCOMPARE(service_->requests[1].body, service_->requests[0].body);
    }

    void exitButtonEndsTheProgramWithCodeZero() {
        LoginHarness login(preferencesFile(), service_->baseUrl());
        login.show();
        auto* exit = login.view->findChild<QWidget*>(QStringLiteral("exitButton"));
        QCOMPARE(exit->toolTip(), QStringLiteral("프로그램 종료"));
        QTest::mouseClick(exit, Qt::LeftButton);
        QCOMPARE(login.exitCodes, QList<int>{0});
        QVERIFY(login.view->findChild<QWidget*>(QStringLiteral("keyboardButton")) == nullptr);
    }

    void keyboardButtonOnWindowsOnly() {
        LoginHarness login(preferencesFile(), service_->baseUrl(), orvo::HostPlatform::Windows);
        login.show();
        auto* keyboard = login.view->findChild<QToolButton*>(QStringLiteral("keyboardButton"));
        QVERIFY(keyboard != nullptr);
        QVERIFY(keyboard->isVisible());
#ifndef _WIN32
        // This build has no on-screen keyboard to start: the button does nothing.
        QTest::mouseClick(keyboard, Qt::LeftButton);
        QVERIFY(login.logText().isEmpty());
        QVERIFY(login.exitCodes.isEmpty());
#endif
    }

    // Every shown control has an accessible name, and every pressable one an action, in each
    // state of the screen: idle, with the keyboard button, with messages, busy.
    void everyControlHasANameAndAnAction() {
        service_->staySilent();
        LoginHarness login(preferencesFile(), service_->baseUrl(), orvo::HostPlatform::Windows);
        login.context.replyTimeout = std::chrono::milliseconds(10'000);
        login.show();
        QList<AccessibleControl> idle;
        QCOMPARE(accessibilityProblems(*login.view, &idle), QStringList());
        const auto named = [&idle](const QString& name, QAccessible::Role role) {
            return std::any_of(idle.begin(), idle.end(), [&](const AccessibleControl& control) {
                return control.name == name && control.role == role;
            });
        };
        QVERIFY(named(QStringLiteral("프로그램 종료"), QAccessible::PushButton));
        QVERIFY(named(QStringLiteral("화상 키보드"), QAccessible::PushButton));
        QVERIFY(named(QStringLiteral("아이디"), QAccessible::EditableText));
        QVERIFY(named(QStringLiteral("암호"), QAccessible::EditableText));
        QVERIFY(named(QStringLiteral("로그인"), QAccessible::PushButton));
        QVERIFY(named(QStringLiteral("자동 로그인"), QAccessible::CheckBox));
        QVERIFY(named(QStringLiteral("시작하기"), QAccessible::StaticText));

        login.signIn(QString(), QString());
        QList<AccessibleControl> withMessages;
        QCOMPARE(accessibilityProblems(*login.view, &withMessages), QStringList());
        QVERIFY(withMessages.size() > idle.size());

        login.signIn(QStringLiteral("store"), QStringLiteral("pw"));
        QVERIFY(login.view->busy());
        QList<AccessibleControl> busy;
        QCOMPARE(accessibilityProblems(*login.view, &busy), QStringList());
        QAccessibleInterface* progress = QAccessible::queryAccessibleInterface(login.progress());
        QCOMPARE(progress->text(QAccessible::Name), QStringLiteral("로그인 중"));
    }

    // The switch: pressed through the accessibility tree, or with Space where the keyboard is.
    void autoLoginSwitchWorksWithoutAMouse() {
        LoginHarness login(preferencesFile(), service_->baseUrl());
        login.show();
        orvo::ToggleSwitch* toggle = login.autoLoginSwitch();
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(toggle);
        QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("자동 로그인"));
        QVERIFY(accessible->state().checkable);
        QVERIFY(!accessible->state().checked);
        const QStringList actions = accessible->actionInterface()->actionNames();
        QVERIFY(actions.contains(QAccessibleActionInterface::pressAction()));
        QVERIFY(actions.contains(QAccessibleActionInterface::toggleAction()));

        accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QVERIFY(toggle->isChecked());
        QVERIFY(accessible->state().checked);
        QVERIFY(login.view->flow().form().autoLogin);
        accessible->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        QVERIFY(!toggle->isChecked());
        QVERIFY(!login.view->flow().form().autoLogin);

        QVERIFY(toggle->focusPolicy() & Qt::TabFocus);
        toggle->setFocus();
        QTest::keyClick(toggle, Qt::Key_Space);
        QVERIFY(toggle->isChecked());
        QVERIFY(login.view->flow().form().autoLogin);
        QTest::keyClick(toggle, Qt::Key_Space);
        QVERIFY(!toggle->isChecked());
        QVERIFY(!login.view->flow().form().autoLogin);
    }

  private:
    QString preferencesFile() const {
        return dir_->filePath(QStringLiteral("preferences.ini"));
    }

    QByteArray readPreferencesFile() const {
        QFile file(preferencesFile());
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }

    static void expectAccountError(LoginHarness& login) {
        QVERIFY(!login.view->busy());
        QVERIFY(login.signInButton()->isVisible());
        QVERIFY(!login.progress()->isVisible());
        QVERIFY(login.idError()->isVisible());
        QVERIFY(login.passwordError()->isVisible());
        QCOMPARE(login.idError()->text(), kAccountError);
        QCOMPARE(login.passwordError()->text(), kAccountError);
        QCOMPARE(login.homeOpened, 0);
    }

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<FakeAccountService> service_;
};

}  // namespace

QTEST_MAIN(LoginViewTest)
#include "tst_login_view.moc"
