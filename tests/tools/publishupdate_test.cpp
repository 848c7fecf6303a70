#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "platform/installfolder.h"
#include "platform/unpackerregistry.h"
#include "download/signature.h"
#include "download/verifieddownload.h"
#include "support/testfiles.h"
#include "support/testmedia.h"
#include "support/updatetestsite.h"
#include "testarchive.h"

using namespace Qt::StringLiterals;

namespace {

const QString SCRIPT = QStringLiteral(MOVARIN_SOURCE_DIR "/scripts/publish-update.sh");
// The version this build's programs carry, and one they do not.
const QString VERSION = QStringLiteral(MOVARIN_VERSION);
const QString OTHER_VERSION = VERSION + u"1"_s;

// What the build lays out to ship: the programs, the spare worker, the media the runs use and the
// configuration. Not the encoder links, which lead to this machine's ffmpeg.
const QStringList SHIPPED = { u"Audo.dll"_s,     u"BlackCanvas.dll"_s, u"Kestrum.exe"_s,
                              u"Movarin.conf"_s, u"Movarin.exe"_s,     u"Sevrant.dll"_s,
                              u"Sevrant.exe"_s,  u"Tobrel.exe"_s,      u"WinRar.exe"_s };

// What the programs and a user make in an install folder that is also the data folder: a finished
// video, a worker's note, the spare encoder copies, the key store, downloads and run files.
const QStringList MADE_THERE
    = { u"/处理好的/000000.mp4"_s, u"/Sevrant1.txt"_s,   u"/Quorvel.exe"_s,
        u"/Quorvel3.exe"_s,        u"/我的 笔记.txt"_s,  u"/keystore.ini"_s,
        u"/Movarin.txt"_s,         u"/Movarin.rar"_s,    u"/WinRAR.exe"_s,
        u"/BlackCanvas.jpg"_s,     u"/.unpacking-1-1"_s, u"/Movarin.rar.part-0123abcd"_s };

// A copy of the build's install folder, as a publisher has it after running the programs there,
// with a configuration that names the test site's throwaway key.
class PublishUpdate : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sandbox.isValid());
        ASSERT_TRUE(site.isValid());
        ASSERT_TRUE(QDir().mkpath(install()));
        ASSERT_EQ(
            runProgram(u"cp"_s, { u"-a"_s, testmedia::distDir() + u"."_s, install() }).exitCode, 0);
        ASSERT_TRUE(site.writeConfig(install()));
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

    // The snapshot of the shipped files of the install folder, as they unpack.
    QMap<QString, QString> shippedSnapshot() const
    {
        const QMap<QString, QString> all = folderSnapshot(install());
        QMap<QString, QString> shipped;
        for (const QString &name : SHIPPED)
            shipped.insert(u'/' + name, all.value(u'/' + name));
        return shipped;
    }

    QTemporaryDir sandbox;
    UpdateTestSite site;
};

} // namespace

TEST_F(PublishUpdate, ShipsExactlyTheBuiltFilesSignedForOurUnpacker)
{
    EXPECT_TRUE(
        contents(install(u"Movarin.manifest"_s)).contains("\nversion " MOVARIN_VERSION "\n"));
    for (const QString &name : MADE_THERE)
        ASSERT_TRUE(writeFile(install(name), "made while running"));
    const QMap<QString, QString> installBefore = folderSnapshot(install());

    const ProgramRun run = publish(VERSION, site.keyFile());
    ASSERT_EQ(run.exitCode, 0) << run.errorOutput.toStdString();
    EXPECT_EQ(folderSnapshot(install()), installBefore);
    EXPECT_EQ(contents(server(u"Movarin.txt"_s)), VERSION.toUtf8() + "\r\n");
    EXPECT_EQ(QDir(server()).entryList(QDir::Files | QDir::Hidden),
              QStringList({ u"Movarin.rar"_s,
                            u"Movarin.rar.sig"_s,
                            u"Movarin.txt"_s,
                            u"Movarin_Setup.rar"_s,
                            u"Movarin_Setup.rar.sig"_s,
                            u"Sevrant.rar"_s,
                            u"Sevrant.rar.sig"_s,
                            u"wrar411sc.rar"_s,
                            u"wrar411sc.rar.sig"_s }));

    // Unpacked over a user's install folder, the update leaves the user's video alone.
    const QString user = path(u"c"_s);
    ASSERT_TRUE(writeFile(user + u"/处理好的/000000.mp4"_s, "USER"));
    const ProgramRun update
        = runProgram(builtUnpacker(), { u"x"_s, u"-y"_s, server(u"Movarin.rar"_s), user });
    ASSERT_EQ(update.exitCode, 0) << update.errorOutput.toStdString();
    EXPECT_EQ(contents(user + u"/处理好的/000000.mp4"_s), "USER");

    // Served as the programs fetch them: each one passes its signature check, and each archive
    // unpacks with our unpacker into an empty folder as exactly the shipped files.
    site.serveFolder(server());
    struct Case
    {
        QString name;
        QString sameAs; // the install folder's file it carries, or empty for an archive
    };
    const Case cases[] = { { u"wrar411sc.rar"_s, UNPACKER_INSTALLER_FILE_NAME },
                           { u"Sevrant.rar"_s, u"Sevrant.exe"_s },
                           { u"Movarin.rar"_s, {} },
                           { u"Movarin_Setup.rar"_s, {} } };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const QString file = path(u"fetched/"_s + c.name);
        ASSERT_TRUE(QDir().mkpath(path(u"fetched"_s)));
        const Result<void> verified
            = downloadVerified(site.downloadUrl() + c.name, file, site.publicKey());
        EXPECT_TRUE(verified.ok()) << verified.error().message.toStdString();
        if (!c.sameAs.isEmpty()) {
            EXPECT_EQ(contents(file), contents(install(c.sameAs)));
            continue;
        }
        const QString unpacked = path(u"unpacked "_s + c.name);
        const ProgramRun unpack = runProgram(builtUnpacker(), { u"x"_s, u"-y"_s, file, unpacked });
        ASSERT_EQ(unpack.exitCode, 0) << unpack.errorOutput.toStdString();
        QMap<QString, QString> files = folderSnapshot(unpacked);
        EXPECT_TRUE(files.remove(u"/WinRar.exe.sig"_s));
        EXPECT_EQ(files, shippedSnapshot());
        EXPECT_TRUE(verifyDetachedSignature(unpacked + u"/WinRar.exe"_s,
                                            contents(unpacked + u"/WinRar.exe.sig"_s),
                                            site.publicKey())
                        .ok());
    }
}

