#pragma once

#include <QList>
#include <QString>

// The process list by file name, current user only. A process's file name is the base name of
// the path it was started with: /proc/PID/comm (15 bytes at most) confirmed and completed by the
// first word of /proc/PID/cmdline. Processes that have ended but are not yet reaped do not count.

struct ProcessInfo
{
    qint64 pid;
    QString fileName;
};

// A snapshot of the current user's processes in ascending pid order; empty when /proc cannot be
// read.
QList<ProcessInfo> listProcesses();

// True when one of the current user's processes has fileName, compared without regard to case
// as whole names ("QUORVEL64.EXE" finds "Quorvel64.exe", "Quorvel64" does not).
bool IsProcessRunning(const QString &fileName);

// True when one of the current user's processes has a name that processNameMatches fileName:
// equal to it or beginning with it, without regard to case.
bool IsProcessRunningLike(const QString &fileName);

// Ends (SIGKILL) the first process in pid order whose name matches fileName by
// processNameMatches. 1 when a process matched, whether or not it could be ended; else 0.
// Ends at most one process per call.
int KillProcessByName(const QString &fileName);

// Whether processName equals argument or begins with it, without regard to case. In argument
// "?" stands for any one character, "*" for any run, "#" for one digit and "[...]" for a set
// ("[!...]" its complement, "a-z" a range); a set left open matches nothing.
bool processNameMatches(const QString &processName, const QString &argument);
