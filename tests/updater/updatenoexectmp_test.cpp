// The real updater where the temporary folder is mounted noexec, as hardened machines mount it:
// the unpacker's installer still runs from its checked copy and registers the unpacker, which
// then unpacks the update; also where the system runs no program from a memory file either.
#include <QDir>

#include "platform/keystore.h"
#include "platform/unpackerregistry.h"
#include "support/noexecdisk.h"
#include "support/privatemounts.h"
#include "realupdatefixture.h"

namespace {

// A mount namespace of the test's own for the noexec file system, entered while the program has
// a single thread.
const QString g_noNamespace = privatemounts::enter();
const bool g_server = usePrivateXServer(PrivateXServer::WindowManager::Absent);

constexpr int NO_NAMESPACE = 125;

class NoexecTemporaryFolder : public RealUpdateFixture
{
protected:
    void SetUp() override
    {
        if (!g_noNamespace.isEmpty())
            GTEST_SKIP() << qPrintable(g_noNamespace);
        RealUpdateFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(QDir(m_root.path()).mkpath(u"tmp"_s));
        m_noexec.emplace(temporaryFolder());
        ASSERT_TRUE(m_noexec->isMounted());
        placeSignedInstaller();
    }
    void TearDown() override
    {
        m_noexec.reset();
        RealUpdateFixture::TearDown();
    }

    QString temporaryFolder() const { return path(u"tmp"_s); }

    void expectTheUnpackerInstalledAndTheUpdateDone()
    {
        EXPECT_EQ(readKeyValue(UNPACKER_APP_PATH_KEY), installedUnpackerPath());
        EXPECT_EQ(contents(installedUnpackerPath()), contents(builtUnpacker()));
        expectTheSignedArchiveInstalled();
        for (const QString &folder : { temporaryFolder(), path(u"runtime"_s) })
            EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden
                                             | QDir::System),
                      QStringList())
                << "nothing is left in " << folder.toStdString();
    }

    std::optional<NoexecDisk> m_noexec;
};

TEST_F(NoexecTemporaryFolder, TheInstallerRunsAndRegistersTheUnpacker)
{
    const QString archive = signedArchive({ TestEntry::file("signed.txt", "signed") });
    EXPECT_EQ(update(archive, temporaryFolder()), 0);
    expectTheUnpackerInstalledAndTheUpdateDone();
}

// With vm.memfd_noexec = 2 the installer runs from an unnamed file in the runtime folder.
TEST_F(NoexecTemporaryFolder, TheInstallerRunsWhereTheSystemRunsNothingFromMemory)
{
    const QString archive = signedArchive({ TestEntry::file("signed.txt", "signed") });
    const int status = update(archive, temporaryFolder(), { QStringLiteral(MEMFDNOEXEC_PATH) });
    if (status == NO_NAMESPACE)
        GTEST_SKIP() << "no process-id namespace where the system runs nothing from memory";
    EXPECT_EQ(status, 0);
    expectTheUnpackerInstalledAndTheUpdateDone();
}

} // namespace
