// The emulated DOS's file handles: paths confined to drive C:, the handle table, and the
// DOS error codes each failure gets. ctest runs these (and every other hosted test) once
// with openat2 confining the paths and once with the walk that stands in for it.
#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "build_programs.h"
#include "case_names.h"
#include "rig/dos/error_number.h"
#include "rig/dos/handles.h"
#include "rig/dos/register_block.h"
#include "emulated_calls.h"
#include "host_features.h"
#include "machine.h"
#include "rig/platform/emulated/os/confinement.h"
#include "refused_call.h"
#include "test_program.h"

namespace rig::test {
namespace {

namespace fs = std::filesystem;

std::string contents(const std::string& host_path) {
    std::ifstream in(host_path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void put(const std::string& host_path, const std::string& bytes) {
    std::ofstream(host_path, std::ios::binary) << bytes;
}

// Drive C: with a file, a folder, a read-only file and links inside and out; beside it, a
// folder the links point into that no DOS path may reach.
class DriveTest : public testing::Test {
protected:
    DriveTest() {
        char pattern[] = "/tmp/rig-outside-XXXXXX";
        outside_ = mkdtemp(pattern);
        secret_ = outside_ + "/secret";
        put(secret_, "secret");
        put(machine_.host_path("readme.txt"), "hello");
        fs::create_directory(machine_.host_path("DIR"));
        put(machine_.host_path("DIR/INNER.TXT"), "inner");
        put(machine_.host_path("RO.TXT"), "read only");
        chmod(machine_.host_path("RO.TXT").c_str(), 0444);
        fs::create_symlink(secret_, machine_.host_path("OUT"));
        fs::create_directory_symlink(outside_, machine_.host_path("OUTDIR"));
        fs::create_symlink("../" + fs::path(outside_).filename().string() + "/secret", machine_.host_path("UPLINK"));
        fs::create_symlink("DIR/INNER.TXT", machine_.host_path("INSIDE"));
        fs::create_directory_symlink("DIR", machine_.host_path("INDIR"));
        fs::create_symlink("INSIDE", machine_.host_path("CHAIN"));
        fs::create_symlink("../readme.txt", machine_.host_path("DIR/UP"));
        fs::create_directory_symlink("..", machine_.host_path("DIR/TOP"));
        fs::create_directory_symlink("../..", machine_.host_path("DIR/ABOVE"));
        fs::create_symlink("../OUTDIR/secret", machine_.host_path("DIR/VIAOUT"));
        fs::create_symlink("LOOP", machine_.host_path("LOOP"));
        fs::create_directory_symlink(".", machine_.host_path("T"));
    }
    ~DriveTest() override { fs::remove_all(outside_); }

    TestMachine machine_;
    std::string outside_;
    std::string secret_;
};

enum class Call { open, create, remove };

struct PathCase {
    const char* name;
    Call call;
    const char* path;
    uint16_t mode;  // AL for open, CX (attributes) for create
    uint16_t code;  // 0: succeeds
};

constexpr PathCase path_cases[] = {
    {"a file in the root", Call::open, "readme.txt", 0, 0},
    {"drive letter and backslashes", Call::open, "C:\\DIR\\INNER.TXT", 2, 0},
    {"forward slashes from the root", Call::open, "/DIR/INNER.TXT", 0, 0},
    {"names match whatever their case", Call::open, "README.TXT", 0, 0},
    {"folder names too", Call::open, "dir\\inner.txt", 1, 0},
    {"dot and dot-dot that stay inside", Call::open, "DIR\\.\\..\\readme.txt", 0, 0},
    {"a link inside the root", Call::open, "INSIDE", 0, 0},
    {"a folder link inside the root", Call::open, "INDIR\\INNER.TXT", 2, 0},
    {"a link to a link", Call::open, "CHAIN", 0, 0},
    {"a link that climbs and stays inside", Call::open, "DIR\\UP", 0, 0},
    {"a folder link to the root", Call::open, "DIR\\TOP\\DIR\\INNER.TXT", 0, 0},
    {"sharing bits are taken", Call::open, "readme.txt", 0x40, 0},
    {"the NUL device", Call::open, "NUL", 1, 0},
    {"NUL in any folder, with any extension", Call::open, "DIR\\nul.txt", 2, 0},
    {"a read-only file for reading", Call::open, "RO.TXT", 0, 0},
    {"missing file", Call::open, "NOFILE.TXT", 0, 2},
    {"missing folder", Call::open, "NODIR\\FILE.TXT", 0, 3},
    {"a file taken as a folder", Call::open, "readme.txt\\X", 0, 3},
    {"dot-dot above the root", Call::open, "..\\readme.txt", 0, 3},
    {"dot-dot above the root further on", Call::open, "C:\\DIR\\..\\..\\readme.txt", 0, 3},
    {"an absolute host path stays on drive C:", Call::open, "/etc/passwd", 0, 3},
    {"an absolute link out", Call::open, "OUT", 0, 5},
    {"a folder link out", Call::open, "OUTDIR\\secret", 2, 5},
    {"a relative link out", Call::open, "UPLINK", 0, 5},
    {"a folder link above the root", Call::open, "DIR\\ABOVE\\secret", 0, 5},
    {"a link inside through a link out", Call::open, "DIR\\VIAOUT", 0, 5},
    {"a link to itself", Call::open, "LOOP", 0, 3},
    {"another drive", Call::open, "D:\\readme.txt", 0, 3},
    {"a folder is no file", Call::open, "DIR", 0, 5},
    {"wildcards", Call::open, "*.TXT", 0, 2},
    {"an empty path", Call::open, "", 0, 2},
    {"a path ending in a separator", Call::open, "DIR\\", 0, 3},
    {"a drive and a name: its current folder, the root", Call::open, "C:readme.txt", 0, 0},
    {"a drive and a folder in its current folder", Call::open, "c:DIR\\INNER.TXT", 2, 0},
    {"a drive and dot-dot above its current folder", Call::open, "C:..\\readme.txt", 0, 3},
    {"the root has no entry to open", Call::open, "C:\\", 0, 3},
    {"a drive alone is its current folder, the root", Call::open, "C:", 0, 3},
    {"dot after a drive is the root", Call::open, "C:.", 0, 3},
    {"dot-dot back to the root", Call::open, "DIR\\..", 0, 3},
    {"a folder named with a final dot", Call::open, "C:\\DIR\\.", 0, 5},
    {"another drive alone", Call::open, "D:", 0, 3},
    {"a read-only file for writing", Call::open, "RO.TXT", 1, 5},
    {"a read-only file for both", Call::open, "RO.TXT", 2, 5},
    {"access mode 3", Call::open, "readme.txt", 3, 12},
    {"access mode 7", Call::open, "readme.txt", 7, 12},
    {"create a new file", Call::create, "NEW.TXT", 0, 0},
    {"create with the read-only attribute", Call::create, "NEWRO.TXT", 1, 0},
    {"create in a missing folder", Call::create, "NODIR\\NEW.TXT", 0, 3},
    {"create above the root", Call::create, "..\\NEW.TXT", 0, 3},
    {"create over a read-only file", Call::create, "RO.TXT", 0, 5},
    {"create a folder", Call::create, "NEWDIR", 0x10, 5},
    {"create a volume label", Call::create, "LABEL", 0x08, 5},
    {"create through an absolute link out", Call::create, "OUT", 0, 5},
    {"create through a folder link out", Call::create, "OUTDIR\\secret", 0, 5},
    {"create through a relative link out", Call::create, "UPLINK", 0, 5},
    {"create the root", Call::create, "C:\\", 0, 3},
    {"create a drive alone", Call::create, "C:", 0, 3},
    {"delete a file", Call::remove, "DIR\\INNER.TXT", 0, 0},
    {"delete a link out: the link alone goes", Call::remove, "OUT", 0, 0},
    {"delete a missing file", Call::remove, "NOFILE.TXT", 0, 2},
    {"delete in a missing folder", Call::remove, "NODIR\\FILE.TXT", 0, 3},
    {"delete a read-only file", Call::remove, "RO.TXT", 0, 5},
    {"delete a folder", Call::remove, "DIR", 0, 5},
    {"delete the NUL device", Call::remove, "NUL", 0, 5},
    {"delete above the root", Call::remove, "..\\readme.txt", 0, 3},
    {"delete through a folder link out", Call::remove, "OUTDIR\\secret", 0, 5},
    {"delete the root", Call::remove, "C:\\", 0, 3},
    {"delete a drive alone", Call::remove, "C:", 0, 3},
    {"delete dot after a drive", Call::remove, "C:.", 0, 3},
};

class PathTest : public DriveTest, public testing::WithParamInterface<PathCase> {};

// Makes the call and checks DOS's answer (0: success), and that the file outside is untouched.
void expect_answer(Call call, const std::string& path, uint16_t mode, uint16_t code, const std::string& secret) {
    Reply reply{};
    switch (call) {
        case Call::open: reply = dos_open(path, static_cast<uint8_t>(mode)); break;
        case Call::create: reply = dos_create(path, mode); break;
        case Call::remove: reply = dos_delete(path); break;
    }
    if (code == 0) {
        EXPECT_FALSE(reply.carry) << "DOS error " << reply.ax();
        if (call != Call::remove) {
            EXPECT_FALSE(dos_close(reply.ax()).carry);
        }
    } else {
        EXPECT_TRUE(reply.carry);
        EXPECT_EQ(reply.ax(), code);
    }
    EXPECT_EQ(contents(secret), "secret") << "a file outside drive C: was reached";
    EXPECT_TRUE(fs::exists(secret));
}

TEST_P(PathTest, AnswersAsDos) {
    const PathCase& c = GetParam();
    expect_answer(c.call, c.path, c.mode, c.code, secret_);
}

INSTANTIATE_TEST_SUITE_P(Paths, PathTest, testing::ValuesIn(path_cases), RowName{});

// A DOS path is at most 127 characters before its NUL: one more and DOS answers path not
// found, for a path that would name the file were it shorter. The paths are ".\" over and
// over before the name, with "\" in front when the length is odd.
struct LengthCase {
    const char* name;
    Call call;
    const char* file;  // in the root
    size_t length;     // before the NUL
    uint16_t code;
};

constexpr LengthCase length_cases[] = {
    {"open 127 characters", Call::open, "readme.txt", 127, 0},
    {"open 128 characters", Call::open, "readme.txt", 128, 3},
    {"create 127 characters", Call::create, "NEW.TXT", 127, 0},
    {"create 128 characters", Call::create, "NEW.TXT", 128, 3},
    {"delete 127 characters", Call::remove, "readme.txt", 127, 0},
    {"delete 128 characters", Call::remove, "readme.txt", 128, 3},
};

class PathLengthTest : public DriveTest, public testing::WithParamInterface<LengthCase> {};

TEST_P(PathLengthTest, AnswersAsDos) {
    const LengthCase& c = GetParam();
    const size_t name = std::strlen(c.file);
    std::string path = (c.length - name) % 2 != 0 ? "\\" : "";
    while (path.size() + name < c.length) path += ".\\";
    path += c.file;
    ASSERT_EQ(path.size(), c.length);
    expect_answer(c.call, path, 0, c.code, secret_);
    const bool there = c.call == Call::open || (c.call == Call::create) == (c.code == 0);
    EXPECT_EQ(fs::exists(machine_.host_path(c.file)), there);
}

INSTANTIATE_TEST_SUITE_P(Paths, PathLengthTest, testing::ValuesIn(length_cases), RowName{});

// Paths through many links: each link counts once, however DOS spells its name ("T." is "T"),
// and forty pass, as many as the kernel follows. openat2 counts again the links of a lookup it
// restarts, as it does for ".." at the root, so there a path through twenty links that then
// climbs above the root is still one that climbs out, not one through too many links.
struct LinkCase {
    const char* name;
    const char* link;  // a link to the root, as the path spells it
    int times;         // how often the path goes through it
    const char* rest;  // and then
    Call call;
    uint16_t code;  // 0: succeeds
};

constexpr LinkCase link_cases[] = {
    {"39 links spelt T. to a file", "T.", 39, "readme.txt", Call::open, 0},
    {"40 links to a file", "T", 40, "readme.txt", Call::open, 0},
    {"41 links are too many", "T", 41, "readme.txt", Call::open, 3},
    {"20 links spelt T. then one above the root", "T.", 20, "DIR\\ABOVE\\secret", Call::open, 5},
    {"20 links spelt t. in another case", "t.", 20, "DIR\\ABOVE\\secret", Call::open, 5},
    {"39 links then one above the root", "T", 39, "DIR\\ABOVE\\secret", Call::open, 5},
    {"40 links then one above the root are too many", "T", 40, "DIR\\ABOVE\\secret", Call::open, 3},
    {"create through 20 links and one above the root", "T.", 20, "DIR\\ABOVE\\NEW.TXT", Call::create, 5},
    {"delete through 20 links and one above the root", "T.", 20, "DIR\\ABOVE\\secret", Call::remove, 5},
};

class LinkTest : public DriveTest, public testing::WithParamInterface<LinkCase> {};

TEST_P(LinkTest, CountsEachLinkOnce) {
    const LinkCase& c = GetParam();
    std::string path;
    for (int i = 0; i < c.times; ++i) path += std::string(c.link) + "\\";
    path += c.rest;
    ASSERT_LT(path.size(), 128u) << "longer than a DOS path";
    expect_answer(c.call, path, 0, c.code, secret_);
}

INSTANTIATE_TEST_SUITE_P(Links, LinkTest, testing::ValuesIn(link_cases), RowName{});

// The walk puts a link's text in front of the rest of the path, in a buffer of PATH_MAX:
// text and rest that fill it leave no room for the NUL and fail with ENAMETOOLONG, one byte
// less is followed. The link's text is "./" over and over before where it leads.
struct LongLinkCase {
    const char* name;
    const char* leads_to;  // from the root
    const char* rest;      // of the path after the link's name
    size_t filled;         // by the link's text and the rest
    int error;             // 0: opened
};

constexpr LongLinkCase long_link_cases[] = {
    {"a folder link and the rest filling PATH_MAX", "DIR", "/INNER.TXT", PATH_MAX, ENAMETOOLONG},
    {"a folder link and the rest one byte short", "DIR", "/INNER.TXT", PATH_MAX - 1, 0},
    {"the last name a link one byte short", "readme.txt", "", PATH_MAX - 1, 0},
};

class LongLinkTest : public DriveTest, public testing::WithParamInterface<LongLinkCase> {};

TEST_P(LongLinkTest, WalkKeepsToItsBuffer) {
    const LongLinkCase& c = GetParam();
    const size_t text = c.filled - std::strlen(c.rest);
    std::string target = (text - std::strlen(c.leads_to)) % 2 != 0 ? "/" : "";
    while (target.size() + std::strlen(c.leads_to) < text) target.insert(0, "./");
    target += c.leads_to;
    ASSERT_EQ(target.size(), text);
    ASSERT_EQ(symlink(target.c_str(), machine_.host_path("LONG").c_str()), 0) << "a link of " << text;
    const std::string root = machine_.drive_root();
    const std::string path = std::string("LONG") + c.rest;
    EXPECT_EXIT(
        {
            os::set_confinement(os::Confinement::walk);
            os::confine_below(root.c_str());
            errno = 0;
            const int fd = os::open_below_root(path.c_str(), O_RDONLY, 0);
            exit_child(fd >= 0 ? 0 : errno);
        },
        testing::ExitedWithCode(c.error), "");
}

INSTANTIATE_TEST_SUITE_P(Links, LongLinkTest, testing::ValuesIn(long_link_cases), RowName{});

// Where a seccomp filter or an older kernel refuses openat2, paths are walked instead, and
// stay confined with the same DOS error codes. The filter lives in a child of its own (none
// where the host itself refuses openat2 so).
struct Refusal {
    const char* name;
    int error;
};

class RefusedOpenat2Test : public DriveTest, public testing::WithParamInterface<Refusal> {};

TEST_P(RefusedOpenat2Test, PathsStayConfined) {
    const std::string root = machine_.drive_root();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int error = GetParam().error;
        if (!host_answers_with(SYS_openat2, error) && refuse(SYS_openat2, error) != 0) exit_child(77);
        const long probe = syscall(SYS_openat2, AT_FDCWD, ".", nullptr, 0);
        if (probe >= 0 || errno != GetParam().error) exit_child(78);
        os::set_confinement(os::Confinement::automatic);
        os::confine_below(root.c_str());
        struct Expect {
            const char* path;
            uint16_t code;
        };
        const Expect expected[] = {
            {"C:\\DIR\\INNER.TXT", 0}, {"dir\\inner.txt", 0}, {"INDIR\\INNER.TXT", 0},
            {"..\\readme.txt", 3},      {"OUT", 5},            {"UPLINK", 5},
            {"OUTDIR\\secret", 5},      {"NODIR\\X", 3},       {"NOFILE.TXT", 2},
        };
        int row = 1;
        for (const Expect& e : expected) {
            const Reply reply = dos_open(e.path, 0);
            if (reply.carry != (e.code != 0) || (e.code != 0 && reply.ax() != e.code)) exit_child(row);
            if (!reply.carry) dos_close(reply.ax());
            ++row;
        }
        exit_child(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77 && !host_filters_calls()) GTEST_SKIP() << "no seccomp filter can be installed here";
    EXPECT_NE(WEXITSTATUS(status), 78) << "the filter did not refuse openat2";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "row " << WEXITSTATUS(status) << " of the paths answered otherwise";
    EXPECT_EQ(contents(secret_), "secret");
}

constexpr Refusal refusals[] = {{"seccomp_EPERM", EPERM}, {"kernel_without_it_ENOSYS", ENOSYS}};

INSTANTIATE_TEST_SUITE_P(Refusals, RefusedOpenat2Test, testing::ValuesIn(refusals), RowName{});

// EAGAIN (a rename raced with the resolution) and EINTR are openat2's answers of a moment:
// openat2 is asked again, and neither the path nor the next one is left to the walk. Where
// every try is answered EAGAIN the walk answers that path, and the next is openat2's again.
// A listener of the test's own answers openat2 in a child: the first `errors` calls with the
// error, the others made by the kernel, and counts them.
struct TransientCase {
    const char* name;
    int error;
    int errors;     // -1: every call
    bool to_probe;  // to the first call, which finds out whether the host has openat2
};

constexpr TransientCase transient_cases[] = {
    {"EAGAIN", EAGAIN, 3, false},
    {"EINTR", EINTR, 3, false},
    {"EAGAIN_when_first_asked", EAGAIN, 3, true},
    {"EINTR_when_first_asked", EINTR, 3, true},
    {"EAGAIN_to_every_try", EAGAIN, -1, false},
    {"EAGAIN_to_every_try_when_first_asked", EAGAIN, -1, true},
};

std::atomic<int> errors_left{0};
std::atomic<int> openat2_calls{0};

void answer_openat2(int listener, int error) {
    seccomp_notif call{};
    while (next_call(listener, call)) {
        ++openat2_calls;
        const int left = errors_left;
        if (left > 0) errors_left = left - 1;
        if (!answer_call(listener, call, left != 0 ? error : 0)) exit_child(77);
    }
}

// The number of calls openat2 got while DOS opened the file, or -1 when the open failed.
int calls_to_open(const char* path) {
    openat2_calls = 0;
    const Reply reply = dos_open(path, 0);
    if (reply.carry) return -1;
    dos_close(reply.ax());
    return openat2_calls;
}

class TransientOpenat2Test : public DriveTest, public testing::WithParamInterface<TransientCase> {};

TEST_P(TransientOpenat2Test, AsksAgain) {
    const TransientCase& c = GetParam();
    const std::string root = machine_.drive_root();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int listener = listen_to(SYS_openat2);
        if (listener < 0) exit_child(77);
        std::thread(answer_openat2, listener, c.error).detach();
        os::set_confinement(os::Confinement::automatic);
        os::confine_below(root.c_str());
        // The calls that meet the errors and one more, `others` calls that follow besides; or,
        // where every call meets the error, more than those.
        const auto asked_again = [&c](int calls, int others) {
            return c.errors < 0 ? calls > 1 + others : calls == c.errors + 1 + others;
        };
        errors_left = c.to_probe ? c.errors : 0;
        const int first = calls_to_open("C:\\DIR\\INNER.TXT");  // the probe's calls, then the open's
        if (first < 0) exit_child(10);
        if (c.to_probe ? !asked_again(first, 1) : first != 2) exit_child(11);
        if (!c.to_probe) {
            errors_left = c.errors;
            const int then = calls_to_open("readme.txt");
            if (then < 0) exit_child(12);
            if (!asked_again(then, 0)) exit_child(13);
        }
        errors_left = 0;
        if (calls_to_open("readme.txt") != 1) exit_child(14);  // the next path: openat2's
        exit_child(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    if (WEXITSTATUS(status) == 77 && !host_listens_to_calls()) GTEST_SKIP() << "no seccomp listener can answer openat2 here";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "step " << WEXITSTATUS(status);
}

INSTANTIATE_TEST_SUITE_P(Refusals, TransientOpenat2Test, testing::ValuesIn(transient_cases), RowName{});

TEST_F(DriveTest, CreateCutsAnExistingFileAndMatchesItsCase) {
    const Reply created = dos_create("README.TXT");
    ASSERT_FALSE(created.carry);
    dos_close(created.ax());
    EXPECT_EQ(contents(machine_.host_path("readme.txt")), "");
    EXPECT_FALSE(fs::exists(machine_.host_path("README.TXT")));
}

TEST_F(DriveTest, ReadOnlyAttributeStillGivesAWritableHandle) {
    const Reply created = dos_create("NEWRO.TXT", 0x01);
    ASSERT_FALSE(created.carry);
    EXPECT_EQ(dos_write_bytes(created.ax(), "data").ax(), 4);
    dos_close(created.ax());
    EXPECT_EQ(contents(machine_.host_path("NEWRO.TXT")), "data");
    const Reply again = dos_open("NEWRO.TXT", 2);
    EXPECT_TRUE(again.carry);
    EXPECT_EQ(again.ax(), 5);
}

TEST_F(DriveTest, DeleteFindsTheFileWhateverItsCase) {
    EXPECT_FALSE(dos_delete("C:\\README.TXT").carry);
    EXPECT_FALSE(fs::exists(machine_.host_path("readme.txt")));
}

// "C:NAME" names NAME in the current folder of drive C:, its root.
TEST_F(DriveTest, DriveWithoutSeparatorStartsFromItsCurrentFolder) {
    const Reply created = dos_create("C:NEW.TXT");
    ASSERT_FALSE(created.carry);
    dos_write_bytes(created.ax(), "new");
    dos_close(created.ax());
    EXPECT_EQ(contents(machine_.host_path("NEW.TXT")), "new");
    const Reply opened = dos_open("c:new.txt", 0);
    ASSERT_FALSE(opened.carry);
    std::string bytes;
    dos_read_bytes(opened.ax(), 8, bytes);
    dos_close(opened.ax());
    EXPECT_EQ(bytes, "new");
    EXPECT_FALSE(dos_delete("C:DIR\\INNER.TXT").carry);
    EXPECT_FALSE(fs::exists(machine_.host_path("DIR/INNER.TXT")));
}

TEST_F(DriveTest, DirectionOfAccessIsKept) {
    const Reply reading = dos_open("readme.txt", 0);
    const Reply writing = dos_open("DIR\\INNER.TXT", 1);
    ASSERT_FALSE(reading.carry);
    ASSERT_FALSE(writing.carry);
    const Reply write = dos_write_bytes(reading.ax(), "x");
    EXPECT_TRUE(write.carry);
    EXPECT_EQ(write.ax(), 5);
    std::string bytes;
    const Reply read = dos_read_bytes(writing.ax(), 4, bytes);
    EXPECT_TRUE(read.carry);
    EXPECT_EQ(read.ax(), 5);
    EXPECT_EQ(contents(machine_.host_path("readme.txt")), "hello");
}

// ---- DOS names ---------------------------------------------------------------------------

// DOS cuts a name to eight characters and an extension to three, and refuses a second dot.
TEST_F(DriveTest, LongNamesAreCutToEightDotThree) {
    const Reply created = dos_create("LONGFILENAME.TEXT");
    ASSERT_FALSE(created.carry);
    dos_close(created.ax());
    EXPECT_TRUE(fs::exists(machine_.host_path("LONGFILE.TEX")));
    EXPECT_FALSE(fs::exists(machine_.host_path("LONGFILENAME.TEXT")));
    const Reply again = dos_open("longfile.tex", 0);
    EXPECT_FALSE(again.carry) << "found by its DOS name";
    dos_close(again.ax());
    const Reply inner = dos_open("DIR\\INNER.TXTX", 0);
    EXPECT_FALSE(inner.carry) << "an extension of four names the file of three";
    dos_close(inner.ax());
    for (const char* refused : {"A.B.C", "DIR.X.Y\\INNER.TXT", ".HIDDEN"}) {
        const Reply reply = dos_create(refused);
        EXPECT_TRUE(reply.carry) << refused;
    }
    EXPECT_FALSE(fs::exists(machine_.host_path("A.B.C")));
    EXPECT_FALSE(fs::exists(machine_.host_path(".HIDDEN")));
}

// Device names in any folder and with any extension open devices, never host files. Absent
// ones (no printer, no serial line, no clock driver) read as the end and refuse writes.
struct DeviceCase {
    const char* path;
    const char* host_name;  // what must not appear on drive C:
    bool takes_writes;
};

constexpr DeviceCase device_cases[] = {
    {"NUL", "NUL", true},           {"DIR\\nul.txt", "DIR/nul.txt", true}, {"PRN", "PRN", false},
    {"AUX.DAT", "AUX.DAT", false},  {"COM1", "COM1", false},               {"com4", "com4", false},
    {"LPT1", "LPT1", false},        {"C:\\DIR\\LPT3.X", "DIR/LPT3.X", false}, {"CLOCK$", "CLOCK$", false},
};

class DeviceName : public DriveTest, public testing::WithParamInterface<DeviceCase> {};

TEST_P(DeviceName, IsADevice) {
    const DeviceCase& c = GetParam();
    const Reply created = dos_create(c.path);
    ASSERT_FALSE(created.carry) << "DOS error " << created.ax();
    const uint16_t device = created.ax();
    EXPECT_EQ(dos_lock(device, 0, 0, 1).ax(), 1) << "a device has no regions";
    const Reply written = dos_write_bytes(device, "bytes");
    if (c.takes_writes) {
        EXPECT_FALSE(written.carry);
        EXPECT_EQ(written.ax(), 5);
    } else {
        EXPECT_TRUE(written.carry);
        EXPECT_EQ(written.ax(), 29);
    }
    std::string bytes = "x";
    EXPECT_FALSE(dos_read_bytes(device, 10, bytes).carry);
    EXPECT_EQ(bytes, "") << "the end at once";
    dos_close(device);
    EXPECT_FALSE(fs::exists(machine_.host_path(c.host_name)));
    EXPECT_EQ(dos_delete(c.path).ax(), 5);
}

INSTANTIATE_TEST_SUITE_P(Devices, DeviceName, testing::ValuesIn(device_cases),
                         [](const testing::TestParamInfo<DeviceCase>& info) { return test_name(info.param.path); });

// CON without a terminal (a session of its own, so no controlling one): the console is what
// handles 0 and 1 stand for, read from the one and written to the other.
TEST(Console, WithoutATerminalIsTheStandardHandles) {
    int in[2];
    int out[2];
    ASSERT_EQ(pipe(in), 0);
    ASSERT_EQ(pipe(out), 0);
    const pid_t child = fork();
    if (child == 0) {
        if (setsid() < 0) exit_child(10);
        emulated::MachineConfig config;
        config.standard_fds[0] = in[0];
        config.standard_fds[1] = out[1];
        TestMachine machine(config);
        const Reply writing = dos_open("CON", 1);
        if (writing.carry) exit_child(11);
        if (dos_write_bytes(writing.ax(), "shown").ax() != 5) exit_child(12);
        const Reply reading = dos_open("C:\\DIR\\CON.TXT", 0);
        if (reading.carry) exit_child(13);
        std::string bytes;
        if (dos_read_bytes(reading.ax(), 5, bytes).carry || bytes != "typed") exit_child(14);
        exit_child(0);
    }
    close(out[1]);  // the child's copy alone writes
    ASSERT_EQ(write(in[1], "typed", 5), 5);
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "step " << WEXITSTATUS(status);
    char shown[6] = {};
    EXPECT_EQ(read(out[0], shown, 5), 5);
    EXPECT_STREQ(shown, "shown");
    for (int fd : {in[0], in[1], out[0]}) close(fd);
}

// ---- The handle table ------------------------------------------------------------------

TEST(HandleTable, TwentyHandlesLowestFirst) {
    TestMachine machine;
    std::vector<uint16_t> opened;
    for (;;) {
        const Reply reply = dos_create("F" + std::to_string(opened.size()));
        if (reply.carry) {
            EXPECT_EQ(reply.ax(), 4) << "too many open files";
            break;
        }
        opened.push_back(reply.ax());
    }
    ASSERT_EQ(opened.size(), 17u);  // 3-19: 0, 1 and 2 are the standard handles
    EXPECT_EQ(opened.front(), 3);
    EXPECT_EQ(opened.back(), 19);
    dos_close(7);
    EXPECT_EQ(dos_open("F0", 0).ax(), 7);
    const Reply closed_twice = dos_close(20);
    EXPECT_TRUE(closed_twice.carry);
    EXPECT_EQ(closed_twice.ax(), 6);
}

TEST(HandleTable, ClosedStandardErrorIsAnInvalidHandle) {
    emulated::MachineConfig config;
    config.standard_fds[2] = -1;
    TestMachine machine(config);
    platform::NearBuffer<8> text;
    std::memcpy(text.data(), "report", 6);
    EXPECT_EQ(dos_write(2, text.data(), 6), -1);
    EXPECT_EQ(sys_regs.ax_out, 6);
    EXPECT_EQ(error_number, 9);
    // As on DOS, the next open takes the lowest free handle.
    EXPECT_EQ(dos_create("LOG.TXT").ax(), 2);
}

// A host standard descriptor closed when the PC boots: its handle answers invalid handle,
// and no descriptor the PC opens for itself (its drive root, files it opens) takes the
// number, so the next file opened gets the handle over a descriptor above 2.
class ClosedAtBoot : public testing::TestWithParam<int> {};

TEST_P(ClosedAtBoot, StaysClosedAndIsAnInvalidHandle) {
    const int closed = GetParam();
    EXPECT_EXIT(
        {
            close(closed);
            TestMachine machine;
            std::string bytes;
            const Reply io = closed == 0 ? dos_read_bytes(0, 4, bytes) : dos_write_bytes(static_cast<uint16_t>(closed), "line");
            if (!io.carry || io.ax() != 6) exit_child(10 + io.ax());
            const Reply file = dos_create("AFTER.TXT");
            if (file.carry || file.ax() != closed) exit_child(20);
            if (fcntl(closed, F_GETFD) != -1) exit_child(21);  // still no host descriptor
            if (dos_write_bytes(file.ax(), "kept").ax() != 4) exit_child(22);
            dos_close(file.ax());
            std::ifstream in(machine.host_path("AFTER.TXT"));
            std::string line;
            std::getline(in, line);
            exit_child(line == "kept" ? 0 : 23);
        },
        testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(Descriptors, ClosedAtBoot, testing::Values(0, 1, 2),
                         [](const testing::TestParamInfo<int>& info) { return "fd" + std::to_string(info.param); });

TEST(HandleTable, FullDeviceIsAWriteFault) {
    const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0);
    emulated::MachineConfig config;
    config.standard_fds[1] = full;
    TestMachine machine(config);
    platform::NearBuffer<8> text;
    std::memcpy(text.data(), "line\r\n", 6);
    EXPECT_EQ(dos_write(1, text.data(), 6), -1);
    EXPECT_EQ(sys_regs.ax_out, 29);
    EXPECT_EQ(error_number, 5);
    close(full);
}

// A pipe whose reader is gone: the write fails with a DOS error and the process lives on,
// whatever the thread does with SIGPIPE; its handler never runs, and its signal mask and
// pending signals stay as they were (one pending before the write stays pending).
enum class Disposition { at_default, ignored, handled };

struct BrokenPipeCase {
    const char* name;
    Disposition disposition;
    bool blocked;
    bool pending;  // raised before the write, while blocked
};

constexpr BrokenPipeCase broken_pipe_cases[] = {
    {"at_default", Disposition::at_default, false, false},
    {"ignored", Disposition::ignored, false, false},
    {"handled", Disposition::handled, false, false},
    {"blocked", Disposition::at_default, true, false},
    {"blocked_and_pending", Disposition::at_default, true, true},
    {"ignored_and_blocked", Disposition::ignored, true, false},
    {"handled_blocked_and_pending", Disposition::handled, true, true},
};

volatile sig_atomic_t pipe_signals = 0;

void count_pipe_signal(int) { pipe_signals = pipe_signals + 1; }

void write_to_a_broken_pipe(const BrokenPipeCase& c) {
    struct sigaction action {};
    action.sa_handler = c.disposition == Disposition::at_default ? SIG_DFL
                        : c.disposition == Disposition::ignored  ? SIG_IGN
                                                                 : count_pipe_signal;
    sigaction(SIGPIPE, &action, nullptr);
    sigset_t pipe_only;
    sigemptyset(&pipe_only);
    sigaddset(&pipe_only, SIGPIPE);
    if (c.blocked) pthread_sigmask(SIG_BLOCK, &pipe_only, nullptr);
    if (c.pending) pthread_kill(pthread_self(), SIGPIPE);
    int ends[2];
    if (pipe(ends) != 0) exit_child(10);
    close(ends[0]);
    emulated::MachineConfig config;
    config.standard_fds[1] = ends[1];
    TestMachine machine(config);
    platform::NearBuffer<8> text;
    std::memcpy(text.data(), "line\r\n", 6);
    if (dos_write(1, text.data(), 6) != -1 || sys_regs.ax_out != 29 || error_number != 5) exit_child(11);
    sigset_t mask;
    sigset_t pending;
    pthread_sigmask(SIG_SETMASK, nullptr, &mask);
    sigpending(&pending);
    if (sigismember(&mask, SIGPIPE) != (c.blocked ? 1 : 0)) exit_child(12);
    if (sigismember(&pending, SIGPIPE) != (c.pending ? 1 : 0)) exit_child(13);
    if (pipe_signals != 0) exit_child(14);
    exit_child(0);
}

class BrokenPipe : public testing::TestWithParam<BrokenPipeCase> {};

TEST_P(BrokenPipe, IsAWriteFaultNotASignal) {
    EXPECT_EXIT(write_to_a_broken_pipe(GetParam()), testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(HandleTable, BrokenPipe, testing::ValuesIn(broken_pipe_cases), RowName{});

// Where the kernel cannot write to a pipe raising nothing (it refuses the flag, or has no
// pwritev2) or a seccomp filter refuses the call, a pipe is written all the same, and one
// whose reader has gone is still a write fault, SIGPIPE at its default.
class RefusedQuietWrite : public testing::TestWithParam<Refusal> {};

TEST_P(RefusedQuietWrite, PipesAreWrittenAllTheSame) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGPIPE, SIG_DFL);
        int ends[2];
        if (pipe(ends) != 0) exit_child(10);
        emulated::MachineConfig config;
        config.standard_fds[1] = ends[1];
        TestMachine machine(config);
        if (refuse(SYS_pwritev2, GetParam().error) != 0) exit_child(77);
        if (dos_write_bytes(1, "line").ax() != 4) exit_child(11);
        char got[4] = {};
        if (read(ends[0], got, 4) != 4 || std::memcmp(got, "line", 4) != 0) exit_child(12);
        close(ends[0]);
        const Reply broken = dos_write_bytes(1, "line");
        if (!broken.carry || broken.ax() != 29) exit_child(13);
        sigset_t pending;
        sigpending(&pending);
        if (sigismember(&pending, SIGPIPE)) exit_child(14);
        exit_child(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    if (WEXITSTATUS(status) == 77 && !host_filters_calls()) GTEST_SKIP() << "no seccomp filter can be installed here";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "step " << WEXITSTATUS(status);
}

constexpr Refusal quiet_write_refusals[] = {
    {"kernel_without_the_flag_EOPNOTSUPP", EOPNOTSUPP}, {"kernel_without_it_ENOSYS", ENOSYS}, {"seccomp_EPERM", EPERM}};

INSTANTIATE_TEST_SUITE_P(HandleTable, RefusedQuietWrite, testing::ValuesIn(quiet_write_refusals), RowName{});

// Under a file size limit a write past it is a DOS write failure (after a short count up to
// the limit), never death by SIGXFSZ; the signal mask and pending signals stay as they were.
void write_past_a_size_limit() {
    std::signal(SIGXFSZ, SIG_DFL);
    const rlimit limit{100, 100};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) exit_child(10);
    TestMachine machine;
    const uint16_t file = dos_create("LIMIT.TXT").ax();
    const std::string bytes(64, 'x');
    if (dos_write_bytes(file, bytes).ax() != 64) exit_child(11);
    if (dos_write_bytes(file, bytes).ax() != 36) exit_child(12);  // up to the limit
    const Reply past = dos_write_bytes(file, bytes);
    if (!past.carry || past.ax() != 29) exit_child(13);
    sigset_t mask;
    sigset_t pending;
    pthread_sigmask(SIG_SETMASK, nullptr, &mask);
    sigpending(&pending);
    if (sigismember(&mask, SIGXFSZ) || sigismember(&pending, SIGXFSZ)) exit_child(14);
    exit_child(0);
}

TEST(HandleTable, FileSizeLimitIsAWriteFaultNotDeath) {
    EXPECT_EXIT(write_past_a_size_limit(), testing::ExitedWithCode(0), "");
}

// What the user runs: the reporter appending to a log already past the limit lives on and
// exits 0, the log untouched. (The limit stays above the PC's own memory file, 1 MiB and
// 64 KiB, which the reporter cannot run without.)
TEST(HandleTable, ReporterUnderAFileSizeLimitExitsZero) {
    char pattern[] = "/tmp/rig-limit-XXXXXX";
    const int log = mkstemp(pattern);
    ASSERT_GE(log, 0);
    const std::string before(0x140000, 'l');
    ASSERT_EQ(write(log, before.data(), before.size()), ssize_t(before.size()));
    const ProgramCommand rigerr(RIG_RIGERR_PATH, {"rigerr", "3", "34"});
    const pid_t child = fork();
    if (child == 0) {
        const rlimit limit{0x120000, 0x120000};
        dup2(log, 2);
        lseek(2, 0, SEEK_END);
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) exit_child(100);
        rigerr.exec();
        exit_child(101);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status)) << "signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0);
    EXPECT_EQ(contents(pattern), before);
    close(log);
    unlink(pattern);
}

// A full file system: a write that fits in part answers the count written, and one that
// cannot write anything answers 0, both with carry clear, as DOS answers a full disk. The
// drive is a 16 KiB tmpfs mounted in a mount namespace of the child's own.
TEST(HandleTable, FullDiskGivesShortCounts) {
    TestMachine machine;
    const std::string root = machine.drive_root();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int spaces = geteuid() == 0 ? CLONE_NEWNS : CLONE_NEWUSER | CLONE_NEWNS;
        if (unshare(spaces) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", root.c_str(), "tmpfs", 0, "size=16k") != 0) {
            exit_child(77);
        }
        os::confine_below(root.c_str());
        const uint16_t file = dos_create("FULL.DAT").ax();
        const uint16_t far_segment = 0x5000;
        uint32_t total = 0;
        for (int i = 0; i < 4; ++i) {
            const Reply fits = raise(0x21, {.ax = 0x4000, .bx = file, .cx = 4000, .ds = far_segment});
            if (fits.carry || fits.ax() != 4000) exit_child(10 + i);
            total += fits.ax();
        }
        const Reply part = raise(0x21, {.ax = 0x4000, .bx = file, .cx = 4000, .ds = far_segment});
        if (part.carry || part.ax() == 0 || part.ax() >= 4000) exit_child(20);
        const Reply none = raise(0x21, {.ax = 0x4000, .bx = file, .cx = 4000, .ds = far_segment});
        if (none.carry) exit_child(21);
        if (none.ax() != 0) exit_child(22);
        exit_child(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77 && !host_mounts_tmpfs()) GTEST_SKIP() << "no tmpfs can be mounted here";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "step " << WEXITSTATUS(status);
}

TEST(HandleTable, WriteOfNothingSetsTheSizeToThePosition) {
    TestMachine machine;
    const uint16_t file = dos_create("SIZE.TXT").ax();
    dos_write_bytes(file, "0123456789");
    dos_seek(file, 0, 4);
    EXPECT_FALSE(dos_write_bytes(file, "").carry);
    EXPECT_EQ(fs::file_size(machine.host_path("SIZE.TXT")), 4u);
    dos_seek(file, 0, 100);
    dos_write_bytes(file, "");
    EXPECT_EQ(fs::file_size(machine.host_path("SIZE.TXT")), 100u);
    dos_close(file);
}

TEST(HandleTable, SeekKeepsUnsignedPositions) {
    TestMachine machine;
    const uint16_t file = dos_create("SEEK.TXT").ax();
    dos_write_bytes(file, "0123456789");
    const Reply back_to_start = dos_seek(file, 1, 0xFFFFFFF6);  // -10 from 10
    EXPECT_FALSE(back_to_start.carry);
    EXPECT_EQ(back_to_start.dx_ax(), 0u);
    const Reply wrapped = dos_seek(file, 1, 0xFFFFFFFF);  // -1 from 0: one before the start
    EXPECT_FALSE(wrapped.carry);
    EXPECT_EQ(wrapped.dx_ax(), 0xFFFFFFFFu);
    EXPECT_EQ(dos_seek(file, 2, 0xFFFFFFFE).dx_ax(), 8u);
    const Reply bad_mode = dos_seek(file, 3, 0);
    EXPECT_TRUE(bad_mode.carry);
    EXPECT_EQ(bad_mode.ax(), 1);
    dos_close(file);
}

// A move by a method above 2 is an invalid function, and the file stays where it was,
// whichever way the move goes: a file read through its mapping takes the quick way, one
// opened for writing too, or not read yet (not mapped yet), the general one.
struct SeekMethodCase {
    const char* name;
    uint8_t access;
    bool read_first;  // two bytes read before the move: the mapping serves from then on
    uint8_t method;
};

constexpr SeekMethodCase seek_method_cases[] = {
    {"read_through_the_mapping_method_3", 0, true, 3},
    {"read_through_the_mapping_method_FFh", 0, true, 0xFF},
    {"for_reading_not_yet_read_method_3", 0, false, 3},
    {"for_reading_and_writing_method_3", 2, true, 3},
};

class SeekMethod : public testing::TestWithParam<SeekMethodCase> {};

TEST_P(SeekMethod, AboveTwoIsAnInvalidFunction) {
    const SeekMethodCase& c = GetParam();
    TestMachine machine;
    put(machine.host_path("METHOD.TXT"), "0123456789");
    const Reply opened = dos_open("METHOD.TXT", c.access);
    ASSERT_FALSE(opened.carry);
    const uint16_t file = opened.ax();
    std::string bytes;
    if (c.read_first) {
        ASSERT_EQ(dos_read_bytes(file, 2, bytes).ax(), 2);
    }
    const Reply moved = dos_seek(file, c.method, 4);
    EXPECT_TRUE(moved.carry);
    EXPECT_EQ(moved.ax(), 1);
    const uint32_t at = c.read_first ? 2 : 0;
    EXPECT_EQ(dos_seek(file, 1, 0).dx_ax(), at) << "the file stays put";
    dos_read_bytes(file, 2, bytes);
    EXPECT_EQ(bytes, c.read_first ? "23" : "01");
    dos_close(file);
}

INSTANTIATE_TEST_SUITE_P(HandleTable, SeekMethod, testing::ValuesIn(seek_method_cases), RowName{});

// A host file past 4 GiB (sparse): DOS positions are 32 bits. A seek whose answer the DOS
// cannot represent fails with 25 (seek error) and leaves the file where it was, so nothing
// wraps: the write that follows lands where the read left the file, not at a wrapped offset.
struct LargeSeekCase {
    const char* name;
    uint8_t mode;
    uint32_t offset;
    uint16_t code;
    uint32_t answer;  // when it succeeds
};

constexpr LargeSeekCase large_seek_cases[] = {
    {"from_a_position_past_4_GiB", 1, 0, 25, 0},
    {"from_the_end_past_4_GiB", 2, 0, 25, 0},
    {"from_the_end_back_below_4_GiB", 2, 0xFFFFFF00, 0, 0xFFFFFF64},
    {"to_an_absolute_position", 0, 16, 0, 16},
};

class LargeFileSeek : public testing::TestWithParam<LargeSeekCase> {};

TEST_P(LargeFileSeek, NeverWraps) {
    const LargeSeekCase& c = GetParam();
    TestMachine machine;
    const std::string path = machine.host_path("BIG.DAT");
    constexpr off_t size = 0x100000064;  // 4 GiB and 100 bytes
    {
        const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(ftruncate(fd, size), 0);
        close(fd);
    }
    const uint16_t file = dos_open("BIG.DAT", 2).ax();
    dos_seek(file, 0, 0xFFFFFFF0);
    std::string bytes;
    ASSERT_EQ(dos_read_bytes(file, 32, bytes).ax(), 32) << "a read across 4 GiB";
    const Reply seek = dos_seek(file, c.mode, c.offset);
    EXPECT_EQ(seek.carry, c.code != 0);
    if (c.code != 0) {
        EXPECT_EQ(seek.ax(), c.code);
    } else {
        EXPECT_EQ(seek.dx_ax(), c.answer);
    }
    ASSERT_EQ(dos_write_bytes(file, "Z").ax(), 1);
    dos_close(file);
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const off_t expected_at = c.code != 0 ? 0x100000010 : static_cast<off_t>(c.answer);
    char at_16 = 1;
    char there = 0;
    EXPECT_EQ(pread(fd, &at_16, 1, 16), 1);
    EXPECT_EQ(pread(fd, &there, 1, expected_at), 1);
    EXPECT_EQ(there, 'Z') << "the write landed where the file was";
    if (expected_at != 16) {
        EXPECT_EQ(at_16, 0) << "offset 16 was overwritten";
    }
    close(fd);
}

INSTANTIATE_TEST_SUITE_P(Positions, LargeFileSeek, testing::ValuesIn(large_seek_cases), RowName{});

TEST(HandleTable, DuplicatesShareThePosition) {
    TestMachine machine;
    const uint16_t file = dos_create("DUP.TXT").ax();
    const Reply copy = dos({.ax = 0x4500, .bx = file});
    ASSERT_FALSE(copy.carry);
    dos_write_bytes(file, "abc");
    EXPECT_EQ(dos_seek(copy.ax(), 1, 0).dx_ax(), 3u);
    dos_close(file);
    EXPECT_EQ(dos_write_bytes(copy.ax(), "def").ax(), 3);
    dos_close(copy.ax());
    EXPECT_EQ(contents(machine.host_path("DUP.TXT")), "abcdef");
    const Reply gone = dos({.ax = 0x4500, .bx = file});
    EXPECT_TRUE(gone.carry);
    EXPECT_EQ(gone.ax(), 6);
}

TEST(HandleTable, ForceDuplicateRedirectsAStandardHandle) {
    TestMachine machine;
    const uint16_t file = dos_create("ERR.TXT").ax();
    EXPECT_FALSE(dos({.ax = 0x4600, .bx = file, .cx = 2}).carry);
    dos_close(file);
    dos_write_bytes(2, "to the file");
    EXPECT_EQ(contents(machine.host_path("ERR.TXT")), "to the file");
    EXPECT_FALSE(dos({.ax = 0x4600, .bx = 2, .cx = 2}).carry) << "onto itself: nothing changes";
    EXPECT_EQ(dos_write_bytes(2, "!").ax(), 1);
    const Reply past_table = dos({.ax = 0x4600, .bx = 2, .cx = 20});
    EXPECT_TRUE(past_table.carry);
    EXPECT_EQ(past_table.ax(), 6);
    const Reply from_closed = dos({.ax = 0x4600, .bx = 15, .cx = 3});
    EXPECT_TRUE(from_closed.carry);
    EXPECT_EQ(from_closed.ax(), 6);
}

// A program ends; every handle it opened goes, and 0-2 are the configured ones again.
TEST(HandleTable, ProcessEndClosesItsHandles) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    emulated::MachineConfig config;
    config.standard_fds[1] = ends[1];
    TestMachine machine(config);
    set_program([](int16_t, char**) -> int16_t {
        const uint16_t file = dos_create("LEFT.TXT").ax();
        dos({.ax = 0x4600, .bx = file, .cx = 1});
        return 0;
    });
    const char* const argv[] = {"left", nullptr};
    make_room_for_a_child();
    emulated::run_program(1, argv);
    set_program(nullptr);
    EXPECT_EQ(dos_create("NEXT.TXT").ax(), 3);
    EXPECT_EQ(dos_write_bytes(1, "x").ax(), 1);
    char byte = 0;
    EXPECT_EQ(read(ends[0], &byte, 1), 1);
    EXPECT_EQ(byte, 'x');
    EXPECT_EQ(contents(machine.host_path("LEFT.TXT")), "");
    close(ends[0]);
    close(ends[1]);
}

}  // namespace
}  // namespace rig::test
