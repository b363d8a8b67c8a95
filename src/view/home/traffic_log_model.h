#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <optional>
#include <string>

#include "server/traffic_log.h"

namespace orvo {

// The traffic log as a table, newest entry first: product code, device id (shortened),
// device number (always empty), command, receiver, date. Absent fields read "-". Rows whose
// message id equals the selected one are highlighted.
class TrafficLogModel : public QAbstractTableModel {
    Q_OBJECT

  public:
    enum Column { productCode, deviceId, deviceNo, command, receiver, date, columnCount_ };

    explicit TrafficLogModel(const TrafficLog& log, QObject* parent = nullptr);

    // Re-reads the log; called once per redraw.
    void refresh();
    void setSelectedMessageId(const QString& messageId);
    QString selectedMessageId() const { return selectedMessageId_; }
    const MsgHeader* entryAt(int row) const;
    bool isHighlighted(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // The first 16 characters followed by "..."; a shorter id is shown whole.
    static QString shortDeviceId(const QString& id);

  private:
    QString cellText(const MsgHeader& entry, int column) const;

    const TrafficLog& log_;
    QString selectedMessageId_;
};

}  // namespace orvo
