#include "controlpanel.h"
#include "fakepanelview.h"
#include "filereplacement.h"
#include "storedfile.h"
#include "unprivileged.h"
#include "userfolders.h"
#include "writerlock.h"

#include "testfiles.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

// What the panel does with the settings files at exit, on a window without widgets: a file
// that someone else changed since start-up, or that could not be read, is not overwritten
// without asking; a save that fails offers another folder.
class TestStoredFile : public QObject
{
    Q_OBJECT

private slots:
    void atExit_data();
    void atExit();
    void failedSaveOffersAnotherFolder_data();
    void failedSaveOffersAnotherFolder();
    void utf8FileKeepsItsCharacters_data();
    void utf8FileKeepsItsCharacters();
    void exitSaveWaitsForAnotherWriter_data();
    void exitSaveWaitsForAnotherWriter();
    void followUpSaysWhereItWent_data();
    void followUpSaysWhereItWent();
    void conflictCopiesKeepTheFilesMode_data();
    void conflictCopiesKeepTheFilesMode();
    void leftOverCopiesAreTold();
    void recoveryCopiesDoNotPileUp();
    void overwriteKeepsTheFileOnDisk_data();
    void overwriteKeepsTheFileOnDisk();
};

namespace {

// Ours and Editors are cut from this array while they are initialised, so it has to stand above
// them. Within one source file such objects are built from top to bottom.
const QByteArray Original = numberedLines(80, "old");
// FM slot 1's frequency as the user changes it in the panel, in the station file's first line.
const QByteArray Ours = "98500\r\n" + Original.mid(7);
// Takes the place of the first 14 bytes of Original, so it differs both from what the panel read
// and from what it would write. That lets a check tell from the bytes alone which side's save
// survived.
const QByteArray Editors = "87500\r\nfrom an editor\r\n" + Original.mid(14);
const QByteArray OriginalPort = "ttyS1\r\n";

// Readable by nobody but its owner, and root's files then belong to user nobody, so that
// Unprivileged can write what it may not read.
bool makeUnreadable(const QString &path)
{
    // chown() and chmod() take a path in bytes, so the name is encoded the way Qt encodes file
    // names for the system.
    const QByteArray name = QFile::encodeName(path);
    // Only root may give a file away, so the owner changes only when the test runs as root. For
    // another user the file is already that user's own, and the mode below is enough.
    if (geteuid() == 0 && ::chown(name.constData(), Unprivileged::Nobody, Unprivileged::Nobody))
        return false;
    // Mode 0200 is write permission for the owner and nothing else: reading fails while writing is
    // still possible. That combination is what a panel must not take for an empty file it may
    // freely replace.
    return ::chmod(name.constData(), 0200) == 0;
}

// The panel on a fake window, with its settings files in a folder of its own.
struct Panel
{
    // The window gets the recorder too, which is why questions and messages can be read back from
    // serial. Members are built in the order they are declared, so serial has to stay above view,
    // and view above panel; reordering them would pass on objects not yet built.
    explicit Panel(const QString &folder) : view(serial), panel(serial, view, folder) {}

    // Each entry begins with the word "question" followed by the text shown, so expected texts in
    // the tables carry that prefix as well.
    QStringList questions() const { return serial.callsOf("question"); }

    RecordingSerialLibrary serial;
    FakePanelView view;
    ControlPanel panel;
};

} // namespace

// These enums stand outside the unnamed namespace with a metatype declaration each, because QTest
// carries table columns and QFETCH values as QVariant-like typed data that is looked up by type.
enum class Which { Stations, Port };
// The state of the settings file before the panel starts. Unreadable and Missing both leave the
// boxes empty, yet only the first may lead to a question at exit, since only there is something on
// disk to lose.
enum class AtStart { Lines, Unreadable, Fifo, Missing };
// What happens to the file between start-up and the close request, done by the test itself in the
// role of another program.
enum class WhileRunning {
    Nothing,
    EditorSaves,
    // ... and conflict copies of another day's stand under the names the panel would pick.
    EditorSavesBesideConflictCopies,
    // The file on disk changes, but to the same bytes the panel is about to save, so a change
    // alone must not lead to a question.
    PanelHoldsItNow,
    Removed
};
Q_DECLARE_METATYPE(Which)
Q_DECLARE_METATYPE(AtStart)
Q_DECLARE_METATYPE(WhileRunning)

