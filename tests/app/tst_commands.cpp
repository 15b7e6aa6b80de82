#include "platform/Preferences.h"
#include "platform/UserDefaults.h"
#include "services/KeychainHelper.h"
#include "support/IsolatedHome.h"
#include "support/LoopbackServer.h"
#include "support/ProviderEvents.h"

#include "ProgramRun.h"

#include <QProcess>
#include <QTest>

#include <csignal>
#include <memory>

// The headless commands of the real program, against the loopback provider and the session keyring.
class TestCommands : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<IsolatedHome> m_home;
    std::unique_ptr<LoopbackServer> m_server;
    QString m_localAddress;

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Qt's network thread now and then leaves an unreachable cycle of its own
        // objects at exit, which would turn the exit status into a leak report.
        // Our own code paths are leak-checked in process by the view model and client tests.
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        env.insert(QStringLiteral("TARNWICK_GEMINI_BASE_URL"), m_server->baseUrl());
        env.insert(QStringLiteral("TARNWICK_OPENROUTER_BASE_URL"), m_server->baseUrl());
        env.insert(QStringLiteral("TARNWICK_LOCAL_BASE_URL"), m_localAddress.isEmpty() ? m_server->baseUrl() + QStringLiteral("/v1") : m_localAddress);
        return env;
    }

    ProgramRun run(const QStringList &args, const QByteArray &input = {})
    {
        return runProgram(args, environment(), input);
    }

