// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// Reads a fuzz input front to back; past its end every read gives 0.
class FuzzInput {
 public:
  FuzzInput(const uint8_t* data, size_t size) : data(data), size(size) {}

  bool Empty() const { return pos >= size; }
  size_t Remaining() const { return pos < size ? size - pos : 0; }
  uint8_t Byte() { return pos < size ? data[pos++] : 0; }
  uint16_t Word() {
    uint16_t high = Byte();
    return static_cast<uint16_t>(high << 8 | Byte());
  }
  // Up to `count` bytes from the current position; `got` says how many.
  const uint8_t* Take(size_t count, size_t& got) {
    got = count < Remaining() ? count : Remaining();
    const uint8_t* at = data + pos;
    pos += got;
    return at;
  }

 private:
  const uint8_t* data;
  size_t size;
  size_t pos = 0;
};

// A broken invariant: say which, then crash so that the fuzzer keeps the input.
[[noreturn]] inline void FuzzFail(const char* what, long long expected, long long got) {
  std::fprintf(stderr, "fuzz invariant broken: %s: expected %lld, got %lld\n", what, expected, got);
  std::abort();
}
