// The traffic-log table between redraws: rows come and go by insertions and removals, a tap
// opens the row that was pressed, and a scrolled view stays on its rows.
#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include "server/traffic_log.h"
#include "view/home/traffic_log_model.h"
#include "view/home/traffic_log_table.h"

using namespace orvo;

namespace {

void record(TrafficLog& log, int from, int count) {
    for (int i = from; i < from + count; ++i) {
        MsgHeader entry;
        entry.cmd = "abnormal_shutdown";
        entry.messageId = "m" + std::to_string(i);
        log.recordEntry(std::move(entry));
    }
}

QString messageIdAt(const TrafficLogModel& model, int row) {
    const MsgHeader* entry = model.entryAt(row);
    return entry && entry->messageId ? QString::fromStdString(*entry->messageId) : QString();
}

// The log in a table as the home screen shows it.
struct TableFixture {
    TrafficLog log;
    TrafficLogModel model{log};
    TrafficLogTable table;

    explicit TableFixture(int entries) {
        record(log, 0, entries);
        model.refresh();
        table.setModel(&model);
        table.verticalHeader()->setDefaultSectionSize(44);
        table.resize(600, 400);
        table.show();
    }

    // The row under a point of the viewport, by message id.
    QString idAt(QPoint at) { return messageIdAt(model, table.indexAt(at).row()); }
};

}  // namespace

class TestTrafficLogTable : public QObject {
    Q_OBJECT

  private slots:
    void refreshFollowsTheLog_data() {
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("added");
        QTest::addColumn<bool>("clearFirst");
        QTest::newRow("new entries at the top") << 5 << 3 << false;
        QTest::newRow("nothing new") << 5 << 0 << false;
        QTest::newRow("cleared") << 5 << 0 << true;
        QTest::newRow("cleared, then new ones") << 5 << 2 << true;
        QTest::newRow("the oldest drop beyond the bound") << 9'998 << 5 << false;
        QTest::newRow("more new ones than the bound")
            << 10 << int(TrafficLog::kMaxEntries) + 3 << false;
    }

    void refreshFollowsTheLog() {
        QFETCH(int, before);
        QFETCH(int, added);
        QFETCH(bool, clearFirst);
        TrafficLog log;
        record(log, 0, before);
        TrafficLogModel model(log);
        // Fails the test on any inconsistent insertion, removal or index.
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);

        if (clearFirst) log.clear();
        record(log, before, added);
        model.refresh();

        QCOMPARE(model.rowCount(), int(log.size()));
        for (int row : {0, model.rowCount() / 2, model.rowCount() - 1}) {
            if (row < 0 || row >= model.rowCount()) continue;
            QCOMPARE(messageIdAt(model, row),
                     QString::fromStdString(*log.entries()[std::size_t(row)].messageId));
        }
        QCOMPARE(resets.count(), 0);
    }

    void aTapThatStraddlesARedrawOpensThePressedRow() {
        TableFixture fixture(30);
        QSignalSpy taps(&fixture.table, &TrafficLogTable::rowTapped);
        const QPoint at = fixture.table.visualRect(fixture.model.index(2, 1)).center();
        const QString pressed = fixture.idAt(at);

        QTest::mousePress(fixture.table.viewport(), Qt::LeftButton, {}, at);
        // A terminal's message is handled between press and release.
        record(fixture.log, 30, 3);
        fixture.model.refresh();
        QTest::mouseRelease(fixture.table.viewport(), Qt::LeftButton, {}, at);

        QCOMPARE(taps.count(), 1);
        QCOMPARE(messageIdAt(fixture.model, taps.first().first().toInt()), pressed);
    }

    void aPressDraggedAwayIsNoTap() {
        TableFixture fixture(30);
        QSignalSpy taps(&fixture.table, &TrafficLogTable::rowTapped);
        const QPoint at = fixture.table.visualRect(fixture.model.index(2, 1)).center();
        QTest::mousePress(fixture.table.viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(fixture.table.viewport(), Qt::LeftButton, {}, at + QPoint(0, 120));
        QCOMPARE(taps.count(), 0);
    }

    void aScrolledViewStaysOnItsRowsAndTheTopFollowsTheNewest() {
        TableFixture fixture(60);
        QScrollBar* scroll = fixture.table.verticalScrollBar();
        fixture.table.scrollTo(fixture.model.index(20, 0), QAbstractItemView::PositionAtTop);
        QVERIFY(scroll->value() > 0);
        const QString shown = fixture.idAt(QPoint(5, 5));

        record(fixture.log, 60, 4);
        fixture.model.refresh();
        QCOMPARE(fixture.idAt(QPoint(5, 5)), shown);

        // A view at the top shows the newest entry.
        scroll->setValue(0);
        record(fixture.log, 64, 2);
        fixture.model.refresh();
        QCOMPARE(fixture.idAt(QPoint(5, 5)), QStringLiteral("m65"));
    }

    // What a terminal sent is shown escaped, in the cell and to a screen reader alike; a long
    // device id is cut before it is escaped, so that the cut never halves an escape.
    void terminalTextsAreShownEscaped() {
        TableFixture fixture(0);
        const auto recordDeparture = [&](const char* productCode, const char* deviceId) {
            MsgHeader entry;
            entry.cmd = "abnormal_shutdown";
            entry.fromProductCode = productCode;
            entry.fromDeviceId = deviceId;
            fixture.log.recordEntry(std::move(entry));
        };
        recordDeparture("order_tab", "ABCDEFGHIJKLMNO\xe2\x80\xaeXYZ");
        recordDeparture("order_tab\xc2\x9b",
                        "TAB\xe2\x80\xae"
                        "01\xc2\x85X");
        fixture.model.refresh();
        QAccessibleTableInterface* cells =
            QAccessible::queryAccessibleInterface(&fixture.table)->tableInterface();
        QVERIFY(cells != nullptr);

        const struct {
            int row;
            int column;
            QString shown;
        } expected[] = {
            {0, TrafficLogModel::deviceId, QStringLiteral("TAB\\u202e01\\u0085X")},
            {0, TrafficLogModel::productCode, QStringLiteral("order_tab\\u009b")},
            {1, TrafficLogModel::deviceId, QStringLiteral("ABCDEFGHIJKLMNO\\u202e...")},
        };
        for (const auto& cell : expected) {
            QCOMPARE(fixture.model.index(cell.row, cell.column).data().toString(), cell.shown);
            QCOMPARE(cells->cellAt(cell.row, cell.column)->text(QAccessible::Name), cell.shown);
        }
    }
};

QTEST_MAIN(TestTrafficLogTable)
#include "tst_traffic_log_table.moc"
