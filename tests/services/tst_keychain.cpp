// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/KeyFile.h"
#include "services/KeychainHelper.h"
#include "support/IsolatedHome.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <csignal>
#include <sys/stat.h>

namespace {

// A session bus of our own with no service files, so nothing answers for the keyring.
class PrivateBus
{
public:
    PrivateBus()
    {
        QFile config(m_dir.filePath(QStringLiteral("bus.conf")));
        config.open(QIODevice::WriteOnly);
        config.write(QStringLiteral("<busconfig><type>session</type><listen>unix:dir=%1</listen>"
                                    "<auth>EXTERNAL</auth><policy context=\"default\"><allow eavesdrop=\"true\"/>"
                                    "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow own=\"*\"/>"
                                    "</policy></busconfig>")
                         .arg(m_dir.path())
                         .toUtf8());
        config.close();
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--config-file=") + config.fileName(), QStringLiteral("--nofork"),
                        QStringLiteral("--print-address=1")});
        while (m_daemon.waitForReadyRead(10000) && !m_daemon.canReadLine()) {
        }
        m_address = QString::fromUtf8(m_daemon.readLine().trimmed());
    }
    ~PrivateBus()
    {
        m_daemon.terminate();
        m_daemon.waitForFinished();
    }
    QString address() const { return m_address; }
    QString scratch() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    QProcess m_daemon;
    QString m_address;
};

struct ProbeResult
{
    int exitCode = -1;
    QByteArray output;
};

// One KeychainHelper call in a child process talking to the given bus.
ProbeResult probe(const QString &busAddress, const QStringList &args, const QByteArray &input = {})
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress);
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(KEYCHAIN_PROBE), args);
    process.write(input);
    process.closeWriteChannel();
    // Far below the 25-second D-Bus timeout a hung keyring would otherwise cost.
    if (!process.waitForFinished(15000)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAllStandardOutput()};
}

QByteArray secretTool(const QStringList &args, int *exitCode = nullptr)
{
    QProcess process;
    // search writes the attributes to standard error
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("secret-tool"), args);
    process.waitForFinished();
    if (exitCode)
        *exitCode = process.exitCode();
    return process.readAllStandardOutput();
}

QByteArray secretToolLookup(const QString &account, int *exitCode = nullptr)
{
    return secretTool({QStringLiteral("lookup"), QStringLiteral("service"), KeychainHelper::service,
                       QStringLiteral("account"), account},
                      exitCode);
}

int itemCount(const QString &account)
{
    const QByteArray listing = secretTool({QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("service"),
                                           KeychainHelper::service, QStringLiteral("account"), account});
    return int(listing.count("attribute.account = " + account.toUtf8() + '\n'));
}

QString freshAccount()
{
    return QStringLiteral("test_") + QUuid::createUuid().toString(QUuid::Id128);
}

int mode(const QString &path)
{
    struct stat info
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 0777) : -1;
}

} // namespace

