#pragma once

#include "platform/result.h"
#include "download/httptransfer.h"

#include <QByteArray>
#include <QString>

// Every program and archive fetched from the download server is checked against the detached
// Ed25519 signature at its address + ".sig" (64 raw bytes) and the public key of Movarin.conf
// (raw 32 bytes) before it is run or unpacked.

// Downloads url into file and keeps the file only when the signature matches. A missing or
// wrong signature counts as a failed download: file stays as it was before the call.
Result<void> downloadVerified(const QString &url,
                              const QString &file,
                              const QByteArray &publicKey,
                              const TransferLimits &limits = {});

// Checks a file already downloaded from url; a file that fails is deleted, so that it counts
// as not downloaded.
Result<void> verifyDownloaded(const QString &url, const QString &file, const QByteArray &publicKey);
