#pragma once

#include "result.h"

#include <QByteArray>
#include <QString>

// Checks a detached Ed25519 signature (64 raw bytes) of the whole file against a raw 32-byte
// public key. VerifyFailed when the signature does not match.
Result<void> verifyDetachedSignature(const QString &file,
                                     const QByteArray &signature,
                                     const QByteArray &publicKey);
