// The console as a screen reader, UI Automation or a remote-support tool meets it: through its
// accessibility tree alone.
#include <QAccessible>
#include <QApplication>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <cstdio>
#include <memory>

#include "app/console_fixture.h"
#include "server/product_codes.h"
#include "support/loopback_terminal.h"
#include "support/question_answerer.h"
#include "view/device/device_grid.h"
#include "view/device/device_view.h"
#include "view/home/my_home_page.h"
#include "view/home/traffic_log_model.h"
#include "view/login/fake_account_service.h"
#include "view/login/login_view.h"
#include "widget/popup.h"

using namespace orvo;
using test::LoopbackTerminal;

namespace {

// Qt's own messages while the tree is read: none may appear, for they would reach standard
// error beside the diagnostic lines.
QStringList toolkitMessages;
// Holds the handler that was in force before keepMessage, set when unreachableControls() swaps the
// two. keepMessage calls it without a null test; qInstallMessageHandler() hands back Qt's default
// handler when no other was installed.
QtMessageHandler passOn = nullptr;

// Keeps a copy for the later check and still forwards the message, so the test's own output loses
// nothing.
void keepMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    toolkitMessages << message;
    passOn(type, context, message);
}

// The interface belongs to Qt's accessibility cache: callers hold a plain pointer and must not
// delete it. The result is null for an object that has no accessible interface.
QAccessibleInterface* treeOf(QObject* object) {
    return QAccessible::queryAccessibleInterface(object);
}

// The application object is the root, with the top-level windows as its children, so a search from
// here needs no pointer to the console's window.
QAccessibleInterface* applicationTree() {
    return treeOf(qApp);
}

// Check boxes and radio buttons count as well, which is why hasPressAction() accepts the toggle
// action beside the press action.
bool isButtonRole(QAccessible::Role role) {
    return role == QAccessible::Button || role == QAccessible::CheckBox ||
           role == QAccessible::RadioButton || role == QAccessible::ButtonMenu ||
           role == QAccessible::ButtonDropDown;
}

// What a pointer can press: a button, or anything that shows the pointing hand.
bool pressable(QAccessibleInterface* node) {
    // The role decides first, so a node that reports itself as a button counts even when no widget
    // stands behind it.
    if (isButtonRole(node->role())) return true;
    // A node need not have a QObject. qobject_cast then gives null, and the node counts as not
    // pressable.
    auto* widget = qobject_cast<QWidget*>(node->object());
    // WA_SetCursor is set on a widget that was given a cursor of its own. Without this test a
    // plain label inside a clickable card would count too, because cursor() falls back to the
    // parent's cursor.
    return widget && widget->testAttribute(Qt::WA_SetCursor) &&
           widget->cursor().shape() == Qt::PointingHandCursor;
}

bool hasPressAction(QAccessibleInterface* node) {
    QAccessibleActionInterface* actions = node->actionInterface();
    // A node that offers no actions may have no action interface at all; that is an ordinary
    // answer here, not an error.
    if (actions == nullptr) return false;
    const QStringList names = actions->actionNames();
    return names.contains(QAccessibleActionInterface::pressAction()) ||
           names.contains(QAccessibleActionInterface::toggleAction());
}

QString describe(QAccessibleInterface* node) {
    QObject* object = node->object();
    // A button without a name whose object is called "settings" reads like: 43 "" (QToolButton
    // settings). The three texts go into one arg() call, so a control's name that itself contains
    // "%3" is not expanded by a later replacement.
    return QStringLiteral("%1 \"%2\" (%3 %4)")
        .arg(int(node->role()))
        .arg(node->text(QAccessible::Name),
             object ? QString::fromLatin1(object->metaObject()->className()) : QString(),
             object ? object->objectName() : QString());
}

