// SPDX-License-Identifier: GPL-3.0-or-later
// The one way text comes into the document: every source's line breaks become the editor's.
#pragma once

#include <QString>
#include <optional>

// A file loaded in parts keeps several lines in one block, separated by line separators:
// building a document of fewer, larger blocks is many times faster and shows the same lines.
struct TextPacking {
    int lines; // at most this many lines in a block
    qsizetype characters; // a block takes no further line once it holds this many characters
};

// Every text that comes into the document (a file, Rich Text, a paste, a drop, the date) passes
// through here: CR LF, a lone CR, a lone LF, and the Unicode line and paragraph separators each
// become one line break ('\n', a block break). Packed, most of them become line separators
// inside a block instead; a text that ends with a line break still ends with a block break.
QString textIn(QString text, std::optional<TextPacking> packing = std::nullopt);
