// Region locks (5Ch) of the emulated DOS over host locks: they contend between processes
// and between handles, and they unlock only as they were locked.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

#include "dos/error_number.h"
#include "dos/handles.h"
#include "dos/register_block.h"
#include "emulated_calls.h"
#include "machine.h"

namespace rig::test {
namespace {

constexpr uint8_t LOCK = 0;
constexpr uint8_t UNLOCK = 1;

class LockTest : public testing::Test {
protected:
    LockTest() {
        const uint16_t file = dos_create("SHARED.DAT").ax();
        dos_write_bytes(file, std::string(400, 'x'));
        dos_close(file);
    }

    static uint16_t open_shared(uint8_t access) { return dos_open("SHARED.DAT", access).ax(); }

    TestMachine machine_;
};

// Another process opens the file for reading, locks bytes 100-109 and a region of length 0
// at 0, and holds them until told to end.
TEST_F(LockTest, AnotherProcessHoldsTheRegion) {
    int ready[2];
    int done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    const pid_t holder = fork();
    if (holder == 0) {
        const uint16_t file = open_shared(0);
        const bool locked = !dos_lock(file, LOCK, 100, 10).carry && !dos_lock(file, LOCK, 0, 0).carry;
        char byte = locked ? 'y' : 'n';
        if (write(ready[1], &byte, 1) != 1 || read(done[0], &byte, 1) != 1) std::_Exit(2);
        std::_Exit(locked ? 0 : 1);
    }
    char answer = 0;
    ASSERT_EQ(read(ready[0], &answer, 1), 1);
    ASSERT_EQ(answer, 'y');

    const int16_t file = static_cast<int16_t>(open_shared(0));
    rig::dos_seek(file, 105, SEEK_FROM_START);
    error_number = 0;
    EXPECT_EQ(rig::dos_lock(file, 10), -1);
    EXPECT_EQ(sys_regs.ax_out, 33);
    EXPECT_EQ(error_number, 13);
    rig::dos_seek(file, 90, SEEK_FROM_START);
    EXPECT_EQ(rig::dos_lock(file, 11), -1) << "the last byte, 100, is held";
    EXPECT_EQ(rig::dos_lock(file, 10), 0) << "90-99 are free";
    rig::dos_seek(file, 0, SEEK_FROM_START);
    EXPECT_EQ(rig::dos_lock(file, 50), 0) << "a length of 0 held nothing, not all to the end";

    answer = 'x';
    ASSERT_EQ(write(done[1], &answer, 1), 1);
    int status = -1;
    waitpid(holder, &status, 0);
    EXPECT_EQ(status, 0);
    rig::dos_seek(file, 100, SEEK_FROM_START);
    EXPECT_EQ(rig::dos_lock(file, 10), 0) << "the holder's end released the region";
    for (int fd : {ready[0], ready[1], done[0], done[1]}) close(fd);
}

TEST_F(LockTest, HandlesOpenedApartContend) {
    const uint16_t first = open_shared(2);
    const uint16_t second = open_shared(0);
    EXPECT_FALSE(dos_lock(first, LOCK, 0, 20).carry);
    const Reply taken = dos_lock(second, LOCK, 10, 5);
    EXPECT_TRUE(taken.carry);
    EXPECT_EQ(taken.ax(), 33);
    const Reply not_its_own = dos_lock(second, UNLOCK, 0, 20);
    EXPECT_TRUE(not_its_own.carry);
    EXPECT_EQ(not_its_own.ax(), 33);
    // Closing some other handle of the same file keeps the lock.
    dos_close(open_shared(0));
    EXPECT_TRUE(dos_lock(second, LOCK, 10, 5).carry);
    dos_close(first);
    EXPECT_FALSE(dos_lock(second, LOCK, 10, 5).carry) << "a closed handle's locks are gone";
}

TEST_F(LockTest, RegionsUnlockOnlyAsLocked) {
    const uint16_t file = open_shared(2);
    const uint16_t copy = dos({.ax = 0x4500, .bx = file}).ax();
    EXPECT_FALSE(dos_lock(file, LOCK, 100, 50).carry);
    EXPECT_EQ(dos_lock(file, LOCK, 120, 10).ax(), 33) << "locked twice";
    EXPECT_EQ(dos_lock(file, UNLOCK, 100, 10).ax(), 33) << "part of a region";
    EXPECT_EQ(dos_lock(file, UNLOCK, 200, 10).ax(), 33) << "never locked";
    EXPECT_FALSE(dos_lock(copy, UNLOCK, 100, 50).carry) << "a duplicate is the same open file";
    EXPECT_FALSE(dos_lock(file, LOCK, 120, 10).carry);
    EXPECT_FALSE(dos_lock(file, LOCK, 0xFFFFFFF0, 0x10).carry) << "up to the last DOS position";
}

TEST_F(LockTest, WhatCannotBeLocked) {
    const uint16_t file = open_shared(2);
    const Reply function_2 = dos({.ax = 0x5C02, .bx = file, .di = 10});
    EXPECT_TRUE(function_2.carry);
    EXPECT_EQ(function_2.ax(), 1);
    const Reply closed = dos_lock(19, LOCK, 0, 10);
    EXPECT_TRUE(closed.carry);
    EXPECT_EQ(closed.ax(), 6);
    const uint16_t nul = dos_open("NUL", 2).ax();
    const Reply device = dos_lock(nul, LOCK, 0, 10);
    EXPECT_TRUE(device.carry);
    EXPECT_EQ(device.ax(), 1);
}

}  // namespace
}  // namespace rig::test
