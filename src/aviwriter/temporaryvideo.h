#pragma once

#include <functional>

#include <QFile>
#include <QString>

#include "platform/result.h"

// A video in the making: a hidden file beside the output, named ".<output name>.<random>.part",
// that takes the output's name only when complete and is removed otherwise.
class TemporaryVideo
{
public:
    TemporaryVideo() = default;
    TemporaryVideo(const TemporaryVideo &) = delete;
    TemporaryVideo &operator=(const TemporaryVideo &) = delete;
    // Removes the file unless it was published.
    ~TemporaryVideo();

    // Creates the file, new and empty, open for unbuffered writing.
    Result<void> create(const QString &outputPath);
    QFile &file() { return m_file; }

    // Starts writing what has come since the last call to the disk, a step at a time, so that
    // the sync before the rename has little left to wait for. Only a hint: errors show there.
    void writeBack();

    // Syncs the file to disk and gives it outputPath: where nothing has that name, without ever
    // replacing what appears there meanwhile; else, when replaceExisting, over the file or link
    // there (checkOutputReplaceable). A stop requested by then leaves it unnamed, with an error of
    // kind Cancelled.
    Result<void> publish(const QString &outputPath,
                         bool replaceExisting,
                         const std::function<bool()> &stopRequested);

private:
    QFile m_file;
    qint64 m_writtenBack = 0;
    bool m_published = false;
};

// Fails, naming what is there, when outputPath names a device, a FIFO or a socket: a video takes
// the place of a regular file or a link, never of anything that others read or write through
// its name. A folder there refuses the rename by itself.
Result<void> checkOutputReplaceable(const QString &outputPath);
