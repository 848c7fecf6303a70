#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <sys/mount.h>

// A small memory file system over a folder from which no program may run, as a temporary
// folder mounted noexec; undone when the object goes. Needs a mount namespace of the test's own
// (privatemounts::enter()).
class NoexecDisk
{
public:
    explicit NoexecDisk(const QString &folder)
        : m_folder(QFile::encodeName(folder))
        , m_mounted(::mount("tmpfs",
                            m_folder.constData(),
                            "tmpfs",
                            MS_NOEXEC | MS_NOSUID | MS_NODEV,
                            "size=64m,mode=0755")
                    == 0)
    { }
    ~NoexecDisk()
    {
        if (m_mounted)
            (void)::umount2(m_folder.constData(), MNT_DETACH);
    }
    NoexecDisk(const NoexecDisk &) = delete;
    NoexecDisk &operator=(const NoexecDisk &) = delete;

    bool isMounted() const { return m_mounted; }

private:
    QByteArray m_folder;
    bool m_mounted;
};
