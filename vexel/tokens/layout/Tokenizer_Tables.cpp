// Ruled tables from the page's horizontal and vertical vector lines: a top
// line, a bottom line and two walls bound a candidate; the lines inside it
// are collected, repaired (merged cells, row and column ends, duplicates)
// and the grid kept as a ColPar table.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

#include "vexel/options/Options.h"
#include "vexel/tokens/layout/WordLayout.h"
#include "vexel/tokens/token/TextToken.h"
#include "vexel/tokens/tokenizer/Tokenizer.h"
#include "vexel/tokens/tokenizer/TruncateToInt.h"
#include "vexel/util/geometry/PlaneGeometry.h"

namespace Zorvane::Vexel {

namespace {

using Lines = std::vector<VGLine>;

// In a working copy the drawing-order field names the source line; a
// virtual column line made for row line r has -r.
std::int32_t Id(const VGLine& l) { return l.drawOrder; }

double Length(const VGLine& l) { return std::fabs(l.end - l.start); }
// Slack grows with the line: 0.5, 0.75 or 1.0 by length. Callers multiply it by 2 or 3, so a long
// line may miss its partner by up to about 3 units.
double Tol(const VGLine& l) { return LineTolerance(Length(l)); }
double Lo(const VGLine& l) { return std::min(l.start, l.end); }
double Hi(const VGLine& l) { return std::max(l.start, l.end); }

std::int32_t Rounded(double v) { return TruncateToInt(std::round(v)); }

bool IsLayoutToken(const Token* t) { return t->type == Token::kText && t->selected; }

// The sort key of a position; NaN sorts last, so the order stays total.
double Key(double v) { return std::isnan(v) ? std::numeric_limits<double>::infinity() : v; }

// Every inner line (not the first, not the last) whose middle lies in the
// box; rows: middle x, and y; columns: middle y, and x.
bool RemoveInside(Lines& lines, double xa, double xb, double ya, double yb, bool rows)
{
    // An erase moves the next line into slot i, so the index advances only when nothing was
    // removed. Lists of two or fewer lines have no inner line and come back unchanged. A NaN
    // middle or position fails the comparisons, so that line stays.
    bool removed = false;
    for (std::size_t i = 1; i + 1 < lines.size();) {
        const VGLine& l = lines[i];
        const double middle = (l.start + l.end) * 0.5;
        const bool inside = rows ? middle >= xa && middle <= xb && l.position >= ya && l.position <= yb
                                 : middle >= ya && middle <= yb && l.position >= xa && l.position <= xb;
        if (inside) {
            lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
            removed = true;
        } else {
            ++i;
        }
    }
    return removed;
}

struct Box {
    double x0, x1, y0, y1;
};

// One finder serves a whole pass. Each candidate refills the two working lists, and the repair
// steps edit only those copies, so the indexes held into the tokenizer's sorted lists stay valid
// until the pass ends.
class TableFinder {
public:
    TableFinder(Tokenizer& t, bool extended) : t_(t), extended_(extended) {}
    void Run();

private:
    bool BelongsToTable(const VGLine& s) const;
    // False: the pass ends (fewer than 2 vertical lines).
    bool Candidate(std::size_t s, std::size_t w, int left, int right);
    void MergedCells();
    bool CrossedEnd(const VGLine& r, double x) const;
    void MarkFilledRects(const Box& box);
    bool TokenChecks(const VGLine& leftWall, const VGLine& top, const VGLine& bottom) const;
    void RowEnds();
    bool RowEndMet(std::size_t r, bool leftEnd);
    bool MakeVirtualLine(std::size_t r);
    void RemoveRow(std::size_t r);
    void ColumnEnds();
    bool ColumnEndMet(const VGLine& c, bool upper) const;
    void Duplicates();
    void Store();

