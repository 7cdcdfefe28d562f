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
    EXPECT_EQ(layout.caret_x(5), 16) << "after the last letter typed";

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
