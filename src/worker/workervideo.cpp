#include "workervideo.h"

#include <algorithm>
#include <limits>

#include <QFileInfo>
#include <QHash>

#include "platform/directoryhandle.h"
#include "platform/fileops.h"
#include "platform/processes.h"
#include "platform/pump.h"
#include "platform/shellstart.h"
#include "platform/sourcefile.h"
#include "media/mediaprobes.h"
#include "pipeline/encoder/audiocodecoption.h"
#include "pipeline/encoder/encoderarguments.h"
#include "pipeline/encoder/encoderrun.h"
#include "pipeline/encoder/outputnames.h"
#include "pipeline/encoder/strandedoutputs.h"
#include "pipeline/run/framebudget.h"
#include "pipeline/run/runtexts.h"
#include "pipeline/sharednames.h"
#include "pipeline/workers/workercommandline.h"
#include "pipeline/workers/workeroutputnote.h"
#include "worker/workerreport.h"
#include "worker/workersources.h"

using namespace Qt::StringLiterals;

namespace {

constexpr EncoderWaitTiming WORKER_ENCODER_WAIT { .firstPauseSeconds = 2, .lookIntervalMs = 50 };

// Another picture of the same folder for a row entry that cannot be read: the entries after the
// drawn one in list order, each once.
FrameComposer::Replace replacement(const QStringList &row,
                                   int requiredIndex,
                                   const WorkerSources &sources,
                                   const WorkerCommandLine &line)
{
    return [&row, requiredIndex, &sources, &line, tried = QHash<int, int>()](
               int index) mutable -> std::optional<QString> {
        const bool required = index == requiredIndex;
        const QStringList &names = required ? sources.requiredFiles : sources.pictureFiles;
        const QString &folder = required ? line.mustDir : line.picDir;
        const int offset = ++tried[index];
        if (offset >= names.size())
            return std::nullopt;
        const qsizetype drawn = names.indexOf(row.at(index).mid(folder.size()));
        return folder + names.at((drawn + offset) % names.size());
    };
}

// Runs the worker's own encoder copy on the frames into the temporary output, waits until it
// has ended and publishes the checked video.
// The encoder reads the audio through the worker's own handle of it, audio.
void encode(const WorkerFiles &files,
            const WorkerCommandLine &line,
            const QFile &audio,
            const QString &temporaryPath,
            const QString &audioBaseName,
            const PlannedVideo &planned)
{
    const QString audioSource = openedFilePath(audio);
    const QString audioCodec = audioCodecOptionFor(audioSource, QFileInfo(temporaryPath).suffix());
    const QString arguments = workerVideoArguments(
        line.compress, files.frameFolder, audioSource, temporaryPath, audioCodec);
    (void)shellOpen(files.encoder, arguments, line.dataDir);
    // The encoder copy's name, and those that begin with it: the worker's own encoder alone.
    const QString encoderName = QFileInfo(files.encoder).fileName();
    waitWhileEncoderRuns([&encoderName] { return IsProcessRunningLike(encoderName); },
                         WORKER_ENCODER_WAIT);
    // What this worker could not publish is gone; the run goes on with its next video.
    (void)publishCheckedOutput(temporaryPath, planned, [&audioBaseName](const QString &path) {
        return publishWorkerOutput(path, audioBaseName);
    });
}

} // namespace

WorkerFiles workerFiles(const WorkerCommandLine &line, const WorkerVideoRequest &request)
{
    const QString worker = QString::number(request.worker);
    return { request.frameFolder ? request.frameFolder->path() : QString(),
             line.dataDir,
             u"Tmp"_s + worker + u".jpg"_s,
             line.dataDir + workerEncoderName(request.worker) };
}

QStringList drawWorkerRow(const WorkerSources &sources,
                          const WorkerCommandLine &line,
                          int requiredPosition,
                          int picturesPerVideo,
                          const RandomValues &random)
{
    const auto required = [&] {
        return line.mustDir
            + sources.requiredFiles.at(RandomListIndex(sources.requiredFiles.size(), random));
    };
    QStringList row;
    if (requiredPosition == 0)
        row << required();
    for (int i = 1; i <= picturesPerVideo; ++i) {
        if (i == requiredPosition)
            row << required();
        row << line.picDir
                + sources.pictureFiles.at(RandomListIndex(sources.pictureFiles.size(), random));
    }
    if (requiredPosition > picturesPerVideo)
        row << required();
    return row;
}

int workerRequiredIndex(int requiredPosition, int picturesPerVideo)
{
    if (requiredPosition < 0)
        return -1;
    if (requiredPosition > picturesPerVideo)
        return picturesPerVideo;
    return std::max(requiredPosition - 1, 0);
}