    Tokenizer& t_;
    // Turns on the looser repairs: removal of merged cell lines, row ends stretched from a corner,
    // virtual column lines, and column ends accepted at a row's own end.
    bool extended_;
    // The top line stays first and the bottom line last through all steps; only lines between them
    // are erased or reordered. Loops rely on this by running from 1 to size - 2.
    Lines rows_;
    // The walls sit at the front and back. The right wall is kept throughout, while the left one
    // can give way to a longer neighbour when duplicates are dropped.
    Lines cols_;
};

bool TableFinder::BelongsToTable(const VGLine& s) const
{
    for (const ColPar& table : t_.colPars) {
        if (table.columnLines.empty())
            continue;
        const VGLine& f = table.columnLines.front();
        // The group count serves as an index, clamped to the list. With one line per group it
        // selects the right wall: four column lines give a count of 3, which is the last index.
        const std::size_t ci = std::min<std::size_t>(static_cast<std::size_t>(std::max(table.columnGroupCount, 0)),
                                                     table.columnLines.size() - 1);
        const VGLine& c = table.columnLines[ci];
        const std::int32_t fx = TruncateToInt(f.position), cx = TruncateToInt(c.position);
        const std::int32_t fy0 = TruncateToInt(Lo(f)), fy1 = TruncateToInt(Hi(f));
        const std::int32_t sy = TruncateToInt(s.position);
        const std::int32_t a = TruncateToInt(s.start), b = TruncateToInt(s.end);
        // First test: either end of the line falls within the table's width, with one unit of
        // slack on truncated coordinates.
        const bool endInside = (a >= fx - 1 && a <= cx + 1) || (b >= fx - 1 && b <= cx + 1);
        if (endInside && sy >= fy0 - 1 && sy <= fy1 + 1)
            return true;
        // Second test, for a line wider than the table, whose ends both lie outside. With a table
        // from x 100 to 400, a line from 60 to 500 fails the first test but passes here, since 60
        // < 101 and 500 > 399.
        if (s.position > Lo(f) - 1 && s.position < Hi(f) + 1 && Lo(s) < f.position + 1 && Hi(s) > c.position - 1)
            return true;
    }
    return false;
}

bool TableFinder::CrossedEnd(const VGLine& r, double x) const
{
    for (const VGLine& c : cols_) {
        // The shorter of the two lines sets the slack. For two lines over 20 long it is 3, so for
        // a row at y 50 the column must start above 47 and end below 53; a column merely ending at
        // the row does not count as crossing.
        const double a = 3 * std::min(Tol(r), Tol(c));
        if (a > std::fabs(x - c.position) && Lo(c) < r.position - a && Hi(c) > r.position + a)
            return true;
    }
    return false;
}

void TableFinder::MarkFilledRects(const Box& box)
{
    // Both the box and each filled rectangle are shrunk by one unit per side before the
    // comparison, so a rectangle that only borders the box is not treated as lying in it. A box
    // from 98 to 202 is compared as 99 to 201.
    const int x0 = TruncateToInt(box.x0) + 1, x1 = TruncateToInt(box.x1) - 1;
    const int y0 = TruncateToInt(box.y0) + 1, y1 = TruncateToInt(box.y1) - 1;
    for (FilledRect& f : t_.filledRects) {
        const int a = f.rect.x + 1, c = f.rect.x + f.rect.width - 1;
        const int b = f.rect.y + 1, d = f.rect.y + f.rect.height - 1;
        if (RectsTouch(a, b, c, d, x0, y0, x1, y1))
            f.state = -2;
    }
}

void TableFinder::MergedCells()
{
    // Each removal takes a line away, so the restarts are bounded.
    std::size_t r = 1;
    while (r + 1 < rows_.size()) {
        const VGLine R = rows_[r];
        // A row with either end on a crossing column line is anchored in the grid and is kept.
        // Only rows with both ends loose are examined as the start of a merged cell.
        if (CrossedEnd(R, Lo(R)) || CrossedEnd(R, Hi(R))) {
            ++r;
            continue;
        }
        const double t = Tol(R);
        // The box starts as a thin band around the row and grows until it is closed or reaches the
        // frame. A row from x 100 to 200 at y 50 has tolerance 1 and gives x 98 to 202, y 48 to
        // 52.
        Box box{Lo(R) - 2 * t, Hi(R) + 2 * t, R.position - 2 * t, R.position + 2 * t};
        bool remove = false;
        for (std::size_t round = 0; round <= rows_.size() + cols_.size() + 1; ++round) {
            bool grew = false;
            for (const VGLine& c : cols_) {
                if (c.position < box.x0 || c.position > box.x1)
                    continue;
                // A column counts when it runs through the top or bottom edge of the box. After
                // growth the box extends past both ends of that column, so the same column cannot
                // trigger another growth and the rounds come to an end.
                const bool holdsTop = Lo(c) <= box.y0 && box.y0 <= Hi(c);
                const bool holdsBottom = Lo(c) <= box.y1 && box.y1 <= Hi(c);
                if (holdsTop || holdsBottom) {
                    box.y0 = std::min(box.y0, Lo(c) - 2 * Tol(c));
                    box.y1 = std::max(box.y1, Hi(c) + 2 * Tol(c));
                    grew = true;
                }
            }
            // No column leaves the box through its top or bottom, so the lines inside are cut off
            // from the grid and can go.
            if (!grew) {
                remove = true;
                break;
            }
            // Growth has come close to the top line, the bottom line or a wall, so the lines are
            // connected to the frame. The loop stops with the remove flag still false and the row
            // is kept.
            if (box.y0 <= rows_.front().position + 3 * t || box.y1 >= rows_.back().position - 3 * t ||
                box.x0 <= cols_.front().position + 3 * t || box.x1 >= cols_.back().position - 3 * t)
                break;
            bool widened = false;
            for (std::size_t q = 1; q + 1 < rows_.size(); ++q) {
                if (q == r)
                    continue;
                const VGLine& Q = rows_[q];
                const bool holdsEnd = (Lo(Q) <= box.x0 && box.x0 <= Hi(Q)) || (Lo(Q) <= box.x1 && box.x1 <= Hi(Q));
                // Sideways growth takes one row at a time and then returns to the columns, because
                // the wider box may take in column lines that were outside it before.
                if (holdsEnd && Q.position >= box.y0 - 2 * t && Q.position <= box.y1 + 2 * t) {
                    box.x0 = std::min(box.x0, Lo(Q) - 2 * t);
                    box.x1 = std::max(box.x1, Hi(Q) + 2 * t);
                    widened = true;
                    break;
                }
            }
            if (!widened) {
                remove = true;
                break;
            }
        }
        if (!remove) {
            ++r;
            continue;
        }
        const bool a = RemoveInside(rows_, box.x0, box.x1, box.y0, box.y1, true);
        const bool b = RemoveInside(cols_, box.x0, box.x1, box.y0, box.y1, false);
        if (a || b) {
            if (t_.GetOptions().GetUseFilledRects())
                MarkFilledRects(box);
            // Indexes have shifted, and a row that was crossed before may have lost its column
            // line, so the scan starts over.
            r = 1;
        } else {
            ++r;
        }
    }
}

bool TableFinder::TokenChecks(const VGLine& leftWall, const VGLine& top, const VGLine& bottom) const
{
    // Two conditions must hold: the tokens fit the candidate's left wall and top line, and at
    // least one selected text token has its centre strictly inside the frame. An empty token chain
    // fails the second.
    if (!ColParFitsTokens(t_.GetChainHead(), leftWall, top))
        return false;
    const double x0 = cols_.front().position, x1 = cols_.back().position;
    for (const Token* k = t_.GetChainHead(); k; k = k->next) {
        if (!IsLayoutToken(k))
            continue;
        const std::int32_t cy = TruncateToInt((k->top + k->bottom) * 0.5);
        const std::int32_t cx = TruncateToInt((k->left + k->right) * 0.5);
        if (cy > top.position && cy < bottom.position && cx > x0 && cx < x1)
            return true;
    }
    return false;
}

// Besides testing, this may move the row's end in extended mode. Working copies run from least to
// greatest, so the start is the left end and the end the right one.
bool TableFinder::RowEndMet(std::size_t r, bool leftEnd)
{
    VGLine& R = rows_[r];
    const double x = leftEnd ? Lo(R) : Hi(R);
    const double y = R.position;
    for (std::size_t ci = 0; ci < cols_.size(); ++ci) {
        const VGLine& c = cols_[ci];
        if (!(std::fabs(x - c.position) < 3))
            continue;
        // The plain case: the column passes the row by more than 3 units on both sides, so the row
        // ends on its side and not at its tip.
        if (y > Lo(c) + 3 && y < Hi(c) - 3)
            return true;
        if (!extended_ || !(std::fabs(y - Lo(c)) <= 3 || std::fabs(y - Hi(c)) <= 3))
            continue;
        // The row ends at a column line's end: a neighbouring column line
        // that runs across the row takes its place.
        if (leftEnd) {
            // Walks outward from the touched column, so the nearest crossing column wins. A row
            // starting at x 100, where a column begins at the row's height, is stretched to start
            // at 60 if the next column, at 60, runs across it.
            for (std::size_t k = ci; k-- > 0;)
                if (y > Lo(cols_[k]) + 3 && y < Hi(cols_[k]) - 3) {
                    R.start = cols_[k].position;
                    return true;
                }
        } else {
            for (std::size_t k = ci + 1; k < cols_.size(); ++k)
                if (y > Lo(cols_[k]) + 3 && y < Hi(cols_[k]) - 3) {
                    R.end = cols_[k].position;
                    return true;
                }
        }
        // Or another row line at the same height continues it past the
        // column line.
        for (std::size_t q = 1; q + 1 < rows_.size(); ++q) {
            if (q == r)
                continue;
            const VGLine& Q = rows_[q];
            if (!(std::fabs(Q.position - y) <= 3))
                continue;
            if (leftEnd && std::fabs(Hi(Q) - c.position) <= 3) {
                // The row now covers the other row's stretch as well, so the two overlap at nearly
                // the same height. Dropping duplicates later keeps only the longer.
                R.start = Lo(Q);
                return true;
            }
            if (!leftEnd && std::fabs(Lo(Q) - c.position) <= 3) {
                R.end = Hi(Q);
                return true;
            }
        }
    }
    return false;
}

// Supplies a column line at the row's loose left end, spanning from the nearest row above to the
// nearest row below that cover this x and are at least 3 away. Returns false, changing nothing, if
// either neighbour is missing, a selected text token would be cut, or a column already stands
// there.
bool TableFinder::MakeVirtualLine(std::size_t r)
{
    const VGLine& R = rows_[r];
    const double x = Lo(R);
    const VGLine* above = nullptr;
    const VGLine* below = nullptr;
    for (std::size_t q = 0; q < rows_.size(); ++q) {
        const VGLine& Q = rows_[q];
        if (q == r || !(Lo(Q) <= x && x <= Hi(Q)))
            continue;
        if (Q.position <= R.position - 3 && (!above || Q.position > above->position))
            above = &Q;
        if (Q.position >= R.position + 3 && (!below || Q.position < below->position))
            below = &Q;
    }
    if (!above || !below)
        return false;
    const double y0 = above->position, y1 = below->position;
    // The token must reach more than one unit past x on both sides to block the line, so text
    // merely touching it does not.
    for (const Token* k = t_.GetChainHead(); k; k = k->next)
        if (IsLayoutToken(k) && k->left + 1 < x && x < k->right - 1 && k->bottom > y0 && k->top < y1)
            return false;
    for (const VGLine& c : cols_)
        if (std::fabs(c.position - x) < 4 && Lo(c) < y1 && Hi(c) > y0)
            return false;
    VGLine v;
    v.start = y0;
    v.end = y1;
    v.position = x;
    v.drawOrder = -static_cast<std::int32_t>(r);
    // Inserted by position but strictly between the walls, which needs at least two column lines;
    // the caller checks this. The rows are not changed, so ids of earlier virtual lines still
    // match their rows.
    auto at = std::find_if(cols_.begin() + 1, cols_.end() - 1, [&](const VGLine& c) { return c.position > x; });
    cols_.insert(at, v);
    return true;
}

// Removes row line r, the virtual column lines made for it, and closes the
// gap in the other virtual ids.
void TableFinder::RemoveRow(std::size_t r)
{
    const std::int32_t id = -static_cast<std::int32_t>(r);
    cols_.erase(std::remove_if(cols_.begin() + 1, cols_.end() - 1, [&](const VGLine& c) { return Id(c) == id; }),
                cols_.end() - 1);
    // Ids below the removed one belong to later rows, which move up one slot. Removing row 3
    // erases the column with id -3 and turns -5 into -4, while -2 stays. Source lines have ids of
    // zero or more and are not touched.
    for (VGLine& c : cols_)
        if (c.drawOrder < id)
            ++c.drawOrder;
    rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(r));
}

void TableFinder::RowEnds()
{
    std::size_t r = 1;
    // Each restart adds one virtual line for a row that had none or removes
    // a row; the guard only backs that up.
    std::size_t guard = 4 * (rows_.size() + cols_.size()) + 8;
    while (r + 1 < rows_.size() && guard-- > 0) {
        if (cols_.size() < 2)
            return;
        const bool left = RowEndMet(r, true);
        // Tested even when the left end failed, so a right end at a corner can still be stretched
        // in the same visit.
        const bool right = RowEndMet(r, false);
        if (left && right) {
            ++r;
            continue;
        }
        // Only a loose left end can be saved this way. After the restart the row is tested again;
        // if its right end is still unmet it is removed, and its virtual line goes with it.
        if (extended_ && !left && MakeVirtualLine(r)) {
            r = 1;
            continue;
        }
        RemoveRow(r);
        r = 1;
    }
}

bool TableFinder::ColumnEndMet(const VGLine& c, bool upper) const
{
    const double y = upper ? Lo(c) : Hi(c);
    const double near = upper ? 3.0 : 3.1;
    for (const VGLine& row : rows_) {
        const double dy = std::fabs(y - row.position);
        // The ordinary case is a T-junction: the column ends at the row's height and more than 3
        // units inside both of its ends.
        if (dy < near && c.position > Lo(row) + 3 && c.position < Hi(row) - 3)
            return true;
        // In extended mode a corner also counts, but the height must then agree within 1.5 instead
        // of about 3.
        if (extended_ && dy < 1.5 &&
            (std::fabs(c.position - Lo(row)) <= 3 || std::fabs(c.position - Hi(row)) <= 3))
            return true;
    }
    return false;
}

void TableFinder::ColumnEnds()
{
    bool again = true;
    while (again && cols_.size() > 2) {
        again = false;
        for (std::size_t i = 1; i + 1 < cols_.size(); ++i) {
            // A copy, because the id is still needed after the line has been erased from the list.
            const VGLine c = cols_[i];
            if (ColumnEndMet(c, true) && ColumnEndMet(c, false))
                continue;
            cols_.erase(cols_.begin() + static_cast<std::ptrdiff_t>(i));
            if (Id(c) < 0) {
                // A virtual column stands for its row's left end, so once it fails, the row has
                // lost its support and is removed too. RemoveRow also renumbers the remaining
                // virtual ids.
                const std::size_t r = static_cast<std::size_t>(-static_cast<std::int64_t>(Id(c)));
                if (r >= 1 && r + 1 < rows_.size())
                    RemoveRow(r);
            }
            // Removing a row can leave columns already checked without an end, so the scan
            // restarts. Each restart follows an erased column, which bounds the loop.
            again = true;
            break;
        }
    }
}

void TableFinder::Duplicates()
{
    bool again = true;
    while (again) {
        again = false;
        for (std::size_t i = 1; i + 1 < rows_.size() && !again; ++i)
            for (std::size_t j = i + 1; j + 1 < rows_.size() && !again; ++j) {
                const VGLine& a = rows_[i];
                const VGLine& b = rows_[j];
                const double dy = std::fabs(a.position - b.position);
                if (!(dy < 5))
                    continue;
                const bool apart = Hi(a) + 1 < Lo(b) || Hi(b) + 1 < Lo(a);
                // Separate pieces of one broken line are both kept: rows at y 50 and 51 covering x
                // 0 to 40 and 60 to 100 stay. At y 50 and 53 the same pieces count as duplicates
                // and one is dropped.
                if (dy < 2 && apart)
                    continue;
                // The shorter line goes; at equal length the later one does.
                const std::size_t drop = Length(a) < Length(b) ? i : j;
                rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(drop));
                again = true;
            }
    }
    again = true;
    while (again) {
        again = false;
        for (std::size_t i = 0; i < cols_.size() && !again; ++i)
            for (std::size_t j = i + 1; j < cols_.size() && !again; ++j) {
                const VGLine& a = cols_[i];
                const VGLine& b = cols_[j];
                if (!(std::fabs(a.position - b.position) < 3))
                    continue;
                // Columns at nearly the same x but stacked one above the other stay; they must
                // share at least one unit of height to be duplicates.
                if (!(std::min(Hi(a), Hi(b)) - std::max(Lo(a), Lo(b)) >= 1))
                    continue;
                std::size_t drop = Length(a) < Length(b) ? i : j;
                // The right wall must remain last, so its partner goes even if it is longer. The
                // left wall has no such protection: when a longer neighbour wins, that one becomes
                // the front.
                if (drop == cols_.size() - 1)
                    drop = i;
                cols_.erase(cols_.begin() + static_cast<std::ptrdiff_t>(drop));
                again = true;
            }
    }
}

