#pragma once
// Power cuts for the sweeps: a run's file steps are recorded (Record); for
// each point of it the files are rebuilt from what was handed to the disk
// before it plus (a) none, (b) all, (c) a seeded random part of the later
// changes, and (d) all changes with every creation, rename or deletion
// undone that its folder's sync did not follow.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "platform/os/kill_point.h"
#include "tests/platform/dbf/dbf_test_util.h"

namespace sweeptest {

// One step of a run as recorded, with the bytes it wrote.
struct Recorded {
  platform::os::FileStep step;
  std::string bytes;
};

// The files of a folder after the first `point` steps of a run that began
// with the files `start`, as a power cut leaves them.
class PowerCut {
 public:
  enum class Keep { kNone, kAll, kSome, kAllButFolders };

  PowerCut(const std::vector<Recorded>& steps, std::map<std::string, std::string> start)
      : steps_(steps), start_(std::move(start)) {}

  std::map<std::string, std::string> At(std::size_t point, Keep keep, std::uint32_t seed) const {
    // Which file each step changes, and which steps reached the disk (a
    // later sync of their file, or of their folder for a folder's change).
    std::map<std::string, int> names;  // path -> file
    std::map<int, std::string> contents;
    int next = 0;
    for (const auto& [path, bytes] : start_) {
      names[path] = next;
      contents[next++] = bytes;
    }
    std::vector<int> file(point, -1);
    std::vector<int> created(point, -1);
    for (std::size_t i = 0; i < point; ++i) {
      const platform::os::FileStep& s = steps_[i].step;
      switch (s.kind) {
        case platform::os::FileStepKind::kCreate:
          if (!names.count(s.path)) {
            names[s.path] = next;
            contents[next] = {};
            created[i] = next++;
          }
          file[i] = names[s.path];
          break;
        case platform::os::FileStepKind::kRename:
          if (names.count(s.path)) {
            file[i] = names[s.path];
            names[s.target] = names[s.path];
            names.erase(s.path);
          }
          break;
        case platform::os::FileStepKind::kErase:
          if (names.count(s.path)) file[i] = names[s.path];
          names.erase(s.path);
          break;
        default:
          if (names.count(s.path)) file[i] = names[s.path];
      }
    }
    std::vector<bool> synced(point, false);
    for (std::size_t i = 0; i < point; ++i) {
      const platform::os::FileStep& s = steps_[i].step;
      const bool folderChange = s.kind == platform::os::FileStepKind::kCreate || s.kind == platform::os::FileStepKind::kRename ||
                                s.kind == platform::os::FileStepKind::kErase;
      for (std::size_t j = i + 1; j < point && !synced[i]; ++j) {
        const platform::os::FileStep& later = steps_[j].step;
        if (folderChange) {
          synced[i] = later.kind == platform::os::FileStepKind::kSyncFolder && std::filesystem::path(s.path).parent_path() == later.path;
        } else {
          synced[i] = later.kind == platform::os::FileStepKind::kSync && file[j] == file[i];
        }
      }
    }
    std::mt19937 random(seed);
    std::map<std::string, int> now = NamesAtStart();
    std::map<int, std::string> bytes = contents;
    for (std::size_t i = 0; i < point; ++i) {
      const platform::os::FileStep& s = steps_[i].step;
      bool made = synced[i];
      if (!made) {
        switch (keep) {
          case Keep::kNone: made = false; break;
          case Keep::kAll: made = true; break;
          case Keep::kSome: made = random() % 2 == 0; break;
          case Keep::kAllButFolders:
            made = s.kind != platform::os::FileStepKind::kCreate && s.kind != platform::os::FileStepKind::kRename &&
                   s.kind != platform::os::FileStepKind::kErase;
            break;
        }
      }
      if (!made || file[i] < 0) continue;
      std::string& content = bytes[file[i]];
      switch (s.kind) {
        case platform::os::FileStepKind::kCreate:
          if (created[i] < 0) content.clear();  // an existing file emptied
          now[s.path] = file[i];
          break;
        case platform::os::FileStepKind::kWrite:
          if (content.size() < s.offset + steps_[i].bytes.size()) content.resize(s.offset + steps_[i].bytes.size());
          content.replace(s.offset, steps_[i].bytes.size(), steps_[i].bytes);
          break;
        case platform::os::FileStepKind::kTruncate: content.resize(s.offset); break;
        case platform::os::FileStepKind::kRename:
          for (auto it = now.begin(); it != now.end();) it = it->second == file[i] ? now.erase(it) : std::next(it);
          now[s.target] = file[i];
          break;
        case platform::os::FileStepKind::kErase:
          for (auto it = now.begin(); it != now.end();) it = it->second == file[i] ? now.erase(it) : std::next(it);
          break;
        default: break;
      }
    }
    std::map<std::string, std::string> out;
    for (const auto& [path, id] : now) out[path] = bytes[id];
    return out;
  }

 private:
  std::map<std::string, int> NamesAtStart() const {
    std::map<std::string, int> names;
    int next = 0;
    for (const auto& entry : start_) names[entry.first] = next++;
    return names;
  }

  const std::vector<Recorded>& steps_;
  std::map<std::string, std::string> start_;
};

inline std::map<std::string, std::string> FilesOf(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    files[entry.path().string()] = dbftest::ReadNative(entry.path().string());
  return files;
}

inline void LayDown(const std::string& folder, const std::map<std::string, std::string>& files) {
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  for (const auto& [path, bytes] : files) dbftest::WriteNative(path, bytes);
}

// A recorder (platform::os::RecordFileSteps) that keeps every step in `steps`.
inline std::function<void(const platform::os::FileStep&)> Record(std::vector<Recorded>& steps) {
  return [&steps](const platform::os::FileStep& step) {
    Recorded recorded{step, std::string(step.bytes)};
    recorded.step.bytes = {};
    steps.push_back(std::move(recorded));
  };
}

}  // namespace sweeptest
