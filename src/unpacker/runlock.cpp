#include "runlock.h"

#include <algorithm>

#include <sys/file.h>
#include <unistd.h>

#include <QRandomGenerator>

namespace {

constexpr char HIDDEN_PREFIX[] = ".unpacking-";
constexpr qsizetype ID_DIGITS = 16;

bool isId(QByteArrayView text)
{
    return text.size() == ID_DIGITS && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

bool isNumber(QByteArrayView text)
{
    return !text.isEmpty()
        && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

RunLock::RunLock(const DirectoryHandle &root, QByteArray id)
    : m_root(&root)
    , m_id(std::move(id))
{ }

RunLock RunLock::take(const DirectoryHandle &root)
{
    RunLock run(root,
                QByteArray::number(QRandomGenerator::system()->generate64(), 16)
                    .rightJustified(ID_DIGITS, '0'));
    const QByteArray name = lockFileName(run.m_id);
    Result<std::unique_ptr<QFile>> file = root.createFile(name);
    if (!file)
        return run;
    // Locked before anything is written into it: a lock file found empty is still being made,
    // and others leave it alone.
    QFile &lock = *file.value();
    const QByteArray pid = QByteArray::number(::getpid()) + '\n';
    if (::flock(lock.handle(), LOCK_EX | LOCK_NB) != 0 || lock.write(pid) != pid.size()) {
        (void)root.removeFile(name); // an unlocked lock file found empty is left alone anyway
        return run;
    }
    run.m_lock = std::move(file.value());
    return run;
}

QByteArray RunLock::nextHiddenName()
{
    return HIDDEN_PREFIX + m_id + '-' + QByteArray::number(++m_hiddenNames);
}

Result<void> RunLock::release()
{
    if (!m_lock)
        return {};
    // The name goes before the lock: whoever takes the lock after that finds a file without a
    // name, which tells that its run removed it.
    if (Result<void> removed = m_root->removeFile(lockFileName(m_id)); !removed)
        return removed;
    m_lock.reset();
    return {};
}

std::optional<QByteArray> lockedRunOf(const QByteArray &name)
{
    if (!name.startsWith(HIDDEN_PREFIX))
        return std::nullopt;
    const QByteArray id = name.mid(sizeof HIDDEN_PREFIX - 1);
    return isId(id) ? std::optional(id) : std::nullopt;
}

std::optional<QByteArray> hiddenFileRunOf(const QByteArray &name)
{
    if (!name.startsWith(HIDDEN_PREFIX))
        return std::nullopt;
    const QByteArray rest = name.mid(sizeof HIDDEN_PREFIX - 1);
    const QByteArray id = rest.left(ID_DIGITS);
    if (!isId(id) || rest.size() <= ID_DIGITS || rest.at(ID_DIGITS) != '-'
        || !isNumber(rest.mid(ID_DIGITS + 1)))
        return std::nullopt;
    return id;
}

QByteArray lockFileName(const QByteArray &id)
{
    return HIDDEN_PREFIX + id;
}
