#include "plaindownload.h"

#include "download/partialfile.h"

#include <algorithm>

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
    const BodySink sink = [&](QByteArrayView piece) {
        body.append(piece);
        return true;
    };
    TransferLimits capped = limits;
    capped.maxBytes = std::min<qint64>(maxBytes, limits.maxBytes);
    if (Result<void> transferred = transferUrl(url, sink, capped); !transferred)
        return transferred.error();
    return body;
}
