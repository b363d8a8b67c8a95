// The writer thread sleeps while nothing is queued and is woken by the pushes: no line may be
// lost or doubled however the pushes of several threads fall between its sleeps and writes.
#include <QtTest>
#include <cstdio>
#include <thread>
#include <vector>

#include "log/log_writer.h"

using namespace orvo;

class LogWriterTest : public QObject {
    Q_OBJECT

  private slots:
    void everyPushedLineArrivesOnceInItsThreadsOrder() {
        constexpr int kThreads = 4;
        constexpr int kLines = 2000;
        std::FILE* file = std::tmpfile();
        {
            LogWriter writer(file, LogWriter::Mode::background);
            std::vector<std::thread> pushers;
            for (int thread = 0; thread < kThreads; ++thread) {
                pushers.emplace_back([&writer, thread] {
                    for (int line = 0; line < kLines; ++line) {
                        writer.push(std::to_string(thread) + " " + std::to_string(line) + "\n");
                        // Now and then long enough for the writer to fall asleep again.
                        if (line % 97 == 0)
                            std::this_thread::sleep_for(std::chrono::milliseconds(2));
                    }
                });
            }
            for (std::thread& pusher : pushers) pusher.join();
        }
        std::rewind(file);
        QByteArray text;
        char chunk[65536];
        std::size_t got = 0;
        while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
            text.append(chunk, qsizetype(got));
        std::fclose(file);

        std::vector<int> next(kThreads, 0);
        for (const QByteArray& line : text.split('\n')) {
            if (line.isEmpty()) continue;
            const QList<QByteArray> parts = line.split(' ');
            QCOMPARE(parts.size(), 2);
            const int thread = parts[0].toInt();
            QCOMPARE(parts[1].toInt(), next[std::size_t(thread)]);
            ++next[std::size_t(thread)];
        }
        for (int thread = 0; thread < kThreads; ++thread)
            QCOMPARE(next[std::size_t(thread)], kLines);
    }
};

QTEST_GUILESS_MAIN(LogWriterTest)
#include "tst_log_writer.moc"
