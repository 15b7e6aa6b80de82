// SPDX-License-Identifier: GPL-3.0-or-later
#include "StreamOutcome.h"
#include "llm/GeminiRequest.h"
#include "llm/LLMClient.h"
#include "llm/LocalRequest.h"
#include "llm/ProviderTable.h"
#include "llm/OpenRouterRequest.h"
#include "support/LoopbackServer.h"
#include "support/ProviderEvents.h"

#include <QNetworkProxy>
#include <QTest>

#include <memory>

using Framing = ScriptedResponse::Framing;
using Ending = ScriptedResponse::Ending;

namespace {
const QByteArray kGeminiAnswer =
    "data: {\"candidates\":[{\"content\":{\"parts\":[{\"text\":\"Gr\xc3\xbc\xc3\x9f \"}],\"role\":\"model\"}}]}\r\n\r\n"
    "data: {\"candidates\":[{\"content\":{\"parts\":[{\"text\":\"\xf0\x9f\x8e\x89 "
    "\xe2\x9c\x93\"}],\"role\":\"model\"}}]}\r\n\r\n"
    "data: "
    "{\"candidates\":[{\"content\":{\"parts\":[{\"text\":\"!\"}],\"role\":\"model\"},\"finishReason\":\"STOP\"}]}";
const QStringList kGeminiFragments = {QStringLiteral("Grüß "), QStringLiteral("🎉 ✓"), QStringLiteral("!")};

const QByteArray kOpenRouterAnswer =
    ": OPENROUTER PROCESSING\n\n"
    "data: {\"choices\":[{\"delta\":{\"role\":\"assistant\",\"content\":\"\"}}]}\n\n"
    ": OPENROUTER PROCESSING\n\n"
    "data: {\"choices\":[{\"delta\":{\"content\":\"Caf\xc3\xa9\"}}]}\n\n"
    "data: {\"choices\":[{\"delta\":{\"content\":\" \xe2\x82\xac\"},\"finish_reason\":\"stop\"}]}\n\n"
    "data: [DONE]\n\n";
const QStringList kOpenRouterFragments = {QString(), QStringLiteral("Café"), QStringLiteral(" €")};

} // namespace

class TestLLMClient : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<LoopbackServer> m_server;

    QString localAddress() const { return m_server->baseUrl() + QStringLiteral("/v1"); }

    std::optional<LLMClient::ModelList> localModels(const QString &key = {})
    {
        std::optional<LLMClient::ModelList> result;
        LLMClient::fetchModels(LLMProvider::Local, QStringLiteral("http://ignored.invalid/v1"), key, this,
                               [&](const LLMClient::ModelList &list) { result = list; });
        [&] { QTRY_VERIFY_WITH_TIMEOUT(result, 20000); }();
        return result;
    }

    LLMStream *ask(LLMProvider provider, const QString &key = QStringLiteral("KEY"),
                   const QString &model = QStringLiteral("m-1"))
    {
        return LLMClient(provider, key, model).stream({}, QStringLiteral("Hi"), std::nullopt, {}, this);
    }

    // Asks once, the server answering as scripted, and collects what the stream did.
    StreamOutcome answerTo(const ScriptedResponse &response, LLMProvider provider,
                           const QString &key = QStringLiteral("KEY"))
    {
        m_server->enqueue(response);
        return StreamOutcome::collect(ask(provider, key));
    }

