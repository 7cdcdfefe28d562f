// Where the characters of a line stand as DrawTextW lays it out, and the carets, taps,
// selections and cuts that follow from that.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gdi/Gdi.h"
#include "platform/gdi/TextLayout.h"
#include "tests/platform/gdi/support/Canvas32.h"
#include "tests/platform/gdi/support/TestFont.h"

using gdi_test::Canvas32;
using gdi_test::SelectedFont;

// With the test face every character is an 8-pixel box, so where each one goes is known: the
// Arabic word of "Song أغنية.mp3" stands reversed between "Song " and ".mp3".
TEST(TextLayout, EachCharacterHasItsPlaceCaretAndSelectionInAMixedLine) {
    Canvas32 canvas(8, 8);
    const SelectedFont font(canvas.dc(), platform::test_face_name, -16);
    platform::LineLayout layout;
    const std::u16string text = u"Song أغنية.mp3";
    ASSERT_TRUE(platform::layout_line(canvas.dc(), text, layout));
    EXPECT_EQ(layout.width, 14 * 8);
    EXPECT_FALSE(layout.right_to_left);
    ASSERT_EQ(layout.length(), 14);
    const int lefts[] = {0, 8, 16, 24, 32, 72, 64, 56, 48, 40, 80, 88, 96, 104};
    for (int i = 0; i < 14; ++i) {
        EXPECT_EQ(layout.places[size_t(i)].left, lefts[i]) << i;
        EXPECT_EQ(layout.places[size_t(i)].right, lefts[i] + 8) << i;
        EXPECT_EQ(layout.places[size_t(i)].right_to_left, i >= 5 && i < 10) << i;
    }
    // Through "Song " to the right, through the word to the left, then past its right end.
    const int carets[] = {0, 8, 16, 24, 32, 40, 72, 64, 56, 48, 80, 88, 96, 104, 112};
    for (int p = 0; p <= 14; ++p) {
        EXPECT_EQ(layout.caret_x(p), carets[p]) << p;
        EXPECT_EQ(layout.position_at(carets[p]), p) << p;
    }
    EXPECT_EQ(layout.position_at(-5), 0);
    EXPECT_EQ(layout.position_at(500), 14);
    EXPECT_EQ(layout.position_at(77), 10) << "the word's right end";

    // A selection from "g" into the word shows in two pieces.
    const std::vector<platform::Span> spans = layout.spans(3, 7);
    ASSERT_EQ(spans.size(), 2u);
    EXPECT_EQ(spans[0].left, 24);
    EXPECT_EQ(spans[0].right, 40);
    EXPECT_EQ(spans[1].left, 64);
    EXPECT_EQ(spans[1].right, 80);

    // A text that begins with Arabic runs right to left: its Latin part stands at the left.
    ASSERT_TRUE(platform::layout_line(canvas.dc(), u"أغ ab", layout));
    EXPECT_TRUE(layout.right_to_left);
    const int rtl_lefts[] = {32, 24, 16, 0, 8};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(layout.places[size_t(i)].left, rtl_lefts[i]) << i;
    EXPECT_EQ(layout.caret_x(0), 40);
    EXPECT_EQ(layout.caret_x(2), 24);
    EXPECT_EQ(layout.caret_x(3), 16) << "after the space, where \"ab\" begins";
    EXPECT_EQ(layout.caret_x(5), 0) << "the end of the text at the line's end";

    ASSERT_TRUE(platform::layout_line(canvas.dc(), u"", layout));
    EXPECT_EQ(layout.caret_x(0), 0);
    EXPECT_EQ(layout.position_at(10), 0);
}

// A cluster is shared out among its characters, and text is cut only at a cluster's start.
TEST(TextLayout, ClustersAreSharedAndCutOnlyAtTheirStart) {
    Canvas32 canvas(8, 8);
    const SelectedFont font(canvas.dc(), u"Lohit Devanagari", -24);
    platform::LineLayout layout;
    // र with its vowel sign, a space, then the conjunct of ध, the virama and व.
    const std::u16string text = u"रि ध्व";
    ASSERT_TRUE(platform::layout_line(canvas.dc(), text, layout));
    EXPECT_TRUE(layout.places[0].cluster_start);
    EXPECT_FALSE(layout.places[1].cluster_start) << "the vowel sign belongs to its consonant";
    EXPECT_EQ(layout.cluster_start(1), 0);
    EXPECT_EQ(layout.cluster_start(2), 2);
    EXPECT_EQ(layout.cluster_start(4), 3) << "the virama belongs to its consonant";
    EXPECT_EQ(layout.cluster_start(6), 6);
    EXPECT_LT(layout.places[0].left, layout.places[1].left);
    EXPECT_EQ(layout.places[0].right, layout.places[1].left);
}