// Every visible control below `node` that a tool could not name, or a pressable one it could
// not press; table cells and headings are read too.
void listUnreachable(QAccessibleInterface* node, QStringList& found) {
    // Null is tested here and not at the calls, because child() may return it. An invisible node
    // ends the walk for its whole subtree, so the controls inside a hidden widget are not
    // reported.
    if (node == nullptr || node->state().invisible) return;
    const bool named = !node->text(QAccessible::Name).isEmpty();
    // Both conditions must hold: a button with a name but no action is reported, and so is one
    // with an action but no name.
    if (pressable(node) && (!named || !hasPressAction(node))) found << describe(node);
    // A text field is typed into rather than pressed, so a missing name is what makes it
    // unreachable.
    if (node->role() == QAccessible::EditableText && !named) found << describe(node);
    if (QAccessibleTableInterface* table = node->tableInterface()) {
        // Read as UI Automation and AT-SPI read headings: through the first row's cells.
        for (int column = 0; column < table->columnCount(); ++column) {
            // The header cells are read and dropped. The reading itself is the point, since any
            // message Qt prints during it lands in toolkitMessages. An empty table may have no
            // cell in row 0, and then this step is passed over.
            if (QAccessibleInterface* cell = table->cellAt(0, column))
                cell->tableCellInterface()->columnHeaderCells();
            // Asked for every column, with or without a first row, so the headings of an empty
            // table are read as well.
            table->columnDescription(column);
        }
    }
    for (int i = 0; i < node->childCount(); ++i) listUnreachable(node->child(i), found);
}

// Every control that Tab stops at and a tool could not name.
QStringList unnamedKeyboardStops() {
    QStringList found;
    // Goes through the widgets instead of the tree, so it also catches stops that
    // listUnreachable() does not ask a name of, such as a table that takes the keyboard.
    for (QWidget* widget : QApplication::allWidgets()) {
        // The focus policy is a set of bits. Qt::StrongFocus is 11 and 11 & 1 gives 1, so it is a
        // Tab stop; Qt::ClickFocus is 2 and 2 & 1 gives 0, so it is skipped. The inner parentheses
        // are needed because == binds tighter than &.
        if (!widget->isVisible() || !widget->isEnabled() ||
            (widget->focusPolicy() & Qt::TabFocus) == 0)
            continue;
        QAccessibleInterface* node = treeOf(widget);
        if (node->text(QAccessible::Name).isEmpty()) found << describe(node);
    }
    return found;
}

// The names below `node` in the order a screen reader walks the tree.
void listReadingOrder(QAccessibleInterface* node, QStringList& read) {
    if (node == nullptr || node->state().invisible) return;
    // A node's name is added before those of its children, so a counter card gives its own name
    // first and then the texts inside it. A node without a name adds nothing, but its children are
    // still walked.
    if (const QString name = node->text(QAccessible::Name); !name.isEmpty()) read << name;
    for (int i = 0; i < node->childCount(); ++i) listReadingOrder(node->child(i), read);
}

// Whether the names of `expected` come in `read` in their order, whatever lies between.
bool inOrder(const QStringList& read, const QStringList& expected) {
    // The place where the search for the next name starts. With read = A, B, A, C and expected =
    // A, A, C the matches are at 0, 2 and 3, and the answer is true; with expected = C, A the
    // search for A starts at 4, finds nothing and the answer is false.
    qsizetype at = 0;
    for (const QString& name : expected) {
        at = read.indexOf(name, at);
        if (at < 0) return false;
        // Steps past the match. Otherwise a name that is expected twice, as on the sign-in screen,
        // would be satisfied by a single entry.
        ++at;
    }
    return true;
}

bool activate(QWidget* widget) {
    // Focus and Tab work within the active window, so both keyboard helpers call this first and
    // give up when the platform does not activate the window in time.
    widget->window()->activateWindow();
    return QTest::qWaitForWindowActive(widget->window());
}

