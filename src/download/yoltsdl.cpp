#include "yoltsdl.h"

#include "platform/pump.h"
#include "download/bindstatus.h"
#include "download/partialfile.h"

#include <QLocale>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// A download whose size is still unknown this long after its first report is cancelled.
constexpr qint64 UNKNOWN_SIZE_SECONDS = 300;
// libcurl reports after every piece it reads; reports (and the events they let run) come at
// most this often, so that a fast download is not slowed by its window.
constexpr qint64 REPORT_INTERVAL_MS = 25;

// What the user is told of a failed transfer: libcurl's own words, a cancel as such.
QString transferFailure(const TransferStatus &transfer)
{
    if (transfer.ok())
        return {};
    if (transfer.cancelled)
        return u"下载已取消"_s;
    return transfer.reason;
}

} // namespace

QString kilobytesText(qint64 bytes)
{
    // nearbyint rounds halves to the even neighbour.
    const double kilobytes = std::nearbyint(double(bytes) / 1024.0 * 100.0) / 100.0;
    QLocale locale = QLocale::system();
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(kilobytes, 'f', QLocale::FloatingPointShortest);
}

YoltsDL::YoltsDL(DownloadProgressView &window, QObject *parent)
    : QObject(parent)
    , m_window(window)
    , m_clock([] { return QDateTime::currentDateTime(); })
{ }

std::optional<bool> YoltsDL::StartTheStinkinDownLoad(const QString &File2DownLoad,
                                                     const QString &File2Save)
{
    if (m_binding)
        return std::nullopt;
    PartialFile partial(File2Save);
    if (const Result<void> opened = partial.open(); !opened) {
        // The transfer never started; it ends like one that stopped without a binding.
        m_failureReason = opened.error().message;
        OnStopBinding(BindStatus::DOWNLOAD_FAILURE);
        return false;
    }
    m_partialPath = partial.path();
    m_binding = true;
    m_abortRequested = false;
    m_sinceReport.invalidate();
    Q_EMIT YoltDLStart();

    const BodySink sink = [&partial](QByteArrayView piece) { return partial.write(piece); };
    const ProgressReport progress
        = [this](qint64 received, qint64 total) { return onTransferProgress(received, total); };
    const TransferStatus transfer = performTransfer(File2DownLoad, sink, progress, m_limits);
    qint32 status = bindStatusOf(transfer);
    m_failureReason = transferFailure(transfer);
    if (status == BindStatus::OK) {
        Result<void> stored = partial.finish();
        if (stored)
            stored = partial.commit();
        if (!stored) {
            status = BindStatus::DOWNLOAD_FAILURE;
            m_failureReason = stored.error().message;
        }
    }
    m_partialPath.clear();
    OnStopBinding(status);
    return status == BindStatus::OK;
}

bool YoltsDL::onTransferProgress(qint64 received, qint64 total)
{
    if (m_abortRequested)
        return false;
    const bool complete = total > 0 && received == total;
    if (m_sinceReport.isValid() && m_sinceReport.elapsed() < REPORT_INTERVAL_MS && !complete)
        return true;
    m_sinceReport.start();
    OnProgress(received, total);
    return !m_abortRequested;
}

void YoltsDL::OnProgress(qint64 received, qint64 total)
{
    if (total > 0) {
        Q_EMIT YoltDLProg(received, total);
        m_window.setBarValue(std::nearbyint(double(received) / double(total) * 10000.0) / 10000.0);
        m_window.setStatusText(u"文件正在下载中..."_s + kilobytesText(received) + u"kb/"_s
                               + kilobytesText(total) + u"kb"_s);
        DownLoadPrg = double(received) * 100.0 / double(total);
    } else {
        m_window.setStatusText(u"正在检查文件下载相关信息中...连接中"_s + kilobytesText(total)
                               + u"kb"_s);
        const QDateTime now = m_clock();
        if (!TimeOutCur.isValid())
            TimeOutCur = now;
        else if (TimeOutCur.secsTo(now) > UNKNOWN_SIZE_SECONDS)
            m_window.EchoCancelRequest();
    }
    pumpEvents();
}

void YoltsDL::OnStopBinding(qint32 status)
{
    if (status == BindStatus::OK)
        Q_EMIT YoltDLDone();
    else
        Q_EMIT YoltDLCrash(status, BindErrorText(status), !m_binding);
    m_binding = false;
}

void YoltsDL::KillYolt()
{
    if (m_binding)
        m_abortRequested = true;
    Q_EMIT YoltDLCancelled();
    m_binding = false;
}

qint32 YoltsDL::DeleteYoltCache(const QString &filename)
{
    Q_UNUSED(filename); // requests carry no-cache headers; nothing is stored locally
    m_window.setStatusText(u"正在检查文件下载相关信息中...删除缓存文件"_s);
    return 0;
}
