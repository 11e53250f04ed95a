// SPDX-License-Identifier: GPL-3.0-or-later
// Display-line counts of the document's blocks with prefix sums.
#include "document/display_lines.h"

#include <algorithm>

void DisplayLineIndex::reset(int n)
{
    m_lines.assign(std::size_t(std::max(0, n)), 0);
    rebuild();
}

void DisplayLineIndex::set(int block, int lines)
{
    int& entry = m_lines[std::size_t(block)];
    if (entry == lines)
        return;
    add(m_sums, block, std::int64_t(lines) - entry);
    const int wasUnknown = entry == 0 ? 1 : 0;
    const int isUnknown = lines == 0 ? 1 : 0;
    if (wasUnknown != isUnknown) {
        add(m_unknown, block, isUnknown - wasUnknown);
        m_unknownTotal += isUnknown - wasUnknown;
    }
    entry = lines;
}

void DisplayLineIndex::splice(int first, int oldCount, int newCount)
{
    if (oldCount == newCount) {
        for (int i = first; i < first + newCount; ++i)
            set(i, 0);
        return;
    }
    if (first + oldCount == size()) {
        // At the end (a file coming in part by part): the trees are cut and extended without
        // being built anew.
        m_unknownTotal -= unknownBefore(size()) - unknownBefore(first);
        m_lines.resize(std::size_t(first));
        m_sums.resize(std::size_t(first) + 1);
        m_unknown.resize(std::size_t(first) + 1);
        for (int i = 0; i < newCount; ++i)
            appendUnknown();
        return;
    }
    const auto begin = m_lines.begin() + first;
    m_lines.erase(begin, begin + oldCount);
    m_lines.insert(m_lines.begin() + first, std::size_t(newCount), 0);
    rebuild();
}

void DisplayLineIndex::appendUnknown()
{
    // Node i of a Fenwick tree sums the entries (i - lowbit(i), i].
    m_lines.push_back(0);
    const std::size_t i = m_lines.size();
    const std::size_t low = i - (i & (~i + 1));
    m_sums.push_back(prefix(m_sums, int(i - 1)) - prefix(m_sums, int(low)));
    m_unknown.push_back(prefix(m_unknown, int(i - 1)) - prefix(m_unknown, int(low)) + 1);
    ++m_unknownTotal;
}

void DisplayLineIndex::rebuild()
{
    // Linear construction: each node passes its sum on to its parent.
    const std::size_t n = m_lines.size();
    m_sums.assign(n + 1, 0);
    m_unknown.assign(n + 1, 0);
    m_unknownTotal = 0;
    for (std::size_t i = 1; i <= n; ++i) {
        const int lines = m_lines[i - 1];
        m_sums[i] += lines;
        m_unknown[i] += lines == 0 ? 1 : 0;
        m_unknownTotal += lines == 0 ? 1 : 0;
        const std::size_t parent = i + (i & (~i + 1));
        if (parent <= n) {
            m_sums[parent] += m_sums[i];
            m_unknown[parent] += m_unknown[i];
        }
    }
}

std::int64_t DisplayLineIndex::prefix(const std::vector<std::int64_t>& tree, int count)
{
    std::int64_t sum = 0;
    for (std::size_t i = std::size_t(count); i > 0; i &= i - 1)
        sum += tree[i];
    return sum;
}

void DisplayLineIndex::add(std::vector<std::int64_t>& tree, int index, std::int64_t delta)
{
    for (std::size_t i = std::size_t(index) + 1; i < tree.size(); i += i & (~i + 1))
        tree[i] += delta;
}

int DisplayLineIndex::longestPrefixUpTo(const std::vector<std::int64_t>& tree, std::int64_t total)
{
    if (tree.size() < 2)
        return 0;
    const std::size_t n = tree.size() - 1;
    std::size_t step = 1;
    while (step * 2 <= n)
        step *= 2;
    std::size_t position = 0;
    std::int64_t remaining = total;
    for (; step > 0; step /= 2) {
        if (position + step <= n && tree[position + step] <= remaining) {
            position += step;
            remaining -= tree[position];
        }
    }
    return int(position);
}

int DisplayLineIndex::blockOfLine(std::int64_t line) const
{
    // The largest prefix of blocks whose lines total at most `line`.
    return longestPrefixUpTo(m_sums, line);
}

int DisplayLineIndex::nextUnknown(int from) const
{
    // Asked on every key (the edited block is the unknown one, in the middle of a large text):
    // a descent of the tree instead of a scan from `from`. The longest prefix of blocks with no
    // more unknown ones than those before `from` ends just before the next unknown block.
    const std::int64_t before = prefix(m_unknown, from);
    if (before == unknownTotal())
        return size();
    return longestPrefixUpTo(m_unknown, before);
}