// The controls of `screen` that Tab stops at, by name, from the first one after `screen`
// itself. `wentRound` tells whether Tab came back to the first without leaving the screen.
QStringList tabOrder(QWidget* screen, bool& wentRound) {
    // Set before the first return, so a caller sees false on each path that does not complete the
    // round.
    wentRound = false;
    // This text matches no control's name, so the caller's inOrder() check fails and prints the
    // reason.
    if (!activate(screen)) return {QStringLiteral("(no active window)")};
    // Starts from the screen itself and not from whatever had the keyboard before, so the first
    // Tab leads to the first stop inside.
    screen->setFocus(Qt::OtherFocusReason);
    QList<QWidget*> stops;
    QStringList names;
    // Each pass either records a stop it has not seen or leaves the loop, so the number of widgets
    // on the screen bounds it.
    while (QWidget* focused = QApplication::focusWidget()) {
        QTest::keyClick(focused, Qt::Key_Tab);
        focused = QApplication::focusWidget();
        // isAncestorOf() is false for the screen itself, so a Tab that lands back on it ends the
        // walk too, as does one that leaves for another widget; wentRound stays false in both
        // cases.
        if (focused == nullptr || !screen->isAncestorOf(focused)) break;
        if (stops.contains(focused)) {
            // Stops A, B, C and then A again is a full round. A, B, C and then B is not: the
            // keyboard is caught in a smaller ring that misses A.
            wentRound = focused == stops.first();
            break;
        }
        stops << focused;
        names << treeOf(focused)->text(QAccessible::Name);
    }
    return names;
}

// Presses Tab until `target` has the keyboard, once round the window at most.
bool tabTo(QWidget* target) {
    if (!activate(target)) return false;
    // A round cannot have more stops than the window has widgets. The count therefore limits the
    // presses, and a target that Tab does not reach ends in false instead of an endless loop.
    const int stops = static_cast<int>(target->window()->findChildren<QWidget*>().size());
    for (int i = 0; i < stops && QApplication::focusWidget() != target; ++i) {
        QWidget* focused = QApplication::focusWidget();
        // Without a focused widget the key goes to the window, since keyClick() needs a widget to
        // send it to.
        QTest::keyClick(focused ? focused : target->window(), Qt::Key_Tab);
    }
    // Asked again because the loop also ends when its presses run out.
    return QApplication::focusWidget() == target;
}

// Reads the whole tree and leaves Qt's messages from that reading in toolkitMessages. Callers
// check that list afterwards; the next call clears it.
QStringList unreachableControls() {
    toolkitMessages.clear();
    // Installed for the walk alone, so messages printed while a screen was being opened do not
    // count.
    passOn = qInstallMessageHandler(keepMessage);
    QStringList found;
    listUnreachable(applicationTree(), found);
    // Must be undone before the next call: otherwise that call would receive keepMessage as its
    // own passOn, and forwarding a message would recurse without end.
    qInstallMessageHandler(passOn);
    return found;
}

// The first visible control below `node` with this role and name.
QAccessibleInterface* findControl(QAccessibleInterface* node, QAccessible::Role role,
                                  const QString& name) {
    if (node == nullptr || node->state().invisible) return nullptr;
    // Role and name must both match exactly. A parent is tried before its children, so an outer
    // control wins over an inner one of the same role and name.
    if (node->role() == role && node->text(QAccessible::Name) == name) return node;
    for (int i = 0; i < node->childCount(); ++i) {
        if (QAccessibleInterface* found = findControl(node->child(i), role, name)) return found;
    }
    return nullptr;
}

QAccessibleInterface* button(const QString& name) {
    // Searches afresh from the root at each call, so a QTRY_VERIFY around it sees a button that
    // appears later. A check box or a menu button of the same name does not match.
    return findControl(applicationTree(), QAccessible::Button, name);
}

bool press(QAccessibleInterface* control) {
    // A missing control gives false as well, so QVERIFY(press(button(...))) checks the lookup and
    // the action in one step. True means that the action was triggered and says nothing about its
    // effect.
    if (control == nullptr || !hasPressAction(control)) return false;
    control->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    return true;
}

