#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "platform/unpackerregistry.h"
#include "download/signature.h"
#include "download/verifieddownload.h"
#include "support/httptestserver.h"
#include "support/testmedia.h"
#include "testarchive.h"

using namespace Qt::StringLiterals;

namespace {

const QString SCRIPT = QStringLiteral(MOVARIN_SOURCE_DIR "/scripts/publish-update.sh");

// What the script leaves out: run-time files of the programs and a link to the system encoder.
const QStringList LEFT_OUT
    = { u"/keystore.ini"_s,  u"/Movarin.txt"_s,    u"/Movarin.rar"_s,
        u"/WinRAR.exe"_s,    u"/Quorvel3.exe"_s,   u"/BlackCanvas.jpg"_s,
        u"/Quorvel64.exe"_s, u"/.unpacking-1-1"_s, u"/Movarin.rar.part-0123abcd"_s };

// A throwaway Ed25519 key made by openssl for this test, and an install folder whose
// configuration names its public half.
class PublishUpdate : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sandbox.isValid());
        key = path(u"signing key.pem"_s);
        ASSERT_EQ(runProgram(u"openssl"_s,
                             { u"genpkey"_s, u"-algorithm"_s, u"ed25519"_s, u"-out"_s, key })
                      .exitCode,
                  0);
        QProcess pkey;
        pkey.start(u"openssl"_s,
                   { u"pkey"_s, u"-in"_s, key, u"-pubout"_s, u"-outform"_s, u"DER"_s });
        ASSERT_TRUE(pkey.waitForFinished(30000));
        publicKey = pkey.readAllStandardOutput().right(32);
        ASSERT_EQ(publicKey.size(), 32);

        const QString dist = testmedia::distDir();
        ASSERT_TRUE(QDir().mkpath(install()));
        for (const QString &program : { UNPACKER_INSTALLER_FILE_NAME, u"Sevrant.exe"_s })
            ASSERT_TRUE(QFile::copy(dist + program, install(program)));
        ASSERT_TRUE(writeFile(install(u"Movarin.conf"_s),
                              "[General]\r\nDownloadUrl=http://127.0.0.1/\r\nPublicKey="
                                  + publicKey.toBase64() + "\r\nKeyStore=keystore.ini\r\n"));
        ASSERT_TRUE(writeFile(install(u"资源 文件/说明 1.txt"_s), "说明"));
        ASSERT_TRUE(QFile::link(u"../Sevrant.exe"_s, install(u"资源 文件/worker"_s)));
        ASSERT_TRUE(QFile::link(u"/usr/bin/ffmpeg"_s, install(u"Quorvel64.exe"_s)));
        for (const QString &name : LEFT_OUT) {
            if (!QFileInfo(install(name)).isSymLink()) {
                ASSERT_TRUE(writeFile(install(name), "made while running"));
            }
        }
    }

    QString path(const QString &name) const { return sandbox.filePath(name); }
    QString install(const QString &name = QString()) const
    {
        return sandbox.filePath(name.isEmpty() ? u"安装 目录"_s : u"安装 目录/"_s + name);
    }
    QString server(const QString &name = QString()) const
    {
        return sandbox.filePath(name.isEmpty() ? u"server"_s : u"server/"_s + name);
    }

    ProgramRun publish(const QString &version, const QString &keyFile) const
    {
        return runProgram(u"bash"_s, { SCRIPT, install(), version, keyFile, server() });
    }

    QTemporaryDir sandbox;
    QString key;
    QByteArray publicKey;
};

} // namespace