int writeWorkerFrames(const QStringList &row,
                      const FrameBudget &budget,
                      int width,
                      int height,
                      const WorkerFiles &files,
                      const FrameComposer::Replace &replace)
{
    VideoPlan plan;
    plan.width = width;
    plan.height = height;
    for (const QString &picture : row)
        plan.pictures.append(DrawnPicture { .path = picture });
    plan.slotCount = static_cast<int>(row.size());
    plan.totalFrames = budget.totalFrames;
    plan.framesPerSlot = budget.framesPerSlot;
    plan.frameCounter = 1;
    ZoomRect unusedZoom;
    FrameComposer composer({ .tmpFolder = files.frameFolder,
                             .dataDir = files.dataDir,
                             .stretchToFrame = false,
                             .scratchName = files.scratchName,
                             .framesShortPerSlot = 1,
                             // Workers already run side by side, several to a machine: each
                             // keeps to its one thread and to the memory of one picture.
                             .threads = 1 },
                           unusedZoom);
    const bool whole = composer.compose(plan, replace, [](int) {
        pumpEvents();
        return true;
    });
    return whole ? plan.frameCounter : 0;
}

Result<QString> publishWorkerOutput(const QString &temporaryPath, const QString &audioBaseName)
{
    const QFileInfo temporary(temporaryPath);
    const int taken = static_cast<int>(
        listMatchingFiles(temporary.path() + u'/', u"0*."_s + temporary.suffix()).size());
    return publishOutput(temporaryPath, taken, audioBaseName);
}

Result<void> MakeWorkerVideo(const WorkerVideoRequest &request,
                             const WorkerCommandLine &line,
                             const WorkerSources &sources)
{
    const int width = request.frameSize.width();
    const int height = request.frameSize.height();
    if (sources.pictureFiles.isEmpty() || sources.audioFiles.isEmpty()
        || (sources.requiredFiles.isEmpty() && request.requiredPosition >= 0))
        return Error { ErrorKind::NotFound, u"源文件夹中没有可选的文件"_s };

    const RandomValues random = timeOfDayRandom();
    const QStringList row
        = drawWorkerRow(sources, line, request.requiredPosition, request.picturesPerVideo, random);
    const QString audioName
        = sources.audioFiles.at(RandomListIndex(sources.audioFiles.size(), random));
    const QString audioPath = line.audioDir + audioName;
    // Held from the probe until the encoder has ended, which reads it through this handle: a
    // FIFO put under its name meanwhile would hold the encoder in its open() for ever.
    const std::unique_ptr<QFile> audio = openSourceFile(audioPath).value_or(nullptr);
    const double duration = audio ? GetAudioDuration(openedFilePath(*audio)) : 0;
    const QString audioBaseName
        = line.nameAfterAudio ? audioName.left(audioName.lastIndexOf(u'.')) : QString();
    if (!(duration >= 0 && duration * FRAMES_PER_SECOND < std::numeric_limits<qint32>::max()))
        return Error { ErrorKind::InvalidInput, u"帧数超出范围（%1秒）"_s.arg(duration) };
    // A dubbing whose length cannot be read would give a video of a few frames under the whole
    // sound: this attempt makes no video, as in the main program, and the worker goes on.
    if (duration == 0)
        return {};
    const FrameBudget budget = frameBudget(duration, request.picturesPerVideo + 1);

    const WorkerFiles files = workerFiles(line, request);
    // Emptied and written only through the handle of the worker's own subfolder: whatever is
    // put under its name meanwhile is never touched.
    // Without one (the run loop told why) the frames are passed over.
    bool ownFolder = false;
    if (request.frameFolder) {
        const Result<void> emptied = request.frameFolder->removeContents();
        if (!emptied)
            reportWorkerProblem(withCause(TMP_FOLDER_REASON, emptied.error()));
        ownFolder = emptied.ok();
    }
    const int requiredIndex
        = workerRequiredIndex(request.requiredPosition, request.picturesPerVideo);
    const int lastFrame = ownFolder
        ? writeWorkerFrames(
            row, budget, width, height, files, replacement(row, requiredIndex, sources, line))
        : 0;
    // A sequence with a gap would show the wrong pictures or stop short: no video of it.
    if (lastFrame > 0) {
        const Result<QString> temporary
            = createTemporaryOutput(request.outputDir, request.outputType);
        // Without a file of its own the encoder could only overwrite somebody's: no start.
        if (temporary) {
            noteWorkerOutputs(
                line.dataDir, request.worker, QStringList { *temporary } + removeStrandedOutputs());
            encode(files,
                   line,
                   *audio,
                   *temporary,
                   audioBaseName,
                   plannedVideo(true, duration, lastFrame));
        }
    }
    // What the output folder held back stays noted until it is gone: the window removes it
    // after the run when this worker could not.
    noteWorkerOutputs(line.dataDir, request.worker, removeStrandedOutputs());
    return {};
}
