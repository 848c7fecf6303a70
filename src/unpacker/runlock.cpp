#include "runlock.h"

#include <algorithm>

#include <sys/file.h>
#include <unistd.h>

#include <QRandomGenerator>

namespace {

constexpr char HIDDEN_PREFIX[] = ".unpacking-";
constexpr char REPLACED_SUFFIX[] = ".old";
constexpr qsizetype ID_DIGITS = 16;
// The lines that note a stage in a lock file, after the first, which holds the run's process id.
constexpr char RENAMING_LINE[] = "renaming";
constexpr char PLACED_LINE[] = "placed";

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

QByteArray RunLock::nextReplacedName()
{
    return nextHiddenName() + REPLACED_SUFFIX;
}

Result<void> RunLock::enter(RunStage stage)
{
    if (!m_lock || stage == RunStage::Writing)
        return {};
    const QByteArray line
        = QByteArray(stage == RunStage::Renaming ? RENAMING_LINE : PLACED_LINE) + '\n';
    if (m_lock->write(line) != line.size())
        return Error { ErrorKind::IoFailed, m_lock->errorString() };
    return {};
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

QByteArray lockFileName(const QByteArray &id)
{
    return HIDDEN_PREFIX + id;
}

RunStage stageOf(const QByteArray &lockContents)
{
    const QList<QByteArray> lines = lockContents.split('\n');
    if (lines.contains(PLACED_LINE))
        return RunStage::Placed;
    if (lines.contains(RENAMING_LINE))
        return RunStage::Renaming;
    return RunStage::Writing;
}

std::optional<HiddenFile> hiddenFileOf(const QByteArray &name)
{
    if (!name.startsWith(HIDDEN_PREFIX))
        return std::nullopt;
    QByteArray rest = name.mid(sizeof HIDDEN_PREFIX - 1);
    const bool replaced = rest.endsWith(REPLACED_SUFFIX);
    if (replaced)
        rest.chop(sizeof REPLACED_SUFFIX - 1);
    const QByteArray id = rest.left(ID_DIGITS);
    if (!isId(id) || rest.size() <= ID_DIGITS || rest.at(ID_DIGITS) != '-'
        || !isNumber(rest.mid(ID_DIGITS + 1)))
        return std::nullopt;
    return HiddenFile { id, replaced };
}
