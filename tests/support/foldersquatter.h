#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <sys/types.h>

// Another user of the machine (uid 65534, which only root can act as) who may write to the folder
// that holds the temporary folder, and uses it: the program foldersquatter, run as that user,
// renames every folder of someone else that it finds there aside and puts one of its own in its
// place with the files planted here in it. It strikes when a process names a path there on its
// command line, and when asked.
class FolderSquatter
{
public:
    static constexpr uid_t USER = 65534;

    // Lays out in root, which others may then pass through: "shared", which anybody may write to
    // (no sticky bit), holding "tmp", the temporary folder, open to reading; and the folder of
    // the files to plant.
    explicit FolderSquatter(const QString &root);
    ~FolderSquatter();
    FolderSquatter(const FolderSquatter &) = delete;
    FolderSquatter &operator=(const FolderSquatter &) = delete;

    QString sharedFolder() const { return m_root + QStringLiteral("/shared"); }
    QString temporaryFolder() const { return sharedFolder() + QStringLiteral("/tmp"); }

    // A file that it plants under name, executable.
    bool plant(const QString &name, const QByteArray &bytes) const;
    // Starts the program foldersquatter and waits for its first strike, which takes over the
    // temporary folder. "" once it has, else why not.
    QString start(const QString &program);
    // Makes it strike now; true once it has.
    bool strikeNow();
    // The folders it has taken over so far.
    int foldersTaken();
    // What belongs to others than it in the shared folder, below the temporary folder it took
    // and what it renamed aside: what its victims left there.
    QStringList leftByOthers() const;

private:
    // Reads what it said so far.
    void readReports();

    QString m_root;
    QProcess m_process;
    int m_strikes = 0;
    int m_taken = 0;
};
