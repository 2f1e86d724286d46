// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>

// The records decoded from the camera's 256-byte status block.

// Broken-down local time, each field narrowed to 16 bits.
struct CameraTime {
  int16_t second = 0;
  int16_t minute = 0;
  int16_t hour = 0;
  int16_t day = 0;      // 1-31
  int16_t month = 0;    // 0-11
  int16_t year = 0;     // years since 1900
  int16_t weekday = 0;  // 0-6, Sunday 0
  int16_t yearDay = 0;  // 0-365
  int16_t dst = 0;      // 1 while daylight-saving time is in force
};

struct StatusSummary {
  CameraTime time;
  uint32_t firmwareDigits = 0;  // four digits, the first in the top byte
  int16_t counts[4] = {-1, -1, -1, -1};
  int16_t primaryCount = -1;
  int16_t selectedCount = -1;
  int16_t smallWidth = 96;
  int16_t smallHeight = 72;
  int32_t imageWidth = 640;
  int32_t imageHeight = 480;
};

inline constexpr int kIdentTextSize = 33;  // 32 characters and a NUL

struct CameraIdentity {
  CameraTime time;
  // Caller's buffer of at least kIdentTextSize bytes; never changed by a decode.
  char* text = nullptr;
};
