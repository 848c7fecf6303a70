#pragma once

#include "download/httptransfer.h"

#include <QString>

// Status codes of a download's end, in the values the download class reports: 0 for success,
// the INET_E_* family for failures, E_ABORT for a cancel.
namespace BindStatus {
constexpr qint32 OK = 0;
constexpr qint32 INVALID_URL = qint32(0x800C0002);
constexpr qint32 NO_SESSION = qint32(0x800C0003);
constexpr qint32 CANNOT_CONNECT = qint32(0x800C0004);
constexpr qint32 RESOURCE_NOT_FOUND = qint32(0x800C0005);
constexpr qint32 OBJECT_NOT_FOUND = qint32(0x800C0006);
constexpr qint32 DATA_NOT_AVAILABLE = qint32(0x800C0007);
constexpr qint32 DOWNLOAD_FAILURE = qint32(0x800C0008);
constexpr qint32 AUTHENTICATION_REQUIRED = qint32(0x800C0009);
constexpr qint32 CONNECTION_TIMEOUT = qint32(0x800C000B);
constexpr qint32 INVALID_REQUEST = qint32(0x800C000C);
constexpr qint32 UNKNOWN_PROTOCOL = qint32(0x800C000D);
constexpr qint32 SECURITY_PROBLEM = qint32(0x800C000E);
constexpr qint32 REDIRECT_FAILED = qint32(0x800C0014);
constexpr qint32 ABORTED = qint32(0x80004004);
constexpr qint32 FAILED = qint32(0x80004005);
} // namespace BindStatus

// The status code of a finished transfer.
qint32 bindStatusOf(const TransferStatus &status);

// The text a failure code carries to the user; every code without a text of its own, a cancel
// included, gives "未知错误，或用户取消，或者超时！".
QString BindErrorText(qint32 code);
