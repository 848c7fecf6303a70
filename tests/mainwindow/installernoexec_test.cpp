// The Update button where the temporary folder is mounted noexec, as hardened machines mount it:
// the unpacker's installer runs from its checked copy and registers the unpacker, and the update
// goes on at once.
#include <utility>

#include <QDeadlineTimer>
#include <QDir>
#include <QThread>

#include "platform/keystore.h"
#include "platform/unpackerregistry.h"
#include "support/noexecdisk.h"
#include "support/privatemounts.h"
#include "installerupdatefixture.h"

namespace {

using namespace Qt::StringLiterals;

// A mount namespace of the test's own for the noexec file system, entered while the program has
// a single thread.
const QString g_noNamespace = privatemounts::enter();

TEST_F(InstallerUpdateFixture, TheInstallerRunsFromANoexecTemporaryFolder)
{
    if (!g_noNamespace.isEmpty())
        GTEST_SKIP() << qPrintable(g_noNamespace);
    const QString temporaryFolder = m_rootPath + u"tmp"_s;
    ASSERT_TRUE(QDir().mkpath(temporaryFolder));
    const NoexecDisk noexec(temporaryFolder);
    ASSERT_TRUE(noexec.isMounted());
    const QByteArray savedTmp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(temporaryFolder));
    qputenv("MOVARIN_TEST_INSTALLER_REGISTERS", "1");
    m_dialogs.queueAnswer(Answer::Ok);
    m_dialogs.queueAnswer(Answer::Cancel); // should the Retry question come
    // The installer registers in its own time: the window's minute passes only once it has, or
    // once 20 s have.
    bool waited = false;
    onEachLook = [&] {
        const QDeadlineTimer deadline(std::exchange(waited, true) ? 0 : 20000);
        while (readKeyValue(UNPACKER_APP_PATH_KEY).isEmpty() && !deadline.hasExpired())
            QThread::msleep(20);
    };
    clickUpdate();
    qputenv("TMPDIR", savedTmp);

    EXPECT_TRUE(startsWith(m_dialogs.messageTexts(), { INSTRUCTIONS, SUCCESS }))
        << m_dialogs.messageTexts().join(u"\n"_s).toStdString();
    EXPECT_FALSE(readKeyValue(UNPACKER_APP_PATH_KEY).isEmpty()) << "the installer registered";
    EXPECT_EQ(installerRunsOnceThere(m_install, 1), 1);
    EXPECT_EQ(QDir(temporaryFolder)
                  .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
              QStringList());
}

} // namespace