private Q_SLOTS:
    void init()
    {
        m_home = std::make_unique<IsolatedHome>();
        m_server = std::make_unique<LoopbackServer>();
    }

    void cleanup()
    {
        m_localAddress.clear();
        m_server.reset();
        m_home.reset();
    }

    void setKeyThenAskStreamsTheAnswer()
    {
        ProgramRun stored = run({QStringLiteral("set-key"), QStringLiteral("gemini")}, "  cli-key-\xc3\xa9\n");
        QCOMPARE(stored.exitCode, 0);
        QCOMPARE(KeychainHelper::load(KeychainHelper::geminiAccount), QStringLiteral("cli-key-é"));

        m_server->enqueue(ScriptedResponse::withBody(200, geminiEvent("Hello") + geminiEvent(", world") + geminiFinish(), 3));
        ProgramRun asked = run({QStringLiteral("ask"), QStringLiteral("--model"), QStringLiteral("gemini-x"),
                                QStringLiteral("say"), QStringLiteral("hello")});
        QVERIFY2(asked.exitCode == 0, asked.err.constData());
        QCOMPARE(asked.out, "Hello, world");
        QVERIFY(asked.err.isEmpty());
        const RecordedRequest &request = m_server->requests().first();
        QCOMPARE(request.path, "/v1beta/models/gemini-x:streamGenerateContent");
        QVERIFY(request.body.contains("\"text\":\"say hello\""));
        // Nothing is saved: no history, and the model override stays out of the preferences.
        QVERIFY(!QFile::exists(m_home->historyFile()));
        QVERIFY(!UserDefaults(m_home->preferencesFile()).contains(Preferences::selectedGeminiModel));
    }

    void askReadsThePromptFromStandardInput()
    {
        QVERIFY(KeychainHelper::save(KeychainHelper::openRouterAccount, QStringLiteral("router-key")));
        m_server->enqueue(ScriptedResponse::withBody(
            200, "data: {\"choices\":[{\"delta\":{\"content\":\"piped\"}}]}\n\ndata: [DONE]\n\n"));
        ProgramRun asked
            = run({QStringLiteral("ask"), QStringLiteral("--provider"), QStringLiteral("openrouter")}, "from stdin\n");
        QCOMPARE(asked.exitCode, 0);
        QCOMPARE(asked.out, "piped");
        QCOMPARE(m_server->requests().first().path, "/api/v1/chat/completions");
        QVERIFY(m_server->requests().first().body.contains("from stdin"));
    }

    void askFailuresGoToStandardError_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("error");
        QTest::newRow("rejected key") << QStringList{"ask", "hi"} << 401 << 1
                                      << QStringLiteral("Invalid API key. Please check your key in Settings.");
        QTest::newRow("unknown provider") << QStringList{"ask", "--provider", "claude", "hi"} << 0 << 2
                                          << QStringLiteral("Unknown provider");
        QTest::newRow("nothing to send") << QStringList{"ask", "  "} << 0 << 2 << QStringLiteral("Nothing to send");
        QTest::newRow("unreadable image") << QStringList{"ask", "--image", "/nonexistent.png"} << 0 << 2
                                          << QStringLiteral("Cannot attach \u201cnonexistent.png\u201d: the file does not exist.");
        QTest::newRow("a device as image") << QStringList{"ask", "--image", "/dev/zero", "hi"} << 0 << 2
                                           << QStringLiteral("it is not a regular file");
        QTest::newRow("unknown preset") << QStringList{"ask", "--preset", "nope", "hi"} << 0 << 2
                                        << QStringLiteral("Unknown preset \"nope\". Presets: fix, explain, translate, summarize.");
    }

    void askFailuresGoToStandardError()
    {
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QFETCH(int, exitCode);
        QFETCH(QString, error);
        QVERIFY(KeychainHelper::save(KeychainHelper::geminiAccount, QStringLiteral("key")));
        if (status)
            m_server->enqueue(ScriptedResponse::withBody(status, "{}", 0, 0, "application/json"));
        ProgramRun asked = run(args);
        QCOMPARE(asked.exitCode, exitCode);
        QVERIFY(asked.out.isEmpty());
        QVERIFY2(QString::fromUtf8(asked.err).contains(error), asked.err.constData());
    }

    // An answer that breaks off keeps what came and fails loudly. How each
    // kind of break reads is the client's test; here the command's side of it.
    void askKeepsWhatCameOfABrokenAnswer()
    {
        QVERIFY(KeychainHelper::save(KeychainHelper::geminiAccount, QStringLiteral("key")));
        m_server->enqueue(
            ScriptedResponse::withBody(200,
                                       geminiEvent("Half an ans")
                                           + "{\n  \"error\": {\n    \"code\": 503,\n    \"message\": \"The model is "
                                             "overloaded.\",\n    \"status\": \"UNAVAILABLE\"\n  }\n}\n"));
        ProgramRun asked = run({QStringLiteral("ask"), QStringLiteral("hi")});
        QCOMPARE(asked.exitCode, 1);
        QCOMPARE(asked.out, "Half an ans");
        QVERIFY2(asked.err.contains("The model is overloaded."), asked.err.constData());
    }

    void askWithoutKeySaysSo()
    {
        QVERIFY(KeychainHelper::save(KeychainHelper::openRouterAccount, QString()));
        ProgramRun asked = run(
            {QStringLiteral("ask"), QStringLiteral("--provider"), QStringLiteral("OpenRouter"), QStringLiteral("hi")});
        QCOMPARE(asked.exitCode, 1);
        QCOMPARE(asked.err, "No API key set for OpenRouter. Open Settings to configure it.\n");
        QVERIFY(m_server->requests().isEmpty());
    }

    void interruptCancelsTheRequest()
    {
        QVERIFY(KeychainHelper::save(KeychainHelper::geminiAccount, QStringLiteral("key")));
        ScriptedResponse stall = ScriptedResponse::withBody(200, geminiEvent("begun"));
        stall.ending = ScriptedResponse::Ending::Stall;
        m_server->enqueue(stall);
        QProcess process;
        process.setProcessEnvironment(environment());
        process.start(QStringLiteral(TARNWICK_BINARY), {QStringLiteral("ask"), QStringLiteral("hi")});
        process.closeWriteChannel();
        QVERIFY(QTest::qWaitFor([&] { return process.bytesAvailable() >= 5; }, 20000));
        ::kill(pid_t(process.processId()), SIGINT);
        QVERIFY(QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 20000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 130);
        QCOMPARE(process.readAllStandardOutput(), "begun");
        QVERIFY(QTest::qWaitFor([this] { return m_server->requests().first().closedByClient; }, 10000));
    }

    void setKeyRefusesEmptyInputAndArguments()
    {
        QVERIFY(KeychainHelper::save(KeychainHelper::geminiAccount, QStringLiteral("kept")));
        QCOMPARE(run({QStringLiteral("set-key"), QStringLiteral("gemini")}, "\n").exitCode, 2);
        QCOMPARE(run({QStringLiteral("set-key"), QStringLiteral("gemini"), QStringLiteral("secret")}).exitCode, 2);
        QCOMPARE(run({QStringLiteral("set-key"), QStringLiteral("claude")}, "x").exitCode, 2);
        QCOMPARE(KeychainHelper::load(KeychainHelper::geminiAccount), QStringLiteral("kept"));
    }

    void modelsPrintsAndCachesTheCatalogue()
    {
        QVERIFY(KeychainHelper::save(KeychainHelper::openRouterAccount, QStringLiteral("router-key")));
        m_server->enqueue(ScriptedResponse::withBody(
            200, R"({"data":[{"id":"openai/o3-mini"},{"name":"no id"},{"id":"anthropic/claude"}]})", 0, 0,
            "application/json"));
        ProgramRun listed = run({QStringLiteral("models")});
        QCOMPARE(listed.exitCode, 0);
        QCOMPARE(listed.out, "anthropic/claude\nopenai/o3-mini\n");
        QCOMPARE(m_server->requests().first().header("Authorization"), "Bearer router-key");
        UserDefaults stored(m_home->preferencesFile());
        QCOMPARE(stored.stringList(Preferences::cachedOpenRouterModels),
                 (QStringList{"anthropic/claude", "openai/o3-mini"}));
    }

    // Standard output holds the answer alone; the reasoning and the usage go
    // to standard error, and only when asked for.
    void askPrintsReasoningAndUsageOnlyToStandardError()
    {
        QVERIFY(KeychainHelper::save(KeychainHelper::localAccount, QString()));
        const QByteArray body = "data: {\"choices\":[{\"delta\":{\"content\":\"<think>\\nWhy not\"}}]}\n\n"
                                "data: {\"choices\":[{\"delta\":{\"content\":\"?</think>\\n\\nSure.\"}}]}\n\n"
                                "data: {\"choices\":[],\"usage\":{\"prompt_tokens\":12,\"completion_tokens\":30,"
                                "\"completion_tokens_details\":{\"reasoning_tokens\":20},\"cost\":0.00012}}\n\n"
                                "data: [DONE]\n\n";
        const QStringList args = {QStringLiteral("ask"), QStringLiteral("--provider"), QStringLiteral("local"),
                                  QStringLiteral("--model"), QStringLiteral("qwen3"), QStringLiteral("hi")};
        m_server->enqueue(ScriptedResponse::withBody(200, body, 7));
        ProgramRun plain = run(args);
        QVERIFY2(plain.exitCode == 0, plain.err.constData());
        QCOMPARE(plain.out, "Sure.");
        QVERIFY(plain.err.isEmpty());
        QVERIFY(m_server->requests().first().body.contains(R"("stream_options":{"include_usage":true})"));

        m_server->enqueue(ScriptedResponse::withBody(200, body, 7));
        ProgramRun told = run(args + QStringList{QStringLiteral("--reasoning"), QStringLiteral("--usage")});
        QVERIFY2(told.exitCode == 0, told.err.constData());
        QCOMPARE(told.out, "Sure.");
        QCOMPARE(told.err, "Why not?\ntokens: prompt 12, answer 10, thoughts 20; cost $0.00012\n");
    }

    // A preset added on the command line: ask fills its template and sends its
    // instructions where each provider wants them, to its provider and model.
    void askWithAPreset_data()
    {
        QTest::addColumn<QString>("provider");
        QTest::newRow("Gemini") << "gemini";
        QTest::newRow("OpenRouter") << "OpenRouter";
        QTest::newRow("Local") << "local";
    }

    void askWithAPreset()
    {
        QFETCH(QString, provider);
        QVERIFY(KeychainHelper::save(KeychainHelper::geminiAccount, QStringLiteral("key")));
        QVERIFY(KeychainHelper::save(KeychainHelper::openRouterAccount, QStringLiteral("key")));
        QVERIFY(KeychainHelper::save(KeychainHelper::localAccount, QString()));
        const ProgramRun added = run({"preset", "add", "tr", "--instructions", "Be terse.", "--template",
                                      "Translate: {input}", "--provider", provider, "--model", "m-1"});
        QVERIFY2(added.exitCode == 0, added.err.constData());
        const bool gemini = provider == QLatin1String("gemini");
        m_server->enqueue(ScriptedResponse::withBody(
            200, gemini ? geminiEvent("Kurz.") + geminiFinish() : chatChunk("Kurz.") + "data: [DONE]\n\n"));
        const ProgramRun asked = run({"ask", "--preset", "tr", "short"});
        QVERIFY2(asked.exitCode == 0, asked.err.constData());
        QCOMPARE(asked.out, "Kurz.");
        const RecordedRequest &request = m_server->requests().first();
        QVERIFY(request.body.contains("Translate: short"));
        QVERIFY(request.path.contains("m-1") || request.body.contains("\"model\":\"m-1\""));
        QVERIFY2(request.body.contains(gemini ? R"("systemInstruction":{"parts":[{"text":"Be terse."}]})"
                                              : R"("messages":[{"content":"Be terse.","role":"system"},)"),
                 request.body.constData());

        QCOMPARE(run({"preset", "remove", "tr"}).exitCode, 0);
        QVERIFY(!run({"preset", "list"}).out.contains("tr\t"));
    }

    // A local server needs no key; one that is stored goes along.
    void askLocalWithAndWithoutKey_data()
    {
        QTest::addColumn<QByteArray>("key");
        QTest::newRow("no key") << QByteArray();
        QTest::newRow("a stored key") << QByteArray("llama-secret");
    }

    void askLocalWithAndWithoutKey()
    {
        QFETCH(QByteArray, key);
        QVERIFY(KeychainHelper::save(KeychainHelper::localAccount, QString()));
        if (!key.isEmpty())
            QCOMPARE(run({QStringLiteral("set-key"), QStringLiteral("local")}, key + "\n").exitCode, 0);
        m_server->enqueue(ScriptedResponse::withBody(
            200, "data: {\"choices\":[{\"delta\":{\"content\":\"Hello there\"}}]}\n\ndata: [DONE]\n\n", 5));
        ProgramRun asked = run({QStringLiteral("ask"), QStringLiteral("--provider"), QStringLiteral("local"),
                                QStringLiteral("--model"), QStringLiteral("llama3.2:latest"), QStringLiteral("hello")});
        QVERIFY2(asked.exitCode == 0, asked.err.constData());
        QCOMPARE(asked.out, "Hello there");
        const RecordedRequest &request = m_server->requests().first();
        QCOMPARE(request.path, "/v1/chat/completions");
        QCOMPARE(request.header("Authorization"), key.isEmpty() ? QByteArray() : "Bearer " + key);
        QVERIFY(request.body.contains("\"model\":\"llama3.2:latest\""));
    }

    void askLocalNeedsAModelAndAServer()
    {
        ProgramRun noModel
            = run({QStringLiteral("ask"), QStringLiteral("--provider"), QStringLiteral("Local"), QStringLiteral("hi")});
        QCOMPARE(noModel.exitCode, 1);
        QCOMPARE(noModel.err, "No model chosen for Local. Open Settings to pick one of the server's models.\n");

        m_localAddress = m_server->baseUrl() + QStringLiteral("/v1");
        m_server.reset();
        m_server = std::make_unique<LoopbackServer>();
        ProgramRun refused = run({QStringLiteral("ask"), QStringLiteral("--provider"), QStringLiteral("local"),
                                  QStringLiteral("--model"), QStringLiteral("m"), QStringLiteral("hi")});
        QCOMPARE(refused.exitCode, 1);
        QCOMPARE(QString::fromUtf8(refused.err),
                 QStringLiteral("Cannot reach %1: connection refused. Is the server running?\n").arg(m_localAddress));
        ProgramRun listed = run({QStringLiteral("models"), QStringLiteral("--provider"), QStringLiteral("local")});
        QCOMPARE(listed.exitCode, 1);
        QCOMPARE(listed.err, refused.err);
    }

    // A password in the server address never shows in what the user reads.
    void serverPasswordIsMasked()
    {
        const quint16 closedPort = m_server->port();
        m_server.reset();
        m_server = std::make_unique<LoopbackServer>();
        m_localAddress = QStringLiteral("http://alice:secret@127.0.0.1:%1/v1").arg(closedPort);
        const ProgramRun refused = run({QStringLiteral("ask"), QStringLiteral("--provider"), QStringLiteral("local"),
                                        QStringLiteral("--model"), QStringLiteral("m"), QStringLiteral("hi")});
        QCOMPARE(refused.exitCode, 1);
        QCOMPARE(QString::fromUtf8(refused.err),
                 QStringLiteral("Cannot reach http://alice:***@127.0.0.1:%1/v1: connection refused. Is the server "
                                "running?\n")
                     .arg(closedPort));
    }

    void modelsOfTheLocalServer()
    {
        m_server->enqueue(ScriptedResponse::withBody(
            200, R"({"object":"list","data":[{"id":"qwen3:8b","object":"model","created":1754524122,"owned_by":"library"},{"id":"llama3.2:latest","object":"model","created":1733486061,"owned_by":"library"}]})",
            0, 0, "application/json"));
        ProgramRun listed = run({QStringLiteral("models"), QStringLiteral("--provider"), QStringLiteral("local")});
        QCOMPARE(listed.exitCode, 0);
        QCOMPARE(listed.out, "llama3.2:latest\nqwen3:8b\n");
        QCOMPARE(m_server->requests().first().path, "/v1/models");
        UserDefaults stored(m_home->preferencesFile());
        QCOMPARE(stored.stringList(Preferences::cachedLocalModels), (QStringList{"llama3.2:latest", "qwen3:8b"}));
        QVERIFY(!stored.contains(Preferences::cachedOpenRouterModels));
        QCOMPARE(run({QStringLiteral("models"), QStringLiteral("--provider"), QStringLiteral("gemini")}).exitCode, 2);
    }

    // A list whose every entry is unusable (ids that are numbers, null, empty) is no list.
    void modelsWithoutUsableEntriesFail()
    {
        m_server->enqueue(ScriptedResponse::withBody(200, R"({"data":[{"id":7},{"id":null},{"id":""},{}]})", 0, 0,
                                                     "application/json"));
        const ProgramRun listed = run({QStringLiteral("models"), QStringLiteral("--provider"), QStringLiteral("local")});
        QCOMPARE(listed.exitCode, 1);
        QVERIFY(listed.out.isEmpty());
        QVERIFY2(listed.err.contains("The server listed no usable models."), listed.err.constData());
    }

    // An answer that cannot be written stops, and says so.
    void askIntoAFullDiskFails()
    {
        QVERIFY(KeychainHelper::save(KeychainHelper::geminiAccount, QStringLiteral("key")));
        m_server->enqueue(eventStream(answerEvents(EventDialect::Gemini, {"Lost ", "answer"}, true), 0));
        const ProgramRun asked = runProgram({QStringLiteral("ask"), QStringLiteral("hi")}, environment(), {},
                                            QStringLiteral("/dev/full"));
        QCOMPARE(asked.exitCode, 1);
        QVERIFY2(asked.err.contains("cannot write to standard output: No space left on device"), asked.err.constData());
    }
};

QTEST_GUILESS_MAIN(TestCommands)
#include "tst_commands.moc"
