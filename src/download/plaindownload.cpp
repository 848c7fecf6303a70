#include "plaindownload.h"

#include "partialfile.h"

using namespace Qt::StringLiterals;

bool DownloadUrlToFile(const QString &url, const QString &file)
{
    return downloadUrlToFile(url, file).ok();
}

Result<void> downloadUrlToFile(const QString &url,
                               const QString &file,
                               const DownloadCheck &check,
                               const TransferLimits &limits)
{
    PartialFile partial(file);
    if (Result<void> opened = partial.open(); !opened)
        return opened;
    const BodySink sink = [&partial](QByteArrayView piece) { return partial.write(piece); };
    if (Result<void> transferred = transferUrl(url, sink, limits); !transferred)
        return transferred;
    if (Result<void> finished = partial.finish(); !finished)
        return finished;
    if (check) {
        if (Result<void> checked = check(partial.path()); !checked)
            return checked;
    }
    return partial.commit();
}

Result<QByteArray>
downloadUrlToMemory(const QString &url, qsizetype maxBytes, const TransferLimits &limits)
{
    QByteArray body;
    bool tooLong = false;
    const BodySink sink = [&](QByteArrayView piece) {
        tooLong = body.size() + piece.size() > maxBytes;
        if (!tooLong)
            body.append(piece);
        return !tooLong;
    };
    const Result<void> transferred = transferUrl(url, sink, limits);
    if (tooLong)
        return Error { ErrorKind::InvalidInput,
                       u"%1: longer than %2 bytes"_s.arg(url).arg(maxBytes) };
    if (!transferred)
        return transferred.error();
    return body;
}
