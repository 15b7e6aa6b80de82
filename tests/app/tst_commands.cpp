// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Preferences.h"
#include "platform/UserDefaults.h"
#include "services/KeychainHelper.h"
#include "store/ConversationFormat.h"
#include "store/JournalRecord.h"
#include "support/IsolatedHome.h"
#include "support/LoopbackServer.h"
#include "support/PdfFixtures.h"
#include "support/ProviderEvents.h"

#include "ProgramRun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Printed
{
    int exitCode;
    QString out;
    QString err;
};

// `tarnwick history` as a user runs it, on files written by hand.
Printed runTarnwick(const QStringList &arguments)
{
    const ProgramRun run = runProgram(arguments);
    return {run.exitCode, QString::fromUtf8(run.out), QString::fromUtf8(run.err)};
}

void writeHistory(const IsolatedHome &home, const QByteArray &bytes)
{
    const QString folder = home.dataHome() + QStringLiteral("/Tarnwick");
    QDir().mkpath(folder);
    QFile file(folder + QStringLiteral("/conversations.json"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Older first in the file; an image, lower-case id, plain slashes, members in
// any order, an answer cut short with its error.
const char *const kHandWritten = R"([
 {"id": "e621e1f8-c36c-495a-93fc-0c247a3e6e5f", "title": "Explain quicksort", "date": 600000000.25,
  "messages": [
   {"role": "user", "content": "Explain quicksort", "imageMIME": "image/png", "imageData": "iVBORw0KGgo="},
   {"imageMIME": "image\/png", "content": "Pick a **pivot**.\n\n```py\nsort(a)\n```", "role": "assistant",
    "error": "The connection was cut."}]},
 {"messages": [], "date": 700000000, "title": "Second\nline", "id": "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0"}
])";

constexpr int kTimeout = 60000; // generous: a loaded machine and sanitizers
constexpr uid_t kNobody = 65534;

QString sharedFolderName()
{
    return QStringLiteral("tarnwick-") + QString::number(::getuid());
}

} // namespace

