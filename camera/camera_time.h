// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>

#include "link/status_records.h"

// The camera clock (half-seconds since 1997-01-01 00:00:00 local standard
// time) as local broken-down time; nine zeros when it cannot be converted.
void DecodeCameraTime(uint32_t clock, CameraTime* out);
