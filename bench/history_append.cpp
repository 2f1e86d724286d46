// SPDX-License-Identifier: GPL-2.0-or-later
// What one history record costs: the update writes one every 32 blocks of
// the transfer, in the pause of 100 ms that the protocol makes before the
// next block anyway, so a record costs the transfer nothing as long as its
// append (open, lock, write, flush to the disk, close) stays well inside
// that pause.
//
//   jt605bench-history [--records N] [--folder DIR] [--markdown]
//
// Appends N (200) records of an update under way to a new history file in a
// folder of its own below DIR (default: where the history itself lives, so
// on the same disk), then removes it. Prints one JSON line, or with
// --markdown the section of bench/RESULTS.md.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>
#include <nlohmann/json.hpp>

#include "platform/history_file_store.h"
#include "platform/system_history_store.h"
#include "workflow/json_line.h"
#include "workflow/update_attempt.h"
#include "workflow/update_history.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The system's file calls, with the time of every flush noted.
class TimedFile final : public HistoryFile {
 public:
  TimedFile(std::unique_ptr<HistoryFile> file, std::vector<double>& flushes) : file(std::move(file)), flushes(flushes) {}
  Locking TryLock(Lock kind, std::string& why) override { return file->TryLock(kind, why); }
  void Unlock() override { file->Unlock(); }
  std::optional<char> LastByte() override { return file->LastByte(); }
  size_t Append(std::string_view bytes, std::string& why) override { return file->Append(bytes, why); }
  bool Flush(std::string& why) override {
    const Clock::time_point start = Clock::now();
    const bool ok = file->Flush(why);
    flushes.push_back(Ms(Clock::now() - start));
    return ok;
  }
  bool Read(char* buffer, size_t size, size_t& got, std::string& why) override {
    return file->Read(buffer, size, got, why);
  }

 private:
  std::unique_ptr<HistoryFile> file;
  std::vector<double>& flushes;
};

class TimedFiles final : public HistoryFiles {
 public:
  explicit TimedFiles(std::vector<double>& flushes) : files(MakeSystemHistoryFiles()), flushes(flushes) {}
  bool IsSeparator(char c) const override { return files->IsSeparator(c); }
  bool MakeFolder(const std::string& folder, std::string& why) override { return files->MakeFolder(folder, why); }
  bool Exists(const std::string& path) override { return files->Exists(path); }
  std::unique_ptr<HistoryFile> OpenToAppend(const std::string& path, std::string& why) override {
    std::unique_ptr<HistoryFile> file = files->OpenToAppend(path, why);
    return file ? std::make_unique<TimedFile>(std::move(file), flushes) : nullptr;
  }
  std::unique_ptr<HistoryFile> OpenToRead(const std::string& path, bool& missing, std::string& why) override {
    return files->OpenToRead(path, missing, why);
  }
  void FlushFolder(const std::string& folder) override { files->FlushFolder(folder); }
  void Pause(uint32_t ms) override { files->Pause(ms); }

 private:
  std::unique_ptr<HistoryFiles> files;
  std::vector<double>& flushes;
};

double Quantile(std::vector<double> values, double q) {
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, static_cast<size_t>(q * static_cast<double>(values.size())))];
}

double Mean(const std::vector<double>& values) {
  double sum = 0;
  for (double v : values) sum += v;
  return sum / static_cast<double>(values.size());
}

}  // namespace

int main(int argc, char** argv) {
  int records = 200;
  bool markdown = false;
  std::filesystem::path base = std::filesystem::path(MakeSystemHistoryStore()->Location()).parent_path();
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--records" && i + 1 < argc) records = std::max(1, std::atoi(argv[++i]));
    else if (arg == "--folder" && i + 1 < argc) base = argv[++i];
    else if (arg == "--markdown") markdown = true;
    else {
      std::fprintf(stderr, "usage: jt605bench-history [--records N] [--folder DIR] [--markdown]\n");
      return 64;
    }
  }
  const std::filesystem::path folder = base / ("bench-" + NewAttemptId());
  const std::string path = (folder / "history.jsonl").string();

  // A record of the transfer under way, as long as a real one.
  UpdateAttempt attempt;
  attempt.started = std::chrono::system_clock::now();
  attempt.id = NewAttemptId();
  attempt.portChosen = attempt.port = "COM1";
  attempt.cameraId = "NORVO JT605 ZOOM DEMO CAMERA";
  attempt.cameraVersion = "1.05";
  attempt.filePath = "/home/someone/Downloads/jt605-firmware-1.06.fw";
  attempt.fileVersion = "1.06";
  attempt.fileChecked = true;
  attempt.checkValue = 0xEACC;
  attempt.downloadStarted = true;
  attempt.blocksAcknowledged = 1024;
  attempt.durationMs = 105000;
  std::vector<double> flushes, appends;
  HistoryFileStore store(path, std::make_unique<TimedFiles>(flushes));
  UpdateHistory history(store, ProgramIdentity{"jt605fw-cli", "bench", [](const std::string&) { return "/dev/ttyUSB0"; },
                                               [](const std::string&) { return "A50285BI"; }},
                        nullptr);
  const std::string line = history.RecordLine(attempt);
  for (int n = 0; n < records; ++n) {
    std::string why;
    const Clock::time_point start = Clock::now();
    if (!store.Append(line, why)) {
      std::fprintf(stderr, "jt605bench-history: %s: %s\n", path.c_str(), why.c_str());
      return 1;
    }
    appends.push_back(Ms(Clock::now() - start));
  }
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);

  const double maxMs = *std::max_element(appends.begin(), appends.end());
  if (markdown) {
    std::printf("## One history record\n\n"
                "Made by `jt605bench-history`: %d appends of a %zu-byte record to a file beside the history\n"
                "(on its disk). The update writes one every 32 blocks, inside the 100 ms pause before the next\n"
                "block.\n\n"
                "| append mean ms | p50 | p99 | max | flush mean ms | flush max |\n"
                "|---:|---:|---:|---:|---:|---:|\n"
                "| %.3f | %.3f | %.3f | %.3f | %.3f | %.3f |\n",
                records, line.size(), Mean(appends), Quantile(appends, 0.5),
                Quantile(appends, 0.99), maxMs, Mean(flushes), *std::max_element(flushes.begin(), flushes.end()));
    return 0;
  }
  // Milliseconds to the microsecond, as the table shows them.
  const auto ms = [](double value) { return std::round(value * 1000) / 1000; };
  std::fputs(JsonLine(Json{{"bench", "history-append"},
                           {"records", records},
                           {"record_bytes", line.size()},
                           {"append_mean_ms", ms(Mean(appends))},
                           {"append_p50_ms", ms(Quantile(appends, 0.5))},
                           {"append_p99_ms", ms(Quantile(appends, 0.99))},
                           {"append_max_ms", ms(maxMs)},
                           {"flush_mean_ms", ms(Mean(flushes))},
                           {"flush_max_ms", ms(*std::max_element(flushes.begin(), flushes.end()))}})
                 .c_str(),
             stdout);
  return 0;
}
