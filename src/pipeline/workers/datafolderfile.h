#pragma once

#include <QByteArray>
#include <QString>

#include "platform/directoryhandle.h"
#include "platform/result.h"

// A file of a worker in the data folder, which others may be able to write to (it may be the
// install folder). It is made under a hidden name of its own that nothing had before, written
// through its handle only and renamed over its name: whatever lay there (a link, a FIFO, a file
// of somebody else) is replaced, never followed or opened.
class DataFolderFile
{
public:
    // A new hidden file in folder, to take the plain name name.
    static Result<DataFolderFile> make(const QString &folder, const QString &name);

    DataFolderFile(DataFolderFile &&other) noexcept;
    DataFolderFile &operator=(DataFolderFile &&) = delete;
    DataFolderFile(const DataFolderFile &) = delete;
    DataFolderFile &operator=(const DataFolderFile &) = delete;
    // Closes the file; the hidden file goes when it never took its name.
    ~DataFolderFile();

    // Appends all of bytes, or fails.
    Result<void> write(const QByteArray &bytes) const;
    // Renames the file over its name.
    Result<void> putInPlace();

private:
    DataFolderFile(DirectoryHandle folder, QString hidden, QString name, int fd);

    DirectoryHandle m_folder;
    QString m_hidden; // plain names in m_folder
    QString m_name;
    int m_fd = -1;
    bool m_placed = false;
};
