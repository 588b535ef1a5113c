#include "search/query.h"
#include "search/query_stages.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <unordered_map>

#include "app/state.h"
#include "platform/ansi.h"
#include "platform/debuglog.h"
#include "search/indexes.h"
#include "search/wordform.h"

namespace veridon {

namespace {

bool IsSuffix(char c) { return c == 'a' || c == 'b'; }

// The length of the number that starts at the front of list: four
// characters, or five when the fifth is "a" or "b" (fewer at the end).
std::size_t NumberLengthAt(std::string_view list) {
  if (list.size() > 4 && IsSuffix(list[4])) return 5;
  return std::min<std::size_t>(4, list.size());
}

// Calls take(number) for each number of list as AddNumberList reads it.
template <class Take>
void ForEachListedNumber(std::string_view list, Take&& take) {
  std::size_t pos = 0;
  while (pos + 1 < list.size()) {
    const std::string_view number = list.substr(pos, NumberLengthAt(list.substr(pos)));
    take(number);
    pos += number.size();
  }
}

const std::string* StringOf(const StreamValue& value) {
  if (value.Kind() != ValueKind::String) return nullptr;
  return &value.AsString();
}

// The hit set of one query word while it is being collected. A word can hit
// most keys of the index, so numbers are not inserted one by one into a
// sorted set: the well-formed ones (four digits, optionally "a" or "b") are
// marked in a bitmap whose order is their byte order; anything else is kept
// aside. Written out once, in ascending byte order.
class HitCollector {
 public:
  void Add(std::string_view number) {
    const int code = CodeOf(number);
    if (code < 0) {
      others_.emplace_back(number);
      return;
    }
    bits_[static_cast<std::size_t>(code) / 64] |= std::uint64_t{1} << (code % 64);
  }

  void AddList(std::string_view list) {
    ForEachListedNumber(list, [this](std::string_view number) { Add(number); });
  }

  // Keeps only the numbers that other has collected too: the hit set of
  // both words.
  void IntersectWith(HitCollector& other) {
    for (std::size_t word = 0; word < bits_.size(); ++word) bits_[word] &= other.bits_[word];
    SortOthers();
    other.SortOthers();
    std::vector<std::string> both;
    std::set_intersection(others_.begin(), others_.end(), other.others_.begin(), other.others_.end(),
                          std::back_inserter(both));
    others_ = std::move(both);
  }

  // Adds the collected numbers to set (empty) in ascending order, all at once.
  void WriteTo(DSet& set) {
    SortOthers();
    std::size_t count = others_.size();
    for (const std::uint64_t w : bits_) count += static_cast<std::size_t>(__builtin_popcountll(w));
    std::vector<DInternalMap::Entry> entries;
    entries.reserve(count);
    const auto add = [&entries](std::string number) {
      entries.push_back({StreamValue::FromString(std::move(number)), StreamValue()});
    };
    auto other = others_.begin();
    for (std::size_t word = 0; word < bits_.size(); ++word) {
      std::uint64_t w = bits_[word];
      while (w != 0) {
        const int bit = __builtin_ctzll(w);
        w &= w - 1;
        std::string number = TextOf(static_cast<int>(word * 64) + bit);
        while (other != others_.end() && *other < number) add(*other++);
        add(std::move(number));
      }
    }
    while (other != others_.end()) add(*other++);
    // Byte order, each number once: the well-formed ones in the order of
    // their codes, the others (never well-formed) merged among them.
    set.InsertAscending(std::move(entries));
  }

 private:
  static constexpr int kCodes = 10000 * 3;

  // number * 3 + (0 for none, 1 for "a", 2 for "b"); -1 when not well-formed.
  static int CodeOf(std::string_view number) {
    if (number.size() != 4 && number.size() != 5) return -1;
    int n = 0;
    for (std::size_t i = 0; i < 4; ++i) {
      const char c = number[i];
      if (c < '0' || c > '9') return -1;
      n = n * 10 + (c - '0');
    }
    int suffix = 0;
    if (number.size() == 5) {
      if (!IsSuffix(number[4])) return -1;
      suffix = number[4] == 'a' ? 1 : 2;
    }
    return n * 3 + suffix;
  }

  void SortOthers() {
    std::sort(others_.begin(), others_.end());
    others_.erase(std::unique(others_.begin(), others_.end()), others_.end());
  }

  static std::string TextOf(int code) {
    const int n = code / 3;
    const int suffix = code % 3;
    std::string text(4, '0');
    text[0] = static_cast<char>('0' + n / 1000);
    text[1] = static_cast<char>('0' + n / 100 % 10);
    text[2] = static_cast<char>('0' + n / 10 % 10);
    text[3] = static_cast<char>('0' + n % 10);
    if (suffix != 0) text.push_back(suffix == 1 ? 'a' : 'b');
    return text;
  }

