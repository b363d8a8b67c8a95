// The technician's events as journal entries: each kind's MESSAGE_ID stays what the README and
// the store's alerts name, its PRIORITY follows its level, and the event's fields follow.
#include <QtTest>

#include "platform/journal_entry.h"

using namespace orvo;

// Both tests compare whole NAME=value strings in the order journalEntry() returns them, so a
// renamed, added or moved field fails as surely as a wrong value. The table fixes the four leading
// fields for each kind; the other test covers what an event adds after them.
class JournalEntryTest : public QObject {
    Q_OBJECT

    static QStringList entryOf(const TechnicianEvent& event) {
        QStringList fields;
        // The order is kept as returned, because the tests compare by position. The strings are
        // read as UTF-8, which the Korean message needs.
        for (const std::string& field : journalEntry(event))
            fields << QString::fromStdString(field);
        return fields;
    }

  private slots:
    // Kinds are given as plain numbers rather than enumerator names, so renumbering the enum fails
    // here as well. The IDs are spelled out because anything that filters the journal by
    // MESSAGE_ID depends on these exact values.
    void idAndPriorityOfEachKind_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("messageId");
        QTest::addColumn<QString>("priority");
        // Priorities are syslog levels, where a lower number is more severe: 3 is error, 4
        // warning, 5 notice and 6 informational.
        QTest::newRow("started") << 1 << "48bfecf1f3904482bd775fb62e463303"
                                 << "5";
        QTest::newRow("stopped") << 2 << "d59b5a5c306049028f2809e6bc036aa0"
                                 << "5";
        QTest::newRow("port unavailable") << 3 << "67fd47b1208540c8a6164d293c61740e"
                                          << "3";
        QTest::newRow("main POS gone") << 4 << "4612889e61b6423b88bbb9f0383f2b95"
                                       << "4";
        QTest::newRow("main POS back") << 5 << "cd1f783b6f674ec7a7eb250534299490"
                                       << "5";
        QTest::newRow("accepting paused") << 6 << "2c56a784e7e442e18fe6c44a19288a5d"
                                          << "4";
        QTest::newRow("accepting resumed") << 7 << "474c92ce0dad4e0cb03e7ad9f0fe6807"
                                           << "6";
        QTest::newRow("terminal cut off") << 8 << "9a116018c53b45eea48bf820583b2e66"
                                          << "4";
        QTest::newRow("list unusable") << 9 << "4c44697c893f4b838bab9c6963b9bd9e"
                                       << "3";
        QTest::newRow("lines lost") << 10 << "e33f80ac56074f2cbc54db0336c6cd68"
                                    << "4";
    }

    void idAndPriorityOfEachKind() {
        QFETCH(int, kind);
        QFETCH(QString, messageId);
        QFETCH(QString, priority);
        // An event without fields of its own must give exactly four strings. Comparing the full
        // list also shows that nothing is added for missing fields.
        const QStringList entry = entryOf({TechnicianEventKind(kind), "line", {}});
        QCOMPARE(entry, (QStringList{"MESSAGE=line", "MESSAGE_ID=" + messageId,
                                     "PRIORITY=" + priority, "SYSLOG_IDENTIFIER=orvo-server"}));
    }

    void theEventsFieldsFollow() {
        TechnicianEvent event{TechnicianEventKind::terminalCutOff,
                              "메시지가 너무 큼 - 연결 종료: 10.0.0.5:50001 (order_tab T1)",
                              {}};
        // The result of the chain is dropped and event itself is used below, so with() has to
        // change the event in place, not just return an extended copy.
        event.with(event_field::terminalAddress, "10.0.0.5")
            .with(event_field::productCode, "order_tab")
            .with(event_field::deviceId, "T1");
        // mid(4) skips MESSAGE, MESSAGE_ID, PRIORITY and SYSLOG_IDENTIFIER. What remains must be
        // the event's own fields in the order they were added with with().
        QCOMPARE(entryOf(event).mid(4), (QStringList{"TERMINAL_ADDRESS=10.0.0.5",
                                                     "PRODUCT_CODE=order_tab", "DEVICE_ID=T1"}));
    }
};

// Building an entry needs neither an application object nor an event loop, so none is created.
QTEST_APPLESS_MAIN(JournalEntryTest)
#include "tst_journal_entry.moc"
