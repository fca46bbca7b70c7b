// Takes a lock on a file the way dpkg and apt do, with fcntl(2): a lock taken with flock(1) does not
// conflict with theirs on Linux.
//   tav_posix_lock hold FILE          holds it, says "held" once it does, until it is ended
//   tav_posix_lock take FILE SECONDS  takes it within the time (as apt does under DPkg::Lock::Timeout)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

bool lockFile(int fd, bool wait)
{
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    return fcntl(fd, wait ? F_SETLKW : F_SETLK, &lock) == 0;
}

int hold(int fd)
{
    if (!lockFile(fd, true)) {
        std::perror("fcntl");
        return 1;
    }
    std::puts("held");
    std::fflush(stdout);
    for (;;)
        pause();
}

int take(int fd, int seconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!lockFile(fd, false)) {
        if (std::chrono::steady_clock::now() >= deadline)
            return 1;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    const bool holding = argc == 3 && std::strcmp(argv[1], "hold") == 0;
    const bool taking = argc == 4 && std::strcmp(argv[1], "take") == 0;
    if (!holding && !taking) {
        std::fputs("usage: tav_posix_lock hold FILE | take FILE SECONDS\n", stderr);
        return 2;
    }
    const int fd = open(argv[2], O_RDWR | O_CREAT | O_CLOEXEC, 0640);
    if (fd < 0) {
        std::perror(argv[2]);
        return 1;
    }
    const int status = holding ? hold(fd) : take(fd, std::atoi(argv[3]));
    close(fd);
    return status;
}
