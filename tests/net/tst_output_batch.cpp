#include <QTest>
#include <string>
#include <utility>
#include <vector>

#include "net/output_batch.h"

using Writes = std::vector<std::pair<orvo::ConnectionId, std::string>>;

namespace {

Writes flushed(orvo::OutputBatch& batch) {
    Writes writes;
    batch.flush([&](orvo::ConnectionId connection, std::string_view bytes) {
        writes.emplace_back(connection, std::string(bytes));
    });
    return writes;
}

}  // namespace

// The output of one event leaves as one write per connection, in the order it was written.
class OutputBatchTest : public QObject {
    Q_OBJECT

  private slots:
    void gathersEachConnectionsFramesInOrder() {
        orvo::OutputBatch batch;
        batch.add(7, "a1");
        batch.add(3, "b1");
        batch.add(7, "a2");
        batch.add(3, "b2");
        batch.add(7, "a3");
        QCOMPARE(flushed(batch), (Writes{{7, "a1a2a3"}, {3, "b1b2"}}));
        QVERIFY(flushed(batch).empty());
        batch.add(3, "next");
        QCOMPARE(flushed(batch), (Writes{{3, "next"}}));
    }

    void takesOrDropsOneConnection() {
        orvo::OutputBatch batch;
        batch.add(1, "x");
        batch.add(2, "y");
        batch.add(3, "z");
        QCOMPARE(batch.take(2), std::string_view("y"));
        QCOMPARE(batch.take(2), std::string_view());
        batch.drop(3);
        // A connection may be written to again after its output was taken.
        batch.add(2, "w");
        QCOMPARE(flushed(batch), (Writes{{1, "x"}, {2, "w"}}));
    }

    void manyConnectionsAfterAQuietEvent() {
        orvo::OutputBatch batch;
        for (orvo::ConnectionId connection = 0; connection < 10'000; ++connection)
            batch.add(connection, "{\"cmd\":\"heartbeat\"}^EOM^");
        QCOMPARE(flushed(batch).size(), 10'000u);
        batch.add(5, "one");
        QCOMPARE(flushed(batch), (Writes{{5, "one"}}));
    }
};

QTEST_APPLESS_MAIN(OutputBatchTest)
#include "tst_output_batch.moc"
