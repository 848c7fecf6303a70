#include "partialfile.h"

#include <QRandomGenerator>

#include <filesystem>
#include <system_error>

using namespace Qt::StringLiterals;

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
        const QString name = m_target
            + u".part-%1"_s.arg(QRandomGenerator::global()->generate(), 8, 16, QChar(u'0'));
        m_file.setFileName(name);
        if (m_file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return {};
        if (m_file.error() != QFileDevice::OpenError || !QFile::exists(name))
            break;
    }
    const Error error { ErrorKind::IoFailed,
                        u"cannot create %1: %2"_s.arg(m_file.fileName(), m_file.errorString()) };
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
                       u"cannot write %1: %2"_s.arg(m_file.fileName(), m_file.errorString()) };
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
                       u"cannot replace %1: %2"_s.arg(m_target,
                                                      QString::fromStdString(error.message())) };
    m_committed = true;
    return {};
}