void TestStoredFile::atExit_data()
{
    QTest::addColumn<Which>("which");
    QTest::addColumn<AtStart>("atStart");
    QTest::addColumn<WhileRunning>("whileRunning");
    // Whether the user changes FM slot 1, or opens another port.
    QTest::addColumn<bool>("changed");
    // Answers are used up in order, one for each question. A row with an empty list expects the
    // file on disk to be kept.
    QTest::addColumn<QList<int>>("answers");
    // What the dialog for a file to save under gives, in the settings folder.
    QTest::addColumn<QString>("saveAs");
    // Each text holds %1 for the settings folder, whose name is known only once the test has made
    // it; atExit() fills it in.
    QTest::addColumn<QStringList>("questions");
    QTest::addColumn<QByteArray>("onDisk");
    // What the file saved under another name holds.
    QTest::addColumn<QByteArray>("savedAs");
    // What the conflict copy beside the file holds: the side that is not written over it.
    QTest::addColumn<QByteArray>("conflictCopy");

    const QString changed =
        u"question Trelmofreq.ini in the folder %1 has changed since this panel read it at "
        "start-up: another program or another panel has saved it."_s;
    const QString unreadable = u"question Trelmofreq.ini in the folder %1 could not be read at "
                               "start-up, so this panel did not show what it holds."_s;
    const QString portUnreadable = u"question COM.ini in the folder %1 could not be read at "
                                   "start-up, so this panel did not show what it holds."_s;
    // The answers column holds plain ints, so the choices are turned into ints once here. Local
    // saveAs is a choice in the dialog, while the column of the same name holds a file name.
    const int overwrite = StoredFile::Overwrite, saveAs = StoredFile::SaveElsewhere;
    // The text fileBytes() is expected to give where there is no file to read. It doubles as the
    // mark for "no copy expected" when atExit() looks at conflictCopy.
    const QByteArray none = "<no file>";

    QTest::newRow("unchanged on disk: saved, nothing asked")
        << Which::Stations << AtStart::Lines << WhileRunning::Nothing << true << QList<int>{}
        << QString() << QStringList{} << Ours << none << none;
    // With no file to read the other boxes are empty, so the result is the one edited line and 79
    // empty ones, 80 in total.
    QTest::newRow("missing at start: saved, nothing asked")
        << Which::Stations << AtStart::Missing << WhileRunning::Nothing << true << QList<int>{}
        << QString() << QStringList{} << "98500\r\n" + QByteArray("\r\n").repeated(79) << none
        << none;
    // With the question left unanswered neither side is lost: the editor's bytes stay in the file
    // and the panel's lists go into a conflict copy.
    QTest::newRow("changed by an editor, a box changed: asked, the file kept")
        << Which::Stations << AtStart::Lines << WhileRunning::EditorSaves << true << QList<int>{}
        << QString() << QStringList{changed} << Editors << none << Ours;
    // The reverse of the row above: the panel's lists go into the file, and the editor's version
    // is what ends up in the conflict copy.
    QTest::newRow("changed by an editor, a box changed: asked, overwritten")
        << Which::Stations << AtStart::Lines << WhileRunning::EditorSaves << true
        << QList<int>{overwrite} << QString() << QStringList{changed} << Ours << none << Editors;
    // Both versions already have a file of their own here, mine.ini and the original, so no
    // conflict copy is expected.
    QTest::newRow("changed by an editor, a box changed: saved under another name")
        << Which::Stations << AtStart::Lines << WhileRunning::EditorSaves << true
        << QList<int>{saveAs} << u"mine.ini"_s << QStringList{changed} << Editors << Ours << none;
    // An empty name stands for a cancelled file dialog. The panel returns to the same question,
    // hence the text twice; no answer is left for the second one, so the outcome is that of a kept
    // file.
    QTest::newRow("saving under another name cancelled: asked again")
        << Which::Stations << AtStart::Lines << WhileRunning::EditorSaves << true
        << QList<int>{saveAs} << QString() << QStringList{changed, changed} << Editors << none
        << Ours;
    // The user has nothing unsaved, so the newer file on disk wins without a question and without
    // a copy.
    QTest::newRow("changed by an editor, no box changed: the file kept, nothing asked")
        << Which::Stations << AtStart::Lines << WhileRunning::EditorSaves << false << QList<int>{}
        << QString() << QStringList{} << Editors << none << none;
    QTest::newRow("already holds what the panel holds: nothing asked")
        << Which::Stations << AtStart::Lines << WhileRunning::PanelHoldsItNow << true
        << QList<int>{} << QString() << QStringList{} << Ours << none << none;
    // The panel holds the only copy of the lists.
    QTest::newRow("removed while the panel runs, a box changed: saved, nothing asked")
        << Which::Stations << AtStart::Lines << WhileRunning::Removed << true << QList<int>{}
        << QString() << QStringList{} << Ours << none << none;
    QTest::newRow("removed while the panel runs, no box changed: written back")
        << Which::Stations << AtStart::Lines << WhileRunning::Removed << false << QList<int>{}
        << QString() << QStringList{} << Original << none << none;
    QTest::newRow("changed by an editor, the file kept: earlier conflict copies left alone")
        << Which::Stations << AtStart::Lines << WhileRunning::EditorSavesBesideConflictCopies
        << true << QList<int>{} << QString() << QStringList{changed} << Editors << none << Ours;

    QTest::newRow("unreadable at start, no box changed: the file kept, nothing asked")
        << Which::Stations << AtStart::Unreadable << WhileRunning::Nothing << false << QList<int>{}
        << QString() << QStringList{} << Original << none << none;
    // The panel could not read the old lists, so its side is the edited line and 79 empty ones.
    // That goes into the copy, while the unreadable file keeps its contents.
    QTest::newRow("unreadable at start, a box changed: asked, the file kept")
        << Which::Stations << AtStart::Unreadable << WhileRunning::Nothing << true << QList<int>{}
        << QString() << QStringList{unreadable} << Original << none
        << "98500\r\n" + QByteArray("\r\n").repeated(79);
    // The old contents cannot be copied because they cannot be read, so after the user's consent
    // they are replaced and no conflict copy is expected.
    QTest::newRow("unreadable at start, a box changed: asked, overwritten")
        << Which::Stations << AtStart::Unreadable << WhileRunning::Nothing << true
        << QList<int>{overwrite} << QString() << QStringList{unreadable}
        << "98500\r\n" + QByteArray("\r\n").repeated(79) << none << none;
    // Opening a FIFO for reading in the ordinary way blocks until a writer comes, so a panel that
    // treated it as a plain file would hang at start-up. The expected "<no file>" is what
    // fileBytes() reports for it.
    QTest::newRow("a FIFO at start, no box changed: left alone, nothing said")
        << Which::Stations << AtStart::Fifo << WhileRunning::Nothing << false << QList<int>{}
        << QString() << QStringList{} << none << none << none;
    QTest::newRow("port file unreadable at start, not opened elsewhere: the file kept")
        << Which::Port << AtStart::Unreadable << WhileRunning::Nothing << false << QList<int>{}
        << QString() << QStringList{} << OriginalPort << none << none;
    QTest::newRow("port file unreadable at start, another port opened: asked, overwritten")
        << Which::Port << AtStart::Unreadable << WhileRunning::Nothing << true
        << QList<int>{overwrite} << QString() << QStringList{portUnreadable}
        << QByteArray("ttyUSB0\r\n") << none << none;
}

