/*
 * Feeds argument lists to ToolkitOptions::withoutToolkitOptions and CommandLine::settingsFolder,
 * and locales to installQtTranslations, and compares what comes back. Tests with a table run once
 * for each row, and a row starts from what the one before left in the application object. That is
 * why the translation test ends by deleting the translators it finds there: deleting a QTranslator
 * also takes it out of use. The folder tests work in temporary folders of their own, which go when
 * the test returns.
 */
#include "commandline.h"
#include "qttranslations.h"
#include "toolkitoptions.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>

using namespace Qt::StringLiterals;

// trelmo-radio's command line before the window system exists: Qt's own options are told
// from ours, and the settings folder is made where the user named one.
class TestOptions : public QObject
{
    Q_OBJECT

private slots:
    // QTest finds the table by name: the test's own name with _data behind it.
    void toolkitOptionsAreTakenOut_data();
    void toolkitOptionsAreTakenOut();
    void settingsFolderIsMadeIfMissing();
    void settingsFolderThatCannotBeMadeIsRefused();
    void qtSpeaksTheUsersLanguage_data();
    void qtSpeaksTheUsersLanguage();
};

void TestOptions::toolkitOptionsAreTakenOut_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("rest");

    const QString program = u"trelmo-radio"_s;
    QTest::newRow("ours alone") << QStringList{program, u"--settings-folder"_s, u"dir"_s}
                                << QStringList{program, u"--settings-folder"_s, u"dir"_s};
    QTest::newRow("a value as the next argument")
        << QStringList{program, u"-platform"_s, u"offscreen"_s, u"--user-settings"_s}
        << QStringList{program, u"--user-settings"_s};
    QTest::newRow("two dashes") << QStringList{program, u"--platform"_s, u"xcb"_s}
                                << QStringList{program};
    // The value sits in the same argument, so the one after it has to stay: taking two here would
    // lose --help.
    QTest::newRow("a value after =") << QStringList{program, u"-style=fusion"_s, u"--help"_s}
                                     << QStringList{program, u"--help"_s};
    QTest::newRow("no value") << QStringList{program, u"-reverse"_s, u"--user-settings"_s}
                              << QStringList{program, u"--user-settings"_s};
    // The title is Qt's, even where it looks like one of our options.
    QTest::newRow("a value like an option")
        << QStringList{program, u"-qwindowtitle"_s, u"--user-settings"_s} << QStringList{program};
    // The option goes even with nothing behind it, and the search for its value must not run past
    // the end of the list.
    QTest::newRow("the value missing at the end")
        << QStringList{program, u"-display"_s} << QStringList{program};
    // One name is longer than -platform, the other shorter than -reverse: a match on the beginning
    // alone would take either of them out.
    QTest::newRow("only the whole name") << QStringList{program, u"-platforms"_s, u"-rev"_s}
                                         << QStringList{program, u"-platforms"_s, u"-rev"_s};
    QTest::newRow("the X11 plugin's") << QStringList{program,     u"-name"_s, u"radio"_s,
                                                     u"-title"_s, u"Radio"_s, u"--user-settings"_s}
                                      << QStringList{program, u"--user-settings"_s};
    // An option unknown to both sides stays in the list. -widgetcount has no value, so --bogus is
    // not swallowed as one, while -session takes s1 along.
    QTest::newRow("mistakes among them")
        << QStringList{program, u"-widgetcount"_s, u"--bogus"_s, u"-session"_s, u"s1"_s}
        << QStringList{program, u"--bogus"_s};
    // The first argument is the program's name whatever it looks like; of the two equal ones only
    // the second goes.
    QTest::newRow("the program's own name")
        << QStringList{u"-reverse"_s, u"-reverse"_s} << QStringList{u"-reverse"_s};
}

void TestOptions::toolkitOptionsAreTakenOut()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, rest);
    QCOMPARE(ToolkitOptions::withoutToolkitOptions(arguments), rest);
}

void TestOptions::settingsFolderIsMadeIfMissing()
{
    QTemporaryDir top;
    QVERIFY(top.isValid());
    // Neither "new" nor "stations" is there yet, so the folder above has to be made as well.
    const QString folder = top.filePath(u"new/stations"_s);
    QString error;
    const std::optional<QString> made =
        CommandLine::settingsFolder({u"trelmo-radio"_s, u"--settings-folder"_s, folder}, &error);
    // With no folder returned, the comparison fails showing "(none)" instead of reading an empty
    // optional.
    QCOMPARE(made.value_or(u"(none)"_s), QDir(folder).absolutePath());
    QVERIFY2(QFileInfo(folder).isDir(), qPrintable(error));
    QCOMPARE(error, QString());
}

// A folder below a plain file cannot be made: no folder, and the reason names it.
void TestOptions::settingsFolderThatCannotBeMadeIsRefused()
{
    QTemporaryDir top;
    QVERIFY(top.isValid());
    QFile file(top.filePath(u"file"_s));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    // A plain file in the path stops even root, whom missing write permission would not.
    const QString folder = top.filePath(u"file/stations"_s);
    QString error;
    const std::optional<QString> made =
        CommandLine::settingsFolder({u"trelmo-radio"_s, u"--settings-folder"_s, folder}, &error);
    QVERIFY(!made);
    QCOMPARE(error,
             u"The settings folder %1 cannot be made."_s.arg(QDir::toNativeSeparators(folder)));
}

void TestOptions::qtSpeaksTheUsersLanguage_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("cancel");
    QTest::newRow("German") << "de_DE"
                            << "Abbrechen";
    QTest::newRow("French") << "fr_FR"
                            << "Annuler";
}

// Qt's own texts (here a message box button) in the user's language, from the translations
// the system installs.
void TestOptions::qtSpeaksTheUsersLanguage()
{
    QFETCH(QString, locale);
    QFETCH(QString, cancel);
    // With no translator installed the source text comes back unchanged, which shows that the row
    // does not start with the language of an earlier one.
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QString("Cancel"));
    QVERIFY(installQtTranslations(QLocale(locale)));
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), cancel);
    // The next row starts in English again.
    for (QTranslator *translator : QCoreApplication::instance()->findChildren<QTranslator *>())
        delete translator;
}

// Makes a QCoreApplication, which the translators need, but no connection to a window system.
QTEST_GUILESS_MAIN(TestOptions)
#include "test_options.moc"
