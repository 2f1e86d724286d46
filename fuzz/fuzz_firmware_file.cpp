// SPDX-License-Identifier: GPL-2.0-or-later
// The firmware-file loader and checks on arbitrary files: the loader alone,
// then a whole update run that picks the file, against a camera on the fake
// line. A file may go on to the download only when its header text and size
// are right; every other file gets the wrong-file question (or the loader's
// message), and nothing reads past the bytes that were loaded.
//
// Input: a mode byte, a size byte, then the file's bytes. Mode bit 0 keeps the
// file as given; otherwise it is cut or padded to the good size plus the size
// byte read as a signed offset, and bit 1 puts the header text in front.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "camera/camera_link.h"
#include "fuzz/fuzz_input.h"
#include "link/protocol.h"
#include "res/string_table.h"
#include "tests/support/fake_line.h"
#include "tests/support/virtual_clock.h"
#include "workflow/firmware_file.h"
#include "workflow/firmware_image.h"
#include "workflow/update_controller.h"
#include "workflow/update_ui.h"

namespace {

constexpr int kPort = 1;

// A camera already in update mode that accepts every command.
class AgreeableCamera : public LinePeer {
 public:
  void OnHostBytes(FakeLine& line, const std::vector<uint8_t>& bytes, uint64_t, uint32_t) override {
    using namespace protocol;
    if (bytes.size() == kHandshakeSize && std::memcmp(bytes.data(), kHandshakeRequest, kHandshakeSize) == 0) {
      line.DeliverAfterMs(kPort, std::vector<uint8_t>(kHandshakeReply, kHandshakeReply + kHandshakeSize), 1);
      return;
    }
    if (bytes.size() == kCommandBlockSize && bytes[7] == kEndOfBlock) {
      if (bytes[0] == kOpSpeed)
        line.DeliverAfterMs(kPort, {kAccept}, 1);
      else
        line.DeliverAfterMs(kPort, {kAccept, kCompleted}, 1);
    }
  }
};

// A front end that picks one file, quits at every question and stops the
// download at its start; it records what the user was shown.
class ScriptedUi : public UpdateUi {
 public:
  ScriptedUi(FakeLine& line, std::string path) : line(line), path(std::move(path)) {}

  Rect ViewClientRect() override { return Rect{0, 0, 800, 600}; }
  void UpdateView() override {}
  int ShowPortDialog(int16_t& portIndex) override {
    portIndex = kPort;
    return kDialogOk;
  }
  int ShowCancelDialog() override { return kDialogCancel; }
  int ShowFileCheckDialog(int16_t variant) override {
    fileChecks.push_back(variant);
    return kDialogCancel;
  }
  void ShowNotFoundDialog() override { ++notFound; }
  void ShowSuccessDialog() override { ++success; }
  void ShowUpdateFailedDialog() override { ++failed; }
  int RunFileDialog(const std::string&, const std::string&, const std::string&, std::string& chosen) override {
    if (fileDialogs++ > 0) return kDialogCancel;
    chosen = path;
    return kDialogOk;
  }
  void ShowMessageBox(const std::string& text, const std::string&) override { messages.push_back(text); }
  void BeginWaitCursor() override { ++cursorDepth; }
  void EndWaitCursor() override { --cursorDepth; }
  int32_t Progress(int32_t kind, int32_t, int32_t) override {
    if (kind == ReportStart) ++downloads;
    return 0;
  }
  std::unique_ptr<CameraLink> CreateLink() override { return std::make_unique<CameraLink>(line); }

  FakeLine& line;
  std::string path;
  int fileDialogs = 0;
  int notFound = 0;
  int success = 0;
  int failed = 0;
  int downloads = 0;
  int cursorDepth = 0;
  std::vector<int16_t> fileChecks;
  std::vector<std::string> messages;
};

std::string TempPath() {
  static const std::string path = "/tmp/jt605fw-fuzz-" + std::to_string(getpid()) + ".fw";
  return path;
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) FuzzFail("temporary file can be written", 0, errno);
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size())
    FuzzFail("temporary file written whole", static_cast<long long>(bytes.size()), 0);
  std::fclose(file);
}

