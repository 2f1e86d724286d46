// SPDX-License-Identifier: GPL-2.0-or-later
// SHA-256 by the system's Cryptography API: Next Generation (bcrypt.dll).
#include <windows.h>
// After windows.h, which it needs.
#include <bcrypt.h>

#include <cstdio>
#include <limits>

#include "workflow/sha256.h"

namespace {

Sha256Result Failure(const char* call, NTSTATUS status) {
  char text[96];
  std::snprintf(text, sizeof text, "%s failed (NTSTATUS 0x%08lX)", call, static_cast<unsigned long>(status));
  return Sha256Result{std::nullopt, text};
}

}  // namespace

Sha256Result SystemSha256(std::span<const uint8_t> bytes) {
  // One call takes a 32-bit count; a firmware file is far below it.
  if (bytes.size() > std::numeric_limits<ULONG>::max()) {
    return Sha256Result{std::nullopt, "more than 4 GiB in one piece"};
  }
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  NTSTATUS status = BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0);
  if (!BCRYPT_SUCCESS(status)) return Failure("BCryptOpenAlgorithmProvider", status);
  Sha256Digest digest;
  // The input is only read; the call's type is not const.
  status = BCryptHash(algorithm, nullptr, 0, const_cast<PUCHAR>(bytes.data()), static_cast<ULONG>(bytes.size()),
                      digest.data(), static_cast<ULONG>(digest.size()));
  BCryptCloseAlgorithmProvider(algorithm, 0);
  if (!BCRYPT_SUCCESS(status)) return Failure("BCryptHash", status);
  return Sha256Result{digest, {}};
}
