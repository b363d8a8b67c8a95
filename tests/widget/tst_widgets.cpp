// The shared widgets: the screen stack, both popup routes, the message detail popup, the in-app
// alert and the theme.
#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "platform/appearance.h"
#include "widget/message_alert.h"
#include "widget/popup.h"
#include "widget/screen_stack.h"
#include "widget/show_popup.h"
#include "widget/theme.h"
#include "widget/title_bar.h"
#include "widget/ui_driver.h"
#ifndef _WIN32
#include <QDBusVariant>

#include "platform/portal_settings_posix.h"
#endif

using namespace orvo;

// Drives the widgets through simulated clicks and keys and reads back their geometry, focus,
// colours and stack depth. Each test function, and each data row, starts from a fresh stack
// holding one plain screen under the light theme. Tests then push routes or open an alert, wait
// for animations by polling, and check what closing leaves behind. The theme belongs to the whole
// application, so tests that go dark switch back to light at the end.
class TestWidgets : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<ScreenStack> stack_;

    // A stack in a 1280 x 800 window with one plain screen on it.
    void makeStack() {
        stack_ = std::make_unique<ScreenStack>();
        stack_->resize(1280, 800);
        stack_->show();
        stack_->push(new QWidget);
    }

  private slots:
    // Qt Test runs this before each test function and data row. Setting the theme here also undoes
    // a dark one left by a failed check, because QCOMPARE and QVERIFY return from the test at once
    // and skip its last lines.
    void init() {
        applyTheme(*qApp, false);
        makeStack();
    }
    void cleanup() { stack_.reset(); }

    void namedRoutes() {
        int built = 0;
        // The factory counts its calls, which shows that a named route builds a new screen each
        // time instead of reusing one: one call for pushNamed and one for replaceAllNamed make 2.
        stack_->setRoute(QStringLiteral("/home"), [&](const QVariantMap&) {
            ++built;
            return new QWidget;
        });
        // An unregistered name is refused with false and leaves the stack as it was.
        QVERIFY(!stack_->pushNamed(QStringLiteral("/setting")));
        QCOMPARE(stack_->depth(), 1);
        QVERIFY(stack_->pushNamed(QStringLiteral("/home")));
        QCOMPARE(stack_->depth(), 2);
        QVERIFY(stack_->replaceAllNamed(QStringLiteral("/home")));
        QCOMPARE(stack_->depth(), 1);
        QCOMPARE(built, 2);
        // The last screen stays when popped.
        stack_->pop();
        QCOMPARE(stack_->depth(), 1);
    }

    void popupLayoutSitsInsideItsMarginsAndClosesOnTheBarrier() {
        auto* popup = new PopupLayout(halfBlackBarrier(), new PopupContent(new QWidget));
        // Becomes null when the popup is destroyed, so the deletion can be checked without
        // touching a dangling pointer.
        QPointer<PopupLayout> guard(popup);
        QSignalSpy closed(popup, &PopupRoute::closed);
        stack_->push(popup);
        // It starts one window height below its place and slides up.
        QVERIFY(popup->content()->y() >= 800);
        // The window less its margins: 1280 - 2 * 90 = 1100 wide and 800 - 2 * 160 = 480 high. The
        // check polls because the slide needs the event loop to run.
        QTRY_COMPARE(popup->content()->geometry(), QRect(90, 160, 1100, 480));
        QCOMPARE(popup->barrierColor(), QColor(0, 0, 0, 128));

        // Sent to the popup itself at (639, 399), inside the panel, so the popup has to tell panel
        // from barrier by position; this click must not close it.
        test::click(popup, popup->content()->geometry().center());
        QCOMPARE(stack_->depth(), 2);
        // Outside the panel, as 20 is less than both 90 and 160. The point (0, 0) would not do
        // here, since test::click takes a null point to mean the middle of the widget.
        test::click(popup, QPoint(20, 20));
        QCOMPARE(stack_->depth(), 1);
        QCOMPARE(closed.count(), 1);
        // The depth drops at once, but the popup may be deleted only later from the event loop,
        // hence the polling.
        QTRY_VERIFY(guard.isNull());
    }

    void slidePopupTakesTheRightPartFromTheRightEdge() {
        // The second argument is where the panel's left edge comes to rest: 1280 * 0.7 = 896,
        // which leaves 384 for the panel.
        auto* popup = new SlidePopup(new QWidget, 1280 * 0.7);
        stack_->push(popup);
        QVERIFY(popup->content()->x() >= 1280);
        QTRY_COMPARE(popup->content()->geometry(), QRect(896, 0, 384, 800));
        QCOMPARE(popup->durationMs(), 200);
        stack_->pop();
        QCOMPARE(stack_->depth(), 1);
    }

    void aPopupHoldsTheKeyboardAndGivesItBack() {
        // A screen with a control of its own, the one that opens the popup.
        auto* screen = new QWidget;
        auto* opener = new QPushButton(QStringLiteral("열기"), screen);
        stack_->push(screen);
        stack_->activateWindow();
        // QApplication::focusWidget() reports a widget only while a window of the application is
        // active, so the focus checks below depend on this wait.
        QVERIFY(QTest::qWaitForWindowActive(stack_.get()));
        // The opener must hold the focus before the popup is pushed, or there would be nothing to
        // give back at the end.
        opener->setFocus(Qt::TabFocusReason);

        auto* panel = new QWidget;
        auto* first = new QPushButton(QStringLiteral("첫째"), panel);
        auto* second = new QPushButton(QStringLiteral("둘째"), panel);
        auto* popup = new SlidePopup(panel, 1280 * 0.7);
        stack_->push(popup);
        QVERIFY(popup->focusPolicy() == Qt::NoFocus);

        // Tab goes round the panel, both ways, and never reaches the screen behind the barrier.
        const QList<QPair<Qt::Key, QPushButton*>> presses{{Qt::Key_Tab, first},
                                                          {Qt::Key_Tab, second},
                                                          {Qt::Key_Tab, first},
                                                          {Qt::Key_Backtab, second},
                                                          {Qt::Key_Backtab, first}};
        // Each key goes to whatever has the focus at that moment, so the presses build on one
        // another and their order matters: the third wraps from the last button to the first, the
        // fourth wraps back.
        for (const auto& [key, focused] : presses) {
            QTest::keyClick(QApplication::focusWidget(), key);
            QCOMPARE(QApplication::focusWidget(), focused);
        }

        // Sent to the focused button inside the panel, not to the popup, and it still has to close
        // the popup.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QCOMPARE(stack_->top(), screen);
        QCOMPARE(QApplication::focusWidget(), opener);
    }

    void detailPopupClosesByItsCloseButton() {
        PopupLayout* popup = showPopup(*stack_, new QWidget);
        QVERIFY(test::findByText(popup, QStringLiteral("전문 내용")) != nullptr);
        auto* close = popup->findChild<QToolButton*>(QStringLiteral("close"));
        QVERIFY(close != nullptr);
        QTRY_COMPARE(popup->content()->width(), 1100);
        test::click(close);
        QCOMPARE(stack_->depth(), 1);
    }

    void alertHasOneButtonThatAloneClosesIt() {
        // The call returns with the alert already showing instead of blocking until it is
        // answered, which lets the test go on to operate it.
        QDialog* alert = showMessageBox(stack_.get(), QStringLiteral("알림"), QString());
        QSignalSpy finished(alert, &QDialog::finished);
        QVERIFY(alert->isVisible());
        QVERIFY(test::findByText(alert, QStringLiteral("알림")) != nullptr);
        const QList<QPushButton*> buttons = getMessageBoxButtons(alert);
        QCOMPARE(buttons.size(), 1);
        QCOMPARE(buttons.first()->text(), QStringLiteral("확인"));

        // A plain QDialog is rejected by Escape; this one has to stay open.
        QTest::keyClick(alert, Qt::Key_Escape);
        QVERIFY(alert->isVisible());
        test::click(buttons.first());
        // The spy has been listening since before Escape, so a count of 1 also shows that the key
        // did not finish the dialog.
        QCOMPARE(finished.count(), 1);
    }

    void alertButtonIsPrimaryWithAWhiteLabelInEitherTheme_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void alertButtonIsPrimaryWithAWhiteLabelInEitherTheme() {
        QFETCH(bool, dark);
        // Has to come before the alert is built, and replaces the light theme set by init().
        applyTheme(*qApp, dark);
        QDialog* alert =
            showMessageBox(stack_.get(), QStringLiteral("알림"), QStringLiteral("내용"));
        QPushButton* button = getMessageBoxButtons(alert).first();
        // Styling may be applied to a widget as late as its polishing, so this is forced before
        // the palette is read.
        button->ensurePolished();
        QCOMPARE(button->palette().color(QPalette::ButtonText), QColor(Qt::white));
        QCOMPARE(button->palette().color(QPalette::Button), colorScheme().primary);
        test::click(button);
        applyTheme(*qApp, false);
    }

    void lightAndDarkThemes() {
        applyTheme(*qApp, false);
        QCOMPARE(QApplication::font().families().value(0), QStringLiteral("KoPubWorld Dotum"));
        QVERIFY(QApplication::font().families().contains(QStringLiteral("Noto Sans CJK KR")));
        QCOMPARE(QApplication::palette().color(QPalette::Window), QColor(0xE9, 0xEC, 0xF0));
        QCOMPARE(colorScheme().secondary, QColor(0x29, 0x43, 0x9A));

        applyTheme(*qApp, true);
        QVERIFY(!QApplication::font().families().contains(QStringLiteral("KoPubWorld Dotum")));
        QVERIFY(colorScheme().dark);
        // Lightness runs from 0 to 255; the light theme's window colour above comes to about 236.
        QVERIFY(QApplication::palette().color(QPalette::Window).lightness() < 100);
        applyTheme(*qApp, false);
    }