std::vector<uint8_t> MakeFile(FuzzInput& input) {
  using namespace firmware_file;
  const uint8_t mode = input.Byte();
  const int8_t offset = static_cast<int8_t>(input.Byte());
  size_t got = 0;
  const uint8_t* rest = input.Take(input.Remaining(), got);
  std::vector<uint8_t> file(rest, rest + got);
  if (mode & 1) return file;
  file.resize(static_cast<size_t>(kFileSize + offset), 0);
  for (size_t i = got; i < file.size(); ++i) file[i] = static_cast<uint8_t>(i * 31 + (i >> 9));
  if (mode & 2) std::memcpy(file.data(), kHeaderText, kHeaderTextLength);
  return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace firmware_file;
  FuzzInput input(data, size);
  const std::vector<uint8_t> file = MakeFile(input);
  const std::string path = TempPath();
  WriteFile(path, file);

  const bool headerRight =
      file.size() >= static_cast<size_t>(kHeaderTextLength) &&
      std::memcmp(file.data(), kHeaderText, kHeaderTextLength) == 0;
  const bool sizeRight = file.size() == static_cast<size_t>(kFileSize);

  // The loader alone.
  int32_t loadedSize = -5;
  FirmwareImage::LoadError error = FirmwareImage::LoadError::None;
  std::unique_ptr<FirmwareImage> image = FirmwareImage::Load(path, &loadedSize, &error);
  if (loadedSize != static_cast<int32_t>(file.size())) FuzzFail("size of the file", file.size(), loadedSize);
  if (file.empty()) {
    if (image || error != FirmwareImage::LoadError::Empty) FuzzFail("an empty file is refused", 0, 1);
  } else {
    if (!image) FuzzFail("a readable file loads", 1, static_cast<int>(error));
    const size_t held = file.size() < static_cast<size_t>(kMostHeld) ? file.size() : kMostHeld;
    if (image->Held() != held) FuzzFail("bytes held", held, image->Held());
    if (std::memcmp(image->Bytes(), file.data(), held) != 0) FuzzFail("bytes held are the file's", 0, 1);
  }
  image.reset();

  // The whole run with that file.
  VirtualClock clock;
  FakeLine line(clock);
  AgreeableCamera camera;
  line.AttachPeer(kPort, &camera);
  ScriptedUi ui(line, path);
  UpdateController controller(nullptr);
  controller.RunUpdate(ui);

  if (ui.notFound != 0) FuzzFail("the agreeable camera is found", 0, ui.notFound);
  if (ui.cursorDepth != 0) FuzzFail("wait cursor balanced", 0, ui.cursorDepth);
  if (line.IsOpen(kPort)) FuzzFail("port closed at the end of the run", 0, 1);
  if (ui.success != 0) FuzzFail("no success without a download", 0, ui.success);
  if (file.empty()) {
    if (ui.messages.size() != 1 || ui.messages[0] != LoadString(strings::kFileReadError))
      FuzzFail("an empty file gets the read-error message", 1, static_cast<long long>(ui.messages.size()));
    if (!ui.fileChecks.empty() || ui.downloads != 0) FuzzFail("nothing after a failed load", 0, 1);
  } else if (!headerRight || !sizeRight) {
    if (ui.fileChecks.size() != 1 || ui.fileChecks[0] != 0)
      FuzzFail("a wrong file gets the wrong-file question", 1, static_cast<long long>(ui.fileChecks.size()));
    if (ui.downloads != 0) FuzzFail("a wrong file is never sent", 0, ui.downloads);
  } else {
    // The camera answered at once, so its version characters are zero bytes:
    // only a file with zero version characters is the same version.
    char fourth = static_cast<char>(file[kVersionOffset + 3]);
    const bool sameVersion = file[kVersionOffset + 1] == 0 && file[kVersionOffset + 2] == 0 && fourth == 0;
    if (sameVersion) {
      if (ui.fileChecks.size() != 1 || ui.fileChecks[0] != 1) FuzzFail("same version asked", 1, 0);
      if (ui.downloads != 0) FuzzFail("quit at the same-version question sends nothing", 0, ui.downloads);
    } else {
      if (!ui.fileChecks.empty()) FuzzFail("a good file is not questioned", 0, ui.fileChecks[0]);
      if (ui.downloads != 1) FuzzFail("a good file goes to the download", 1, ui.downloads);
      if (ui.failed != 1) FuzzFail("a stopped download is reported as failed", 1, ui.failed);
    }
  }
  std::remove(path.c_str());
  return 0;
}
