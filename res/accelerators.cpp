// SPDX-License-Identifier: GPL-2.0-or-later
#include "res/accelerators.h"

#include <iterator>

namespace res {
namespace {

// Keeps the key table as constant static data and hands out a pointer to it, so callers neither
// copy nor free it, and std::size keeps the count in step.
constexpr Accelerator kMain[] = {
    {'N', true, false, kCommandFileNew},
    {'O', true, false, kCommandFileOpen},
    {'Q', true, false, kCommandQuit},
    {kKeyF6, false, false, kCommandNextPane},
    {kKeyF6, false, true, kCommandPrevPane},
};

}  // namespace

const Accelerator* FindAccelerators(int id, size_t& count) {
  if (id == kMainAccelerators) {
    count = std::size(kMain);
    return kMain;
  }
  count = 0;
  return nullptr;
}

}  // namespace res
