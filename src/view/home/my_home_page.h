#pragma once

#include <QString>
#include <QWidget>
#include <map>

#include "server/client_registry.h"

class QLabel;
class QTableView;
class QToolButton;

namespace orvo {

struct AppServices;
class NumCard;
class TrafficLogModel;

// The home screen: business status, server state, run/pause and settings in the title bar; the
// seven counter cards and the version; the traffic log. Redraws at most once per relay event.
class MyHomePage : public QWidget {
    Q_OBJECT

  public:
    static constexpr auto kRoute = "/home";

    explicit MyHomePage(AppServices& services, QWidget* parent = nullptr);
    ~MyHomePage() override;

    // Pauses a running server (its log emptied) or starts a stopped one.
    void onRunPausePressed();
    // Highlights the row's message id and opens its text in the detail popup; a row without
    // a message id does nothing.
    void openRow(int row);

    QString selectedMessageId() const;
    TrafficLogModel& trafficLogModel() const { return *model_; }
    NumCard* numCard(const QString& productCode) const;
    int redrawCount() const { return redrawCount_; }

  protected:
    void changeEvent(QEvent* event) override;

  private:
    QWidget* buildTitleBar();
    // The colours taken from the theme once, again after a theme change.
    void applyThemeColours();
    QWidget* buildCounterRow();
    QTableView* buildTable();
    void initPackageInfo();
    void scheduleRedraw();
    void redraw();

    AppServices& services_;
    PClient::ListenerId registryListener_;
    TrafficLogModel* model_;
    QLabel* badge_ = nullptr;
    QLabel* serverState_ = nullptr;
    QToolButton* runPause_ = nullptr;
    QLabel* version_ = nullptr;
    QTableView* table_ = nullptr;
    std::map<QString, NumCard*> cards_;
    QString appVersion_ = QStringLiteral("Unknown");
    bool redrawPending_ = false;
    int redrawCount_ = 0;
};

}  // namespace orvo
