#include <cerrno>
#include <cstring>

#include "support/privatemounts.h"
#include "mainwindowfixture.h"

using namespace Qt::StringLiterals;

namespace {

// Entered before the test program starts a thread.
const QString NO_PRIVATE_MOUNTS = privatemounts::enter();

using InstanceLockFullDiskTest = MainWindowFixture;

// A runtime folder on a full disk takes no lock: the start does not go on unlocked without a
// word, but says why, in the system's words, and lets the user choose.
TEST_F(InstanceLockFullDiskTest, ALockThatCannotBeMadeIsNamed)
{
    if (!NO_PRIVATE_MOUNTS.isEmpty())
        GTEST_SKIP() << "no full disk of the test's own can be mounted here: "
                     << NO_PRIVATE_MOUNTS.toStdString();
    const QString runtime = QDir(m_rootPath + u"runtime"_s).canonicalPath();
    const privatemounts::FullMount full(runtime);
    ASSERT_TRUE(full.isMounted());
    m_dialogs.queueAnswer(Answer::No);
    EXPECT_FALSE(m_form->Form_Load());
    ASSERT_EQ(m_dialogs.shown().size(), 1);
    EXPECT_EQ(m_dialogs.shown().first().request.detail,
              runtime + u"/Movarin.lock："_s + QString::fromLocal8Bit(std::strerror(ENOSPC)));
}

} // namespace
