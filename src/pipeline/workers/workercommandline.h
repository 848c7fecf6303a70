#pragma once

#include <QString>

#include "platform/result.h"

struct RunOptions;
struct RunEnvironment;

// What one worker program is told: sixteen TAB-separated fields, unquoted, every field present.
// Folders end with "/" (parse adds a missing one). Check-box values are 0 (clear), 1 (ticked) or 2
// (grayed).
struct WorkerCommandLine
{
    int workerNo = 1; // names the worker's encoder copy, temporary subfolder and scratch picture
    int startIndex = 0; // first index of the share; carried, not used by the worker
    int shareCount = 1; // videos of the share
    int limitRun = 1; // the loop goes on after a video only when this is exactly 1
    QString picturesPerVideo = QStringLiteral("3"); // as sent; a 16-bit whole number
    QString requiredPosition = QStringLiteral("0"); // as sent; a 16-bit whole number
    int compress = 0;
    int outputTypeIndex = -1; // 0 mp4, 1 avi, 2 flv; -1 none chosen (empty extension)
    QString outputSize = QStringLiteral("960x540");
    QString picDir;
    QString mustDir;
    QString audioDir;
    QString tmpRoot;
    QString outputDir;
    QString dataDir;
    int nameAfterAudio = 0;

    // The extension of outputTypeIndex without dot; empty for -1.
    QString outputType() const;
    // The two text fields as the video reads them (parse has checked that they are numbers).
    int pictureCount() const;
    int requiredSlot() const;
    QString toString() const;

    // Fields after the sixteenth are ignored. Fails on fewer fields, on a field that is not a
    // number of its width, on a value outside its range, on an empty folder or on a size that is
    // not "<width>x<height>" with sides of 1 to MAX_FRAME_SIDE; the message names the field.
    static Result<WorkerCommandLine> parse(const QString &line);

    bool operator==(const WorkerCommandLine &) const = default;
};

struct WorkerShare
{
    int startIndex = 0;
    int shareCount = 0;
};

// Share of worker k (1..workerCount): runLimit / workerCount each, the last one takes the rest.
WorkerShare workerShare(int runLimit, int workerCount, int workerNo);

// The command line of worker k for a run with these options.
WorkerCommandLine
workerCommandLine(const RunOptions &options, const RunEnvironment &environment, int workerNo);
