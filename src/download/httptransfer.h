#pragma once

#include "result.h"

#include <QByteArrayView>
#include <QString>

#include <functional>

// Limits that keep a transfer from hanging on a dead or stalled server.
struct TransferLimits
{
    long connectTimeoutSeconds = 10;
    long lowSpeedBytesPerSecond = 1; // a transfer slower than this ...
    long lowSpeedSeconds = 30; // ... for this long is given up
    // A server that trickles just above that speed cannot hold the caller for longer than this.
    long totalSeconds = 600;
    long maxRedirects = 5;
};

// Receives the body piece by piece; false stops the transfer.
using BodySink = std::function<bool(QByteArrayView piece)>;

// Fetches an http or https address afresh (no cache along the way), following redirects within
// the limits. Fails on every error status: success is a final status of 200 to 299.
Result<void>
transferUrl(const QString &url, const BodySink &sink, const TransferLimits &limits = {});
