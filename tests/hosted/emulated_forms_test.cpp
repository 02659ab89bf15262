// The emulated PC's portable forms, where the processor has forms of its own (arch/, chosen
// by CMake): the tables that hold the chosen form hold the portable one as well. Where the
// portable forms are the chosen ones, both runs are of the same code.
#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "case_names.h"
#include "cases/case.h"
#include "cases/scan_rows.h"
#include "failures_to_gtest.h"
#include "machine.h"
#include "rig/platform/emulated/dos/write.h"
#include "rig/platform/emulated/os/write_portable.h"
#include "rig/platform/emulated/seam/scan_portable.h"

namespace rig::test {
namespace {

// ---- The near scan: the shared table over the portable form ----------------------------

std::vector<uint16_t> scan_rows() {
    std::vector<uint16_t> rows;
    for (uint16_t i = 0; i < scan_suite.count; ++i) rows.push_back(i);
    return rows;
}

class PortableScan : public testing::TestWithParam<uint16_t> {};

TEST_P(PortableScan, HoldsTheScanTable) {
    TestMachine machine;
    Check check(to_gtest, nullptr);
    run_scan_row(GetParam(), platform::portable::find_first_of, check);
    EXPECT_FALSE(check.failed());
}

INSTANTIATE_TEST_SUITE_P(Forms, PortableScan, testing::ValuesIn(scan_rows()),
                         [](const testing::TestParamInfo<uint16_t>& info) { return test_name(scan_suite.case_name(info.param)); });

// ---- DOS's quick write: one write(2), all of it, part of it or none --------------------

using WriteForm = ssize_t (*)(int fd, const void* from, size_t count);

struct WriteForms {
    const char* name;
    WriteForm write;
};

constexpr WriteForms write_forms[] = {
    {"chosen", os::write_directly},
    {"portable", os::portable::write_directly},
};

// Where the write goes, and what comes of it: `taken` bytes, or a negative number when the
// host took none (`refused`).
enum class Target : uint8_t { file, full_device, closed, narrow_pipe };

struct WriteCase {
    const char* name;
    Target target;
    size_t count;
    bool refused;
    size_t taken;
};

constexpr size_t PIPE_ROOM = 4096;  // a pipe made this narrow, non-blocking

constexpr WriteCase write_cases[] = {
    {"a file takes all", Target::file, 64, false, 64},
    {"no bytes asked", Target::file, 0, false, 0},
    {"a full device takes none", Target::full_device, 64, true, 0},
    {"no descriptor", Target::closed, 64, true, 0},
    {"a pipe with less room takes part", Target::narrow_pipe, PIPE_ROOM + 904, false, PIPE_ROOM},
};

struct FormAndCase {
    const WriteForms* form;
    const WriteCase* row;
};

std::vector<FormAndCase> form_rows() {
    std::vector<FormAndCase> rows;
    for (const WriteForms& form : write_forms) {
        for (const WriteCase& row : write_cases) rows.push_back({&form, &row});
    }
    return rows;
}

// A descriptor for the row, and the one to read back what it took (or -1).
struct Opened {
    int fd = -1;
    int back = -1;
};

Opened open_target(Target target, const std::string& file) {
    Opened opened;
    int ends[2];
    switch (target) {
    case Target::file:
        opened.fd = open(file.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        opened.back = open(file.c_str(), O_RDONLY | O_CLOEXEC);
        break;
    case Target::full_device:
        opened.fd = open("/dev/full", O_WRONLY | O_CLOEXEC);
        break;
    case Target::closed:  // no descriptor: -1 is never one
        break;
    case Target::narrow_pipe:
        if (pipe2(ends, O_NONBLOCK | O_CLOEXEC) != 0) break;
        opened.back = ends[0];
        opened.fd = ends[1];
        if (fcntl(opened.fd, F_SETPIPE_SZ, static_cast<int>(PIPE_ROOM)) != static_cast<int>(PIPE_ROOM)) opened.fd = -1;
        break;
    }
    return opened;
}

class QuickWrite : public testing::TestWithParam<FormAndCase> {};

TEST_P(QuickWrite, TakesWhatTheHostTakes) {
    const WriteCase& row = *GetParam().row;
    TestMachine machine;
    const Opened opened = open_target(row.target, machine.host_path("WRITTEN.BIN"));
    ASSERT_TRUE(row.target == Target::closed || opened.fd >= 0) << "the host gave no descriptor";
    std::string bytes(row.count, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>('a' + i % 26);
    const ssize_t written = GetParam().form->write(opened.fd, bytes.data(), bytes.size());
    if (row.refused) {
        EXPECT_LT(written, 0);
    } else {
        EXPECT_EQ(written, static_cast<ssize_t>(row.taken));
        std::string back(row.taken + 1, '\0');
        EXPECT_EQ(read(opened.back, back.data(), back.size()), static_cast<ssize_t>(row.taken));
        back.resize(row.taken);
        EXPECT_EQ(back, bytes.substr(0, row.taken));
    }
    if (opened.fd >= 0) close(opened.fd);
    if (opened.back >= 0) close(opened.back);
}

INSTANTIATE_TEST_SUITE_P(Forms, QuickWrite, testing::ValuesIn(form_rows()),
                         [](const testing::TestParamInfo<FormAndCase>& info) {
                             return test_name(std::string(info.param.form->name) + "_" + info.param.row->name);
                         });

}  // namespace
}  // namespace rig::test
