/*
 * Tests grapheme segmentation over UTF-16 text. grapheme_boundaries returns every cluster boundary
 * as a code-unit offset, always including 0 and the length. GraphemeSteps answers caret moves
 * (floor, ceil, previous, next) over the same boundaries and says where backspace starts. The
 * cases cover combining marks, emoji sequences, regional indicators, Hangul jamo, consonant stacks
 * of several scripts, CR LF, and unpaired surrogates.
 */
#include "platform/text/Graphemes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Three emoji of two units each plus two ZWJ make 8 units.
const std::u16string family = u"\U0001F468\u200D\U0001F469\u200D\U0001F467";  // 8 units
const std::u16string flags = u"\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7";         // two flags, 4 units each
const std::u16string thumb = u"\U0001F44D\U0001F3FD";                              // with a skin tone

TEST(PlatformGraphemes, BoundariesFollowTheTextSegmentation) {
    struct Case {
        const char* what;
        std::u16string text;
        std::vector<int> boundaries;
    };
    const Case cases[] = {
        {"empty", u"", {0}},
        {"an accent typed after its letter", u"Cafe\u0301", {0, 1, 2, 3, 5}},
        {"a Thai consonant with its tone mark", u"\u0E40\u0E02\u0E49\u0E32", {0, 1, 3, 4}},
        {"a family joined by ZWJ", u"a" + family + u"b", {0, 1, 9, 10}},
        {"a flag is a pair of regional indicators", flags, {0, 4, 8}},
        {"an odd regional indicator stands alone", flags + u"\U0001F1E9", {0, 4, 8, 10}},
        {"a skin tone modifies its emoji", thumb + u"!", {0, 4, 5}},
        {"Hangul jamo make a syllable", u"\u1100\u1161\u11A8\u1100\u1161", {0, 3, 5}},
        {"a Devanagari conjunct", u"\u0915\u094D\u0937\u093F", {0, 4}},
        {"a Khmer stack joined by the coeng", u"\u1797\u17D2\u179B\u17C1\u1784", {0, 4, 5}},
        {"two Khmer stacks on one consonant", u"\u179F\u17D2\u178F\u17D2\u179A\u17B8", {0, 6}},
        {"a Burmese stack joined by the virama", u"\u1012\u1039\u1013", {0, 3}},
        {"a Burmese kinzi: the asat between the virama and its consonant", u"\u1004\u103A\u1039\u1002\u1036", {0, 5}},
        {"a Javanese stack", u"\uA98F\uA9C0\uA9A0", {0, 3}},
        {"a Chakma stack, outside the first plane", u"\U00011107\U00011133\U00011107", {0, 6}},
        {"no stack across a non-joiner", u"\u1781\u17D2\u200C\u1798", {0, 3, 4}},
        {"a coeng before a letter of no stack", u"\u1781\u17D2a", {0, 2, 3}},
        {"CR LF", u"a\r\nb", {0, 1, 3, 4}},
        {"a lone high surrogate", std::u16string{u'a', char16_t(0xD800), u'b'}, {0, 1, 2, 3}},
        {"a lone low surrogate is a character, marks and all", std::u16string{u'a', char16_t(0xDC00), u'\u0301'}, {0, 1, 3}},
        {"a pair is one character", u"x\U0001D11Ey", {0, 1, 3, 4}},
    };
    // Each list holds 0 and the text's length even when the text is empty.
    for (const Case& c : cases) {
        EXPECT_EQ(platform::grapheme_boundaries(c.text), c.boundaries) << c.what;
    }
}

// Text below U+0300 is split without the break iterator; a letter after it makes the
// segmentation run over the same characters, which must split them alike.
TEST(PlatformGraphemes, PlainTextSplitsAsTheSegmentationDoes) {
    // CR, LF and CR LF in several orders, then each unit from 1 to U+02FF followed by CR, so each
    // one's pairing with CR is checked.
    std::u16string plain = u"\r\n\n\r\r\r\n";
    for (char16_t u = 1; u < 0x0300; ++u) {
        plain += u;
        plain += u'\r';
    }
    std::vector<int> expected = platform::grapheme_boundaries(plain);
    // The appended letter is one unit that forms its own cluster: the earlier end, plain.size(),
    // stays a boundary and size+1 becomes the new end.
    expected.push_back(static_cast<int>(plain.size()) + 1);
    EXPECT_EQ(platform::grapheme_boundaries(plain + u"\u05D0"), expected);
}

TEST(PlatformGraphemes, StepsGoOverWholeClusters) {
    const std::u16string text = u"e\u0301" + family + u"\u0E02\u0E49";  // clusters at 0, 2, 10, 12
    const platform::GraphemeSteps steps(text);
    EXPECT_EQ(steps.length(), 12);
    struct Case {
        int position, floor, ceil, previous, next;
    };
    // Positions are clamped: -3 acts as 0 and 40 as 12; previous from 0 stays 0 and next from 12
    // stays 12; 5, inside the family, floors to 2 and ceils to 10.
    const Case cases[] = {
        {-3, 0, 0, 0, 2}, {0, 0, 0, 0, 2}, {1, 0, 2, 0, 2}, {2, 2, 2, 0, 10}, {5, 2, 10, 2, 10},
        {10, 10, 10, 2, 12}, {11, 10, 12, 10, 12}, {12, 12, 12, 10, 12}, {40, 12, 12, 10, 12},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(steps.floor(c.position), c.floor) << c.position;
        EXPECT_EQ(steps.ceil(c.position), c.ceil) << c.position;
        EXPECT_EQ(steps.previous(c.position), c.previous) << c.position;
        EXPECT_EQ(steps.next(c.position), c.next) << c.position;
        // A position is a boundary only when its floor equals it, so -3 and 40 are not, although
        // they clamp onto boundaries.
        EXPECT_EQ(steps.is_boundary(c.position), c.floor == c.position) << c.position;
    }
}

TEST(PlatformGraphemes, BackspaceTakesAMarkOffItsLetterOrTheWholeCluster) {
    struct Case {
        const char* what;
        std::u16string text;
        int from;
    };
    const Case cases[] = {
        {"the accent, leaving its letter", u"Cafe\u0301", 4},
        {"the tone mark, leaving its consonant", u"\u0E40\u0E02\u0E49", 2},
        {"the last of two marks", u"\u0E01\u0E34\u0E48", 2},
        {"a Devanagari vowel sign", u"\u0915\u093F", 1},
        {"a letter", u"ab", 1},
        {"a family whole", u"a" + family, 1},
        {"a flag whole", flags, 4},
        {"a skin-toned emoji whole", thumb, 0},
        {"an emoji with its presentation selector whole", u"\u2764\uFE0F", 0},
        {"a Hangul syllable of jamo whole", u"\u1100\u1161\u11A8", 0},
        {"CR LF whole", u"a\r\n", 1},
        {"nothing before the start", u"", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::GraphemeSteps(c.text).backspace_from(int(c.text.size())), c.from) << c.what;
    }
}

}  // namespace