bool type(const QString& fieldName, const QString& text) {
    QAccessibleInterface* field =
        findControl(applicationTree(), QAccessible::EditableText, fieldName);
    if (field == nullptr || field->editableTextInterface() == nullptr) return false;
    // The whole content is replaced: over a field holding three characters the range is 0 to 3,
    // and in an empty one it is 0 to 0, a plain insertion.
    const int length = field->textInterface()->characterCount();
    field->editableTextInterface()->replaceText(0, length, text);
    return true;
}

QString productName(std::string_view code) {
    const std::string_view name = getProductName(code);
    // The length is passed along because a string_view need not end in a null character.
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

QStringList counterNames() {
    QStringList names;
    // Follows the order of product::served, so the expected lists built from it change together
    // with that table.
    for (const std::string_view code : product::served) names << productName(code);
    return names;
}

// The device id read in the traffic log's row that the keyboard is on.
QString chosenDeviceId(QAccessibleInterface* log) {
    QAccessibleInterface* cell = log->focusChild();
    // No device id reads like this, so a comparison fails with the reason in its output instead of
    // following a null pointer.
    if (cell == nullptr) return QStringLiteral("(no row chosen)");
    // The focused cell may be in any column. Its row index is combined with the fixed device id
    // column to read the right cell.
    QAccessibleInterface* deviceId = log->tableInterface()->cellAt(
        cell->tableCellInterface()->rowIndex(), TrafficLogModel::deviceId);
    return deviceId->text(QAccessible::Name);
}

// The message detail popup's text box, once it is shown.
QAccessibleInterface* messageText() {
    // The popup is expected to read this name twice, so the role is what tells the text box from
    // the other one.
    return findControl(applicationTree(), QAccessible::EditableText, QStringLiteral("전문 내용"));
}

// The states that openScreen() can bring the console to. They are the rows of both table-driven
// tests, so a new value needs a case there and a row in each data function.
enum class Screen {
    signIn,
    home,
    deviceListWithPanel,
    deviceListWaitingWithListedPanel,
    settings,
    messageDetail
};

}  // namespace

// Lets the test tables hold a Screen, as addColumn and QFETCH require. The macro has to stand at
// global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Screen)

class TestConsoleAccessibility : public QObject {
    Q_OBJECT

  private slots:
    // Qt normally leaves accessibility inactive until a tool asks for it; this puts the tests in
    // the state they would have with one attached.
    void initTestCase() { QAccessible::setActive(true); }

    void everyControlIsNamedAndPressable_data() {
        QTest::addColumn<Screen>("screen");
        QTest::newRow("sign-in") << Screen::signIn;
        QTest::newRow("home with an empty traffic log") << Screen::home;
        QTest::newRow("device list with a terminal's panel") << Screen::deviceListWithPanel;
        QTest::newRow("store's list on: a waiting device and a listed terminal's panel")
            << Screen::deviceListWaitingWithListedPanel;
        QTest::newRow("settings") << Screen::settings;
        QTest::newRow("message detail") << Screen::messageDetail;
    }

    void everyControlIsNamedAndPressable() {
        QFETCH(Screen, screen);
        test::ConsoleFixture console;
        // Made for every row, but openScreen() registers it just for the screens that need a
        // device.
        LoopbackTerminal terminal(console.port());
        openScreen(console, terminal, screen);
        // A failed check inside openScreen() returns from that helper alone, so the test has to
        // ask whether it may go on. The other tests that use a checking helper do the same.
        if (QTest::currentTestFailed()) return;
        // Lets the event loop finish what opening the screen left queued before the tree is read.
        QTest::qWait(300);
        const QStringList unreachable = unreachableControls();
        QVERIFY2(unreachable.isEmpty(), qPrintable(unreachable.join(QStringLiteral("\n"))));
        // Has to follow unreachableControls(), which fills the list during its walk.
        QVERIFY2(toolkitMessages.isEmpty(), qPrintable(toolkitMessages.join(QStringLiteral("\n"))));
        const QStringList unnamedStops = unnamedKeyboardStops();
        QVERIFY2(unnamedStops.isEmpty(), qPrintable(unnamedStops.join(QStringLiteral("\n"))));
    }

