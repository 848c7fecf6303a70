#include "verifieddownload.h"

#include "download/downloadlimits.h"
#include "download/plaindownload.h"
#include "download/signature.h"

#include <QFile>

using namespace Qt::StringLiterals;

Result<QByteArray> downloadSignature(const QString &url)
{
    const Result<QByteArray> signature
        = downloadUrlToMemory(url + u".sig"_s, SIGNATURE_BYTES, signatureLimits());
    if (!signature)
        return Error { ErrorKind::VerifyFailed,
                       u"no signature: %1"_s.arg(signature.error().message) };
    return signature;
}

Result<void> downloadVerified(const QString &url,
                              const QString &file,
                              const QByteArray &publicKey,
                              const TransferLimits &limits)
{
    // The signature first: without it the file is of no use, so it is not fetched at all.
    const Result<QByteArray> signature = downloadSignature(url);
    if (!signature)
        return signature.error();
    const DownloadCheck check = [&](const QString &downloadedPath) {
        return verifyDetachedSignature(downloadedPath, *signature, publicKey);
    };
    return downloadUrlToFile(url, file, check, limits);
}

Result<void> verifyDownloaded(const QString &url, const QString &file, const QByteArray &publicKey)
{
    const Result<QByteArray> signature = downloadSignature(url);
    Result<void> checked = signature ? verifyDetachedSignature(file, *signature, publicKey)
                                     : Result<void>(signature.error());
    if (!checked)
        (void)QFile::remove(file); // a file that is not there is as good as deleted
    return checked;
}

Result<std::unique_ptr<PrivateCopy>> verifiedCopy(const QString &file,
                                                  const QByteArray &signature,
                                                  const QByteArray &publicKey,
                                                  qint64 maxBytes,
                                                  PrivateCopy::Mode mode)
{
    Result<std::unique_ptr<PrivateCopy>> copy = PrivateCopy::make(file, maxBytes, mode);
    if (!copy)
        return copy.error();
    if (Result<void> checked = verifyDetachedSignature((*copy)->path(), signature, publicKey);
        !checked)
        return checked.error();
    return std::move(copy.value());
}
