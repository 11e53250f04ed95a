// SPDX-License-Identifier: GPL-3.0-or-later
// The one way text comes into the document: every source's line breaks become the editor's.
#include "document/text_in.h"

#include <algorithm>
#include <cstring>

namespace {
// Below CR, or one of the two separators: the only characters that can be a line break.
bool mayBreak(char16_t c) { return c <= u'\r' || (c & 0xFFFE) == 0x2028; }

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
        // A run without a line break moves as it is.
        const char16_t* run = in;
        while (in < end && !mayBreak(*in))
            ++in;
        if (out != run)
            std::memmove(out, run, size_t(in - run) * sizeof(char16_t));
        out += in - run;
        if (in == end)
            break;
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
