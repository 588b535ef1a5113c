/*
 * Builds a ranked word list for generated text and draws words from it with frequencies that fall
 * as the rank rises. The lists are joined from common to rare, converted to Windows-1252 and
 * stripped of duplicates, so a word's position in the vocabulary is its rank. The sampler turns
 * those ranks into a table of cumulative probabilities and maps a random number back to an index
 * in the same vocabulary. Table and vocabulary must therefore keep the same length and order, and
 * adding, removing or moving a word changes what a given seed produces. The title words are
 * separate lists that play no part in the ranking.
 */
#include "tools/mastering/vocabulary.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "platform/ansi.h"

namespace veridon::edition {
namespace {

// The lists are written in UTF-8 here and converted once to Windows-1252.

// The most frequent words, in rank order.
constexpr std::string_view kCommon[] = {
    "the", "and", "of", "to", "in", "you", "is", "that", "God", "a", "his", "my", "for", "with",
    "be", "your", "who", "it", "all", "are", "not", "will", "love", "as", "he", "Lord", "this",
    "from", "me", "they", "their", "heart", "which", "we", "by", "on", "have", "so", "but", "one",
    "our", "light", "those", "when", "word", "through", "life", "shall", "what", "him", "into",
    "has", "way", "also", "spirit", "may", "must", "truth", "there", "was", "can", "only", "its",
    "out", "peace", "an", "no", "do", "soul", "day", "upon", "every", "Father", "were", "been",
    "them", "time", "world", "before", "men", "good", "children", "if", "more", "then", "now",
    "grace", "path", "man", "know", "let", "come", "own", "up", "great", "faith", "see", "give",
    "over", "being", "even", "many", "how", "under", "where", "eternal", "mercy", "such", "hope",
};

// Words of the proclamations' themes, roughly by frequency.
constexpr std::string_view kThemes[] = {
    "prayer", "patience", "strength", "wisdom", "kindness", "joy", "sorrow", "comfort", "morning",
    "evening", "night", "home", "house", "bread", "water", "river", "stone", "mountain", "valley",
    "garden", "field", "seed", "harvest", "tree", "root", "branch", "fruit", "vine", "sheep",
    "shepherd", "flock", "lamp", "fire", "flame", "star", "sun", "moon", "sky", "heaven", "earth",
    "sea", "wind", "storm", "rain", "snow", "winter", "spring", "summer", "autumn", "year",
    "hour", "moment", "silence", "voice", "song", "hymn", "psalm", "blessing", "promise",
    "covenant", "gift", "treasure", "kingdom", "throne", "crown", "servant", "steward", "friend",
    "neighbour", "brother", "sister", "mother", "daughter", "son", "child", "elder", "stranger",
    "pilgrim", "traveller", "seeker", "guide", "teacher", "healer", "watchman", "gate", "door",
    "window", "road", "bridge", "journey", "step", "rest", "work", "hand", "eye", "ear", "mouth",
    "tongue", "breath", "tear", "wound", "healing", "forgiveness", "humility", "courage",
    "gratitude", "devotion", "trust", "longing", "fear", "doubt", "anger", "pride", "envy",
    "greed", "sin", "error", "darkness", "shadow", "dawn", "glory", "honour", "praise",
    "worship", "creation", "creature", "nature", "order", "law", "commandment", "freedom",
    "will", "choice", "deed", "thought", "feeling", "mind", "conscience", "understanding",
    "knowledge", "purpose", "meaning", "destiny", "sacrifice", "suffering", "patient", "gentle",
    "humble", "faithful", "merciful", "holy", "pure", "true", "quiet", "still", "deep", "high",
    "wide", "narrow", "bright", "dark", "clear", "living", "dying", "risen", "hidden", "open",
    "blessed", "beloved", "weary", "young", "old", "new", "first", "last", "whole", "free",
    "near", "far", "inner", "outer", "ready", "willing", "poor", "rich", "hungry", "thirsty",
    "lonely", "lost", "found", "walk", "seek", "find", "ask", "answer", "listen", "hear",
    "speak", "call", "follow", "lead", "carry", "bear", "hold", "keep", "guard", "watch",
    "wait", "trust", "believe", "forgive", "heal", "help", "serve", "share", "bless", "pray",
    "sing", "rejoice", "weep", "mourn", "return", "remain", "abide", "grow", "ripen", "bloom",
    "wither", "fall", "rise", "stand", "kneel", "build", "plant", "sow", "reap", "gather",
    "scatter", "open", "close", "begin", "end", "learn", "teach", "remember", "forget",
    "receive", "offer", "accept", "refuse", "choose", "change", "turn", "awaken", "sleep",
    "dream", "behold", "dwell", "wander", "strive", "overcome", "endure", "suffer", "live",
    "die", "truly", "gently", "quietly", "always", "never", "again", "together", "alone",
    "today", "tomorrow", "yesterday", "forever", "within", "without", "beyond", "among",
    "beside", "toward", "because", "although", "therefore", "whoever", "whatever", "nothing",
    "everything", "someone", "everyone", "each", "other", "another", "these", "very", "much",
    "little", "long", "short", "here", "why", "yet", "still", "already", "soon", "once",
    "God's", "Lord's", "heaven's", "well-being", "self-love", "don't", "it's", "Father's",
    "lovingly", "faithfully", "thankfully", "wonder", "marvel", "miracle", "sign", "witness",
    "testimony", "message", "messenger", "angel", "prophet", "apostle", "disciple", "saint",
    "church", "temple", "altar", "cross", "cup", "table", "feast", "wedding", "banquet",
    "oil", "salt", "wine", "honey", "milk", "wheat", "barley", "grain", "mustard", "fig",
    "olive", "cedar", "lily", "rose", "dove", "eagle", "lion", "lamb", "fish", "net", "boat",
    "shore", "island", "desert", "wilderness", "spring", "well", "fountain", "stream", "flood",
    "ark", "rainbow", "cloud", "thunder", "lightning", "dust", "ashes", "clay", "potter",
};

// German words of the proclamations, some with umlauts and ß.
constexpr std::string_view kGerman[] = {
    "Gnade", "Liebe", "über", "Frieden", "Herz", "Licht", "Seele", "Glaube", "Hoffnung",
    "Wahrheit", "Güte", "Demut", "Geduld", "Stille", "Größe", "Fülle", "Süße", "Schöpfung",
    "Ewigkeit", "Barmherzigkeit", "Weisheit", "Trost", "Nähe", "Freude", "Würde", "Äcker",
    "Öl", "Brücke", "Tür", "Straße", "Grüße", "Gefühl", "Mühe", "Ruhe", "Wüste", "Blüte",
    "Früchte", "Bäume", "Vögel", "Flüsse", "Söhne", "Töchter", "Mütter", "Väter", "Brüder",
    "Führung", "Erlösung", "Vergebung", "Heilung", "Gebet", "Segen", "Dank", "Weg", "Ziel",
    "Himmel", "Erde", "Wort", "Geist", "Kraft", "Treue", "Sehnsucht", "Gewissen", "Ehrfurcht",
    "fröhlich", "gütig", "schön", "müde", "süß", "groß", "weiß", "heilig", "still", "wahr",
    "für", "möge", "können", "dürfen", "müssen", "wäre", "hört", "grüßt", "öffnet", "Übung",
    "Überfluss", "Ärger", "Ängste", "Öffnung", "Übergang", "Äußeres", "Maß", "Fuß", "Gruß",
};

// Word endings that make further, rarer words from the theme words.
constexpr std::string_view kEndings[] = {"s", "ness"};

// Syllables for the rare names of places and people in the proclamations.
constexpr std::string_view kSyllables[] = {
    "am", "bel", "cor", "dan", "el", "far", "gil", "hal", "ir", "jor", "kal", "lem", "mar",
    "nor", "os", "pel", "quin", "ral", "sar", "tor", "ul", "ven", "wal", "yor", "zel", "ae",
    "bri", "cha", "dor", "eth", "fen", "gar", "hen", "ith", "lor", "mir", "nel", "ost", "rin",
    "sel", "tha", "um", "vor", "wyn", "ä", "ö", "ü", "ß"};

// After this conversion each letter takes one byte, umlauts and ß included, which is why the code
// below can change the case of a word through its first char alone.
std::string Ansi(std::string_view utf8) { return Utf8ToAnsi(utf8); }

// The order of the steps sets the ranks: common words, themes mixed with German, derived forms,
// compounds, then names. Moving a step makes its words more or less frequent in the text.
std::vector<std::string> BuildVocabulary() {
  std::vector<std::string> words;
  std::set<std::string> seen;
  // The set only answers whether a word is new, since its own order is alphabetical; the vector
  // keeps the rank order. A repeated word keeps its first and most frequent place: "will" stands
  // among the common words, so its theme entry is dropped. Without this a word would hold two
  // ranks and be drawn too often. The insert copies the word, so it can still be moved into the
  // vector afterwards.
  auto add = [&](std::string w) {
    if (seen.insert(w).second) words.push_back(std::move(w));
  };
  for (auto w : kCommon) add(Ansi(w));
  // Theme words and German words interleaved: about one German word in six.
  std::size_t g = 0;
  // A German word follows every fifth theme word: "prayer" to "kindness" are indexes 0 to 4, then
  // comes "Gnade". Dropped duplicates make the ratio approximate. The check on g stops the mixing
  // when the German list runs out first; the loop after this one appends what is left when the
  // themes do.
  for (std::size_t i = 0; i < std::size(kThemes); ++i) {
    add(Ansi(kThemes[i]));
    if (i % 5 == 4 && g < std::size(kGerman)) add(Ansi(kGerman[g++]));
  }
  while (g < std::size(kGerman)) add(Ansi(kGerman[g++]));
  // Derived forms of the theme words.
  for (auto ending : kEndings) {
    // With the endings in the outer loop, all the forms in "s" rank ahead of those in "ness". A
    // form that is already a word adds nothing: "dark" gives "darkness", which the themes contain.
    for (auto w : kThemes) {
      // Words such as "God's" or "well-being" take no ending, which would give "God'sness".
      if (w.find_first_of("'-") != std::string_view::npos) continue;
      add(Ansi(std::string(w) + std::string(ending)));
    }
  }
  // German compounds: Herz + licht = Herzlicht.
  for (auto a : kGerman) {
    // This tests the first byte of the UTF-8 source, so it passes only words that begin with a
    // plain capital A to Z. It leaves out lower-case words, and also capitalised ones such as
    // "Äcker", whose first letter takes two bytes here.
    if (a.empty() || a[0] < 'A' || a[0] > 'Z') continue;
    for (auto b : kGerman) {
      if (a == b || b.empty() || b[0] < 'A' || b[0] > 'Z') continue;
      std::string tail = Ansi(b);
      // The second part loses its capital because it now stands inside a word. The test above
      // ensures that it is not empty and starts with a plain letter.
      tail[0] = AnsiLowerChar(tail[0]);
      add(Ansi(a) + tail);
    }
  }
  // Names of two and three syllables, capitalised: the rarest words.
  const std::size_t n = std::size(kSyllables);
  // Every ordered pair of syllables makes a name, a syllable paired with itself included.
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j < n; ++j) {
      std::string name = Ansi(kSyllables[i]) + Ansi(kSyllables[j]);
      name[0] = AnsiUpperChar(name[0]);
      add(name);
      // Only some third syllables are used, to limit the number of long names: every ninth one
      // from a start that varies with the pair. With 48 syllables that gives one to six names a
      // pair. For "bel" and "cor", i is 1 and j is 2, so k runs 9, 18, 27, 36, 45 and adds
      // "Belcorjor", "Belcorsar", "Belcorcha", "Belcornel" and "Belcorö".
      for (std::size_t k = (i * 7 + j) % n; k < n; k += 9) {
        std::string longer = name + Ansi(kSyllables[k]);
        add(longer);
      }
    }
  }
  return words;
}

