#include <QtTest>
#include <memory>
#include <string>
#include <vector>

#include "net/output_queue.h"

using orvo::OutputMemory;
using orvo::OutputQueue;
using orvo::SharedBytes;

namespace {

std::string unsent(const OutputQueue& queue) {
    std::string_view pieces[64];
    std::string text;
    const std::size_t count = queue.gather(pieces, 64);
    for (std::size_t i = 0; i < count; ++i) text.append(pieces[i]);
    return text;
}

}  // namespace

// A connection's output as its socket sees it: small writes in a row leave as one piece, a
// shared frame is held once however many queues wait for it, and what the socket took in part
// is resumed where it stopped.
class OutputQueueTest : public QObject {
    Q_OBJECT

  private slots:
    void smallWritesInARowLeaveAsOnePiece() {
        OutputMemory memory;
        OutputQueue queue(memory);
        queue.pushCopy("a^EOM^");
        queue.pushCopy("b^EOM^");
        std::string_view pieces[4];
        QCOMPARE(queue.gather(pieces, 4), std::size_t{1});
        QCOMPARE(pieces[0], std::string_view("a^EOM^b^EOM^"));
        QCOMPARE(memory.bytes(), std::size_t{12});
    }

    void aSharedFrameIsHeldOnce() {
        OutputMemory memory;
        const SharedBytes frame = std::make_shared<const std::string>(1000, 'x');
        auto first = std::make_unique<OutputQueue>(memory);
        OutputQueue second(memory);
        first->pushCopy("own");
        first->push(frame);
        second.push(frame);
        QCOMPARE(memory.bytes(), std::size_t{1003});
        QCOMPARE(first->bytes(), std::size_t{1003});
        QCOMPARE(second.bytes(), std::size_t{1000});
        first.reset();
        QCOMPARE(memory.bytes(), std::size_t{1000});
        second.consume(1000);
        QVERIFY(second.empty());
        QCOMPARE(memory.bytes(), std::size_t{0});
    }

    void partlyTakenOutputResumesWhereItStopped() {
        OutputMemory memory;
        OutputQueue queue(memory);
        const SharedBytes frame = std::make_shared<const std::string>("shared^EOM^");
        queue.pushCopy("own^EOM^");
        queue.push(frame);
        queue.pushCopy("tail^EOM^");
        queue.consume(5);
        QCOMPARE(unsent(queue), std::string("OM^shared^EOM^tail^EOM^"));
        queue.consume(10);
        QCOMPARE(unsent(queue), std::string("EOM^tail^EOM^"));
        QCOMPARE(queue.bytes(), std::size_t{13});
        // The shared frame is held whole until its last byte has left.
        QCOMPARE(memory.bytes(), std::size_t{20});
        queue.consume(4);
        QCOMPARE(memory.bytes(), std::size_t{9});
        queue.clear();
        QCOMPARE(memory.bytes(), std::size_t{0});
    }

    void aQueueThatNeverEmptiesKeepsNoSentChunks() {
        OutputMemory memory;
        OutputQueue queue(memory);
        const SharedBytes frame = std::make_shared<const std::string>(100, 'f');
        for (int i = 0; i < 10000; ++i) {
            queue.push(frame);
            queue.consume(i == 0 ? 0 : 100);
        }
        QCOMPARE(queue.bytes(), std::size_t{100});
        QCOMPARE(unsent(queue), std::string(100, 'f'));
    }
};

QTEST_MAIN(OutputQueueTest)
#include "tst_output_queue.moc"
