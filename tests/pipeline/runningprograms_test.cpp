#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "support/qtprinters.h"
#include "support/runningprograms.h"

using namespace Qt::StringLiterals;

// Tests look for their own programs by the folder they started them from; a neighbour whose
// folder name begins with the same letters is another test's, and this process is no program of
// the folder it lies in.
TEST(RunningPrograms, ProcessesUnderAFolderAreThoseOfThatFolderOnly)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString own = dir.filePath(u"run"_s);
    const QString neighbour = dir.filePath(u"run-2"_s);
    QProcess programs[2];
    for (int i = 0; i < 2; ++i) {
        const QString folder = i == 0 ? own : neighbour;
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(QFile::copy(u"/bin/sleep"_s, folder + u"/sleeper"_s));
        programs[i].start(folder + u"/sleeper"_s, { u"60"_s });
        ASSERT_TRUE(programs[i].waitForStarted());
    }
    const QStringList expected { u"%1 %2/sleeper"_s.arg(programs[0].processId()).arg(own) };
    EXPECT_EQ(processesUnder(own), expected);
    EXPECT_EQ(processesUnder(own + u'/'), expected);
    EXPECT_EQ(processesUnder(own + u"/sleeper"_s), expected);
    // A program whose file has been replaced, as an update replaces it, still runs there.
    ASSERT_TRUE(QFile::remove(own + u"/sleeper"_s));
    EXPECT_EQ(processesUnder(own), expected);
    // This process once, by its number.
    QStringList here;
    for (const QString &line : processesUnder(QCoreApplication::applicationDirPath())) {
        const QString pid = line.section(u' ', 0, 0);
        if (pid == QString::number(QCoreApplication::applicationPid()) || !pid.toInt())
            here.append(line);
    }
    EXPECT_EQ(here,
              QStringList { u"%1 %2"_s.arg(QCoreApplication::applicationPid())
                                .arg(QCoreApplication::applicationFilePath()) });
    for (QProcess &program : programs) {
        program.kill();
        program.waitForFinished();
    }
}
