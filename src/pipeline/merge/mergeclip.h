#pragma once

#include <memory>

#include <QFile>
#include <QString>
#include <QStringList>

#include "pipeline/encoder/encoderrun.h"
#include "pipeline/merge/mainvideo.h"
#include "pipeline/run/runoptions.h"

// Why a merged video cannot be joined.
enum class MergeFailure {
    None,
    NoMainVideo, // no main video was drawn
    SizeUnreadable, // the main video's frame size cannot be read
    ClipNotMade, // the video ended before its pieces were encoded
    ExtractionFailed, // the main video's frames or sound did not come out
};

// The merge-mode pieces of one video in the temporary folder: the picture clip at the main
// video's size, frame rate and bit rate, the main video encoded anew with the same settings
// and, with a renewed tail, a second clip whose frames lie in a subfolder of their own, so that
// each sequence is encoded once. Without a renewed tail the one clip serves at both ends.
class MergeClip
{
public:
    // tmpFolder: the temporary folder as the run holds it, ending with "/".
    MergeClip(const RunOptions &options,
              const RunEnvironment &environment,
              const QString &tmpFolder);

    // The main video drawn for this video, held open from its probe until the clip ends, so that
    // the encoder reads the very file probed, whatever is put under its name meanwhile. False
    // when it is no regular file or its frame size cannot be read.
    bool chooseMainVideo(const QString &path);
    const MainVideo &mainVideo() const { return m_facts.video; }
    MergeFailure failure() const { return m_failure; }

    bool renewsTail() const;
    const QString &tmpFolder() const { return m_tmpFolder; }
    // The subfolder of the temporary folder for the tail's frames, ending with "/".
    QString tailFrameFolder() const;

    // Starts writing the main video's frames and "Main.mp3" (the temporary folder exists).
    void startExtraction(const EncoderLocation &encoder);
    // The video ends before its pieces are encoded: waits for the extraction, so that it never
    // writes into the temporary folder of the next video.
    void abandon(const EncoderLocation &encoder);
    // Waits for the extraction, then starts the clip, the main video's new copy and the tail.
    // False, with nothing started, when the extraction left no frames or no sound.
    bool startEncodes(const EncoderLocation &encoder);

    // The files whose sizes the encoder wait adds up.
    QStringList sizeFiles() const;
    // The pieces in joining order; empty unless this video's pieces were encoded, so that the
    // pieces an earlier video left in the temporary folder are never joined again.
    QStringList joinParts() const;

private:
    QString clipPath() const;
    QString mainPath() const;
    QString tailPath() const;
    QString clipArgumentsFor(const QString &framePattern, const QString &path) const;
    bool extractionComplete() const;
    // The main video's facts with the path by which the encoder reads the held file.
    MainVideoFacts encoderFacts() const;

    RunOptions m_options;
    RunEnvironment m_environment;
    QString m_tmpFolder;
    MainVideoFacts m_facts;
    std::unique_ptr<QFile> m_mainFile;
    MergeFailure m_failure = MergeFailure::NoMainVideo;
};
