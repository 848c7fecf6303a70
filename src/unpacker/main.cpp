#include <clocale>
#include <cstdio>
#include <cstring>

#include <sys/resource.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "platform/stopsignals.h"
#include "platform/unpackerregistry.h"
#include "unpacker/extraction.h"
#include "unpacker/selfinstall.h"
#include "unpacker/stephold.h"

// The update's unpacker.
//   WinRar.exe x -y <archive> <folder>   extracts every entry of the archive into the folder
//   WinRar.exe                           installs itself and registers the installed copy
// Exit codes: UnpackerExit (0 done, 2 bad command line, 3 unreadable archive, 4 refused entry,
// 5 write failure, 6 install failure, 7 interrupted, 8 not all put back); the reasons go to
// standard error, a line each, which the updater shows in its failure box.

namespace {

// Each line as "<program>: <line>".
void report(const char *program, const QString &text)
{
    const QByteArray name = QFile::encodeName(QFileInfo(QFile::decodeName(program)).fileName());
    for (const QString &line : text.split(u'\n', Qt::SkipEmptyParts))
        std::fprintf(stderr, "%s: %s\n", name.constData(), line.toUtf8().constData());
}

// The extraction keeps every folder it writes into open until the renames are done; an archive
// of many folders needs more handles than the usual soft limit of 1024.
void allowAllOpenFiles()
{
    struct rlimit limit
    {
    };
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        (void)::setrlimit(RLIMIT_NOFILE, &limit);
    }
}

} // namespace

int main(int argc, char *argv[])
{
    // The system's reasons in the user's language; names in archives are read as UTF-8 whatever
    // the caller's locale.
    std::setlocale(LC_ALL, "");
    std::setlocale(LC_CTYPE, "C.UTF-8");
    if (argc == 1) {
        QCoreApplication app(argc, argv);
        const Result<QString> installed
            = installUnpacker(QCoreApplication::applicationFilePath(), QDir::currentPath());
        if (!installed) {
            report(argv[0], installed.error().message);
            return int(UnpackerExit::InstallFailed);
        }
        return int(UnpackerExit::Extracted);
    }
    if (argc != 5 || std::strcmp(argv[1], "x") != 0 || std::strcmp(argv[2], "-y") != 0) {
        std::fprintf(stderr, "usage: %s x -y <archive> <folder>\n       %s\n", argv[0], argv[0]);
        return int(UnpackerExit::BadCommandLine);
    }
    // A stop signal ends the extraction through its clean-up, so that a stopped run leaves no
    // hidden files behind.
    installStopSignals();
    allowAllOpenFiles();
    const ExtractionResult result = extractArchive(QString::fromLocal8Bit(argv[3]),
                                                   QString::fromLocal8Bit(argv[4]),
                                                   { stopSignalled, holdFromEnvironment() });
    report(argv[0], result.message);
    return int(result.exit);
}