    void readingAndTabOrderFollowTheScreen_data() {
        // Both lists are handed to inOrder(), so they need not be complete: a control that a row
        // leaves out is passed over and not checked.
        QTest::addColumn<Screen>("screen");
        QTest::addColumn<QStringList>("reading");
        QTest::addColumn<QStringList>("tabbing");
        QTest::newRow("sign-in") << Screen::signIn
                                 << QStringList{"오르보", "프로그램 종료", "오르보", "시작하기",
                                                "아이디", "암호",          "로그인", "자동 로그인"}
                                 << QStringList{"프로그램 종료", "아이디", "암호", "로그인",
                                                "자동 로그인"};
        // The counters come from counterNames(), so reading and tabbing both follow the served
        // products without an edit here.
        QTest::newRow("home") << Screen::home
                              << QStringList{"오르보 로컬서버", "설정"} + counterNames() +
                                     QStringList{"전문 목록"}
                              << QStringList{"설정"} + counterNames() + QStringList{"전문 목록"};
        QTest::newRow("settings")
            << Screen::settings
            << QStringList{"뒤로",      "설정", "일반", "계정", "IP Address",        "동작",
                           "Heartbeat", "정보", "버전", "보안", "등록된 장치만 허용"}
            << QStringList{"뒤로", "설정", "계정", "등록된 장치만 허용"};
        QTest::newRow("a listed terminal's panel")
            << Screen::deviceListWaitingWithListedPanel
            << QStringList{"닫기",   "unknown",       productName("order_pos"),
                           "재실행", "재실행 아이콘", "목록에서 삭제"}
            << QStringList{"닫기", "재실행", "재실행 아이콘", "목록에서 삭제"};
        // The popup's name is expected before and after the close button, which takes two separate
        // entries in the tree.
        QTest::newRow("message detail")
            << Screen::messageDetail << QStringList{"전문 내용", "닫기", "전문 내용"}
            << QStringList{"닫기", "전문 내용"};
    }

    void readingAndTabOrderFollowTheScreen() {
        QFETCH(Screen, screen);
        QFETCH(QStringList, reading);
        QFETCH(QStringList, tabbing);
        test::ConsoleFixture console;
        LoopbackTerminal terminal(console.port());
        openScreen(console, terminal, screen);
        if (QTest::currentTestFailed()) return;
        // The top of the stack alone is walked, so names from the screen beneath a popup cannot
        // satisfy the expected list.
        QWidget* shown = console.navigator().top();

        QStringList read;
        listReadingOrder(treeOf(shown), read);
        QVERIFY2(inOrder(read, reading), qPrintable(read.join(QStringLiteral(" | "))));
        // Tab goes round the screen, or the popup, and never behind it.
        bool wentRound = false;
        const QStringList stops = tabOrder(shown, wentRound);
        QVERIFY2(inOrder(stops, tabbing), qPrintable(stops.join(QStringLiteral(" | "))));
        // Fails when Tab left the screen or fell into a smaller ring, even if the expected names
        // were all met in order before that.
        QVERIFY2(wentRound, qPrintable(stops.join(QStringLiteral(" | "))));
    }

    void settingsTilesReadAsListItemsAndThePressedOneAsAButton() {
        test::ConsoleFixture console;
        console.navigator().pushNamed(QStringLiteral("/setting"));
        QAccessibleInterface* screen = treeOf(console.navigator().top());
        for (const QString& tile : {QStringLiteral("IP Address"), QStringLiteral("Heartbeat"),
                                    QStringLiteral("버전"), QStringLiteral("등록된 장치만 허용")})
            QVERIFY2(findControl(screen, QAccessible::ListItem, tile) != nullptr, qPrintable(tile));
        // The role is compared exactly, so an account tile that read as a list item like the
        // others would not be found here.
        QAccessibleInterface* account =
            findControl(screen, QAccessible::Button, QStringLiteral("계정"));
        QVERIFY(account != nullptr);
        QVERIFY(hasPressAction(account));
    }

