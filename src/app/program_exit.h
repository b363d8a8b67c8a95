#pragma once

#include <QObject>
#include <QString>
#include <functional>

namespace orvo {

class ScreenStack;
class TcpServer;
class WindowManager;

// Every way of ending the console goes through here: the sign-in screen's exit button, the
// window's close control and the tray's "종료". The relay outlives a sign-out, so while it serves
// (and whenever a signed-in screen is shown) the operator is asked first and "No" keeps
// everything running. Only a sign-in screen over a stopped relay ends at once.
class ProgramExit : public QObject {
    Q_OBJECT

  public:
    static constexpr auto kQuestion = "프로그램을 종료하시겠습니까?";
    static constexpr auto kCaption = "오르보 로컬 주문 서버";

    // The Yes/No question; returns 6 for Yes.
    using Ask = std::function<int(const QString& message, const QString& caption)>;
    // Whether the sign-in screen is the screen shown.
    using OnSignInScreen = std::function<bool()>;

    ProgramExit(TcpServer& server, WindowManager& window, ScreenStack& navigator,
                OnSignInScreen onSignInScreen, Ask ask, QObject* parent = nullptr);

    // Ends the program, after the question when one is due.
    void requestExit();
    // The same from a queued call, for a control's press: the press returns at once (a press
    // through the accessibility tree must), and the question's own loop runs outside it.
    void requestExitLater();
    bool questionDue() const;

  private:
    TcpServer& server_;
    WindowManager& window_;
    ScreenStack& navigator_;
    OnSignInScreen onSignInScreen_;
    Ask ask_;
    bool asking_ = false;
};

}  // namespace orvo
