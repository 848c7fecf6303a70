#include <cstdio>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include "platform/dialogs.h"
#include "platform/shellstart.h"
#include "platform/stopsignals.h"
#include "aviwriter/aviwriter.h"
#include "jpgavi/avicommandline.h"

// Exit codes of the tool.
enum ExitCode {
    EXIT_MADE = 0, // the video is at the output path
    EXIT_EMPTY_LINE = 1, // no command line: a beep, nothing touched
    EXIT_BAD_LINE = 2, // the command line cannot be read: nothing touched
    EXIT_NOT_MADE = 3, // no video at the output path; the writer said why on standard error
    EXIT_INTERRUPTED = 255, // a stop signal (stopsignals.h): the unfinished video was removed
};

using namespace Qt::StringLiterals;

namespace {

void report(const QString &text)
{
    std::fprintf(stderr,
                 "%s: %s\n",
                 QCoreApplication::applicationName().toLocal8Bit().constData(),
                 text.toLocal8Bit().constData());
}

// The whole job; the tool's window stays hidden, so none is made.
int Form_Load(const AviCommandLine &line)
{
    // The path names one file, taken literally; a folder, device, FIFO or socket there is left
    // alone, and the writer names no video over it. A failed deletion is not fatal, but then a
    // file at the path afterwards need not be a new video.
    const QFileInfo old(line.outputPath);
    if (!line.outputPath.isEmpty() && (old.isFile() || old.isSymLink()))
        QFile::remove(line.outputPath);
    const QFileInfo left(line.outputPath);
    const bool cleared = !left.isSymLink() && !left.isFile();

    const std::unique_ptr<AviWriter> writer = createInstance<AviWriter>(AviWriter::CLASS_ID);
    if (!writer) {
        report(u"the AVI writer is not registered"_s);
        return EXIT_NOT_MADE;
    }
    writer->setStopRequested(stopSignalled);
    // The writer reports its own notices and failure; whether a video was made shows in the
    // output file, which was deleted above and is only ever named when complete.
    (void)writer->WriteAvi(line.folder, line.pattern, line.frameRate, line.outputPath, true);
    if (cleared && !line.outputPath.isEmpty() && QFileInfo(line.outputPath).isFile())
        return EXIT_MADE;
    return stopSignalled() ? EXIT_INTERRUPTED : EXIT_NOT_MADE;
}

} // namespace

int main(int argc, char *argv[])
{
    // A stop is looked at between frames, while the first picture is decoded and before the
    // video is named, so that no unfinished video is left behind.
    installStopSignals();

    QCoreApplication app(argc, argv);
    const QString text = programCommandLine(argc, argv);
    if (text.isEmpty()) {
        Dialogs::instance().beep();
        return EXIT_EMPTY_LINE;
    }
    const Result<AviCommandLine> line = AviCommandLine::parse(text);
    if (!line) {
        report(line.error().message);
        return EXIT_BAD_LINE;
    }
    return Form_Load(*line);
}
