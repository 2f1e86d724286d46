// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/support/scripted_peer.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "link/protocol.h"

namespace {

// Plays the far end of a FakeLine from a script of steps, which must match in order, and rules,
// which may fire whenever their bytes turn up. Answer, Do and Times apply to the step or rule
// added last, so the order of the chained calls matters. OnHostBytes queues each byte with its
// arrival time, Process matches the queue and Run carries out the actions, which reply through
// Context::Send. A mismatch is noted in `failures` and the script goes on. The destructor detaches
// the peer, so the line has to outlive it.
constexpr uint64_t kBitTimesUs = 10 * 1000000ull;  // 10 bits a byte, in us * baud

}  // namespace

void ScriptedPeer::Context::Send(const std::vector<uint8_t>& reply, uint32_t delayMs) {
  // A peer speed of 0 matches any host speed. Otherwise the host's speed at this moment decides,
  // and a reply at the wrong one is lost and only counted.
  if (peer.baud_ != 0 && line.HostBaud(port) != peer.baud_) {
    peer.garbled += reply.size();
    return;
  }
  // The delay runs from the arrival of the last matched byte, not from the current time.
  line.Deliver(port, reply, atUs + static_cast<uint64_t>(delayMs) * 1000);
}

ScriptedPeer::ScriptedPeer(FakeLine& fakeLine, int portNumber) : line(fakeLine), port(portNumber) {
  line.AttachPeer(port, this);
}

ScriptedPeer::~ScriptedPeer() { line.AttachPeer(port, nullptr); }

ScriptedPeer& ScriptedPeer::ExpectAnyBytes(size_t count) {
  return AddStep(Pattern{count, {}, std::to_string(count) + " bytes"});
}

ScriptedPeer& ScriptedPeer::ExpectBytes(std::vector<uint8_t> exact) {
  const size_t count = exact.size();
  std::string what = Hex(exact);
  return AddStep(Pattern{count, std::move(exact), std::move(what)});
}

ScriptedPeer& ScriptedPeer::ExpectCommand(uint8_t opcode) {
  // Only the opcode is compared, but the whole block is awaited and consumed.
  return AddStep(Pattern{protocol::kCommandBlockSize, {opcode}, "command " + Hex({opcode})});
}

ScriptedPeer& ScriptedPeer::OnCommand(uint8_t opcode) {
  return AddRule(Pattern{protocol::kCommandBlockSize, {opcode}, "command " + Hex({opcode})});
}

ScriptedPeer& ScriptedPeer::OnBytes(std::vector<uint8_t> exact) {
  const size_t count = exact.size();
  std::string what = Hex(exact);
  return AddRule(Pattern{count, std::move(exact), std::move(what)});
}

ScriptedPeer& ScriptedPeer::OnBreak(bool on) {
  AddRule(Pattern{0, {}, on ? "break on" : "break off"});
  // Marks the rule as one for breaks; its count of 0 also keeps it out of byte matching.
  rules.back().breakState = on ? 1 : 0;
  return *this;
}

ScriptedPeer& ScriptedPeer::Answer(std::vector<uint8_t> bytes, uint32_t delayMs) {
  return Do([bytes = std::move(bytes), delayMs](Context& c) { c.Send(bytes, delayMs); });
}

ScriptedPeer& ScriptedPeer::Do(Action action) {
  Last().actions.push_back(std::move(action));
  return *this;
}

ScriptedPeer& ScriptedPeer::Times(int times) {
  // Only rules look at this: zero switches one off, and a negative value means no limit. A step
  // fires once whatever is set here.
  Last().remaining = times;
  return *this;
}

std::string ScriptedPeer::FailureText() const {
  std::string text;
  for (const auto& f : failures) text += f + "\n";
  return text;
}