// Groups one kind of rule by rounded position; within a group the rules
// stay in order of their first end.
void Group(Lines& lines, std::vector<std::int32_t>& positions, std::vector<std::int32_t>& groups, std::int32_t& count)
{
    // Rounded positions of 100, 101, 140 and 200 give the position list 100, 140, 200, the groups
    // 0, 0, 1, 2 and a count of 2. An empty list returns early and leaves the count as it was.
    positions.clear();
    groups.assign(lines.size(), 0);
    if (lines.empty())
        return;
    positions.push_back(Rounded(lines.front().position));
    const std::int32_t last = Rounded(lines.back().position);
    // Starts at 1 so that insertion within the first group cannot move the front line out of its
    // slot.
    std::size_t groupStart = 1;
    std::int32_t group = 0;
    for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
        const std::int32_t p = Rounded(lines[i].position);
        // Compared with the position that opened the group, not with the previous line, so a run
        // such as 100, 102, 104 does not drift into one group: 104 opens a new one. The 64-bit
        // difference avoids integer overflow.
        if (std::abs(static_cast<std::int64_t>(p) - positions.back()) > 2 && std::abs(static_cast<std::int64_t>(p) - last) > 2) {
            positions.push_back(p);
            ++group;
            groupStart = i;
        } else {
            // Insertion by the first end among the rules of this group.
            std::size_t k = i;
            while (k > groupStart && groups[k - 1] == group && Lo(lines[k - 1]) > Lo(lines[k])) {
                std::swap(lines[k - 1], lines[k]);
                --k;
            }
        }
        groups[i] = group;
    }
    positions.push_back(last);
    count = static_cast<std::int32_t>(positions.size()) - 1;
    groups.back() = count;
}

