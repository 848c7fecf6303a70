#include "platform/shellstart.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "platform/pump.h"
#include "platform/systemerror.h"
#include "support/testfiles.h"

using namespace Qt::StringLiterals;

namespace {

TEST(SplitWindowsCommandLine, FollowsTheWindowsRules)
{
    struct Case
    {
        const char *name;
        QString line;
        QStringList expected;
    };
    const Case cases[] = {
        { "empty", u""_s, {} },
        { "blanks only", u"   \t "_s, {} },
        { "plain words", u"-i a.mp3 -y"_s, { u"-i"_s, u"a.mp3"_s, u"-y"_s } },
        { "runs of blanks and tabs", u"  a \t  b  "_s, { u"a"_s, u"b"_s } },
        { "quotes group blanks", u"-i \"my song.mp3\" x"_s, { u"-i"_s, u"my song.mp3"_s, u"x"_s } },
        { "empty quotes give an empty argument", u"a \"\" b"_s, { u"a"_s, u""_s, u"b"_s } },
        { "quotes inside a word", u"a\"b c\"d"_s, { u"ab cd"_s } },
        { "doubled quote inside quotes", u"\"a\"\"b\""_s, { u"a\"b"_s } },
        { "escaped quote", u"\\\"a"_s, { u"\"a"_s } },
        { "backslashes alone are literal", u"a\\b\\\\c"_s, { u"a\\b\\\\c"_s } },
        { "even backslashes before a quote", u"\"a\\\\\" b"_s, { u"a\\"_s, u"b"_s } },
        { "odd backslashes before a quote", u"\"a\\\\\\\" b\""_s, { u"a\\\" b"_s } },
        { "unclosed quote runs to the end", u"x \"a b"_s, { u"x"_s, u"a b"_s } },
        { "Chinese and quotes", u"-i \"配音 文件.mp3\""_s, { u"-i"_s, u"配音 文件.mp3"_s } },
        { "doubled blanks of an argument string",
          u"-i \"/a b/x.mp3\"  -f image2 -y  \"/o/000000.mp4\""_s,
          { u"-i"_s, u"/a b/x.mp3"_s, u"-f"_s, u"image2"_s, u"-y"_s, u"/o/000000.mp4"_s } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(splitWindowsCommandLine(c.line), c.expected);
    }
}

TEST(QuotedArgument, ComesBackFromTheSplitterAsOneUnchangedArgument)
{
    const QString values[] = {
        u""_s,
        u"plain"_s,
        u"/home/a user/with  two blanks"_s,
        u"歌 \"甲\".mp3"_s,
        u"\""_s,
        u"\"\""_s,
        u"ends with a backslash\\"_s,
        u"/install \"q\" folder\\"_s,
        u"backslashes \\\\\" before a quote"_s,
        u"a\\b\\\\c"_s,
        u"\\\\server\\share\\"_s,
        u"line one\nline two"_s,
        u"tab\there"_s,
        u"/数据/升级 包/Movarin.rar"_s,
        u"{OUT}"_s,
    };
    for (const QString &value : values) {
        SCOPED_TRACE(value.toStdString());
        EXPECT_EQ(splitWindowsCommandLine(quotedArgument(value)), QStringList { value });
        EXPECT_EQ(splitWindowsCommandLine(u"x -y "_s + quotedArgument(value) + u' '
                                          + quotedArgument(value + u'\\')),
                  (QStringList { u"x"_s, u"-y"_s, value, value + u'\\' }));
    }
}

// Runs startrecorder through shellOpen and reads what it saw.
class ShellOpenTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_record = m_dir.filePath(u"record.json"_s);
        qputenv("STARTRECORDER_OUTPUT", QFile::encodeName(m_record));
    }
    void TearDown() override
    {
        qunsetenv("STARTRECORDER_OUTPUT");
        qunsetenv("MOVARIN_CMDLINE");
    }

    QJsonObject waitForRecord()
    {
        QElapsedTimer timer;
        timer.start();
        while (!QFile::exists(m_record) && timer.elapsed() < 20000)
            waitMilliseconds(20);
        QFile file(m_record);
        if (!file.open(QIODevice::ReadOnly)) {
            ADD_FAILURE() << "the started program wrote no record";
            return {};
        }
        return QJsonDocument::fromJson(file.readAll()).object();
    }

    QString folder(const QString &name)
    {
        const QString path = m_dir.filePath(name);
        EXPECT_TRUE(QDir().mkpath(path));
        return path + u'/';
    }

    QTemporaryDir m_dir;
    QString m_record;
};

