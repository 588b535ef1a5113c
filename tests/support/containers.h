// Containers made from literals, for tests that need an index or a set.
#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

#include "formats/Containers.h"

namespace veridon::test {

using Pairs = std::initializer_list<std::pair<std::string, std::string>>;

// A map of the pairs, keys and values as strings.
inline std::unique_ptr<DMap> MakeMap(Pairs pairs) {
  auto map = std::make_unique<DMap>();
  for (const auto& [k, v] : pairs) map->Insert(StreamValue::FromString(k), StreamValue::FromString(v));
  return map;
}

// A set of the keys, as strings.
inline std::unique_ptr<DSet> MakeSet(std::initializer_list<std::string> keys) {
  auto set = std::make_unique<DSet>();
  for (const auto& k : keys) set->Add(k);
  return set;
}

}  // namespace veridon::test