#ifdef _WIN32
    // Windows: the personalisation setting in the current user's registry.
    void registryAppearance_data() {
        QTest::addColumn<QVariant>("appsUseLightTheme");
        QTest::addColumn<bool>("dark");
        QTest::newRow("dark apps") << QVariant(0) << true;
        QTest::newRow("light apps") << QVariant(1) << false;
        // An invalid QVariant tells the test to remove the value instead of writing one.
        QTest::newRow("not set") << QVariant() << false;
    }
    // Works on the current user's real setting, so the old value is saved first and put back
    // before the comparison, which would return early on a mismatch.
    void registryAppearance() {
        QFETCH(QVariant, appsUseLightTheme);
        QFETCH(bool, dark);
        QSettings personalize(
            QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\"
                           "Themes\\Personalize"),
            QSettings::NativeFormat);
        const QVariant before = personalize.value(QStringLiteral("AppsUseLightTheme"));
        if (appsUseLightTheme.isValid())
            personalize.setValue(QStringLiteral("AppsUseLightTheme"), appsUseLightTheme);
        else
            personalize.remove(QStringLiteral("AppsUseLightTheme"));
        personalize.sync();
        const bool prefersDark = systemPrefersDark();
        if (before.isValid())
            personalize.setValue(QStringLiteral("AppsUseLightTheme"), before);
        else
            personalize.remove(QStringLiteral("AppsUseLightTheme"));
        QCOMPARE(prefersDark, dark);
    }
