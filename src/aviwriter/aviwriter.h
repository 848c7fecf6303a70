#pragma once

#include <functional>

#include <QString>

#include "platform/result.h"
#include "aviwriter/component.h"
#include "aviwriter/mjpegavifile.h"

// One video to write from a folder's JPEG series.
struct AviJob
{
    QString folder;
    QString pattern; // see listFrameSeries
    int frameRate = 25; // frames per second, above 0
    QString outputPath;
    bool replaceExisting = true; // false: a file already at outputPath is kept and the job fails
    qint64 riffBytes = MjpegAviFile::DEFAULT_RIFF_BYTES;
    // Asked before every frame, while the first picture is decoded and before the video takes
    // its name; true ends the job without a video.
    std::function<bool()> stopRequested = [] { return false; };
};

struct AviSummary
{
    qint64 frames = 0;
    qint64 skipped = 0;
    int width = 0;
    int height = 0;
};

// Receives one line for every file that is left out of the video, saying which and why.
using AviNotice = std::function<void(const QString &)>;

// Writes the job's series as a Motion-JPEG AVI: the first listed JPEG picture that decodes
// (checkJpegDecodes) sets the video's size, and every listed JPEG picture of that size whose
// markers are whole (inspectJpeg) becomes one frame, its bytes copied unchanged; any other file
// is left out with a notice. The frames are streamed from disk, each opened only when it is a
// regular file. The video is written under a hidden temporary name beside outputPath and takes
// that name only once it is complete, so a failure (nothing that can be a frame, a missing
// folder, a full disk, a stop) leaves nothing there. A device, FIFO or socket at outputPath is
// refused before anything is read.
Result<AviSummary> writeSeriesAvi(const AviJob &job, const AviNotice &notice);

// The AVI-writer component.
class AviWriter : public Component
{
public:
    static constexpr const char *CLASS_ID = "{EB5BC920-AD6F-4652-A3A3-08E297497720}";

    // Writes the JPEG files of folder that match pattern, in the natural order of the numbers in
    // their names, as an AVI of frameRate frames per second at outputPath (writeSeriesAvi).
    // Notices and the reason of a failure go to standard error. Returns the empty text when the
    // video was written, else the reason.
    QString WriteAvi(const QString &folder,
                     const QString &pattern,
                     qint16 frameRate,
                     const QString &outputPath,
                     bool replaceExisting);

    // Asked as AviJob::stopRequested is; true ends WriteAvi without a video.
    void setStopRequested(std::function<bool()> stopRequested);

private:
    std::function<bool()> m_stopRequested = [] { return false; };
};
