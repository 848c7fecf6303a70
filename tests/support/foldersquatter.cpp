#include "foldersquatter.h"

#include <csignal>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace {

constexpr QFile::Permissions OPEN
    = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther;

} // namespace

FolderSquatter::FolderSquatter(const QString &root)
    : m_root(root)
{
    QDir().mkpath(temporaryFolder());
    QDir().mkpath(m_root + QStringLiteral("/plants"));
    QFile::setPermissions(m_root, OPEN);
    QFile::setPermissions(sharedFolder(), OPEN | QFile::WriteOther);
    QFile::setPermissions(temporaryFolder(), OPEN);
    QFile::setPermissions(m_root + QStringLiteral("/plants"), OPEN);
}

FolderSquatter::~FolderSquatter()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        m_process.waitForFinished();
    }
}

bool FolderSquatter::plant(const QString &name, const QByteArray &bytes) const
{
    QFile file(m_root + QStringLiteral("/plants/") + name);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size()
        && file.setPermissions(OPEN);
}

QString FolderSquatter::start(const QString &program)
{
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(program,
                    { QString::number(USER), sharedFolder(), m_root + QStringLiteral("/plants") });
    if (!m_process.waitForStarted())
        return m_process.errorString();
    while (m_strikes == 0 && m_process.waitForReadyRead(10000))
        readReports();
    return m_taken > 0 ? QString() : QStringLiteral("the other user took nothing over");
}

bool FolderSquatter::strikeNow()
{
    readReports();
    const int before = m_strikes;
    ::kill(pid_t(m_process.processId()), SIGUSR1);
    while (m_strikes == before && m_process.waitForReadyRead(10000))
        readReports();
    return m_strikes > before;
}

int FolderSquatter::foldersTaken()
{
    readReports();
    return m_taken;
}

void FolderSquatter::readReports()
{
    while (m_process.canReadLine()) {
        const QByteArray line = m_process.readLine().trimmed();
        if (line.startsWith("struck ")) {
            ++m_strikes;
            m_taken += line.mid(7).toInt();
        }
    }
}

QStringList FolderSquatter::leftByOthers() const
{
    QStringList left;
    QDirIterator it(sharedFolder(),
                    QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString entry = it.next();
        struct stat info
        {
        };
        if (::lstat(QFile::encodeName(entry).constData(), &info) == 0 && info.st_uid != USER
            && entry != temporaryFolder()
            && !QFileInfo(entry).fileName().startsWith(QStringLiteral(".aside-")))
            left.append(entry);
    }
    return left;
}
