// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// jt605fw.exe, named by the test's environment as a Linux path.
std::wstring ProgramPath() {
  const char* path = std::getenv("JT605FW_DESKTOP_EXE");
  // An unset variable gives an empty path, which SetUp turns into a failure with a readable
  // message.
  if (path == nullptr) return {};
  std::wstring wide = L"Z:";
  // Wine shows the Linux root as drive Z:, so "/opt/a.exe" becomes "Z:\opt\a.exe". Each byte is
  // widened on its own, so the path has to be plain ASCII.
  for (const char* p = path; *p != '\0'; ++p) wide.push_back(*p == '/' ? L'\\' : static_cast<wchar_t>(*p));
  return wide;
}

class ExeResourcesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path = ProgramPath();
    ASSERT_FALSE(path.empty()) << "JT605FW_DESKTOP_EXE is not set";
    // Mapped as data, the program's code never runs and its imports are not loaded; the handle
    // serves for resource lookups only.
    module = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(module, nullptr) << "error " << GetLastError();
  }
  void TearDown() override {
    // TearDown also runs when an assertion in SetUp failed, so there may be no module to free.
    if (module != nullptr) FreeLibrary(module);
  }
  std::wstring path;
  HMODULE module = nullptr;
};

TEST_F(ExeResourcesTest, IconTwoAndTheTwoBitmapsAreBuiltIn) {
  EXPECT_NE(FindResourceW(module, MAKEINTRESOURCEW(2), RT_GROUP_ICON), nullptr) << "icon 2";
  // LR_CREATEDIBSECTION keeps the colour depth stored in the resource. Without it the bitmap is
  // converted to the screen's depth, and the bmBitsPixel checks below would measure the display
  // instead.
  const HBITMAP background = static_cast<HBITMAP>(
      LoadImageW(module, MAKEINTRESOURCEW(109), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  const HBITMAP digits = static_cast<HBITMAP>(
      LoadImageW(module, MAKEINTRESOURCEW(135), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  ASSERT_NE(background, nullptr);
  ASSERT_NE(digits, nullptr);
  BITMAP b{}, d{};
  GetObjectW(background, sizeof b, &b);
  GetObjectW(digits, sizeof d, &d);
  EXPECT_EQ(b.bmWidth, 506);
  EXPECT_EQ(b.bmHeight, 358);
  EXPECT_EQ(b.bmBitsPixel, 8);
  EXPECT_EQ(d.bmWidth, 96);
  EXPECT_EQ(d.bmHeight, 16);
  EXPECT_EQ(d.bmBitsPixel, 4);
  DeleteObject(background);
  DeleteObject(digits);
}

TEST_F(ExeResourcesTest, VersionResourceNamesTheProgram) {
  DWORD ignored = 0;
  // The version calls take the file's path, not the loaded module; a size of 0 means no version
  // information was found.
  const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
  ASSERT_GT(size, 0u);
  std::vector<char> data(size);
  ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, data.data()));
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
  // The high word of dwFileVersionMS is the major number: a file version 1.6 is held as
  // 0x00010006.
  EXPECT_EQ(HIWORD(fixed->dwFileVersionMS), 1u);
  wchar_t* description = nullptr;
  // The block name is the language 0409 (US English) followed by the code page 04B0 (1200,
  // Unicode). The returned pointer leads into data, so it is not freed and holds only as long as
  // the vector does.
  ASSERT_TRUE(VerQueryValueW(data.data(), L"\\StringFileInfo\\040904B0\\FileDescription",
                             reinterpret_cast<void**>(&description), &length));
  EXPECT_EQ(std::wstring(description), L"Norvo JT605 Zoom Camera Update Software");
}

}  // namespace
