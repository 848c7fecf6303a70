#include "bindstatus.h"

#include <curl/curl.h>

#include <algorithm>
#include <iterator>

using namespace Qt::StringLiterals;

namespace {

struct CurlFailure
{
    CURLcode curl;
    qint32 status;
};

// libcurl's failures onto the download class's codes. An unsupported protocol after a redirect
// and an HTTP error status are told apart in bindStatusOf.
constexpr CurlFailure CURL_FAILURES[] = {
    { CURLE_URL_MALFORMAT, BindStatus::INVALID_URL },
    { CURLE_UNSUPPORTED_PROTOCOL, BindStatus::UNKNOWN_PROTOCOL },
    { CURLE_FAILED_INIT, BindStatus::NO_SESSION },
    { CURLE_OUT_OF_MEMORY, BindStatus::NO_SESSION },
    { CURLE_COULDNT_RESOLVE_PROXY, BindStatus::RESOURCE_NOT_FOUND },
    { CURLE_COULDNT_RESOLVE_HOST, BindStatus::RESOURCE_NOT_FOUND },
    { CURLE_COULDNT_CONNECT, BindStatus::CANNOT_CONNECT },
    { CURLE_OPERATION_TIMEDOUT, BindStatus::CONNECTION_TIMEOUT },
    { CURLE_TOO_MANY_REDIRECTS, BindStatus::REDIRECT_FAILED },
    { CURLE_GOT_NOTHING, BindStatus::DATA_NOT_AVAILABLE },
    { CURLE_PARTIAL_FILE, BindStatus::DOWNLOAD_FAILURE },
    { CURLE_RECV_ERROR, BindStatus::DOWNLOAD_FAILURE },
    { CURLE_SEND_ERROR, BindStatus::DOWNLOAD_FAILURE },
    { CURLE_WRITE_ERROR, BindStatus::DOWNLOAD_FAILURE },
    { CURLE_FILESIZE_EXCEEDED, BindStatus::DOWNLOAD_FAILURE },
    { CURLE_ABORTED_BY_CALLBACK, BindStatus::ABORTED },
    { CURLE_SSL_CONNECT_ERROR, BindStatus::SECURITY_PROBLEM },
    { CURLE_PEER_FAILED_VERIFICATION, BindStatus::SECURITY_PROBLEM },
    { CURLE_SSL_CERTPROBLEM, BindStatus::SECURITY_PROBLEM },
    { CURLE_SSL_CIPHER, BindStatus::SECURITY_PROBLEM },
    { CURLE_SSL_CACERT_BADFILE, BindStatus::SECURITY_PROBLEM },
    { CURLE_SSL_ISSUER_ERROR, BindStatus::SECURITY_PROBLEM },
    { CURLE_SSL_PINNEDPUBKEYNOTMATCH, BindStatus::SECURITY_PROBLEM },
    { CURLE_USE_SSL_FAILED, BindStatus::SECURITY_PROBLEM },
};

qint32 httpFailure(long httpStatus)
{
    switch (httpStatus) {
    case 404:
    case 410:
        return BindStatus::OBJECT_NOT_FOUND;
    case 401:
    case 407:
        return BindStatus::AUTHENTICATION_REQUIRED;
    case 400:
        return BindStatus::INVALID_REQUEST;
    default:
        return BindStatus::DOWNLOAD_FAILURE;
    }
}

struct CodeText
{
    qint32 code;
    const char16_t *text;
};

constexpr CodeText BIND_ERROR_TEXTS[] = {
    { qint32(0x800C0002), u"非法Url地址！" },
    { qint32(0x800C0003), u"无会话！" },
    { qint32(0x800C0004), u"无法连接！" },
    { qint32(0x800C0005), u"资源不存在！" },
    { qint32(0x800C0006), u"文件未找到！" },
    { qint32(0x800C0007), u"文件不存在！" },
    { qint32(0x800C0008), u"下载失败！" },
    { qint32(0x800C0009), u"认证失败！" },
    { qint32(0x800C000A), u"无合法媒介！" },
    { qint32(0x800C000B), u"连接超时" },
    { qint32(0x800C000C), u"非法请求！" },
    { qint32(0x800C000D), u"未知的数据传输协议！" },
    { qint32(0x800C000E), u"密码有误！" },
    { qint32(0x800C000F), u"无法加载数据！" },
    { qint32(0x800C0010), u"无法初始化对象！" },
    { qint32(0x800C0011), u"默认动作！" },
    { qint32(0x800C0013), u"未知操作动作和请求！" },
    { qint32(0x800C0014), u"重新定向失败！" },
    { qint32(0x800C0015), u"切换到指定目录！" },
    { qint32(0x800C0016), u"无法锁定请求！" },
    { qint32(0x800C0100), u"拒绝下载！" },
    { qint32(0x800C0200), u"结果换取中！" },
    { qint32(0x800C0300), u"无法替换SFP文件！" },
};

} // namespace

qint32 bindStatusOf(const TransferStatus &status)
{
    if (status.ok())
        return BindStatus::OK;
    if (status.cancelled)
        return BindStatus::ABORTED;
    if (status.tooLarge || status.sinkRefused)
        return BindStatus::DOWNLOAD_FAILURE;
    if (status.curlCode == CURLE_HTTP_RETURNED_ERROR || status.curlCode == CURLE_OK)
        return httpFailure(status.httpStatus);
    if (status.curlCode == CURLE_UNSUPPORTED_PROTOCOL && status.redirects > 0)
        return BindStatus::REDIRECT_FAILED;
    const auto row = std::find_if(std::begin(CURL_FAILURES),
                                  std::end(CURL_FAILURES),
                                  [&](const CurlFailure &f) { return f.curl == status.curlCode; });
    return row == std::end(CURL_FAILURES) ? BindStatus::FAILED : row->status;
}

QString BindErrorText(qint32 code)
{
    for (const CodeText &row : BIND_ERROR_TEXTS) {
        if (row.code == code)
            return QString::fromUtf16(row.text);
    }
    return u"未知错误，或用户取消，或者超时！"_s;
}
