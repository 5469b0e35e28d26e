/*
 * Checks which configuration and cache folders UserFolders gives for different values of HOME,
 * XDG_CONFIG_HOME and XDG_CACHE_HOME, and what its error says when a plain file sits in a folder's
 * place. A test body sets the three variables through guard objects, then calls UserFolders and
 * compares the answer with its data row. The guards must exist before that call and outlive it.
 * They put the earlier environment back on every return, a failed check or a skip included, so one
 * row can't disturb the next.
 */
#include "userfolders.h"

#include <QDir>
#include <QTemporaryDir>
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
    // qgetenv() gives an empty array both for an unset variable and for an empty one, so
    // qEnvironmentVariableIsSet() has to tell them apart for the restore.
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
        // A value that is present but empty still sets the variable; only nullopt removes it. The
        // rows for empty and for unset variables depend on this difference.
        if (value)
            qputenv(m_name, *value);
        else
            qunsetenv(m_name);
    }

    // Only the pointer is kept and the destructor uses it again, so the name must outlive the
    // object, as a string literal does.
    const char *m_name;
    std::optional<QByteArray> m_old;
};

QString homeInUserDatabase()
{
    // Looks the user up by real user id, whatever HOME says. The entry is null when the database
    // doesn't know the user, and the result is then a null string.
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
    void fileWhereAFolderWouldBe_data();
    void fileWhereAFolderWouldBe();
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
    // Just the rows that fall back on the user database are skipped for a user without a usable
    // home there; the others still run.
    if (config.startsWith('~')) {
        if (userHome.isEmpty() || !QDir::isAbsolutePath(userHome))
            QSKIP("the user database gives this user no home folder");
        // cleanPath() drops a trailing slash: with "/home/listener/" in the database,
        // "~/.config/trelmo-radio" becomes "/home/listener/.config/trelmo-radio", without a double
        // slash.
        config.replace(0, 1, QDir::cleanPath(userHome));
        cache.replace(0, 1, QDir::cleanPath(userHome));
    }
    // The guards need names: an unnamed temporary would restore its variable at the end of its own
    // statement.
    const EnvironmentSetting homeSetting("HOME", home);
    const EnvironmentSetting configSetting("XDG_CONFIG_HOME", configHome);
    const EnvironmentSetting cacheSetting("XDG_CACHE_HOME", cacheHome);
    QString error;
    QCOMPARE(UserFolders::configFolder(&error), std::optional<QString>(config));
    QCOMPARE(UserFolders::cacheFolder(&error), std::optional<QString>(cache));
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

enum class FileAt { ConfigHome, CacheHome, ProgramFolderInHome };
Q_DECLARE_METATYPE(FileAt)

void TestUserFolders::fileWhereAFolderWouldBe_data()
{
    QTest::addColumn<FileAt>("fileAt");
    // The variable that the message must mention; the last row has none, as there the path comes
    // from HOME.
    QTest::addColumn<QString>("named");
    QTest::newRow("XDG_CONFIG_HOME a file") << FileAt::ConfigHome << u"XDG_CONFIG_HOME"_s;
    QTest::newRow("XDG_CACHE_HOME a file") << FileAt::CacheHome << u"XDG_CACHE_HOME"_s;
    QTest::newRow("~/.config/trelmo-radio a file") << FileAt::ProgramFolderInHome << QString();
}

// A file in the folder's place is told as what it is, not as a file that is missing.
void TestUserFolders::fileWhereAFolderWouldBe()
{
    QFETCH(FileAt, fileAt);
    QFETCH(QString, named);
    // Declared before the guards and so destroyed after them: the variables stop pointing into the
    // folder before it is removed.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = fileAt == FileAt::ProgramFolderInHome
                             ? dir.filePath(u".config/trelmo-radio"_s)
                             : dir.filePath(u"settings"_s);
    QVERIFY(QDir().mkpath(QFileInfo(file).path()));
    QFile plain(file);
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    const EnvironmentSetting homeSetting("HOME", QFile::encodeName(dir.path()));
    const std::optional<QByteArray> unset;
    // With neither XDG variable set, as in the last row, the lookup goes through HOME to the file
    // at .config/trelmo-radio.
    const EnvironmentSetting configSetting(
        "XDG_CONFIG_HOME", fileAt == FileAt::ConfigHome ? QFile::encodeName(file) : unset);
    const EnvironmentSetting cacheSetting(
        "XDG_CACHE_HOME", fileAt == FileAt::CacheHome ? QFile::encodeName(file) : unset);
    QString error;
    const std::optional<QString> folder = fileAt == FileAt::CacheHome
                                              ? UserFolders::cacheFolder(&error)
                                              : UserFolders::configFolder(&error);
    QVERIFY2(!folder, qPrintable(folder.value_or(QString())));
    for (const QString &word : {file + u" is not a folder"_s, named})
        QVERIFY2(error.contains(word), qPrintable(word + u" missing in: "_s + error));
}

QTEST_GUILESS_MAIN(TestUserFolders)
#include "test_userfolders.moc"
