// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

// The document of the one window: it holds nothing.
class CJt605fwDoc {
 public:
  virtual ~CJt605fwDoc() = default;
  virtual bool OnNewDocument() { return true; }
  virtual void Serialize() {}
};