void TableFinder::Store()
{
    ColPar table;
    // Grouping must come before the lists are copied, because it can swap lines within a group;
    // the group numbers refer to the order after those swaps.
    Group(rows_, table.rowPositions, table.rowGroups, table.rowGroupCount);
    Group(cols_, table.columnPositions, table.columnGroups, table.columnGroupCount);
    table.rowLines = rows_;
    table.columnLines = cols_;
    // One less than the number of lines, so broken lines at one height count separately here,
    // unlike in the group count.
    table.rowCount = static_cast<std::int32_t>(rows_.size()) - 1;
    table.columnCount = static_cast<std::int32_t>(cols_.size()) - 1;
    table.valid = true;
    // Capacity in steps of ten; the vector grows as needed.
    if (t_.colPars.size() == t_.colPars.capacity())
        t_.colPars.reserve(t_.colPars.size() + 10);
    t_.colPars.push_back(std::move(table));
}

bool TableFinder::Candidate(std::size_t s, std::size_t w, int left, int right)
{
    const Lines& H = t_.horLines;
    const Lines& V = t_.vertLines;
    const VGLine& S = H[s];
    const VGLine& W = H[w];
    rows_.clear();
    cols_.clear();
    auto copy = [](const VGLine& l, std::size_t id) {
        VGLine c = l;
        // The index into the sorted list replaces the drawing order in the copy. It is never
        // negative, which leaves the negative ids free for virtual lines.
        c.drawOrder = static_cast<std::int32_t>(id);
        // Working copies run from their least to their greatest end.
        if (c.start > c.end)
            std::swap(c.start, c.end);
        return c;
    };
    rows_.push_back(copy(S, s));
    for (std::size_t z = s + 1; z < w; ++z) {
        const VGLine& Z = H[z];
        // Inner rows keep 3 units clear of the top and bottom lines and may stick out sideways by
        // at most 2.
        if (Z.position >= S.position + 3 && Z.position <= W.position - 3 && Lo(Z) >= Lo(S) - 2 && Hi(Z) <= Hi(S) + 2)
            rows_.push_back(copy(Z, z));
    }
    rows_.push_back(copy(W, w));
    if (V.size() < 2)
        return false;
    const VGLine& lw = V[static_cast<std::size_t>(left)];
    const VGLine& rw = V[static_cast<std::size_t>(right)];
    cols_.push_back(copy(lw, static_cast<std::size_t>(left)));
    for (std::size_t i = 1; i + 1 < V.size(); ++i) {
        if (i == static_cast<std::size_t>(left) || i == static_cast<std::size_t>(right))
            continue;
        const VGLine& c = V[i];
        if (c.position >= lw.position - 3 && c.position <= rw.position + 3 && Lo(c) >= S.position - 3 * Tol(c) &&
            Hi(c) <= W.position + 3 * Tol(c))
            cols_.push_back(copy(c, i));
    }
    cols_.push_back(copy(rw, static_cast<std::size_t>(right)));
    // A bare frame with nothing inside is no table; true only lets the pass go on to the next
    // pair.
    if (rows_.size() <= 2 && cols_.size() <= 2)
        return true;
    if (extended_)
        MergedCells();
    if (!TokenChecks(lw, S, W))
        return true;
    // The order matters. Virtual lines are made first, column removal then uses their ids to find
    // the rows, and duplicates come last because they erase rows without renumbering those ids.
    RowEnds();
    ColumnEnds();
    Duplicates();
    const std::size_t nr = rows_.size(), nc = cols_.size();
    // The least grid kept is two by two cells (3 and 3 lines) or three cells in one direction (4
    // lines). Two cells in a single row or column, 3 lines by 2, are dropped.
    if (nr > 3 || nc > 3 || (nr == 3 && nc == 3))
        Store();
    return true;
}

