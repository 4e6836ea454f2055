#include <gtest/gtest.h>

#include "model_test_support.h"

#include <cstring>
#include <functional>
#include <map>
#include <new>

using namespace lumi;

TEST(ScoreGrid, GrowingKeepsEveryLineAndAddsEmptyOnes) {
    startFresh();
    ScoreGridArray& g = model().ScoreGrid;
    EXPECT_EQ(g.lastLine(), 32);
    g(3, 23, 32).Code = CellCode::Note;
    g(3, 23, -15).Text = QStringLiteral("頭");
    g.growLines(48);
    EXPECT_EQ(g.lastLine(), 48);
    EXPECT_EQ(g.code(3, 23, 32), CellCode::Note);
    EXPECT_EQ(g.get(3, 23, -15).Text, QStringLiteral("頭"));
    for (int l = 33; l <= 48; ++l) EXPECT_FALSE(g.lineAllocated(l));
    EXPECT_TRUE(g.get(10, 5, 48).empty());
}

TEST(ScoreGrid, OutsideTheGridIsTheSubscriptError) {
    startFresh();
    ScoreGridArray& g = model().ScoreGrid;
    EXPECT_TRUE(g.contains(0, -4, -15));
    EXPECT_TRUE(g.contains(59, 37, 32));
    for (auto [c, r, l] : {std::tuple{60, 0, 0}, {-1, 0, 0}, {0, 38, 0}, {0, -5, 0}, {0, 0, 33}, {0, 0, -16}}) {
        EXPECT_FALSE(g.contains(c, r, l));
        EXPECT_THROW(g(c, r, l), VbError);
        EXPECT_THROW(g.get(c, r, l), VbError);
    }
}

TEST(ScoreGrid, ClearCellKeepsAccidentalAndDot) {
    startFresh();
    ScoreCell& c = model().ScoreGrid(5, 23, 0);
    c = ScoreCell{};
    c.Code = CellCode::Note;
    c.Aux = 60;
    c.Degree = 4;
    c.Text = QStringLiteral("延音头");
    c.Accidental = 2;
    c.Dot = 1;
    c.Duration = 3;
    ClearCell(5, 23, 0);
    EXPECT_TRUE(c.empty());
    EXPECT_EQ(c.Aux, 0);
    EXPECT_EQ(c.Degree, 0);
    EXPECT_TRUE(c.Text.isEmpty());
    EXPECT_EQ(c.Accidental, 2);
    EXPECT_EQ(c.Dot, 1);
    EXPECT_EQ(c.Duration, 3);
}

TEST(ScoreGrid, SpecialCodesAreTheBarRowCodes) {
    for (int code : {4, 241, 245, 251, 253}) EXPECT_TRUE(IsSpecialCode(code)) << code;
    for (int code : {0, -1, 3, 240, 252, 254, 1001}) EXPECT_FALSE(IsSpecialCode(code)) << code;
}

TEST(ScoreGrid, EmptyLinesCostNoCells) {
    startFresh();
    ScoreGridArray& g = model().ScoreGrid;
    g.growLines(4 * (kLastLineMax + 1) + 16);
    EXPECT_EQ(g.allocatedLines(), 0u);
    g(2, 5, 100).Code = CellCode::KeyCell;
    EXPECT_EQ(g.allocatedLines(), 1u);
}

