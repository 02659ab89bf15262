#include "platform/emulated/dos/sharing.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/emulated/linux/descriptors.h"
#include "platform/emulated/dos/file_cache.h"
#include "platform/emulated/dos/dos.h"

namespace rig::emulated::dos {

namespace {

constexpr const char* ANNOUNCEMENTS = "/dev/shm/rig-dos-region-locks";

// Without the shared word every read and write asks the host.
std::atomic<uint32_t> always_ask{1};
std::atomic<uint32_t>* holders = &always_ask;

int announcement_fd = -1;
pid_t opened_by = 0;     // a forked copy shares the description: its own is opened anew
pid_t announced_by = 0;  // the process that holds the announcement; 0: none

bool host_range(int fd, short type, int command, off_t start, off_t length, struct flock& host) {
    host = {};
    host.l_type = type;
    host.l_whence = SEEK_SET;
    host.l_start = start;
    host.l_len = length;
    return fcntl(fd, command, &host) == 0;
}

// Another open file description holds a lock on the bytes.
bool held_by_another(int fd, off_t start, off_t length) {
    struct flock host {};
    return host_range(fd, F_WRLCK, F_OFD_GETLK, start, length, host) && host.l_type != F_UNLCK;
}

int open_announcements();

// This process's own description of the word's file, never one a fork shares with a parent.
bool own_announcements(pid_t self) {
    if (opened_by != self) {
        if (announcement_fd >= 0) close(announcement_fd);
        announcement_fd = open_announcements();
        opened_by = self;
        announced_by = 0;  // a parent's announcement is not this process's
    }
    return announcement_fd >= 0;
}

// The word counts a process that died holding locks; when no process holds the file's read
// lock, nobody holds region locks, and the word goes back to 0 unless someone changed it.
void set_right() {
    const pid_t self = getpid();
    if (!own_announcements(self) || announced_by == self) return;
    uint32_t seen = holders->load();
    if (seen != 0 && !held_by_another(announcement_fd, 0, 1)) holders->compare_exchange_strong(seen, 0);
}

int open_announcements() {
    const int fd = above_standard(open(ANNOUNCEMENTS, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666));
    if (fd < 0) return -1;
    fchmod(fd, 0666);  // for every user's programs; refused unless this user made it
    struct stat status {};
    if (fstat(fd, &status) != 0 || (status.st_size < 4096 && ftruncate(fd, 4096) != 0)) {
        close(fd);
        return -1;
    }
    return fd;
}

// The word is found or made the first time a file's read, write or lock asks for it.
bool word_sought = false;

void find_word() {
    word_sought = true;
    announcement_fd = open_announcements();
    opened_by = getpid();
    if (announcement_fd < 0) return;
    void* word = mmap(nullptr, sizeof(std::atomic<uint32_t>), PROT_READ | PROT_WRITE, MAP_SHARED, announcement_fd, 0);
    if (word == MAP_FAILED) return;
    holders = static_cast<std::atomic<uint32_t>*>(word);
}

std::atomic<uint32_t>& holders_word() {
    if (!word_sought) find_word();
    return *holders;
}

}  // namespace

void reset_sharing() {
    if (holders == &always_ask) word_sought = false;  // else mapped by an earlier boot
}

void announce_locks(bool holding) {
    if (&holders_word() == &always_ask) return;
    const pid_t self = getpid();
    if (!own_announcements(self) || holding == (announced_by == self)) return;
    struct flock host {};
    if (holding) {
        host_range(announcement_fd, F_RDLCK, F_OFD_SETLK, 0, 1, host);
        holders->fetch_add(1);
        announced_by = self;
    } else {
        holders->fetch_sub(1);
        host_range(announcement_fd, F_UNLCK, F_OFD_SETLK, 0, 1, host);
        announced_by = 0;
    }
}

namespace {

// Someone holds region locks: the host is asked.
uint16_t ask_the_host(const OpenFile& file, uint16_t count) {
    uint32_t cached = 0;
    const off_t at = file.cache != nullptr && cached_position(*file.cache, cached) ? off_t{cached} : lseek(file.fd, 0, SEEK_CUR);
    if (at >= 0 && held_by_another(file.fd, at, count)) return LOCK_VIOLATION;
    set_right();
    return 0;
}

}  // namespace

bool region_locks_maybe_held() { return !word_sought || holders->load() != 0; }

uint16_t region_check(const OpenFile& file, uint16_t count) {
    if (file.kind != HostKind::file || count == 0 || holders_word().load() == 0) return 0;
    return ask_the_host(file, count);
}

}  // namespace rig::emulated::dos
