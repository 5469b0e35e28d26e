// Runs a test with pseudo-terminals and serial-port lock files of its own, so that tests on
// pseudo-terminals run side by side:
//
//   own-terminals PROGRAM [ARGUMENTS...]
//
// On a shared machine a closed terminal's number goes to the next one opened, often another
// test's, and the lock file named after it (LCK..pts_N) may still be held, or made on purpose,
// by the test that had it. In a mount namespace of its own the test gets a devpts instance
// that numbers its terminals from 0 and empty lock folders, and nobody else sees either. Run
// as root the namespace needs no more; run as anyone else, a user namespace that maps the user
// to itself gives the right to mount, and the program runs as that user, with no capability.
//
// Where the system allows no namespace, the tests take turns instead, through one lock file.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <string>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool writeFile(const char *path, const std::string &text)
{
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, text.data(), text.size()) == ssize_t(text.size());
    return ::close(fd) == 0 && written;
}

bool enterOwnNamespace()
{
    const uid_t uid = geteuid();
    const gid_t gid = getegid();
    if (uid == 0)
        return ::unshare(CLONE_NEWNS) == 0;
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
        return false;
    return writeFile("/proc/self/setgroups", "deny") &&
           writeFile("/proc/self/uid_map",
                     std::to_string(uid) + " " + std::to_string(uid) + " 1") &&
           writeFile("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1");
}

bool isFolder(const char *path)
{
    struct stat info
    {
    };
    return ::stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

bool mountOwnTerminalsAndLocks()
{
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return false;
    if (::mount("devpts", "/dev/pts", "devpts", MS_NOSUID | MS_NOEXEC,
                "newinstance,ptmxmode=0666,mode=0620") != 0)
        return false;
    // /dev/ptmx opens the instance at /dev/pts on current kernels; binding the instance's own
    // ptmx over it also serves older ones.
    if (::mount("/dev/pts/ptmx", "/dev/ptmx", nullptr, MS_BIND, nullptr) != 0)
        return false;
    // The lock folders the serial library and Qt SerialPort look in first; /var/lock is
    // often a link to /run/lock, which the first mount then covers.
    for (const char *folder : {"/run/lock", "/var/lock"}) {
        char resolved[PATH_MAX];
        if (!isFolder(folder) || !::realpath(folder, resolved))
            continue;
        if (std::strcmp(folder, resolved) != 0 && std::strcmp(resolved, "/run/lock") == 0)
            continue;
        if (::mount("tmpfs", resolved, "tmpfs", MS_NOSUID | MS_NODEV, "mode=1777") != 0)
            return false;
    }
    return true;
}

void takeTurns()
{
    const int fd = ::open("/tmp/trelmo-tests-pseudo-terminals.lock", O_RDWR | O_CREAT, 0666);
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0) {
        std::perror("own-terminals: lock file");
        std::exit(125);
    }
    // Held, through the exec, until the test ends.
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 2) {
        std::fputs("usage: own-terminals PROGRAM [ARGUMENTS...]\n", stderr);
        return 125;
    }
    if (!enterOwnNamespace() || !mountOwnTerminalsAndLocks()) {
        std::fprintf(stderr, "own-terminals: no namespace of its own (%s); taking turns\n",
                     std::strerror(errno));
        takeTurns();
    }
    ::execvp(argv[1], argv + 1);
    std::perror(argv[1]);
    return 127;
}
