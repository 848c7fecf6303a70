#pragma once

#include "platform/result.h"

#include <QByteArray>
#include <QString>

// An Ed25519 signature has this many raw bytes.
constexpr qsizetype SIGNATURE_BYTES = 64;

// Checks a detached Ed25519 signature (64 raw bytes) of the whole file against a raw 32-byte
// public key. VerifyFailed when the signature does not match.
Result<void> verifyDetachedSignature(const QString &file,
                                     const QByteArray &signature,
                                     const QByteArray &publicKey);