  std::array<std::uint64_t, (kCodes + 63) / 64> bits_{};
  std::vector<std::string> others_;
};

std::string_view KeyText(const DInternalMap::Entry& entry) {
  const std::string* key = StringOf(entry.key);
  return key ? std::string_view(*key) : std::string_view();
}

}  // namespace

std::string TakeNextNumber(std::string& list) {
  const std::size_t length = NumberLengthAt(list);
  std::string number = list.substr(0, length);
  list.erase(0, length);
  return number;
}

void AddNumberList(std::string_view list, DSet& set) {
  ForEachListedNumber(list, [&set](std::string_view number) { set.Add(number); });
}

std::string NumberOfResultLine(std::string_view line) {
  const auto blank = line.find(' ');
  return Trim(blank == std::string_view::npos ? line : line.substr(0, blank + 1));
}

std::vector<std::string> FulltextQueryWords(std::string_view fieldText) {
  std::vector<std::string> words;
  std::size_t pos = 0;
  while (pos < fieldText.size()) {
    if (fieldText[pos] == ' ') {
      ++pos;
      continue;
    }
    std::size_t end = fieldText.find(' ', pos);
    if (end == std::string_view::npos) end = fieldText.size();
    // A word with a character that the code page lacks matches nothing: its
    // normal form is empty, a query word without hits.
    // It is no stop word either, even where the empty text is one.
    const std::string_view raw = fieldText.substr(pos, end - pos);
    const bool matchesNothing = HoldsNoAnsiChar(raw);
    std::string word = matchesNothing ? std::string() : NormaliseQueryWord(raw);
    pos = end;
    if (!matchesNothing && StopWords && StopWords->Contains(word)) {
      DebugLog.Message("Stopword ignored " + word);
      continue;
    }
    DebugLog.Message("Search word: " + word);
    words.push_back(std::move(word));
  }
  return words;
}

namespace {

// The diagnostic of one matching key.
void WriteHitMessage(std::string& message, std::string_view key, std::string_view list) {
  message.assign("Adding Result ").append(key).append(" to result set");
  DebugLog.MessageWithData(message, list);
}

// Collects the hits of word into collector; with positions, also notes the
// place of every matching key in the index, in the order of their messages.
void CollectHits(std::string_view word, HitCollector& collector, std::vector<std::size_t>* positions) {
  if (word.empty() || !WordIndex) return;
  std::string message;  // one buffer for the per-key diagnostic
  WordIndexScan().ForEachMatchingKey(word, [&](std::size_t position) {
    const std::string_view list = WordIndex.Value(position);
    WriteHitMessage(message, WordIndex.Key(position), list);
    collector.AddList(list);
    if (positions) positions->push_back(position);
  }, WordIndexFilter());
}

// The messages that collecting the hits of a word writes, once more, for the
// keys at positions.
void RepeatHitMessages(const std::vector<std::size_t>& positions) {
  std::string message;
  for (std::size_t position : positions) WriteHitMessage(message, WordIndex.Key(position), WordIndex.Value(position));
}

}  // namespace

void CollectWordHits(std::string_view word, DSet& hits) {
  HitCollector collector;
  CollectHits(word, collector, nullptr);
  if (hits.Size() == 0) {
    collector.WriteTo(hits);
    return;
  }
  DSet more;
  collector.WriteTo(more);
  for (const auto& entry : more) hits.Add(entry.key);
}

std::unique_ptr<DSet> IntersectSets(const DSet& a, const DSet& b) {
  auto result = std::make_unique<DSet>();
  auto ia = a.begin();
  auto ib = b.begin();
  while (ia != a.end() && ib != b.end()) {
    const int order = CompareValues(ia->key, ib->key);
    if (order < 0) {
      ++ia;
    } else if (order > 0) {
      ++ib;
    } else {
      result->Add(ia->key);
      ++ia;
      ++ib;
    }
  }
  return result;
}

std::unique_ptr<DSet> FulltextResultSet(const std::vector<std::string>& words) {
  auto result = std::make_unique<DSet>();
  if (words.empty()) return result;
  // The hit sets are intersected as they are collected (bitmaps), and only
  // the result becomes a set.
  HitCollector collected;
  // A word that stands again cannot change the result, which already lies
  // within its hits: it is collected once, and each repeat only writes the
  // messages of its matching keys again (when anybody receives them). A
  // pasted text of thousands of short words thus scans once per distinct word.
  struct Seen {
    std::vector<std::size_t> positions;  // the matching keys, for the messages of a repeat
    bool repeats = false;                // the word stands again later
    bool collected = false;
  };
  std::unordered_map<std::string_view, Seen> seen;
  for (const std::string& word : words) {
    auto [it, first] = seen.try_emplace(word);
    if (!first) it->second.repeats = true;
  }
  for (std::size_t i = 0; i < words.size(); ++i) {
    Seen& word = seen[words[i]];
    if (word.collected) {
      if (WordIndex && DebugLog.Listening()) RepeatHitMessages(word.positions);
      continue;
    }
    word.collected = true;
    std::vector<std::size_t>* positions = word.repeats ? &word.positions : nullptr;
    if (i == 0) {
      CollectHits(words[i], collected, positions);
      continue;
    }
    // No early stop when the result becomes empty: every word is collected.
    HitCollector hits;
    CollectHits(words[i], hits, positions);
    collected.IntersectWith(hits);
  }
  collected.WriteTo(*result);
  return result;
}

std::vector<std::string> FulltextResultLines(const DSet& result) {
  std::vector<std::string> lines;
  if (!TitleIndex) return lines;
  lines.reserve(result.Size());
  for (const auto& entry : result) {
    const std::size_t title = TitleIndex.Find(entry.key);
    if (title == SearchIndex::npos) continue;
    lines.push_back(std::string(KeyText(entry)) + " " + std::string(TitleIndex.Value(title)));
  }
  return lines;
}

FulltextOutcome RunFulltextSearch(std::string_view fieldText) {
  FulltextOutcome outcome;
  const std::vector<std::string> words = FulltextQueryWords(fieldText);
  if (words.empty()) {
    outcome.status = FulltextOutcome::Status::NoUsableWord;
    return outcome;
  }
  const std::unique_ptr<DSet> result = FulltextResultSet(words);
  outcome.lines = FulltextResultLines(*result);
  outcome.numbers = result->Size();
  // The test is on the set, not on the lines: numbers without a title still
  // make a result (whose window lists nothing).
  outcome.status = result->Size() == 0 ? FulltextOutcome::Status::NoResult : FulltextOutcome::Status::Found;
  return outcome;
}

std::vector<std::string> ThemeQueryWords(std::string_view fieldText) {
  std::vector<std::string> words;
  std::string remaining = Trim(fieldText);
  while (!remaining.empty()) {
    const auto blank = remaining.find(' ');
    if (blank == std::string::npos) {
      words.push_back(Trim(remaining));
      remaining.clear();
    } else {
      words.push_back(Trim(std::string_view(remaining).substr(0, blank + 1)));
      remaining = Trim(std::string_view(remaining).substr(blank));
    }
  }
  return words;
}

void FilterThemeLines(const std::vector<std::string>& table, ThemeResult& running, std::string_view word) {
  if (IsInstallationFailed()) return;
  const std::string upperWord = AnsiUpperCase(word);
  auto matches = std::make_unique<std::vector<std::string>>();
  // Neither the empty word nor one with a character that the code page lacks
  // matches anything.
  if (!upperWord.empty() && !HoldsNoAnsiChar(upperWord)) {
    for (const std::string& entry : table) {
      if (AnsiUpperCase(entry).find(upperWord) == std::string::npos) continue;
      if (running) {
        const bool inOld = std::any_of(running->begin(), running->end(),
                                       [&](const std::string& old) { return AnsiSameText(old, entry); });
        if (!inOld) continue;
      }
      matches->push_back(entry);
    }
  }
  running = std::move(matches);
}

ThemeResult RunThemeSearch(const std::vector<std::string>& table, std::string_view fieldText) {
  ThemeResult running;
  for (const std::string& word : ThemeQueryWords(fieldText)) FilterThemeLines(table, running, word);
  return running;
}

ThemeEntryParts SplitThemeEntry(std::string_view entry) {
  ThemeEntryParts parts;
  const auto first = entry.find('|');
  if (first == std::string_view::npos) {
    parts.title = entry;
    return parts;
  }
  parts.title = entry.substr(0, first);
  const std::string_view afterTitle = entry.substr(first + 1);
  const auto second = afterTitle.find('|');
  if (second == std::string_view::npos) {
    parts.description = afterTitle;
    return parts;
  }
  parts.description = afterTitle.substr(0, second);
  parts.numbers = afterTitle.substr(second + 1);
  return parts;
}

std::vector<std::string> BookletResultLines(std::string_view numbers) {
  std::vector<std::string> lines;
  if (!TitleIndex) return lines;
  std::string list(numbers);
  while (list.size() > 3) {
    const std::string number = TakeNextNumber(list);
    const std::size_t title = TitleIndex.Find(std::string_view(number));
    if (title == SearchIndex::npos) continue;
    lines.push_back(number + " " + std::string(TitleIndex.Value(title)));
  }
  return lines;
}

}  // namespace veridon
