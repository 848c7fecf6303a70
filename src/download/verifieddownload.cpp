#include "verifieddownload.h"

#include "plaindownload.h"
#include "signature.h"

using namespace Qt::StringLiterals;

namespace {

// A signature file holds the 64 signature bytes; anything much longer is not one.
constexpr qsizetype maxSignatureBytes = 4096;

} // namespace

Result<void> downloadVerified(const QString &url,
                              const QString &file,
                              const QByteArray &publicKey,
                              const TransferLimits &limits)
{
    // The signature first: without it the file is of no use, so it is not fetched at all.
    const Result<QByteArray> signature
        = downloadUrlToMemory(url + u".sig"_s, maxSignatureBytes, limits);
    if (!signature)
        return Error { ErrorKind::VerifyFailed,
                       u"no signature: %1"_s.arg(signature.error().message) };
    const DownloadCheck check = [&](const QString &downloadedPath) {
        return verifyDetachedSignature(downloadedPath, *signature, publicKey);
    };
    return downloadUrlToFile(url, file, check, limits);
}
