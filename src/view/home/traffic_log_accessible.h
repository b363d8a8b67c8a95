#pragma once

class QAccessibleInterface;
class QObject;
class QString;

namespace orvo {

// The accessibility factory of the traffic-log table. Qt's own table interface finds the
// column headings through the cells of the first row, which an empty log does not have: every
// reading of the empty table by UI Automation or AT-SPI wrote a warning to standard error. This
// one reads headings from the header and answers a cell outside the rows with nothing.
QAccessibleInterface* trafficLogAccessibleFactory(const QString& className, QObject* object);

}  // namespace orvo
