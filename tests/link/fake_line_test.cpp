// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <cerrno>

#include "tests/link/link_fixture.h"

// The test doubles are only worth the faults they can show; these check the
// behaviour the link tests rely on.
namespace {

// Exercises the simulated serial line and the scripted camera, first through a bare device and
// then through PacketLink. The line runs on a VirtualClock and the camera is attached to the line,
// so they are built in that order. The camera answers from one-time steps or from standing command
// rules, and notes what it did not expect as failures for the test to read.
TEST(FakeLineModel, DiscardRightAfterAnEarlyReturningWriteLosesTheBytes) {
  VirtualClock clock;
  FakeLine line(clock);
  ScriptedPeer camera(line);
  SystemError error;
  auto device = line.Open("COM1", error);
  ASSERT_TRUE(device);
  // A write allowed less than one byte's line time returns with it queued,
  // like a plain write() on a real driver.
  Timeouts quick;
  quick.writeTotalConstant = 1;
  ASSERT_TRUE(device->SetTimeouts(quick));
  const uint8_t ack = 0xD2;
  size_t written = 0;
  ASSERT_TRUE(device->Write(&ack, 1, written));
  // Write succeeds although nothing has gone out yet, so callers have to look at the count or the
  // output queue, not just at the return value.
  EXPECT_EQ(written, 0u);
  QueueCounts counts;
  ASSERT_TRUE(device->ClearError(counts));
  EXPECT_EQ(counts.outQueue, 1u);
  ASSERT_TRUE(device->Purge(Queue::Output));
  // Ample time for one byte, so the silence that follows comes from the purge and not from a byte
  // still on its way.
  clock.AdvanceUs(10000);
  ASSERT_TRUE(device->ClearError(counts));
  EXPECT_TRUE(camera.Heard().empty());

  // Without the discard it arrives once its line time is over.
  ASSERT_TRUE(device->Write(&ack, 1, written));
  clock.AdvanceUs(10000);
  ASSERT_TRUE(device->ClearError(counts));
  EXPECT_EQ(camera.Heard(), Bytes{0xD2});
}

TEST(FakeLineModel, OpenIsExclusiveAndNamedCom1ToCom9) {
  VirtualClock clock;
  FakeLine line(clock);
  SystemError error;
  auto first = line.Open("COM1", error);
  ASSERT_TRUE(first);
  EXPECT_FALSE(line.Open("COM1", error));
  EXPECT_EQ(error, SystemError::Errno(EBUSY));
  // COM2 is a well-formed name, but this line has no such port, so it fails with ENOENT like the
  // malformed ones; EBUSY is kept for a port that exists and is held.
  for (const char* name : {"COM0", "COM10", "com1", "/dev/ttyS0", "COM2"}) {
    EXPECT_FALSE(line.Open(name, error)) << name;
    EXPECT_EQ(error, SystemError::Errno(ENOENT)) << name;
  }
  // Destroying the device is what releases the port.
  first.reset();
  EXPECT_FALSE(line.IsOpen(1));
  EXPECT_TRUE(line.Open("COM1", error));
}

TEST(FakeLineModel, ReadWithoutAnyLimitThatWouldHangIsRefused) {
  VirtualClock clock;
  FakeLine line(clock);
  SystemError error;
  auto device = line.Open("COM1", error);
  uint8_t buffer[4];
  size_t got = 0;
  // No timeouts were set and no byte is due. With a virtual clock that nobody else advances, a
  // real wait would hang the test, so the read fails instead.
  EXPECT_FALSE(device->Read(buffer, 4, got));
  EXPECT_EQ(device->LastError(), SystemError::Errno(ETIMEDOUT));
}

TEST(ScriptedPeerModel, RulesAnswerWheneverNoStepWaitsAndSpeedsMustAgree) {
  VirtualClock clock;
  FakeLine line(clock);
  ScriptedPeer camera(line);
  // The rule changes only the camera's speed, after its answer. The host has to follow with
  // SetHostSpeed, or the two no longer understand each other.
  camera.OnCommand(protocol::kOpSpeed).Answer({protocol::kAccept}).Do([](ScriptedPeer::Context& c) {
    c.peer.SetBaud(38400);
  });
  PacketLink link(line);
  ASSERT_EQ(link.OpenPort(1), LinkResult::Ok);
  link.ClearCommand();
  link.commandBlock[0] = protocol::kOpSpeed;
  EXPECT_EQ(link.SendCommand(), LinkResult::Ok);
  EXPECT_EQ(camera.Baud(), 38400u);
  // The host still at 9600: the camera hears only noise.
  link.attemptsPerCommand = 1;
  EXPECT_EQ(link.SendCommand(), LinkResult::NoResponse);
  EXPECT_EQ(camera.Garbled(), 8u);
  // Speed code 3 matches the camera's 38400, so the same command block, still filled from before,
  // gets through again.
  ASSERT_EQ(link.SetHostSpeed(3), LinkResult::Ok);
  EXPECT_EQ(link.SendCommand(), LinkResult::Ok);
  EXPECT_TRUE(camera.Failures().empty()) << camera.FailureText();
}

TEST(ScriptedPeerModel, CommandRulesCanExpectTheirPacket) {
  VirtualClock clock;
  FakeLine line(clock);
  ScriptedPeer camera(line);
  // Each command adds a fresh step for the packet that follows it, so one rule serves any number
  // of blocks. The packet is acknowledged first and completion comes later, the order in which the
  // loop below waits for them.
  camera.OnCommand(protocol::kOpFirmwareBlock).Answer({protocol::kAccept}).Do([](ScriptedPeer::Context& c) {
    c.peer.ExpectAnyBytes(protocol::kPacketSize).Answer({protocol::kPacketOk}).Answer({protocol::kCompleted}, 10);
  });
  PacketLink link(line);
  ASSERT_EQ(link.OpenPort(1), LinkResult::Ok);
  const Bytes block(256, 0x3C);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    link.ClearCommand();
    link.commandBlock[0] = protocol::kOpFirmwareBlock;
    link.commandBlock[3] = static_cast<uint8_t>(i);
    ASSERT_EQ(link.SendCommand(), LinkResult::Ok);
    ASSERT_EQ(link.SendDataPacket(block.data(), protocol::kPacketSize), LinkResult::Ok);
    ASSERT_EQ(link.AwaitCompletion(3000), LinkResult::Ok);
  }
  EXPECT_TRUE(camera.Done());
  // Only the packet steps added by the rule are counted, one per pass; the three commands
  // themselves are not.
  EXPECT_EQ(camera.StepsDone(), 3u);
  EXPECT_TRUE(camera.Failures().empty()) << camera.FailureText();
}

TEST(ScriptedPeerModel, MismatchedStepsAndUnexpectedBytesAreNoted) {
  VirtualClock clock;
  FakeLine line(clock);
  ScriptedPeer camera(line);
  camera.ExpectBytes({0x01, 0x02});
  SystemError error;
  auto device = line.Open("COM1", error);
  const Bytes wrong{0x01, 0x03};
  size_t written = 0;
  device->Write(wrong.data(), wrong.size(), written);
  // The mismatch is noted but the step stays pending and starts matching afresh, so the next write
  // can still satisfy it with 01 02. The 09 behind them then finds no step or rule and becomes the
  // second failure.
  EXPECT_FALSE(camera.Done());
  EXPECT_EQ(camera.Failures().size(), 1u);
  const Bytes right{0x01, 0x02, 0x09};
  device->Write(right.data(), right.size(), written);
  EXPECT_TRUE(camera.Done());
  ASSERT_EQ(camera.Failures().size(), 2u);
  EXPECT_EQ(camera.Failures()[1], "unexpected byte 09");
}

}  // namespace
