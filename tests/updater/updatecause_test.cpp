// An update that does not go ahead keeps what it could not check, and its box says why.
#include "updater/updatemode.h"

#include <functional>

#include <unistd.h>

#include "platform/systemerror.h"
#include "support/httptestserver.h"
#include "support/testfiles.h"
#include "updatefixture.h"

namespace {

const QList<TestEntry> UPDATE = { TestEntry::file("新版.txt", "031") };
const QString DAMAGED = u"更新升级文件包下载失败，请稍后重试！"_s;

class UpdateCause : public UpdateFixture
{
protected:
    // Points Movarin.conf at the server for the signature published beside the archive.
    void useServer(const HttpTestServer &server)
    {
        QByteArray config = contents(install(u"Movarin.conf"_s));
        config.replace("http://127.0.0.1:9/", server.url(u"/"_s).toUtf8());
        ASSERT_TRUE(writeFile(install(u"Movarin.conf"_s), config));
    }
    // Expects the download-failed box with a cause beginning with cause, and nothing unpacked.
    void expectRefused(const QString &archive, const QString &cause)
    {
        m_dialogs.clear();
        const auto before = folderSnapshot(install());
        EXPECT_EQ(UpdateMode(archive), 1);
        EXPECT_EQ(folderSnapshot(install()), before);
        const MessageRequest m = onlyMessage();
        EXPECT_EQ(m.text, DAMAGED);
        EXPECT_EQ(m.icon, MessageIcon::Exclamation);
        EXPECT_TRUE(m.detail.startsWith(cause)) << m.detail.toStdString();
    }
    // Registers, in a folder of its own, a stand-in for an unpacker that stalls and runs onStop
    // (bash) on SIGTERM; it writes "ready" there once its handler is set. The update asks it to
    // stop after 3 s and gives it 30 s. Its folder.
    QString registerStallingUnpacker(const QByteArray &onStop)
    {
        const QString folder = path(u"stalls/"_s);
        EXPECT_TRUE(QDir().mkpath(folder));
        const QByteArray stalls = "touch ready\nwhile :; do sleep 1 & wait $!; done\n";
        EXPECT_TRUE(
            writeScript(folder + UNPACKER_FILE_NAME, "trap '" + onStop + "' TERM\n" + stalls));
        EXPECT_TRUE(writeKeyValue(UNPACKER_APP_PATH_KEY, folder + UNPACKER_FILE_NAME));
        setVariable("MOVARIN_TEST_UNPACK_MAX_WAIT_MS", u"3000"_s);
        setVariable("MOVARIN_TEST_UNPACK_STOP_GRACE_MS", u"30000"_s);
        return folder;
    }
};

// The archive goes only when the server's signature was had and the archive does not match it;
// whatever kept the check from being made is named under the box, and the archive stays.
TEST_F(UpdateCause, OnlyAnArchiveThatDoesNotMatchTheServersSignatureIsDeleted)
{
    registerUnpacker();
    HttpTestServer server;
    const QString archive = path(u"data/Movarin.rar"_s);
    const QString signature = archive + u".sig"_s;
    const QString published = server.url(u"/Movarin.rar.sig"_s);
    // A signature of other bytes: well formed, but not the archive's.
    ASSERT_TRUE(writeFile(path(u"other"_s), "other"));
    ASSERT_TRUE(sign(path(u"other"_s)));
    const QByteArray otherSignature = contents(path(u"other.sig"_s));
    // The server publishes response as the signature, and none lies beside the archive.
    const auto fromServer = [&](const HttpTestServer::Response &response) {
        return [&, response] {
            QFile::remove(signature);
            useServer(server);
            server.setResponse(u"/Movarin.rar.sig"_s, response);
        };
    };
    using Response = HttpTestServer::Response;
    struct Case
    {
        const char *name;
        std::function<void()> arrange;
        QString cause;
        bool kept;
    };
    const Case cases[] = {
        { "the server cannot be reached",
          [&] { QFile::remove(signature); },
          u"无法取得签名：http://127.0.0.1:9/Movarin.rar.sig："_s,
          true },
        { "the server has no signature",
          fromServer(Response::error(404)),
          u"无法取得签名：%1："_s.arg(published),
          true },
        { "the server's signature is cut short",
          fromServer(Response::ok(otherSignature.left(63))),
          u"签名 %1 有 63 字节，应为 64 字节"_s.arg(published),
          true },
        { "the signature beside it is cut short",
          [&] { ASSERT_TRUE(writeFile(signature, otherSignature.left(63))); },
          u"签名 %1 有 63 字节，应为 64 字节"_s.arg(signature),
          true },
        // Either of the two may have changed since the update command checked them.
        { "the signature beside it is another's",
          [&] { ASSERT_TRUE(writeFile(signature, otherSignature)); },
          archive + u" 与签名不符"_s,
          true },
        { "the server's signature is another's",
          fromServer(Response::ok(otherSignature)),
          archive + u" 与签名不符"_s,
          false },
    };
    const QByteArray config = contents(install(u"Movarin.conf"_s));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(writeFile(install(u"Movarin.conf"_s), config));
        (void)signedArchive(UPDATE);
        const QByteArray bytes = contents(archive);
        c.arrange();
        expectRefused(archive, c.cause);
        EXPECT_EQ(contents(archive), c.kept ? bytes : QByteArray("<missing>"));
    }
}