void TestStoredFile::atExit()
{
    QFETCH(Which, which);
    QFETCH(AtStart, atStart);
    QFETCH(WhileRunning, whileRunning);
    QFETCH(bool, changed);
    QFETCH(QList<int>, answers);
    QFETCH(QString, saveAs);
    QFETCH(QStringList, questions);
    QFETCH(QByteArray, onDisk);
    QFETCH(QByteArray, savedAs);
    QFETCH(QByteArray, conflictCopy);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Open to user nobody, as whom the rows with an unreadable file run.
    QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0777) == 0);
    const bool stations = which == Which::Stations;
    const QString path = dir.filePath(stations ? u"Trelmofreq.ini"_s : u"COM.ini"_s);
    if (atStart == AtStart::Fifo)
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0644) == 0);
    else if (atStart != AtStart::Missing)
        QVERIFY(putFile(path, stations ? Original : OriginalPort));
    if (atStart == AtStart::Unreadable)
        QVERIFY(makeUnreadable(path));

    std::optional<Unprivileged> unprivileged;
    if (atStart == AtStart::Unreadable) {
        unprivileged.emplace();
        QVERIFY(unprivileged->modesBite());
    }
    Panel p(dir.path());
    p.view.answers = answers;
    if (!saveAs.isEmpty())
        p.view.saveFiles = QStringList{dir.filePath(saveAs)};
    p.panel.startUp();
    if (changed && stations)
        p.view.boxes[{Band::FM, SlotColumn::Frequency, 0}] = "98500";
    if (changed && !stations) {
        p.view.portBox = "ttyUSB0";
        p.panel.pressOpen();
    }
    switch (whileRunning) {
    case WhileRunning::Nothing:
        break;
    case WhileRunning::EditorSaves:
        QVERIFY(putFile(path, Editors));
        break;
    case WhileRunning::EditorSavesBesideConflictCopies: {
        QVERIFY(putFile(path, Editors));
        // Every name the panel could pick in the next few seconds.
        const QDateTime now = QDateTime::currentDateTime();
        for (int second = 0; second < 5; ++second)
            QVERIFY(putFile(dir.filePath(u"Trelmofreq-conflict-%1.ini"_s.arg(
                                now.addSecs(second).toString(u"yyyyMMdd-HHmmss"_s))),
                            "someone else's\r\n"));
        break;
    }
    case WhileRunning::PanelHoldsItNow:
        QVERIFY(putFile(path, Ours));
        break;
    case WhileRunning::Removed:
        QVERIFY(QFile::remove(path));
        break;
    }
    QVERIFY(p.panel.requestClose());
    unprivileged.reset();
    // Readable again, also where the test does not run as root.
    if (atStart == AtStart::Unreadable)
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0600) == 0);

    QStringList expectedQuestions;
    for (const QString &question : questions)
        expectedQuestions << question.arg(QDir::toNativeSeparators(dir.path()));
    QCOMPARE(p.questions(), expectedQuestions);
    QCOMPARE(fileBytes(path), onDisk);
    QCOMPARE(fileBytes(dir.filePath(u"mine.ini"_s)), savedAs);
    // Each conflict copy is a file of its own; the user is told where the new one is.
    QStringList copies;
    for (const QString &name : QDir(dir.path()).entryList({u"*-conflict-*"_s}, QDir::Files)) {
        if (fileBytes(dir.filePath(name)) != "someone else's\r\n")
            copies << name;
    }
    const QStringList messages = p.serial.callsOf("message");
    if (conflictCopy == "<no file>") {
        QCOMPARE(copies, QStringList());
        // Saved under another name, the user is told where (followUpSaysWhereItWent).
        QCOMPARE(messages.size(), savedAs == "<no file>" ? 0 : 1);
    } else {
        QCOMPARE(copies.size(), 1);
        QCOMPARE(fileBytes(dir.filePath(copies.first())), conflictCopy);
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages.first().contains(dir.filePath(copies.first())),
                 qPrintable(messages.first()));
    }
    if (whileRunning == WhileRunning::EditorSavesBesideConflictCopies)
        QCOMPARE(QDir(dir.path()).entryList({u"*-conflict-*"_s}, QDir::Files).size(), 6);
    if (atStart == AtStart::Fifo) {
        struct stat status = {};
        QVERIFY(::lstat(QFile::encodeName(path).constData(), &status) == 0);
        QVERIFY(S_ISFIFO(status.st_mode));
    }
}

