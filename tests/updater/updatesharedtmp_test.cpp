// The real updater and the real unpacker with a temporary folder that lies in a folder that
// another user may write to without the sticky bit. That user renames every folder there aside
// and plants an unsigned archive and an unsigned program in folders of its own in their place,
// whenever a process names a path there on its command line: what is unpacked and what runs are
// only ever the signed files.
#include <unistd.h>

#include "platform/keystore.h"
#include "platform/unpackerregistry.h"
#include "support/foldersquatter.h"
#include "realupdatefixture.h"

namespace {

const bool g_server = usePrivateXServer(PrivateXServer::WindowManager::Absent);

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
        m_squatter.emplace(m_root.path());
        const QByteArray planted
            = "#!/bin/sh\necho \"$0\" >> '" + path(u"planted-ran"_s).toUtf8() + "'\n";
        ASSERT_TRUE(writeTestArchive(path(u"unsigned.rar"_s),
                                     { TestEntry::file("unsigned.txt", "unsigned"),
                                       TestEntry::file("Movarin.exe", planted, 0755) },
                                     "zip"));
        ASSERT_TRUE(m_squatter->plant(u"Movarin.rar"_s, contents(path(u"unsigned.rar"_s))));
        for (const QString &name : { UNPACKER_INSTALLER_FILE_NAME, UNPACKER_FILE_NAME })
            ASSERT_TRUE(m_squatter->plant(name, planted));
        const QString problem = m_squatter->start(QStringLiteral(FOLDERSQUATTER_PATH));
        ASSERT_TRUE(problem.isEmpty()) << qPrintable(problem);
    }
    void TearDown() override
    {
        m_squatter.reset();
        RealUpdateFixture::TearDown();
    }

    int update(const QString &archive)
    {
        return RealUpdateFixture::update(archive, m_squatter->temporaryFolder());
    }

    void expectOnlyTheSignedArchive()
    {
        EXPECT_FALSE(QFile::exists(install(u"unsigned.txt"_s))) << "the unsigned archive";
        EXPECT_FALSE(QFile::exists(path(u"planted-ran"_s)))
            << "the planted program ran: " << contents(path(u"planted-ran"_s)).toStdString();
        expectTheSignedArchiveInstalled();
    }

    std::optional<FolderSquatter> m_squatter;
};

TEST_F(SharedTemporaryFolder, OnlyTheSignedArchiveIsUnpackedAndOnlyOurProgramRuns)
{
    registerUnpacker();
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        QFile::remove(install(u"signed.txt"_s));
        QFile::remove(path(u"restart.json"_s));
        const QString archive = signedArchive({ TestEntry::file("signed.txt", "signed") });
        EXPECT_EQ(update(archive), 0);
        expectOnlyTheSignedArchive();
    }
    EXPECT_EQ(m_squatter->leftByOthers(), QStringList());
}

TEST_F(SharedTemporaryFolder, OnlyTheSignedInstallerRuns)
{
    placeSignedInstaller();
    const QString archive = signedArchive({ TestEntry::file("signed.txt", "signed") });
    EXPECT_EQ(update(archive), 0);
    EXPECT_EQ(readKeyValue(UNPACKER_APP_PATH_KEY), installedUnpackerPath());
    EXPECT_EQ(contents(installedUnpackerPath()), contents(builtUnpacker()));
    expectOnlyTheSignedArchive();
    EXPECT_EQ(m_squatter->leftByOthers(), QStringList());
}

} // namespace