// The command line of the real program: the headless commands against the
// loopback provider, the session keyring and history files written by hand;
// what a start does with its words, how it reaches a running instance, where
// it keeps its socket, what it lets out.
class TestCommands : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<IsolatedHome> m_home;
    std::unique_ptr<LoopbackServer> m_server;
    QString m_localAddress;
    QTemporaryDir m_files;

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = loopbackEnvironment(m_server->baseUrl());
        if (!m_localAddress.isEmpty())
            env.insert(QStringLiteral("TARNWICK_LOCAL_BASE_URL"), m_localAddress);
        return env;
    }

    ProgramRun run(const QStringList &args, const QByteArray &input = {})
    {
        return runProgram(args, environment(), input);
    }

    // Writes a file for `ask --file` and gives its path.
    QString write(const QString &name, const QByteArray &bytes)
    {
        QFile file(m_files.filePath(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write a fixture");
        return file.fileName();
    }

    ProgramRun askWithFiles(const QStringList &args)
    {
        return run(QStringList{QStringLiteral("ask"), QStringLiteral("--model"), QStringLiteral("m")} + args);
    }

    QString runtimeFolder() const { return m_home->path() + QStringLiteral("/runtime"); }

    // For starts that reach the tray program: its socket folder and its event trace.
    QProcessEnvironment trayEnvironment() const
    {
        QProcessEnvironment env = environment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeFolder());
        env.insert(QStringLiteral("TARNWICK_TRACE_EVENTS"), QStringLiteral("1"));
        env.remove(QStringLiteral("TARNWICK_ALLOW_CORE_DUMPS"));
        return env;
    }

    // Starts the tray program and waits until it has launched and listens.
    bool startTray(QProcess &tray, QByteArray &trace)
    {
        tray.setProcessEnvironment(trayEnvironment());
        tray.start(QStringLiteral(TARNWICK_BINARY), {});
        return QTest::qWaitFor(
                   [&] {
            trace += tray.readAllStandardError();
            return (trace.contains(" launched\n")
                    && QFileInfo::exists(runtimeFolder() + QStringLiteral("/tarnwick/tarnwick.socket")))
                || tray.state() == QProcess::NotRunning;
                   },
                   kTimeout)
            && tray.state() == QProcess::Running;
    }

private Q_SLOTS:
    void init()
    {
        m_home = std::make_unique<IsolatedHome>();
        m_server = std::make_unique<LoopbackServer>();
        QVERIFY(QDir().mkpath(runtimeFolder()));
        QFile::setPermissions(runtimeFolder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    void cleanup()
    {
        m_localAddress.clear();
        m_server.reset();
        m_home.reset();
    }

    void setKeyThenAskStreamsTheAnswer()
    {
        ProgramRun stored = run({"set-key", "gemini"}, "  cli-key-\xc3\xa9\n");
        QCOMPARE(stored.exitCode, 0);
        QCOMPARE(KeychainHelper::load(KeychainHelper::geminiAccount), QStringLiteral("cli-key-é"));

        m_server->enqueue(
            ScriptedResponse::withBody(200, geminiEvent("Hello") + geminiEvent(", world") + geminiFinish(), 3));
        ProgramRun asked = run({"ask", "--model", "gemini-x", "say", "hello"});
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
        ProgramRun asked = run({"ask", "--provider", "openrouter"}, "from stdin\n");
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
        QTest::newRow("unknown provider")
            << QStringList{"ask", "--provider", "claude", "hi"} << 0 << 2 << QStringLiteral("Unknown provider");
        QTest::newRow("nothing to send") << QStringList{"ask", "  "} << 0 << 2 << QStringLiteral("Nothing to send");
        QTest::newRow("unreadable image")
            << QStringList{"ask", "--image", "/nonexistent.png"} << 0 << 2
            << QStringLiteral("Cannot attach \u201cnonexistent.png\u201d: the file does not exist.");
        QTest::newRow("a device as image")
            << QStringList{"ask", "--image", "/dev/zero", "hi"} << 0 << 2 << QStringLiteral("it is not a regular file");
        QTest::newRow("no key") << QStringList{"ask", "--provider", "OpenRouter", "hi"} << 0 << 1
                                << QStringLiteral("No API key set for OpenRouter. Open Settings to configure it.\n");
        QTest::newRow("a local server without a model")
            << QStringList{"ask", "--provider", "Local", "hi"} << 0 << 1
            << QStringLiteral("No model chosen for Local. Open Settings to pick one of the server's models.\n");
        QTest::newRow("unknown preset") << QStringList{"ask", "--preset", "nope", "hi"} << 0 << 2
                                        << QStringLiteral(
                                               "Unknown preset \"nope\". Presets: fix, explain, translate, summarize.");
    }

    void askFailuresGoToStandardError()
    {
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QFETCH(int, exitCode);
        QFETCH(QString, error);
        QVERIFY(KeychainHelper::save(KeychainHelper::geminiAccount, QStringLiteral("key")));
        QVERIFY(KeychainHelper::save(KeychainHelper::openRouterAccount, QString()));
        if (status)
            m_server->enqueue(ScriptedResponse::withBody(status, "{}", 0, 0, "application/json"));
        ProgramRun asked = run(args);
        QCOMPARE(asked.exitCode, exitCode);
        QVERIFY(asked.out.isEmpty());
        QVERIFY2(QString::fromUtf8(asked.err).contains(error), asked.err.constData());
        QCOMPARE(m_server->requests().size(), status ? 1 : 0);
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
        ProgramRun asked = run({"ask", "hi"});
        QCOMPARE(asked.exitCode, 1);
        QCOMPARE(asked.out, "Half an ans");
        QVERIFY2(asked.err.contains("The model is overloaded."), asked.err.constData());
    }

    void interruptCancelsTheRequest()
    {
        QVERIFY(KeychainHelper::save(KeychainHelper::geminiAccount, QStringLiteral("key")));
        ScriptedResponse stall = ScriptedResponse::withBody(200, geminiEvent("begun"));
        stall.ending = ScriptedResponse::Ending::Stall;
        m_server->enqueue(stall);
        QProcess process;
        process.setProcessEnvironment(environment());
        process.start(QStringLiteral(TARNWICK_BINARY), {"ask", "hi"});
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
        QCOMPARE(run({"set-key", "gemini"}, "\n").exitCode, 2);
        QCOMPARE(run({"set-key", "gemini", "secret"}).exitCode, 2);
        QCOMPARE(run({"set-key", "claude"}, "x").exitCode, 2);
        QCOMPARE(KeychainHelper::load(KeychainHelper::geminiAccount), QStringLiteral("kept"));
    }

    void modelsPrintsAndCachesTheCatalogue()
    {
        QVERIFY(KeychainHelper::save(KeychainHelper::openRouterAccount, QStringLiteral("router-key")));
        m_server->enqueue(ScriptedResponse::withBody(
            200, R"({"data":[{"id":"openai/o3-mini"},{"name":"no id"},{"id":"anthropic/claude"}]})", 0, 0,
            "application/json"));
        ProgramRun listed = run({"models"});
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
        const QStringList args = {"ask", "--provider", "local", "--model", "qwen3", "hi"};
        m_server->enqueue(ScriptedResponse::withBody(200, body, 7));
        ProgramRun plain = run(args);
        QVERIFY2(plain.exitCode == 0, plain.err.constData());
        QCOMPARE(plain.out, "Sure.");
        QVERIFY(plain.err.isEmpty());
        QVERIFY(m_server->requests().first().body.contains(R"("stream_options":{"include_usage":true})"));

        m_server->enqueue(ScriptedResponse::withBody(200, body, 7));
        ProgramRun told = run(args + QStringList{"--reasoning", "--usage"});
        QVERIFY2(told.exitCode == 0, told.err.constData());
        QCOMPARE(told.out, "Sure.");
        QCOMPARE(told.err, "Why not?\ntokens: prompt 12, answer 10, thoughts 20; cost $0.00012\n");
    }

    // A preset added on the command line: ask fills its template and sends its
    // instructions where each provider wants them, to its provider and model.
    void askWithAPreset_data() { addProviderRows(); }

    void askWithAPreset()
    {
        QFETCH(QString, provider);
        QVERIFY(KeychainHelper::save(KeychainHelper::geminiAccount, QStringLiteral("key")));
        QVERIFY(KeychainHelper::save(KeychainHelper::openRouterAccount, QStringLiteral("key")));
        QVERIFY(KeychainHelper::save(KeychainHelper::localAccount, QString()));
        const ProgramRun added = run({"preset", "add", "tr", "--instructions", "Be terse.", "--template",
                                      "Translate: {input}", "--provider", provider, "--model", "m-1"});
        QVERIFY2(added.exitCode == 0, added.err.constData());
        const bool gemini = provider == QLatin1String("Gemini");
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

    // A local server needs no key (the reasoning test asks without one); a stored one goes along.
    void askLocalWithAStoredKey()
    {
        QCOMPARE(run({"set-key", "local"}, "llama-secret\n").exitCode, 0);
        m_server->enqueue(ScriptedResponse::withBody(200, chatChunk("Hello there") + "data: [DONE]\n\n", 5));
        ProgramRun asked = run({"ask", "--provider", "local", "--model", "llama3.2:latest", "hello"});
        QVERIFY2(asked.exitCode == 0, asked.err.constData());
        QCOMPARE(asked.out, "Hello there");
        const RecordedRequest &request = m_server->requests().first();
        QCOMPARE(request.path, "/v1/chat/completions");
        QCOMPARE(request.header("Authorization"), "Bearer llama-secret");
        QVERIFY(request.body.contains("\"model\":\"llama3.2:latest\""));
    }

    // A server that refuses is named, with any password in its address masked,
    // by both commands that reach it.
    void unreachableServerIsNamedWithoutItsPassword()
    {
        const quint16 closedPort = m_server->port();
        m_server = std::make_unique<LoopbackServer>();
        m_localAddress = QStringLiteral("http://alice:secret@127.0.0.1:%1/v1").arg(closedPort);
        const ProgramRun refused = run({"ask", "--provider", "local", "--model", "m", "hi"});
        QCOMPARE(refused.exitCode, 1);
        QCOMPARE(QString::fromUtf8(refused.err),
                 QStringLiteral("Cannot reach http://alice:***@127.0.0.1:%1/v1: connection refused. Is the server "
                                "running?\n")
                     .arg(closedPort));
        const ProgramRun listed = run({"models", "--provider", "local"});
        QCOMPARE(listed.exitCode, 1);
        QCOMPARE(listed.err, refused.err);
    }

    void modelsOfTheLocalServer()
    {
        m_server->enqueue(ScriptedResponse::withBody(
            200, R"({"object":"list","data":[{"id":"qwen3:8b"},{"id":"llama3.2:latest"}]})", 0, 0, "application/json"));
        ProgramRun listed = run({"models", "--provider", "local"});
        QCOMPARE(listed.exitCode, 0);
        QCOMPARE(listed.out, "llama3.2:latest\nqwen3:8b\n");
        QCOMPARE(m_server->requests().first().path, "/v1/models");
        UserDefaults stored(m_home->preferencesFile());
        QCOMPARE(stored.stringList(Preferences::cachedLocalModels), (QStringList{"llama3.2:latest", "qwen3:8b"}));
        QVERIFY(!stored.contains(Preferences::cachedOpenRouterModels));
        QCOMPARE(run({"models", "--provider", "gemini"}).exitCode, 2);
    }

    // A list whose every entry is unusable (ids that are numbers, null, empty) is no list.
    void modelsWithoutUsableEntriesFail()
    {
        m_server->enqueue(ScriptedResponse::withBody(200, R"({"data":[{"id":7},{"id":null},{"id":""},{}]})", 0, 0,
                                                     "application/json"));
        const ProgramRun listed = run({"models", "--provider", "local"});
        QCOMPARE(listed.exitCode, 1);
        QVERIFY(listed.out.isEmpty());
        QVERIFY2(listed.err.contains("The server listed no usable models."), listed.err.constData());
    }

    // An answer that cannot be written stops, and says so.
    void askIntoAFullDiskFails()
    {
        QVERIFY(KeychainHelper::save(KeychainHelper::geminiAccount, QStringLiteral("key")));
        m_server->enqueue(eventStream(answerEvents(EventDialect::Gemini, {"Lost ", "answer"}, true), 0));
        const ProgramRun asked = runProgram({"ask", "hi"}, environment(), {}, QStringLiteral("/dev/full"));
        QCOMPARE(asked.exitCode, 1);
        QVERIFY2(asked.err.contains("cannot write to standard output: No space left on device"), asked.err.constData());
    }

    void historyListsAndShowsHandWrittenFile()
    {
        writeHistory(*m_home, kHandWritten);

        const Printed list = runTarnwick({"history"});
        QCOMPARE(list.exitCode, 0);
        const QStringList lines = list.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines.at(0).startsWith(QLatin1String("0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0\t")),
                 qPrintable(lines.at(0)));
        QVERIFY(lines.at(0).endsWith(QLatin1String(" ago\tSecond line")));
        QVERIFY(lines.at(1).startsWith(QLatin1String("E621E1F8-C36C-495A-93FC-0C247A3E6E5F\t")));
        QVERIFY(lines.at(1).endsWith(QLatin1String("\tExplain quicksort")));

        const Printed show = runTarnwick({"history", "show", "E621E1F8-C36C-495A-93FC-0C247A3E6E5F"});
        QCOMPARE(show.exitCode, 0);
        QVERIFY2(show.out.startsWith(QLatin1String("# Explain quicksort\n\n")), qPrintable(show.out));
        QVERIFY(show.out.contains(QLatin1String("\n## User\n\n[image: image/png, 8 bytes]\n\nExplain quicksort\n")));
        QVERIFY(show.out.endsWith(QStringLiteral("\n## Assistant\n\nPick a **pivot**.\n\n```py\nsort(a)\n```\n\n"
                                                 "\u26A0\uFE0F The connection was cut.\n")));
    }

    void historySearchesAndExports_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("out");
        const QString quicksort = QStringLiteral("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
        const QString history = QStringLiteral("history");
        // The relative date (second field) of search lines is left out.
        QTest::newRow("search: case, accents, several words")
            << QStringList{history, QStringLiteral("search"), QStringLiteral("PÍVOT"), QStringLiteral("explain")}
            << quicksort + QStringLiteral("\tExplain quicksort\tExplain quicksort\n");
        QTest::newRow("search: nothing found")
            << QStringList{history, QStringLiteral("search"), QStringLiteral("zebra")} << QString();
        QTest::newRow("export as Markdown")
            << QStringList{history, QStringLiteral("export"), quicksort} << QStringLiteral(R"(# Explain quicksort

## User

![image](data:image/png;base64,iVBORw0KGgo=)

Explain quicksort

## Assistant

Pick a **pivot**.

```py
sort(a)
```

⚠️ The connection was cut.
)");
        QTest::newRow("export as JSON")
            << QStringList{history, QStringLiteral("export"), quicksort.toLower(), QStringLiteral("--format"),
                           QStringLiteral("json")}
            << QStringLiteral(
                   R"({"id":"%1","title":"Explain quicksort","date":600000000.25,"messages":[)"
                   R"({"role":"user","content":"Explain quicksort","imageData":"iVBORw0KGgo=","imageMIME":"image\/png"},)"
                   R"({"role":"assistant","content":"Pick a **pivot**.\n\n```py\nsort(a)\n```","imageMIME":"image\/png",)"
                   R"("error":"The connection was cut."}]})"
                   "\n")
                   .arg(quicksort);
    }

    void historySearchesAndExports()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, out);
        writeHistory(*m_home, kHandWritten);
        const Printed result = runTarnwick(arguments);
        QCOMPARE(result.exitCode, 0);
        QString printed = result.out;
        if (arguments.at(1) == QLatin1String("search")) {
            QStringList lines = printed.split(QLatin1Char('\n'));
            for (QString &line : lines) {
                QStringList fields = line.split(QLatin1Char('\t'));
                if (fields.size() > 1)
                    fields.removeAt(1);
                line = fields.join(QLatin1Char('\t'));
            }
            printed = lines.join(QLatin1Char('\n'));
        }
        QCOMPARE(printed, out);
    }

    // The file is read one conversation at a time: strings that hold braces,
    // quotes and backslashes, a conversation larger than a read, and the
    // journal's changes to conversations that pass by.
    void historyReadsLargeFilesInPiecesWithTheirJournal()
    {
        const auto dated = [](const QString &title, double seconds, const QString &answer) {
            return Conversation(title, ConversationFormat::dateFromReferenceSeconds(seconds),
                                {StoredMessage("user", title), StoredMessage("assistant", answer)});
        };
        const Conversation tricky = dated("Tricky", 100, QStringLiteral("a \\\"}] {[\\\\ \"end\""));
        const Conversation large = dated("Large", 300, QString(3 * 1024 * 1024, QLatin1Char('x')) + " needle");
        const Conversation gone = dated("Gone", 200, "deleted by the journal");
        const Conversation added = dated("Added", 250, "only in the journal");
        writeHistory(*m_home,
                     " [ " + ConversationFormat::encodeConversation(tricky) + " ,\n"
                         + ConversationFormat::encodeConversation(large) + ","
                         + ConversationFormat::encodeConversation(gone) + " ]\n");
        Conversation changed = tricky;
        changed.date = ConversationFormat::dateFromReferenceSeconds(400);
        changed.messages[1].content += " and more";
        QFile journal(m_home->dataHome() + "/Tarnwick/conversations.json.journal");
        QVERIFY(journal.open(QIODevice::WriteOnly));
        journal.write(JournalRecord::header() + JournalRecord::change(&tricky, changed)
                      + JournalRecord::removal(gone.id) + JournalRecord::change(nullptr, added));
        journal.close();

        const Printed list = runTarnwick({"history"});
        QCOMPARE(list.exitCode, 0);
        QStringList titles;
        for (const QString &line : list.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            titles << line.section(QLatin1Char('\t'), 2);
        QCOMPARE(titles, QStringList({"Tricky", "Large", "Added"}));

        const Printed search = runTarnwick({"history", "search", "needle"});
        QCOMPARE(search.out.section(QLatin1Char('\t'), 0, 0),
                 QString::fromLatin1(ConversationFormat::idText(large.id)));
        const Printed more = runTarnwick({"history", "search", "more"});
        QVERIFY2(more.out.contains(QLatin1String("\tTricky\t")), qPrintable(more.out));
        const Printed exported = runTarnwick(
            {"history", "export", QString::fromLatin1(ConversationFormat::idText(changed.id)), "--format", "json"});
        QCOMPARE(exported.out.toUtf8(), ConversationFormat::encodeConversation(changed) + "\n");
    }

    void historyReportsProblems_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("error");
        const QStringList list{"history"};
        QTest::newRow("no history yet") << QByteArray() << list << 0 << QString();
        QTest::newRow("unreadable file") << QByteArray("[{\"id\":") << list << 1 << QStringLiteral("cannot read");
        QTest::newRow("damaged after a whole conversation")
            << QByteArray(kHandWritten).replace("\"messages\": [], \"date\"", "\"messages\": [}, \"date\"") << list << 1
            << QStringLiteral("not JSON");
        QTest::newRow("a conversation that is not one")
            << QByteArray(kHandWritten).replace("\"title\": \"Second", "\"titel\": \"Second") << list << 1
            << QStringLiteral("lacks a text \"title\"");
        QTest::newRow("more after the list")
            << QByteArray(kHandWritten) + "]" << list << 1 << QStringLiteral("not JSON");
        QTest::newRow("unknown id") << QByteArray(kHandWritten)
                                    << QStringList{"history", "show", "11111111-2222-3333-4444-555555555555"} << 1
                                    << QStringLiteral("no conversation");
        QTest::newRow("FIFO as the history file")
            << QByteArray("fifo") << list << 1 << QStringLiteral("not a regular file");
        QTest::newRow("unknown export format")
            << QByteArray(kHandWritten)
            << QStringList{"history", "export", "E621E1F8-C36C-495A-93FC-0C247A3E6E5F", "--format", "pdf"} << 2
            << QStringLiteral("usage");
        QTest::newRow("search without words")
            << QByteArray() << QStringList{"history", "search"} << 2 << QStringLiteral("usage");
        QTest::newRow("unknown subcommand")
            << QByteArray() << QStringList{"history", "x"} << 2 << QStringLiteral("usage");
    }

    void historyReportsProblems()
    {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, error);
        if (file == "fifo") {
            const QString folder = m_home->dataHome() + QStringLiteral("/Tarnwick");
            QDir().mkpath(folder);
            QCOMPARE(::mkfifo(QFile::encodeName(folder + QStringLiteral("/conversations.json")).constData(), 0600), 0);
        } else if (!file.isEmpty()) {
            writeHistory(*m_home, file);
        }
        const Printed result = runTarnwick(arguments);
        QCOMPARE(result.exitCode, exitCode);
        QVERIFY(result.out.isEmpty());
        QVERIFY2(result.err.contains(error), qPrintable(result.err));
    }

    void historyIntoAFullDiskFails_data()
    {
        QTest::addColumn<QStringList>("arguments");
        const QString id = QStringLiteral("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
        QTest::newRow("list") << QStringList{"history"};
        QTest::newRow("show") << QStringList{QStringLiteral("history"), QStringLiteral("show"), id};
        QTest::newRow("search") << QStringList{"history", "search", "pivot"};
        QTest::newRow("export") << QStringList{QStringLiteral("history"), QStringLiteral("export"), id};
        QTest::newRow("export as JSON") << QStringList{QStringLiteral("history"), QStringLiteral("export"), id,
                                                       QStringLiteral("--format"), QStringLiteral("json")};
    }

    // A full disk under `> file` must not pass for a written file.
    void historyIntoAFullDiskFails()
    {
        QFETCH(QStringList, arguments);
        writeHistory(*m_home, kHandWritten);
        const ProgramRun run =
            runProgram(arguments, QProcessEnvironment::systemEnvironment(), {}, QStringLiteral("/dev/full"));
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains("cannot write to standard output: No space left on device"), run.err.constData());
    }

    // Every command turns away words it cannot take with 2 and its usage line,
    // and starts nothing: no instance takes the lock. A mistyped word is named.
    void badArgumentsGetTwoAndTheUsage_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("named");
        QTest::newRow("mistyped command") << QStringList{"histroy"} << QStringLiteral("histroy");
        QTest::newRow("word after a request") << QStringList{"--toggle", "open"} << QStringLiteral("open");
        QTest::newRow("word after a Qt option's value")
            << QStringList{"-platform", "offscreen", "setings"} << QStringLiteral("setings");
        QTest::newRow("ask, unknown option") << QStringList{"ask", "--bogus", "hi"} << QString();
        QTest::newRow("ask, option without its value") << QStringList{"ask", "--model"} << QString();
        QTest::newRow("ask, unknown provider") << QStringList{"ask", "--provider", "claude", "hi"} << QString();
        QTest::newRow("models, unknown option") << QStringList{"models", "--bogus"} << QString();
        QTest::newRow("models, stray word") << QStringList{"models", "all"} << QString();
        QTest::newRow("history, unknown option") << QStringList{"history", "--bogus"} << QString();
        QTest::newRow("history, show without id") << QStringList{"history", "show"} << QString();
        QTest::newRow("set-key, no account") << QStringList{"set-key"} << QString();
        QTest::newRow("capture-region, no path") << QStringList{"capture-region"} << QString();
        QTest::newRow("capture-region, an option") << QStringList{"capture-region", "--bogus"} << QString();
        QTest::newRow("tray, unknown option") << QStringList{"--bogus"} << QString();
    }

    void badArgumentsGetTwoAndTheUsage()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, named);
        QProcessEnvironment env = trayEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        const ProgramRun result = runProgram(arguments, env);
        QCOMPARE(result.exitCode, 2);
        QVERIFY2(result.err.toLower().contains("usage: tarnwick"), result.err.constData());
        QVERIFY2(named.isEmpty() || result.err.contains("unknown command \"" + named.toUtf8() + "\""),
                 result.err.constData());
        QVERIFY(result.out.isEmpty());
        QVERIFY(!QFileInfo::exists(runtimeFolder() + QStringLiteral("/tarnwick/tarnwick.lock")));
    }

    void knownCommandsStillRun_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("output");
        QTest::newRow("help") << QStringList{"--help"} << QByteArray("Usage: tarnwick");
        QTest::newRow("short help") << QStringList{"-h"} << QByteArray("Usage: tarnwick");
        QTest::newRow("version") << QStringList{"--version"} << QByteArray("tarnwick " TARNWICK_VERSION "\n");
    }

    void knownCommandsStillRun()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, output);
        const ProgramRun result = runProgram(arguments, trayEnvironment());
        QCOMPARE(result.exitCode, 0);
        QVERIFY2(result.out.startsWith(output), result.out.constData());
    }

    // A frozen instance (stopped here) gets the request once and runs it once
    // when it recovers; the start reports the silence instead of resending.
    void busyInstanceGetsTheRequestOnce()
    {
        QProcess tray;
        QByteArray trace;
        QVERIFY2(startTray(tray, trace), trace.constData());
        const pid_t pid = pid_t(tray.processId());
        QCOMPARE(::kill(pid, SIGSTOP), 0);
        auto resume = qScopeGuard([pid] { ::kill(pid, SIGCONT); });

        const ProgramRun toggle = runProgram({"--toggle"}, trayEnvironment());
        QCOMPARE(toggle.exitCode, 1);
        QVERIFY2(toggle.err.contains("did not answer"), toggle.err.constData());

        QCOMPARE(::kill(pid, SIGCONT), 0);
        QCOMPARE(runProgram({"--open"}, trayEnvironment()).exitCode, 0);
        // Requests are served in the order they came: the toggle ran before the open.
        QVERIFY(QTest::qWaitFor(
            [&] {
            trace += tray.readAllStandardError();
            return trace.contains(" request open\n");
            },
            kTimeout));
        QCOMPARE(trace.count(" request toggle\n"), 1);
        QCOMPARE(tray.state(), QProcess::Running);
        tray.terminate();
        QVERIFY(tray.waitForFinished(kTimeout));
    }

    // Without XDG_RUNTIME_DIR the folder sits in the shared temporary folder,
    // where anyone may create its name first.
    void plantedRuntimeFolderIsReported_data()
    {
        QTest::addColumn<QString>("planted");
        QTest::addColumn<QByteArray>("reason");
        QTest::newRow("another user's folder") << QStringLiteral("folder") << QByteArray("(uid 65534), not to you");
        QTest::newRow("symbolic link") << QStringLiteral("link") << QByteArray("a symbolic link");
        QTest::newRow("plain file") << QStringLiteral("file") << QByteArray("is not a folder (a file");
    }

    void plantedRuntimeFolderIsReported()
    {
        QFETCH(QString, planted);
        QFETCH(QByteArray, reason);
        QTemporaryDir shared;
        QVERIFY(::chmod(QFile::encodeName(shared.path()).constData(), 01777) == 0);
        const QString name = shared.filePath(sharedFolderName());
        const QString target = shared.filePath(QStringLiteral("elsewhere"));
        QVERIFY(QDir().mkdir(target));
        if (planted == QLatin1String("folder")) {
            if (::geteuid() != 0)
                QSKIP("giving a folder to another user needs root");
            QVERIFY(QDir().mkdir(name));
            QVERIFY(::chmod(QFile::encodeName(name).constData(), 0777) == 0);
            QVERIFY(::chown(QFile::encodeName(name).constData(), kNobody, kNobody) == 0);
        } else if (planted == QLatin1String("link")) {
            QVERIFY(QFile::link(target, name));
        } else {
            QFile file(name);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }

        QProcessEnvironment env = trayEnvironment();
        env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        env.insert(QStringLiteral("TMPDIR"), shared.path());
        env.insert(QStringLiteral("USER"), QStringLiteral("someone"));
        const ProgramRun result = runProgram({"--toggle"}, env);
        QCOMPARE(result.exitCode, 1);
        QVERIFY2(result.err.contains(name.toUtf8()) && result.err.contains(reason), result.err.constData());
        // What was planted is left as it was, and nothing went through the link.
        QVERIFY(QDir(target).isEmpty());
        if (planted == QLatin1String("folder")) {
            QCOMPARE(QFileInfo(name).ownerId(), kNobody);
            QVERIFY(QDir(name).isEmpty());
        }
    }

    // What the user's own folder looks like after a start without XDG_RUNTIME_DIR.
    void sharedRuntimeFolderIsPrivate()
    {
        QTemporaryDir shared;
        const QString name = shared.filePath(sharedFolderName());
        QVERIFY(QDir().mkdir(name));
        QVERIFY(::chmod(QFile::encodeName(name).constData(), 0755) == 0);
        QProcessEnvironment env = trayEnvironment();
        env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        env.insert(QStringLiteral("TMPDIR"), shared.path());
        QProcess tray;
        tray.setProcessEnvironment(env);
        tray.start(QStringLiteral(TARNWICK_BINARY), {});
        QVERIFY(
            QTest::qWaitFor([&] { return QFileInfo::exists(name + QStringLiteral("/tarnwick.socket")); }, kTimeout));
        struct stat info
        {
        };
        QCOMPARE(::lstat(QFile::encodeName(name).constData(), &info), 0);
        QCOMPARE(info.st_mode & 07777, mode_t(0700));
        QCOMPARE(runProgram({"--open"}, env).exitCode, 0);
        tray.terminate();
        QVERIFY(tray.waitForFinished(kTimeout));
    }

    // A core dump or a same-user debugger would read the keys in memory. As
    // root the program runs as another user here: root may read any process,
    // and /proc shows a process that may not be dumped as owned by root.
    void keysStayOutOfCoreDumps_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("allowDumps");
        QTest::newRow("tray program") << QStringList{} << false;
        QTest::newRow("ask") << QStringList{"ask"} << false;
        QTest::newRow("debugging allowed") << QStringList{"ask"} << true;
    }

    void keysStayOutOfCoreDumps()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, allowDumps);
        const bool asRoot = ::geteuid() == 0;
        const uid_t user = asRoot ? kNobody : ::geteuid();
        if (asRoot) {
            for (const QString &path : {m_home->path(), runtimeFolder()})
                QVERIFY(::chown(QFile::encodeName(path).constData(), kNobody, kNobody) == 0);
        }
        QProcessEnvironment env = trayEnvironment();
        if (allowDumps)
            env.insert(QStringLiteral("TARNWICK_ALLOW_CORE_DUMPS"), QStringLiteral("1"));
        QProcess process;
        process.setProcessEnvironment(env);
        if (asRoot)
            process.start(QStringLiteral("setpriv"),
                          QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                      QStringLiteral("--clear-groups"), QStringLiteral(TARNWICK_BINARY)}
                              + arguments);
        else
            process.start(QStringLiteral(TARNWICK_BINARY), arguments);
        QVERIFY(process.waitForStarted());
        auto stop = qScopeGuard([&] {
            process.kill();
            process.waitForFinished();
        });
        // Past start-up: the tray program has launched, `ask` waits in read(2) for its prompt.
        const QString proc = QStringLiteral("/proc/%1/").arg(process.processId());
        QByteArray trace;
        QVERIFY(QTest::qWaitFor(
            [&] {
            if (arguments.isEmpty()) {
                trace += process.readAllStandardError();
                return trace.contains(" launched\n");
            }
            QFile syscall(proc + QStringLiteral("syscall"));
            return syscall.open(QIODevice::ReadOnly) && syscall.readAll().startsWith("0 0x0 ");
            },
            kTimeout));
        QCOMPARE(QFileInfo(proc + QStringLiteral("status")).ownerId(), allowDumps ? user : 0u);
        QFile limits(proc + QStringLiteral("limits"));
        QVERIFY(limits.open(QIODevice::ReadOnly));
        const bool noCore = QRegularExpression(QStringLiteral("Max core file size\\s+0\\s+0\\s"))
                                .match(QString::fromLatin1(limits.readAll()))
                                .hasMatch();
        QCOMPARE(noCore, !allowDumps);
        QCOMPARE(process.state(), QProcess::Running);
    }

    void eachProviderGetsTextAndPdfInItsShape_data() { addProviderRows(); }

    // `ask --file`: each provider gets text and PDF in its own shape, and a
    // file that may not go is refused before anything is sent.
    void eachProviderGetsTextAndPdfInItsShape()
    {
        QFETCH(QString, provider);
        QVERIFY(KeychainHelper::save(KeychainHelper::geminiAccount, QStringLiteral("g-key")));
        QVERIFY(KeychainHelper::save(KeychainHelper::openRouterAccount, QStringLiteral("r-key")));
        const QByteArray pdfBytes =
            textPdf({QStringLiteral("Quarterly figures rose"), QStringLiteral("Costs fell sharply")});
        const bool gemini = provider == QLatin1String("Gemini");
        m_server->enqueue(
            ScriptedResponse::withBody(200,
                                       (gemini ? answerEvents(EventDialect::Gemini, {QStringLiteral("ok")}, true)
                                               : answerEvents(EventDialect::OpenRouter, {QStringLiteral("ok")}, true))
                                           .join()));
        // A code file holding a fence of its own, named so that nothing guesses text from the name.
        const QString code = write(QStringLiteral("fence.bin"), "say ```hi```\n");
        const QString notes = write(QStringLiteral("notes.txt"), "caf\xc3\xa9 list");
        const QString pdf = write(QStringLiteral("report.pdf"), pdfBytes);
        const ProgramRun run =
            askWithFiles({QStringLiteral("--provider"), provider, QStringLiteral("--file"), code,
                          QStringLiteral("--file"), notes, QStringLiteral("--file"), pdf, QStringLiteral("Summarise")});
        QVERIFY2(run.exitCode == 0, run.err.constData());
        QCOMPARE(run.out, "ok");
        QCOMPARE(m_server->requests().size(), 1);

        const QJsonObject body = QJsonDocument::fromJson(m_server->requests().first().body).object();
        const QJsonArray parts = gemini ? body.value("contents").toArray().last().toObject().value("parts").toArray()
                                        : body.value("messages").toArray().last().toObject().value("content").toArray();
        QCOMPARE(parts.size(), 4);
        const auto text = [&](int i) { return parts.at(i).toObject().value("text").toString(); };
        QCOMPARE(text(0), QStringLiteral("File: fence.bin\n````\nsay ```hi```\n````"));
        QCOMPARE(text(1), QStringLiteral("File: notes.txt\n```\ncafé list\n```"));
        QCOMPARE(text(3), QStringLiteral("Summarise"));
        const QJsonObject pdfPart = parts.at(2).toObject();
        if (gemini) {
            const QJsonObject inlineData = pdfPart.value("inline_data").toObject();
            QCOMPARE(inlineData.value("mime_type").toString(), QStringLiteral("application/pdf"));
            QCOMPARE(QByteArray::fromBase64(inlineData.value("data").toString().toLatin1()), pdfBytes);
        } else if (provider == QLatin1String("OpenRouter")) {
            QCOMPARE(pdfPart.value("type").toString(), QStringLiteral("file"));
            const QJsonObject file = pdfPart.value("file").toObject();
            QCOMPARE(file.value("filename").toString(), QStringLiteral("report.pdf"));
            const QString url = file.value("file_data").toString();
            const QString prefix = QStringLiteral("data:application/pdf;base64,");
            QVERIFY(url.startsWith(prefix));
            QCOMPARE(QByteArray::fromBase64(url.mid(prefix.size()).toLatin1()), pdfBytes);
        } else {
            const QString pages = pdfPart.value("text").toString();
            QVERIFY2(pages.startsWith(QStringLiteral("File: report.pdf (PDF, 2 pages)\n")), qPrintable(pages));
            const qsizetype first = pages.indexOf(QStringLiteral("--- Page 1 ---\nQuarterly figures rose"));
            const qsizetype second = pages.indexOf(QStringLiteral("--- Page 2 ---\nCosts fell sharply"));
            QVERIFY2(first > 0 && second > first, qPrintable(pages));
        }
    }

    void refusedFilesExitTwoAndSendNothing_data()
    {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("reason");
        QTest::newRow("binary named .txt") << QStringLiteral("Gemini") << QStringList{QStringLiteral("data.txt")}
                                           << QStringLiteral("\u201cdata.txt\u201d: it is neither UTF-8 text");
        QTest::newRow("Latin-1 text") << QStringLiteral("Gemini") << QStringList{QStringLiteral("latin.txt")}
                                      << QStringLiteral("\u201clatin.txt\u201d: it is neither UTF-8 text");
        QTest::newRow("21 MB PDF") << QStringLiteral("OpenRouter") << QStringList{QStringLiteral("big.pdf")}
                                   << QStringLiteral("\u201cbig.pdf\u201d: a PDF may be at most 20 MB");
        QTest::newRow("sixth file") << QStringLiteral("Gemini")
                                    << QStringList{"a.md", "b.md", "c.md", "d.md", "e.md", "f.md"}
                                    << QStringLiteral("\u201cf.md\u201d: a prompt takes at most 5 files");
        QTest::newRow("image-only PDF to Local")
            << QStringLiteral("Local") << QStringList{QStringLiteral("scan.pdf")}
            << QStringLiteral("\u201cscan.pdf\u201d to a local model: the PDF has no text");
    }

    void refusedFilesExitTwoAndSendNothing()
    {
        QFETCH(QString, provider);
        QVERIFY(KeychainHelper::save(KeychainHelper::geminiAccount, QStringLiteral("g-key")));
        QVERIFY(KeychainHelper::save(KeychainHelper::openRouterAccount, QStringLiteral("r-key")));
        QFETCH(QStringList, names);
        QFETCH(QString, reason);
        const QHash<QString, QByteArray> contents{
            {QStringLiteral("data.txt"), QByteArray("text\0more", 9)},
            {QStringLiteral("latin.txt"), "caf\xe9"},
            {QStringLiteral("big.pdf"), "%PDF-1.4\n" + QByteArray(21 * 1024 * 1024, ' ')},
            {QStringLiteral("scan.pdf"), imageOnlyPdf()}};
        QStringList args{QStringLiteral("--provider"), provider};
        for (const QString &name : names)
            args << QStringLiteral("--file") << write(name, contents.value(name, "words"));
        const ProgramRun run = askWithFiles(args << QStringLiteral("hi"));
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(QString::fromUtf8(run.err).contains(reason), run.err.constData());
        QVERIFY(run.out.isEmpty());
        QVERIFY(m_server->requests().isEmpty());
    }
};

QTEST_MAIN(TestCommands)
#include "tst_commands.moc"
