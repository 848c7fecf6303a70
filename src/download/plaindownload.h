#pragma once

#include "platform/result.h"
#include "download/httptransfer.h"

#include <QByteArray>
#include <QString>

#include <functional>

// Downloads url into file; true on success. Any failure, an HTTP error status included, gives
// false and leaves file as it was before the call: no partial file is ever left behind.
bool DownloadUrlToFile(const QString &url, const QString &file);

// Looks at a finished download (the path of the not yet committed file) before it replaces the
// target; an error keeps the target as it was.
using DownloadCheck = std::function<Result<void>(const QString &downloadedPath)>;

// DownloadUrlToFile with the reason of a failure.
Result<void> downloadUrlToFile(const QString &url,
                               const QString &file,
                               const DownloadCheck &check = {},
                               const TransferLimits &limits = {});

// A small body into memory; fails when it is longer than maxBytes.
Result<QByteArray>
downloadUrlToMemory(const QString &url, qsizetype maxBytes, const TransferLimits &limits = {});
