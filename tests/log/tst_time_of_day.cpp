/*
 * Checks the text TimeOfDayStamp makes of a time against the text Qt makes of the same time.
 * Chosen times go through at() and latest(), a whole row of them through one stamp, so that
 * whatever it keeps from one reading meets the next. The running clock cannot be read twice alike,
 * so now() and timeOfDay() must fall between a Qt reading taken before and one taken after.
 */
#include <QtTest>
#include <string_view>

#include "log/time_of_day.h"

// The stamp of the diagnostic lines, worked out once a second, says what the clock says, read
// the way the lines were always stamped (QTime's text of the local time).
class TimeOfDayTest : public QObject {
    Q_OBJECT

    static QString clockText(qint64 msecsSinceEpoch) {
        return QDateTime::fromMSecsSinceEpoch(msecsSinceEpoch)
            .time()
            .toString(QStringLiteral("HH:mm:ss.zzz "));
    }

    static QString text(std::string_view stamp) {
        return QString::fromLatin1(stamp.data(), qsizetype(stamp.size()));
    }

    // "2026-01-15T12:00:00.998" local time, or UTC with a "Z".
    static qint64 msecsOf(const QString& time) {
        return QDateTime::fromString(time, Qt::ISODateWithMs).toMSecsSinceEpoch();
    }

  private slots:
    // Qt Test runs this before the test functions and their data, so the first conversion to local
    // time already finds the zone.
    void initTestCase() {
        // A zone with summer time, so that the clock's jumps are among the cases.
        qputenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
    }

    void agreesWithTheClockAcrossBoundaries_data() {
        QTest::addColumn<QStringList>("readings");  // in this order, by one stamp
        QTest::newRow("within a second") << QStringList{
            "2026-01-15T12:00:00.000", "2026-01-15T12:00:00.507", "2026-01-15T12:00:00.999"};
        QTest::newRow("into the next second")
            << QStringList{"2026-01-15T12:00:00.998", "2026-01-15T12:00:00.999",
                           "2026-01-15T12:00:01.000", "2026-01-15T12:00:01.001"};
        QTest::newRow("into the next hour")
            << QStringList{"2026-01-15T12:59:59.999", "2026-01-15T13:00:00.000"};
        QTest::newRow("past midnight")
            << QStringList{"2026-01-15T23:59:59.999", "2026-01-16T00:00:00.000"};
        QTest::newRow("the clock steps back and on")
            << QStringList{"2026-01-15T12:00:05.500", "2026-01-15T12:00:04.900",
                           "2026-01-15T12:00:05.100", "2026-01-15T12:00:04.999"};
        QTest::newRow("a day later, in the same second of the minute")
            << QStringList{"2026-01-15T12:00:00.100", "2026-01-16T12:00:00.200"};
        // An hour is skipped: 00:59:59.999Z is 01:59:59.999 on the local clock, and 01:00:00.000Z
        // is 03:00:00.000.
        QTest::newRow("summer time begins") << QStringList{
            "2026-03-29T00:59:59.999Z", "2026-03-29T01:00:00.000Z", "2026-03-29T01:00:00.001Z"};
        // Local 02:59:59.999 is followed one millisecond later by 02:00:00.000. The third reading
        // repeats the first, so the summer offset has to come back too.
        QTest::newRow("summer time ends: the hour comes twice") << QStringList{
            "2026-10-25T00:59:59.999Z", "2026-10-25T01:00:00.000Z", "2026-10-25T00:59:59.999Z"};
        // These are -1 and 0 milliseconds. Division that rounds towards zero puts both in second
        // 0, but the first belongs to second -1, with 999 milliseconds.
        QTest::newRow("before 1970")
            << QStringList{"1969-12-31T23:59:59.999Z", "1970-01-01T00:00:00.000Z"};
    }

    void agreesWithTheClockAcrossBoundaries() {
        QFETCH(QStringList, readings);
        orvo::TimeOfDayStamp stamp;
        for (const QString& reading : readings) {
            const qint64 msecs = msecsOf(reading);
            QCOMPARE(text(stamp.at(msecs)), clockText(msecs));
            QCOMPARE(text(stamp.latest()), clockText(msecs));
        }
    }

    void followsTheRunningClockIntoTheNextSecond() {
        const QString format = QStringLiteral("HH:mm:ss.zzz ");
        orvo::TimeOfDayStamp stamp;
        QString firstSecond;
        QString stamped;
        do {
            const QString before = QTime::currentTime().toString(format);
            stamped = text(stamp.now());
            const QString after = QTime::currentTime().toString(format);
            if (before > after) continue;  // midnight came in between
            // With zero-padded fields, text order is time order within a day.
            QVERIFY2(before <= stamped && stamped <= after,
                     qPrintable(before + "<=" + stamped + "<=" + after));
            // The first eight characters are HH:mm:ss. The loop runs until they change, so one
            // stamp is read on both sides of a second's start.
            if (firstSecond.isEmpty()) firstSecond = stamped.left(8);
            QTest::qSleep(1);
        } while (stamped.left(8) == firstSecond);
    }

    void freshStampsMatchTheClockToo() {
        const QString before = QTime::currentTime().toString(QStringLiteral("HH:mm:ss.zzz "));
        const QString stamped = QString::fromStdString(orvo::timeOfDay());
        const QString after = QTime::currentTime().toString(QStringLiteral("HH:mm:ss.zzz "));
        QVERIFY2((before <= stamped && stamped <= after) || before > after,
                 qPrintable(before + "<=" + stamped + "<=" + after));
    }
};

QTEST_APPLESS_MAIN(TimeOfDayTest)
#include "tst_time_of_day.moc"
