// The system cursors' pictures, drawn for w16 in the manner of Windows 3.0: an arrow in
// black outline filled white, a thin black I-beam and cross, an hourglass, and sizing
// arrows filled black in a white outline; the arrows and the hourglass, having both
// colours, show on light and dark alike. '#' black, 'o' white, '.' transparent (see
// cursor_from_rows).
#include "user/cursor.h"

#include "user/cursor_table.h"

namespace w16 {

namespace {

// The tip, row 0 column 0, is the hot spot {0, 0} given in kSystemCursors, so a column added on
// the left would have to move the hot spot with it.
constexpr std::string_view kArrow[] = {
    "#",
    "##",
    "#o#",
    "#oo#",
    "#ooo#",
    "#oooo#",
    "#ooooo#",
    "#oooooo#",
    "#ooooooo#",
    "#oooooooo#",
    "#ooooo#####",
    "#oo#oo#",
    "#o#.#oo#",
    "##..#oo#",
    "#....#oo#",
    ".....#oo#",
    "......#oo#",
    "......#oo#",
    ".......##",
};

// 17 rows of 5: the hot spot {2, 8} is on the stem, with eight rows above it and eight below.
constexpr std::string_view kIBeam[] = {
    "##.##", "..#..", "..#..", "..#..", "..#..", "..#..", "..#..", "..#..", "..#..",
    "..#..", "..#..", "..#..", "..#..", "..#..", "..#..", "..#..", "##.##",
};

// The hot spot {7, 11} lies in the neck, the row with only columns 6 to 9 black, eleven rows from
// either end.
constexpr std::string_view kHourglass[] = {
    "################",
    "#oooooooooooooo#",
    "################",
    ".#oooooooooooo#.",
    ".#oooooooooooo#.",
    ".#oo########oo#.",
    ".#ooo######ooo#.",
    "..#ooo####ooo#..",
    "...#ooo##ooo#...",
    "....#oo##oo#....",
    ".....#o##o#.....",
    "......####......",
    ".....#o##o#.....",
    "....#oo##oo#....",
    "...#ooo##ooo#...",
    "..#oooo##oooo#..",
    ".#ooooo##ooooo#.",
    ".#oooo####oooo#.",
    ".#ooo######ooo#.",
    ".#o##########o#.",
    "################",
    "#oooooooooooooo#",
    "################",
};

// The arms meet at column 10, row 10, which is the hot spot.
constexpr std::string_view kCross[] = {
    "..........#", "..........#", "..........#", "..........#", "..........#",
    "..........#", "..........#", "..........#", "..........#", "..........#",
    "#####################",
    "..........#", "..........#", "..........#", "..........#", "..........#",
    "..........#", "..........#", "..........#", "..........#", "..........#",
};

constexpr std::string_view kUpArrow[] = {
    ".......#.......",
    "......#o#......",
    ".....#ooo#.....",
    "....#ooooo#....",
    "...#ooooooo#...",
    "..#ooooooooo#..",
    ".#ooooooooooo#.",
    "#####ooooo#####",
    "....#ooooo#....",
    "....#ooooo#....",
    "....#ooooo#....",
    "....#ooooo#....",
    "....#ooooo#....",
    "....#ooooo#....",
    "....#ooooo#....",
    "....#ooooo#....",
    "....#ooooo#....",
    "....#ooooo#....",
    "....#######....",
};

// 9 x 21 has a true middle pixel, the hot spot {4, 10}. The west-east arrow is made from these
// rows too, so a change here alters both.
constexpr std::string_view kSizeNS[] = {
    "....o....",
    "...o#o...",
    "..o###o..",
    ".o#####o.",
    "o#######o",
    "oooo#oooo",
    "...o#o...",
    "...o#o...",
    "...o#o...",
    "...o#o...",
    "...o#o...",
    "...o#o...",
    "...o#o...",
    "...o#o...",
    "...o#o...",
    "oooo#oooo",
    "o#######o",
    ".o#####o.",
    "..o###o..",
    "...o#o...",
    "....o....",
};

// 16 x 16 has no middle pixel; the hot spot {7, 7} is the black shaft pixel just above and left of
// the centre.
constexpr std::string_view kSizeNWSE[] = {
    ".oooooo.........",
    "o######o........",
    "o#####o.........",
    "o####o..........",
    "o####o..........",
    "o##oo#o.........",
    "o#o..o#o........",
    ".o....o#o.......",
    ".......o#o....o.",
    "........o#o..o#o",
    ".........o#oo##o",
    "..........o####o",
    "..........o####o",
    ".........o#####o",
    "........o######o",
    ".........oooooo.",
};

constexpr std::string_view kSize[] = {
    "..........o..........",
    ".........o#o.........",
    "........o###o........",
    ".......o#####o.......",
    "......o#######o......",
    "......oooo#oooo......",
    "....oo...o#o...oo....",
    "...o#o...o#o...o#o...",
    "..o##o...o#o...o##o..",
    ".o###ooooo#ooooo###o.",
    "o###################o",
    ".o###ooooo#ooooo###o.",
    "..o##o...o#o...o##o..",
    "...o#o...o#o...o#o...",
    "....oo...o#o...oo....",
    "......oooo#oooo......",
    "......o#######o......",
    ".......o#####o.......",
    "........o###o........",
    ".........o#o.........",
    "..........o..........",
};

// What Windows shows while an icon is dragged: an empty frame.
constexpr std::string_view kIcon[] = {
    "####################", "#oooooooooooooooooo#", "#o................o#", "#o................o#",
    "#o................o#", "#o................o#", "#o................o#", "#o................o#",
    "#o................o#", "#o................o#", "#o................o#", "#o................o#",
    "#o................o#", "#o................o#", "#o................o#", "#o................o#",
    "#o................o#", "#o................o#", "#oooooooooooooooooo#", "####################",
};

// The id is both the IDC_ number and the handle a program holds, so it can be compared with an
// HCURSOR directly.
struct SystemCursor {
    uint16_t id;
    CursorImage image;
};

// Named because each serves twice: as it stands, and turned for its partner (kNS transposed for
// IDC_SIZEWE, kNWSE mirrored for IDC_SIZENESW).
constexpr CursorImage kNS = cursor_from_rows(kSizeNS, {4, 10});
constexpr CursorImage kNWSE = cursor_from_rows(kSizeNWSE, {7, 7});

// Hot spots are column first, then row. The table is built at compile time and lasts as long as
// the program. Ids must differ, since the search takes the first match; their order does not
// matter.
constexpr SystemCursor kSystemCursors[] = {
    {32512, cursor_from_rows(kArrow, {0, 0})},        // IDC_ARROW
    {32513, cursor_from_rows(kIBeam, {2, 8})},        // IDC_IBEAM
    {32514, cursor_from_rows(kHourglass, {7, 11})},   // IDC_WAIT
    {32515, cursor_from_rows(kCross, {10, 10})},      // IDC_CROSS
    {32516, cursor_from_rows(kUpArrow, {7, 0})},      // IDC_UPARROW
    {32640, cursor_from_rows(kSize, {10, 10})},       // IDC_SIZE
    {32641, cursor_from_rows(kIcon, {10, 10})},       // IDC_ICON
    {32642, kNWSE},                                   // IDC_SIZENWSE
    {32643, mirrored(kNWSE)},                         // IDC_SIZENESW
    {32644, transposed(kNS)},                         // IDC_SIZEWE
    {32645, kNS},                                     // IDC_SIZENS
};

}  // namespace

const CursorImage* system_cursor(HCURSOR cursor) {
    // The loop variable must stay a reference: the pointer returned goes into kSystemCursors
    // itself, and one into a copy would dangle on return.
    for (const SystemCursor& c : kSystemCursors)
        if (c.id == cursor) return &c.image;
    return nullptr;
}

// The order of the two searches does not change the answer: made handles run from 0x6000 to 0x63FF
// at most (1024 slots), below the lowest system id, 32512 (0x7F00). A made cursor's picture stays
// the table's property, and handle 0 is found in neither.
const CursorImage* cursor_picture(const CursorTable& made, HCURSOR cursor) {
    const CursorImage* c = system_cursor(cursor);
    return c ? c : made.find(cursor);
}

}  // namespace w16
