// SPDX-License-Identifier: GPL-3.0-or-later
// Finding and replacing text in a document, block by block: no widget, no copy of the whole text.
#pragma once

#include <QString>
#include <QStringView>

class QTextDocument;

namespace textsearch {

struct SearchOptions {
    bool matchCase = false;
    bool wholeWord = false; // letters and digits of any script make up words
    bool down = true;
};

// A place in the document: position and length in document positions.
struct TextMatch {
    int position = -1; // -1: nothing found
    int length = 0;
    bool found() const { return position >= 0; }
};

// One search for `what`. Downward it looks from `from` to the end of the text, upward for a
// match that ends at or before `from`, the nearest first. A match never spans a line break
// (a block break or a line separator inside a packed block); without "match case" letters
// compare case-folded, so "Ё" finds "ё". An empty text finds nothing.
TextMatch findText(
    const QTextDocument& document, QStringView what, int from, const SearchOptions& options);

// What replaceAll() would find: how many occurrences, and the longest line it reads whole
// (in characters; a line kept in several blocks is read as one).
struct MatchCount {
    qint64 count = 0;
    qint64 longestLine = 0;
};

// Counts the occurrences that replaceAll() replaces, as it finds them, without changing or
// copying the text: it holds no more of it than a block at a time.
MatchCount countMatches(
    const QTextDocument& document, QStringView what, int from, const SearchOptions& options);

struct ReplaceAllResult {
    int count = 0; // occurrences replaced
    TextMatch last; // where the last replacement stands now
};

// Replaces every occurrence of `what` that starts at or after `from`, searching on after each
// inserted text (a replacement that holds the search text is never searched again), as one
// editing action: one undo step, one change notice. The direction in `options` is not used.
// The occurrences are counted first: where their replacements cannot fit in the memory the
// process can still get (memoryfit::checkReplacement), it throws platform::PlatformError
// (platform::outOfMemory()) with the text as it was. Running out of memory all the same on the
// way gives back the text as it was before the throw, where the document keeps undo steps.
ReplaceAllResult replaceAll(QTextDocument& document, QStringView what, const QString& with,
    int from, const SearchOptions& options);

} // namespace textsearch