TEST_F(ShellOpenTest, StartsDetachedWithSplitArgumentsFolderAndCommandLine)
{
    const QString work = folder(u"工作 目录 \"q\""_s);
    const QString parameters = u"-i \"配音 \\\"甲\\\".mp3\"  -y\t\"/out dir/000000.mp4\""_s;
    const ShellStart start = shellOpen(QStringLiteral(STARTRECORDER_PATH), parameters, work);
    ASSERT_TRUE(start.started()) << start.code;
    EXPECT_GT(start.pid, 0);

    const QJsonObject record = waitForRecord();
    QStringList arguments;
    for (const QJsonValue &v : record.value(u"arguments"_s).toArray())
        arguments.append(v.toString());
    EXPECT_EQ(arguments,
              (QStringList { u"-i"_s, u"配音 \"甲\".mp3"_s, u"-y"_s, u"/out dir/000000.mp4"_s }));
    EXPECT_EQ(QDir(record.value(u"workingFolder"_s).toString()).canonicalPath(),
              QDir(work).canonicalPath());
    EXPECT_EQ(record.value(u"commandLine"_s).toString(), parameters);
}

TEST_F(ShellOpenTest, EmptyParametersReplaceAnInheritedCommandLine)
{
    qputenv("MOVARIN_CMDLINE", "inherited\tline");
    ASSERT_TRUE(shellOpen(QStringLiteral(STARTRECORDER_PATH), QString(), folder(u"w"_s)).started());
    const QJsonObject record = waitForRecord();
    EXPECT_TRUE(record.value(u"variableSet"_s).toBool());
    EXPECT_EQ(record.value(u"commandLine"_s).toString(), QString());
    EXPECT_TRUE(record.value(u"arguments"_s).toArray().isEmpty());
}

TEST_F(ShellOpenTest, FindsABareFileNameInTheWorkingFolder)
{
    const QString work = folder(u"编码 器"_s);
    ASSERT_TRUE(QFile::copy(QStringLiteral(STARTRECORDER_PATH), work + u"Quorvel 9.exe"_s));
    ASSERT_TRUE(shellOpen(u"Quorvel 9.exe"_s, u"a\tb"_s, work).started());
    const QJsonObject record = waitForRecord();
    EXPECT_EQ(record.value(u"arguments"_s).toArray().size(), 2);
    EXPECT_EQ(record.value(u"commandLine"_s).toString(), u"a\tb"_s);
}