TEST(ScoreGrid, ARowViewIsTheCellsOfItsColumnsAndOnlyWrittenRowsAreStored) {
    startFresh();
    ScoreGridArray& g = model().ScoreGrid;
    const ScoreGridArray& view = g;
    EXPECT_EQ(view.lineRows(7), nullptr);  // reading allocates nothing
    (void)view.get(5, Row::Melody, 7);
    EXPECT_FALSE(g.lineAllocated(7));
    const size_t before = g.storedRows();
    g(5, Row::Melody, 7).Code = CellCode::Note;
    g(5, Row::Highest, 7).Code = 3;
    EXPECT_EQ(g.storedRows(), before + 2);
    const ScoreCell* const* rows = view.lineRows(7);
    ASSERT_NE(rows, nullptr);
    const int k = 5 - g.firstColumn();
    EXPECT_EQ(rows[Row::Melody - Row::Lowest][k].Code, CellCode::Note);
    EXPECT_EQ(rows[Row::Highest - Row::Lowest][k].Code, 3);
    EXPECT_EQ(rows[Row::Melody - Row::Lowest + 1], nullptr);
    g(5, Row::Lowest, 7).Aux = 9;
    EXPECT_EQ(g.code(5, Row::Melody, 7), CellCode::Note);
    EXPECT_EQ(g.code(5, Row::Highest, 7), 3);
    EXPECT_EQ(view.lineRows(7)[0][k].Aux, 9);
    EXPECT_TRUE(g.get(4, Row::Melody, 7).empty());
    EXPECT_TRUE(g.get(6, Row::Lowest, 7).empty());
    EXPECT_TRUE(g.get(5, Row::Melody + 1, 7).empty());
    // A cleared line gives its rows back.
    g.clearLine(7);
    EXPECT_EQ(g.storedRows(), before);
    for (int l : {33, -16}) EXPECT_EQ(view.lineRows(l), nullptr);
}

// A pass looking for codes reads only the rows rowsWritten names, so every way
// to a writable cell must name its row, and only a line's re-creation or
// clearing may forget it.
TEST(ScoreGrid, EveryCellThatCanHoldACodeIsNamedInItsColumnsWrittenRows) {
    startFresh();
    ScoreGridArray& g = model().ScoreGrid;
    const auto bit = [](int row) { return uint64_t{1} << (row - Row::Lowest); };
    EXPECT_EQ(g.rowsWritten(10, 5), 0u);
    g(10, 23, 5).Code = CellCode::Note;
    *g.find(10, Row::BarRow, 5) = ScoreCell{};  // a whole cell written, here an empty one
    (void)g(10, Row::Highest, 5);               // handed out, even if only read
    (void)g.get(10, 17, 5);                     // read-only: not named
    EXPECT_EQ(g.rowsWritten(10, 5), bit(23) | bit(Row::BarRow) | bit(Row::Highest));
    EXPECT_EQ(g.rowsWritten(11, 5), 0u);
    EXPECT_EQ(g.find(99, 23, 5), nullptr);
    EXPECT_EQ(g.rowsWritten(99, 5), 0u);

    // The compilers' results leave the rows as they are; they need an allocated line.
    const uint64_t before = g.revision();
    ScoreCell* row = g.rowForResults(17, 5);
    ASSERT_NE(row, nullptr);
    row[10 - g.firstColumn()].Key = 60;
    EXPECT_EQ(g.rowsWritten(10, 5), bit(23) | bit(Row::BarRow) | bit(Row::Highest));
    EXPECT_GT(g.revision(), before);
    EXPECT_EQ(g.get(10, 17, 5).Key, 60);
    EXPECT_EQ(g.rowForResults(17, 6), nullptr);
    EXPECT_FALSE(g.lineAllocated(6));

    // Moved with the grid; forgotten with the line.
    ScoreGridArray moved(std::move(g));
    EXPECT_EQ(moved.rowsWritten(10, 5), bit(23) | bit(Row::BarRow) | bit(Row::Highest));
    moved.clearLine(5);
    EXPECT_EQ(moved.rowsWritten(10, 5), 0u);
    moved(10, 23, 5).Code = CellCode::Note;
    moved.create(moved.firstColumn(), moved.lastColumn(), moved.firstLine(), moved.lastLine());
    EXPECT_EQ(moved.rowsWritten(10, 5), 0u);
}

