#include "rig/platform/emulated/os/news_ring.h"

#include <cerrno>
#include <linux/io_uring.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "rig/platform/emulated/os/descriptors.h"
#include "rig/platform/emulated/os/process.h"

namespace rig::os {

namespace {

// Room for every watched descriptor's completions (20 cached files, one lock instance)
// several times over; a fuller queue ends polls, which are then armed again.
constexpr uint32_t SUBMISSIONS = 8;
constexpr uint32_t COMPLETIONS = 128;
constexpr uint8_t LISTENERS = 2;
// The listener of completions that are nobody's news: removals and the first test.
constexpr uint8_t NOBODY = 0xFF;

enum class State : uint8_t { untried, ready, refused };

struct Ring {
    int fd = -1;
    void* rings = nullptr;
    size_t rings_size = 0;
    io_uring_sqe* sqes = nullptr;
    size_t sqes_size = 0;
    uint32_t* sq_head = nullptr;
    uint32_t* sq_tail = nullptr;
    uint32_t* sq_flags = nullptr;
    uint32_t* sq_array = nullptr;
    uint32_t sq_mask = 0;
    uint32_t sq_entries = 0;
    uint32_t* cq_head = nullptr;
    uint32_t cq_mask = 0;
    const io_uring_cqe* cqes = nullptr;
};

constinit Ring ring;
constinit State state = State::untried;
constinit NewsListener listeners[LISTENERS] = {};
constinit bool copies_heard = false;
// The tail while there is no ring: never moves, so nothing is ever taken.
constinit uint32_t no_ring_tail = 0;

template <class T>
T* at(void* base, uint32_t offset) {
    return reinterpret_cast<T*>(static_cast<char*>(base) + offset);
}

uint64_t user_data_of(int fd, uint8_t listener, uint32_t token) {
    return (uint64_t{static_cast<uint32_t>(fd)} << 32) | (uint64_t{listener} << 24) | (token & NEWS_TOKEN_MASK);
}

int enter(uint32_t submit, uint32_t wait, uint32_t flags) {
    long done = -1;
    do {
        done = syscall(SYS_io_uring_enter, ring.fd, submit, wait, flags, nullptr, 0);
    } while (done < 0 && errno == EINTR);
    return static_cast<int>(done);
}

// One submission, entered at once (and, with `wait`, its completion waited for). A refused
// entry is taken back, so that the host never sees it later.
bool submit(const io_uring_sqe& sqe, uint32_t wait = 0) {
    const uint32_t tail = *ring.sq_tail;
    if (tail - __atomic_load_n(ring.sq_head, __ATOMIC_ACQUIRE) >= ring.sq_entries) return false;
    const uint32_t index = tail & ring.sq_mask;
    ring.sqes[index] = sqe;
    ring.sq_array[index] = index;
    __atomic_store_n(ring.sq_tail, tail + 1, __ATOMIC_RELEASE);
    if (enter(1, wait, wait > 0 ? IORING_ENTER_GETEVENTS : 0) >= 1) return true;
    __atomic_store_n(ring.sq_tail, tail, __ATOMIC_RELEASE);
    return false;
}

io_uring_sqe poll_of(int fd, uint64_t user_data) {
    io_uring_sqe sqe{};
    sqe.opcode = IORING_OP_POLL_ADD;
    sqe.fd = fd;
    sqe.poll32_events = POLLIN;
    sqe.len = IORING_POLL_ADD_MULTI;
    sqe.user_data = user_data;
    return sqe;
}

void remove_poll(uint64_t user_data) {
    io_uring_sqe sqe{};
    sqe.opcode = IORING_OP_POLL_REMOVE;
    sqe.fd = -1;
    sqe.addr = user_data;
    sqe.user_data = user_data_of(-1, NOBODY, 0);
    submit(sqe);
}

void unmap_ring() {
    if (ring.sqes != nullptr) munmap(ring.sqes, ring.sqes_size);
    if (ring.rings != nullptr) munmap(ring.rings, ring.rings_size);
    if (ring.fd >= 0) close(ring.fd);
    ring = Ring{};
    news_tail = NewsTail{&no_ring_tail, 0};
}

bool map_ring(const io_uring_params& params) {
    const size_t sq_size = params.sq_off.array + params.sq_entries * sizeof(uint32_t);
    const size_t cq_size = params.cq_off.cqes + params.cq_entries * sizeof(io_uring_cqe);
    ring.rings_size = sq_size > cq_size ? sq_size : cq_size;
    void* rings = mmap(nullptr, ring.rings_size, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, ring.fd,
                       IORING_OFF_SQ_RING);
    if (rings == MAP_FAILED) return false;
    ring.rings = rings;
    ring.sqes_size = params.sq_entries * sizeof(io_uring_sqe);
    void* sqes = mmap(nullptr, ring.sqes_size, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, ring.fd,
                      IORING_OFF_SQES);
    if (sqes == MAP_FAILED) return false;
    ring.sqes = static_cast<io_uring_sqe*>(sqes);
    ring.sq_head = at<uint32_t>(rings, params.sq_off.head);
    ring.sq_tail = at<uint32_t>(rings, params.sq_off.tail);
    ring.sq_flags = at<uint32_t>(rings, params.sq_off.flags);
    ring.sq_array = at<uint32_t>(rings, params.sq_off.array);
    ring.sq_mask = *at<uint32_t>(rings, params.sq_off.ring_mask);
    ring.sq_entries = params.sq_entries;
    ring.cq_head = at<uint32_t>(rings, params.cq_off.head);
    ring.cq_mask = *at<uint32_t>(rings, params.cq_off.ring_mask);
    ring.cqes = at<const io_uring_cqe>(rings, params.cq_off.cqes);
    news_tail = NewsTail{at<const uint32_t>(rings, params.cq_off.tail), *ring.cq_head};
    return true;
}

// A kernel may take the ring and the poll yet not keep a poll armed after its first
// completion (multishot came later than io_uring itself): a readable eventfd must answer
// with a completion that says more will come.
bool multishot_polls() {
    const int fd = eventfd(1, EFD_CLOEXEC | EFD_NONBLOCK);
    if (fd < 0) return false;
    const uint64_t test = user_data_of(fd, NOBODY, 0);
    const bool armed = submit(poll_of(fd, test), 1);
    const uint32_t head = news_tail.head;
    const bool more = armed && __atomic_load_n(news_tail.tail, __ATOMIC_ACQUIRE) != head &&
                      ring.cqes[head & ring.cq_mask].res > 0 &&
                      (ring.cqes[head & ring.cq_mask].flags & IORING_CQE_F_MORE) != 0;
    if (more) remove_poll(test);
    close(fd);
    take_news_now();  // the test's completions, nobody's
    return more;
}

// A forked copy shares the ring, whose completions the parent takes: it makes its own.
void start_afresh_in_copy() {
    unmap_ring();
    if (state == State::ready) state = State::untried;
}

bool set_up() {
    if (!copies_heard) copies_heard = call_in_forked_copies(start_afresh_in_copy);
    if (!copies_heard) return false;
    io_uring_params params{};
    params.flags = IORING_SETUP_CQSIZE;
    params.cq_entries = COMPLETIONS;
    ring.fd = above_standard(static_cast<int>(syscall(SYS_io_uring_setup, SUBMISSIONS, &params)));
    if (ring.fd < 0) return false;
    // One mapping holds both queues (map_ring), which the host says by SINGLE_MMAP.
    constexpr uint32_t NEEDED = IORING_FEAT_NODROP | IORING_FEAT_SINGLE_MMAP;
    return (params.features & NEEDED) == NEEDED && map_ring(params) && multishot_polls();
}

// A poll that ended is armed again while its watcher still has it.
void hear(const io_uring_cqe& completion) {
    const auto listener = static_cast<uint8_t>(completion.user_data >> 24);
    const auto token = static_cast<uint32_t>(completion.user_data) & NEWS_TOKEN_MASK;
    if (listener >= LISTENERS || listeners[listener] == nullptr || !listeners[listener](token, false)) return;
    if ((completion.flags & IORING_CQE_F_MORE) != 0) return;
    const auto fd = static_cast<int>(completion.user_data >> 32);
    if (!submit(poll_of(fd, completion.user_data))) listeners[listener](token, true);
}

}  // namespace

constinit NewsTail news_tail{&no_ring_tail, 0};

bool news_ring_ready() {
    if (state == State::untried) {
        state = set_up() ? State::ready : State::refused;
        if (state == State::refused) unmap_ring();
    }
    return state == State::ready;
}

bool listen_for_news(int fd, uint8_t listener, uint32_t token) {
    return news_ring_ready() && submit(poll_of(fd, user_data_of(fd, listener, token)));
}

void stop_news(int fd, uint8_t listener, uint32_t token) {
    if (state == State::ready) remove_poll(user_data_of(fd, listener, token));
}

void set_news_listener(uint8_t listener, NewsListener hear) { listeners[listener] = hear; }

void refuse_news_ring() {
    unmap_ring();
    state = State::refused;
}

// Each completion is taken off the queue before its watcher hears of it, so that a poll
// armed again has room for its own. Completions the host held back when the queue was full
// are asked for once it is empty.
void take_news_now() {
    for (;;) {
        while (__atomic_load_n(news_tail.tail, __ATOMIC_ACQUIRE) != news_tail.head) {
            const io_uring_cqe completion = ring.cqes[news_tail.head & ring.cq_mask];
            ++news_tail.head;
            __atomic_store_n(ring.cq_head, news_tail.head, __ATOMIC_RELEASE);
            hear(completion);
        }
        const bool held_back = ring.sq_flags != nullptr &&
                               (__atomic_load_n(ring.sq_flags, __ATOMIC_ACQUIRE) & IORING_SQ_CQ_OVERFLOW) != 0;
        if (!held_back) return;
        if (enter(0, 0, IORING_ENTER_GETEVENTS) < 0 && errno != EBUSY) return;
        if (__atomic_load_n(news_tail.tail, __ATOMIC_ACQUIRE) == news_tail.head) return;
    }
}

}  // namespace rig::os
