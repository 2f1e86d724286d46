// SPDX-License-Identifier: GPL-2.0-or-later
// Files that are no plain files, as only POSIX systems have them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "tests/workflow/temp_files.h"
#include "workflow/firmware_image.h"

namespace {

TEST(Loader, EndlessDeviceIsNotRead) {
  // /dev/zero never ends and cannot be sized: refused as empty, nothing held.
  FirmwareImage::LoadError why = FirmwareImage::LoadError::None;
  int32_t size = 5;
  EXPECT_EQ(FirmwareImage::Load("/dev/zero", &size, &why), nullptr);
  EXPECT_LE(size, 0);
  EXPECT_EQ(why, FirmwareImage::LoadError::Empty);
}

TEST(Loader, PipeIsRefusedWithoutWaiting) {
  // Opening a named pipe for reading would block until someone writes.
  TempDir dir;
  const std::string path = dir.Path("pipe.fw");
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  FirmwareImage::LoadError why = FirmwareImage::LoadError::None;
  int32_t size = 5;
  EXPECT_EQ(FirmwareImage::Load(path, &size, &why), nullptr);
  EXPECT_EQ(why, FirmwareImage::LoadError::Open);
  EXPECT_EQ(size, 5);
}

}  // namespace
