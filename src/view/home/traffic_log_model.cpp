#include "view/home/traffic_log_model.h"

#include <QBrush>
#include <QColor>
#include <algorithm>

#include "widget/terminal_text.h"
#include "widget/theme.h"

namespace orvo {
namespace {

constexpr int kShortIdLength = 16;
constexpr auto kAbnormalShutdown = "abnormal_shutdown";

// Every field of an entry may hold what a terminal sent.
QString fieldText(const std::optional<std::string>& field) {
    return field ? terminalText(*field) : QStringLiteral("-");
}

}  // namespace

TrafficLogModel::TrafficLogModel(const TrafficLog& log, QObject* parent)
    : QAbstractTableModel(parent),
      log_(log),
      rows_(static_cast<int>(log.size())),
      seenRecorded_(log.recordedCount()),
      seenClears_(log.clearCount()) {}

void TrafficLogModel::refresh() {
    const int size = static_cast<int>(log_.size());
    int added = 0;
    if (log_.clearCount() != seenClears_) {
        // Everything shown went with the clear; whatever came after it is new.
        added = size;
    } else {
        added = static_cast<int>(
            std::min<std::uint64_t>(log_.recordedCount() - seenRecorded_, std::uint64_t(size)));
    }
    seenClears_ = log_.clearCount();
    seenRecorded_ = log_.recordedCount();

    // The shown rows that are still in the log follow the new entries.
    const int kept = size - added;
    unshownAtFront_ = added;
    if (rows_ > kept) {
        beginRemoveRows({}, kept, rows_ - 1);
        rows_ = kept;
        endRemoveRows();
    }
    if (added > 0) {
        beginInsertRows({}, 0, added - 1);
        unshownAtFront_ = 0;
        rows_ = size;
        endInsertRows();
    }
}

void TrafficLogModel::setSelectedMessageId(const QString& messageId) {
    selectedMessageId_ = messageId;
    if (rowCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount_ - 1));
}

const MsgHeader* TrafficLogModel::entryAt(int row) const {
    if (row < 0 || row >= rowCount()) return nullptr;
    const auto at = static_cast<std::size_t>(row + unshownAtFront_);
    // A reader of the accessibility tree may ask between a clear or trim of the log and the
    // next refresh, when the rows shown are more than the entries left.
    if (at >= log_.size()) return nullptr;
    return &log_.entries()[at];
}

bool TrafficLogModel::isHighlighted(int row) const {
    const MsgHeader* entry = entryAt(row);
    return entry != nullptr && entry->messageId &&
           QString::fromStdString(*entry->messageId) == selectedMessageId_;
}

int TrafficLogModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rows_;
}

int TrafficLogModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : columnCount_;
}

QString TrafficLogModel::shortDeviceId(const QString& id) {
    if (id.size() < kShortIdLength) return id;
    return id.left(kShortIdLength) + QStringLiteral("...");
}

QString TrafficLogModel::cellText(const MsgHeader& entry, int column) const {
    switch (column) {
        case productCode:
            return fieldText(entry.fromProductCode);
        case deviceId:
            // Cut before it is escaped, so that the cut never halves an escape.
            return entry.fromDeviceId
                       ? terminalText(shortDeviceId(QString::fromStdString(*entry.fromDeviceId))
                                          .toStdString())
                       : QStringLiteral("-");
        case deviceNo:
            return QString();
        case command:
            return fieldText(entry.cmd);
        case receiver:
            return fieldText(entry.toProductCode);
        case date:
            return fieldText(entry.messageDt);
        default:
            return QString();
    }
}

QVariant TrafficLogModel::data(const QModelIndex& index, int role) const {
    const MsgHeader* entry = entryAt(index.row());
    if (entry == nullptr) return {};
    switch (role) {
        case Qt::DisplayRole:
            return cellText(*entry, index.column());
        case Qt::ForegroundRole:
            if (index.column() == command && entry->cmd == kAbnormalShutdown)
                return QBrush(QColor(0xE5, 0x39, 0x35));
            return {};
        case Qt::BackgroundRole:
            if (isHighlighted(index.row())) {
                QColor tint = colorScheme().primary;
                tint.setAlphaF(0.12);
                return QBrush(tint);
            }
            return {};
        default:
            return {};
    }
}

QVariant TrafficLogModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    static const char* const headings[] = {"제품코드", "디바이스ID", "디바이스No",
                                           "명령어",   "수신자",     "날짜"};
    if (section < 0 || section >= columnCount_) return {};
    return QString::fromUtf8(headings[section]);
}

}  // namespace orvo