    void aTrafficLogRowOpensFromTheKeyboard() {
        test::ConsoleFixture console;
        logTwoDepartures(console);
        if (QTest::currentTestFailed()) return;
        // The widget is needed for focus and key presses, while its tree node is used to read the
        // result.
        auto* table =
            console.top<MyHomePage>()->findChild<QTableView*>(QStringLiteral("trafficLog"));
        QAccessibleInterface* log = treeOf(table);

        // Reaches the table by Tab instead of setFocus(), so the test also shows that the keyboard
        // can get there.
        QVERIFY(tabTo(table));
        // POS-2 left last and is row 0, where the keyboard arrives; one Down moves to row 1, which
        // is POS-1.
        QCOMPARE(chosenDeviceId(log), QStringLiteral("POS-2"));
        QTest::keyClick(table, Qt::Key_Down);
        QCOMPARE(chosenDeviceId(log), QStringLiteral("POS-1"));
        QTest::keyClick(table, Qt::Key_Return);
        QVERIFY(console.top<PopupLayout>() != nullptr);
        // The entry's text, which a terminal's end does not have.
        QVERIFY(messageText() != nullptr);
        QCOMPARE(messageText()->textInterface()->characterCount(), 0);

        // Escape gives the keyboard back to the row, from which the next one is opened.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QCOMPARE(QApplication::focusWidget(), table);
        QCOMPARE(chosenDeviceId(log), QStringLiteral("POS-1"));
        QTest::keyClick(table, Qt::Key_Up);
        // Qt reports the main Return key and the keypad's Enter as two different keys, so the test
        // opens one row with each.
        QTest::keyClick(table, Qt::Key_Enter, Qt::KeypadModifier);
        QVERIFY(console.top<PopupLayout>() != nullptr);
    }

    void aTrafficLogRowOpensByItsPressAction() {
        test::ConsoleFixture console;
        logTwoDepartures(console);
        if (QTest::currentTestFailed()) return;
        // Found by role and name from the root, as a tool would find it, and not by its object
        // name.
        QAccessibleInterface* log =
            findControl(applicationTree(), QAccessible::Table, QStringLiteral("전문 목록"));
        QVERIFY(log != nullptr);
        QAccessibleTableInterface* rows = log->tableInterface();
        QCOMPARE(rows->cellAt(1, TrafficLogModel::deviceId)->text(QAccessible::Name),
                 QStringLiteral("POS-1"));
        // A tool may stand on any column, so each cell of the row has to offer the action.
        for (int column = 0; column < rows->columnCount(); ++column)
            QVERIFY(hasPressAction(rows->cellAt(1, column)));

        QVERIFY(press(rows->cellAt(1, TrafficLogModel::command)));
        QVERIFY(console.top<PopupLayout>() != nullptr);
        QVERIFY(messageText() != nullptr);
        // The keyboard, once on the table, goes on from the row that was opened.
        QCOMPARE(qobject_cast<QTableView*>(log->object())->currentIndex().row(), 1);
    }

    void counterCardReadsItsNameThenItsNumber() {
        test::ConsoleFixture console;
        QAccessibleInterface* card = button(productName("order_pos"));
        QVERIFY(card != nullptr);
        // The number is read in two places, as the card's description and as its second child. It
        // is 0 because no terminal has registered.
        QCOMPARE(card->text(QAccessible::Description), QStringLiteral("0"));
        QCOMPARE(card->child(0)->text(QAccessible::Name), productName("order_pos"));
        QCOMPARE(card->child(1)->text(QAccessible::Name), QStringLiteral("0"));
    }

