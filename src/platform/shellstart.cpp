/*
 * Starts other programs, detached or waited for, and converts between parameter strings and
 * argument lists. Both ways of starting go through prepareShellStart, which checks folder and
 * program before anything runs and sets up arguments, environment and standard input; its failure
 * codes reach the caller unchanged. The waiting form also passes on the child's standard error,
 * keeps the end of it, and goes from asking to killing when time runs out. quotedArgument must
 * stay the inverse of splitWindowsCommandLine, so a change to how one treats quotes or backslashes
 * has to be matched in the other.
 */
#include "shellstart.h"

#include <algorithm>
#include <cstdio>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

constexpr char CMDLINE_VARIABLE[] = "MOVARIN_CMDLINE";

// The shell's result codes: anything above 32 is a started program.
constexpr int STARTED = 42;
constexpr int START_FAILED = 0;
constexpr int FILE_NOT_FOUND = 2;
constexpr int PATH_NOT_FOUND = 3;

// An empty result means that nothing was found; isProgramFile refuses an empty path, so the caller
// reports FILE_NOT_FOUND. A name with "/" is made absolute against the working folder without a
// look at whether it exists.
QString resolveProgram(const QString &program, const QString &workingFolder)
{
    if (program.isEmpty())
        return {};
    const QDir base(workingFolder.isEmpty() ? QDir::currentPath() : workingFolder);
    if (program.contains(u'/') || base.exists(program))
        return base.absoluteFilePath(program);
    return QStandardPaths::findExecutable(program);
}

} // namespace

QStringList splitWindowsCommandLine(const QString &parameters)
{
    QStringList arguments;
    QString current;
    bool haveArgument = false;
    bool quoted = false;
    const qsizetype n = parameters.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = parameters.at(i);
        if (!quoted && (c == u' ' || c == u'\t')) {
            if (haveArgument)
                arguments.append(current);
            current.clear();
            haveArgument = false;
            ++i;
            continue;
        }
        // Set for any character outside a separating blank, quotes included, so that "" yields an
        // empty argument instead of none.
        haveArgument = true;
        if (c == u'\\') {
            qsizetype end = i;
            while (end < n && parameters.at(end) == u'\\')
                ++end;
            const qsizetype count = end - i;
            // Only a run of backslashes that ends at a quote is halved. Three before a quote give
            // one backslash and a literal quote; two give one backslash and leave i on the quote,
            // which the next round takes as a grouping mark; two before a letter stay two.
            const bool beforeQuote = end < n && parameters.at(end) == u'"';
            current += QString(beforeQuote ? count / 2 : count, u'\\');
            i = end;
            if (beforeQuote && count % 2 == 1) {
                current += u'"';
                ++i;
            }
        } else if (c == u'"') {
            // A doubled quote inside a quoted part gives one quote and the part stays open: "a""b"
            // becomes a"b.
            if (quoted && i + 1 < n && parameters.at(i + 1) == u'"') {
                current += u'"';
                i += 2;
            } else {
                quoted = !quoted;
                ++i;
            }
        } else {
            current += c;
            ++i;
        }
    }
    // The last argument has no blank after it to end it; a quote left open also ends here.
    if (haveArgument)
        arguments.append(current);
    return arguments;
}