void TableFinder::Run()
{
    SortLinesByPosition(t_.horLines);
    SortLinesByPosition(t_.vertLines);
    // Reordered: the indexes by slot no longer match the lists.
    t_.horLineIndex.reset();
    t_.vertLineIndex.reset();
    // Earlier tables are discarded even if the page turns out to have too few horizontal lines.
    t_.colPars.clear();
    const Lines& H = t_.horLines;
    if (H.size() < 2)
        return;
    const double least = t_.GetOptions().GetMSWordTableHLnLenMin();
    for (std::size_t s = 0; s < H.size(); ++s) {
        const VGLine& S = H[s];
        // Tables stored so far also act as a filter: a line already within one is not tried as the
        // top of another.
        if (Length(S) < least || BelongsToTable(S))
            continue;
        // Bottom lines are tried from the lowest upward, so the tallest frame under a top line is
        // examined first.
        for (std::size_t w = H.size() - 1; w > s; --w) {
            const VGLine& W = H[w];
            const double tw = Tol(W);
            if (!(3 * tw > std::fabs(Lo(S) - Lo(W)) && 3 * tw > std::fabs(Hi(S) - Hi(W))))
                continue;
            if (!(W.position - S.position >= 5))
                continue;
            const int left = FindVerticalLineAt(t_, Lo(S), S.position, W.position);
            if (left < 0)
                continue;
            const int right = FindVerticalLineAt(t_, Hi(S), S.position, W.position);
            if (right < 0)
                continue;
            if (!Candidate(s, w, left, right))
                return;
        }
    }
}

} // namespace