std::vector<uint8_t> ScriptedPeer::CommandBlock(uint8_t opcode, uint16_t first, uint16_t second) {
  // Both values go high byte first: 0x1234 as `first` puts 0x12 at index 2 and 0x34 at index 3.
  return {opcode,
          0x00,
          static_cast<uint8_t>(first >> 8),
          static_cast<uint8_t>(first & 0xFF),
          static_cast<uint8_t>(second >> 8),
          static_cast<uint8_t>(second & 0xFF),
          0x00,
          protocol::kEndOfBlock};
}

std::vector<uint8_t> ScriptedPeer::Packet(const std::vector<uint8_t>& data) {
  std::vector<uint8_t> packet = data;
  uint8_t sum = 0;
  // The check byte is the XOR of the data: 01 03 gets 02 appended.
  for (uint8_t b : data) sum ^= b;
  packet.push_back(sum);
  return packet;
}

std::vector<uint8_t> ScriptedPeer::WithLeadIn(const std::vector<uint8_t>& data) {
  // The lead-in stands outside the checksum.
  return Concat({{protocol::kLeadIn}, Packet(data)});
}

std::vector<uint8_t> ScriptedPeer::Repeat(uint8_t value, size_t count) { return std::vector<uint8_t>(count, value); }

std::vector<uint8_t> ScriptedPeer::Concat(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

std::string ScriptedPeer::Hex(const std::vector<uint8_t>& bytes) {
  std::string text;
  // Keeps failure texts short: of 257 bytes the first 16 are shown, followed by the total.
  const size_t shown = std::min<size_t>(bytes.size(), 16);
  for (size_t i = 0; i < shown; ++i) {
    char two[4];
    std::snprintf(two, sizeof two, "%02X", bytes[i]);
    if (i > 0) text += ' ';
    text += two;
  }
  if (shown < bytes.size()) text += " ... (" + std::to_string(bytes.size()) + " bytes)";
  return text;
}

void ScriptedPeer::OnHostBytes(FakeLine& /*line*/, const std::vector<uint8_t>& bytes, uint64_t atUs,
                               uint32_t hostBaud) {
  // At the wrong speed the whole batch is dropped, and it does not show up in `heard` either.
  if (baud_ != 0 && hostBaud != baud_) {
    garbled += bytes.size();
    return;
  }
  heard.insert(heard.end(), bytes.begin(), bytes.end());
  const size_t n = bytes.size();
  for (size_t k = 0; k < n; ++k) {
    // `atUs` belongs to the last byte, so earlier ones are dated back: of eight bytes at 9600
    // baud, the first arrived 7291 us before the last.
    const uint64_t before = ((n - 1 - k) * kBitTimesUs) / hostBaud;
    pending.emplace_back(bytes[k], atUs - before);
  }
  Process();
}

void ScriptedPeer::OnBreak(FakeLine& /*line*/, bool on, uint64_t atUs) {
  // Each matching rule fires for a break, while bytes go to the first match only. The loop goes by
  // index because an action may add rules and so move the vector's storage.
  for (size_t i = 0; i < rules.size(); ++i) {
    if (rules[i].breakState != (on ? 1 : 0) || rules[i].remaining == 0) continue;
    if (rules[i].remaining > 0) --rules[i].remaining;
    const std::vector<Action> actions = rules[i].actions;
    Context context{*this, line, port, {}, atUs};
    for (const auto& action : actions) action(context);
  }
}

ScriptedPeer::Entry& ScriptedPeer::Last() {
  if (lastIsRule ? rules.empty() : steps.empty()) {
    // A script that attaches an answer to nothing gets a step that never fires.
    failures.push_back("Answer/Do/Times before any step or rule");
    // No queue can reach this count, so once the script gets here Process waits for good and later
    // bytes go unanswered.
    steps.push_back(Entry{Pattern{SIZE_MAX, {}, "nothing"}, {}});
    lastIsRule = false;
  }
  return lastIsRule ? rules.back() : steps.back();
}

ScriptedPeer& ScriptedPeer::AddStep(Pattern pattern) {
  steps.push_back(Entry{std::move(pattern), {}});
  lastIsRule = false;
  return *this;
}

ScriptedPeer& ScriptedPeer::AddRule(Pattern pattern) {
  rules.push_back(Entry{std::move(pattern), {}});
  lastIsRule = true;
  return *this;
}

bool ScriptedPeer::Matches(const Pattern& pattern, const std::vector<uint8_t>& bytes) {
  // Compares only as far as both reach, so the start of a block matches too and the caller has to
  // check the length. An empty prefix matches anything.
  const size_t n = std::min(pattern.prefix.size(), bytes.size());
  return std::equal(pattern.prefix.begin(), pattern.prefix.begin() + static_cast<std::ptrdiff_t>(n), bytes.begin());
}

void ScriptedPeer::Run(Entry& entry, size_t count) {
  // The time has to be taken before the bytes are popped. `count` must be at least 1 and no more
  // than is pending.
  Context context{*this, line, port, {}, pending[count - 1].second};
  for (size_t i = 0; i < count; ++i) {
    context.bytes.push_back(pending.front().first);
    pending.pop_front();
  }
  // Actions may add steps or rules: work on a copy.
  const std::vector<Action> actions = entry.actions;
  for (const auto& action : actions) action(context);
}

void ScriptedPeer::Process() {
  // Bytes from a nested call stay in `pending`, and the loop already running picks them up.
  if (processing) return;  // an action that makes the host talk again
  processing = true;
  enum class RuleOutcome { Fired, Waiting, None };
  auto tryRules = [this]() {
    std::vector<uint8_t> head;
    for (const auto& p : pending) head.push_back(p.first);
    for (size_t i = 0; i < rules.size(); ++i) {
      Entry& rule = rules[i];
      if (rule.breakState >= 0 || rule.remaining == 0 || rule.pattern.count == 0) continue;
      if (!Matches(rule.pattern, head)) continue;
      // The first rule that fits so far claims the bytes, and later rules are not tried while it
      // waits for the rest.
      if (head.size() < rule.pattern.count) return RuleOutcome::Waiting;
      if (rule.remaining > 0) --rule.remaining;
      // An action may add a rule and move the vector, which would leave `rule` dangling, so Run
      // gets a copy.
      Entry copy = rule;
      Run(copy, rule.pattern.count);
      return RuleOutcome::Fired;
    }
    return RuleOutcome::None;
  };

  while (!pending.empty()) {
    if (nextStep < steps.size()) {
      const size_t count = steps[nextStep].pattern.count;
      // A step waits for its full count before anything is compared, and rules get no look at the
      // bytes until then.
      if (pending.size() < count) break;
      std::vector<uint8_t> bytes;
      for (size_t i = 0; i < count; ++i) bytes.push_back(pending[i].first);
      if (Matches(steps[nextStep].pattern, bytes)) {
        Entry step = steps[nextStep];
        // Moves on before the actions run, so a step they add comes after this one.
        ++nextStep;
        Run(step, count);
        continue;
      }
      const RuleOutcome outcome = tryRules();
      if (outcome == RuleOutcome::Fired) continue;
      if (outcome == RuleOutcome::Waiting) break;
      failures.push_back("step " + std::to_string(nextStep + 1) + ": expected " + steps[nextStep].pattern.what +
                         ", got " + Hex(bytes));
      // The bytes are dropped but the step stays current, so the next ones are held against it
      // again.
      for (size_t i = 0; i < count; ++i) pending.pop_front();
      continue;
    }
    const RuleOutcome outcome = tryRules();
    if (outcome == RuleOutcome::Fired) continue;
    if (outcome == RuleOutcome::Waiting) break;
    failures.push_back("unexpected byte " + Hex({pending.front().first}));
    // Dropping a single byte lets a rule still match from the next one.
    pending.pop_front();
  }
  processing = false;
}
