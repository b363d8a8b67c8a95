#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include "server/client_registry.h"

namespace orvo {

struct AppServices;
class DeviceGrid;
class DevicePanel;
class SlidePopup;

// The device screen: the registered terminals of one product type as tiles; a tile opens the
// terminal's side panel. Every registry change closes an open panel and redraws the grid.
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

  protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void scheduleDependenciesChanged();
    // Logs the screen's tag, closes an open panel and redraws the grid from the registry.
    void dependenciesChanged();
    void redrawGrid();

    AppServices& services_;
    QString productCode_;
    QString screenTag_;
    bool panelOpen_ = false;
    bool shown_ = false;
    bool changePending_ = false;
    // The theme the screen was last drawn in; switching theme is a change of its inputs.
    bool darkTheme_;
    QPointer<SlidePopup> popup_;
    DeviceGrid* grid_;
    PClient::ListenerId registryListener_;
};

}  // namespace orvo
