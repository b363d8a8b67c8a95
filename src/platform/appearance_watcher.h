#pragma once

#include <QObject>
#include <QString>

namespace orvo {

// Follows the operating system's light or dark appearance while the program runs: the
// freedesktop portal's "color-scheme" setting on Linux, the toolkit's theme-change event
// elsewhere. Emits changed() only when the appearance really turned.
class AppearanceWatcher : public QObject {
    Q_OBJECT

  public:
    explicit AppearanceWatcher(bool dark, QObject* parent = nullptr);

    bool dark() const { return dark_; }

  signals:
    void changed(bool dark);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // Subscribes to the platform's own change notices, where it has any beside the toolkit's
    // theme-change event.
    void watchPlatformNotices();
    void follow(bool dark);

    bool dark_;
};

}  // namespace orvo