// At a change of direction the two ends of the other direction's run are two positions, each
// with a place of its own; the text's start and end stand at the line's edges in its
// direction, where a tap before or past the line goes. Every box is 10 pixels wide.
TEST(TextLayout, EveryPositionHasAPlaceOfItsOwnOnBothSidesOfADirectionChange) {
    Canvas32 canvas(8, 8);
    const SelectedFont font(canvas.dc(), platform::test_face_name, -20);
    struct Case {
        std::u16string text;
        std::vector<int> carets;  // by position
    };
    const Case cases[] = {
        {u"ab \u05D0\u05D1", {0, 10, 20, 30, 40, 50}},
        {u"ab \u05D0\u05D1 cd", {0, 10, 20, 30, 40, 50, 60, 70, 80}},
        {u"\u05D0\u05D1 ab", {50, 40, 30, 20, 10, 0}},
        {u"\u05D0 ab \u05D1", {60, 50, 40, 30, 20, 10, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::vector<int>(c.text.begin(), c.text.end())));
        platform::LineLayout layout;
        ASSERT_TRUE(platform::layout_line(canvas.dc(), c.text, layout));
        ASSERT_EQ(layout.length() + 1, int(c.carets.size()));
        for (int p = 0; p <= layout.length(); ++p) {
            EXPECT_EQ(layout.caret_x(p), c.carets[size_t(p)]) << "position " << p;
            EXPECT_EQ(layout.position_at(c.carets[size_t(p)]), p) << "a tap at " << c.carets[size_t(p)];
        }
        const bool rtl = layout.right_to_left;
        EXPECT_EQ(layout.position_at(rtl ? layout.width + 7 : -7), 0) << "before the line's start";
        EXPECT_EQ(layout.position_at(rtl ? -7 : layout.width + 7), layout.length()) << "past the line's end";
        EXPECT_EQ(layout.position_at(layout.width), rtl ? 0 : layout.length());
    }
}

// A letter made of several characters (a letter and its accent, a consonant and its tone mark,
// an emoji sequence) is one cluster even where the face draws each character apart: text is
// cut and a tap lands only at its ends.
TEST(TextLayout, LettersOfSeveralCharactersAreOneCluster) {
    Canvas32 canvas(8, 8);
    const SelectedFont font(canvas.dc(), platform::test_face_name, -20);
    struct Case {
        std::u16string text;
        std::vector<int> starts;  // the positions that start a cluster, and the end
    };
    const Case cases[] = {
        {u"Cafe\u0301", {0, 1, 2, 3, 5}},
        {u" \u0E40\u0E02\u0E49\u0E32", {0, 1, 2, 4, 5}},
        {u"a\U0001F468\u200D\U0001F469\u200D\U0001F467b", {0, 1, 9, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::vector<int>(c.text.begin(), c.text.end())));
        platform::LineLayout layout;
        ASSERT_TRUE(platform::layout_line(canvas.dc(), c.text, layout));
        std::vector<int> starts;
        for (int p = 0; p < layout.length(); ++p) {
            if (layout.places[size_t(p)].cluster_start) starts.push_back(p);
            EXPECT_EQ(layout.cluster_start(p), *std::prev(std::upper_bound(c.starts.begin(), c.starts.end(), p))) << p;
        }
        starts.push_back(layout.length());
        EXPECT_EQ(starts, c.starts);
        for (int x = -5; x <= layout.width + 5; ++x) {
            const int p = layout.position_at(x);
            EXPECT_TRUE(std::binary_search(c.starts.begin(), c.starts.end(), p)) << "a tap at " << x << " gives " << p;
        }
    }
}
