// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/camera/support_camera_peer.h"

// Connects a camera model to one port of a fake line and turns the line's log into lists that
// tests can compare. The constructor makes the port present and attaches the peer; from then on
// host bytes go to the model one at a time, and its answers go back through the line. The
// destructor detaches the peer, so the line must outlive it. The free functions below only read
// the log and build on each other, from raw writes to command blocks to opcodes.
CameraPeer::CameraPeer(FakeLine& line, int port, CameraOptions options)
    : model(std::move(options)), line(line), port(port) {
  line.SetPresent(port, true);
  line.AttachPeer(port, this);
}

CameraPeer::~CameraPeer() { line.AttachPeer(port, nullptr); }

void CameraPeer::OnHostBytes(FakeLine& l, const std::vector<uint8_t>& bytes, uint64_t atUs,
                             uint32_t hostBaud) {
  // The bytes of one write arrive one after the other, 10 bit times apart;
  // `atUs` is when the last of them arrived.
  const uint64_t byteUs = hostBaud ? 10'000'000ull / hostBaud : 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    // Counts back from the last byte: at 9600 baud a byte takes 1041 us, so the first of 8 arrives
    // 7287 us before atUs. With a speed of 0 all bytes share atUs.
    const uint64_t arrival = atUs - byteUs * (bytes.size() - 1 - i);
    for (const Transmission& t : model.OnHostByte(bytes[i], arrival, hostBaud)) {
      // Compared with the speed the line has now, which may differ from hostBaud at the time of
      // the write.
      if (t.baud != l.HostBaud(port)) {
        ++lost;
        continue;
      }
      l.Deliver(port, t.bytes, t.atUs);
    }
  }
}

void CameraPeer::OnBreak(FakeLine&, bool on, uint64_t atUs) { model.OnBreak(on, atUs); }

CameraOptions UpdateModeCamera() {
  CameraOptions options;
  options.startInUpdateMode = true;
  return options;
}

#include <cstdio>
#include <cstring>

#include "link/protocol.h"

namespace {
// A block is recognised only if it was sent in a single write, since the log is examined write by
// write.
bool IsCommandBlock(const std::vector<uint8_t>& w) {
  return w.size() == protocol::kCommandBlockSize && w.back() == protocol::kEndOfBlock;
}
bool IsHandshake(const std::vector<uint8_t>& w) {
  return w.size() == protocol::kHandshakeSize &&
         std::memcmp(w.data(), protocol::kHandshakeRequest, protocol::kHandshakeSize) == 0;
}
}  // namespace

std::vector<std::vector<uint8_t>> HostWrites(const FakeLine& line, int port) {
  std::vector<std::vector<uint8_t>> writes;
  for (const FakeLine::Event& e : line.Log())
    if (e.kind == FakeLine::Event::Kind::HostBytes && e.port == port) writes.push_back(e.bytes);
  return writes;
}

std::vector<std::vector<uint8_t>> CommandBlocks(const FakeLine& line, int port) {
  std::vector<std::vector<uint8_t>> blocks;
  for (auto& w : HostWrites(line, port))
    if (IsCommandBlock(w)) blocks.push_back(w);
  return blocks;
}

std::vector<uint8_t> Exchanges(const FakeLine& line, int port) {
  std::vector<uint8_t> out;
  // Keeps the order of the writes. Those that are neither a command block nor a handshake add
  // nothing.
  for (auto& w : HostWrites(line, port)) {
    if (IsCommandBlock(w)) out.push_back(w[0]);
    if (IsHandshake(w)) out.push_back('H');
  }
  return out;
}

int CountOpcode(const FakeLine& line, int port, uint8_t opcode) {
  int n = 0;
  for (auto& b : CommandBlocks(line, port)) n += b[0] == opcode;
  return n;
}

std::string Hex(const std::vector<uint8_t>& bytes) {
  std::string s;
  // Room for a space, two digits and the terminator.
  char buf[4];
  for (size_t i = 0; i < bytes.size(); ++i) {
    // The first byte gets no space before it, so 1E and 00 give "1E 00".
    std::snprintf(buf, sizeof buf, i ? " %02X" : "%02X", bytes[i]);
    s += buf;
  }
  return s;
}
