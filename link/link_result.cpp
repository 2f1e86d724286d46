// SPDX-License-Identifier: GPL-2.0-or-later
#include "link/link_result.h"

namespace {

// User-level code of each value 0..18; every other value is -1020.
constexpr int16_t kUserResults[] = {
    0,      // 0 Ok
    -1000,  // 1 BadArgument
    -1011,  // 2 NoMemory
    -1006,  // 3 Rejected
    -1006,  // 4 CameraError
    -1006,  // 5
    -1006,  // 6
    -1006,  // 7 NoResponse
    -1006,  // 8 PortError
    -1020,  // 9
    -1004,  // 10 Cancelled
    -1006,  // 11
    -1006,  // 12 NotReady
    -1020,  // 13 Busy
    -1002,  // 14 CameraUnavailable
    -1022,  // 15
    -1020,  // 16
    -1006,  // 17
    -1002,  // 18
};
// Busy maps to this same code, so the published value alone does not tell an unexpected result
// from Busy.
constexpr int16_t kUnknownUserResult = -1020;

}  // namespace

// Several results share one code, so the mapping cannot be reversed: Rejected, NoResponse and
// NotReady all give -1006.
int16_t UserResultFor(LinkResult result) {
  // Checked as a signed number before it is used as an index, because the enum can hold any 32-bit
  // value: 14 gives -1002, while -1 and 19 lie outside the table.
  const int32_t value = static_cast<int32_t>(result);
  constexpr int32_t count = static_cast<int32_t>(sizeof kUserResults / sizeof kUserResults[0]);
  if (value < 0 || value >= count) return kUnknownUserResult;
  return kUserResults[value];
}

// The names are string literals: they stay valid for the whole run and must not be freed.
const char* LinkResultName(LinkResult result) {
  switch (result) {
    case LinkResult::Ok: return "Ok";
    case LinkResult::BadArgument: return "BadArgument";
    case LinkResult::NoMemory: return "NoMemory";
    case LinkResult::Rejected: return "Rejected";
    case LinkResult::CameraError: return "CameraError";
    case LinkResult::NoResponse: return "NoResponse";
    case LinkResult::PortError: return "PortError";
    case LinkResult::Cancelled: return "Cancelled";
    case LinkResult::NotReady: return "NotReady";
    case LinkResult::Busy: return "Busy";
    case LinkResult::CameraUnavailable: return "CameraUnavailable";
  }
  // Reached by values without an enumerator, even those with their own table row, such as 5.
  return "Unknown";
}
