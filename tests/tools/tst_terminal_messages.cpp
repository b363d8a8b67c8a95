#include <QTest>
#include <nlohmann/json.hpp>

#include "terminal/outgoing_message.h"
#include "terminal/received_line.h"
#include "terminal/terminal_options.h"

using namespace orvo::terminal;

namespace {

const Identity tablet{"order_tab", "T1"};
const Stamp stamp{"ID0123456789abcd", "2024-05-01 12:00:00"};

std::vector<std::string> words(const QString& line) {
    std::vector<std::string> result;
    for (const QString& word : line.split(' ', Qt::SkipEmptyParts))
        result.push_back(word.toStdString());
    return result;
}

}  // namespace

class TerminalMessagesTest : public QObject {
    Q_OBJECT

  private slots:
    void completesMissingEnvelopeKeys_data() {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("sent");
        QTest::newRow("empty object gets all four")
            << "{}"
            << "{\"from_product_code\":\"order_tab\","
               "\"from_device_id\":\"T1\","
               "\"message_id\":\"ID0123456789abcd\","
               "\"message_dt\":\"2024-05-01 12:00:00\"}^EOM^";
        QTest::newRow("caller's text, order and spelling kept, missing keys appended")
            << " {\"order\": {\"price\": 1.50}, \"cmd\":\"place_order\"}\n"
            << " {\"order\": {\"price\": 1.50}, \"cmd\":\"place_order\","
               "\"from_product_code\":\"order_tab\",\"from_device_id\":\"T1\","
               "\"message_id\":\"ID0123456789abcd\",\"message_dt\":\"2024-05-01 12:00:00\"}\n^EOM^";
        QTest::newRow("given values win, an explicit null included")
            << "{\"from_device_id\":\"X9\",\"message_id\":null,\"from_product_code\":\"main_pos\","
               "\"message_dt\":\"d\"}"
            << "{\"from_device_id\":\"X9\",\"message_id\":null,\"from_product_code\":\"main_pos\","
               "\"message_dt\":\"d\"}^EOM^";
        QTest::newRow("non-ASCII kept unescaped")
            << "{\"message\":\"주문\",\"message_id\":\"m\",\"message_dt\":\"d\","
               "\"from_product_code\":\"p\",\"from_device_id\":\"q\"}"
            << "{\"message\":\"주문\",\"message_id\":\"m\",\"message_dt\":\"d\","
               "\"from_product_code\":\"p\",\"from_device_id\":\"q\"}^EOM^";
    }
    void completesMissingEnvelopeKeys() {
        QFETCH(QString, given);
        QFETCH(QString, sent);
        const OutgoingFrame frame = completeMessage(given.toStdString(), tablet, stamp);
        QCOMPARE(frame.error, std::string());
        QCOMPARE(QString::fromStdString(frame.frame), sent);
    }

    void refusesWhatCannotBeSent_data() {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("error");
        QTest::newRow("not JSON") << "{\"cmd\":"
                                  << "invalid JSON";
        QTest::newRow("trailing garbage") << "{} x"
                                          << "invalid JSON";
        QTest::newRow("array") << "[1]"
                               << "must be a JSON object";
        QTest::newRow("string") << "\"x\""
                                << "must be a JSON object";
        QTest::newRow("terminator inside a string") << "{\"message\":\"a^EOM^b\"}"
                                                    << "^EOM^";
    }
    void refusesWhatCannotBeSent() {
        QFETCH(QString, given);
        QFETCH(QString, error);
        const OutgoingFrame frame = completeMessage(given.toStdString(), tablet, stamp);
        QVERIFY(frame.frame.empty());
        QVERIFY2(frame.error.find(error.toStdString()) != std::string::npos, frame.error.c_str());
        QVERIFY(frame.error.find('\n') == std::string::npos);
    }

    void registersWithIdentityAndStamp() {
        QCOMPARE(registrationFrame(tablet, stamp),
                 std::string("{\"cmd\":\"register_client\",\"message_id\":\"ID0123456789abcd\","
                             "\"from_product_code\":\"order_tab\",\"from_device_id\":\"T1\","
                             "\"message_dt\":\"2024-05-01 12:00:00\"}^EOM^"));
    }

