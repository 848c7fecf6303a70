#pragma once

#include "httptransfer.h"
#include "result.h"

#include <QByteArray>
#include <QString>

// Downloads url into file together with its detached signature at url + ".sig" and keeps the
// file only when the signature matches publicKey (raw 32-byte Ed25519 key). A missing or wrong
// signature counts as a failed download: file stays as it was before the call.
Result<void> downloadVerified(const QString &url,
                              const QString &file,
                              const QByteArray &publicKey,
                              const TransferLimits &limits = {});