// Keeps the order and any repeats of the list, unlike the vocabulary builder.
std::vector<std::string> Convert(std::initializer_list<std::string_view> list) {
  std::vector<std::string> out;
  for (auto w : list) out.push_back(Ansi(w));
  return out;
}

}  // namespace

// Built on the first call and kept until the program ends, so references to its words stay valid.
// The language makes this first call safe when several threads arrive together.
const std::vector<std::string>& Vocabulary() {
  static const std::vector<std::string> words = BuildVocabulary();
  return words;
}

const std::vector<std::string>& TitleNouns() {
  static const std::vector<std::string> nouns = Convert({
      "Light", "Mercy", "Patience", "Silence", "Hope", "Faith", "Grace", "Comfort", "Prayer",
      "Gratitude", "Courage", "Humility", "Forgiveness", "Harvest", "Morning", "Evening", "Path",
      "Bread", "Water", "Garden", "Shepherd", "Journey", "Promise", "Kingdom", "Heart", "Spirit",
      "Truth", "Peace", "Sorrow", "Joy", "Stranger", "Neighbour", "Lamp", "Door", "Road",
      "Bridge", "Seed", "Vine", "Dawn", "Covenant", "Gnade", "Stille", "Güte", "Nähe", "Trost",
      "Größe", "Sehnsucht", "Demut",
  });
  return nouns;
}