QString quotedArgument(const QString &value)
{
    QString out = u"\""_s;
    qsizetype backslashes = 0;
    for (const QChar c : value) {
        if (c == u'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes before a quote are doubled and the quote escaped; elsewhere they are
        // literal.
        if (c == u'"')
            out += QString(backslashes * 2 + 1, u'\\');
        else
            out += QString(backslashes, u'\\');
        out += c;
        backslashes = 0;
    }
    out += QString(backslashes * 2, u'\\');
    out += u'"';
    return out;
}

namespace {

// Prepares process for the shell's "open"; STARTED when it may be started, else the failure code.
int prepareShellStart(QProcess &process,
                      const QString &program,
                      const QString &parameters,
                      const QString &workingFolder)
{
    // Checked before the program is resolved, since a relative program is looked for in this
    // folder; a missing folder therefore gives code 3, not 2.
    if (!workingFolder.isEmpty() && !QFileInfo(workingFolder).isDir())
        return PATH_NOT_FOUND;
    const QString path = resolveProgram(program, workingFolder);
    if (!isProgramFile(path))
        return FILE_NOT_FOUND;
    process.setProgram(path);
    process.setArguments(splitWindowsCommandLine(parameters));
    if (!workingFolder.isEmpty())
        process.setWorkingDirectory(workingFolder);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Inserted even when parameters is empty, so that a value this program inherited itself is
    // replaced and not handed on.
    environment.insert(QString::fromLatin1(CMDLINE_VARIABLE), parameters);
    process.setProcessEnvironment(environment);
    // Hidden: the program gets no terminal to read from.
    process.setStandardInputFile(QProcess::nullDevice());
    return STARTED;
}

} // namespace

ShellStart
shellOpen(const QString &program, const QString &parameters, const QString &workingFolder)
{
    QProcess process;
    const int prepared = prepareShellStart(process, program, parameters, workingFolder);
    if (prepared != STARTED)
        return { prepared,
                 0,
                 prepared == PATH_NOT_FOUND ? u"工作文件夹不存在"_s
                                            : u"文件不存在或不是可运行的程序"_s };
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    qint64 pid = 0;
    if (!process.startDetached(&pid))
        return { START_FAILED, 0, process.errorString() };
    return { STARTED, pid, {} };
}

namespace {

// The end of a program's standard error, bounded, for the reasons it gave last.
class ErrorTail
{
public:
    void append(const QByteArray &piece)
    {
        m_bytes += piece;
        if (m_bytes.size() > ERROR_TAIL_BYTES) {
            m_bytes = m_bytes.right(ERROR_TAIL_BYTES);
            m_cut = true;
        }
    }
    // Whole lines only, each without "<program>: ", the program named by its path or its name.
    QString lines(const QString &program) const
    {
        // After a cut the first line is probably a fragment, so everything up to the first line
        // break is dropped. Without any line break indexOf gives -1, and mid(0) keeps the whole
        // tail.
        const QByteArray whole = m_cut ? m_bytes.mid(m_bytes.indexOf('\n') + 1) : m_bytes;
        const QStringList prefixes { program + u": "_s, QFileInfo(program).fileName() + u": "_s };
        QStringList lines = QString::fromUtf8(whole).trimmed().split(u'\n');
        for (QString &line : lines) {
            for (const QString &prefix : prefixes) {
                if (line.startsWith(prefix)) {
                    line.remove(0, prefix.size());
                    // At most one prefix is removed from a line.
                    break;
                }
            }
        }
        return lines.join(u'\n');
    }

private:
    QByteArray m_bytes;
    bool m_cut = false;
};

// Waits at most ms, letting events run when there is an event loop; whether process has ended.
bool waitForEnd(QProcess &process, int ms)
{
    // Looked at before connecting: a process that has already ended does not send finished again,
    // and the loop would run until the timer.
    if (process.state() == QProcess::NotRunning)
        return true;
    if (QCoreApplication::instance()) {
        QEventLoop loop;
        QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(std::max(ms, 0), &loop, &QEventLoop::quit);
        loop.exec();
    } else {
        // A negative time would mean no limit to waitForFinished, hence the lower bound of 0.
        process.waitForFinished(std::max(ms, 0));
    }
    // Either the process or the timer may have ended the wait; only the state tells which.
    return process.state() == QProcess::NotRunning;
}

} // namespace

ShellRun shellRunAndWait(const QString &program,
                         const QString &parameters,
                         const QString &workingFolder,
                         int timeoutMs,
                         int stopGraceMs)
{
    QProcess process;
    const int prepared = prepareShellStart(process, program, parameters, workingFolder);
    if (prepared != STARTED)
        return { prepared, false, -1, {} };
    process.setStandardOutputFile(QProcess::nullDevice());
    ErrorTail tail;
    QObject::connect(&process, &QProcess::readyReadStandardError, &process, [&] {
        const QByteArray piece = process.readAllStandardError();
        // Its reasons for failing end up beside ours, as well as with the caller.
        (void)std::fwrite(piece.constData(), 1, size_t(piece.size()), stderr);
        tail.append(piece);
    });
    process.start();
    if (!process.waitForStarted())
        return { START_FAILED, false, -1, {} };
    // Stays false for a program that ends only after being asked to stop, even with status 0.
    const bool finished = waitForEnd(process, timeoutMs);
    if (!finished) {
        // Asked first, so that it can put back what it has changed; ended only when it does not.
        process.terminate();
        if (!waitForEnd(process, stopGraceMs)) {
            process.kill();
            // Waits for the killed process to be collected, so that its exit status can be read
            // below.
            process.waitForFinished();
        }
    }
    // Takes what is still buffered and was not read by the handler above.
    tail.append(process.readAllStandardError());
    // An exit code means something only after a normal exit; a process ended by a signal reports
    // -1.
    const bool normal = process.exitStatus() == QProcess::NormalExit;
    return { STARTED, finished, normal ? process.exitCode() : -1, tail.lines(process.program()) };
}

bool isProgramFile(const QString &path)
{
    const QFileInfo file(path);
    return !path.isEmpty() && file.isFile() && file.isExecutable();
}

QString programCommandLine(int argc, char **argv)
{
    // Asks whether the variable is set, not whether it holds text: an empty one stands for a start
    // without parameters.
    if (qEnvironmentVariableIsSet(CMDLINE_VARIABLE))
        return qEnvironmentVariable(CMDLINE_VARIABLE);
    QStringList words;
    for (int i = 1; i < argc; ++i)
        words.append(QString::fromLocal8Bit(argv[i]));
    return words.join(u' ');
}