// Two ways to make the first save fail: a settings folder that does not exist, or one whose mode
// forbids new files.
enum class Folder { Missing, ReadOnly };
Q_DECLARE_METATYPE(Folder)

void TestStoredFile::failedSaveOffersAnotherFolder_data()
{
    QTest::addColumn<Folder>("folder");
    QTest::addColumn<QList<int>>("answers");
    // What the folder dialogs give, each a folder in the test's own.
    QTest::addColumn<QStringList>("folders");
    QTest::addColumn<int>("failureQuestions");
    // Where the station lists are saved in the end; "" when nowhere.
    QTest::addColumn<QString>("savedIn");
    // Whether the station file that the folder "other" held at first is still there.
    QTest::addColumn<bool>("otherKept");

    // The numbers are button positions, so 0 has a different meaning in each question: save in
    // another folder for the failure message, replace for a folder that already holds stations.
    // The order of the answers decides which is meant.
    const int inAnotherFolder = 0, replace = 0, chooseAnother = 1;
    QTest::newRow("message closed: not saved, as before")
        << Folder::Missing << QList<int>{} << QStringList{} << 1 << QString() << true;
    QTest::newRow("another folder: saved there")
        << Folder::Missing << QList<int>{inAnotherFolder} << QStringList{u"chosen"_s} << 1
        << u"chosen"_s << true;
    QTest::newRow("folder dialog cancelled: not saved, as before")
        << Folder::Missing << QList<int>{inAnotherFolder} << QStringList{} << 1 << QString()
        << true;
    // The folder "gone" is not created by the test, so the second save fails as well and the
    // failure question comes twice.
    QTest::newRow("the other folder fails too: offered again")
        << Folder::Missing << QList<int>{inAnotherFolder, inAnotherFolder}
        << QStringList{u"gone"_s, u"chosen"_s} << 2 << u"chosen"_s << true;
    QTest::newRow("a folder holding other stations, replaced when the user says so")
        << Folder::Missing << QList<int>{inAnotherFolder, replace} << QStringList{u"other"_s} << 1
        << u"other"_s << false;
    // Choosing another leads back to the folder dialog and not to a new failure message, so one
    // failure question goes with two folders.
    QTest::newRow("a folder holding other stations, the user chooses another")
        << Folder::Missing << QList<int>{inAnotherFolder, chooseAnother}
        << QStringList{u"other"_s, u"chosen"_s} << 1 << u"chosen"_s << true;
    QTest::newRow("a folder the user may not write, no earlier file: saved elsewhere")
        << Folder::ReadOnly << QList<int>{inAnotherFolder} << QStringList{u"chosen"_s} << 1
        << u"chosen"_s << true;
}

void TestStoredFile::failedSaveOffersAnotherFolder()
{
    QFETCH(Folder, folder);
    QFETCH(QList<int>, answers);
    QFETCH(QStringList, folders);
    QFETCH(int, failureQuestions);
    QFETCH(QString, savedIn);
    QFETCH(bool, otherKept);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0777) == 0);
    // mkdir() applies the process's umask, so the modes are set explicitly; the read-only row
    // saves into one of these folders as another user.
    for (const QString &made : {u"chosen"_s, u"other"_s}) {
        QVERIFY(QDir(dir.path()).mkdir(made));
        QVERIFY(::chmod(QFile::encodeName(dir.filePath(made)).constData(), 0777) == 0);
    }
    const QByteArray otherStations = "531\r\nother\r\n";
    QVERIFY(putFile(dir.filePath(u"other/Trelmofreq.ini"_s), otherStations));
    QVERIFY(::chmod(QFile::encodeName(dir.filePath(u"other/Trelmofreq.ini"_s)).constData(), 0666) ==
            0);
    const QString settings = dir.filePath(u"settings"_s);
    std::optional<Unprivileged> unprivileged;
    if (folder == Folder::ReadOnly) {
        QVERIFY(QDir(dir.path()).mkdir(u"settings"_s));
        QVERIFY(::chmod(QFile::encodeName(settings).constData(), 0555) == 0);
        unprivileged.emplace();
        QVERIFY(unprivileged->modesBite());
    }

    Panel p(settings);
    p.view.answers = answers;
    // A row with fewer folders than dialogs stands for a cancelled dialog.
    for (const QString &chosen : folders)
        p.view.folders << dir.filePath(chosen);
    p.panel.startUp();
    p.view.boxes[{Band::FM, SlotColumn::Frequency, 0}] = "98500";
    QVERIFY(p.panel.requestClose());
    unprivileged.reset();

    const QStringList questions = p.questions();
    // Only the failure message is counted. The question whether to replace the stations in "other"
    // goes through the same recorder, and counting it would give 2 where the table says 1.
    const qsizetype failures = std::count_if(questions.begin(), questions.end(), [](auto &q) {
        return q.startsWith(u"question Trelmofreq.ini could not be saved"_s);
    });
    QCOMPARE(failures, failureQuestions);
    // There was no station file before, so none can be "unchanged".
    const QString failure = p.view.texts.value(
        p.view.texts.indexOf(QRegularExpression(u"^Trelmofreq.ini could not be saved.*"_s,
                                                QRegularExpression::DotMatchesEverythingOption)));
    // If no text matches, indexOf() gives -1 and value(-1) an empty string, so a message that was
    // not shown fails here instead of reading out of range.
    QVERIFY2(failure.contains(u"No file was written."_s), qPrintable(failure));
    // The port name is no list: its file only says that it could not be saved.
    const QStringList messages = p.serial.callsOf("message");
    QCOMPARE(messages.size(), 1);
    QVERIFY2(messages.first().startsWith(u"message COM.ini could not be saved"_s),
             qPrintable(messages.first()));
    const QByteArray ours = "98500\r\n" + QByteArray("\r\n").repeated(79);
    QCOMPARE(fileBytes(dir.filePath(u"chosen/Trelmofreq.ini"_s)),
             savedIn == u"chosen"_s ? ours : QByteArray("<no file>"));
    // Checks both directions: the other stations survive unless the user agreed to replace them,
    // and then they are replaced in full by 80 lines.
    QCOMPARE(fileBytes(dir.filePath(u"other/Trelmofreq.ini"_s)), otherKept ? otherStations : ours);
    QCOMPARE(fileBytes(settings + u"/Trelmofreq.ini"_s), QByteArray("<no file>"));
}