    void runPauseNamesWhatAPressDoesAndReadsTheState() {
        test::ConsoleFixture console;
        QTRY_VERIFY(button(QStringLiteral("일시정지")) != nullptr);
        QCOMPARE(button(QStringLiteral("일시정지"))->text(QAccessible::Description),
                 QStringLiteral("서버 정상 실행"));
        QVERIFY(press(button(QStringLiteral("일시정지"))));
        // The button is named after what its next press does, so after pausing it has to be looked
        // up by its new name.
        QTRY_VERIFY(button(QStringLiteral("실행")) != nullptr);
        QCOMPARE(button(QStringLiteral("실행"))->text(QAccessible::Description),
                 QStringLiteral("서버 일시 정지"));
    }

    void theExitPressReturnsBeforeTheQuestionIsAnswered() {
        test::ConsoleFixture console;
        console.navigator().replaceAllNamed(QStringLiteral("/login"));
        auto* exit =
            console.top<LoginView>()->findChild<QToolButton*>(QStringLiteral("exitButton"));
        QVERIFY(exit != nullptr);
        bool asked = false;
        // Armed before the press, so that it is already waiting when the question comes up.
        test::answerNextQuestion(QMessageBox::No, [&] { asked = true; });
        QVERIFY(press(treeOf(exit)));
        // The question must come later, from the event loop. If it opened within the action, the
        // tool that pressed would hang until someone answered.
        QVERIFY(!asked);
        QTRY_VERIFY(asked);
        QVERIFY(console.app().isVisible());
    }

    void signInToARestartByTheTreeAlone() {
        FakeAccountService service;
        service.answer(200, R"({"data":{}})");
        QTemporaryDir dir;
        std::FILE* log = std::tmpfile();
        // The preferences file lies in a new temporary directory, so what an earlier run saved
        // cannot turn this into a later sign-in.
        MyApp frame({0, service.baseUrl(), log, dir.filePath(QStringLiteral("prefs.ini")), false});
        frame.resize(1280, 800);
        frame.show();
        frame.open();

        QTRY_VERIFY(button(QStringLiteral("로그인")) != nullptr);
        QVERIFY(type(QStringLiteral("아이디"), QStringLiteral("store")));
        QVERIFY(type(QStringLiteral("암호"), QStringLiteral("pw")));
        QVERIFY(press(button(QStringLiteral("로그인"))));
        // A first sign-in on this installation: the new-account alert comes first.
        QTRY_VERIFY(button(QStringLiteral("확인")) != nullptr);
        QVERIFY(press(button(QStringLiteral("확인"))));
        QTRY_VERIFY(button(QStringLiteral("설정")) != nullptr);
        // The terminal below needs the real port, and 0 means that there is none yet.
        QTRY_VERIFY(frame.server().serverPort() != 0);

        LoopbackTerminal terminal(frame.server().serverPort());
        terminal.registerAs(QStringLiteral("order_pos"), QStringLiteral("POS-1"));
        QVERIFY(terminal.waitForFrames(1));
        // The registration is seen through the tree as well: the card's description goes to 1.
        QTRY_COMPARE(button(productName("order_pos"))->text(QAccessible::Description),
                     QStringLiteral("1"));
        QVERIFY(press(button(productName("order_pos"))));
        // A device tile's name is the product name, a space and the device id.
        const QString tileName = productName("order_pos") + QStringLiteral(" POS-1");
        QTRY_VERIFY(button(tileName) != nullptr);
        QVERIFY(press(button(tileName)));
        QTRY_VERIFY(button(QStringLiteral("재실행")) != nullptr);
        QVERIFY(press(button(QStringLiteral("재실행"))));
        // Closes the circle: the press in the tree has to arrive at the terminal as exactly one
        // restart frame.
        QTRY_COMPARE(terminal.framesWithCmd(QStringLiteral("restart_app")).size(), 1);
        std::fclose(log);
    }