    void printsOneJsonLinePerMessage_data() {
        QTest::addColumn<QByteArray>("piece");
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("heartbeat");
        QTest::newRow("heartbeat")
            << QByteArray("{\"cmd\":\"heartbeat\"}")
            << "{\"received_at\":\"T\",\"message\":{\"cmd\":\"heartbeat\"}}" << true;
        QTest::newRow("key order kept, spaces and line breaks dropped")
            << QByteArray("\r\n{\"z\": 1,\n \"cmd\": \"place_order\", \"a\": [\"ü\"]}")
            << "{\"received_at\":\"T\",\"message\":{\"z\":1,\"cmd\":\"place_order\",\"a\":[\"ü\"]}}"
            << false;
        QTest::newRow("not JSON") << QByteArray("oops \"x\"")
                                  << "{\"received_at\":\"T\",\"unparsed\":\"oops \\\"x\\\"\"}"
                                  << false;
        QTest::newRow("invalid UTF-8 replaced, still one line")
            << QByteArray("{\"cmd\":\"\xff\"}")
            << QString::fromUtf8(
                   "{\"received_at\":\"T\",\"unparsed\":\"{\\\"cmd\\\":\\\"\uFFFD"
                   "\\\"}\"}")
            << false;
    }
    void printsOneJsonLinePerMessage() {
        QFETCH(QByteArray, piece);
        QFETCH(QString, line);
        QFETCH(bool, heartbeat);
        const ReceivedLine printed = receivedLine(piece.toStdString(), "T");
        QCOMPARE(QString::fromStdString(printed.text), line);
        QCOMPARE(printed.heartbeat, heartbeat);
    }

    void arrivalTimeHasMilliseconds() {
        const auto moment = std::chrono::system_clock::time_point(std::chrono::milliseconds(7));
        const QString text = QString::fromStdString(arrivalTime(moment));
        QVERIFY2(QRegularExpression("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.007$")
                     .match(text)
                     .hasMatch(),
                 qPrintable(text));
    }

    void readsArguments_data() {
        QTest::addColumn<QString>("arguments");
        QTest::addColumn<QString>("error");
        QTest::newRow("listen") << "--product main_pos --device P1 listen"
                                << "";
        QTest::newRow("options after the command")
            << "send {} --port 1234 --host h --product a --device b --wait 0.5"
            << "";
        QTest::newRow("raw needs no identity") << "--raw send x"
                                               << "";
        QTest::newRow("raw text after --") << "--raw send -- --x"
                                           << "";
        QTest::newRow("no command") << "--product a --device b"
                                    << "missing command";
        QTest::newRow("unknown command") << "--product a --device b talk"
                                         << "unknown command";
        QTest::newRow("unknown option") << "--product a --device b --loud listen"
                                        << "unknown option";
        QTest::newRow("no device") << "--product a listen"
                                   << "required";
        QTest::newRow("empty device") << "--product a --device '' listen"
                                      << "non-empty";
        QTest::newRow("value missing") << "listen --product"
                                       << "needs a value";
        QTest::newRow("port zero") << "--port 0 --product a --device b listen"
                                   << "--port";
        QTest::newRow("port text") << "--port 8x --product a --device b listen"
                                   << "--port";
        QTest::newRow("port too big") << "--port 70000 --product a --device b listen"
                                      << "--port";
        QTest::newRow("negative wait") << "--wait -1 --product a --device b send {}"
                                       << "--wait";
        QTest::newRow("wait with listen") << "--wait 1 --product a --device b listen"
                                          << "send only";
        QTest::newRow("raw with listen") << "--raw listen"
                                         << "send only";
        QTest::newRow("send without message") << "--product a --device b send"
                                              << "needs";
        QTest::newRow("two messages") << "--product a --device b send {} {}"
                                      << "one message";
    }
    void readsArguments() {
        QFETCH(QString, arguments);
        QFETCH(QString, error);
        std::vector<std::string> split = words(arguments);
        for (std::string& word : split) {
            if (word == "''") word.clear();
        }
        const ParsedOptions parsed = parseTerminalOptions(split);
        if (error.isEmpty()) {
            QCOMPARE(parsed.error, std::string());
        } else {
            QVERIFY2(parsed.error.find(error.toStdString()) != std::string::npos,
                     parsed.error.c_str());
        }
    }

    void keepsTheGivenValues() {
        const ParsedOptions parsed = parseTerminalOptions(
            words("send --port 1234 --host 10.0.0.5 --product a --device b --wait 0.25 "
                  "--quiet-heartbeat --raw -- --text"));
        QCOMPARE(parsed.error, std::string());
        const TerminalOptions& options = parsed.options;
        QCOMPARE(options.command, Command::send);
        QCOMPARE(options.port, 1234);
        QCOMPARE(options.host, std::string("10.0.0.5"));
        QCOMPARE(options.productCode, std::string("a"));
        QCOMPARE(options.deviceId, std::string("b"));
        QCOMPARE(options.waitSeconds, 0.25);
        QVERIFY(options.quietHeartbeat);
        QVERIFY(options.raw);
        QCOMPARE(options.message, std::string("--text"));
    }
};

QTEST_APPLESS_MAIN(TerminalMessagesTest)
#include "tst_terminal_messages.moc"
