#include "partialfile.h"

#include <QRandomGenerator>
#include <QRegularExpression>

#include "platform/directoryhandle.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

using namespace Qt::StringLiterals;

namespace {

const QString PARTIAL_MARK = u".part-"_s;
constexpr int PARTIAL_DIGITS = 8;

} // namespace

PartialFile::PartialFile(const QString &target)
    : m_target(target)
{ }

PartialFile::~PartialFile()
{
    if (!m_committed && !m_file.fileName().isEmpty()) {
        m_file.close();
        (void)m_file.remove(); // nothing more to do when it is gone already
    }
}

Result<void> PartialFile::open()
{
    // A fresh name each time, so that two downloads to one target never share a file.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const QString name = m_target + PARTIAL_MARK
            + u"%1"_s.arg(QRandomGenerator::global()->generate(), PARTIAL_DIGITS, 16, QChar(u'0'));
        m_file.setFileName(name);
        if (m_file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return {};
        if (m_file.error() != QFileDevice::OpenError || !QFile::exists(name))
            break;
    }
    const Error error { ErrorKind::IoFailed,
                        u"无法创建 %1：%2"_s.arg(m_file.fileName(), m_file.errorString()) };
    m_file.setFileName(QString());
    return error;
}

bool PartialFile::write(QByteArrayView piece)
{
    return m_file.write(piece.data(), piece.size()) == piece.size();
}

Result<void> PartialFile::finish()
{
    const bool flushed = m_file.flush();
    m_file.close();
    if (!flushed || m_file.error() != QFileDevice::NoError)
        return Error { ErrorKind::IoFailed,
                       u"无法写入 %1：%2"_s.arg(m_file.fileName(), m_file.errorString()) };
    return {};
}

Result<void> PartialFile::commit()
{
    std::error_code error;
    std::filesystem::rename(std::filesystem::path(m_file.fileName().toStdU16String()),
                            std::filesystem::path(m_target.toStdU16String()),
                            error);
    if (error)
        return Error { ErrorKind::IoFailed,
                       u"无法替换 %1：%2"_s.arg(m_target,
                                                QString::fromStdString(error.message())) };
    m_committed = true;
    return {};
}

QStringList removeStalePartialFiles(const QString &folder,
                                    const QStringList &targets,
                                    std::chrono::seconds minAge,
                                    const QDateTime &now)
{
    static const QRegularExpression form(
        QRegularExpression::anchoredPattern(u"(.+)%1[0-9a-f]{%2}"_s.arg(
            QRegularExpression::escape(PARTIAL_MARK), QString::number(PARTIAL_DIGITS))));
    // Looked at and removed through one handle of the folder: both in the same folder.
    const Result<DirectoryHandle> held = DirectoryHandle::open(folder);
    const Result<QByteArrayList> names = held ? held->entries() : held.error();
    if (!names)
        return {};
    const qint64 newest = now.toSecsSinceEpoch() - minAge.count();
    QStringList removed;
    for (const QByteArray &entry : *names) {
        const QString name = QFile::decodeName(entry);
        const QRegularExpressionMatch parts = form.match(name);
        if (!parts.hasMatch() || !targets.contains(parts.captured(1)))
            continue;
        // A link is judged as itself, never by what it leads to.
        const Result<struct stat> info = held->entryStatus(entry);
        if (!info || !S_ISREG(info->st_mode) || info->st_uid != ::geteuid()
            || info->st_mtime >= newest)
            continue;
        if (held->removeFile(entry))
            removed.append(name);
    }
    return removed;
}
