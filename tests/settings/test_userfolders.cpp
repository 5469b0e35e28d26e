/*
 * Checks which configuration and cache folders UserFolders picks for a given environment. A row
 * sets or unsets HOME and the two XDG variables through scoped objects, asks for both folders, and
 * the objects put the old values back on leaving the function, even when a check returns early. An
 * absolute XDG folder wins; otherwise the folder lies under HOME, or under the home in the user
 * database when HOME is no absolute path.
 */
#include "userfolders.h"

#include <QDir>
#include <QtTest>

#include <optional>

#include <pwd.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Sets or unsets an environment variable while it lives.
class EnvironmentSetting
{
public:
    // Keeps the pointer, not a copy of the name, so the name must outlive the object; the literals
    // used here do. The old value is saved in the initialiser list, before the body changes it.
    EnvironmentSetting(const char *name, const std::optional<QByteArray> &value)
        : m_name(name),
          m_old(qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name))
                                                : std::nullopt)
    {
        set(value);
    }
    ~EnvironmentSetting() { set(m_old); }
    EnvironmentSetting(const EnvironmentSetting &) = delete;
    EnvironmentSetting &operator=(const EnvironmentSetting &) = delete;

private:
    void set(const std::optional<QByteArray> &value)
    {
        if (value)
            qputenv(m_name, *value);
        else
            qunsetenv(m_name);
    }

    const char *m_name;
    // No value means the variable was not set, which differs from set but empty; qgetenv() gives
    // an empty array for both.
    std::optional<QByteArray> m_old;
};

QString homeInUserDatabase()
{
    // The entry may sit in storage that a later lookup overwrites, so the folder is converted to a
    // QString at once.
    const passwd *entry = getpwuid(getuid());
    return entry ? QString::fromLocal8Bit(entry->pw_dir) : QString();
}

} // namespace

Q_DECLARE_METATYPE(std::optional<QByteArray>)

// Where --user-settings keeps the files and where recovery copies go, for the environments a
// program meets: started by a desktop, by a service without HOME, by a shell with odd XDG
// settings.
class TestUserFolders : public QObject
{
    Q_OBJECT

private slots:
    void folders_data();
    void folders();
};

void TestUserFolders::folders_data()
{
    using Value = std::optional<QByteArray>;
    QTest::addColumn<Value>("home");
    QTest::addColumn<Value>("configHome");
    QTest::addColumn<Value>("cacheHome");
    // "~" stands for the home folder that the user database gives.
    QTest::addColumn<QString>("config");
    QTest::addColumn<QString>("cache");

    // Unset, unlike Value(""), which sets the variable to an empty string.
    const Value unset;
    QTest::newRow("HOME only") << Value("/home/listener") << unset << unset
                               << u"/home/listener/.config/trelmo-radio"_s
                               << u"/home/listener/.cache/trelmo-radio"_s;
    QTest::newRow("XDG folders absolute")
        << Value("/home/listener") << Value("/srv/conf") << Value("/var/cache/listener")
        << u"/srv/conf/trelmo-radio"_s << u"/var/cache/listener/trelmo-radio"_s;
    QTest::newRow("XDG folders relative are ignored")
        << Value("/home/listener") << Value("conf") << Value("./cache")
        << u"/home/listener/.config/trelmo-radio"_s << u"/home/listener/.cache/trelmo-radio"_s;
    QTest::newRow("XDG folders empty are ignored")
        << Value("/home/listener") << Value("") << Value("")
        << u"/home/listener/.config/trelmo-radio"_s << u"/home/listener/.cache/trelmo-radio"_s;
    QTest::newRow("HOME unset") << unset << unset << unset << u"~/.config/trelmo-radio"_s
                                << u"~/.cache/trelmo-radio"_s;
    QTest::newRow("HOME empty") << Value("") << unset << unset << u"~/.config/trelmo-radio"_s
                                << u"~/.cache/trelmo-radio"_s;
    QTest::newRow("HOME relative") << Value("listener") << unset << unset
                                   << u"~/.config/trelmo-radio"_s << u"~/.cache/trelmo-radio"_s;
}

void TestUserFolders::folders()
{
    QFETCH(std::optional<QByteArray>, home);
    QFETCH(std::optional<QByteArray>, configHome);
    QFETCH(std::optional<QByteArray>, cacheHome);
    QFETCH(QString, config);
    QFETCH(QString, cache);
    const QString userHome = homeInUserDatabase();
    // Only the config column is tested for the tilde, so a row has to use it in both columns or in
    // neither.
    if (config.startsWith('~')) {
        if (userHome.isEmpty() || !QDir::isAbsolutePath(userHome))
            QSKIP("the user database gives this user no home folder");
        // With the home folder /home/a/, cleanPath() drops the last slash, and "~/.cache" becomes
        // "/home/a/.cache" without a doubled slash.
        config.replace(0, 1, QDir::cleanPath(userHome));
        cache.replace(0, 1, QDir::cleanPath(userHome));
    }
    const EnvironmentSetting homeSetting("HOME", home);
    const EnvironmentSetting configSetting("XDG_CONFIG_HOME", configHome);
    const EnvironmentSetting cacheSetting("XDG_CACHE_HOME", cacheHome);
    QString error;
    QCOMPARE(UserFolders::configFolder(&error), std::optional<QString>(config));
    QCOMPARE(UserFolders::cacheFolder(&error), std::optional<QString>(cache));
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

QTEST_GUILESS_MAIN(TestUserFolders)
#include "test_userfolders.moc"