double LineTolerance(double length)
{
    // Limits are exclusive: a length of exactly 7 gives 0.75 and exactly 20 gives 1.0. NaN fails
    // both tests and also gives 1.0.
    if (length < 7)
        return 0.5;
    if (length < 20)
        return 0.75;
    return 1.0;
}

void SortLinesByPosition(std::vector<VGLine>& lines)
{
    // Equal positions are ordered by start, and lines equal in both keep their previous order, so
    // repeated sorting gives the same list.
    std::stable_sort(lines.begin(), lines.end(), [](const VGLine& a, const VGLine& b) {
        const double pa = Key(a.position), pb = Key(b.position);
        if (pa != pb)
            return pa < pb;
        return Key(a.start) < Key(b.start);
    });
}

// Returns the first vertical line near x whose two ends also match the given heights, or -1. A
// line running well past either height does not qualify, so a wall must span just the frame. The
// order of the two heights is irrelevant.
int FindVerticalLineAt(const Tokenizer& tokenizer, double x, double ya, double yb)
{
    const double lo = std::min(ya, yb), hi = std::max(ya, yb);
    const std::vector<VGLine>& V = tokenizer.vertLines;
    for (std::size_t i = 0; i < V.size(); ++i) {
        const VGLine& v = V[i];
        const double t = 3 * Tol(v);
        if (std::fabs(v.position - x) < t && std::fabs(Lo(v) - lo) < t && std::fabs(Hi(v) - hi) < t)
            return static_cast<int>(i);
    }
    return -1;
}

// Results are left in the tokenizer: the table list is rebuilt, both line lists end up sorted by
// position, and their slot indexes are reset.
void BuildTablesFromLines(Tokenizer& tokenizer, bool extended)
{
    TableFinder(tokenizer, extended).Run();
}

} // namespace Zorvane::Vexel
