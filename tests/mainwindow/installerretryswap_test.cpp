// The Update button's installer, run again at each Retry, with the temporary folder in a folder
// that another user may write to without the sticky bit. That user takes over every
// folder there, planting a program of its own in each, whenever a process names a path there and
// while the window waits for the registration: every run is of the checked installer.
#include <optional>

#include <unistd.h>

#include "platform/unpackerregistry.h"
#include "support/foldersquatter.h"
#include "installerupdatefixture.h"

namespace {

using namespace Qt::StringLiterals;

class InstallerRetryInASharedFolder : public InstallerUpdateFixture
{
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "only root can act as another user";
        InstallerUpdateFixture::SetUp();
        if (HasFatalFailure())
            return;
        m_squatter.emplace(m_root.path());
        for (const QString &name : { UNPACKER_INSTALLER_FILE_NAME, UNPACKER_FILE_NAME })
            ASSERT_TRUE(m_squatter->plant(
                name, "#!/bin/sh\necho \"$0\" >> '" + plantedRan().toUtf8() + "'\n"));
        m_savedTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(m_squatter->temporaryFolder()));
        const QString problem = m_squatter->start(QStringLiteral(FOLDERSQUATTER_PATH));
        ASSERT_TRUE(problem.isEmpty()) << qPrintable(problem);
    }
    void TearDown() override
    {
        m_squatter.reset();
        if (!m_savedTmp.isNull())
            qputenv("TMPDIR", m_savedTmp);
        InstallerUpdateFixture::TearDown();
    }

    QString plantedRan() const { return m_rootPath + u"planted-ran"_s; }

    std::optional<FolderSquatter> m_squatter;
    QByteArray m_savedTmp;
};

TEST_F(InstallerRetryInASharedFolder, EveryRunIsOfTheCheckedInstaller)
{
    for (const Answer answer : { Answer::Ok, Answer::Retry, Answer::Ok, Answer::Cancel })
        m_dialogs.queueAnswer(answer);
    // The other user strikes while the first run is waited for, before Retry runs it again.
    bool struck = false;
    onEachLook = [&] {
        if (!struck)
            struck = m_squatter->strikeNow();
    };
    clickUpdate();

    EXPECT_TRUE(startsWith(m_dialogs.messageTexts(), { INSTRUCTIONS, RETRY, INSTRUCTIONS, RETRY }))
        << m_dialogs.messageTexts().join(u"\n"_s).toStdString();
    EXPECT_TRUE(struck) << "the other user took over the temporary folder";
    EXPECT_EQ(installerRunsOnceThere(m_install, 2, [&] { return QFile::exists(plantedRan()); }), 2);
    EXPECT_FALSE(QFile::exists(plantedRan()))
        << "the planted program ran: " << fileBytes(plantedRan()).toStdString();
    EXPECT_EQ(m_squatter->leftByOthers(), QStringList());
}

} // namespace
