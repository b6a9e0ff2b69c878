#pragma once
// Helpers of the NTX tests.

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "platform/dbf/ntx_index.h"

namespace ntxtest {

// The Windows path of a Linux path on drive Z: (ASCII paths only).
inline std::string Win(std::string native) {
  std::replace(native.begin(), native.end(), '/', '\\');
  return "Z:" + native;
}

inline std::string ReadNative(const std::string& native) {
  std::ifstream in(native, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteNative(const std::string& native, const std::string& content) {
  std::ofstream out(native, std::ios::binary | std::ios::trunc);
  out << content;
}

using Entry = std::pair<std::string, std::uint32_t>;

// Every entry of the index in key order, read forwards.
inline std::vector<Entry> Forward(platform::dbf::NtxIndex& index) {
  std::vector<Entry> out;
  for (bool on = index.First(); on; on = index.Next()) out.emplace_back(index.currentKey(), index.currentRecno());
  return out;
}

// Every entry read backwards, returned in key order.
inline std::vector<Entry> Backward(platform::dbf::NtxIndex& index) {
  std::vector<Entry> out;
  for (bool on = index.Last(); on; on = index.Prev()) out.emplace_back(index.currentKey(), index.currentRecno());
  std::reverse(out.begin(), out.end());
  return out;
}

inline platform::dbf::NtxIndex Build(const std::string& path, const platform::dbf::NtxDefinition& definition,
                                     const std::vector<Entry>& entries) {
  platform::dbf::NtxBuilder builder(definition);
  for (const auto& [key, recno] : entries) builder.Add(key, recno);
  return std::move(*builder.Finish(path));
}

}  // namespace ntxtest
