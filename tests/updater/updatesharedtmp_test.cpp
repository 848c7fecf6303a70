// The real updater and the real unpacker with a temporary folder that lies in a folder that
// another user (uid 65534) may write to without the sticky bit. That user renames every folder
// there aside and plants an unsigned archive and an unsigned program in folders of its own in
// their place, whenever a process names a path there on its command line: what is unpacked and
// what runs are only ever the signed files.
#include <QDirIterator>
#include <QFileInfo>

#include <csignal>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/keystore.h"
#include "platform/unpackerregistry.h"
#include "realupdatefixture.h"

namespace {

const bool g_server = usePrivateXServer(PrivateXServer::WindowManager::Absent);

constexpr uid_t OTHER_USER = 65534;

class SharedTemporaryFolder : public RealUpdateFixture
{
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "only root can act as another user";
        RealUpdateFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        const auto open = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther
            | QFile::ExeOther;
        // The other user passes through our folder to the shared one, and reads what it plants.
        ASSERT_TRUE(QFile::setPermissions(m_root.path(), open));
        ASSERT_TRUE(QDir(m_root.path()).mkpath(u"shared/tmp"_s));
        ASSERT_TRUE(QFile::setPermissions(shared(), open | QFile::WriteOther));
        ASSERT_TRUE(QFile::setPermissions(shared() + u"/tmp"_s, open));
        ASSERT_TRUE(QDir(m_root.path()).mkpath(u"plants"_s));
        ASSERT_TRUE(QFile::setPermissions(path(u"plants"_s), open));
        const QByteArray planted
            = "#!/bin/sh\necho \"$0\" >> '" + path(u"planted-ran"_s).toUtf8() + "'\n";
        ASSERT_TRUE(writeTestArchive(path(u"plants/Movarin.rar"_s),
                                     { TestEntry::file("unsigned.txt", "unsigned"),
                                       TestEntry::file("Movarin.exe", planted, 0755) },
                                     "zip"));
        for (const QString &name : { UNPACKER_INSTALLER_FILE_NAME, UNPACKER_FILE_NAME })
            ASSERT_TRUE(writeFile(path(u"plants/"_s + name), planted));

        m_squatter.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_squatter.start(QStringLiteral(FOLDERSQUATTER_PATH),
                         { QString::number(OTHER_USER), shared(), path(u"plants"_s) });
        ASSERT_TRUE(m_squatter.waitForStarted());
        // Its first strike, before the update: the temporary folder is already its own.
        ASSERT_TRUE(m_squatter.waitForReadyRead(10000));
    }
    void TearDown() override
    {
        if (m_squatter.state() != QProcess::NotRunning) {
            m_squatter.terminate();
            m_squatter.waitForFinished();
        }
        RealUpdateFixture::TearDown();
    }

    QString shared() const { return path(u"shared"_s); }
    QString temporaryFolder() const { return shared() + u"/tmp"_s; }

    // The number of folders the other user took over so far.
    int strikes()
    {
        int folders = 0;
        for (const QByteArray &line : m_squatter.readAllStandardOutput().split('\n')) {
            if (line.startsWith("struck "))
                folders += line.mid(7).toInt();
        }
        m_struck += folders;
        return m_struck;
    }

    // What the updater, not the other user, left in the shared folder.
    QStringList oursInShared() const
    {
        QStringList ours;
        QDirIterator it(shared(),
                        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString entry = it.next();
            struct stat info
            {
            };
            if (::lstat(QFile::encodeName(entry).constData(), &info) == 0
                && info.st_uid != OTHER_USER && entry != temporaryFolder()
                && !QFileInfo(entry).fileName().startsWith(u".aside-"_s))
                ours.append(entry);
        }
        return ours;
    }

    void expectOnlyTheSignedArchive()
    {
        EXPECT_FALSE(QFile::exists(install(u"unsigned.txt"_s))) << "the unsigned archive";
        EXPECT_FALSE(QFile::exists(path(u"planted-ran"_s)))
            << "the planted program ran: " << contents(path(u"planted-ran"_s)).toStdString();
        expectTheSignedArchiveInstalled();
    }

    QProcess m_squatter;
    int m_struck = 0;
};

TEST_F(SharedTemporaryFolder, OnlyTheSignedArchiveIsUnpackedAndOnlyOurProgramRuns)
{
    registerUnpacker();
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        QFile::remove(install(u"signed.txt"_s));
        QFile::remove(path(u"restart.json"_s));
        const QString archive = signedArchive({ TestEntry::file("signed.txt", "signed") });
        EXPECT_EQ(update(archive, temporaryFolder()), 0);
        expectOnlyTheSignedArchive();
    }
    EXPECT_GT(strikes(), 0) << "the other user took the temporary folder";
    EXPECT_EQ(oursInShared(), QStringList());
}

TEST_F(SharedTemporaryFolder, OnlyTheSignedInstallerRuns)
{
    placeSignedInstaller();
    const QString archive = signedArchive({ TestEntry::file("signed.txt", "signed") });
    EXPECT_EQ(update(archive, temporaryFolder()), 0);
    EXPECT_EQ(readKeyValue(UNPACKER_APP_PATH_KEY), installedUnpackerPath());
    EXPECT_EQ(contents(installedUnpackerPath()), contents(builtUnpacker()));
    expectOnlyTheSignedArchive();
    EXPECT_GT(strikes(), 0) << "the other user took the temporary folder";
    EXPECT_EQ(oursInShared(), QStringList());
}

} // namespace
