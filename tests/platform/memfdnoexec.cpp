// Runs a program where the system runs no program from a memory file, as vm.memfd_noexec = 2
// makes it (kernels from 6.3 on), without changing that for anything else: the program runs in a
// process-id namespace of its own, whose setting is 2, with a /proc of that namespace.
//   memfdnoexec <program> [arguments...]
// It ends when the program and everything the program started have ended. Exit status: the
// program's (128 + the signal that ended it); 125 when the namespace cannot be made, with the
// reason on standard error. Needs root, also as the root of a user namespace that
// root made.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int NO_NAMESPACE = 125;

int refuse(const char *what)
{
    std::fprintf(stderr, "memfdnoexec: %s: %s\n", what, std::strerror(errno));
    return NO_NAMESPACE;
}

int statusOf(int status)
{
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool refuseMemoryPrograms()
{
    const int fd = ::open("/proc/sys/vm/memfd_noexec", O_WRONLY | O_CLOEXEC);
    const bool written = fd >= 0 && ::write(fd, "2", 1) == 1;
    if (fd >= 0)
        ::close(fd);
    return written;
}

// The first process of the namespace: sets it up, runs the program and reaps what it leaves.
int firstProcess(char **command)
{
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return refuse("private mounts");
    if (::mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) != 0)
        return refuse("a /proc of the namespace");
    if (!refuseMemoryPrograms())
        return refuse("vm.memfd_noexec = 2");
    const pid_t program = ::fork();
    if (program == 0) {
        ::execvp(command[0], command);
        std::fprintf(stderr, "memfdnoexec: %s: %s\n", command[0], std::strerror(errno));
        ::_exit(127);
    }
    // Everything the program started runs to its end: the namespace ends with this process.
    int programStatus = 0;
    for (;;) {
        int status = 0;
        const pid_t ended = ::wait(&status);
        if (ended == program)
            programStatus = statusOf(status);
        else if (ended < 0 && errno == ECHILD)
            return programStatus;
        else if (ended < 0 && errno != EINTR)
            return refuse("wait");
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <program> [arguments...]\n", argv[0]);
        return NO_NAMESPACE;
    }
    if (::unshare(CLONE_NEWPID | CLONE_NEWNS) != 0)
        return refuse("a process-id and mount namespace of its own");
    const pid_t first = ::fork();
    if (first < 0)
        return refuse("fork");
    if (first == 0)
        ::_exit(firstProcess(argv + 1));
    int status = 0;
    while (::waitpid(first, &status, 0) < 0) {
        if (errno != EINTR)
            return refuse("wait");
    }
    return statusOf(status);
}