class TestKeychain : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        for (const char *tool : {"dbus-daemon", "secret-tool", "gnome-keyring-daemon"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                QSKIP(qPrintable(QStringLiteral("%1 is not installed (scripts/setup installs it).").arg(tool)));
        }
        m_keyring = KeychainHelper::store() == KeychainHelper::Store::SecretService;
    }

    void roundTrip_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("plain key") << QStringLiteral("AIzaSyA-0123456789abcdefghijklmnopqrstu");
        QTest::newRow("non-ASCII text") << QStringLiteral("clé-日本語-🔑-ünïcødé");
        QTest::newRow("empty text") << QString();
        QTest::newRow("spaces and newline kept") << QStringLiteral("  sk-or-v1 \n");
    }

    void roundTrip()
    {
        requireKeyring();
        QFETCH(QString, text);
        IsolatedHome home;
        const QString account = freshAccount();
        const Result<> saved = KeychainHelper::save(account, text);
        QVERIFY(saved);
        QVERIFY(saved.message().isEmpty());
        QCOMPARE(KeychainHelper::load(account), std::optional<QString>(text));
        int exitCode = -1;
        QCOMPARE(secretToolLookup(account, &exitCode), text.toUtf8());
        QCOMPARE(exitCode, 0);
        QVERIFY(!QFile::exists(KeyFile::path()));
    }

    void saveReplacesOnlyItsOwnAccount()
    {
        requireKeyring();
        IsolatedHome home;
        const QString account = freshAccount();
        const QString other = freshAccount();
        QCOMPARE(KeychainHelper::load(account), std::nullopt);
        QVERIFY(KeychainHelper::save(other, QStringLiteral("unchanged")));
        QVERIFY(KeychainHelper::save(account, QStringLiteral("first")));
        QVERIFY(KeychainHelper::save(account, QStringLiteral("second")));
        QCOMPARE(itemCount(account), 1);
        QCOMPARE(KeychainHelper::load(account), QStringLiteral("second"));
        QCOMPARE(KeychainHelper::load(other), QStringLiteral("unchanged"));
    }

    void fileStandsInWithoutKeyring()
    {
        IsolatedHome home;
        PrivateBus bus;
        const QString text = QStringLiteral("clé 🔑 ");
        QCOMPARE(probe(bus.address(), {"store"}).output, QByteArray("FallbackFile"));
        QCOMPARE(probe(bus.address(), {QStringLiteral("save"), KeychainHelper::geminiAccount}, text.toUtf8()).exitCode,
                 0);
        QCOMPARE(probe(bus.address(), {QStringLiteral("save"), KeychainHelper::openRouterAccount}).exitCode, 0);

        QCOMPARE(mode(KeyFile::path()), 0600);
        QCOMPARE(mode(QFileInfo(KeyFile::path()).path()), 0700);
        QVERIFY(!QFile::exists(home.preferencesFile()));

        const ProbeResult gemini = probe(bus.address(), {QStringLiteral("load"), KeychainHelper::geminiAccount});
        QCOMPARE(gemini.exitCode, 0);
        QCOMPARE(gemini.output, text.toUtf8());
        const ProbeResult empty = probe(bus.address(), {QStringLiteral("load"), KeychainHelper::openRouterAccount});
        QCOMPARE(empty.exitCode, 0);
        QCOMPARE(empty.output, QByteArray());
        QCOMPARE(probe(bus.address(), {QStringLiteral("load"), freshAccount()}).exitCode, 3);

        // A damaged file is set aside, not overwritten: it may hold the other key.
        QFile damaged(KeyFile::path());
        QVERIFY(damaged.open(QIODevice::WriteOnly));
        damaged.write("{\"com.tarnwick.app\": {\"gemini_api_key\": \"AIza");
        damaged.close();
        QCOMPARE(probe(bus.address(), {QStringLiteral("save"), KeychainHelper::geminiAccount}, "new").exitCode, 0);
        QCOMPARE(probe(bus.address(), {QStringLiteral("load"), KeychainHelper::geminiAccount}).output,
                 QByteArray("new"));
        QCOMPARE(QDir(QFileInfo(KeyFile::path()).path()).entryList({"keys.json.corrupt-*"}).size(), 1);
    }

    void hungKeyringCostsSecondsNotTheTimeout()
    {
        IsolatedHome home;
        PrivateBus bus;
        QProcess keyring;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), bus.scratch());
        keyring.setProcessEnvironment(env);
        keyring.start(QStringLiteral("gnome-keyring-daemon"),
                      {QStringLiteral("--foreground"), QStringLiteral("--components=secrets"),
                       QStringLiteral("--control-directory=") + bus.scratch() + QStringLiteral("/keyring")});
        QVERIFY(keyring.waitForStarted());
        const auto stopKeyring = qScopeGuard([&keyring] {
            ::kill(pid_t(keyring.processId()), SIGCONT);
            keyring.terminate();
            keyring.waitForFinished();
        });
        {
            QDBusConnection watcher = QDBusConnection::connectToBus(bus.address(), QStringLiteral("hung-keyring"));
            QTRY_VERIFY_WITH_TIMEOUT(
                watcher.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets")), 10000);
        }
        QDBusConnection::disconnectFromBus(QStringLiteral("hung-keyring"));

        // The keyring owns its name but never answers again, like a provider stuck behind a dialog.
        QCOMPARE(::kill(pid_t(keyring.processId()), SIGSTOP), 0);

        // A send says the keyring failed, not that no key is set.
        QProcess ask;
        ask.setProcessEnvironment(env);
        ask.start(QStringLiteral(TARNWICK_BINARY), {"ask", "hello"});
        QVERIFY(ask.waitForFinished(15000));
        QCOMPARE(ask.exitCode(), 1);
        QVERIFY2(ask.readAllStandardError().contains(
                     "Could not read the API key for Gemini: The keyring service did not answer"),
                 "ask blamed a missing key");
        QCOMPARE(probe(bus.address(), {QStringLiteral("save"), KeychainHelper::geminiAccount}, "kept").exitCode, 0);
        QCOMPARE(probe(bus.address(), {"store"}).output, QByteArray("FallbackFile"));
        QCOMPARE(probe(bus.address(), {QStringLiteral("load"), KeychainHelper::geminiAccount}).output,
                 QByteArray("kept"));
        QCOMPARE(mode(KeyFile::path()), 0600);
        // A key only the keyring could hold is not "missing": the keyring failed to answer.
        QCOMPARE(probe(bus.address(), {QStringLiteral("load"), freshAccount()}).exitCode, 4);
    }

    void keyringTakesOverFromTheFile()
    {
        requireKeyring();
        IsolatedHome home;
        PrivateBus bus;
        const QString account = freshAccount();
        QVERIFY(KeychainHelper::save(account, QStringLiteral("older, in the keyring")));
        QCOMPARE(probe(bus.address(), {QStringLiteral("save"), account}, "newer, in the file").exitCode, 0);

        QCOMPARE(KeychainHelper::load(account), QStringLiteral("newer, in the file"));
        QCOMPARE(secretToolLookup(account), QByteArray("newer, in the file"));
        QCOMPARE(itemCount(account), 1);
        QVERIFY(!QFile::exists(KeyFile::path()));

        // A save to the keyring drops the file's copy, which would otherwise win later.
        QCOMPARE(probe(bus.address(), {QStringLiteral("save"), account}, "from the file").exitCode, 0);
        QVERIFY(KeychainHelper::save(account, QStringLiteral("typed later")));
        QVERIFY(!QFile::exists(KeyFile::path()));
        QCOMPARE(KeychainHelper::load(account), QStringLiteral("typed later"));
    }

    // The session bus named in the environment has gone away: the key may be in
    // the keyring behind it, so a lookup says the keyring is out of reach.
    void goneBusIsNoMissingKey()
    {
        IsolatedHome home;
        const QString goneBus = QStringLiteral("unix:path=") + home.path() + QStringLiteral("/gone-bus");
        QCOMPARE(probe(goneBus, {QStringLiteral("load"), freshAccount()}).exitCode, 4);
        // A key saved meanwhile still lands in the file, and is found there.
        QCOMPARE(probe(goneBus, {QStringLiteral("save"), KeychainHelper::geminiAccount}, "kept").exitCode, 0);
        QCOMPARE(probe(goneBus, {QStringLiteral("load"), KeychainHelper::geminiAccount}).output, QByteArray("kept"));
    }

private:
    void requireKeyring() const;
    bool m_keyring = false;
};

void TestKeychain::requireKeyring() const
{
    if (!m_keyring)
        QSKIP("No keyring service on the session bus: run the tests through scripts/test-session.");
}

QTEST_GUILESS_MAIN(TestKeychain)
#include "tst_keychain.moc"
