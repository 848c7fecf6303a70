/*
 * Starts the main window on prepared folders, settings, environment variables and answers of a
 * local HTTP server, and checks what start-up made of them: the source lists, the data and output
 * folders, the encoder, the update button and the removal of old partial downloads. The
 * preparation has to come before load(), which acts on it. Tests with several window cases build a
 * new FMovarin for each, so that every case is a start of its own. The rule for the data folder is
 * tested without a window, and the last test runs the real program as a separate process because
 * it has to be killed.
 */
#include <iostream>

#include <sys/time.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>

#include "platform/settingsstore.h"
#include "mainwindow/filelist.h"
#include "mainwindow/startuprules.h"
#include "support/testfiles.h"
#include "mainwindowfixture.h"

namespace {

// Keeps the order of the rows, so a comparison with an expected list also checks the sorting.
QStringList entries(const QListWidget *list)
{
    QStringList names;
    for (int i = 0; i < list->count(); ++i)
        names.append(list->item(i)->text());
    return names;
}

using StartupTest = MainWindowFixture;

// No source folder is stored here, so all three fall back to the install folder. The files are
// written as b.png before a 图.JPG but expected in name order, the upper-case extension counts as a
// picture, and readme.txt may turn up in no list.
TEST_F(StartupTest, FirstStartListsTheInstallFolderAndSettlesTheFolders)
{
    for (const char *name : { "b.png", "a 图.JPG", "c.mp3", "readme.txt" })
        writeFile(m_install + QString::fromUtf8(name));
    ASSERT_TRUE(load());

    const SourceFolders &folders = m_form->sourceFolders();
    EXPECT_EQ(folders.picDir, m_install);
    EXPECT_EQ(folders.mustDir, m_install);
    EXPECT_EQ(folders.audioDir, m_install);
    const QStringList pictures = { QStringLiteral("a 图.JPG"), QStringLiteral("b.png") };
    EXPECT_EQ(entries(ui().ListM), pictures);
    EXPECT_EQ(entries(ui().ListN), pictures);
    EXPECT_EQ(entries(ui().ListA), QStringList { QStringLiteral("c.mp3") });
    EXPECT_EQ(ui().File3->names(), QStringList { QStringLiteral("c.mp3") });
    EXPECT_EQ(ui().LNum1->text(), QStringLiteral("2"));
    EXPECT_EQ(ui().LNum3->text(), QStringLiteral("1"));

    const RunEnvironment &env = m_form->runEnvironment();
    EXPECT_EQ(env.dataDir, m_install);
    EXPECT_EQ(env.tmpRoot, m_rootPath);
    EXPECT_EQ(ui().LOutDir->text(), m_install + QStringLiteral("处理好的/"));
    EXPECT_TRUE(QFileInfo(ui().LOutDir->text()).isDir());
    EXPECT_EQ(m_form->desktopDir(),
              QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
    // Start-up shows nothing: no closing message of the loads, no update button (404).
    EXPECT_TRUE(m_dialogs.shown().isEmpty());
    EXPECT_FALSE(ui().CmdUpdate->isVisible());
    EXPECT_EQ(m_server.requestCount(QStringLiteral("/Movarin.txt")), 1);
}

TEST_F(StartupTest, StoredFoldersAreLoadedAndAMissingOneLeavesEmptyLists)
{
    const QString pics = makeFolder(QStringLiteral("pics"), { QStringLiteral("p.gif") });
    // Never created. The stored path must still be kept as mustDir, with an empty list, a count of
    // 0 and no message, while the other two folders load as usual.
    const QString gone = m_rootPath + QStringLiteral("gone/");
    const QString audio = makeFolder(QStringLiteral("配音"), { QStringLiteral("s.wav") });
    storeSourceFolder(1, pics);
    storeSourceFolder(2, gone);
    storeSourceFolder(3, audio);
    ASSERT_TRUE(load());

    EXPECT_EQ(m_form->sourceFolders().mustDir, gone);
    EXPECT_EQ(entries(ui().ListM), QStringList { QStringLiteral("p.gif") });
    EXPECT_EQ(ui().ListN->count(), 0);
    EXPECT_EQ(ui().LNum2->text(), QStringLiteral("0"));
    EXPECT_EQ(entries(ui().ListA), QStringList { QStringLiteral("s.wav") });
    EXPECT_TRUE(m_dialogs.shown().isEmpty());
}

// Needs no fixture, because chooseDataDir gets everything it depends on through its argument.
TEST(DataDirTest, ChosenByTheProgramFilesAndProgramDataRules)
{
    struct Case
    {
        const char *name;
        // In the order of the cases below: install folder, program files folder, program data
        // folder, the user's data folder, and whether the install folder can be written.
        DataDirInputs in;
        const char *dataDir;
    };
    const QString tools = QStringLiteral("/opt/Program Files (x86)/Tools/");
    // Under program files, the last folder name of the install path moves below the new parent:
    // Tools below /srv/ProgramData gives /srv/ProgramData/Tools/. Elsewhere the install folder
    // itself is the answer, unless it is read-only.
    const Case cases[] = {
        { "under program files, program data set",
          { tools,
            QStringLiteral("/opt/Program Files (x86)"),
            QStringLiteral("/srv/ProgramData"),
            QStringLiteral("/home/u/.local/share"),
            true },
          "/srv/ProgramData/Tools/" },
        { "under program files, program data unset: the user's data folder",
          { tools,
            QStringLiteral("/opt/Program Files (x86)"),
            {},
            QStringLiteral("/home/u/.local/share"),
            true },
          "/home/u/.local/share/Tools/" },
        { "elsewhere",
          { QStringLiteral("/d/Apps/Tools/"),
            QStringLiteral("/opt/Program Files (x86)"),
            QStringLiteral("/srv/ProgramData"),
            {},
            true },
          "/d/Apps/Tools/" },
        { "letter case counts",
          { QStringLiteral("/opt/PROGRAM FILES (X86)/Tools/"),
            QStringLiteral("/opt/Program Files (x86)"),
            QStringLiteral("/srv/ProgramData"),
            {},
            true },
          "/opt/PROGRAM FILES (X86)/Tools/" },
        { "no program files variable, install folder read-only",
          { QStringLiteral("/usr/lib/工具/"),
            {},
            {},
            QStringLiteral("/home/u/.local/share"),
            false },
          "/home/u/.local/share/工具/" },
        { "no program files variable, install folder writable",
          { QStringLiteral("/home/u/工具/"), {}, {}, QStringLiteral("/home/u/.local/share"), true },
          "/home/u/工具/" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The expected paths are UTF-8 literals, one of them with Chinese characters, hence the
        // explicit conversion.
        EXPECT_EQ(chooseDataDir(c.in), QString::fromUtf8(c.dataDir));
    }
}

TEST_F(StartupTest, DataFolderUnderProgramDataIsCreatedWithTheOutputFolder)
{
    const QString programData = m_rootPath + QStringLiteral("programdata");
    // With the root as the program files folder, the install folder lies below it, so its name,
    // install, is expected again below programdata.
    qputenv("programfiles", QFile::encodeName(m_rootPath));
    qputenv("programdata", QFile::encodeName(programData));
    const bool loaded = load();
    // Both variables belong to the whole process. They are removed before the first assertion can
    // leave the test, so that a failed load does not pass them on to later tests.
    qunsetenv("programfiles");
    qunsetenv("programdata");
    ASSERT_TRUE(loaded);
    const QString dataDir = programData + QStringLiteral("/install/");
    EXPECT_EQ(m_form->runEnvironment().dataDir, dataDir);
    EXPECT_EQ(ui().LOutDir->text(), dataDir + QStringLiteral("处理好的/"));
    EXPECT_TRUE(QFileInfo(ui().LOutDir->text()).isDir());
}

TEST_F(StartupTest, UpdateButtonShowsWhenTheVersionFileNamesAnotherVersion)
{
    struct Case
    {
        const char *name;
        int status;
        QByteArray body;
        bool shown;
    };
    // The text up to the first CR, without the blanks around it, is compared with 030, and any
    // difference shows the button, even an empty text. In "030\r031" the line ends before 031,
    // which goes unnoticed; in "030\n" the LF stays part of the line and makes it differ. A status
    // other than 200 keeps the button hidden whatever the body says.
    const Case cases[] = {
        { "same version", 200, "030", false },
        { "blanks around it, CR LF after it", 200, "  030 \r\n", false },
        { "only the first line counts", 200, "030\r\n031\r\n", false },
        { "a lone CR ends the line", 200, "030\r031", false },
        { "newer version", 200, "031\r\n", true },
        { "empty file", 200, "", true },
        { "a lone LF does not end the line", 200, "030\n", true },
        { "not found", 404, "030", false },
        { "server error", 500, "030", false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        HttpTestServer::Response response;
        response.status = c.status;
        response.body = c.body;
        m_server.setResponse(QStringLiteral("/Movarin.txt"), response);
        // A version file left by the case before would spoil the check at the end of the loop,
        // which expects none after a 404 or 500.
        QFile::remove(m_install + QStringLiteral("Movarin.txt"));
        m_form = std::make_unique<FMovarin>();
        ASSERT_TRUE(load());
        EXPECT_EQ(ui().CmdUpdate->isVisible(), c.shown);
        // A failed download leaves no version file behind.
        EXPECT_EQ(QFile::exists(m_install + QStringLiteral("Movarin.txt")), c.status == 200);
    }
}

TEST_F(StartupTest, UnreachableServerLeavesTheUpdateButtonHidden)
{
    // Points the downloads at a local port where normally nothing listens, so the connection fails
    // without any server answering.
    writeFile(m_install + QStringLiteral("Movarin.conf"),
              "[General]\nDownloadUrl=http://127.0.0.1:1/\n");
    ASSERT_TRUE(load());
    EXPECT_FALSE(ui().CmdUpdate->isVisible());
}

// The window waits for the version check; a server that never ends its body or never answers
// keeps it away a few seconds only, and nothing of such a body is kept.
TEST_F(StartupTest, HostileVersionServerHoldsTheWindowBackSecondsOnly)
{
    HttpTestServer::Response endless;
    endless.endless = true;
    endless.chunkBytes = 1000;
    endless.chunkPauseMs = 1;
    // A copy of the endless response, slowed to one byte every 500 ms. That is only some 20 bytes
    // in ten seconds, so a limit on size would not end it in time, and neither would a limit on
    // the pause between bytes if it were longer than 500 ms.
    HttpTestServer::Response trickle = endless;
    trickle.chunkBytes = 1;
    trickle.chunkPauseMs = 500;
    HttpTestServer::Response silent = HttpTestServer::Response::ok("031\r\n");
    // Far beyond the ten seconds allowed below. The body names another version, so the button
    // would show if the window did wait for it.
    silent.delayMs = 60000;
    // Spelling out std::pair turns each name into a const char pointer, which gives the three
    // elements the one common type that the braced list needs.
    for (const auto &[name, response] : { std::pair { "endless body", endless },
                                          std::pair { "trickling body", trickle },
                                          std::pair { "no answer", silent } }) {
        SCOPED_TRACE(name);
        m_server.setResponse(QStringLiteral("/Movarin.txt"), response);
        m_form = std::make_unique<FMovarin>();
        QElapsedTimer clock;
        clock.start();
        ASSERT_TRUE(load());
        const qint64 shownAfter = clock.elapsed();
        // Puts the measured time into the log, which shows how close a passing run came to the
        // limit.
        std::cout << name << ": window shown after " << shownAfter << " ms\n";
        EXPECT_LT(shownAfter, 10000);
        EXPECT_FALSE(ui().CmdUpdate->isVisible());
        EXPECT_FALSE(QFile::exists(m_install + QStringLiteral("Movarin.txt")));
    }
}

// Each case places files in some of the possible folders and expects one winner. Where windir is
// set, the install folder comes before System32, and System32 before SysWOW64; the other cases
// unset windir and rely on PATH.
TEST_F(StartupTest, EncoderIsLookedUpInItsOrder)
{
    const QString pathA = m_rootPath + QStringLiteral("path a/");
    const QString pathB = m_rootPath + QStringLiteral("path-b/");
    struct Case
    {
        const char *name;
        QStringList files; // below the root
        bool windir; // else the search path "path a:path-b"
        const char *exe;
        QString dir;
    };
    const QString system32 = m_windows + QStringLiteral("System32/");
    const QString sysWow64 = m_windows + QStringLiteral("SysWOW64/");
    // The preferred name depends on the folder: the install folder takes Quorvel32.exe before
    // Quorvel64.exe, System32 the other way round. The files of a case are often listed with the
    // loser first, so the order of creation cannot explain the result.
    const Case cases[] = {
        { "install folder before the system folders",
          { QStringLiteral("install/Quorvel64.exe"),
            QStringLiteral("windows/System32/Quorvel.exe") },
          true,
          "Quorvel64.exe",
          m_install },
        { "install folder: plain before 32 before 64",
          { QStringLiteral("install/Quorvel64.exe"), QStringLiteral("install/Quorvel32.exe") },
          true,
          "Quorvel32.exe",
          m_install },
        { "System32: 64 before 32",
          { QStringLiteral("windows/System32/Quorvel32.exe"),
            QStringLiteral("windows/System32/Quorvel64.exe") },
          true,
          "Quorvel64.exe",
          system32 },
        { "System32 before SysWOW64",
          { QStringLiteral("windows/SysWOW64/Quorvel64.exe"),
            QStringLiteral("windows/System32/Quorvel.exe") },
          true,
          "Quorvel.exe",
          system32 },
        { "SysWOW64 last",
          { QStringLiteral("windows/SysWOW64/Quorvel32.exe") },
          true,
          "Quorvel32.exe",
          sysWow64 },
        { "search path in its order",
          { QStringLiteral("path-b/Quorvel64.exe"), QStringLiteral("path a/Quorvel.exe") },
          false,
          "Quorvel.exe",
          pathA },
        { "a folder is no encoder: none found, the data folder's copy",
          { QStringLiteral("install/Quorvel.exe/x") },
          false,
          "Quorvel.exe",
          m_install },
    };
    // PATH is changed for the whole process, so its value is kept to be put back after each load.
    const QByteArray savedPath = qgetenv("PATH");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(m_windows).removeRecursively();
        QDir(pathA).removeRecursively();
        QDir(pathB).removeRecursively();
        // One case makes a folder of this name. QFile::remove does not delete folders and
        // removeRecursively does not touch a plain file, so both this line and the loop below are
        // needed for a clean start of each case.
        QDir(m_install + QStringLiteral("Quorvel.exe")).removeRecursively();
        for (const QString &name : { QStringLiteral("Quorvel.exe"),
                                     QStringLiteral("Quorvel32.exe"),
                                     QStringLiteral("Quorvel64.exe") })
            QFile::remove(m_install + name);
        for (const QString &f : c.files)
            writeFile(m_rootPath + f, "encoder");
        if (c.windir) {
            qputenv("windir", QFile::encodeName(m_windows));
        } else {
            qunsetenv("windir");
            // The folders are joined by a colon, and one has a blank in its name, so the search
            // may split at the colon only.
            qputenv("PATH", QFile::encodeName(pathA + QLatin1Char(':') + pathB));
        }
        m_form = std::make_unique<FMovarin>();
        const bool loaded = load();
        // Restored before ASSERT_TRUE, which leaves the test at once when the load has failed.
        qputenv("PATH", savedPath);
        qputenv("windir", QFile::encodeName(m_windows));
        ASSERT_TRUE(loaded);
        EXPECT_EQ(m_form->runEnvironment().encoderExe, QString::fromUtf8(c.exe));
        // In the last case only a folder bears the encoder's name, so the expected place is the
        // data folder, which is the install folder here.
        EXPECT_EQ(m_form->runEnvironment().encoderDir, c.dir);
    }
}

TEST_F(StartupTest, WithoutAnEncoderTheSpareCopyIsCopiedIntoTheDataFolder)
{
    writeFile(m_install + QStringLiteral("Quorvel.dll"), "spare encoder");
    // A near miss in the name. The two files differ in content, so the bytes compared at the end
    // tell which one was copied.
    writeFile(m_install + QStringLiteral("Quorvel.exe.old"), "not it");
    ASSERT_TRUE(load());
    const RunEnvironment &env = m_form->runEnvironment();
    EXPECT_EQ(env.encoderExe, QStringLiteral("Quorvel.exe"));
    EXPECT_EQ(env.encoderDir, env.dataDir);
    EXPECT_EQ(fileBytes(env.dataDir + QStringLiteral("Quorvel.exe")), "spare encoder");
}

// A version check cut off by a killed program leaves its partial file; a later start removes it
// once it is older than any download may run, and leaves a younger one and every partial file
// that is not of our downloads or not this user's (the real program, copied into the private
// install folder, which is its DataDir).
TEST_F(StartupTest, PartialFileOfAKilledStartIsRemovedByALaterStart)
{
    ASSERT_TRUE(QFile::copy(QStringLiteral(MOVARIN_DIST_DIR "/Movarin.exe"),
                            m_install + QStringLiteral("Movarin.exe")));
    // Reads the folder anew at each call, so it can serve as the condition of a wait.
    const auto partials = [this] {
        return QDir(m_install).entryList({ QStringLiteral("Movarin.txt.part-*") },
                                         QDir::Files | QDir::Hidden);
    };
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Lets the program run without a display; the setting goes to the child process only.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess program;
    program.setProcessEnvironment(env);
    program.setProgram(m_install + QStringLiteral("Movarin.exe"));

    // Killed while the server has sent half of the version line.
    HttpTestServer::Response stalled = HttpTestServer::Response::ok("031\r\n");
    // Two of the five bytes arrive and then nothing more, which holds the program in the middle of
    // its download with the partial file on disk.
    stalled.stallAfterBytes = 2;
    m_server.setResponse(QStringLiteral("/Movarin.txt"), stalled);
    program.start();
    ASSERT_TRUE(program.waitForStarted());
    ASSERT_TRUE(QTest::qWaitFor([&] { return partials().size() == 1; }, 20000));
    // On Unix this sends SIGKILL, which a program cannot catch, so it gets no chance to tidy up
    // its partial file.
    program.kill();
    ASSERT_TRUE(program.waitForFinished(5000));
    // Taken before the other user's file is written below, since that name fits the same pattern.
    const QString leftover = partials().value(0);
    ASSERT_FALSE(leftover.isEmpty());
    // Its time is not set back below, so it stands for a download that may still be going on and
    // has to survive.
    writeFile(m_install + QStringLiteral("Movarin.rar.part-0123abcd"), "a download running");
    // The install folder is the data folder here, and the user's files lie there too: a partial
    // file of the user's own download and another user's file of our form.
    const QString usersPartial = QStringLiteral("notes.docx.part-deadbeef");
    const QString otherUsers = QStringLiteral("Movarin.txt.part-89abcdef");
    // The signature that a killed Update button was saving beside the archive.
    const QString signaturePartial = QStringLiteral("Movarin.rar.sig.part-4567cdef");
    writeFile(m_install + signaturePartial, "half a signature");
    writeFile(m_install + usersPartial, "the user's");
    writeFile(m_install + otherUsers, "another user's");
    // Giving a file to another user takes privileges such as root's; without them the test stops
    // here.
    ASSERT_EQ(::chown(QFile::encodeName(m_install + otherUsers).constData(), 65534, 65534), 0);

    // Four hours later (the times set back), the next start.
    const qint64 before = ::time(nullptr) - 4 * 60 * 60;
    // The access time and the modification time, in that order, both 14400 seconds back.
    const timeval times[2] = { { before, 0 }, { before, 0 } };
    // All four are now old enough to go. The last two may be spared only for their name or their
    // owner, not for their age.
    for (const QString &name : { leftover, signaturePartial, usersPartial, otherUsers })
        ASSERT_EQ(::utimes(QFile::encodeName(m_install + name).constData(), times), 0);
    m_server.setResponse(QStringLiteral("/Movarin.txt"), HttpTestServer::Response::ok("030\r\n"));
    // The killed start has already made a request, so the next one is recognised by a rise above
    // this count.
    const int requests = m_server.requestCount(QStringLiteral("/Movarin.txt"));
    program.start();
    ASSERT_TRUE(program.waitForStarted());
    // The clean-up comes before the version check.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return m_server.requestCount(QStringLiteral("/Movarin.txt")) > requests; }, 20000));
    program.kill();
    ASSERT_TRUE(program.waitForFinished(5000));
    EXPECT_FALSE(QFile::exists(m_install + leftover));
    EXPECT_FALSE(QFile::exists(m_install + signaturePartial));
    for (const QString &name :
         { QStringLiteral("Movarin.rar.part-0123abcd"), usersPartial, otherUsers })
        EXPECT_TRUE(QFile::exists(m_install + name)) << name.toStdString();
}

} // namespace