TEST_F(PublishUpdate, LaysOutSignedFilesThatOurUnpackerExtracts)
{
    const QMap<QString, QString> installBefore = folderSnapshot(install());
    const ProgramRun run = publish(u"031"_s, key);
    ASSERT_EQ(run.exitCode, 0) << run.errorOutput.toStdString();
    EXPECT_EQ(folderSnapshot(install()), installBefore);
    EXPECT_EQ(contents(server(u"Movarin.txt"_s)), "031\r\n");
    EXPECT_EQ(QDir(server()).entryList(QDir::Files | QDir::Hidden),
              QStringList({ u"Movarin.rar"_s,
                            u"Movarin.rar.sig"_s,
                            u"Movarin.txt"_s,
                            u"Sevrant.rar"_s,
                            u"Sevrant.rar.sig"_s,
                            u"wrar411sc.rar"_s,
                            u"wrar411sc.rar.sig"_s }));

    // Served as the programs fetch them: each one passes its signature check.
    HttpTestServer http;
    for (const QString &name : { u"Movarin.rar"_s, u"wrar411sc.rar"_s, u"Sevrant.rar"_s }) {
        for (const QString &file : QStringList { name, name + u".sig"_s })
            http.setResponse(u'/' + file, HttpTestServer::Response::ok(contents(server(file))));
    }
    const QString fetched = path(u"fetched"_s);
    ASSERT_TRUE(QDir().mkpath(fetched));
    struct Case
    {
        QString name;
        QString sameAs; // the install folder's file it carries, or empty for the archive
    };
    const Case cases[] = { { u"wrar411sc.rar"_s, UNPACKER_INSTALLER_FILE_NAME },
                           { u"Sevrant.rar"_s, u"Sevrant.exe"_s },
                           { u"Movarin.rar"_s, {} } };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const QString file = fetched + u'/' + c.name;
        const Result<void> verified = downloadVerified(http.url(u'/' + c.name), file, publicKey);
        EXPECT_TRUE(verified.ok()) << verified.error().message.toStdString();
        if (!c.sameAs.isEmpty()) {
            EXPECT_EQ(contents(file), contents(install(c.sameAs)));
        }
    }

    // The archive holds the install folder's files with their folders and links inside it,
    // without what the programs made there, plus the installer's signature.
    const ProgramRun unpack = runProgram(
        builtUnpacker(), { u"x"_s, u"-y"_s, fetched + u"/Movarin.rar"_s, path(u"new"_s) });
    ASSERT_EQ(unpack.exitCode, 0) << unpack.errorOutput.toStdString();
    QMap<QString, QString> expected = installBefore;
    for (const QString &name : LEFT_OUT)
        expected.remove(name);
    QMap<QString, QString> unpacked = folderSnapshot(path(u"new"_s));
    EXPECT_TRUE(unpacked.remove(u"/WinRar.exe.sig"_s));
    EXPECT_EQ(unpacked, expected);
    const QByteArray installerSignature = contents(path(u"new/WinRar.exe.sig"_s));
    EXPECT_TRUE(
        verifyDetachedSignature(path(u"new/WinRar.exe"_s), installerSignature, publicKey).ok());
}

TEST_F(PublishUpdate, RefusesBadInputAndPublishesNothing)
{
    ASSERT_TRUE(writeFile(path(u"not a key.pem"_s), "-----BEGIN PRIVATE KEY-----\n"));
    const QString otherKey = path(u"other.pem"_s);
    const QString exchangeKey = path(u"x25519.pem"_s);
    for (const auto &[algorithm, file] :
         { std::pair { u"ed25519"_s, otherKey }, std::pair { u"x25519"_s, exchangeKey } }) {
        ASSERT_EQ(
            runProgram(u"openssl"_s, { u"genpkey"_s, u"-algorithm"_s, algorithm, u"-out"_s, file })
                .exitCode,
            0);
    }

    struct Case
    {
        const char *name;
        QStringList args;
        int exitCode;
    };
    const Case cases[] = {
        { "too few arguments", { install(), u"031"_s, key }, 2 },
        { "a blank in the version", { install(), u"0 31"_s, key, server() }, 1 },
        { "not a key", { install(), u"031"_s, path(u"not a key.pem"_s), server() }, 1 },
        { "a key that cannot sign", { install(), u"031"_s, exchangeKey, server() }, 1 },
        { "a key the configuration does not name", { install(), u"031"_s, otherKey, server() }, 1 },
        { "missing install folder", { path(u"missing"_s), u"031"_s, key, server() }, 1 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramRun run = runProgram(u"bash"_s, QStringList { SCRIPT } + c.args);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_FALSE(run.errorOutput.isEmpty());
        EXPECT_FALSE(QFileInfo::exists(server()));
    }

    ASSERT_TRUE(QFile::remove(install(u"Sevrant.exe"_s)));
    const ProgramRun noWorker = publish(u"031"_s, key);
    EXPECT_EQ(noWorker.exitCode, 1);
    EXPECT_FALSE(QFileInfo::exists(server()));
}
