// Runs a program with the memory-file calls answered as kernels before 6.3 (Debian 12's 6.1)
// answer them: memfd_create with MFD_EXEC or MFD_NOEXEC_SEAL, and the seal F_SEAL_EXEC, are
// unknown to them (EINVAL). A seccomp filter that the program and its children inherit.
//   kernelbefore63 <program> [arguments...]
// Exit status: the program's; 125 when the filter cannot be set, with the reason on standard
// error.
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

constexpr int NO_FILTER = 125;
// MFD_NOEXEC_SEAL and MFD_EXEC; F_SEAL_EXEC.
constexpr unsigned NEWER_MEMFD_FLAGS = 0x0008U | 0x0010U;
constexpr unsigned NEWER_SEAL = 0x0020U;

// The low 32 bits of a system call's argument (x86-64 is little-endian).
constexpr unsigned argument(int index)
{
    return unsigned(offsetof(seccomp_data, args) + sizeof(__u64) * unsigned(index));
}

int refuse(const char *what)
{
    std::fprintf(stderr, "kernelbefore63: %s: %s\n", what, std::strerror(errno));
    return NO_FILTER;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <program> [arguments...]\n", argv[0]);
        return NO_FILTER;
    }
#if defined(__x86_64__)
    sock_filter filter[] = {
        /* 0 */ BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        /* 1 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 0, 9),
        /* 2 */ BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        /* 3 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_memfd_create, 0, 2),
        /* 4 */ BPF_STMT(BPF_LD | BPF_W | BPF_ABS, argument(1)),
        /* 5 */ BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, NEWER_MEMFD_FLAGS, 6, 5),
        /* 6 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_fcntl, 0, 4),
        /* 7 */ BPF_STMT(BPF_LD | BPF_W | BPF_ABS, argument(1)),
        /* 8 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, F_ADD_SEALS, 0, 2),
        /* 9 */ BPF_STMT(BPF_LD | BPF_W | BPF_ABS, argument(2)),
        /* 10 */ BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, NEWER_SEAL, 1, 0),
        /* 11 */ BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        /* 12 */ BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EINVAL & SECCOMP_RET_DATA)),
    };
    const sock_fprog program { sizeof filter / sizeof filter[0], filter };
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
        return refuse("no new privileges");
    if (::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
        return refuse("the filter");
#else
    errno = ENOSYS;
    return refuse("only x86-64 is filtered");
#endif
    ::execvp(argv[1], argv + 1);
    std::fprintf(stderr, "kernelbefore63: %s: %s\n", argv[1], std::strerror(errno));
    return 127;
}