// A long score's lines past the first ones take their blocks from large
// chunks; a cleared line's block goes back, emptied, for the next line that
// needs one, and a grid let go returns its chunks: whatever a grid
// went through, each line reads what was last written to it and nothing of a
// line cleared or a grid let go before.  The texts of every cell let go are
// freed (the sanitizers of the test build report any left behind).
TEST(ScoreGrid, LongGridsKeepTheirLinesThroughClearingGrowingRecreatingAndMoving) {
    // One text a line, so a cell that survived where it should not shows whose it was.
    const auto fill = [](ScoreGridArray& g, int first, int last, const QString& mark) {
        for (int l = first; l <= last; ++l) {
            ScoreCell& cell = g(l % 50 + 2, Row::Melody, l);
            cell.Code = CellCode::Note;
            cell.Text = mark + QString::number(l);
            g(l % 50 + 2, Row::BarRow, l).Code = CellCode::BarLine;
            g.rowForResults(Row::Melody, l)[l % 50 + 2 - g.firstColumn()].Key = 60;
        }
    };
    // Every cell of each line: the two written cells of a filled line, nothing else.
    const auto expectLines = [](const ScoreGridArray& g, const std::map<int, QString>& filled, int upTo) {
        for (int l = g.firstLine(); l <= upTo; ++l) {
            const auto it = filled.find(l);
            EXPECT_EQ(g.lineAllocated(l), it != filled.end()) << l;
            const ScoreCell* const* rows = g.lineRows(l);
            for (int c = g.firstColumn(); c <= g.lastColumn(); ++c) {
                if (!rows) {
                    ASSERT_EQ(g.rowsWritten(c, l), 0u);
                    continue;
                }
                const bool mineColumn = it != filled.end() && c == l % 50 + 2;
                uint64_t want = 0;
                for (int r = Row::Lowest; r <= Row::Highest; ++r) {
                    const ScoreCell* stored = rows[r - Row::Lowest];
                    // Nothing left behind, not even a field no comparison looks at.
                    static const unsigned char zero[sizeof(ScoreCell)] = {};
                    if (!stored) continue;
                    const ScoreCell& cell = stored[c - g.firstColumn()];
                    if (!mineColumn || (r != Row::Melody && r != Row::BarRow)) {
                        ASSERT_EQ(std::memcmp(static_cast<const void*>(&cell), zero, sizeof cell), 0)
                            << "cell " << c << "," << r << "," << l;
                        continue;
                    }
                    want |= uint64_t{1} << (r - Row::Lowest);
                    ASSERT_EQ(cell.Code, r == Row::Melody ? CellCode::Note : CellCode::BarLine) << l;
                    ASSERT_EQ(cell.Text, r == Row::Melody ? it->second + QString::number(l) : QString()) << l;
                }
                ASSERT_EQ(g.rowsWritten(c, l), want) << c << "," << l;
            }
        }
    };
    const auto range = [](int first, int last, const QString& mark, std::map<int, QString> into = {}) {
        for (int l = first; l <= last; ++l) into[l] = mark;
        return into;
    };
    // Lines 0..599: the first lines on the heap, the rest over more than one chunk.
    const auto longGrid = [&](const QString& mark) {
        ScoreGridArray g;
        g.create(0, 59, 0, 599);
        fill(g, 0, 599, mark);
        return g;
    };

    struct Case {
        const char* what;
        std::function<std::map<int, QString>(ScoreGridArray&)> act;
        int checkUpTo;
    };
    const Case cases[] = {
        {"cleared lines read empty, and the lines written next take their blocks",
         [&](ScoreGridArray& g) {
             for (int l = 300; l < 400; ++l) g.clearLine(l);
             for (int l = 0; l < 20; ++l) g.clearLine(l);
             const size_t held = g.allocatedLines();
             EXPECT_EQ(held, 480u);
             g.growLines(699);
             fill(g, 600, 699, QStringLiteral("n"));
             EXPECT_EQ(g.allocatedLines(), 580u);
             auto want = range(20, 299, QStringLiteral("a"));
             return range(600, 699, QStringLiteral("n"), range(400, 599, QStringLiteral("a"), want));
         },
         699},
        {"a line cleared and written again holds only its new cells",
         [&](ScoreGridArray& g) {
             for (int l = 400; l < 500; ++l) g.clearLine(l);
             fill(g, 400, 499, QStringLiteral("b"));
             return range(400, 499, QStringLiteral("b"), range(0, 399, QStringLiteral("a"), range(500, 599, QStringLiteral("a"))));
         },
         599},
        {"a grid created again is empty, and filled again reads only the new cells",
         [&](ScoreGridArray& g) {
             g.create(0, 59, 0, 599);
             EXPECT_EQ(g.allocatedLines(), 0u);
             expectLines(g, {}, 599);
             fill(g, 0, 599, QStringLiteral("c"));
             return range(0, 599, QStringLiteral("c"));
         },
         599},
        {"a grid moved keeps every line; the one moved from holds none",
         [&](ScoreGridArray& g) {
             ScoreGridArray moved(std::move(g));
             EXPECT_EQ(g.allocatedLines(), 0u);
             EXPECT_FALSE(g.lineAllocated(500));
             g = std::move(moved);
             return range(0, 599, QStringLiteral("a"));
         },
         599},
        {"a long grid moved over another lets the other's cells go",
         [&](ScoreGridArray& g) {
             ScoreGridArray other = longGrid(QStringLiteral("o"));
             other = std::move(g);
             g = std::move(other);
             return range(0, 599, QStringLiteral("a"));
         },
         599},
        {"a result written into a row never handed out is gone when the block serves another line",
         [&](ScoreGridArray& g) {
             for (int l = 500; l < 600; ++l) g.rowForResults(Row::Melody + 5, l)[20 - g.firstColumn()].SoundLength = 7;
             for (int l = 500; l < 600; ++l) g.clearLine(l);
             fill(g, 500, 599, QStringLiteral("r"));
             return range(500, 599, QStringLiteral("r"), range(0, 499, QStringLiteral("a")));
         },
         599},
        {"the next long grid reads nothing of the results the last one held in rows never handed out",
         [&](ScoreGridArray& g) {
             for (int l = 0; l < 600; ++l) g.rowForResults(Row::BarRow - 2, l)[30 - g.firstColumn()].Duration = 3.5f;
             { ScoreGridArray gone = std::move(g); }
             g = longGrid(QStringLiteral("e"));
             return range(0, 599, QStringLiteral("e"));
         },
         599},
        {"the next long grid reads nothing of the one let go before it",
         [&](ScoreGridArray& g) {
             { ScoreGridArray gone = std::move(g); }
             g = longGrid(QStringLiteral("d"));
             for (int l = 500; l < 600; ++l) g.clearLine(l);
             return range(0, 499, QStringLiteral("d"));
         },
         599},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScoreGridArray g = longGrid(QStringLiteral("a"));
        const std::map<int, QString> want = c.act(g);
        expectLines(g, want, c.checkUpTo);
    }
}

TEST(ScoreGrid, AnEmptyCellIsAllZeroBytes) {
    // Zeroed storage is taken as empty cells without constructing them.
    const ScoreCell cell{};
    unsigned char bytes[sizeof(ScoreCell)];
    std::memcpy(bytes, static_cast<const void*>(&cell), sizeof cell);
    for (unsigned char b : bytes) EXPECT_EQ(b, 0);
}

// The grid's storage takes zero bytes for empty cells and never constructs
// them: a cell of zero bytes must equal an empty cell in every field (the
// defaulted comparison looks at each).  No compile-time trait promises it of a
// cell owning its text through a unique_ptr.
TEST(ScoreGrid, ACellOfZeroBytesIsAnEmptyCell) {
    alignas(ScoreCell) unsigned char raw[sizeof(ScoreCell)] = {};
    const ScoreCell& zeroed = *std::launder(reinterpret_cast<const ScoreCell*>(raw));
    EXPECT_TRUE(zeroed == ScoreCell{});
    EXPECT_TRUE(zeroed.Text.isEmpty());
    EXPECT_TRUE(zeroed.empty());
}