void TestStoredFile::utf8FileKeepsItsCharacters_data()
{
    QTest::addColumn<bool>("changed");
    QTest::newRow("closed without an edit") << false;
    QTest::newRow("FM slot 1 changed") << true;
}

// A station file an editor saved in UTF-8, with names the code page has no place for.
void TestStoredFile::utf8FileKeepsItsCharacters()
{
    QFETCH(bool, changed);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"Trelmofreq.ini"_s);
    // These are five lines: a name, a frequency, a name, a frequency, a name. With the first
    // frequency in front and 74 empty lines behind they make the 80 of a station file.
    const QByteArray names = u"\u03A9 Radio\r\n101100\r\n\u0420\u0430\u0434\u0438\u043E\r\n"
                             "90000\r\n\u5E7F\u64AD\r\n"_s.toUtf8();
    const QByteArray rest = QByteArray("\r\n").repeated(74);
    // The byte-order mark is a literal of its own because a hex escape takes in every hex digit
    // that follows; joined with 98500 it would no longer be the byte BF.
    QVERIFY(putFile(path, "\xEF\xBB\xBF"
                          "98500\r\n" +
                              names + rest));

    Panel p(dir.path());
    p.panel.startUp();
    // Shows that the file was decoded as UTF-8 on reading. Comparing only the saved bytes would
    // not reveal wrongly shown characters that happen to be written back the same way.
    QCOMPARE(p.view.boxes.value({Band::FM, SlotColumn::Name, 0}), u"\u03A9 Radio"_s);
    if (changed)
        p.view.boxes[{Band::FM, SlotColumn::Frequency, 0}] = u"87600"_s;
    QVERIFY(p.panel.requestClose());
    QCOMPARE(fileBytes(path),
             "\xEF\xBB\xBF" + QByteArray(changed ? "87600" : "98500") + "\r\n" + names + rest);
}

enum class OtherWriter {
    LetsGoWithinTheWait,
    HoldsPastTheWait,
    HoldsWhenAStopSignalComes,
    // Holds the lock on the folder itself, which every user who may read it can take.
    HoldsTheFolder,
};
Q_DECLARE_METATYPE(OtherWriter)

void TestStoredFile::exitSaveWaitsForAnotherWriter_data()
{
    QTest::addColumn<OtherWriter>("other");
    QTest::newRow("let go within the wait: its save found") << OtherWriter::LetsGoWithinTheWait;
    QTest::newRow("held past the wait: the file left alone, the lists beside it")
        << OtherWriter::HoldsPastTheWait;
    QTest::newRow("held when a stop signal comes: no wait, the lists beside it")
        << OtherWriter::HoldsWhenAStopSignalComes;
    QTest::newRow("the folder locked by a reader (another user's, as root): no writer")
        << OtherWriter::HoldsTheFolder;
}