TEST_F(PublishUpdate, RefusesBadInputAndPublishesNothing)
{
    const QString otherKey = path(u"other.pem"_s);
    const QString exchangeKey = path(u"x25519.pem"_s);
    for (const auto &[algorithm, file] :
         { std::pair { u"ed25519"_s, otherKey }, std::pair { u"x25519"_s, exchangeKey } }) {
        ASSERT_EQ(
            runProgram(u"openssl"_s, { u"genpkey"_s, u"-algorithm"_s, algorithm, u"-out"_s, file })
                .exitCode,
            0);
    }
    ASSERT_TRUE(writeFile(path(u"not a key.pem"_s), "-----BEGIN PRIVATE KEY-----\n"));
    const QString key = site.keyFile();

    struct Case
    {
        const char *name;
        QStringList args;
        int exitCode;
        const char *says; // part of the reason on standard error
    };
    const Case cases[] = {
        { "too few arguments", { install(), VERSION, key }, 2, "usage:" },
        { "a blank in the version",
          { install(), u"0 "_s + VERSION, key, server() },
          1,
          "one word without blanks" },
        { "a version the programs do not carry",
          { install(), OTHER_VERSION, key, server() },
          1,
          "carry version" },
        { "not a key",
          { install(), VERSION, path(u"not a key.pem"_s), server() },
          1,
          "not an Ed25519 private key" },
        { "a key that cannot sign",
          { install(), VERSION, exchangeKey, server() },
          1,
          "not an Ed25519 private key" },
        { "a key the configuration does not name",
          { install(), VERSION, otherKey, server() },
          1,
          "is not the public half" },
        { "missing install folder",
          { path(u"missing"_s), VERSION, key, server() },
          1,
          "no install folder" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramRun run = runProgram(u"bash"_s, QStringList { SCRIPT } + c.args);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_TRUE(run.errorOutput.contains(c.says)) << run.errorOutput.toStdString();
        EXPECT_FALSE(QFileInfo::exists(server()));
    }

    // Manifests that do not describe a complete install folder inside it.
    struct ManifestCase
    {
        const char *name;
        QStringList files; // empty: no manifest
        const char *says;
    };
    const ManifestCase manifests[] = {
        { "no manifest", {}, "has no Movarin.manifest" },
        { "a listed file is missing",
          SHIPPED + QStringList { u"Missing.dll"_s },
          "has no file Missing.dll" },
        { "a name outside the folder",
          SHIPPED + QStringList { u"../安装 目录/Audo.dll"_s },
          "not a name inside the folder" },
        { "an absolute name",
          SHIPPED + QStringList { install(u"Audo.dll"_s) },
          "not a name inside the folder" },
        { "a link", SHIPPED + QStringList { u"Quorvel64.exe"_s }, "has no file Quorvel64.exe" },
        { "no worker program",
          { u"Movarin.conf"_s, u"WinRar.exe"_s },
          "does not list the program Sevrant.exe" },
    };
    for (const ManifestCase &c : manifests) {
        SCOPED_TRACE(c.name);
        QFile::remove(install(u"Movarin.manifest"_s));
        if (!c.files.isEmpty()) {
            ASSERT_TRUE(writeInstallManifest(install(), VERSION, c.files));
        }
        const ProgramRun run = publish(VERSION, key);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.errorOutput.contains(c.says)) << run.errorOutput.toStdString();
        EXPECT_FALSE(QFileInfo::exists(server()));
    }

    // A main program of another build, under a manifest that names this build's version: users
    // would be offered the update again after installing it.
    ASSERT_TRUE(writeInstallManifest(install(), VERSION, SHIPPED));
    ASSERT_TRUE(QFile::remove(install(u"Movarin.exe"_s)));
    ASSERT_TRUE(QFile::copy(QStringLiteral(OTHER_BUILD_MAIN_PROGRAM), install(u"Movarin.exe"_s)));
    const ProgramRun run = publish(VERSION, key);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.errorOutput.contains("carries version '031'")) << run.errorOutput.toStdString();
    EXPECT_FALSE(QFileInfo::exists(server()));
}

