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
//
// A signature counts as obtained only when its 64 bytes are had; anything else (none, an error
// page, a body of another size, an unreadable file) proves nothing about the file it is for. A
// file is deleted only when a signature was obtained and the file does not match it
// (VerifyFailed); one that could not be checked stays for the next try.

// Downloads url into file and keeps the file only when the signature matches. A missing or
// wrong signature counts as a failed download: file stays as it was before the call.
Result<void> downloadVerified(const QString &url,
                              const QString &file,
                              const QByteArray &publicKey,
                              const TransferLimits &limits = {});

// Checks a file already downloaded from url against the signature published for it and saves
// that signature beside it (saveSignatureBeside), so that a later check needs no network. A file
// that does not match is deleted, so that it counts as not downloaded; one that cannot be checked
// (no signature to be had, the file unreadable) stays, and the error says why.
Result<void> verifyDownloaded(const QString &url, const QString &file, const QByteArray &publicKey);

// The signature published for url: the 64 bytes at url + ".sig"; VerifyFailed saying why when
// there are none.
Result<QByteArray> downloadSignature(const QString &url);

// The signature saved beside file: the 64 bytes of the regular file file + ".sig"; an error
// saying why when it is missing, unreadable, no regular file or of another size.
Result<QByteArray> signatureBeside(const QString &file);

// Writes signature as file + ".sig": under a name of its own first and renamed into place when
// complete, so that nothing half-written, and nothing that stood there before (a link, a FIFO,
// another user's file), stands under that name.
Result<void> saveSignatureBeside(const QString &file, const QByteArray &signature);

// A private copy of file (see PrivateCopy), kept only when it matches signature: the caller runs
// or unpacks the copy, so that what runs are the bytes that were checked. An error saying why
// when file is no regular file of at most maxBytes, cannot be copied (VerifyFailed is never that
// reason), or does not match (VerifyFailed).
Result<std::unique_ptr<PrivateCopy>> verifiedCopy(const QString &file,
                                                  const QByteArray &signature,
                                                  const QByteArray &publicKey,
                                                  qint64 maxBytes,
                                                  PrivateCopy::Mode mode = PrivateCopy::Mode::Data);