const std::vector<std::string>& TitleAdjectives() {
  static const std::vector<std::string> adjectives = Convert({
      "Quiet", "Hidden", "Open", "Eternal", "Living", "Narrow", "Gentle", "Faithful", "First",
      "Last", "Inner", "Bright", "Deep", "Patient", "Humble", "Holy", "New", "True", "Still",
      "Wide",
  });
  return adjectives;
}

// Fills cumulative_ with one entry per vocabulary word, at the same index.
ZipfSampler::ZipfSampler() {
  constexpr double kHead = 600;
  const auto& words = Vocabulary();
  cumulative_.reserve(words.size());
  double sum = 0;
  for (std::size_t r = 0; r < words.size(); ++r) {
    // 1/r over the first ranks, falling faster (1/r^1.5) over the rare tail
    // of derived words, compounds and names; sqrt is exact in IEEE arithmetic.
    const double rank = static_cast<double>(r + 1);
    // The two formulas meet at rank 600, where the root is 1, so the weights have no jump. At rank
    // 2400 the root is 2 and the weight is 1/4800 instead of 1/2400.
    sum += rank <= kHead ? 1.0 / rank : 1.0 / (rank * std::sqrt(rank / kHead));
    // Each weight is positive, so the running sums ascend, as the binary search in Draw requires.
    cumulative_.push_back(sum);
  }
  // Dividing by the total turns the sums into probabilities and makes the last entry exactly 1.
  for (double& c : cumulative_) c /= sum;
}

// The returned reference points into the shared vocabulary, not into the sampler. The sampler
// itself is not changed; only the generator advances.
const std::string& ZipfSampler::Draw(SplitMix64& rng) const {
  const double u = rng.Unit();
  // Finds the first entry greater than u, so each word is hit in proportion to its weight. With
  // entries 0.5, 0.8 and 1, a draw of 0.3 gives index 0 and a draw of exactly 0.5 gives index 1.
  auto it = std::upper_bound(cumulative_.begin(), cumulative_.end(), u);
  // No entry is greater than a draw of 1, so such a draw falls to the last word instead of reading
  // past the end.
  if (it == cumulative_.end()) --it;
  return Vocabulary()[static_cast<std::size_t>(it - cumulative_.begin())];
}

}  // namespace veridon::edition
