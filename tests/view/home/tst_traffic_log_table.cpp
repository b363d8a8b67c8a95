// The traffic-log table between redraws: rows come and go by insertions and removals, a tap
// opens the row that was pressed, and a scrolled view stays on its rows; from the keyboard,
// the arrow keys choose a row and Enter opens it.
#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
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

    // The table as Tab leaves it: focused in an active window.
    bool focusByTab() {
        table.activateWindow();
        if (!QTest::qWaitForWindowActive(&table)) return false;
        table.setFocus(Qt::TabFocusReason);
        return table.hasFocus();
    }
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
        QSignalSpy taps(&fixture.table, &TrafficLogTable::rowOpened);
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
        QSignalSpy taps(&fixture.table, &TrafficLogTable::rowOpened);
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

    void theKeyboardChoosesARowAndEnterOpensIt_data() {
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<int>("openedRow");
        QTest::newRow("the first row, as Tab reaches the table") << QList<int>{Qt::Key_Return} << 0;
        QTest::newRow("down twice") << QList<int>{Qt::Key_Down, Qt::Key_Down, Qt::Key_Return} << 2;
        QTest::newRow("up at the top stays, Enter of the keypad")
            << QList<int>{Qt::Key_Up, Qt::Key_Enter | Qt::KeypadModifier} << 0;
        QTest::newRow("end") << QList<int>{Qt::Key_End, Qt::Key_Return} << 29;
        QTest::newRow("end, home, down")
            << QList<int>{Qt::Key_End, Qt::Key_Home, Qt::Key_Down, Qt::Key_Return} << 1;
        QTest::newRow("sideways stays on the row")
            << QList<int>{Qt::Key_Down, Qt::Key_Right, Qt::Key_Right, Qt::Key_Return} << 1;
    }

    void theKeyboardChoosesARowAndEnterOpensIt() {
        QFETCH(QList<int>, keys);
        QFETCH(int, openedRow);
        TableFixture fixture(30);
        QSignalSpy opened(&fixture.table, &TrafficLogTable::rowOpened);
        QVERIFY(fixture.focusByTab());
        for (const int key : keys) {
            QTest::keyClick(&fixture.table, Qt::Key(key & ~Qt::KeyboardModifierMask),
                            Qt::KeyboardModifiers(key & Qt::KeyboardModifierMask));
        }
        QCOMPARE(opened.count(), 1);
        QCOMPARE(opened.first().first().toInt(), openedRow);
        // The opened row is where the keyboard stays, and where it is seen to be.
        QCOMPARE(fixture.table.currentIndex().row(), openedRow);
        QVERIFY(fixture.table.viewport()->rect().intersects(
            fixture.table.visualRect(fixture.table.currentIndex())));
    }

    void theChosenRowStaysOnItsEntryWhileTheLogGrows() {
        TableFixture fixture(30);
        QSignalSpy opened(&fixture.table, &TrafficLogTable::rowOpened);
        QVERIFY(fixture.focusByTab());
        QTest::keyClick(&fixture.table, Qt::Key_Down);
        const QString chosen = messageIdAt(fixture.model, fixture.table.currentIndex().row());

        record(fixture.log, 30, 3);
        fixture.model.refresh();
        QTest::keyClick(&fixture.table, Qt::Key_Return);
        QCOMPARE(opened.count(), 1);
        QCOMPARE(messageIdAt(fixture.model, opened.first().first().toInt()), chosen);
    }

    void tabLeavesTheTable() {
        QWidget window;
        auto* before = new QWidget(&window);
        before->setFocusPolicy(Qt::TabFocus);
        TrafficLog log;
        record(log, 0, 5);
        TrafficLogModel model(log);
        auto* table = new TrafficLogTable(&window);
        table->setModel(&model);
        auto* after = new QWidget(&window);
        after->setFocusPolicy(Qt::TabFocus);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        before->setFocus(Qt::TabFocusReason);

        QTest::keyClick(before, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), table);
        QTest::keyClick(table, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), after);
    }
};

QTEST_MAIN(TestTrafficLogTable)
#include "tst_traffic_log_table.moc"
