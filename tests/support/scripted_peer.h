// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/fake_line.h"

// A camera played from a script on one port of a FakeLine.
//
// Steps run in order. Each waits until the host has sent a number of bytes
// (optionally bytes it must equal, or a command block with a given opcode)
// and then does what was attached to it: answer bytes after a delay, counted
// from the arrival of the last host byte, or run an action. Rules answer
// whenever no step is waiting, or when the waiting step does not match; they
// fire as often as the host asks (or a set number of times).
//
//   VirtualClock clock;
//   FakeLine line(clock);
//   ScriptedPeer camera(line);                       // plays COM1
//   camera.ExpectCommand(protocol::kOpStatus)        // 7F 00 00 00 00 00 00 1A
//       .Answer({0xD1})                              // at once
//       .Answer(ScriptedPeer::WithLeadIn(block), 5); // 5 ms after the block
//   camera.ExpectBytes({0xD2}).Answer({0x00});       // the ack, then completion
//   camera.OnCommand(protocol::kOpSpeed)             // every speed command
//       .Answer({0xD1})
//       .Do([](ScriptedPeer::Context& c) { c.peer.SetBaud(38400); });
//   camera.ExpectAnyBytes(12).Do([](ScriptedPeer::Context& c) {  // any 12 bytes
//     c.Send(c.bytes == expectedHello ? readyReply : Bytes{0x00}, 20);
//   });
//   // Every firmware block: accept it, then take its packet and complete.
//   camera.OnCommand(protocol::kOpFirmwareBlock)
//       .Answer({0xD1})
//       .Do([](ScriptedPeer::Context& c) {
//         c.peer.ExpectAnyBytes(257).Answer({0xD2}).Answer({0x00}, 10);
//       });
//   ... run the code under test ...
//   EXPECT_TRUE(camera.Done());
//   EXPECT_TRUE(camera.Failures().empty()) << camera.FailureText();
//
// Bytes the host sends that neither the waiting step nor a rule takes are
// dropped, one at a time, and noted in Failures(). A step whose bytes do not
// match stays waiting (the camera did not understand) and notes a failure.
// With SetBaud(rate) the peer understands only a host running at that rate:
// bytes sent at another speed, and answers it would send to a host at
// another speed, are lost (counted by Garbled()). Actions may add steps and
// rules while the script runs, e.g. a command rule that expects its packet;
// a step added that way joins the end of the script. Answers are delivered
// at the host's speed at the moment they are sent. Times in Context are
// microseconds on the line's VirtualClock.
class ScriptedPeer : public LinePeer {
 public:
  struct Context {
    ScriptedPeer& peer;
    FakeLine& line;
    int port;
    std::vector<uint8_t> bytes;  // the host bytes that fired the step or rule
    uint64_t atUs;               // when the last of them arrived
    // Sends `reply` starting `delayMs` after atUs.
    void Send(const std::vector<uint8_t>& reply, uint32_t delayMs = 0);
  };
  using Action = std::function<void(Context&)>;

  explicit ScriptedPeer(FakeLine& line, int port = 1);  // attaches itself
  ~ScriptedPeer() override;                             // detaches itself

  // --- Steps, in order ------------------------------------------------------
  ScriptedPeer& ExpectAnyBytes(size_t count);                // any `count` bytes
  ScriptedPeer& ExpectBytes(std::vector<uint8_t> exact);      // exactly these
  ScriptedPeer& ExpectCommand(uint8_t opcode);                // 8-byte block, this opcode
  // --- Rules ---------------------------------------------------------------
  ScriptedPeer& OnCommand(uint8_t opcode);
  ScriptedPeer& OnBytes(std::vector<uint8_t> exact);
  // The break condition starting (on) or ending; Context::bytes is empty.
  ScriptedPeer& OnBreak(bool on);
  // --- What the step or rule added last does ---------------------------------
  ScriptedPeer& Answer(std::vector<uint8_t> bytes, uint32_t delayMs = 0);
  ScriptedPeer& Do(Action action);
  ScriptedPeer& Times(int times);  // a rule: fires at most this often

  // The host speed the camera understands; 0 (the start) understands all.
  void SetBaud(uint32_t baud) { baud_ = baud; }
  uint32_t Baud() const { return baud_; }

  // --- Inspection ------------------------------------------------------------
  bool Done() const { return nextStep == steps.size(); }
  size_t StepsDone() const { return nextStep; }
  const std::vector<std::string>& Failures() const { return failures; }
  std::string FailureText() const;
  const std::vector<uint8_t>& Heard() const { return heard; }  // host bytes at its speed
  size_t Garbled() const { return garbled; }

  // --- Byte helpers ----------------------------------------------------------
  static std::vector<uint8_t> CommandBlock(uint8_t opcode, uint16_t first = 0, uint16_t second = 0);
  static std::vector<uint8_t> Packet(const std::vector<uint8_t>& data);  // data, then their XOR
  static std::vector<uint8_t> WithLeadIn(const std::vector<uint8_t>& data);  // 01, Packet(data)
  static std::vector<uint8_t> Repeat(uint8_t value, size_t count);
  static std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts);
  static std::string Hex(const std::vector<uint8_t>& bytes);

  // LinePeer
  void OnHostBytes(FakeLine& line, const std::vector<uint8_t>& bytes, uint64_t atUs, uint32_t hostBaud) override;
  void OnBreak(FakeLine& line, bool on, uint64_t atUs) override;

 private:
  struct Pattern {
    size_t count = 0;
    std::vector<uint8_t> prefix;  // what the first bytes must be
    std::string what;
  };
  struct Entry {
    Pattern pattern;
    std::vector<Action> actions;
    int remaining = -1;  // rules: fires left, -1 = unlimited
    int breakState = -1;  // break rules: 1 on, 0 off
  };

  Entry& Last();
  ScriptedPeer& AddStep(Pattern pattern);
  ScriptedPeer& AddRule(Pattern pattern);
  static bool Matches(const Pattern& pattern, const std::vector<uint8_t>& bytes);
  void Run(Entry& entry, size_t count);
  void Process();

  FakeLine& line;
  int port;
  uint32_t baud_ = 0;
  std::vector<Entry> steps;
  size_t nextStep = 0;
  std::vector<Entry> rules;
  bool lastIsRule = false;
  std::deque<std::pair<uint8_t, uint64_t>> pending;  // byte, arrival
  std::vector<uint8_t> heard;
  std::vector<std::string> failures;
  size_t garbled = 0;
  bool processing = false;
};
