// SPDX-License-Identifier: GPL-3.0-or-later
// The one way text comes into the document: every source's line breaks become the editor's.
#include "document/text_in.h"

#include <algorithm>

namespace {
bool isLineBreak(char16_t c)
{
    return c == u'\n' || c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
}
}

QString textIn(QString text, std::optional<TextPacking> packing)
{
    // Most texts hold only LF breaks and no packing: nothing to rewrite, and no copy is made.
    if (!packing && std::none_of(text.cbegin(), text.cend(), [](QChar c) {
            return c != u'\n' && isLineBreak(c.unicode());
        }))
        return text;
    // In place: the text only shrinks (CR LF becomes one break).
    char16_t* begin = reinterpret_cast<char16_t*>(text.data());
    char16_t* out = begin;
    const char16_t* in = begin;
    const char16_t* end = begin + text.size();
    const char16_t* blockStart = begin;
    int linesInBlock = 0;
    while (in < end) {
        const char16_t c = *in++;
        if (!isLineBreak(c)) {
            *out++ = c;
            continue;
        }
        if (c == u'\r' && in < end && *in == u'\n')
            ++in;
        if (packing && in < end && ++linesInBlock < packing->lines
            && out - blockStart < packing->characters) {
            *out++ = QChar::LineSeparator;
        } else {
            *out++ = u'\n';
            blockStart = out;
            linesInBlock = 0;
        }
    }
    text.truncate(out - begin);
    return text;
}
