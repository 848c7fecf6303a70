#pragma once

#include <QString>
#include <QStringList>

// Splits a parameter string into arguments as a Windows program's runtime does: blanks and TABs
// separate arguments outside double quotes; quotes group and are dropped ("" inside a quoted
// part is one quote); 2n backslashes before a quote give n backslashes, 2n+1 give n and a
// literal quote; other backslashes stand for themselves.
QStringList splitWindowsCommandLine(const QString &parameters);

// value between double quotes, written so that splitWindowsCommandLine gives it back as one
// argument, unchanged: every parameter string built from paths or names quotes them with this.
QString quotedArgument(const QString &value);

// The shell's "open" of a program: started detached in workingFolder with parameters split by
// splitWindowsCommandLine, no terminal input or output, and the unsplit string in the
// environment variable MOVARIN_CMDLINE (empty when there are none). A program without "/" is
// looked for in workingFolder first, then on PATH.
// code: > 32 started; <= 32 failed: 2 the file is missing or not executable, 3 the working
// folder is missing, 0 the system could not start it (a program built for another machine, for
// instance).
struct ShellStart
{
    int code = 0;
    qint64 pid = 0;
    // Why it did not start, in Chinese, or for code 0 in the system's words; "" when it started.
    QString failure;
    bool started() const { return code > 32; }
};
ShellStart
shellOpen(const QString &program, const QString &parameters, const QString &workingFolder);

// The shell's "open" of a program that the caller waits for: started as shellOpen starts it, then
// waited for while events run, at most timeoutMs. A program still running then is asked to stop
// (SIGTERM) and given stopGraceMs to clean up and end; one still running after that is ended
// (SIGKILL). Its standard error goes to ours as it comes, and its end is kept for the caller.
struct ShellRun
{
    int code = 0; // as ShellStart::code
    bool finished = false; // ended by itself within timeoutMs
    int exitCode = -1; // its exit status; -1 when a signal ended it
    // The last lines of its standard error (at most ERROR_TAIL_BYTES), each without the
    // "<program>: " with which command-line programs begin their reasons.
    QString errorTail;
    // Ended with status 0, also when it did so after being asked to stop: a program that a stop
    // cuts short says so by another status.
    bool succeeded() const { return code > 32 && exitCode == 0; }
    // Still running at the time limit: stopped by us.
    bool stopped() const { return code > 32 && !finished; }
};
inline constexpr qsizetype ERROR_TAIL_BYTES = 4096;
ShellRun shellRunAndWait(const QString &program,
                         const QString &parameters,
                         const QString &workingFolder,
                         int timeoutMs,
                         int stopGraceMs);

// Whether path names a program the shell's "open" can start: an executable regular file (a link
// counts as what it leads to).
bool isProgramFile(const QString &path);

// A program's own command line: MOVARIN_CMDLINE when set, else argv[1..] joined by single blanks.
QString programCommandLine(int argc, char **argv);
