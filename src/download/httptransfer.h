#pragma once

#include "platform/result.h"

#include <QByteArrayView>
#include <QString>

#include <functional>

// Limits that keep a transfer from hanging on a dead or stalled server or filling the disk.
struct TransferLimits
{
    long connectTimeoutSeconds = 10;
    long lowSpeedBytesPerSecond = 1; // a transfer slower than this ...
    long lowSpeedSeconds = 30; // ... for this long is given up
    // A server that trickles just above that speed cannot hold the caller for longer than this.
    long totalSeconds = 600;
    long maxRedirects = 5;
    // A body longer than this ends the transfer as soon as it goes past (or is announced so).
    qint64 maxBytes = qint64(512) * 1024 * 1024;
};

// Receives the body piece by piece; false stops the transfer.
using BodySink = std::function<bool(QByteArrayView piece)>;

// Bytes received so far and the size the server announced (0 while none is known), called
// often while the transfer runs, also when no byte arrived; false cancels the transfer.
using ProgressReport = std::function<bool(qint64 received, qint64 total)>;

// How a transfer ended, in libcurl's terms, for callers that tell the failures apart.
struct TransferStatus
{
    int curlCode = 0; // CURLcode; 0 is success
    long httpStatus = 0; // final status, 0 when none arrived
    long redirects = 0;
    bool tooLarge = false; // the body went past TransferLimits::maxBytes
    bool sinkRefused = false; // the sink could not take a piece
    bool cancelled = false; // the progress report asked to stop
    QString reason; // libcurl's text of the failure

    bool ok() const { return curlCode == 0 && httpStatus >= 200 && httpStatus <= 299; }
};

// Fetches an http or https address afresh (no cache along the way), following redirects within
// the limits and only to http or https. Every error status is a failure.
TransferStatus performTransfer(const QString &url,
                               const BodySink &sink,
                               const ProgressReport &progress,
                               const TransferLimits &limits);

// performTransfer with the outcome as a Result: success is a final status of 200 to 299.
Result<void>
transferUrl(const QString &url, const BodySink &sink, const TransferLimits &limits = {});
