// SPDX-License-Identifier: GPL-3.0-or-later
// What goes over the wire: the request bodies sent and the answer lines read.
#include "llm/AnswerReader.h"
#include "llm/GeminiRequest.h"
#include "llm/OpenRouterRequest.h"
#include "llm/ServerAddress.h"
#include "llm/SseLineSplitter.h"
#include "support/ProviderEvents.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QUrl>

using Ending = LineOutcome::Ending;

Q_DECLARE_METATYPE(LLMUsage)

namespace {
// The outcome of these reads; with closed, the connection then ends.
LineOutcome readAll(LLMProvider provider, const QList<QByteArray> &reads, bool closed)
{
    AnswerReader reader(provider);
    LineOutcome total;
    auto take = [&](LineOutcome step) {
        total.fragments += step.fragments;
        total.reasoning += step.reasoning;
        if (step.usage)
            total.usage = step.usage;
        if (step.ending != Ending::None) {
            total.ending = step.ending;
            total.error = step.error;
        }
    };
    for (const QByteArray &read : reads)
        take(reader.feed(read));
    if (closed)
        take(reader.finish());
    return total;
}

QList<QByteArray> bytewise(const QByteArray &bytes)
{
    QList<QByteArray> reads;
    for (char c : bytes)
        reads.append(QByteArray(1, c));
    return reads;
}

QJsonObject parsed(const ProviderRequest &request)
{
    return QJsonDocument::fromJson(request.body).object();
}

const QByteArray kImage("\x89PNG\r\n\x1a\n\x00\xff", 10);
const QString kImageBase64 = QStringLiteral("iVBORw0KGgoA/w==");

QByteArray geminiPart(const QByteArray &part)
{
    return "data: {\"candidates\":[{\"content\":{\"parts\":[" + part + "]}}]}";
}
} // namespace

