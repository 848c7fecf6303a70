#pragma once

#include <memory>

#include <QFile>
#include <QString>

#include "platform/result.h"

// The bytes of a file copied where nobody can change them: a memory file that lies in no folder,
// sealed against every write (this process's own too) and gone with the last handle of it, also
// when the process is killed. A file that is checked and then run or unpacked is checked, run and
// unpacked from such a copy, so that what runs is what was checked whatever anybody puts under
// the original's name meanwhile, wherever the temporary folder lies and however it is mounted.
//
// Where the system runs no programs from memory files (vm.memfd_noexec = 2), an executable copy
// is instead an unnamed file in a folder that only this user can change (runfolder.h), made
// read-only once written.
class PrivateCopy
{
public:
    enum class Mode { Data, Executable };

    // A copy of the regular file source (a link counts as what it leads to); an error saying why
    // when source is no regular file, holds more than maxBytes, or cannot be copied whole: the
    // system's reason, or ours in Chinese. Never waits on a FIFO or reads a device.
    static Result<std::unique_ptr<PrivateCopy>>
    make(const QString &source, qint64 maxBytes, Mode mode = Mode::Data);

    // "/proc/<pid>/fd/<n>": the name by which this process and the programs it starts read or
    // run the copy while the object lives. Nobody can open it for writing.
    QString path() const;

private:
    PrivateCopy() = default;

    // The only handle of the copy, read-only: the system runs no program that is open for
    // writing.
    QFile m_copy;
};