  private:
    // Two registered terminals that went: the log's rows, "POS-2" above "POS-1".
    static void logTwoDepartures(test::ConsoleFixture& console) {
        const QStringList deviceIds{QStringLiteral("POS-1"), QStringLiteral("POS-2")};
        // The counter is also the expected number of rows: pass 1 registers deviceIds[0] and waits
        // for one row, pass 2 registers deviceIds[1] and waits for two.
        for (int rows = 1; rows <= deviceIds.size(); ++rows) {
            LoopbackTerminal terminal(console.port());
            terminal.registerAs(QStringLiteral("order_pos"), deviceIds[rows - 1]);
            QVERIFY(terminal.waitForFrames(1));
            terminal.disconnect();
            // Waiting for the row before the next terminal connects is what fixes the order of the
            // two entries.
            QTRY_COMPARE(console.top<MyHomePage>()->trafficLogModel().rowCount(), rows);
        }
    }

    // Opens the screen over the home screen of `console`; `terminal` is the registered one.
    static void openScreen(test::ConsoleFixture& console, LoopbackTerminal& terminal,
                           Screen screen) {
        ScreenStack& navigator = console.navigator();
        switch (screen) {
            case Screen::signIn:
                // Replaces the whole stack, so no home screen remains beneath the sign-in screen.
                navigator.replaceAllNamed(QStringLiteral("/login"));
                break;
            case Screen::home:
                break;
            case Screen::deviceListWithPanel:
                terminal.registerAs(QStringLiteral("order_pos"), QStringLiteral("POS-1"));
                QVERIFY(terminal.waitForFrames(1));
                navigator.pushNamed(QStringLiteral("/device"), {{QStringLiteral("product_code"),
                                                                 QStringLiteral("order_pos")}});
                QTRY_COMPARE(console.top<DeviceView>()->grid().tiles().size(), 1);
                // begin() may be read because POS-1 is registered by now, as the wait for its tile
                // confirmed. It is the one order_pos terminal, so the first entry is the right
                // one.
                console.top<DeviceView>()->openPanel(
                    console.app().clients().getClientMap("order_pos").begin()->first,
                    console.app().clients().getClientMap("order_pos").begin()->second);
                break;
            // The braces give `stranger` a scope of its own; C++ does not allow a jump to a later
            // case past its initialisation.
            case Screen::deviceListWaitingWithListedPanel: {
                terminal.registerAs(QStringLiteral("order_pos"), QStringLiteral("POS-1"));
                QVERIFY(terminal.waitForFrames(1));
                // The order matters: POS-1 registers before the setting goes on and stays listed,
                // while POS-9 comes after it, is disconnected and ends up among the waiting
                // entries.
                QCOMPARE(console.app().services().relay.setKnownDevicesOnly(true), QString());
                LoopbackTerminal stranger(console.port());
                stranger.registerAs(QStringLiteral("order_pos"), QStringLiteral("POS-9"));
                QVERIFY(stranger.waitForDisconnect());
                navigator.pushNamed(QStringLiteral("/device"), {{QStringLiteral("product_code"),
                                                                 QStringLiteral("order_pos")}});
                QTRY_COMPARE(console.top<DeviceView>()->waitingEntries().size(), 1);
                console.top<DeviceView>()->openPanel(
                    console.app().clients().getClientMap("order_pos").begin()->first,
                    console.app().clients().getClientMap("order_pos").begin()->second);
                break;
            }
            case Screen::settings:
                navigator.pushNamed(QStringLiteral("/setting"));
                break;
            case Screen::messageDetail:
                // A registered terminal's end is the log's one kind of entry.
                terminal.registerAs(QStringLiteral("order_pos"), QStringLiteral("POS-1"));
                QVERIFY(terminal.waitForFrames(1));
                terminal.disconnect();
                // The row arrives through the event loop, so openRow(0) has to wait until it
                // exists.
                QTRY_COMPARE(console.top<MyHomePage>()->trafficLogModel().rowCount(), 1);
                console.top<MyHomePage>()->openRow(0);
                break;
        }
    }
};

// Supplies main() with a QApplication. The class with Q_OBJECT is defined in this source file, so
// the generated .moc has to be included after it.
QTEST_MAIN(TestConsoleAccessibility)
#include "tst_console_accessibility.moc"
