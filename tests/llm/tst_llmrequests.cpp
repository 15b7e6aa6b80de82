#include "llm/GeminiRequest.h"
#include "llm/OpenRouterRequest.h"
#include "llm/ServerAddress.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QUrl>

namespace {
QJsonObject parsed(const ProviderRequest &request)
{
    return QJsonDocument::fromJson(request.body).object();
}

const QByteArray kImage("\x89PNG\r\n\x1a\n\x00\xff", 10);
const QString kImageBase64 = QStringLiteral("iVBORw0KGgoA/w==");
}

class TestLLMRequests : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void geminiBody()
    {
        const QList<LLMTurn> turns = {{QStringLiteral("model"), QString(), kImage, QStringLiteral("image/webp")},
                                      {QStringLiteral("user"), QStringLiteral("Ünïcode ✓")}};
        const ProviderRequest request = geminiRequest({}, {}, {}, {turns, QStringLiteral("word"), std::nullopt, {}});
        QCOMPARE(request.body,
                 QByteArray(R"({"contents":[)"
                            R"({"parts":[{"inlineData":{"data":")" + kImageBase64.toLatin1() + R"(","mimeType":"image/webp"}}],"role":"model"},)"
                            R"({"parts":[{"text":")" + QStringLiteral("Ünïcode ✓").toUtf8() + R"("}],"role":"user"},)"
                            R"({"parts":[{"text":"word"}],"role":"user"}],)"
                            R"("generationConfig":{"maxOutputTokens":8192,"temperature":0.9}})"));
    }

    // The new message's parts: image first when attached, then its text.
    void newMessageParts_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("withImage");
        QTest::addColumn<QString>("text");
        QTest::newRow("one word, no image") << "hello" << false << "hello";
        QTest::newRow("empty with image") << "" << true << "Describe this image.";
        QTest::newRow("one space with image") << " " << true << " ";
        QTest::newRow("empty without image") << "" << false << "";
    }

    void newMessageParts()
    {
        QFETCH(QString, message);
        QFETCH(bool, withImage);
        QFETCH(QString, text);
        const std::optional<QByteArray> image = withImage ? std::optional(kImage) : std::nullopt;
        const QList<LLMTurn> turns = {{QStringLiteral("user"), QString(), kImage}};

        const QJsonArray contents =
            parsed(geminiRequest({}, {}, {}, {turns, message, image, QStringLiteral("image/jpeg")})).value("contents").toArray();
        QCOMPARE(contents.size(), 2);
        QCOMPARE(contents[0].toObject().value("parts").toArray().size(), 1);
        const QJsonArray parts = contents[1].toObject().value("parts").toArray();
        QCOMPARE(parts.size(), withImage ? 2 : 1);
        QCOMPARE(parts.last().toObject(), QJsonObject({{"text", text}}));
        if (withImage) {
            QCOMPARE(parts.first().toObject(),
                     QJsonObject({{"inlineData", QJsonObject{{"mimeType", "image/jpeg"}, {"data", kImageBase64}}}}));
        }

        const QJsonArray messages =
            parsed(openRouterRequest({}, {}, {}, {turns, message, image, QStringLiteral("image/jpeg")})).value("messages").toArray();
        QCOMPARE(messages.size(), 2);
        const QJsonArray content = messages[1].toObject().value("content").toArray();
        QCOMPARE(content.size(), withImage ? 2 : 1);
        QCOMPARE(content.last().toObject(), QJsonObject({{"type", "text"}, {"text", text}}));
        if (withImage) {
            QCOMPARE(content.first().toObject(),
                     QJsonObject({{"type", "image_url"},
                                  {"image_url", QJsonObject{{"url", "data:image/jpeg;base64," + kImageBase64}}}}));
        }
    }

    // Gemini refuses an empty text part; an empty answer in the history must
    // not make every later prompt of the conversation fail.
    void geminiEmptyTurns()
    {
        const QList<LLMTurn> turns = {{QStringLiteral("user"), QStringLiteral("q")},
                                      {QStringLiteral("model"), QString()},
                                      {QStringLiteral("user"), QStringLiteral("again")},
                                      {QStringLiteral("model"), QString(), kImage}};
        const QJsonArray contents =
            parsed(geminiRequest({}, {}, {}, {turns, QStringLiteral("next"), std::nullopt, {}})).value("contents").toArray();
        QCOMPARE(contents.size(), 5);
        for (const QJsonValue &content : contents) {
            const QJsonArray parts = content.toObject().value("parts").toArray();
            QVERIFY(!parts.isEmpty());
            for (const QJsonValue &part : parts)
                QVERIFY(!part.toObject().contains("text") || !part.toObject().value("text").toString().isEmpty());
        }
        QCOMPARE(contents[1].toObject().value("role").toString(), QStringLiteral("model"));
        QCOMPARE(contents[3].toObject().value("parts").toArray().size(), 1);
    }

    void openRouterBody()
    {
        const QList<LLMTurn> turns = {{QStringLiteral("user"), QStringLiteral("q")},
                                      {QStringLiteral("model"), QStringLiteral("a")},
                                      {QStringLiteral("assistant"), QStringLiteral("odd")}};
        const ProviderRequest request =
            openRouterRequest({}, {}, QStringLiteral("openai/o3-mini"), {turns, QStringLiteral("next"), std::nullopt, {}});
        QCOMPARE(request.body,
                 QByteArray(R"({"messages":[)"
                            R"({"content":[{"text":"q","type":"text"}],"role":"user"},)"
                            R"({"content":[{"text":"a","type":"text"}],"role":"assistant"},)"
                            R"({"content":[{"text":"odd","type":"text"}],"role":"user"},)"
                            R"({"content":[{"text":"next","type":"text"}],"role":"user"}],)"
                            R"("model":"openai/o3-mini","reasoning":{"exclude":false},"stream":true,)"
                            R"("stream_options":{"include_usage":true}})"));
    }

    // Thoughts are asked only of models that think: others refuse the request.
    void geminiAsksThinkingModelsForThoughts_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<bool>("asked");
        QTest::newRow("3 Flash") << "gemini-3-flash-preview" << true;
        QTest::newRow("2.5 Pro") << "gemini-2.5-pro" << true;
        QTest::newRow("2.5 Flash Lite") << "gemini-2.5-flash-lite" << false;
        QTest::newRow("2.0 Flash") << "gemini-2.0-flash" << false;
        QTest::newRow("1.5 Pro") << "gemini-1.5-pro" << false;
    }

    void geminiAsksThinkingModelsForThoughts()
    {
        QFETCH(QString, model);
        QFETCH(bool, asked);
        const QJsonObject generation =
            parsed(geminiRequest({}, {}, model, {{}, QStringLiteral("q"), std::nullopt, {}})).value("generationConfig").toObject();
        const QJsonObject thoughts{{"includeThoughts", true}};
        QCOMPARE(generation.value("thinkingConfig").toObject(), asked ? thoughts : QJsonObject());
    }

    // What the user reads about a server address: never its password, and a
    // word when a secret would cross the network in the clear.
    void serverAddresses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("sendsKey");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("warning"); // the host it names; empty: none
        QTest::newRow("password on this machine") << "http://alice:secret@127.0.0.1:1/v1" << false
                                                  << "http://alice:***@127.0.0.1:1/v1" << "";
        QTest::newRow("encoded password elsewhere") << "http://bob:p%40ss@gpu.lan:8080/v1" << false
                                                    << "http://bob:***@gpu.lan:8080/v1" << "gpu.lan";
        QTest::newRow("key over http elsewhere") << "http://192.168.1.20:11434/v1" << true
                                                 << "http://192.168.1.20:11434/v1" << "192.168.1.20";
        QTest::newRow("key to localhost") << "http://localhost:11434/v1" << true << "http://localhost:11434/v1" << "";
        QTest::newRow("key to IPv6 loopback") << "http://[::1]:8080/v1" << true << "http://[::1]:8080/v1" << "";
        QTest::newRow("nothing secret over http") << "http://gpu.lan/v1" << false << "http://gpu.lan/v1" << "";
        QTest::newRow("key and password over https")
            << "https://alice:secret@gpu.lan/v1" << true << "https://alice:***@gpu.lan/v1" << "";
    }

    void serverAddresses()
    {
        QFETCH(QString, address);
        QFETCH(bool, sendsKey);
        QFETCH(QString, shown);
        QFETCH(QString, warning);
        QCOMPARE(ServerAddress::shown(address), shown);
        const QString said = ServerAddress::plainHttpWarning(address, sendsKey);
        QCOMPARE(said.isEmpty(), warning.isEmpty());
        QVERIFY2(said.contains(warning), qPrintable(said));
        // Qt's own error texts write the address back decoded.
        const QUrl url(address);
        const QString error = QStringLiteral("Error transferring %1 - server replied").arg(url.toString());
        if (!url.password().isEmpty())
            QVERIFY(!ServerAddress::masked(error, address).contains(url.password(QUrl::FullyEncoded)));
    }
};

QTEST_GUILESS_MAIN(TestLLMRequests)
#include "tst_llmrequests.moc"
