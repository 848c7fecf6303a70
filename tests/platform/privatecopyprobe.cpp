// Makes a private copy of a file and tells what became of it, for tests that need a process set
// up otherwise than their own.
//   privatecopyprobe data|executable <file> [parameters]
// Prints "held <what the copy's handle leads to>" and, for an executable, runs the copy with the
// parameters and prints "exit <status>"; when no copy can be made, prints "refused <reason>".
// Exit status 0, or 1 when the copy was refused.
#include <cstdio>

#include <QCoreApplication>
#include <QFileInfo>

#include "platform/privatecopy.h"
#include "platform/shellstart.h"

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 3)
        return 2;
    const PrivateCopy::Mode mode = arguments.at(1) == QStringLiteral("executable")
        ? PrivateCopy::Mode::Executable
        : PrivateCopy::Mode::Data;
    const Result<std::unique_ptr<PrivateCopy>> copy
        = PrivateCopy::make(arguments.at(2), 64 << 20, mode);
    if (!copy) {
        std::printf("refused %s\n", qPrintable(copy.error().message));
        return 1;
    }
    std::printf("held %s\n", qPrintable(QFileInfo((*copy)->path()).symLinkTarget()));
    if (mode == PrivateCopy::Mode::Executable) {
        const ShellRun run
            = shellRunAndWait((*copy)->path(), arguments.mid(3).join(u' '), {}, 30000, 1000);
        std::printf("exit %d\n", run.exitCode);
    }
    return 0;
}
