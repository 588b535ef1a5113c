// The options of mastering that its command line checks: also built into the
// light veridon-cd, which checks the command line before it hands the run to
// veridon-cd-master.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>

#include "tools/mastering/master.h"

namespace veridon::edition {

// The size limit comes first, and the empty id is refused explicitly because all_of is true for an
// empty range.
bool ValidVolumeId(std::string_view id) {
  if (id.empty() || id.size() > 16) return false;
  return std::all_of(id.begin(), id.end(),
                     [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'; });
}

std::optional<std::int64_t> ParseDiscDate(std::string_view text) {
  // Reads exactly n digits from `at`; a text that ends too early gives false, so nothing past its
  // end is read.
  const auto digits = [&](std::size_t at, std::size_t n, int& value) {
    if (at + n > text.size()) return false;
    value = 0;
    for (std::size_t i = at; i < at + n; ++i) {
      if (text[i] < '0' || text[i] > '9') return false;
      value = value * 10 + (text[i] - '0');
    }
    return true;
  };
  std::int64_t seconds = 0;
  // Digits alone are always seconds: "20080901" is not read as a day, and as a count it falls
  // before 1980 and is refused.
  if (!text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos) {
    // Twelve digits stay below 10^12, so the sum cannot overflow.
    if (text.size() > 12) return std::nullopt;
    for (char c : text) seconds = seconds * 10 + (c - '0');
  } else {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // The size is tested before text[4] and text[7] are read.
    if (!digits(0, 4, year) || text.size() < 10 || text[4] != '-' || !digits(5, 2, month) || text[7] != '-' ||
        !digits(8, 2, day)) {
      return std::nullopt;
    }
    if (text.size() > 10) {
      // Exact lengths refuse trailing text, such as a "Z" after the minutes.
      const bool minutes = text.size() == 16 && text[10] == 'T' && digits(11, 2, hour) && text[13] == ':' &&
                           digits(14, 2, minute);
      const bool full = text.size() == 19 && text[10] == 'T' && digits(11, 2, hour) && text[13] == ':' &&
                        digits(14, 2, minute) && text[16] == ':' && digits(17, 2, second);
      if (!minutes && !full) return std::nullopt;
    }
    static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // The month is checked before it indexes kDays, which gives February 29 days; the leap test
    // then refuses the 29th in common years.
    if (month < 1 || month > 12 || day < 1 || day > kDays[month - 1] || (month == 2 && day == 29 && !leap) ||
        hour > 23 || minute > 59 || second > 59) {
      return std::nullopt;
    }
    // Days since 1970-01-01 of the civil date (proleptic Gregorian).
    const int y = year - (month <= 2 ? 1 : 0);
    const int era = y / 400;
    const int yoe = y - era * 400;
    // Years run from March, so the leap day comes last: 1 March gives 0, 29 February 337 + 28 =
    // 365.
    const int doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 1970-01-01, era 4 and doe 135080 give 584388 + 135080 - 719468 = 0.
    const std::int64_t days = static_cast<std::int64_t>(era) * 146097 + doe - 719468;
    seconds = days * 86400 + hour * 3600 + minute * 60 + second;
  }
  // The DOS dates of the archives hold 1980 to 2107; ISO 9660 until 2099 is plenty.
  if (seconds < 315532800 || seconds >= 4102444800) return std::nullopt;
  return seconds;
}

}  // namespace veridon::edition
