/*
 * Checks how instants turn into text and back, in UTC ISO form and in each culture's general form,
 * and how a settable clock moves. The text tests build an instant with at(), write it, read it
 * back and compare to the second, since neither form carries a fraction. A text that cannot be
 * read gives a result that tests false. The clock test runs one clock through its states in order,
 * so each expected time there builds on the calls before it.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "engine/platform/culture.h"
#include "engine/platform/wall_clock.h"

using namespace engine;
using namespace std::chrono;

namespace {

const std::vector<std::string> kCultures = {"en_US", "en_GB", "de_DE", "fr_FR", "ja_JP", "th_TH"};

// Gives a UTC instant. The fields are not checked here, so callers must pass a real date.
WallSeconds at(int y, unsigned mo, unsigned d, int h, int mi, int s) {
    return sys_days{year{y} / month{mo} / day{d}} + hours{h} + minutes{mi} + seconds{s};
}

TEST(DateTimeTest, IsoTextIsUtcWholeSecondsAndReadsOnlyItsOwnShape) {
    const WallTime t = at(2027, 1, 13, 20, 5, 9) + milliseconds(999);
    EXPECT_EQ(formatIsoUtc(t), "2027-01-13T20:05:09Z");  // the fraction is dropped, not rounded up
    EXPECT_EQ(parseIsoUtc("2027-01-13T20:05:09Z"), at(2027, 1, 13, 20, 5, 9));
    EXPECT_EQ(parseIsoUtc("2028-02-29T23:59:59Z"), at(2028, 2, 29, 23, 59, 59));
    // Each entry spoils one rule: a missing Z, a one-digit month, 29 February in a common year,
    // hour 24, an offset, a fraction, a leading space, a year out of range, a letter among the
    // digits.
    for (const char* bad : {"", "2027-01-13T20:05:09", "2027-01-13 20:05:09Z", "2027-1-13T20:05:09Z",
                            "2027-13-01T00:00:00Z", "2027-02-29T00:00:00Z", "2027-01-13T24:00:00Z",
                            "2027-01-13T20:60:00Z", "2027-01-13T20:05:09+01:00", "2027-01-13T20:05:09.5Z",
                            " 2027-01-13T20:05:09Z", "1969-12-31T23:59:59Z", "9999-01-01T00:00:00Z", "2027-0a-13T20:05:09Z"})
        EXPECT_FALSE(parseIsoUtc(bad)) << bad;
}

TEST(DateTimeTest, EachCulturesGeneralFormReadsBackToTheSecond) {
    const WallTime t = at(2027, 1, 13, 20, 5, 9) + milliseconds(640);
    struct Case {
        std::string culture, part;  // a piece of the written text that marks the culture's form
    };
    // Thai dates count years from 543 BC, so 2027 is written as 2570, cut here to 70.
    for (const Case& c : {Case{"en_US", "1/13/27"}, Case{"en_GB", "13/01/2027"}, Case{"de_DE", "13.01.27"},
                          Case{"fr_FR", "13/01/2027 20:05:09"}, Case{"ja_JP", "2027/01/13 20:05:09"},
                          Case{"th_TH", "13/1/70"}}) {
        SCOPED_TRACE(c.culture);
        const Culture culture(c.culture);
        const std::string text = culture.formatDateTime(t);
        EXPECT_NE(text.find(c.part), std::string::npos) << text;
        // The hour is left out because it reads 8 or 20 depending on the culture.
        EXPECT_NE(text.find("05:09"), std::string::npos) << text;
        // The 640 ms never reach the text, so only the whole second can come back.
        EXPECT_EQ(culture.parseDateTime(text), floor<seconds>(t)) << text;
        // The ISO form comes first whatever the culture.
        EXPECT_EQ(culture.parseDateTime("2027-01-13T20:05:09Z"), at(2027, 1, 13, 20, 5, 9));
        // Nothing left over, and no words.
        EXPECT_FALSE(culture.parseDateTime(text + " x")) << text;
        EXPECT_FALSE(culture.parseDateTime("tomorrow"));
        EXPECT_FALSE(culture.parseDateTime(""));
    }
}

TEST(DateTimeTest, OlderStoresGeneralTextIsReadLeniently) {
    // Short date with a four-digit year and long time, as other platforms write the general form.
    struct Case {
        std::string culture, text;
    };
    for (const Case& c : {Case{"en_US", "1/13/2027 8:05:09 PM"}, Case{"en_GB", "13/01/2027 20:05:09"},
                          Case{"de_DE", "13.01.2027 20:05:09"}, Case{"fr_FR", "13/01/2027 20:05:09"},
                          Case{"ja_JP", "2027/01/13 20:05:09"}, Case{"th_TH", "13/1/2570 20:05:09"}})
        EXPECT_EQ(Culture(c.culture).parseDateTime(c.text), at(2027, 1, 13, 20, 5, 9)) << c.culture << " " << c.text;
}

TEST(DateTimeTest, TextWrittenUnderOneCultureAndReadUnderAnother) {
    const WallTime t = at(2027, 1, 13, 20, 5, 9);
    // The written form is ISO: every culture reads it the same.
    for (const std::string& writer : kCultures)
        for (const std::string& reader : kCultures)
            EXPECT_EQ(Culture(reader).parseDateTime(formatIsoUtc(t)), t) << writer << " -> " << reader;
    // An older store's general text that another culture cannot read is no time at all.
    const std::string us = Culture("en_US").formatDateTime(t);
    // Day 13 makes this certain: read day first, 1/13 would need a thirteenth month.
    for (const char* reader : {"en_GB", "de_DE", "fr_FR", "ja_JP", "th_TH"})
        EXPECT_FALSE(Culture(reader).parseDateTime(us)) << reader << " read " << us;
}

TEST(WallClockTest, SetClockRunsWithTheFramesAndMovesOnByAdvances) {
    WallClock clock;
    const auto before = system_clock::now();
    EXPECT_FALSE(clock.isSet());
    // An unset clock follows the system's, which runs on between the calls, so only a lower bound
    // holds.
    EXPECT_GE(clock.now(), before);
    clock.advance(hours(2));
    EXPECT_GE(clock.now(), before + hours(2));

    const WallTime start = at(2027, 1, 1, 8, 0, 0);
    clock.set(start);
    EXPECT_EQ(clock.now(), start);
    clock.tick(1.5);
    EXPECT_EQ(clock.now(), start + milliseconds(1500));
    clock.advance(hours(13));
    // 08:00:00 plus 1.5 s and 13 hours is 21:00:01.5, and the text drops the half second.
    EXPECT_EQ(formatIsoUtc(clock.now()), "2027-01-01T21:00:01Z");
    clock.advance(-hours(20));  // set back
    EXPECT_EQ(formatIsoUtc(clock.now()), "2027-01-01T01:00:01Z");
}

}  // namespace