// Another program (trelmo-ctl importing, here flock(1) standing in for it) holds the station
// file's lock while the panel closes and saves the file before it lets go: the panel waits,
// then finds the file changed instead of writing over the other program's save. One that
// holds it for longer than the panel waits keeps its file, and the panel's lists go beside it;
// the message names it. A stop signal ends the wait at once. A lock on the folder is no
// writer's: anyone who may read the folder can take it.
void TestStoredFile::exitSaveWaitsForAnotherWriter()
{
    QFETCH(OtherWriter, other);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QFile::setPermissions(dir.path(), QFile::permissions(dir.path()) |
                                                  QFileDevice::ReadOther | QFileDevice::ExeOther));
    const QString path = dir.filePath(u"Trelmofreq.ini"_s);
    QVERIFY(putFile(path, Original));
    QVERIFY(putFile(dir.filePath(u"import.ini"_s), Editors));
    Panel p(dir.path());
    p.panel.startUp();
    p.view.boxes[{Band::FM, SlotColumn::Frequency, 0}] = "98500";

    const QString lockFile = WriterLock::lockFilePath(path);
    QVERIFY(!lockFile.isEmpty());
    QVERIFY(QDir().mkpath(QFileInfo(QFileInfo(lockFile).path()).path()));
    QDir().mkdir(QFileInfo(lockFile).path(),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const bool letsGo = other == OtherWriter::LetsGoWithinTheWait;
    const int holdSeconds = letsGo ? 1 : WriterLock::WaitMs / 1000 + 3;
    // The holder's pid and name, as the program that takes the lock writes them.
    QString script =
        u"printf '%s\\nimporter\\n' $$ > '%1'; touch held; sleep %2"_s.arg(lockFile).arg(
            holdSeconds);
    if (letsGo)
        script += u"; cat import.ini > Trelmofreq.ini"_s;
    QStringList command{u"flock"_s, lockFile, u"sh"_s, u"-c"_s, script};
    if (other == OtherWriter::HoldsTheFolder) {
        command = QStringList{u"flock"_s, dir.path(), u"sh"_s, u"-c"_s,
                              u"touch held; sleep %1"_s.arg(holdSeconds)};
        if (geteuid() == 0)
            command = QStringList{u"setpriv"_s, u"--reuid=nobody"_s, u"--regid=nogroup"_s,
                                  u"--clear-groups"_s, u"--"_s} +
                      command;
        QVERIFY(QFile::setPermissions(dir.path(),
                                      QFile::permissions(dir.path()) | QFileDevice::WriteOther));
    }
    p.view.stopping = other == OtherWriter::HoldsWhenAStopSignalComes;
    QProcess writer;
    writer.setWorkingDirectory(dir.path());
    writer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    writer.start(command.takeFirst(), command);
    QVERIFY(writer.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(dir.filePath(u"held"_s)), 10000);
    QVERIFY(QFile::remove(dir.filePath(u"held"_s)));
    QElapsedTimer closing;
    closing.start();
    QVERIFY(p.panel.requestClose());
    // Those that do not hold the panel up: it does not wait out the lock.
    if (other == OtherWriter::HoldsWhenAStopSignalComes || other == OtherWriter::HoldsTheFolder)
        QVERIFY2(closing.elapsed() < WriterLock::WaitMs / 2,
                 qPrintable(QString::number(closing.elapsed())));
    writer.kill();
    writer.waitForFinished();

    const QStringList messages = p.serial.callsOf("message");
    const QStringList copies = QDir(dir.path()).entryList({u"Trelmofreq-conflict-*.ini"_s});
    switch (other) {
    case OtherWriter::LetsGoWithinTheWait:
        QCOMPARE(p.questions().size(), 1);
        QCOMPARE(fileBytes(path), Editors);
        break;
    case OtherWriter::HoldsPastTheWait:
    case OtherWriter::HoldsWhenAStopSignalComes: {
        QCOMPARE(p.questions().size(), 0);
        QCOMPARE(fileBytes(path), Original);
        // Stopping, the port file is not waited for either.
        QVERIFY2(messages.size() == (p.view.stopping ? 3 : 2), qPrintable(messages.join(u'\n')));
        QVERIFY2(messages.first().startsWith(u"message Trelmofreq.ini could not be saved"_s),
                 qPrintable(messages.first()));
        const QString cause = p.view.texts.first();
        QVERIFY2(cause.contains(u"importer (process "_s), qPrintable(cause));
        QVERIFY2(cause.contains(u"asked to stop"_s) == p.view.stopping, qPrintable(cause));
        break;
    }
    case OtherWriter::HoldsTheFolder:
        QCOMPARE(p.questions().size(), 0);
        QVERIFY2(messages.isEmpty(), qPrintable(messages.join(u'\n')));
        QCOMPARE(fileBytes(path), Ours);
        QVERIFY(copies.isEmpty());
        return;
    }
    QCOMPARE(copies.size(), 1);
    QCOMPARE(fileBytes(dir.filePath(copies.first())), Ours);
}

enum class Recovery { CannotBeMade, SomeoneElsesReadOnly, UsersOwnReadOnly };
Q_DECLARE_METATYPE(Recovery)

void TestStoredFile::overwriteKeepsTheFileOnDisk_data()
{
    QTest::addColumn<Recovery>("recovery");
    // Whether a copy of the editor's file is kept, in the recovery folder, and the file
    // written over; else the file stays and the message says why.
    QTest::addColumn<bool>("copied");
    QTest::newRow("no recovery folder can be made: not written over, says why")
        << Recovery::CannotBeMade << false;
    QTest::newRow("someone else's read-only recovery folder: not written over, says why")
        << Recovery::SomeoneElsesReadOnly << false;
    // The recovery folder is the panel's own: made private and writable again.
    QTest::newRow("the user's own recovery folder made read-only: the copy kept there")
        << Recovery::UsersOwnReadOnly << true;
}

