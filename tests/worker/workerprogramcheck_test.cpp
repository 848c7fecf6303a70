/*
 * Runs ensureWorkerProgram() against a local HTTP server, with scripted dialogs and a recorder of
 * what would be opened on the desktop. The check is content with the program in the install
 * folder, else copies the spare Sevrant.dll to the desktop, else downloads a signed file there;
 * only the first outcome returns true. SetUp() makes a fresh key pair: its private half signs what
 * the server offers, its public half is what check() verifies against. The tests then compare
 * dialogs, recorded calls, request counts and files.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <optional>

#include "platform/dialogs.h"
#include "platform/outsidestarter.h"
#include "pipeline/workers/workerprogramcheck.h"
#include "download/verifieddownload.h"
#include "support/httptestserver.h"
#include "support/recordingoutsidestarter.h"
#include "support/scripteddialogs.h"
#include "support/updatetestsite.h"

using namespace Qt::StringLiterals;

namespace {

// Shown before the download starts; FAILED follows it when nothing usable came. Both are compared
// in full, so a change of wording in the program has to be made here too.
const QString MISSING
    = u"资源文件丢失，多线程功能禁用！须立即下载资源文件，请连接网络和保持网络畅通！"_s;
const QString FAILED = u"资源文件下载失败！请稍后重试！"_s;

// A file that cannot be opened reads as empty, so compare the result with contents that are not
// empty.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The folder must exist already. The QFile is closed on return, so the data is on its way to the
// file before the caller goes on.
bool writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

class WorkerProgramCheckTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        // A blank and Chinese characters in the path show that it passes through the check and its
        // messages unharmed. The folders end in a separator because file names are appended
        // directly.
        places.installFolder = root.path() + u"/安装 folder/"_s;
        // Not created here: the download test relies on the check to make this folder, and the
        // spare copy test makes it itself.
        places.desktopDir = root.path() + u"/Desktop/"_s;
        places.downloadUrl = server.url(u"/files/"_s);
        ASSERT_TRUE(QDir().mkpath(places.installFolder));
        keyFile = root.filePath(u"key.pem"_s);
        ASSERT_TRUE(
            runOpenssl({ u"genpkey"_s, u"-algorithm"_s, u"ED25519"_s, u"-out"_s, keyFile }));
        // The raw key is the last 32 bytes of the DER form of the public key.
        publicKey
            = runOpenssl({ u"pkey"_s, u"-in"_s, keyFile, u"-pubout"_s, u"-outform"_s, u"DER"_s })
                  .value_or(QByteArray())
                  .right(32);
        // A failed openssl call ends up as an empty array and is caught here, before a test uses
        // the key.
        ASSERT_EQ(publicKey.size(), 32);
    }

    QByteArray sign(const QByteArray &data) { return signWith(keyFile, data); }

    // Ed25519 signs the message itself and not a digest of it, hence -rawin, and openssl takes the
    // message from a file, which each call overwrites. A failed run gives an empty array.
    QByteArray signWith(const QString &key, const QByteArray &data)
    {
        const QString file = root.filePath(u"signed"_s);
        EXPECT_TRUE(writeFile(file, data));
        return runOpenssl(
                   { u"pkeyutl"_s, u"-sign"_s, u"-rawin"_s, u"-inkey"_s, key, u"-in"_s, file })
            .value_or(QByteArray());
    }

    // The download step is passed in as a function, so that the test's own publicKey decides what
    // counts as verified. False is also the answer when files reached the desktop, since the user
    // still has to move them.
    bool check()
    {
        return ensureWorkerProgram(places, [this](const QString &url, const QString &file) {
            return downloadVerified(url, file, publicKey).ok();
        });
    }

    // Messages and the opened folder carry the path without its last separator.
    QString installFolderShown() const { return places.installFolder.chopped(1); }

    QTemporaryDir root;
    HttpTestServer server;
    WorkerProgramPlaces places;
    QString keyFile;
    QByteArray publicKey;
    ScopedScriptedDialogs dialogs;
    ScopedRecordingOutsideStarter starter;
};

} // namespace

TEST_F(WorkerProgramCheckTest, ProgramInTheInstallFolderEndsTheCheck)
{
    ASSERT_TRUE(writeFile(places.installFolder + u"Sevrant.exe"_s, "worker"));
    // Lies there as well to show that the program itself comes before the spare copy.
    ASSERT_TRUE(writeFile(places.installFolder + u"Sevrant.dll"_s, "spare"));

    EXPECT_TRUE(check());

    EXPECT_TRUE(dialogs.shown().isEmpty());
    EXPECT_TRUE(starter.calls().isEmpty());
    EXPECT_EQ(server.requestCount(u"/files/Sevrant.rar"_s), 0);
    EXPECT_FALSE(QFile::exists(places.desktopDir + u"Sevrant.exe"_s));
}

TEST_F(WorkerProgramCheckTest, SpareCopyGoesToTheDesktop)
{
    ASSERT_TRUE(writeFile(places.installFolder + u"Sevrant.dll"_s, "spare"));
    ASSERT_TRUE(QDir().mkpath(places.desktopDir));
    // An older copy on the desktop has to give way to the spare one.
    ASSERT_TRUE(writeFile(places.desktopDir + u"Sevrant.exe"_s, "older"));

    EXPECT_FALSE(check());

    EXPECT_EQ(contents(places.desktopDir + u"Sevrant.exe"_s), QByteArray("spare"));
    // The order counts too: first the install folder is opened, then the file to be moved is
    // shown.
    EXPECT_EQ(starter.calls(),
              (QStringList { u"open "_s + installFolderShown(),
                             u"show "_s + places.desktopDir + u"Sevrant.exe"_s }));
    ASSERT_EQ(dialogs.shown().size(), 1);
    const MessageRequest &shown = dialogs.shown().first().request;
    EXPECT_EQ(
        shown.text,
        u"资源文件丢失，多线程功能禁用！请将桌面上的Sevrant.exe移动到本程序的安装文件夹，即：\r\n"_s
            + installFolderShown());
    EXPECT_EQ(shown.icon, MessageIcon::Critical);
    EXPECT_EQ(shown.title, u"消息"_s);
    EXPECT_EQ(server.requestCount(u"/files/Sevrant.rar"_s), 0);
}

TEST_F(WorkerProgramCheckTest, SignedDownloadIsOfferedOnTheDesktop)
{
    // Split in two because a hex escape takes in every hex digit that follows: in one piece the E
    // of ELF would become part of \x7f.
    const QByteArray program = "\x7f"
                               "ELF the worker program";
    server.setResponse(u"/files/Sevrant.rar"_s, HttpTestServer::Response::ok(program));
    server.setResponse(u"/files/Sevrant.rar.sig"_s, HttpTestServer::Response::ok(sign(program)));

    EXPECT_FALSE(check());

    const QString desktopProgram = places.desktopDir + u"Sevrant.exe"_s;
    EXPECT_EQ(contents(desktopProgram), program);
    EXPECT_TRUE(QFileInfo(desktopProgram).isExecutable());
    // Both names hold the same bytes, and the single request below shows that they come from one
    // download.
    EXPECT_EQ(contents(places.desktopDir + u"Sevrant.dll"_s), program);
    EXPECT_EQ(server.requestCount(u"/files/Sevrant.rar"_s), 1);
    EXPECT_EQ(starter.calls(),
              (QStringList { u"open "_s + installFolderShown(), u"show "_s + desktopProgram }));
    EXPECT_EQ(
        dialogs.messageTexts(),
        (QStringList {
            MISSING,
            u"资源文件下载完毕！\r\n请将桌面上的 Sevrant.exe和Sevrant.dll移动到本程序的安装文件夹，即：\r\n"_s
                + installFolderShown() }));
    // Moving the files into the install folder is left to the user.
    EXPECT_FALSE(QFile::exists(places.installFolder + u"Sevrant.exe"_s));
}

TEST_F(WorkerProgramCheckTest, UnverifiedOrMissingDownloadIsNotKept)
{
    const QByteArray program = "the worker program";
    const QString otherKey = root.filePath(u"other.pem"_s);
    ASSERT_TRUE(runOpenssl({ u"genpkey"_s, u"-algorithm"_s, u"ED25519"_s, u"-out"_s, otherKey }));
    struct Case
    {
        const char *name;
        QByteArray body;
        QByteArray signature;
        bool served;
    };
    // An Ed25519 signature has 64 bytes, so 63 is one too few.
    const Case cases[] = {
        { "signed by another key", program, signWith(otherKey, program), true },
        { "signature of the wrong length", program, QByteArray(63, '\x5a'), true },
        { "signature of other bytes", program, sign("other bytes"), true },
        { "no signature", program, QByteArray(), true },
        { "nothing served", QByteArray(), QByteArray(), false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.clear();
        if (c.served)
            server.setResponse(u"/files/Sevrant.rar"_s, HttpTestServer::Response::ok(c.body));
        if (!c.signature.isEmpty())
            server.setResponse(u"/files/Sevrant.rar.sig"_s,
                               HttpTestServer::Response::ok(c.signature));

        EXPECT_FALSE(check());

        EXPECT_FALSE(QFile::exists(places.desktopDir + u"Sevrant.exe"_s));
        EXPECT_FALSE(QFile::exists(places.desktopDir + u"Sevrant.dll"_s));
        // Hidden files are listed too, so a partial download left behind would be found.
        EXPECT_EQ(QDir(places.desktopDir).entryList(QDir::Files | QDir::Hidden), QStringList());
        EXPECT_EQ(dialogs.messageTexts(), (QStringList { MISSING, FAILED }));
        // An ASSERT, because at(1) below needs two entries.
        ASSERT_EQ(dialogs.shown().size(), 2);
        EXPECT_EQ(dialogs.shown().at(1).request.icon, MessageIcon::Critical);
        EXPECT_TRUE(starter.calls().isEmpty());
    }
}
