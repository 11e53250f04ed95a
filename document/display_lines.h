// SPDX-License-Identifier: GPL-3.0-or-later
// Display-line counts of the document's blocks with prefix sums, for exact line arithmetic with
// word wrap on without laying out the whole text on every query.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// One entry per block: its number of display lines, or 0 while it has not been laid out.
// Sums over known entries and counts of unknown ones before a block take O(log n) (Fenwick trees).
class DisplayLineIndex
{
public:
    // n blocks, none laid out.
    void reset(int n);
    int size() const { return int(m_lines.size()); }

    int get(int block) const { return m_lines[std::size_t(block)]; }
    void set(int block, int lines);

    // Replaces blocks [first, first + oldCount) by newCount blocks not laid out yet.
    void splice(int first, int oldCount, int newCount);

    // Sum of the known entries of the blocks before this one, and how many before it are unknown.
    std::int64_t linesBefore(int block) const { return prefix(m_sums, block); }
    int unknownBefore(int block) const { return int(prefix(m_unknown, block)); }
    std::int64_t totalLines() const { return linesBefore(size()); }
    int unknownTotal() const { return m_unknownTotal; }

    // The block that holds display line `line` when every block is known: the last block whose
    // linesBefore() is at most `line`; size() when the line is past the end.
    int blockOfLine(std::int64_t line) const;

    // The first block at or after `from` that is not laid out yet, or size().
    int nextUnknown(int from) const;

private:
    static std::int64_t prefix(const std::vector<std::int64_t>& tree, int count);
    static void add(std::vector<std::int64_t>& tree, int index, std::int64_t delta);
    // The largest count of entries whose sum is at most `total`, by a descent of the tree.
    static int longestPrefixUpTo(const std::vector<std::int64_t>& tree, std::int64_t total);
    void rebuild();
    void appendUnknown();

    std::vector<int> m_lines;
    std::vector<std::int64_t> m_sums; // Fenwick tree over m_lines
    std::vector<std::int64_t> m_unknown; // Fenwick tree over (m_lines == 0)
    int m_unknownTotal = 0;
};