class TestLLMWire : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void splitting_data()
    {
        QTest::addColumn<QList<QByteArray>>("reads");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("LF") << QList<QByteArray>{"a\nb\n"} << QStringList{"a", "b"};
        QTest::newRow("CRLF") << QList<QByteArray>{"a\r\nb\r\n"} << QStringList{"a", "b"};
        QTest::newRow("CR alone") << QList<QByteArray>{"a\rb\r"} << QStringList{"a", "b"};
        QTest::newRow("CR ends one read, LF starts the next")
            << QList<QByteArray>{"a\r", "\nb\r", "\n"} << QStringList{"a", "b"};
        QTest::newRow("CR ends one read, CR starts the next")
            << QList<QByteArray>{"a\r", "\rb\n"} << QStringList{"a", "", "b"};
        QTest::newRow("blank lines kept") << QList<QByteArray>{"a\n\r\n\nb\n"} << QStringList{"a", "", "", "b"};
        QTest::newRow("last line without terminator") << QList<QByteArray>{"a\r\nla", "st"} << QStringList{"a", "last"};
        QTest::newRow("one line over many reads")
            << QList<QByteArray>{"da", "ta", ": ", "x\r", "\n"} << QStringList{"data: x"};
        QTest::newRow("characters split across reads")
            << QList<QByteArray>{"\xc3", "\xbc\n\xf0\x9f", "\x8e", "\x89!\r", "\n"} << QStringList{"ü", "🎉!"};
        QTest::newRow("empty reads change nothing") << QList<QByteArray>{"", "a\r", "", "\n", ""} << QStringList{"a"};
    }

    void splitting()
    {
        QFETCH(QList<QByteArray>, reads);
        QFETCH(QStringList, lines);
        SseLineSplitter splitter;
        QStringList seen;
        for (const QByteArray &read : reads)
            seen += splitter.feed(read);
        if (const std::optional<QString> last = splitter.finish())
            seen << *last;
        QCOMPARE(seen, lines);
    }

    void rules_data()
    {
        QTest::addColumn<bool>("gemini");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("fragments");
        QTest::addColumn<int>("ending");
        QTest::addColumn<QString>("error");
        const int none = int(Ending::None), done = int(Ending::Done), error = int(Ending::Error);
        const QByteArray text = geminiPart(R"({"text":"t"})");

        QTest::newRow("Gemini: text as is, empty included")
            << true << geminiPart(R"({"text":" a "})") + "\r\n" + geminiPart(R"({"text":""})") << QStringList{" a ", ""}
            << none << "";
        QTest::newRow("Gemini: [DONE] ends even with more lines after it")
            << true << text + "\ndata: [DONE]\n" + text << QStringList{"t"} << done << "";
        QTest::newRow("Gemini: no space after the colon is ignored")
            << true << "data:" + text.mid(6) << QStringList{} << none << "";
        QTest::newRow("Gemini: empty candidates, non-JSON, array and comment lines skipped")
            << true << "data: {\"candidates\":[]}\ndata: {oops\ndata: [1]\n: note\nevent: x\n" + text
            << QStringList{"t"} << none << "";
        QTest::newRow("Gemini: every part that is not a thought, in order")
            << true
            << geminiPart(R"({"text":"hidden","thought":true},{"inlineData":{}},{"text":"a"},)"
                          R"({"text":"","thoughtSignature":"c2ln"},{"text":"b"})")
            << QStringList{"a", "b"} << none << "";
        QTest::newRow("Gemini: error event after text") << true
                                                        << text + "\n"
                + R"(data: {"error":{"code":503,"message":"The model is overloaded.","status":"UNAVAILABLE"}})"
                                                        << QStringList{"t"} << error << "The model is overloaded.";
        QTest::newRow("Gemini: error event without message")
            << true << QByteArray(R"(data: {"error":{"code":500}})") << QStringList{} << error
            << "The provider reported error 500 and stopped the answer.";
        QTest::newRow("Gemini: blocked prompt")
            << true << QByteArray(R"(data: {"promptFeedback":{"blockReason":"PROHIBITED_CONTENT"}})") << QStringList{}
            << error << "Gemini refused the prompt because it touched prohibited content.";
        QTest::newRow("Gemini: answer stopped for safety keeps its text first")
            << true << text + "\n" + R"(data: {"candidates":[{"finishReason":"SAFETY","index":0}]})" << QStringList{"t"}
            << error << "Gemini stopped the answer because it was flagged by the safety filters.";
        QTest::newRow("Gemini: recitation")
            << true
            << QByteArray(R"(data: {"candidates":[{"content":{"parts":[{"text":"x"}]},"finishReason":"RECITATION"}]})")
            << QStringList{"x"} << error
            << "Gemini stopped the answer because it repeated protected material (recitation).";
        QTest::newRow("Gemini: other reason")
            << true << QByteArray(R"(data: {"candidates":[{"finishReason":"OTHER"}]})") << QStringList{} << error
            << "Gemini stopped the answer because of an unspecified reason.";
        QTest::newRow("Gemini: token budget spent on thinking")
            << true
            << geminiPart(R"({"text":"plan","thought":true})") + "\n"
                + R"(data: {"candidates":[{"content":{"parts":[{"text":""}]},"finishReason":"MAX_TOKENS"}]})"
            << QStringList{""} << error
            << "Gemini used up its whole token budget before writing any answer. Try again or ask for less.";
        QTest::newRow("Gemini: token limit after some text is a normal end")
            << true << text + "\n" + R"(data: {"candidates":[{"finishReason":"MAX_TOKENS"}]})" << QStringList{"t"}
            << none << "";
        QTest::newRow("Gemini: bare error object after text")
            << true
            << text + "\r\n"
                + R"({"error":{"code":429,"message":"Resource has been exhausted.","status":"RESOURCE_EXHAUSTED"}})"
            << QStringList{"t"} << error << "Resource has been exhausted.";
        QTest::newRow("Gemini: bare error spread over lines, braces in its text") << true
                                                                                  << text
                + "\n{\n  \"error\": {\n    \"code\": 503,\n    \"message\": \"Overloaded } try later {\",\n"
                  "    \"status\": \"UNAVAILABLE\"\n  }\n}\n"
                + text << QStringList{"t"} << error << "Overloaded } try later {";
        QTest::newRow("Gemini: bare error inside an array")
            << true
            << QByteArray("[{\n  \"error\": {\n    \"code\": 500,\n    \"message\": \"Internal error\"\n  }\n}\n]\n")
            << QStringList{} << error << "Internal error";
        QTest::newRow("Gemini: bare object without error and a cut-off one are skipped")
            << true << "{\"note\": 1}\n" + text + "\n{\"error\": {" << QStringList{"t"} << none << "";
        QTest::newRow("Gemini: normal stop")
            << true
            << QByteArray(R"(data: {"candidates":[{"content":{"parts":[{"text":"x"}]},"finishReason":"STOP"}]})")
            << QStringList{"x"} << none << "";

        const QByteArray chunk = R"(data: {"choices":[{"delta":{"content":"c"}}]})";
        QTest::newRow("OpenRouter: [DONE] ends, processing comments ignored")
            << false << ": OPENROUTER PROCESSING\n\n" + chunk + "\ndata: [DONE]\n" + chunk << QStringList{"c"} << done
            << "";
        QTest::newRow("OpenRouter: spaces-only payload, null and missing content ignored")
            << false
            << QByteArray("data:  \t \ndata: {\"choices\":[{\"delta\":{\"content\":null}}]}\ndata: "
                          "{\"choices\":[{\"delta\":{}}]}\n"
                          "data: {\"choices\":[]}\n")
            << QStringList{} << none << "";
        QTest::newRow("OpenRouter: empty content is an empty fragment")
            << false << QByteArray(R"(data: {"choices":[{"delta":{"content":""}}]})") << QStringList{""} << none << "";
        QTest::newRow("OpenRouter: only the first choice")
            << false << QByteArray(R"(data: {"choices":[{"delta":{"content":"1"}},{"delta":{"content":"2"}}]})")
            << QStringList{"1"} << none << "";
        QTest::newRow("OpenRouter: error beside a choice that failed") << false
                                                                       << chunk + "\n"
                + R"(data: {"error":{"code":502,"message":"Upstream provider went away"},"choices":[{"delta":{"content":""},"finish_reason":"error"}]})"
                  "\n"
                + chunk << QStringList{"c", ""} << error << "Upstream provider went away";
        QTest::newRow("OpenRouter: error with only a code")
            << false << QByteArray(R"(data: {"error":{"code":"server_error"}})") << QStringList{} << error
            << "The provider reported error server_error and stopped the answer.";
    }

    // Each body read whole and one byte at a time gives the same outcome.
    void rules()
    {
        QFETCH(bool, gemini);
        QFETCH(QByteArray, body);
        QFETCH(QStringList, fragments);
        QFETCH(int, ending);
        QFETCH(QString, error);
        const LLMProvider provider = gemini ? LLMProvider::Gemini : LLMProvider::OpenRouter;
        check(provider, body, fragments, ending, error);
    }

    // Error shapes of local servers; their answers are read by the stream tests.
    void localRules_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("fragments");
        QTest::addColumn<QString>("error");
        const QByteArray chunk = R"(data: {"choices":[{"index":0,"delta":{"content":"c"}}]})"
                                 "\n\n";
        QTest::newRow("Ollama error chunk")
            << chunk
                + "data: {\"error\":{\"message\":\"model requires more system memory (9.2 GiB) than is available (3.1 "
                  "GiB)\",\"type\":\"api_error\",\"param\":null,\"code\":null}}"
                  "\n\n"
            << QStringList{"c"} << "model requires more system memory (9.2 GiB) than is available (3.1 GiB)";
        QTest::newRow("llama.cpp error event") << chunk
                + R"(error: {"code":500,"message":"the request exceeds the available context size","type":"exceed_context_size_error"})"
                  "\n\n" << QStringList{"c"} << "the request exceeds the available context size";
        QTest::newRow("vLLM error object in a data line") << chunk
                + "data: {\"object\":\"error\",\"message\":\"This model's maximum context length is 4096 "
                  "tokens.\",\"type\":\"BadRequestError\",\"param\":null,\"code\":400}"
                  "\n\n" << QStringList{"c"} << "This model's maximum context length is 4096 tokens.";
        QTest::newRow("an object field that is no error")
            << QByteArray(R"(data: {"object":"chat.completion.chunk","choices":[{"delta":{"content":"ok"}}]})")
            << QStringList{"ok"} << "";
        QTest::newRow("error field that is not JSON") << QByteArray("error: boom\n") + chunk << QStringList{"c"} << "";
    }

    void localRules()
    {
        QFETCH(QByteArray, body);
        QFETCH(QStringList, fragments);
        QFETCH(QString, error);
        check(LLMProvider::Local, body, fragments, error.isEmpty() ? int(Ending::None) : int(Ending::Error), error);
    }

    // Reasoning and usage in each provider's shape, read whole and byte by byte:
    // the answer is the stream without the reasoning, the reasoning is whole.
    void reasoningAndUsage_data()
    {
        QTest::addColumn<int>("provider");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("reasoning");
        QTest::addColumn<LLMUsage>("usage");
        const int gemini = int(LLMProvider::Gemini), openRouter = int(LLMProvider::OpenRouter),
                  local = int(LLMProvider::Local);

        QTest::newRow("Gemini thought parts, then text, usage on every event")
            << gemini
            << geminiPart(R"({"text":"Weigh **both**","thought":true})") + "\r\n\r\n"
                + R"(data: {"candidates":[{"content":{"parts":[{"text":" options.\n","thought":true}]}}],)"
                  R"("usageMetadata":{"promptTokenCount":9,"thoughtsTokenCount":40}})"
                  "\r\n\r\n"
                + R"(data: {"candidates":[{"content":{"parts":[{"text":"Take the ü"}]},"finishReason":"STOP"}],)"
                  R"("usageMetadata":{"promptTokenCount":9,"candidatesTokenCount":3,"thoughtsTokenCount":52,)"
                  R"("totalTokenCount":64}})"
                  "\r\n\r\n"
            << "Take the ü"
            << "Weigh **both** options.\n"
            << LLMUsage{9, 3, 52, std::nullopt};

        QTest::newRow("OpenRouter reasoning deltas, details alone, content, then usage with cost")
            << openRouter
            << QByteArray(": OPENROUTER PROCESSING\n\n"
                          R"(data: {"choices":[{"delta":{"role":"assistant","content":"","reasoning":"Step 1",)"
                          R"("reasoning_details":[{"type":"reasoning.text","text":"Step 1"}]}}]})"
                          "\n\n"
                          R"(data: {"choices":[{"delta":{"content":"","reasoning":null,)"
                          R"("reasoning_details":[{"type":"reasoning.summary","summary":", step 2"}]}}]})"
                          "\n\n"
                          R"(data: {"choices":[{"delta":{"content":"Yes","reasoning":null}}]})"
                          "\n\n"
                          R"(data: {"choices":[{"delta":{"content":"."},"finish_reason":"stop"}]})"
                          "\n\n"
                          R"(data: {"choices":[],"usage":{"prompt_tokens":194,"completion_tokens":1040,)"
                          R"("completion_tokens_details":{"reasoning_tokens":1000},"cost":0.0031,"total_tokens":1234}})"
                          "\n\ndata: [DONE]\n\n")
            << "Yes."
            << "Step 1, step 2" << LLMUsage{194, 40, 1000, 0.0031};

        QTest::newRow("local reasoning_content, usage without cost")
            << local
            << QByteArray(R"(data: {"choices":[{"delta":{"reasoning_content":"Hmm"}}]})"
                          "\n\n"
                          R"(data: {"choices":[{"delta":{"reasoning":"…"}}]})"
                          "\n\n"
                          R"(data: {"choices":[{"delta":{"content":"<think>is text here"}}]})"
                          "\n\n"
                          R"(data: {"choices":[],"usage":{"prompt_tokens":5,"completion_tokens":7}})"
                          "\n\n")
            << "<think>is text here"
            << "Hmm…" << LLMUsage{5, 7, 0, std::nullopt};

        QTest::newRow("local think block, blank lines around it dropped")
            << local
            << QByteArray(R"(data: {"choices":[{"delta":{"content":"\n<think>\n\nA <b> tag, </thinking>"}}]})"
                          "\n\n"
                          R"(data: {"choices":[{"delta":{"content":" and more.\n</think>\n\n"}}]})"
                          "\n\n"
                          R"(data: {"choices":[{"delta":{"content":"\n  Answer </think>"}}]})"
                          "\n\n")
            << "Answer </think>"
            << "A <b> tag, </thinking> and more.\n"
            << LLMUsage{};

        QTest::newRow("local answer opening like the tag stays whole")
            << local
            << QByteArray(R"(data: {"choices":[{"delta":{"content":" <thin"}}]})"
                          "\n\n"
                          R"(data: {"choices":[{"delta":{"content":"g> & <think>"}}]})"
                          "\n\n")
            << " <thing> & <think>"
            << "" << LLMUsage{};

        QTest::newRow("local stream cut inside the thought keeps it as reasoning")
            << local
            << QByteArray(R"(data: {"choices":[{"delta":{"content":"<think>half</th"}}]})"
                          "\n\n")
            << ""
            << "half</th" << LLMUsage{};
    }

    void reasoningAndUsage()
    {
        QFETCH(int, provider);
        QFETCH(QByteArray, body);
        QFETCH(QString, answer);
        QFETCH(QString, reasoning);
        QFETCH(LLMUsage, usage);
        for (const QList<QByteArray> &reads : {QList<QByteArray>{body}, bytewise(body)}) {
            const LineOutcome outcome = readAll(LLMProvider(provider), reads, true);
            QCOMPARE(outcome.fragments.join(QString()), answer);
            QCOMPARE(outcome.reasoning.join(QString()), reasoning);
            QCOMPARE(outcome.usage.value_or(LLMUsage{}), usage);
        }
    }

    // A local <think> answer whose every character is its own fragment, read
    // a byte at a time, and the same answer cut in two at every character.
    void thinkTagsSplitAnywhere()
    {
        const QString whole = QStringLiteral("<think>\nPlan: ünïcode 🎉.\n</think>\n\nThe answer.");
        const auto chunk = [](const QString &text) {
            return "data: "
                + jsonText({{"choices", QJsonArray{QJsonObject{{"delta", QJsonObject{{"content", text}}}}}}}) + "\n\n";
        };
        QList<QList<QByteArray>> streams;
        QByteArray perCharacter;
        for (const char32_t c : whole.toUcs4())
            perCharacter += chunk(QString::fromUcs4(&c, 1));
        streams << bytewise(perCharacter);
        for (qsizetype cut = 1; cut < whole.size(); ++cut) {
            if (!whole.at(cut).isLowSurrogate())
                streams << QList<QByteArray>{chunk(whole.left(cut)) + chunk(whole.mid(cut))};
        }
        for (const QList<QByteArray> &stream : std::as_const(streams)) {
            const LineOutcome outcome = readAll(LLMProvider::Local, stream, true);
            QCOMPARE(outcome.fragments.join(QString()), QStringLiteral("The answer."));
            QCOMPARE(outcome.reasoning.join(QString()), QStringLiteral("Plan: ünïcode 🎉.\n"));
        }
    }

    // When the connection ends: whole only when the provider said so, and a
    // whole answer needs some text.
    void endings_data()
    {
        QTest::addColumn<int>("provider");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("fragments");
        QTest::addColumn<QString>("error"); // empty: the answer ends whole
        const int gemini = int(LLMProvider::Gemini), openRouter = int(LLMProvider::OpenRouter),
                  local = int(LLMProvider::Local);
        const QString cut = QStringLiteral("The provider closed the connection before the answer was complete.");
        const QString empty = QStringLiteral("The provider sent an empty answer.");
        const QByteArray text = geminiPart(R"({"text":"t"})") + "\n";
        const QByteArray chunk = R"(data: {"choices":[{"delta":{"content":"c"}}]})"
                                 "\n\n";
        const QByteArray stop = R"(data: {"choices":[{"delta":{},"finish_reason":"stop"}]})"
                                "\n\n";

        QTest::newRow("Gemini: closed after an event") << gemini << text << QStringList{"t"} << cut;
        QTest::newRow("Gemini: finished")
            << gemini << text + R"(data: {"candidates":[{"finishReason":"STOP"}]})" << QStringList{"t"} << QString();
        QTest::newRow("Gemini: finished without a word")
            << gemini
            << QByteArray(R"(data: {"candidates":[{"content":{"parts":[{"text":""}]},"finishReason":"STOP"}]})")
            << QStringList{""} << empty;
        QTest::newRow("Gemini: nothing at all") << gemini << QByteArray() << QStringList{} << cut;
        QTest::newRow("OpenRouter: closed after a chunk") << openRouter << chunk << QStringList{"c"} << cut;
        QTest::newRow("OpenRouter: a null finish reason is no end")
            << openRouter << chunk + R"(data: {"choices":[{"delta":{},"finish_reason":null}]})" << QStringList{"c"}
            << cut;
        QTest::newRow("OpenRouter: finish reason, then usage, then close") << openRouter
                                                                           << chunk + stop
                + R"(data: {"choices":[],"usage":{"total_tokens":3}})"
                  "\n\n" << QStringList{"c"} << QString();
        QTest::newRow("OpenRouter: [DONE] alone")
            << openRouter << QByteArray("data: [DONE]\n\n") << QStringList{} << empty;
        QTest::newRow("Local: only reasoning") << local
                                               << R"(data: {"choices":[{"delta":{"reasoning_content":"hmm"}}]})"
                                                  "\n\n"
                + stop + "data: [DONE]\n\n" << QStringList{}
                                               << empty;
        QTest::newRow("Local: only tool calls")
            << local
            << QByteArray(
                   R"(data: {"choices":[{"delta":{"content":null,"tool_calls":[{"index":0,"function":{"name":"f"}}]}}]})"
                   "\n\n"
                   R"(data: {"choices":[{"delta":{},"finish_reason":"tool_calls"}]})"
                   "\n\n")
            << QStringList{} << empty;
        QTest::newRow("Local: answer and [DONE]") << local << chunk + "data: [DONE]\n\n"
                                                  << QStringList{"c"} << QString();
    }

    void endings()
    {
        QFETCH(int, provider);
        QFETCH(QByteArray, body);
        QFETCH(QStringList, fragments);
        QFETCH(QString, error);
        for (const QList<QByteArray> &reads : {QList<QByteArray>{body}, bytewise(body)}) {
            const LineOutcome outcome = readAll(LLMProvider(provider), reads, true);
            QCOMPARE(outcome.fragments, fragments);
            QCOMPARE(int(outcome.ending), int(error.isEmpty() ? Ending::Done : Ending::Error));
            QCOMPARE(outcome.error, error);
        }
    }

    void geminiBody()
    {
        const QList<LLMTurn> turns = {{QStringLiteral("model"), QString(), kImage, QStringLiteral("image/webp")},
                                      {QStringLiteral("user"), QStringLiteral("Ünïcode ✓")}};
        const ProviderRequest request = geminiRequest({}, {}, {}, {turns, QStringLiteral("word"), std::nullopt, {}});
        QCOMPARE(request.body,
                 QByteArray(R"({"contents":[)"
                            R"({"parts":[{"inlineData":{"data":")"
                            + kImageBase64.toLatin1()
                            + R"(","mimeType":"image/webp"}}],"role":"model"},)"
                              R"({"parts":[{"text":")"
                            + QStringLiteral("Ünïcode ✓").toUtf8()
                            + R"("}],"role":"user"},)"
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
            parsed(geminiRequest({}, {}, {}, {turns, message, image, QStringLiteral("image/jpeg")}))
                .value("contents")
                .toArray();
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
            parsed(openRouterRequest({}, {}, {}, {turns, message, image, QStringLiteral("image/jpeg")}))
                .value("messages")
                .toArray();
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
        const QJsonArray contents = parsed(geminiRequest({}, {}, {}, {turns, QStringLiteral("next"), std::nullopt, {}}))
                                        .value("contents")
                                        .toArray();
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
        const ProviderRequest request = openRouterRequest({}, {}, QStringLiteral("openai/o3-mini"),
                                                          {turns, QStringLiteral("next"), std::nullopt, {}});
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
    }

    void geminiAsksThinkingModelsForThoughts()
    {
        QFETCH(QString, model);
        QFETCH(bool, asked);
        const QJsonObject generation = parsed(geminiRequest({}, {}, model, {{}, QStringLiteral("q"), std::nullopt, {}}))
                                           .value("generationConfig")
                                           .toObject();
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
        QTest::newRow("password on this machine")
            << "http://alice:secret@127.0.0.1:1/v1" << false << "http://alice:***@127.0.0.1:1/v1"
            << "";
        QTest::newRow("encoded password elsewhere")
            << "http://bob:p%40ss@gpu.lan:8080/v1" << false << "http://bob:***@gpu.lan:8080/v1"
            << "gpu.lan";
        QTest::newRow("key over http elsewhere")
            << "http://192.168.1.20:11434/v1" << true << "http://192.168.1.20:11434/v1"
            << "192.168.1.20";
        QTest::newRow("key to localhost") << "http://localhost:11434/v1" << true << "http://localhost:11434/v1"
                                          << "";
        QTest::newRow("key to IPv6 loopback") << "http://[::1]:8080/v1" << true << "http://[::1]:8080/v1"
                                              << "";
        QTest::newRow("nothing secret over http") << "http://gpu.lan/v1" << false << "http://gpu.lan/v1"
                                                  << "";
        QTest::newRow("key and password over https")
            << "https://alice:secret@gpu.lan/v1" << true << "https://alice:***@gpu.lan/v1"
            << "";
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

private:
    void check(LLMProvider provider, const QByteArray &body, const QStringList &fragments, int ending,
               const QString &error)
    {
        // The connection stays open: what the lines alone do.
        for (const QList<QByteArray> &reads : {QList<QByteArray>{body + '\n'}, bytewise(body + '\n')}) {
            const LineOutcome outcome = readAll(provider, reads, false);
            QCOMPARE(outcome.fragments, fragments);
            QCOMPARE(int(outcome.ending), ending);
            QCOMPARE(outcome.error, error);
        }
    }
};

QTEST_GUILESS_MAIN(TestLLMWire)
#include "tst_llmwire.moc"
