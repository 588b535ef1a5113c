#include "app/edition.h"

namespace veridon::edition {
namespace {

// The catalogue of the edition's theme booklets, in menu order. Positions 1
// to 33 are the numbers 1 to 33; then the later booklets of the main series
// (with gaps, "90" in two parts at positions 52 and 53), the five volumes of
// letters E01 to E05 and the four booklets of notes S1 to S4. Titles are
// Windows-1252. A file name is the number ("/" as "_"), a blank and the title
// with the characters that Windows forbids in file names written as "_".
constexpr std::array<BookletRow, kBookletCount> kBooklets = {{
    {"1", "First Light", "1 First Light.pdf"},
    {"2", "The Open Door", "2 The Open Door.pdf"},
    {"3", "On Patience", "3 On Patience.pdf"},
    {"4", "The Quiet Hour", "4 The Quiet Hour.pdf"},
    {"5", "Why Wait?", "5 Why Wait_.pdf"},
    {"6", "Bread for the Journey", "6 Bread for the Journey.pdf"},
    {"7", "The Gift of Morning", "7 The Gift of Morning.pdf"},
    {"8", "Paths of Mercy", "8 Paths of Mercy.pdf"},
    {"9", "On Gratitude", "9 On Gratitude.pdf"},
    {"10", "The Listening Heart", "10 The Listening Heart.pdf"},
    {"11", "Seeds and Harvest", "11 Seeds and Harvest.pdf"},
    {"12", "What Is Faith?", "12 What Is Faith_.pdf"},
    {"13", "The Lamp Within", "13 The Lamp Within.pdf"},
    {"14", "Walking Together", "14 Walking Together.pdf"},
    {"15", "On Forgiveness", "15 On Forgiveness.pdf"},
    {"16", "The Still Water", "16 The Still Water.pdf"},
    {"17", "Voices of Comfort", "17 Voices of Comfort.pdf"},
    {"18", "Voices of Comfort", "18 Voices of Comfort.pdf"},
    {"19", "The Narrow Bridge", "19 The Narrow Bridge.pdf"},
    {"20", "Fr\xFC" "chte des Friedens", "20 Fr\xFC" "chte des Friedens.pdf"},
    {"21", "On Prayer", "21 On Prayer.pdf"},
    {"22", "Strength in Weakness", "22 Strength in Weakness.pdf"},
    {"23", "The House of Many Rooms", "23 The House of Many Rooms.pdf"},
    {"24", "Who Is My Neighbour?", "24 Who Is My Neighbour_.pdf"},
    {"25", "The Turning of the Year", "25 The Turning of the Year.pdf"},
    {"26", "On Sorrow and Hope", "26 On Sorrow and Hope.pdf"},
    {"27", "The Shepherd's Care", "27 The Shepherd's Care.pdf"},
    {"28", "Light on the Path", "28 Light on the Path.pdf"},
    {"29", "Rest for the Weary", "29 Rest for the Weary.pdf"},
    {"30", "The Word and the Silence", "30 The Word and the Silence.pdf"},
    {"31", "On Courage", "31 On Courage.pdf"},
    {"32", "Children of the Dawn", "32 Children of the Dawn.pdf"},
    {"33", "The Promise Kept", "33 The Promise Kept.pdf"},
    {"35", "Letters to a Seeker", "35 Letters to a Seeker.pdf"},
    {"37", "The Healing Hand", "37 The Healing Hand.pdf"},
    {"38", "On Humility", "38 On Humility.pdf"},
    {"41", "Der Trost der N\xE4he", "41 Der Trost der N\xE4he.pdf"},
    {"42", "The Vineyard", "42 The Vineyard.pdf"},
    {"44", "Questions at Evening", "44 Questions at Evening.pdf"},
    {"47", "The Wider Circle", "47 The Wider Circle.pdf"},
    {"50", "On Truth: A Reflection", "50 On Truth_ A Reflection.pdf"},
    {"51", "The Garden Gate", "51 The Garden Gate.pdf"},
    {"53", "Love Without Measure", "53 Love Without Measure.pdf"},
    {"56", "The Mountain Road", "56 The Mountain Road.pdf"},
    {"60", "Joy in Small Things", "60 Joy in Small Things.pdf"},
    {"62", "The Watchman's Song", "62 The Watchman's Song.pdf"},
    {"65", "On Work and Rest", "65 On Work and Rest.pdf"},
    {"68", "Where Does Peace Begin?", "68 Where Does Peace Begin_.pdf"},
    {"71", "The Faithful Steward", "71 The Faithful Steward.pdf"},
    {"74", "Songs of Return", "74 Songs of Return.pdf"},
    {"77", "The Hidden Treasure", "77 The Hidden Treasure.pdf"},
    {"90/1", "The Way Home, Part 1", "90_1 The Way Home, Part 1.pdf"},
    {"90/2", "The Way Home, Part 2", "90_2 The Way Home, Part 2.pdf"},
    {"93", "On Dying and Living", "93 On Dying and Living.pdf"},
    {"96", "The Morning Star", "96 The Morning Star.pdf"},
    {"99", "Between \"Yes\" and \"No\"", "99 Between _Yes_ and _No_.pdf"},
    {"104", "The Great Feast", "104 The Great Feast.pdf"},
    {"112", "A New Heaven and a New Earth", "112 A New Heaven and a New Earth.pdf"},
    {"E01", "Letters from Afar, Volume 1", "E01 Letters from Afar, Volume 1.pdf"},
    {"E02", "Letters from Afar, Volume 2", "E02 Letters from Afar, Volume 2.pdf"},
    {"E03", "Letters from Afar, Volume 3", "E03 Letters from Afar, Volume 3.pdf"},
    {"E04", "Letters from Afar, Volume 4", "E04 Letters from Afar, Volume 4.pdf"},
    {"E05", "Letters from Afar, Volume 5", "E05 Letters from Afar, Volume 5.pdf"},
    {"S1", "Notes for Difficult Days", "S1 Notes for Difficult Days.pdf"},
    {"S2", "Notes for Times of Illness", "S2 Notes for Times of Illness.pdf"},
    {"S3", "Notes for the Grieving", "S3 Notes for the Grieving.pdf"},
    {"S4", "Notes for Young Readers", "S4 Notes for Young Readers.pdf"},
}};

// The rights holder of the edition, as printed in the defective-CD message.
constexpr Address kRightsHolder = {
    "Stiftung Veridon Wort",
    "Lindenstra\xDF" "e 14",
    "79098 Freiburg im Breisgau",
    "Germany",
};

}  // namespace

const std::array<BookletRow, kBookletCount>& Booklets() { return kBooklets; }

const Address& RightsHolder() { return kRightsHolder; }

// Read as "The <group> do not intend ..." and as the signature's first line.
std::string_view PublishersGroup() { return "Friends of the Veridon Word"; }

std::string_view SignatoryOne() { return "Margarete Holm"; }

std::string_view SignatoryTwo() { return "Jakob \xD6sterle"; }

}  // namespace veridon::edition
