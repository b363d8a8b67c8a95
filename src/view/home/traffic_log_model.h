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

    // Catches up with the log, once per redraw, by row insertions at the top and removals at
    // the bottom (everything removed after a clear), never by a reset: a pressed row and a
    // scrolled view stay on their entries.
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
    // The rows shown, and how many entries at the log's front they do not show yet.
    int rows_ = 0;
    int unshownAtFront_ = 0;
    std::uint64_t seenRecorded_ = 0;
    std::uint64_t seenClears_ = 0;
};

}  // namespace orvo
