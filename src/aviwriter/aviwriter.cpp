#include "aviwriter.h"

#include <cstdio>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include "platform/sourcefile.h"
#include "aviwriter/frameseries.h"
#include "aviwriter/jpegdecoding.h"
#include "aviwriter/jpegframe.h"
#include "aviwriter/temporaryvideo.h"

using namespace Qt::StringLiterals;

namespace {

// Room for the headers and a few frames.
constexpr qint64 MINIMUM_RIFF_BYTES = 64 * 1024;

Error writeFailed(const QString &outputPath, const Error &reason)
{
    return Error { reason.kind, u"cannot write \"%1\": %2"_s.arg(outputPath, reason.message) };
}

// Reads the picture at path into chunk, behind the room for the chunk header, and inspects it.
// The file was listed as a regular one, but anything may have taken its name since.
Result<JpegFrame> readFrame(const QString &path, qint64 largestFrame, QByteArray &chunk)
{
    const Result<std::unique_ptr<QFile>> opened = openSourceFile(path, largestFrame);
    if (!opened)
        return opened.error();
    QFile &picture = **opened;
    const qint64 size = picture.size();
    chunk.resize(MjpegAviFile::CHUNK_HEADER + size + MjpegAviFile::CHUNK_PAD);
    const qint64 read = picture.read(chunk.data() + MjpegAviFile::CHUNK_HEADER, size);
    if (read < 0)
        return Error { ErrorKind::IoFailed, picture.errorString() };
    return inspectJpeg(
        reinterpret_cast<const uchar *>(chunk.constData()) + MjpegAviFile::CHUNK_HEADER, read);
}

Error stopped()
{
    return Error { ErrorKind::Cancelled, u"stopped before the video was complete"_s };
}

} // namespace

Result<AviSummary> writeSeriesAvi(const AviJob &job, const AviNotice &notice)
{
    if (job.frameRate <= 0)
        return Error { ErrorKind::InvalidInput,
                       u"the frame rate %1 is not above 0"_s.arg(job.frameRate) };
    if (job.riffBytes < MINIMUM_RIFF_BYTES)
        return Error { ErrorKind::InvalidInput,
                       u"RIFF parts of %1 bytes are too small"_s.arg(job.riffBytes) };
    if (job.outputPath.isEmpty())
        return Error { ErrorKind::InvalidInput, u"no output file is named"_s };
    if (!job.replaceExisting && QFileInfo::exists(job.outputPath))
        return Error { ErrorKind::AccessDenied,
                       u"\"%1\" exists already and is kept"_s.arg(job.outputPath) };
    if (Result<void> replaceable = checkOutputReplaceable(job.outputPath); !replaceable)
        return replaceable.error();
    const Result<FrameSeries> series = listFrameSeries(job.folder, job.pattern);
    if (!series)
        return series.error();

    TemporaryVideo video;
    if (const Result<void> created = video.create(job.outputPath); !created)
        return created.error();
    // Each part is at least half full before the next one opens, so the listed bytes bound the
    // number of parts.
    const MjpegAviFile::Layout layout {
        job.riffBytes, static_cast<int>(series->totalBytes / (job.riffBytes / 2) + 2)
    };
    MjpegAviFile avi(video.file(), layout);
    if (const Result<void> started = avi.start(); !started)
        return writeFailed(job.outputPath, started.error());

    AviSummary summary;
    QByteArray chunk;
    for (const QString &name : series->names) {
        if (job.stopRequested())
            return stopped();
        const QString path = series->folder + name;
        const auto skip = [&](const QString &reason) {
            ++summary.skipped;
            notice(u"skipped \"%1\": %2"_s.arg(path, reason));
        };
        const Result<JpegFrame> frame = readFrame(path, avi.largestFrame(), chunk);
        if (!frame) {
            skip(frame.error().message);
            continue;
        }
        if (avi.frameCount() == 0) {
            // The first picture sets the video's size, so its header must not lie about it;
            // the others are held to that size, which a look at their headers tells.
            const Result<void> decodes = checkJpegDecodes(
                reinterpret_cast<const uchar *>(chunk.constData()) + MjpegAviFile::CHUNK_HEADER,
                frame->length,
                job.stopRequested);
            if (!decodes && decodes.error().kind == ErrorKind::Cancelled)
                return stopped();
            if (!decodes) {
                skip(decodes.error().message);
                continue;
            }
            summary.width = frame->width;
            summary.height = frame->height;
        } else if (frame->width != summary.width || frame->height != summary.height) {
            skip(u"%1x%2 differs from the first picture's %3x%4"_s.arg(frame->width)
                     .arg(frame->height)
                     .arg(summary.width)
                     .arg(summary.height));
            continue;
        }
        if (const Result<void> added = avi.addFrame(chunk, frame->length); !added)
            return writeFailed(job.outputPath, added.error());
        video.writeBack();
    }
    summary.frames = avi.frameCount();
    if (summary.frames == 0)
        return Error { ErrorKind::InvalidInput,
                       u"none of the %1 matching files in \"%2\" is a picture the video can show"_s
                           .arg(series->names.size())
                           .arg(job.folder) };
    if (const Result<void> finished = avi.finish(summary.width, summary.height, job.frameRate);
        !finished)
        return writeFailed(job.outputPath, finished.error());
    if (const Result<void> published
        = video.publish(job.outputPath, job.replaceExisting, job.stopRequested);
        !published)
        return published.error();
    return summary;
}

QString AviWriter::WriteAvi(const QString &folder,
                            const QString &pattern,
                            qint16 frameRate,
                            const QString &outputPath,
                            bool replaceExisting)
{
    const QString program = QCoreApplication::applicationName();
    const auto say = [&](const QString &text) {
        const QString line = program.isEmpty() ? text : program + u": "_s + text;
        std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    };
    AviJob job { folder, pattern, frameRate, outputPath, replaceExisting };
    job.stopRequested = m_stopRequested;
    const Result<AviSummary> written = writeSeriesAvi(job, say);
    if (written)
        return QString();
    say(u"no video made: "_s + written.error().message);
    return written.error().message;
}

void AviWriter::setStopRequested(std::function<bool()> stopRequested)
{
    m_stopRequested = std::move(stopRequested);
}