// A file the system refuses to read stays as it is, and the box gives the system's reason.
TEST_F(UpdateCause, FilesTheSystemRefusesToReadAreKeptAndNamedWithTheSystemsReason)
{
    // Write-only to everybody, root included: reading it is refused for lack of permission.
    const QString writeOnly = u"/proc/sys/vm/drop_caches"_s;
    if (::access(QFile::encodeName(writeOnly).constData(), F_OK) != 0)
        GTEST_SKIP() << "no " << qPrintable(writeOnly) << " to stand for an unreadable file";
    registerUnpacker();
    HttpTestServer server;
    const QString archive = path(u"data/Movarin.rar"_s);
    const QString denied = systemError(EACCES).message;
    struct Case
    {
        const char *name;
        QString unreadable;
        QString cause;
    };
    const Case cases[] = {
        { "the signature beside it",
          archive + u".sig"_s,
          u"无法读取签名 %1.sig：%2"_s.arg(archive, denied) },
        // Its signature comes from the server.
        { "the archive", archive, u"无法复制 %1 以供检查：%2"_s.arg(archive, denied) },
    };
    useServer(server);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The link of the case before goes first: nothing is ever written through it.
        QFile::remove(archive);
        QFile::remove(archive + u".sig"_s);
        (void)signedArchive(UPDATE);
        server.setResponse(u"/Movarin.rar.sig"_s,
                           HttpTestServer::Response::ok(contents(archive + u".sig"_s)));
        QFile::remove(archive + u".sig"_s);
        QFile::remove(c.unreadable);
        ASSERT_TRUE(QFile::link(writeOnly, c.unreadable));
        expectRefused(archive, c.cause);
        EXPECT_EQ(QFile::symLinkTarget(c.unreadable), writeOnly) << "it was not kept";
    }
}

// An unpacker still running at the time limit is asked to stop and given the time to put back
// what it replaced before anything stronger; the box then says what happened.
TEST_F(UpdateCause, AStalledUnpackerIsAskedToStopAndGivenTimeToPutBack)
{
    // On SIGTERM it notes the signal, takes a while to put back, says so and ends with 7, as ours
    // does.
    const QString folder
        = registerStallingUnpacker("sleep 0.5; echo \"$0: 已停止，替换的文件均已放回\" >&2; "
                                   "echo TERM > signal; exit 7");
    const QString archive = signedArchive(UPDATE);
    const auto before = folderSnapshot(install());

    EXPECT_EQ(UpdateMode(archive + u"\t1\tMovarin\tT"_s), 1);
    ASSERT_TRUE(QFile::exists(folder + u"ready"_s)) << "the stand-in did not start in 3 s";
    EXPECT_EQ(contents(folder + u"signal"_s), "TERM\n") << "it was not given time to put back";
    EXPECT_EQ(folderSnapshot(install()), before);
    const MessageRequest m = onlyMessage();
    EXPECT_TRUE(m.text.startsWith(u"自动解压更新失败！解压缩程序未能解压覆盖原文件！"_s));
    EXPECT_EQ(m.detail, u"解压缩程序超过 3 秒仍未完成，已被停止。\n已停止，替换的文件均已放回"_s);
    EXPECT_EQ(m_starter.calls(), QStringList { u"show "_s + archive });
    EXPECT_TRUE(restartRecordOnceEnded().isEmpty());
}

// An unpacker placing its last names at the time limit finishes them when asked to stop, as ours
// does once its renames have begun, and ends with 0: the update is in place, and the program
// restarts.
TEST_F(UpdateCause, AnUnpackerThatFinishesWhenAskedToStopHasUpdated)
{
    // "x -y <archive> <folder>": its last name goes into the folder.
    const QString folder = registerStallingUnpacker("echo 031 > \"$4/新版.txt\"; exit 0");
    const QString archive = signedArchive(UPDATE);

    EXPECT_EQ(UpdateMode(archive + u"\t1\tMovarin\tT"_s), 0);
    ASSERT_TRUE(QFile::exists(folder + u"ready"_s)) << "the stand-in did not start in 3 s";
    EXPECT_EQ(contents(install(u"新版.txt"_s)), "031\n");
    EXPECT_EQ(m_dialogs.messageTexts(), QStringList { u"《T》已成功更新并重启！"_s });
    EXPECT_TRUE(m_starter.calls().isEmpty()) << "the archive was shown for unpacking by hand";
    EXPECT_FALSE(restartRecordOnceEnded().isEmpty());
}

} // namespace
