// SPDX-License-Identifier: GPL-2.0-or-later
// SHA-256 by GNU Nettle: small, with a plain init/update/digest interface and
// no configuration read at run time, and on every Debian system already
// (GnuTLS is built on it).
#include <nettle/sha2.h>

#include "workflow/sha256.h"

Sha256Result SystemSha256(std::span<const uint8_t> bytes) {
  sha256_ctx context;
  sha256_init(&context);
  sha256_update(&context, bytes.size(), bytes.data());
  Sha256Digest digest;
  sha256_digest(&context, digest.size(), digest.data());
  return Sha256Result{digest, {}};
}