private Q_SLOTS:
    void init()
    {
        m_server = std::make_unique<LoopbackServer>();
        QVERIFY(m_server->isListening());
        qputenv("TARNWICK_GEMINI_BASE_URL", m_server->baseUrl().toUtf8());
        qputenv("TARNWICK_OPENROUTER_BASE_URL", (m_server->baseUrl() + QStringLiteral("/")).toUtf8());
        qputenv("TARNWICK_LOCAL_BASE_URL", localAddress().toUtf8());
        LLMClient::setIdleTimeout(std::chrono::seconds(20));
        LLMClient::setFirstByteTimeout(std::chrono::seconds(20));
    }

    void geminiRequestOnTheWire()
    {
        m_server->enqueue(ScriptedResponse::withBody(200, kGeminiAnswer));
        const QList<LLMTurn> turns = {{QStringLiteral("user"), QStringLiteral("a")},
                                      {QStringLiteral("model"), QStringLiteral("b")}};
        LLMClient client(LLMProvider::Gemini, QStringLiteral("k+/-1"), QStringLiteral("gemini-3-flash-preview"));
        const StreamOutcome outcome =
            StreamOutcome::collect(client.stream(turns, QStringLiteral("c"), QByteArray("\x89PNG"), {}, this));
        QCOMPARE(outcome.fragments, kGeminiFragments);
        QCOMPARE(outcome.finishedCount, 1);

        QCOMPARE(m_server->requests().size(), 1);
        const RecordedRequest &request = m_server->requests().first();
        QCOMPARE(request.method, "POST");
        QCOMPARE(request.path, "/v1beta/models/gemini-3-flash-preview:streamGenerateContent");
        QCOMPARE(request.query, "alt=sse&key=k+/-1");
        QCOMPARE(request.header("Content-Type"), "application/json");
        QVERIFY(request.header("Authorization").isEmpty());
        QVERIFY(request.header("x-goog-api-key").isEmpty());
        const LLMPrompt prompt{turns, QStringLiteral("c"), QByteArray("\x89PNG"), {}};
        QCOMPARE(request.body, geminiRequest({}, {}, QStringLiteral("gemini-3-flash-preview"), prompt).body);
    }

    void openRouterRequestOnTheWire()
    {
        m_server->enqueue(ScriptedResponse::withBody(200, kOpenRouterAnswer));
        const StreamOutcome outcome = StreamOutcome::collect(
            ask(LLMProvider::OpenRouter, QStringLiteral(" sk-or"), QStringLiteral("openai/o3-mini")));
        QCOMPARE(outcome.fragments, kOpenRouterFragments);
        QCOMPARE(outcome.finishedCount, 1);

        const RecordedRequest &request = m_server->requests().first();
        QCOMPARE(request.path, "/api/v1/chat/completions");
        QVERIFY(request.query.isEmpty());
        QStringList ours;
        for (const auto &[name, value] : request.headers) {
            if (name == "Content-Type" || name == "Authorization" || name == "HTTP-Referer")
                ours << QString::fromLatin1(name + "=" + value);
        }
        QCOMPARE(
            ours,
            QStringList({"Content-Type=application/json", "Authorization=Bearer  sk-or", "HTTP-Referer=Tarnwick"}));
        QVERIFY(request.header("X-Title").isEmpty());
        const LLMPrompt prompt{{}, QStringLiteral("Hi"), std::nullopt, {}};
        QCOMPARE(request.body, openRouterRequest({}, {}, QStringLiteral("openai/o3-mini"), prompt).body);
    }

    // However the network cuts the body, the fragments are the same.
    void deliveryDoesNotChangeFragments_data()
    {
        QTest::addColumn<bool>("gemini");
        QTest::addColumn<int>("chunkSize");
        QTest::addColumn<int>("framing");
        const QList<QPair<const char *, Framing>> framings = {{"chunked", Framing::Chunked},
                                                              {"content length", Framing::ContentLength},
                                                              {"closed by server", Framing::CloseDelimited}};
        for (const auto &[framingName, framing] : framings) {
            for (bool gemini : {true, false}) {
                const char *provider = gemini ? "Gemini" : "OpenRouter";
                QTest::addRow("%s, whole, %s", provider, framingName) << gemini << 0 << int(framing);
                QTest::addRow("%s, one byte at a time, %s", provider, framingName) << gemini << 1 << int(framing);
                QTest::addRow("%s, seven bytes at a time, %s", provider, framingName) << gemini << 7 << int(framing);
            }
        }
    }

    void deliveryDoesNotChangeFragments()
    {
        QFETCH(bool, gemini);
        QFETCH(int, chunkSize);
        QFETCH(int, framing);
        ScriptedResponse response =
            ScriptedResponse::withBody(200, gemini ? kGeminiAnswer : kOpenRouterAnswer, chunkSize, chunkSize ? 1 : 0);
        response.framing = Framing(framing);
        const StreamOutcome outcome = answerTo(response, gemini ? LLMProvider::Gemini : LLMProvider::OpenRouter);
        QCOMPARE(outcome.fragments, gemini ? kGeminiFragments : kOpenRouterFragments);
        QCOMPARE(outcome.finishedCount, 1);
        QCOMPARE(outcome.failedCount, 0);
    }

    // Reading is bounded to a little at a time; an answer many times that
    // size, sent in one go, still arrives whole and in order.
    void longAnswerArrivesWhole_data()
    {
        QTest::addColumn<int>("framing");
        QTest::newRow("chunked") << int(Framing::Chunked);
        QTest::newRow("content length") << int(Framing::ContentLength);
        QTest::newRow("closed by server") << int(Framing::CloseDelimited);
    }

    void longAnswerArrivesWhole()
    {
        QFETCH(int, framing);
        QByteArray body;
        QString expected;
        for (int i = 0; body.size() < 6 * 1024 * 1024; ++i) {
            const QByteArray word = "w" + QByteArray::number(i) + " \xc3\xa9 ";
            body += "data: {\"choices\":[{\"delta\":{\"content\":\"" + word + "\"}}]}\n\n";
            expected += QString::fromUtf8(word);
        }
        body += "data: {\"choices\":[{\"delta\":{},\"finish_reason\":\"stop\"}]}\n\ndata: [DONE]\n\n";
        ScriptedResponse response = ScriptedResponse::withBody(200, body);
        response.framing = Framing(framing);
        m_server->enqueue(response);
        const StreamOutcome outcome = StreamOutcome::collect(ask(LLMProvider::OpenRouter), 60000);
        QCOMPARE(outcome.failedCount, 0);
        QCOMPARE(outcome.finishedCount, 1);
        QVERIFY(outcome.fragments.join(QString()) == expected);
    }

    void failedStatuses_data()
    {
        QTest::addColumn<bool>("gemini");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("description");

        const QString invalidKey = QStringLiteral("Invalid API key. Please check your key in Settings.");
        QTest::newRow("401 without body") << false << "k" << 401 << QByteArray() << invalidKey;
        QTest::newRow("401 with a message keeps the fixed text")
            << false << "k" << 401 << QByteArray(R"({"error":{"message":"No auth credentials found","code":401}})")
            << invalidKey;
        QTest::newRow("wrong Gemini key answers 400")
            << true << "bad" << 400
            << QByteArray(
                   R"({"error":{"code":400,"message":"API key not valid. Please pass a valid API key.",)"
                   R"("status":"INVALID_ARGUMENT","details":[{"@type":"type.googleapis.com/google.rpc.ErrorInfo",)"
                   R"("reason":"API_KEY_INVALID","domain":"googleapis.com"}]}})")
            << invalidKey;
        QTest::newRow("empty Gemini key answers 403")
            << true << "" << 403
            << QByteArray(R"([{"error":{"code":403,"message":"Method does not allow unregistered callers.",)"
                          R"("status":"PERMISSION_DENIED"}}])")
            << invalidKey;
        QTest::newRow("403 with a key is not a key problem")
            << true << "k" << 403 << QByteArray(R"({"error":{"code":403,"message":"Region not supported."}})")
            << "API error (HTTP 403). Please try again.\nRegion not supported.";
        QTest::newRow("429 adds the provider's message")
            << false << "k" << 429 << QByteArray(R"({"error":{"message":"Slow down","code":429}})")
            << "Rate limit exceeded. Please wait a moment.\nSlow down";
        QTest::newRow("500 with a body that is not JSON")
            << true << "k" << 500 << QByteArray("<html>oops</html>") << "API error (HTTP 500). Please try again.";
        QTest::newRow("201 is not 200") << true << "k" << 201 << kGeminiAnswer
                                        << "API error (HTTP 201). Please try again.";
        QTest::newRow("502 with an endless body")
            << true << "k" << 502 << QByteArray(300 * 1024, 'x') << "API error (HTTP 502). Please try again.";
    }

    void failedStatuses()
    {
        QFETCH(bool, gemini);
        QFETCH(QString, key);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, description);
        ScriptedResponse response = ScriptedResponse::withBody(status, body, 16 * 1024, 0, "application/json");
        // A status that only explains itself must not keep the user waiting.
        if (body.size() > 64 * 1024)
            response.ending = Ending::Stall;
        const StreamOutcome outcome = answerTo(response, gemini ? LLMProvider::Gemini : LLMProvider::OpenRouter, key);
        QVERIFY(outcome.fragments.isEmpty());
        QCOMPARE(outcome.failedCount, 1);
        QCOMPARE(outcome.error->kind(), LLMError::Kind::Http);
        QCOMPARE(outcome.error->status(), status);
        QCOMPARE(outcome.error->errorDescription(), description);
    }

    void silenceIsAnIdleTimeoutNotATotalLimit()
    {
        LLMClient::setIdleTimeout(std::chrono::milliseconds(1500));
        ScriptedResponse slow;
        slow.headers = {{"Content-Type", "text/event-stream"}};
        for (int i = 0; i < 8; ++i)
            slow.writes.append({geminiEvent(QByteArray::number(i)), 300});
        slow.writes.append({geminiFinish(), 0});
        const StreamOutcome steady = answerTo(slow, LLMProvider::Gemini);
        QCOMPARE(steady.fragments, QStringList({"0", "1", "2", "3", "4", "5", "6", "7"}));
        QCOMPARE(steady.finishedCount, 1);

        ScriptedResponse stall = ScriptedResponse::withBody(200, geminiEvent("first"));
        stall.ending = Ending::Stall;
        const StreamOutcome stalled = answerTo(stall, LLMProvider::Gemini);
        QCOMPARE(stalled.fragments, QStringList({"first"}));
        QCOMPARE(stalled.error->kind(), LLMError::Kind::Timeout);
        QCOMPARE(stalled.error->errorDescription(),
                 QStringLiteral("The provider stopped responding (no data for 1.5 seconds)."));
        QTRY_VERIFY(m_server->requests().last().closedByClient);
    }

    void droppedConnectionMidAnswer()
    {
        // With chunked framing Qt may report the cut body as complete.
        ScriptedResponse response = ScriptedResponse::withBody(200, geminiEvent("part") + "data: {\"candi");
        response.framing = Framing::ContentLength;
        response.declaredLength = response.body().size() + 100;
        response.ending = Ending::Drop;
        const StreamOutcome outcome = answerTo(response, LLMProvider::Gemini);
        QCOMPARE(outcome.fragments, QStringList({"part"}));
        QCOMPARE(outcome.failedCount, 1);
        QCOMPARE(outcome.error->kind(), LLMError::Kind::Network);
        QVERIFY(!outcome.error->errorDescription().contains(QLatin1String("canceled")));
    }

    // Only the provider says when an answer is whole; a connection that ends
    // before it did, cleanly or not, keeps the text and says it was cut.
    void answerEndsOnlyWhenTheProviderSaysSo_data()
    {
        QTest::addColumn<int>("provider");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("ending");
        const QList<QPair<const char *, LLMProvider>> providers = {
            {"Gemini", LLMProvider::Gemini}, {"OpenRouter", LLMProvider::OpenRouter}, {"Local", LLMProvider::Local}};
        for (const auto &[name, provider] : providers) {
            const QByteArray event = provider == LLMProvider::Gemini ? geminiEvent("part") : chatChunk("part");
            // Without the chunked body's end, many times: Qt takes some of these as complete.
            for (int i = 0; i < 8; ++i)
                QTest::addRow("%s, dropped, try %d", name, i) << int(provider) << event << int(Ending::Drop);
            QTest::addRow("%s, closed cleanly without an end", name) << int(provider) << event << int(Ending::Complete);
        }
    }

    void answerEndsOnlyWhenTheProviderSaysSo()
    {
        QFETCH(int, provider);
        QFETCH(QByteArray, body);
        QFETCH(int, ending);
        ScriptedResponse response = ScriptedResponse::withBody(200, body);
        response.ending = Ending(ending);
        const StreamOutcome outcome = answerTo(response, LLMProvider(provider));
        QCOMPARE(outcome.fragments, QStringList({"part"}));
        QCOMPARE(outcome.finishedCount, 0);
        QCOMPARE(outcome.failedCount, 1);
        QCOMPARE(outcome.error->errorDescription(),
                 QStringLiteral("The provider closed the connection before the answer was complete."));
    }

    // The same when the connection ends inside the chunked framing itself.
    void cutInsideAChunk_data()
    {
        QTest::addColumn<QByteArray>("chunks");
        QTest::addColumn<int>("ending");
        const QByteArray first = "data: {\"choices\":[{\"delta\":{\"content\":\"part\"}}]}\n\n";
        const QByteArray framed = QByteArray::number(first.size(), 16) + "\r\n" + first + "\r\n";
        QTest::newRow("dropped inside a chunk's data") << framed + "80\r\ndata: {\"cho" << int(Ending::Drop);
        QTest::newRow("closed inside a chunk-size line") << framed + "8" << int(Ending::Complete);
        QTest::newRow("closed before the last chunk's line end") << framed + "0\r\n" << int(Ending::Complete);
    }

    void cutInsideAChunk()
    {
        QFETCH(QByteArray, chunks);
        QFETCH(int, ending);
        // The chunked framing written by hand, so that it can stop anywhere.
        ScriptedResponse response = ScriptedResponse::withBody(200, chunks);
        response.framing = Framing::CloseDelimited;
        response.headers.append({QByteArray("Transfer-Encoding"), QByteArray("chunked")});
        response.ending = Ending(ending);
        m_server->enqueue(response);
        const StreamOutcome outcome = StreamOutcome::collect(ask(LLMProvider::OpenRouter));
        QCOMPARE(outcome.fragments, QStringList({"part"}));
        QCOMPARE(outcome.failedCount, 1);
        QCOMPARE(outcome.error->errorDescription(),
                 QStringLiteral("The provider closed the connection before the answer was complete."));
    }

    void cancelClosesTheConnection()
    {
        ScriptedResponse response = ScriptedResponse::withBody(200, geminiEvent("one"));
        response.ending = Ending::Stall;
        m_server->enqueue(response);
        LLMStream *stream = ask(LLMProvider::Gemini);
        int signalsAfterCancel = 0;
        connect(stream, &LLMStream::fragment, this, [&] {
            stream->cancel();
            connect(stream, &LLMStream::fragment, this, [&] { ++signalsAfterCancel; });
            connect(stream, &LLMStream::finished, this, [&] { ++signalsAfterCancel; });
            connect(stream, &LLMStream::failed, this, [&] { ++signalsAfterCancel; });
        });
        QTRY_COMPARE(m_server->requests().size(), 1);
        QTRY_VERIFY(m_server->requests().first().closedByClient);
        QCOMPARE(signalsAfterCancel, 0);
        delete stream;
    }

    void stoppingEarlyClosesTheConnection_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("failed");
        QTest::newRow("Gemini end marker") << geminiEvent("a") + "data: [DONE]\r\n" + geminiEvent("b") << false;
        QTest::newRow("Gemini error event") << geminiEvent("a")
                + R"(data: {"error":{"code":503,"message":"The model is overloaded.","status":"UNAVAILABLE"}})"
                  "\r\n" << true;
    }

    void stoppingEarlyClosesTheConnection()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, failed);
        ScriptedResponse response = ScriptedResponse::withBody(200, body);
        response.ending = Ending::Stall;
        const StreamOutcome outcome = answerTo(response, LLMProvider::Gemini);
        QCOMPARE(outcome.fragments, QStringList({"a"}));
        QCOMPARE(outcome.failedCount, failed ? 1 : 0);
        QCOMPARE(outcome.finishedCount, failed ? 0 : 1);
        if (failed)
            QCOMPARE(outcome.error->errorDescription(), QStringLiteral("The model is overloaded."));
        QTRY_VERIFY(m_server->requests().first().closedByClient);
    }

    // An answer that never ends must not take all memory: it stops at a
    // generous size, keeping what came before.
    void endlessAnswerStops_data()
    {
        QTest::addColumn<bool>("gemini");
        QTest::addColumn<QByteArray>("first");
        QTest::addColumn<QByteArray>("repeated");
        QTest::addColumn<QString>("error");
        const QByteArray piece(64 * 1024 - 1, 'x');
        QTest::newRow("endless events") << false << QByteArray(": OPENROUTER PROCESSING\n\n")
                                        << "data: {\"choices\":[{\"delta\":{\"content\":\"" + piece + "y\"}}]}\n\n"
                                        << "The answer passed 16 MB of text and was stopped there.";
        QTest::newRow("one endless line") << true << geminiEvent("kept") + "data: {\"candidates\":" << piece
                                          << "The provider sent a line longer than 8 MB; the answer was stopped there.";
    }

    void endlessAnswerStops()
    {
        QFETCH(bool, gemini);
        QFETCH(QByteArray, first);
        QFETCH(QByteArray, repeated);
        QFETCH(QString, error);
        ScriptedResponse response;
        response.headers = {{"Content-Type", "text/event-stream"}};
        response.writes = {{first, 0}, {repeated, 0}};
        response.repeatFrom = 1;
        m_server->enqueue(response);
        const StreamOutcome outcome =
            StreamOutcome::collect(ask(gemini ? LLMProvider::Gemini : LLMProvider::OpenRouter), 120000);
        QCOMPARE(outcome.failedCount, 1);
        QCOMPARE(outcome.error->errorDescription(), error);
        const qsizetype received = outcome.fragments.join(QString()).size();
        if (gemini) {
            QCOMPARE(outcome.fragments, QStringList{"kept"});
        } else {
            QVERIFY(received <= 16 * 1024 * 1024);
            QVERIFY(received > 16 * 1024 * 1024 - 64 * 1024);
        }
        QTRY_VERIFY(m_server->requests().first().closedByClient);
    }

    // A network sign-in page answers 200 with its own page.
    void bodyThatIsNotAnEventStream_data()
    {
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("fragments");
        QTest::addColumn<QString>("error");
        QTest::newRow("captive portal page")
            << QByteArray("text/html; charset=UTF-8")
            << QByteArray("<!DOCTYPE html><html><head><title>Sign in to Guest Wi-Fi</title></head><body>"
                          "<form action=\"/login\"><input name=\"room\"></form></body></html>")
            << QStringList{}
            << "The provider answered with text/html instead of an event stream. A network sign-in page or a "
               "proxy may be in the way.";
        QTest::newRow("JSON error with status 200")
            << QByteArray("application/json") << QByteArray(R"({"error":{"message":"Model not loaded"}})")
            << QStringList{}
            << "The provider answered with application/json instead of an event stream. A network sign-in page "
               "or a proxy may be in the way.\nModel not loaded";
        QTest::newRow("event stream with parameters")
            << QByteArray("Text/Event-Stream; charset=utf-8") << geminiEvent("ok") + geminiFinish() << QStringList{"ok"}
            << QString();
        QTest::newRow("no content type at all")
            << QByteArray() << geminiEvent("ok") + geminiFinish() << QStringList{"ok"} << QString();
    }

    void bodyThatIsNotAnEventStream()
    {
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(QStringList, fragments);
        QFETCH(QString, error);
        ScriptedResponse response = ScriptedResponse::withBody(200, body, 16);
        response.headers.clear();
        if (!contentType.isEmpty())
            response.headers = {{"Content-Type", contentType}};
        const StreamOutcome outcome = answerTo(response, LLMProvider::Gemini);
        QCOMPARE(outcome.fragments, fragments);
        QCOMPARE(outcome.error ? outcome.error->errorDescription() : QString(), error);
        QCOMPARE(outcome.finishedCount, error.isEmpty() ? 1 : 0);
    }

    // A key goes only to the address it was meant for: a redirect to another
    // origin is refused before anything is sent there.
    void redirects_data()
    {
        QTest::addColumn<int>("provider");
        QTest::addColumn<bool>("catalogue");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("sameOrigin");
        for (int status : {301, 302, 307, 308}) {
            QTest::addRow("OpenRouter answer, %d to another port", status)
                << int(LLMProvider::OpenRouter) << false << status << false;
        }
        QTest::newRow("Gemini answer, 307 to another port") << int(LLMProvider::Gemini) << false << 307 << false;
        QTest::newRow("OpenRouter catalogue, 302 to another port")
            << int(LLMProvider::OpenRouter) << true << 302 << false;
        QTest::newRow("OpenRouter answer, 307 on the same server")
            << int(LLMProvider::OpenRouter) << false << 307 << true;
        QTest::newRow("OpenRouter catalogue, 301 on the same server")
            << int(LLMProvider::OpenRouter) << true << 301 << true;
    }

    void redirects()
    {
        QFETCH(int, provider);
        QFETCH(bool, catalogue);
        QFETCH(int, status);
        QFETCH(bool, sameOrigin);
        LoopbackServer elsewhere;
        QVERIFY(elsewhere.isListening());
        const QByteArray answer = provider == int(LLMProvider::Gemini) ? geminiEvent("moved") + geminiFinish()
            : catalogue                                                ? QByteArray(R"({"data":[{"id":"a/moved"}]})")
                                                                       : chatChunk("moved") + "data: [DONE]\n\n";
        elsewhere.setResponder([&](const RecordedRequest &) { return ScriptedResponse::withBody(200, answer); });
        const QString target = (sameOrigin ? m_server->baseUrl() : elsewhere.baseUrl()) + QStringLiteral("/moved");
        m_server->setResponder([&](const RecordedRequest &request) {
            if (request.path == "/moved")
                return ScriptedResponse::withBody(200, answer);
            ScriptedResponse moved = ScriptedResponse::withBody(status, "moved", 0, 0, "text/plain");
            moved.headers.append({"Location", target.toUtf8()});
            // A fresh connection for the second request: reusing this one raced
            // with the loopback server's reading (about one run in twenty).
            moved.headers.append({QByteArray("Connection"), QByteArray("close")});
            return moved;
        });

        std::optional<QStringList> received;
        QString error;
        if (catalogue) {
            LLMClient::fetchModels(LLMProvider::OpenRouter, {}, QStringLiteral("secret"), this,
                                   [&](const LLMClient::ModelList &list) {
                received = list.models;
                error = list.error ? list.error->errorDescription() : QString();
            });
            QTRY_VERIFY(received);
        } else {
            const StreamOutcome outcome = StreamOutcome::collect(ask(LLMProvider(provider), QStringLiteral("secret")));
            received = outcome.fragments;
            error = outcome.error ? outcome.error->errorDescription() : QString();
        }
        if (sameOrigin) {
            QCOMPARE(error, QString());
            QCOMPARE(*received, QStringList{catalogue ? "a/moved" : "moved"});
            QCOMPARE(m_server->requests().size(), 2);
            return;
        }
        QVERIFY(elsewhere.requests().isEmpty());
        QVERIFY(received->isEmpty());
        QCOMPARE(error,
                 QStringLiteral("The provider redirected the request to %1, another server. Tarnwick does "
                                "not follow it, so your key was not sent there.")
                     .arg(elsewhere.baseUrl()));
    }

    void unusableAddressesFailWithoutSending_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("model");
        QTest::newRow("space in the key") << "my key"
                                          << "gemini-3-flash-preview";
        QTest::newRow("brace in the model") << "k"
                                            << "gemini{3}";
        QTest::newRow("bad percent escape") << "k%zz"
                                            << "gemini";
    }

    void unusableAddressesFailWithoutSending()
    {
        QFETCH(QString, key);
        QFETCH(QString, model);
        const StreamOutcome outcome = StreamOutcome::collect(ask(LLMProvider::Gemini, key, model));
        QCOMPARE(outcome.failedCount, 1);
        QCOMPARE(outcome.error->kind(), LLMError::Kind::InvalidRequest);
        QCOMPARE(outcome.error->errorDescription(),
                 QStringLiteral("The request address is not valid. Check the model name, the API key and the "
                                "provider address."));
        QVERIFY(m_server->requests().isEmpty());
    }

    void refusedConnectionIsExplained()
    {
        const QString url = m_server->baseUrl();
        m_server.reset();
        qputenv("TARNWICK_OPENROUTER_BASE_URL", url.toUtf8());
        const StreamOutcome outcome = StreamOutcome::collect(ask(LLMProvider::OpenRouter));
        QCOMPARE(outcome.error->kind(), LLMError::Kind::Network);
        QCOMPARE(outcome.error->errorDescription(),
                 QStringLiteral("Could not connect to the provider (connection refused)."));
    }

    // Streams byte for byte as the servers write them; a local answer carries
    // no empty fragments.
    void localAnswers_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("fragments");
        QTest::addColumn<int>("chunkSize");
        // Ollama's chunks as it writes them, with their envelope.
        const auto ollama = [](const char *model, const QByteArray &delta, const char *finish) -> QByteArray {
            return "data: {\"id\":\"chatcmpl-512\",\"object\":\"chat.completion.chunk\",\"created\":1733486061,"
                   "\"model\":\""
                + QByteArray(model)
                + "\",\"system_fingerprint\":\"fp_ollama\",\"choices\":[{\"index\":0,"
                  "\"delta\":{\"role\":\"assistant\","
                + delta + "},\"finish_reason\":" + finish + "}]}\n\n";
        };
        // llama.cpp's, with its envelope after the choices.
        const auto llamaCpp = [](const QByteArray &choice) -> QByteArray {
            return "data: {\"choices\":[" + choice
                + "],\"created\":1762593253,\"id\":\"chatcmpl-DHvcEyFo\","
                  "\"model\":\"gpt-oss-20b\",\"system_fingerprint\":\"b6881-8b11deea4\",\"object\":"
                  "\"chat.completion.chunk\"}\n\n";
        };
        const QList<QPair<const char *, QPair<QByteArray, QStringList>>> servers = {
            {"Ollama",
             {ollama("llama3.2:latest", "\"content\":\"Bonjour\"", "null")
                  + ollama("llama3.2:latest", "\"content\":\" \xc3\xa0 toi \xf0\x9f\x91\x8b\"", "null")
                  + ollama("llama3.2:latest", "\"content\":\"\"", "\"stop\"") + "data: [DONE]\n\n",
              {"Bonjour", " à toi 👋"}}},
            {"Ollama, thinking model",
             {ollama("qwen3:8b", "\"content\":\"\",\"reasoning\":\"The user greets me.\"", "null")
                  + ollama("qwen3:8b", "\"content\":\"Hi!\"", "null")
                  + ollama("qwen3:8b", "\"content\":\"\"", "\"stop\"") + "data: [DONE]\n\n",
              {"Hi!"}}},
            {"llama.cpp with reasoning_content and timings",
             {llamaCpp(R"({"finish_reason":null,"index":0,"delta":{"role":"assistant","content":null}})")
                  + llamaCpp(R"({"finish_reason":null,"index":0,"delta":{"reasoning_content":"User says hello."}})")
                  + llamaCpp(R"({"finish_reason":null,"index":0,"delta":{"content":"Hello"}})")
                  + llamaCpp("{\"finish_reason\":null,\"index\":0,\"delta\":{\"content\":\"! \xe2\x9c\x93\"}}")
                  + "data: {\"choices\":[{\"finish_reason\":\"stop\",\"index\":0,\"delta\":{}}],\"usage\":{"
                    "\"completion_tokens\":12,\"prompt_tokens\":70,\"total_tokens\":82},\"timings\":{\"prompt_n\":70,"
                    "\"prompt_ms\":41.2,\"predicted_n\":12,\"predicted_ms\":93.6,\"predicted_per_second\":128.2}}\n\n"
                    "data: [DONE]\n\n",
              {"Hello", "! ✓"}}},
            {"keep-alive comments while the model loads",
             {": keep-alive\n\n: keep-alive\n\n"
              "data: {\"choices\":[{\"index\":0,\"delta\":{\"content\":\"late\"}}]}\r\n\r\n"
              ": ping\r\n\r\n"
              "data: {\"choices\":[{\"index\":0,\"delta\":{\"content\":\" but here\"}}]}\r\n\r\n"
              "data: [DONE]\r\n\r\n",
              {"late", " but here"}}},
        };
        for (const auto &[name, answer] : servers) {
            QTest::addRow("%s, whole", name) << answer.first << answer.second << 0;
            QTest::addRow("%s, one byte at a time", name) << answer.first << answer.second << 1;
        }
    }

    void localAnswers()
    {
        QFETCH(QByteArray, body);
        QFETCH(QStringList, fragments);
        QFETCH(int, chunkSize);
        m_server->enqueue(ScriptedResponse::withBody(200, body, chunkSize, 0, "text/event-stream; charset=utf-8"));
        const StreamOutcome outcome = StreamOutcome::collect(ask(LLMProvider::Local, QString(), QStringLiteral("m")));
        QCOMPARE(outcome.fragments, fragments);
        QCOMPARE(outcome.finishedCount, 1);
    }

    void localRequestOnTheWire_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("authorization");
        QTest::newRow("no key, no header") << QString() << QByteArray();
        QTest::newRow("a key as bearer") << QStringLiteral("lm-studio") << QByteArray("Bearer lm-studio");
    }

    void localRequestOnTheWire()
    {
        QFETCH(QString, key);
        QFETCH(QByteArray, authorization);
        m_server->enqueue(ScriptedResponse::withBody(200, chatChunk("a") + "data: [DONE]\n\n"));
        const QList<LLMTurn> turns = {{QStringLiteral("user"), QStringLiteral("q")},
                                      {QStringLiteral("model"), QStringLiteral("a")}};
        LLMClient client(LLMProvider::Local, key, QStringLiteral("llama3.2:latest"));
        const StreamOutcome outcome = StreamOutcome::collect(
            client.stream(turns, QString(), QByteArray("\x89PNG"), QStringLiteral("image/jpeg"), this));
        QCOMPARE(outcome.finishedCount, 1);
        const RecordedRequest &request = m_server->requests().first();
        QCOMPARE(request.method, "POST");
        QCOMPARE(request.path, "/v1/chat/completions");
        QCOMPARE(request.header("Content-Type"), "application/json");
        QCOMPARE(request.header("Authorization"), authorization);
        QVERIFY(request.header("HTTP-Referer").isEmpty());
        const LLMPrompt prompt{turns, QString(), QByteArray("\x89PNG"), QStringLiteral("image/jpeg")};
        QCOMPARE(request.body, localRequest({}, {}, QStringLiteral("llama3.2:latest"), prompt).body);
        QVERIFY(request.body.contains("\"url\":\"data:image/jpeg;base64,iVBORw==\""));
    }

    void localServerAddress()
    {
        qunsetenv("TARNWICK_LOCAL_BASE_URL");
        QCOMPARE(ProviderTable::baseUrl(LLMProvider::Local, QString()), QStringLiteral("http://localhost:11434/v1"));
        QCOMPARE(ProviderTable::baseUrl(LLMProvider::Local, QStringLiteral(" http://box:8080/v1/ ")),
                 QStringLiteral("http://box:8080/v1"));
        qputenv("TARNWICK_LOCAL_BASE_URL", "http://127.0.0.1:1234/v1/");
        QCOMPARE(ProviderTable::baseUrl(LLMProvider::Local, QStringLiteral("http://box:8080/v1")),
                 QStringLiteral("http://127.0.0.1:1234/v1"));
    }

    void localModelLists_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("models");
        QTest::newRow("Ollama") << QByteArray(
            R"({"object":"list","data":[{"id":"qwen3:8b","object":"model","created":1754524122,"owned_by":"library"},{"id":"llama3.2:latest","object":"model","created":1733486061,"owned_by":"library"}]})")
                                << QStringList{"llama3.2:latest", "qwen3:8b"};
        QTest::newRow("llama.cpp, with its models list beside data") << QByteArray(
            R"({"models":[{"name":"Qwen3-8B-Q4_K_M.gguf","model":"Qwen3-8B-Q4_K_M.gguf","modified_at":"","size":"","digest":"","type":"model","description":"","tags":[""],"capabilities":["completion"],"parameters":"","details":{"parent_model":"","format":"gguf","family":"","families":[""],"parameter_size":"","quantization_level":""}}],"object":"list","data":[{"id":"Qwen3-8B-Q4_K_M.gguf","object":"model","created":1762593253,"owned_by":"llamacpp","meta":{"vocab_type":2,"n_vocab":151936,"n_ctx_train":40960,"n_embd":4096,"n_params":8190735360,"size":5027783488}}]})")
                                                                     << QStringList{"Qwen3-8B-Q4_K_M.gguf"};
        QTest::newRow("no models yet") << QByteArray(R"({"object":"list","data":[]})") << QStringList{};
    }

    void localModelLists()
    {
        QFETCH(QByteArray, body);
        QFETCH(QStringList, models);
        m_server->enqueue(ScriptedResponse::withBody(200, body, 0, 0, "application/json; charset=utf-8"));
        const auto result = localModels();
        QVERIFY(!result->error);
        QCOMPARE(result->models, models);
        const RecordedRequest &request = m_server->requests().first();
        QCOMPARE(request.method, "GET");
        QCOMPARE(request.path, "/v1/models");
        QVERIFY(request.header("Authorization").isEmpty());
    }

    void localServerNotRunning()
    {
        const QString address = localAddress();
        m_server.reset();
        const QString expected =
            QStringLiteral("Cannot reach %1: connection refused. Is the server running?").arg(address);
        const StreamOutcome outcome = StreamOutcome::collect(ask(LLMProvider::Local, QString()));
        QCOMPARE(outcome.error->errorDescription(), expected);
        QCOMPARE(localModels()->error->errorDescription(), expected);
    }

    // Loading a model may take minutes before the first byte; once the answer
    // runs, the usual idle rule holds again.
    void localSlowFirstByte()
    {
        LLMClient::setIdleTimeout(std::chrono::milliseconds(400));
        LLMClient::setFirstByteTimeout(std::chrono::milliseconds(4000));
        ScriptedResponse loading;
        loading.headers = {{"Content-Type", "text/event-stream"}};
        loading.writes = {{"data: {\"choices\":[{\"delta\":{\"content\":\"ready\"}}]}\n\n", 1500},
                          {"data: [DONE]\n\n", 100}};
        const StreamOutcome loaded = answerTo(loading, LLMProvider::Local, QString());
        QCOMPARE(loaded.fragments, QStringList{"ready"});
        QCOMPARE(loaded.finishedCount, 1);

        ScriptedResponse stalled =
            ScriptedResponse::withBody(200, "data: {\"choices\":[{\"delta\":{\"content\":\"a\"}}]}\n\n");
        stalled.ending = Ending::Stall;
        const StreamOutcome stopped = answerTo(stalled, LLMProvider::Local, QString());
        QCOMPARE(stopped.fragments, QStringList{"a"});
        QCOMPARE(stopped.error->errorDescription(),
                 QStringLiteral("The provider stopped responding (no data for 0.4 seconds)."));

        LLMClient::setFirstByteTimeout(std::chrono::milliseconds(600));
        ScriptedResponse silent;
        silent.headers = {{"Content-Type", "text/event-stream"}};
        silent.ending = Ending::Stall;
        const StreamOutcome gaveUp = answerTo(silent, LLMProvider::Local, QString());
        QCOMPARE(gaveUp.error->errorDescription(),
                 QStringLiteral("The server at %1 sent nothing for 0.6 seconds. It may still be loading the model, "
                                "or it is stuck.")
                     .arg(localAddress()));
    }

    // A proxy elsewhere cannot reach a server on this machine; Qt sends
    // loopback requests past it, and this keeps it so.
    void loopbackBypassesTheProxy()
    {
        LoopbackServer proxy;
        proxy.setResponder(
            [](const RecordedRequest &) { return ScriptedResponse::withBody(502, "via proxy", 0, 0, "text/plain"); });
        QNetworkProxy::setApplicationProxy(
            QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), proxy.port()));
        m_server->enqueue(ScriptedResponse::withBody(200, chatChunk("direct") + "data: [DONE]\n\n"));
        const StreamOutcome outcome = StreamOutcome::collect(ask(LLMProvider::Local, QString()));
        QNetworkProxy::setApplicationProxy(QNetworkProxy::DefaultProxy);
        QCOMPARE(outcome.fragments, QStringList{"direct"});
        QVERIFY(proxy.requests().isEmpty());
    }

    // A server elsewhere is asked through the desktop's proxy, which is given
    // the whole address and its own credentials; the server's password goes
    // to the server only.
    void plainRequestsGoThroughTheProxy()
    {
        LoopbackServer proxy;
        proxy.enqueue(ScriptedResponse::withBody(200, chatChunk("proxied") + "data: [DONE]\n\n"));
        QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"),
                                                         proxy.port(), QStringLiteral("pat"), QStringLiteral("pw")));
        qputenv("TARNWICK_LOCAL_BASE_URL", "http://alice:secret@models.example:8080/v1");
        const StreamOutcome outcome = StreamOutcome::collect(ask(LLMProvider::Local, QString()));
        QNetworkProxy::setApplicationProxy(QNetworkProxy::DefaultProxy);
        QCOMPARE(outcome.fragments, QStringList{"proxied"});
        QCOMPARE(proxy.requests().size(), 1);
        const RecordedRequest &request = proxy.requests().first();
        QCOMPARE(request.path, "http://models.example:8080/v1/chat/completions");
        QCOMPARE(request.header("Host"), "models.example:8080");
        QCOMPARE(request.header("Proxy-Authorization"), "Basic " + QByteArray("pat:pw").toBase64());
        QCOMPARE(request.header("Authorization"), "Basic " + QByteArray("alice:secret").toBase64());
    }

    void catalogue_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("models");
        QTest::addColumn<QString>("error");
        QTest::newRow("sorted, entries without id skipped")
            << 200
            << QByteArray(
                   R"({"data":[{"id":"b/x"},{"id":"a/y","name":"Y"},{"name":"no id"},{"id":"B/z"},{"id":"a/y"}]})")
            << QStringList({"B/z", "a/y", "a/y", "b/x"}) << QString();
        QTest::newRow("empty data") << 200 << QByteArray(R"({"data":[]})") << QStringList() << QString();
        QTest::newRow("array at top level") << 200 << QByteArray(R"([{"id":"a/b"}])") << QStringList() << QString();
        QTest::newRow("data holding a non-object")
            << 200 << QByteArray(R"({"data":[{"id":"a/b"},7]})") << QStringList() << QString();
        QTest::newRow("not JSON") << 200 << QByteArray("<html>") << QStringList()
                                  << "The model list is not valid JSON (illegal value).";
        QTest::newRow("401 without body")
            << 401 << QByteArray() << QStringList() << "Invalid API key. Please check your key in Settings.";
    }

    void catalogue()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QStringList, models);
        QFETCH(QString, error);
        m_server->enqueue(ScriptedResponse::withBody(status, body, 3, 0, "application/json"));
        std::optional<LLMClient::ModelList> result;
        int calls = 0;
        LLMClient::fetchModels(LLMProvider::OpenRouter, {}, QStringLiteral("sk"), this,
                               [&](const LLMClient::ModelList &list) {
            result = list;
            ++calls;
        });
        QTRY_VERIFY(result);
        QCOMPARE(result->models, models);
        QCOMPARE(result->error ? result->error->errorDescription() : QString(), error);

        const RecordedRequest &request = m_server->requests().first();
        QCOMPARE(request.method, "GET");
        QCOMPARE(request.path, "/api/v1/models");
        QCOMPARE(request.header("Authorization"), "Bearer sk");
        QVERIFY(request.header("HTTP-Referer").isEmpty());
        QTest::qWait(50);
        QCOMPARE(calls, 1);
    }

    void catalogueForAGoneContextIsDropped()
    {
        ScriptedResponse response = ScriptedResponse::withBody(200, R"({"data":[]})");
        response.writes.first().delayMs = 100;
        m_server->enqueue(response);
        bool called = false;
        auto context = std::make_unique<QObject>();
        LLMClient::fetchModels(LLMProvider::OpenRouter, {}, QStringLiteral("sk"), context.get(),
                               [&](const LLMClient::ModelList &) { called = true; });
        QTRY_COMPARE(m_server->requests().size(), 1);
        context.reset();
        QTRY_VERIFY(m_server->requests().first().closedByClient);
        QVERIFY(!called);
    }
};

QTEST_GUILESS_MAIN(TestLLMClient)
#include "tst_llmclient.moc"
