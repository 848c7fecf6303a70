#include "verifieddownload.h"

#include "platform/sourcefile.h"
#include "download/downloadlimits.h"
#include "download/partialfile.h"
#include "download/plaindownload.h"
#include "download/signature.h"

#include <QFile>

using namespace Qt::StringLiterals;

namespace {

// The bytes that came from where as a signature: only the 64 bytes of one count as obtained.
Result<QByteArray> asSignature(const QByteArray &bytes, const QString &where)
{
    if (bytes.size() != SIGNATURE_BYTES)
        return Error { ErrorKind::VerifyFailed,
                       u"签名 %1 有 %2 字节，应为 64 字节"_s.arg(where).arg(bytes.size()) };
    return bytes;
}

} // namespace

Result<QByteArray> downloadSignature(const QString &url)
{
    const Result<QByteArray> signature
        = downloadUrlToMemory(url + u".sig"_s, SIGNATURE_BYTES, signatureLimits());
    if (!signature)
        return Error { ErrorKind::VerifyFailed,
                       u"无法取得签名：%1"_s.arg(signature.error().message) };
    return asSignature(*signature, url + u".sig"_s);
}

Result<QByteArray> signatureBeside(const QString &file)
{
    const QString path = file + u".sig"_s;
    const Result<QByteArray> signature = readSourceFile(path, SIGNATURE_BYTES);
    if (!signature)
        return Error { signature.error().kind,
                       u"无法读取签名 %1：%2"_s.arg(path, signature.error().message) };
    return asSignature(*signature, path);
}

Result<void> saveSignatureBeside(const QString &file, const QByteArray &signature)
{
    PartialFile saved(file + u".sig"_s);
    if (Result<void> opened = saved.open(); !opened)
        return opened;
    (void)saved.write(signature); // a failed write fails finish(), which says why
    if (Result<void> finished = saved.finish(); !finished)
        return finished;
    return saved.commit();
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
    if (!signature)
        return signature.error();
    if (Result<void> checked = verifyDetachedSignature(file, *signature, publicKey); !checked) {
        if (checked.error().kind == ErrorKind::VerifyFailed)
            (void)QFile::remove(file); // a file that is not there is as good as deleted
        return checked;
    }
    // Without the saved signature a later check asks the server again, and says why when it cannot.
    (void)saveSignatureBeside(file, *signature);
    return {};
}

Result<std::unique_ptr<PrivateCopy>> verifiedCopy(const QString &file,
                                                  const QByteArray &signature,
                                                  const QByteArray &publicKey,
                                                  qint64 maxBytes,
                                                  PrivateCopy::Mode mode)
{
    Result<std::unique_ptr<PrivateCopy>> copy = PrivateCopy::make(file, maxBytes, mode);
    if (!copy)
        return Error { copy.error().kind,
                       u"无法复制 %1 以供检查：%2"_s.arg(file, copy.error().message) };
    const QString checkedPath = (*copy)->path();
    if (Result<void> checked = verifyDetachedSignature(checkedPath, signature, publicKey); !checked)
        // Named by the file the caller knows, not by its private copy.
        return Error { checked.error().kind,
                       QString(checked.error().message).replace(checkedPath, file) };
    return std::move(copy.value());
}
