#include "httptransfer.h"

#include "curlhandle.h"

#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

size_t writeBody(char *data, size_t size, size_t count, void *user)
{
    const auto &sink = *static_cast<const BodySink *>(user);
    const size_t bytes = size * count;
    return sink(QByteArrayView(data, qsizetype(bytes))) ? bytes : 0;
}

template<typename Value>
bool setOption(CURL *curl, CURLoption option, Value value)
{
    return curl_easy_setopt(curl, option, value) == CURLE_OK;
}

Error failure(ErrorKind kind, const QString &url, const QString &reason)
{
    return { kind, u"%1: %2"_s.arg(url, reason) };
}

} // namespace

Result<void> transferUrl(const QString &url, const BodySink &sink, const TransferLimits &limits)
{
    const QUrl parsed(url);
    const QString scheme = parsed.scheme().toLower();
    if (!parsed.isValid() || parsed.host().isEmpty()
        || (scheme != u"http"_s && scheme != u"https"_s))
        return failure(ErrorKind::InvalidInput, url, u"not an http or https address"_s);

    const CurlEasy curl = makeCurlEasy();
    if (!curl)
        return failure(ErrorKind::NetworkFailed, url, u"libcurl cannot start a transfer"_s);
    CurlList headers;
    // Proxies and caches on the way must not answer from a stored copy.
    for (const char *header : { "Cache-Control: no-cache", "Pragma: no-cache" }) {
        curl_slist *longer = curl_slist_append(headers.get(), header);
        if (!longer)
            return failure(ErrorKind::NetworkFailed, url, u"out of memory"_s);
        (void)headers.release(); // now owned by longer
        headers.reset(longer);
    }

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
        && setOption(handle, CURLOPT_NOSIGNAL, 1L)
        && setOption(handle, CURLOPT_HTTPHEADER, headers.get())
        && setOption(handle, CURLOPT_ERRORBUFFER, errorText)
        && setOption(handle, CURLOPT_WRITEFUNCTION, &writeBody)
        && setOption(handle, CURLOPT_WRITEDATA, &sink);
    if (!configured)
        return failure(ErrorKind::NetworkFailed, url, u"libcurl refuses the transfer options"_s);

    const CURLcode code = curl_easy_perform(handle);
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    if (code == CURLE_WRITE_ERROR)
        return failure(ErrorKind::IoFailed, url, u"the download cannot be stored"_s);
    if (code == CURLE_HTTP_RETURNED_ERROR || (code == CURLE_OK && (status < 200 || status > 299)))
        return failure(ErrorKind::NetworkFailed, url, u"HTTP status %1"_s.arg(status));
    if (code != CURLE_OK) {
        const QString reason = errorText[0] ? QString::fromUtf8(errorText)
                                            : QString::fromUtf8(curl_easy_strerror(code));
        return failure(ErrorKind::NetworkFailed, url, reason);
    }
    return {};
}
