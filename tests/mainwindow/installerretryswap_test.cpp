// The Update button's installer, run again at each Retry, with the temporary folder in a folder
// that another user (uid 65534) may write to without the sticky bit. That user takes over every
// folder there, planting a program of its own in each, whenever a process names a path there and
// while the window waits for the registration: every run is of the checked installer.
#include <csignal>

#include <QDirIterator>
#include <QProcess>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/unpackerregistry.h"
#include "installerupdatefixture.h"

namespace {

using namespace Qt::StringLiterals;

constexpr uid_t OTHER_USER = 65534;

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
        const auto open = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther
            | QFile::ExeOther;
        // The other user passes through our folder to the shared one, and reads what it plants.
        ASSERT_TRUE(QFile::setPermissions(m_root.path(), open));
        ASSERT_TRUE(QDir().mkpath(shared() + u"/tmp"_s));
        ASSERT_TRUE(QFile::setPermissions(shared(), open | QFile::WriteOther));
        ASSERT_TRUE(QFile::setPermissions(shared() + u"/tmp"_s, open));
        const QString plants = m_rootPath + u"plants"_s;
        ASSERT_TRUE(QDir().mkpath(plants));
        ASSERT_TRUE(QFile::setPermissions(plants, open));
        for (const QString &name : { UNPACKER_INSTALLER_FILE_NAME, UNPACKER_FILE_NAME })
            writeFile(plants + u'/' + name,
                      "#!/bin/sh\necho \"$0\" >> '" + plantedRan().toUtf8() + "'\n");
        m_savedTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(shared() + u"/tmp"_s));

        m_squatter.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_squatter.start(QStringLiteral(FOLDERSQUATTER_PATH),
                         { QString::number(OTHER_USER), shared(), plants });
        ASSERT_TRUE(m_squatter.waitForStarted());
        // Its first strike, before the update: the temporary folder is already its own.
        ASSERT_TRUE(m_squatter.waitForReadyRead(10000));
        m_squatter.readAllStandardOutput();
    }
    void TearDown() override
    {
        if (m_squatter.state() != QProcess::NotRunning) {
            m_squatter.terminate();
            m_squatter.waitForFinished();
        }
        if (!m_savedTmp.isNull())
            qputenv("TMPDIR", m_savedTmp);
        InstallerUpdateFixture::TearDown();
    }

    QString shared() const { return m_rootPath + u"shared"_s; }
    QString plantedRan() const { return m_rootPath + u"planted-ran"_s; }

    // Makes the other user strike now; true once it has.
    bool strikeNow()
    {
        ::kill(pid_t(m_squatter.processId()), SIGUSR1);
        return m_squatter.waitForReadyRead(10000)
            && m_squatter.readAllStandardOutput().startsWith("struck ");
    }

    // What this process, not the other user, left in the shared folder.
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
                && info.st_uid != OTHER_USER && entry != shared() + u"/tmp"_s
                && !QFileInfo(entry).fileName().startsWith(u".aside-"_s))
                ours.append(entry);
        }
        return ours;
    }

    QProcess m_squatter;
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
            struck = strikeNow();
    };
    clickUpdate();

    EXPECT_TRUE(startsWith(m_dialogs.messageTexts(), { INSTRUCTIONS, RETRY, INSTRUCTIONS, RETRY }))
        << m_dialogs.messageTexts().join(u"\n"_s).toStdString();
    EXPECT_TRUE(struck) << "the other user took over the temporary folder";
    EXPECT_EQ(installerRunsOnceThere(2, [&] { return QFile::exists(plantedRan()); }), 2);
    EXPECT_FALSE(QFile::exists(plantedRan()))
        << "the planted program ran: " << fileBytes(plantedRan()).toStdString();
    EXPECT_EQ(oursInShared(), QStringList());
}

} // namespace