// A signature that comes out wrong (not 64 bytes) for a later archive is found before anything
// reaches the server folder: no earlier archive is published without its fellows.
TEST_F(PublishUpdate, AWrongSignatureOfALaterArchiveWritesNothing)
{
    // openssl signs Ed25519 in 64 bytes, always: a stand-in on PATH cuts one signature short.
    const QString tools = path(u"tools"_s);
    const QString realOpenssl = QStandardPaths::findExecutable(u"openssl"_s);
    ASSERT_FALSE(realOpenssl.isEmpty());
    ASSERT_TRUE(QDir().mkpath(tools));
    ASSERT_TRUE(
        writeScript(tools + u"/openssl"_s,
                    "\"" + realOpenssl.toUtf8()
                        + "\" \"$@\" || exit\n"
                          "for ((i = 1; i < $#; ++i)); do\n"
                          "  if [ \"${!i}\" = -out ] && [[ \"${@:i+1:1}\" == */Sevrant.rar.sig ]];"
                          " then truncate -s 63 \"${@:i+1:1}\"; fi\n"
                          "done\n"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"PATH"_s, tools + u':' + environment.value(u"PATH"_s));

    const ProgramRun run = runProgram(
        u"bash"_s, { SCRIPT, install(), VERSION, site.keyFile(), server() }, {}, environment);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.errorOutput.contains("the signature of Sevrant.rar is not 64 bytes"))
        << run.errorOutput.toStdString();
    EXPECT_FALSE(QFileInfo::exists(server())) << "something reached the server folder";
}

// The script checks the key that the programs read from the configuration it ships, wherever the
// configuration puts it: a release it publishes passes the programs' check, and one whose key
// they would not read is refused.
TEST_F(PublishUpdate, ChecksTheKeyThatTheProgramsRead)
{
    const QByteArray ours = site.publicKey().toBase64();
    // The built-in key, which a publisher may leave in place above their own.
    const QByteArray builtIn = "Nuhj6R4foUvqfXzdlapbLmh88DQ7wUSsUu27CMZeots=";
    const struct
    {
        const char *name;
        QByteArray config;
        bool published;
    } cases[] = {
        { "our key below the built-in one",
          "[General]\nPublicKey=" + builtIn + "\nPublicKey=" + ours + "\n",
          false },
        { "our key above another one",
          "[General]\nPublicKey=" + ours + "\nPublicKey=" + builtIn + "\n",
          true },
        { "our key in a section before [General]",
          "[Other]\nPublicKey=" + ours + "\n[General]\nPublicKey=" + builtIn + "\n",
          false },
        { "our key in a section after [General]",
          "[General]\nPublicKey=" + builtIn + "\n[Other]\nPublicKey=" + ours + "\n",
          false },
        { "[General] and the key in other letter case",
          "[general]\r\npublickey = " + ours + "\r\n",
          true },
        { "our key above every section, none in [General]",
          "PublicKey=" + ours + "\n[General]\nKeyStore=keystore.ini\n",
          true },
        { "no key: the built-in one", "[General]\n", false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(writeFile(install(u"Movarin.conf"_s), c.config));
        QDir(server()).removeRecursively();
        setInstallFolder(install());
        const QByteArray programsKey = InstallConfig::load().publicKey;
        setInstallFolder({});
        ASSERT_EQ(programsKey == site.publicKey(), c.published) << "the case names its outcome";

        const ProgramRun run = publish(VERSION, site.keyFile());
        EXPECT_EQ(run.exitCode, c.published ? 0 : 1) << run.errorOutput.toStdString();
        if (!c.published) {
            EXPECT_TRUE(run.errorOutput.contains("is not the public half"))
                << run.errorOutput.toStdString();
            EXPECT_FALSE(QFileInfo::exists(server()));
            continue;
        }
        // What clients check the release with once it is installed: the shipped configuration.
        EXPECT_TRUE(verifyDetachedSignature(server(u"Movarin.rar"_s),
                                            contents(server(u"Movarin.rar.sig"_s)),
                                            programsKey)
                        .ok());
    }
}
