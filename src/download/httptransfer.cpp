#include "httptransfer.h"

#include "download/curlhandle.h"

#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

// What the libcurl callbacks need; lives on the stack of performTransfer.
struct TransferContext
{
    const BodySink &sink;
    const ProgressReport &progress;
    qint64 maxBytes;
    qint64 received = 0;
    TransferStatus status;
};

size_t writeBody(char *data, size_t size, size_t count, void *user)
{
    auto &context = *static_cast<TransferContext *>(user);
    const size_t bytes = size * count;
    context.received += qint64(bytes);
    if (context.received > context.maxBytes) {
        context.status.tooLarge = true;
        return 0;
    }
    if (!context.sink(QByteArrayView(data, qsizetype(bytes)))) {
        context.status.sinkRefused = true;
        return 0;
    }
    return bytes;
}

int reportProgress(void *user, curl_off_t total, curl_off_t received, curl_off_t, curl_off_t)
{
    auto &context = *static_cast<TransferContext *>(user);
    if (!context.progress || context.progress(qint64(received), qint64(total)))
        return 0;
    context.status.cancelled = true;
    return 1;
}

template<typename Value>
bool setOption(CURL *curl, CURLoption option, Value value)
{
    return curl_easy_setopt(curl, option, value) == CURLE_OK;
}

TransferStatus refused(CURLcode code, const QString &reason)
{
    TransferStatus status;
    status.curlCode = code;
    status.reason = reason;
    return status;
}

} // namespace

TransferStatus performTransfer(const QString &url,
                               const BodySink &sink,
                               const ProgressReport &progress,
                               const TransferLimits &limits)
{
    const QUrl parsed(url);
    const QString scheme = parsed.scheme().toLower();
    if (!parsed.isValid() || parsed.host().isEmpty())
        return refused(CURLE_URL_MALFORMAT, u"不是有效的网址"_s);
    if (scheme != u"http"_s && scheme != u"https"_s)
        return refused(CURLE_UNSUPPORTED_PROTOCOL, u"不是 http 或 https 网址"_s);

    const CurlEasy curl = makeCurlEasy();
    if (!curl)
        return refused(CURLE_FAILED_INIT, u"libcurl 无法开始传输"_s);
    CurlList headers;
    // Proxies and caches on the way must not answer from a stored copy.
    for (const char *header : { "Cache-Control: no-cache", "Pragma: no-cache" }) {
        curl_slist *longer = curl_slist_append(headers.get(), header);
        if (!longer)
            return refused(CURLE_OUT_OF_MEMORY, u"内存不足"_s);
        (void)headers.release(); // now owned by longer
        headers.reset(longer);
    }

    TransferContext context { sink, progress, limits.maxBytes, 0, {} };
    const QByteArray address = parsed.toEncoded();
    char errorText[CURL_ERROR_SIZE] = {};
    CURL *handle = curl.get();
    const bool configured = setOption(handle, CURLOPT_URL, address.constData())
        && setOption(handle, CURLOPT_PROTOCOLS_STR, "http,https")
        && setOption(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https")
        && setOption(handle, CURLOPT_FOLLOWLOCATION, 1L)
        && setOption(handle, CURLOPT_MAXREDIRS, limits.maxRedirects)
        && setOption(handle, CURLOPT_FAILONERROR, 1L)
        && setOption(handle, CURLOPT_CONNECTTIMEOUT, limits.connectTimeoutSeconds)
        && setOption(handle, CURLOPT_LOW_SPEED_LIMIT, limits.lowSpeedBytesPerSecond)
        && setOption(handle, CURLOPT_LOW_SPEED_TIME, limits.lowSpeedSeconds)
        && setOption(handle, CURLOPT_TIMEOUT, limits.totalSeconds)
        && setOption(handle, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(limits.maxBytes))
        && setOption(handle, CURLOPT_NOSIGNAL, 1L)
        && setOption(handle, CURLOPT_HTTPHEADER, headers.get())
        && setOption(handle, CURLOPT_ERRORBUFFER, errorText)
        && setOption(handle, CURLOPT_WRITEFUNCTION, &writeBody)
        && setOption(handle, CURLOPT_WRITEDATA, &context)
        && setOption(handle, CURLOPT_NOPROGRESS, 0L)
        && setOption(handle, CURLOPT_XFERINFOFUNCTION, &reportProgress)
        && setOption(handle, CURLOPT_XFERINFODATA, &context);
    if (!configured)
        return refused(CURLE_FAILED_INIT, u"libcurl 不接受传输选项"_s);

    const CURLcode code = curl_easy_perform(handle);
    TransferStatus &status = context.status;
    status.curlCode = code;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status.httpStatus);
    curl_easy_getinfo(handle, CURLINFO_REDIRECT_COUNT, &status.redirects);
    if (code == CURLE_FILESIZE_EXCEEDED)
        status.tooLarge = true;
    status.reason
        = errorText[0] ? QString::fromUtf8(errorText) : QString::fromUtf8(curl_easy_strerror(code));
    return status;
}

Result<void> transferUrl(const QString &url, const BodySink &sink, const TransferLimits &limits)
{
    const TransferStatus status = performTransfer(url, sink, {}, limits);
    if (status.ok())
        return {};
    const auto failure = [&](ErrorKind kind, const QString &reason) {
        return Error { kind, u"%1：%2"_s.arg(url, reason) };
    };
    if (status.curlCode == CURLE_URL_MALFORMAT
        || (status.curlCode == CURLE_UNSUPPORTED_PROTOCOL && status.redirects == 0))
        return failure(ErrorKind::InvalidInput, status.reason);
    if (status.tooLarge)
        return failure(ErrorKind::InvalidInput, u"大于 %1 字节的上限"_s.arg(limits.maxBytes));
    if (status.sinkRefused)
        return failure(ErrorKind::IoFailed, u"下载的内容无法保存"_s);
    if (status.curlCode == CURLE_HTTP_RETURNED_ERROR || status.curlCode == CURLE_OK)
        return failure(ErrorKind::NetworkFailed, u"HTTP 状态码 %1"_s.arg(status.httpStatus));
    return failure(ErrorKind::NetworkFailed, status.reason);
}
