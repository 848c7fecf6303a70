// The copy where the system answers otherwise than here. Where it runs no program from a memory
// file (vm.memfd_noexec = 2), an executable copy runs from a folder that only this user can
// change, and says why when there is none; data copies stay in memory. The copies are made by a
// probe in a process-id namespace of its own with that setting, so that nothing else on the
// machine is touched. Kernels before 6.3, which know no choice whether a memory file may run,
// are answered by a seccomp filter as they answer.
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "platform/systemerror.h"
#include "support/noexecdisk.h"
#include "support/privatemounts.h"
#include "support/qtprinters.h"

using namespace Qt::StringLiterals;

namespace {

// The noexec file system below needs a mount namespace of the test's own.
const QString g_noNamespace = privatemounts::enter();

// What the starters give when they cannot set the process up.
constexpr int NO_NAMESPACE = 125;

struct ProbeRun
{
    int status = -1;
    QString said; // standard output
    QString problem; // standard error
};

// The probe with arguments, started through starter.
ProbeRun probeThrough(const QString &starter,
                      const QStringList &arguments,
                      const QProcessEnvironment &environment
                      = QProcessEnvironment::systemEnvironment())
{
    QProcess probe;
    probe.setProcessEnvironment(environment);
    probe.start(starter, QStringList { QStringLiteral(PRIVATECOPYPROBE_PATH) } + arguments);
    if (!probe.waitForFinished(60000))
        probe.kill();
    probe.waitForFinished();
    return { probe.exitStatus() == QProcess::NormalExit ? probe.exitCode() : -1,
             QString::fromUtf8(probe.readAllStandardOutput()),
             QString::fromUtf8(probe.readAllStandardError()) };
}

bool makeFolder(const QString &path, QFile::Permissions permissions)
{
    return QDir().mkpath(path) && QFile::setPermissions(path, permissions);
}

// Every entry of folder, hidden ones too.
QStringList entriesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden
                                  | QDir::System);
}

TEST(PrivateCopyWithoutMemoryPrograms, AnExecutableRunsFromAFolderOnlyThisUserCanChangeOrSaysWhyNot)
{
    if (!g_noNamespace.isEmpty())
        GTEST_SKIP() << qPrintable(g_noNamespace);
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const auto own = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    const auto everybody = own | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    const QString runtime = root.filePath(u"运行 目录"_s);
    const QString data = root.filePath(u"data"_s);
    const QString shared = root.filePath(u"shared"_s);
    const QString noexec = root.filePath(u"noexec"_s);
    ASSERT_TRUE(makeFolder(runtime, own));
    ASSERT_TRUE(makeFolder(data, own));
    ASSERT_TRUE(makeFolder(shared, everybody));
    ASSERT_TRUE(makeFolder(shared + u"/runtime"_s, own));
    ASSERT_TRUE(QDir().mkpath(noexec));
    const NoexecDisk noexecDisk(noexec);
    ASSERT_TRUE(noexecDisk.isMounted());
    ASSERT_TRUE(QDir().mkpath(noexec + u"/runtime"_s));

    const QString program = root.filePath(u"sh"_s);
    ASSERT_TRUE(QFile::copy(u"/bin/sh"_s, program));
    struct Case
    {
        const char *name;
        QString runtime; // unset when empty
        QString data;
        QString heldIn; // the folder the copy is made in; empty when refused
        QString refusal;
    };
    const Case cases[] = {
        { "the runtime folder", runtime, data, runtime, {} },
        { "no runtime folder", {}, data, data, {} },
        { "a runtime folder that others may change", shared + u"/runtime"_s, data, data, {} },
        { "neither fits",
          noexec + u"/runtime"_s,
          root.filePath(u"missing"_s),
          {},
          u"系统不允许从内存运行程序，也没有只有本用户能修改、允许运行程序的文件夹："_s
              + u"%1/runtime：所在的文件系统不允许运行程序；%2：%3"_s.arg(
                  noexec, root.filePath(u"missing"_s), systemError(ENOENT).message) },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"XDG_DATA_HOME"_s, c.data);
        if (c.runtime.isEmpty())
            environment.remove(u"XDG_RUNTIME_DIR"_s);
        else
            environment.insert(u"XDG_RUNTIME_DIR"_s, c.runtime);

        const ProbeRun run = probeThrough(QStringLiteral(MEMFDNOEXEC_PATH),
                                          { u"executable"_s, program, u"-c"_s, u"\"exit 7\""_s },
                                          environment);
        if (run.status == NO_NAMESPACE)
            GTEST_SKIP() << qPrintable(run.problem);
        if (c.heldIn.isEmpty()) {
            EXPECT_EQ(run.status, 1) << qPrintable(run.problem);
            EXPECT_EQ(run.said, u"refused "_s + c.refusal + u'\n');
        } else {
            EXPECT_EQ(run.status, 0) << qPrintable(run.problem);
            // An unnamed file of that folder, which nobody can reach by a name.
            const QRegularExpression unnamed(u"^held %1/#\\d+ \\(deleted\\)\nexit 7\n$"_s.arg(
                QRegularExpression::escape(c.heldIn)));
            EXPECT_TRUE(unnamed.match(run.said).hasMatch()) << qPrintable(run.said);
        }
        // Data copies stay in memory: only programs are refused there.
        const ProbeRun dataCopy
            = probeThrough(QStringLiteral(MEMFDNOEXEC_PATH), { u"data"_s, program }, environment);
        EXPECT_EQ(dataCopy.status, 0) << qPrintable(dataCopy.problem);
        EXPECT_EQ(dataCopy.said, u"held /memfd:sh (deleted)\n"_s);
        for (const QString &folder : QStringList { runtime, data, shared + u"/runtime"_s })
            EXPECT_EQ(entriesIn(folder), QStringList()) << "nothing is left behind";
    }
}

TEST(PrivateCopyOnKernelsBefore63, CopiesStayInMemoryAndProgramsRunFromThere)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString program = root.filePath(u"sh"_s);
    ASSERT_TRUE(QFile::copy(u"/bin/sh"_s, program));
    const ProbeRun run = probeThrough(QStringLiteral(KERNELBEFORE63_PATH),
                                      { u"executable"_s, program, u"-c"_s, u"\"exit 7\""_s });
    if (run.status == NO_NAMESPACE)
        GTEST_SKIP() << qPrintable(run.problem);
    EXPECT_EQ(run.status, 0) << qPrintable(run.problem);
    EXPECT_EQ(run.said, u"held /memfd:sh (deleted)\nexit 7\n"_s);
    const ProbeRun data = probeThrough(QStringLiteral(KERNELBEFORE63_PATH), { u"data"_s, program });
    EXPECT_EQ(data.status, 0) << qPrintable(data.problem);
    EXPECT_EQ(data.said, u"held /memfd:sh (deleted)\n"_s);
}

} // namespace