// The user says to overwrite a file that an editor changed, in a folder that takes no copy
// of it; the recovery folder takes it, or the file stays and the message says why.
void TestStoredFile::overwriteKeepsTheFileOnDisk()
{
    QFETCH(Recovery, recovery);
    QFETCH(bool, copied);
    const bool root = geteuid() == 0;
    if (recovery == Recovery::SomeoneElsesReadOnly && !root)
        QSKIP("only root can give the user a recovery folder that the user may not change");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0777) == 0);
    const QString settings = dir.filePath(u"settings"_s);
    const QString cache = dir.filePath(u"cache"_s);
    const QString recoveryFolder =
        QDir(cache).filePath(UserFolders::ProgramFolder + u"/recovery"_s);
    QVERIFY(QDir().mkpath(settings) && QDir().mkpath(cache));
    if (recovery != Recovery::CannotBeMade)
        QVERIFY(QDir().mkpath(recoveryFolder));
    else // a file where the program's cache folder would be: no one makes the folder there
        QVERIFY(putFile(QDir(cache).filePath(UserFolders::ProgramFolder), "not a folder\n"));
    const QString path = QDir(settings).filePath(u"Trelmofreq.ini"_s);
    QVERIFY(putFile(path, Original));
    // As root the test acts as user nobody, whose folder and file these then are.
    if (recovery == Recovery::UsersOwnReadOnly && root) {
        for (const QString &owned : {path, recoveryFolder})
            QVERIFY(::chown(QFile::encodeName(owned).constData(), Unprivileged::Nobody,
                            Unprivileged::Nobody) == 0);
    }
    const QByteArray cacheBefore = qgetenv("XDG_CACHE_HOME");
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cache));
    Panel p(settings);
    p.view.answers = {StoredFile::Overwrite};
    p.panel.startUp();
    p.view.boxes[{Band::FM, SlotColumn::Frequency, 0}] = "98500";
    QVERIFY(putFile(path, Editors));
    QStringList readOnly{settings, cache};
    if (recovery != Recovery::CannotBeMade)
        readOnly << recoveryFolder;
    for (const QString &folder : readOnly)
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0555) == 0);
    std::optional<Unprivileged> unprivileged(std::in_place);
    QVERIFY(unprivileged->modesBite());
    QVERIFY(p.panel.requestClose());
    unprivileged.reset();
    qputenv("XDG_CACHE_HOME", cacheBefore);
    for (const QString &folder : readOnly)
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0755) == 0);

    const QStringList copies = QDir(recoveryFolder).entryList(QDir::Files);
    if (copied) {
        QCOMPARE(fileBytes(path), Ours);
        QCOMPARE(copies.size(), 1);
        const QString copy = QDir(recoveryFolder).filePath(copies.first());
        QCOMPARE(fileBytes(copy), Editors);
        QVERIFY2(p.view.texts.contains(u"Trelmofreq.ini as it was on disk before this panel "
                                       "saved over it is kept in %1."_s.arg(copy)),
                 qPrintable(p.view.texts.join(u'\n')));
        return;
    }
    QCOMPARE(fileBytes(path), Editors);
    QCOMPARE(copies, QStringList());
    const QString told = p.view.texts.value(
        p.view.texts.indexOf(QRegularExpression(u"^Trelmofreq.ini was not written over: .*"_s,
                                                QRegularExpression::DotMatchesEverythingOption)));
    QCOMPARE(told.section('\n', 0, 0),
             u"Trelmofreq.ini was not written over: no copy of it could be kept."_s);
    QVERIFY2(!told.section('\n', 1).trimmed().isEmpty(), qPrintable(told));
}

void TestStoredFile::followUpSaysWhereItWent_data()
{
    QTest::addColumn<Which>("which");
    QTest::addColumn<int>("answer");
    // %1 the folder, %2 where the panel's side went.
    QTest::addColumn<QString>("told");
    const QString portNextStart =
        u" The next start reads COM.ini in the folder %1, as it is on disk."_s;
    QTest::newRow("port name kept beside the file")
        << Which::Port << int(StoredFile::KeepFileOnDisk)
        << u"COM.ini on disk is kept as it is; this panel's port name went to %2."_s +
               portNextStart;
    QTest::newRow("port name saved as") << Which::Port << int(StoredFile::SaveElsewhere)
                                        << u"This panel's port name went to %2."_s + portNextStart;
    QTest::newRow("station lists saved as")
        << Which::Stations << int(StoredFile::SaveElsewhere)
        << u"This panel's station lists went to %2. The next start reads Trelmofreq.ini in the "
           "folder %1, as it is on disk."_s;
}

// After the file on disk changed, the panel's side went elsewhere: the user is told where,
// and that the next start reads the file on disk, in words that fit a name and lists alike.
void TestStoredFile::followUpSaysWhereItWent()
{
    QFETCH(Which, which);
    QFETCH(int, answer);
    QFETCH(QString, told);
    QTemporaryDir dir;
    const bool stations = which == Which::Stations;
    const QString path = dir.filePath(stations ? u"Trelmofreq.ini"_s : u"COM.ini"_s);
    QVERIFY(putFile(path, stations ? Original : OriginalPort));
    Panel p(dir.path());
    p.view.answers = {answer};
    p.view.saveFiles = QStringList{dir.filePath(u"mine.ini"_s)};
    p.panel.startUp();
    if (stations) {
        p.view.boxes[{Band::FM, SlotColumn::Frequency, 0}] = "98500";
    } else {
        p.view.portBox = "ttyUSB0";
        p.panel.pressOpen();
    }
    QVERIFY(putFile(path, stations ? Editors : QByteArray("ttyS2\r\n")));
    QVERIFY(p.panel.requestClose());
    QString wentTo = dir.filePath(u"mine.ini"_s);
    if (answer == StoredFile::KeepFileOnDisk) {
        const QStringList copies = QDir(dir.path()).entryList({u"*-conflict-*"_s}, QDir::Files);
        QCOMPARE(copies.size(), 1);
        wentTo = dir.filePath(copies.first());
    }
    QVERIFY(QFile::exists(wentTo));
    QCOMPARE(p.view.texts.last(),
             told.arg(QDir::toNativeSeparators(dir.path()), QDir::toNativeSeparators(wentTo)));
}

