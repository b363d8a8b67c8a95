#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <vector>

#include "server/client_registry.h"
#include "server/relay_server.h"

namespace orvo {

struct AppServices;
class DeviceGrid;
class DevicePanel;
class SlidePopup;
class WaitingEntry;

// The device screen: the registered terminals of one product type as tiles; a tile opens the
// terminal's side panel. Every registry change closes an open panel and redraws the grid. While
// only the store's devices are admitted, the devices of that type waiting for approval follow
// the grid, each with "승인" and "거부", and the panel can take its terminal off the list.
class DeviceView : public QWidget {
    Q_OBJECT

  public:
    static constexpr auto kRoute = "/device";

    DeviceView(AppServices& services, const QString& productCode, QWidget* parent = nullptr);
    ~DeviceView() override;

    void openPanel(ConnectionId connection, const Client& client);

    QString productCode() const { return productCode_; }
    QString screenTag() const { return screenTag_; }
    bool panelOpen() const { return panelOpen_; }
    DeviceGrid& grid() const { return *grid_; }
    DevicePanel* panel() const;
    // The entries of the devices waiting for approval, in the relay's order (oldest first).
    QList<WaitingEntry*> waitingEntries() const;

  protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    // Runs `work` once from the event loop for however many requests come before it runs.
    void runOnceQueued(bool& pending, void (DeviceView::*work)());
    void scheduleDependenciesChanged();
    // Logs the screen's tag, closes an open panel and redraws the grid from the registry.
    void dependenciesChanged();
    void redrawGrid();
    // The relay's mode or its lists changed: the waiting entries and the panel's removal follow.
    void scheduleFollowRelay();
    void followRelay();
    std::vector<WaitingDevice> waitingOfThisType() const;
    void redrawWaiting(std::vector<WaitingDevice> waiting);
    void confirmRemoval(const Client& client);

    AppServices& services_;
    QString productCode_;
    QString screenTag_;
    bool panelOpen_ = false;
    bool shown_ = false;
    bool changePending_ = false;
    bool relayChangePending_ = false;
    // The theme the screen was last drawn in; switching theme is a change of its inputs.
    bool darkTheme_;
    QPointer<SlidePopup> popup_;
    DeviceGrid* grid_;
    QWidget* waitingList_;
    std::vector<WaitingDevice> shownWaiting_;
    PClient::ListenerId registryListener_;
};

}  // namespace orvo
