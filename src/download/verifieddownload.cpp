#include "verifieddownload.h"

#include "download/downloadlimits.h"
#include "download/plaindownload.h"
#include "download/signature.h"

#include <QFile>

using namespace Qt::StringLiterals;

namespace {

Result<QByteArray> fetchSignature(const QString &url)
{
    const Result<QByteArray> signature
        = downloadUrlToMemory(url + u".sig"_s, SIGNATURE_BYTES, signatureLimits());
    if (!signature)
        return Error { ErrorKind::VerifyFailed,
                       u"no signature: %1"_s.arg(signature.error().message) };
    return signature;
}

} // namespace

Result<void> downloadVerified(const QString &url,
                              const QString &file,
                              const QByteArray &publicKey,
                              const TransferLimits &limits)
{
    // The signature first: without it the file is of no use, so it is not fetched at all.
    const Result<QByteArray> signature = fetchSignature(url);
    if (!signature)
        return signature.error();
    const DownloadCheck check = [&](const QString &downloadedPath) {
        return verifyDetachedSignature(downloadedPath, *signature, publicKey);
    };
    return downloadUrlToFile(url, file, check, limits);
}

Result<void> verifyDownloaded(const QString &url, const QString &file, const QByteArray &publicKey)
{
    const Result<QByteArray> signature = fetchSignature(url);
    Result<void> checked = signature ? verifyDetachedSignature(file, *signature, publicKey)
                                     : Result<void>(signature.error());
    if (!checked)
        (void)QFile::remove(file); // a file that is not there is as good as deleted
    return checked;
}