void TestStoredFile::conflictCopiesKeepTheFilesMode_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("nobodys");
    QTest::addColumn<int>("answer");
    QTest::newRow("0600, the panel's lists beside it")
        << 0600 << false << int(StoredFile::KeepFileOnDisk);
    QTest::newRow("0600, the file on disk kept before it is written over")
        << 0600 << false << int(StoredFile::Overwrite);
    QTest::newRow("0640, the panel's lists beside it")
        << 0640 << false << int(StoredFile::KeepFileOnDisk);
    QTest::newRow("0664, the file on disk kept") << 0664 << false << int(StoredFile::Overwrite);
    QTest::newRow("another user's 0600 file, saved by root")
        << 0600 << true << int(StoredFile::KeepFileOnDisk);
}

// A copy of a station file that only its owner may read is not readable by anyone else.
void TestStoredFile::conflictCopiesKeepTheFilesMode()
{
    QFETCH(int, mode);
    QFETCH(bool, nobodys);
    QFETCH(int, answer);
    if (nobodys && geteuid() != 0)
        QSKIP("only root may give a file to another user");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"Trelmofreq.ini"_s);
    QVERIFY(putFile(path, Original));
    const QByteArray name = QFile::encodeName(path);
    QCOMPARE(::chmod(name.constData(), mode_t(mode)), 0);
    if (nobodys)
        QCOMPARE(::chown(name.constData(), Unprivileged::Nobody, Unprivileged::Nobody), 0);
    struct stat original = {};
    QCOMPARE(::stat(name.constData(), &original), 0);
    Panel p(dir.path());
    p.view.answers = {answer};
    p.panel.startUp();
    p.view.boxes[{Band::FM, SlotColumn::Frequency, 0}] = "98500";
    // Written anew by an editor, with the same mode.
    QVERIFY(putFile(path, Editors));
    QVERIFY(p.panel.requestClose());
    const QStringList copies = QDir(dir.path()).entryList({u"*-conflict-*"_s}, QDir::Files);
    QCOMPARE(copies.size(), 1);
    struct stat copy = {};
    QCOMPARE(::stat(QFile::encodeName(dir.filePath(copies.first())).constData(), &copy), 0);
    QCOMPARE(copy.st_mode & 07777, original.st_mode & 07777);
    QCOMPARE(copy.st_uid, original.st_uid);
    QCOMPARE(copy.st_gid, original.st_gid);
}

namespace {

// The user's cache folder in a folder of the test's own while it lives.
struct CacheFolder
{
    CacheFolder() : before(qgetenv("XDG_CACHE_HOME"))
    {
        qputenv("XDG_CACHE_HOME", QFile::encodeName(dir.path()));
    }
    ~CacheFolder() { qputenv("XDG_CACHE_HOME", before); }
    QString recovery() const { return dir.filePath(u"trelmo-radio/recovery"_s); }

    QTemporaryDir dir;
    QByteArray before;
};

} // namespace

// A save killed while it wrote a file in place leaves the recovery copy: the next start says
// where it is, once; copies the user was told of when their save failed are not told again.
void TestStoredFile::leftOverCopiesAreTold()
{
    const CacheFolder cache;
    QVERIFY(QDir().mkpath(cache.recovery()));
    const QString left = cache.recovery() + u"/Trelmofreq.ini-20270101-120000"_s;
    const QString told = cache.recovery() + u"/Trelmofreq.ini-20261231-120000"_s;
    QVERIFY(putFile(left + QLatin1String(FileReplacement::InProgress), Original));
    QVERIFY(putFile(told, Original));
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    {
        Panel p(dir.path());
        p.panel.startUp();
        const QStringList messages = p.serial.callsOf("message");
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages.first().startsWith(u"message A save of Trelmofreq.ini did not end"_s),
                 qPrintable(messages.first()));
        const QString text = p.view.texts.first();
        QVERIFY2(text.contains(u"\n  "_s + QDir::toNativeSeparators(left) + u'\n'),
                 qPrintable(text));
        QVERIFY2(!text.contains(told), qPrintable(text));
        QCOMPARE(fileBytes(left), Original);
    }
    Panel again(dir.path());
    again.panel.startUp();
    QCOMPARE(again.serial.callsOf("message"), QStringList());
}

// Only the newest few copies of a file stay, whatever is left over; other files' stay too.
void TestStoredFile::recoveryCopiesDoNotPileUp()
{
    const CacheFolder cache;
    QVERIFY(QDir().mkpath(cache.recovery()));
    QStringList copies;
    const QDateTime start = QDateTime::currentDateTime().addDays(-1);
    for (int i = 0; i < 11; ++i) {
        const QString name = u"Trelmofreq.ini-20270101-1200%1"_s.arg(i, 2, 10, QLatin1Char('0'));
        QFile copy(cache.recovery() + u'/' + name);
        QVERIFY(copy.open(QIODevice::WriteOnly));
        QVERIFY(copy.setFileTime(start.addSecs(i), QFileDevice::FileModificationTime));
        copies << name;
    }
    QVERIFY(putFile(cache.recovery() + u"/COM.ini-20200101-000000"_s, OriginalPort));
    FileReplacement::keepNewestRecoveryCopies(u"Trelmofreq.ini"_s);
    QStringList kept = QDir(cache.recovery()).entryList(QDir::Files, QDir::Name);
    QCOMPARE(kept.takeFirst(), u"COM.ini-20200101-000000"_s);
    QCOMPARE(kept, copies.mid(copies.size() - FileReplacement::RecoveryCopiesKept));
}

// Runs on a QCoreApplication without a GUI, which is enough because the window is a fake.
QTEST_GUILESS_MAIN(TestStoredFile)
#include "test_storedfile.moc"