TEST_F(ShellOpenTest, ReportsFailedStartsWithTheShellsCodes)
{
    const QString work = folder(u"w"_s);
    QFile plain(work + u"notes.exe"_s);
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.write("not a program");
    plain.close();
    ASSERT_TRUE(QFile::copy(plain.fileName(), work + u"garbage.exe"_s));
    ASSERT_TRUE(QFile::setPermissions(
        work + u"garbage.exe"_s, QFile::permissions(work + u"garbage.exe"_s) | QFile::ExeOwner));

    struct Case
    {
        const char *name;
        QString program;
        QString workingFolder;
        int code;
    };
    const Case cases[] = {
        { "missing file", u"Quorvel32.exe"_s, work, 2 },
        { "not executable", u"notes.exe"_s, work, 2 },
        { "folder instead of a file", work, work, 2 },
        { "empty name", QString(), work, 2 },
        { "executable that the system cannot run", u"garbage.exe"_s, work, 0 },
        { "missing working folder", QStringLiteral(STARTRECORDER_PATH), work + u"gone/"_s, 3 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ShellStart start = shellOpen(c.program, u"x"_s, c.workingFolder);
        EXPECT_FALSE(start.started());
        EXPECT_EQ(start.code, c.code);
        EXPECT_EQ(start.pid, 0);
        // Why, for the user: the system's words where the system refused to run it.
        EXPECT_TRUE(c.code == 0 ? start.failure.endsWith(systemError(ENOEXEC).message)
                                : !start.failure.isEmpty())
            << start.failure.toStdString();
    }
    EXPECT_FALSE(QFile::exists(m_record));
}

TEST_F(ShellOpenTest, AWaitedRunGivesTheExitStatusAndEndsAProgramThatOverstays)
{
    const QString work = folder(u"w"_s);
    const ShellRun recorded
        = shellRunAndWait(QStringLiteral(STARTRECORDER_PATH), u"a \"b c\""_s, work, 20000, 1000);
    EXPECT_TRUE(recorded.succeeded());
    EXPECT_TRUE(QFile::exists(m_record)) << "finished means the program has done its work";

    // The recorder fails when it cannot write its record.
    qputenv("STARTRECORDER_OUTPUT", QFile::encodeName(m_dir.filePath(u"gone/record.json"_s)));
    const ShellRun failed
        = shellRunAndWait(QStringLiteral(STARTRECORDER_PATH), QString(), work, 20000, 1000);
    EXPECT_TRUE(failed.finished);
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_FALSE(failed.succeeded());

    QElapsedTimer timer;
    timer.start();
    const ShellRun overstayed = shellRunAndWait(u"sleep"_s, u"30"_s, work, 300, 1000);
    EXPECT_TRUE(overstayed.code > 32);
    EXPECT_FALSE(overstayed.finished);
    EXPECT_TRUE(overstayed.stopped());
    EXPECT_FALSE(overstayed.succeeded());
    EXPECT_LT(timer.elapsed(), 20000);

    EXPECT_EQ(shellRunAndWait(work + u"missing.exe"_s, QString(), work, 1000, 1000).code, 2);
}

// At the time limit a program is asked to stop (SIGTERM) and given the grace to clean up; only
// one that does not end within it is killed.
TEST_F(ShellOpenTest, AProgramThatOverstaysIsAskedToStopBeforeItIsKilled)
{
    const QString work = folder(u"停 止"_s);
    // The handler is set first thing; "ready" tells that it was set before the limit.
    const QByteArray cleansUp = "trap 'sleep 0.5; echo \"$0: 已恢复原文件\" >&2; echo TERM > "
                                "cleaned; exit 7' TERM\n"
                                "touch ready\n"
                                "while :; do sleep 1 & wait $!; done\n";
    const QByteArray ignores = "trap 'echo TERM > ignored' TERM\n"
                               "touch ready\n"
                               "while :; do sleep 1 & wait $!; done\n";
    ASSERT_TRUE(writeScript(work + u"cleans up.sh"_s, cleansUp));
    ASSERT_TRUE(writeScript(work + u"ignores.sh"_s, ignores));
    constexpr int LIMIT_MS = 3000;

    const ShellRun cleaned = shellRunAndWait(u"cleans up.sh"_s, QString(), work, LIMIT_MS, 20000);
    ASSERT_TRUE(QFile::exists(work + u"ready"_s)) << "the stand-in did not start within the limit";
    EXPECT_TRUE(cleaned.stopped());
    EXPECT_EQ(fileBytes(work + u"cleaned"_s), "TERM\n") << "it was not given time to clean up";
    EXPECT_EQ(cleaned.exitCode, 7);
    EXPECT_EQ(cleaned.errorTail, u"已恢复原文件"_s);

    QFile::remove(work + u"ready"_s);
    QElapsedTimer timer;
    timer.start();
    const ShellRun killed = shellRunAndWait(u"ignores.sh"_s, QString(), work, LIMIT_MS, 500);
    ASSERT_TRUE(QFile::exists(work + u"ready"_s)) << "the stand-in did not start within the limit";
    EXPECT_TRUE(killed.stopped());
    EXPECT_EQ(fileBytes(work + u"ignored"_s), "TERM\n") << "SIGTERM came first";
    EXPECT_EQ(killed.exitCode, -1) << "then SIGKILL";
    EXPECT_LT(timer.elapsed(), 20000);
}

// What a failed program said last is kept whole to the line, bounded, without its own name.
TEST_F(ShellOpenTest, AWaitedRunKeepsTheLastLinesOfStandardError)
{
    const QString work = folder(u"w"_s);
    ASSERT_TRUE(writeScript(work + u"talks.sh"_s,
                            "for i in $(seq 1 2000); do echo \"$0: 理由 $i\" >&2; done\n"
                            "echo 'without its name' >&2\n"
                            "exit 3\n"));
    const ShellRun run = shellRunAndWait(u"talks.sh"_s, QString(), work, 20000, 1000);
    EXPECT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 3);
    const QStringList lines = run.errorTail.split(u'\n');
    ASSERT_GE(lines.size(), 2);
    EXPECT_LE(run.errorTail.toUtf8().size(), ERROR_TAIL_BYTES);
    EXPECT_EQ(lines.last(), u"without its name"_s);
    EXPECT_EQ(lines.at(lines.size() - 2), u"理由 2000"_s);
    // The first line kept is whole, not the end of one cut by the limit.
    const QRegularExpression whole(u"^理由 [0-9]+$"_s);
    for (qsizetype i = 0; i + 1 < lines.size(); ++i)
        EXPECT_TRUE(whole.match(lines.at(i)).hasMatch()) << lines.at(i).toStdString();
    EXPECT_EQ(lines.first(), u"理由 %1"_s.arg(2001 - (lines.size() - 1)));
}

TEST(ProgramCommandLine, PrefersTheVariableOverTheArguments)
{
    char program[] = "Sevrant.exe";
    char first[] = "a b";
    char second[] = "c";
    char *argv[] = { program, first, second, nullptr };

    qunsetenv("MOVARIN_CMDLINE");
    EXPECT_EQ(programCommandLine(3, argv), u"a b c"_s);
    EXPECT_EQ(programCommandLine(1, argv), QString());

    qputenv("MOVARIN_CMDLINE", u"1\t0\t视频"_s.toUtf8());
    EXPECT_EQ(programCommandLine(3, argv), u"1\t0\t视频"_s);
    qputenv("MOVARIN_CMDLINE", "");
    EXPECT_EQ(programCommandLine(3, argv), QString());
    qunsetenv("MOVARIN_CMDLINE");
}

} // namespace