#else
    void freedesktopColorScheme_data() {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("dark");
        QTest::newRow("prefer dark") << QVariant(1u) << true;
        QTest::newRow("no preference") << QVariant(0u) << false;
        QTest::newRow("prefer light") << QVariant(2u) << false;
        // A D-Bus reply may carry the number inside a further variant, which has to be unwrapped
        // first.
        QTest::newRow("wrapped dark") << QVariant::fromValue(QDBusVariant(QVariant(1u))) << true;
        // A value of the wrong type counts as not dark.
        QTest::newRow("unreadable") << QVariant(QStringLiteral("dark")) << false;
    }
    void freedesktopColorScheme() {
        QFETCH(QVariant, value);
        QFETCH(bool, dark);
        QCOMPARE(freedesktopColorSchemeIsDark(value), dark);
    }
#endif

    void titleBarSymbolsStayVisibleUnderThePointer_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light theme") << false;
        QTest::newRow("dark theme") << true;
    }

    // Paints each button of the bar as if hovered and counts the pixels close to the symbol
    // colour, so a symbol that vanishes into its hover tint fails the test.
    void titleBarSymbolsStayVisibleUnderThePointer() {
        QFETCH(bool, dark);
        applyTheme(*qApp, dark);
        TitleBar bar(QStringLiteral("제목"), kTitleLarge, true);
        QToolButton* button = bar.makeSymbolButton(Symbol::settings, 30, QStringLiteral("s"));
        bar.addTrailing(button);
        bar.resize(400, TitleBar::kHeight);
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        const QColor symbol = colorScheme().onTitleBar;
        // Sum of the three channel differences, from 0 for equal colours to 765 for black against
        // white.
        const auto distance = [](QColor a, QColor b) {
            return qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) +
                   qAbs(a.blue() - b.blue());
        };
        for (QToolButton* shown : bar.findChildren<QToolButton*>()) {
            // Qt sets this attribute when the pointer enters a widget; setting it by hand gives
            // the hover look without moving a real pointer.
            shown->setAttribute(Qt::WA_UnderMouse, true);
            shown->update();
            // Grabs from the bar, not the button, so that the bar's own background shows through
            // wherever the button does not paint.
            const QImage image = bar.grab(shown->geometry()).toImage();
            int symbolPixels = 0;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x)
                    symbolPixels += distance(image.pixelColor(x, y), symbol) < 60;
            }
            // The hover tint lies behind the symbol, and the symbol stands out from it.
            const QColor behind = image.pixelColor(3, image.height() / 2);
            QVERIFY2(distance(behind, symbol) > 200, qPrintable(shown->objectName()));
            QVERIFY2(symbolPixels > 20, qPrintable(shown->objectName()));
            // An upper bound as well, so that an area filled with the symbol colour does not pass
            // for a symbol: in a 40 x 40 image, 800 matching pixels would already fail.
            QVERIFY2(symbolPixels < image.width() * image.height() / 2,
                     qPrintable(shown->objectName()));
        }
        applyTheme(*qApp, false);
    }
};

// Supplies main() with a QApplication, which is why qApp is ready when init() first runs. The moc
// include below is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestWidgets)
#include "tst_widgets.moc"
