#pragma once

#include "platform/privatecopy.h"
#include "platform/result.h"
#include "download/httptransfer.h"

#include <QByteArray>
#include <QString>

#include <memory>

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

// The signature published for url: the 64 bytes at url + ".sig"; VerifyFailed when there are none.
Result<QByteArray> downloadSignature(const QString &url);

// A private copy of file (see PrivateCopy), kept only when it matches signature: the caller runs
// or unpacks the copy, so that what runs are the bytes that were checked. An error saying why
// when file is no regular file of at most maxBytes, cannot be copied (VerifyFailed is never that
// reason), or does not match (VerifyFailed).
Result<std::unique_ptr<PrivateCopy>> verifiedCopy(const QString &file,
                                                  const QByteArray &signature,
                                                  const QByteArray &publicKey,
                                                  qint64 maxBytes,
                                                  PrivateCopy::Mode mode = PrivateCopy::Mode::Data);
