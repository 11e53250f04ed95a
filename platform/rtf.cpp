// SPDX-License-Identifier: GPL-3.0-or-later
// The RTF text reader (a loop over an explicit group stack) and the one-font RTF writer.
#include "platform/rtf.h"

#include "platform/cp1251.h"

#include <QHash>
#include <QStringDecoder>
#include <algorithm>
#include <charconv>
#include <map>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace platform {

namespace {

    // Each numeric parameter is capped here as its digits are read, so `parameter * 10` never
    // overflows qint64 and later `int(parameter)` casts stay inside int. For example,
    // "\f99999999999" gives font 1000000000.
    constexpr qint64 kMaxParameter = 1'000'000'000;
    // Once m_groups holds this many levels, openGroup only counts deeper levels in m_unkeptDepth
    // and closeGroup uncounts them first. The deeper levels then act on the deepest kept Group,
    // and the stack's memory stays bounded.
    constexpr std::size_t kMaxKeptDepth = std::size_t(1) << 20;
    // This is the document's code page until \ansicpg or \ansi and its kin change it. It is also
    // the decoder that decode() falls back to for a code page without a decoder, and the one that
    // reads symbol-font bytes.
    constexpr int kDefaultCodepage = 1252;
    constexpr char16_t kReplacement = 0xFFFD;
    // A symbol font's bytes are glyph numbers, not characters. Read as Windows-1252, but for the
    // bullet that list paragraphs draw from the Symbol font (0xB7, a middle dot in 1252).
    constexpr int kSymbolCodepage = 42;

    // What a control word does to the reader; words not listed are formatting and change nothing.
    enum class Action : quint8 {
        Character, // puts `character` into the text
        Paragraph, // \par, \sect: a paragraph ends
        // Appends a tab and records m_cellEnd, so a \row right after it can turn that tab into the
        // row's line break.
        Cell,
        Row,
        Unicode,
        UnicodeSkip,
        // \binN: the next N bytes are raw data and are jumped over without being read as RTF.
        Binary,
        // \fN: in the font table it names the font being described; elsewhere it selects the
        // group's font.
        Font,
        FontCharset,
        FontCodepage,
        DefaultFont,
        DocumentCodepage, // \ansicpg, \ansi, \mac, \pc, \pca (the last four carry `character`)
        // \plain: the group goes back to the default font, which codepage() resolves through
        // m_defaultFont.
        Plain,
        FontTable,
        Object,
        ObjectResult,
        KeptDestination, // a destination whose text is document text, marked with "\*" or not
        Skip, // a destination whose text is not document text
    };

    // For Character, `character` is the text to add. For DocumentCodepage, it is the code page
    // that \ansi, \mac, \pc or \pca implies, and 0 for \ansicpg, whose number comes from the
    // parameter instead. Other actions ignore it.
    struct Keyword {
        Action action;
        char16_t character = 0;
    };

    // The table is built once, on the first call. Its string_view keys point at string literals,
    // so views into the input data can be looked up against them for the life of the program.
    // Lookups are case-sensitive.
    const std::unordered_map<std::string_view, Keyword>& keywords()
    {
        // emplace leaves an entry that is already present as it is, so a name given in both lists
        // keeps its first Keyword.
        static const std::unordered_map<std::string_view, Keyword> table = [] {
            std::unordered_map<std::string_view, Keyword> t {
                { "par", { Action::Paragraph } },
                { "sect", { Action::Paragraph } },
                { "line", { Action::Character, u'\n' } },
                { "page", { Action::Character, u'\n' } },
                { "tab", { Action::Character, u'\t' } },
                { "cell", { Action::Cell } },
                { "nestcell", { Action::Cell } },
                { "row", { Action::Row } },
                { "nestrow", { Action::Row } },
                { "emdash", { Action::Character, 0x2014 } },
                { "endash", { Action::Character, 0x2013 } },
                { "emspace", { Action::Character, 0x2003 } },
                { "enspace", { Action::Character, 0x2002 } },
                { "qmspace", { Action::Character, 0x2005 } },
                { "bullet", { Action::Character, 0x2022 } },
                { "lquote", { Action::Character, 0x2018 } },
                { "rquote", { Action::Character, 0x2019 } },
                { "ldblquote", { Action::Character, 0x201C } },
                { "rdblquote", { Action::Character, 0x201D } },
                { "zwj", { Action::Character, 0x200D } },
                { "zwnj", { Action::Character, 0x200C } },
                { "ltrmark", { Action::Character, 0x200E } },
                { "rtlmark", { Action::Character, 0x200F } },
                { "u", { Action::Unicode } },
                { "uc", { Action::UnicodeSkip } },
                { "bin", { Action::Binary } },
                { "f", { Action::Font } },
                { "fcharset", { Action::FontCharset } },
                { "cpg", { Action::FontCodepage } },
                { "deff", { Action::DefaultFont } },
                { "ansicpg", { Action::DocumentCodepage } },
                { "ansi", { Action::DocumentCodepage, 1252 } },
                { "mac", { Action::DocumentCodepage, 10000 } },
                { "pc", { Action::DocumentCodepage, 437 } },
                { "pca", { Action::DocumentCodepage, 850 } },
                { "plain", { Action::Plain } },
                { "fonttbl", { Action::FontTable } },
                { "object", { Action::Object } },
                { "result", { Action::ObjectResult } },
                { "fldrslt", { Action::KeptDestination } },
            };
            // Destinations that hold no document text. Most writers mark the newer ones with
            // "\*" as well; these are the ones an older writer may leave unmarked.
            for (std::string_view name : { "aftncn", "aftnsep", "aftnsepc", "annotation",
                     "atnauthor", "atndate", "atnid", "atnref", "atrfend", "atrfstart", "author",
                     "bkmkend", "bkmkstart", "category", "colortbl", "comment", "company",
                     "datafield", "datastore", "docvar", "doccomm", "falt", "filetbl", "fldinst",
                     "footer", "footerf", "footerl", "footerr", "footnote", "formfield", "ftncn",
                     "ftnsep", "ftnsepc", "generator", "header", "headerf", "headerl", "headerr",
                     "info", "keywords", "latentstyles", "levelnumbers", "leveltext",
                     "listoverridetable", "listtable", "manager", "nonshppict", "objdata",
                     "operator", "panose", "pict", "pn", "pntxta", "pntxtb", "private", "revtbl",
                     "rsidtbl", "rxe", "shpinst", "shprslt", "stylesheet", "subject", "tc",
                     "template", "themedata", "title", "txe", "userprops", "xe", "xmlnstbl" })
                t.emplace(name, Keyword { Action::Skip });
            return t;
        }();
        return table;
    }

    // The code page of a font's \fcharset; 0 means "the document's code page".
    int codepageOfCharset(qint64 charset)
    {
        // Only the charsets listed give a code page. Every other one gives 0, and fontWord then
        // removes the font's entry so that the document's code page applies to it.
        switch (charset) {
        case 0: // ANSI
            return 1252;
        case 2:
            return kSymbolCodepage;
        case 77:
            return 10000;
        case 128:
            return 932;
        case 129:
            return 949;
        case 130:
            return 1361;
        case 134:
            return 936;
        case 136:
            return 950;
        case 161:
            return 1253;
        case 162:
            return 1254;
        case 163:
            return 1258;
        case 177:
            return 1255;
        case 178:
            return 1256;
        case 186:
            return 1257;
        case 204:
            return 1251;
        case 222:
            return 874;
        case 238:
            return 1250;
        case 254:
            return 437;
        case 255:
            return 850;
        default: // 1 (default) and the unknown ones
            return 0;
        }
    }

    // Turns a code page number into a name for QStringDecoder; for example 437 gives "IBM437" and
    // 1250 gives "windows-1250". A name the decoder does not know is caught by the isValid check
    // in decode().
    QByteArray codecName(int codepage)
    {
        switch (codepage) {
        case 437:
        case 850:
        case 866:
            return "IBM" + QByteArray::number(codepage);
        case 932:
            return "Shift_JIS";
        case 936:
            return "GBK";
        case 950:
            return "Big5";
        case 10000:
            return "macintosh";
        case 20866:
            return "KOI8-R";
        case 65001:
            return "UTF-8";
        default:
            return "windows-" + QByteArray::number(codepage);
        }
    }

    struct Group {
        int font = -1; // -1: the document's default font
        int unicodeSkip = 1; // fallback characters after \uN
        bool skip = false; // text here is not document text
        // Set by \fonttbl. While it is set, \fN names the font that the following \fcharset or
        // \cpg describes instead of switching fonts.
        bool fontTable = false;
        bool object = false; // inside \object, whose \result is text
        // Just after "\*": the destination word that follows decides whether the group's text
        // is kept; until then it is skipped, and skipBeforeStar is what it was before.
        bool afterStar = false;
        bool skipBeforeStar = false;
    };

    // Reads the data in one pass. read() hands braces and backslashes to the group and control
    // methods and plain bytes to textByte. 8-bit bytes wait in m_pending until the code page
    // changes or another character is appended, and flush then decodes each run in one piece, so a
    // double-byte character written as two \'hh escapes still decodes.
    class Reader
    {
    public:
        // Only a view is kept, so the bytes must outlive the reader. The first Group holds the
        // document's outermost settings and is never popped. At most 1<<20 characters are reserved
        // up front, however large the input is.
        explicit Reader(QByteArrayView data)
            : m_data(data)
        {
            m_groups.reserve(64);
            m_groups.push_back(Group {});
            m_text.reserve(std::min<qsizetype>(data.size(), 1 << 20));
        }

        QString read(qsizetype pos);

    private:
        // Never empty, because closeGroup leaves the outermost group in place.
        Group& top() { return m_groups.back(); }
        void openGroup();
        void closeGroup();
        qsizetype controlAt(qsizetype pos);
        qsizetype word(std::string_view name, bool hasParameter, qint64 parameter, qsizetype pos);
        // The kinds of control word, as the keyword table sorts them.
        void textWord(Keyword keyword);
        void unicodeWord(Action action, qint64 parameter);
        void fontWord(Keyword keyword, qint64 parameter);
        void destinationWord(Action action);
        void symbol(char c);
        void textByte(uchar byte);
        void append(char16_t character);
        void flush();
        int codepage();
        QString decode(int codepage, QByteArrayView bytes);

        QByteArrayView m_data;
        std::vector<Group> m_groups;
        std::size_t m_unkeptDepth = 0; // groups opened beyond kMaxKeptDepth
        QString m_text;
        QByteArray m_pending; // 8-bit text not decoded yet, all in m_pendingCodepage
        int m_pendingCodepage = 0;
        int m_fallbackToSkip = 0; // \uN fallback characters still to skip
        qsizetype m_paragraphEnd = -1; // text size just after the last \par
        qsizetype m_cellEnd = -1; // text size just after the last \cell

        int m_documentCodepage = kDefaultCodepage;
        bool m_codepageNamed = false; // by \ansicpg
        int m_defaultFont = 0;
        int m_definedFont = 0; // the font the font table is describing
        QHash<int, int> m_fontCodepages; // fonts whose character set names a code page
        // m_cachedFont and m_cachedCodepage cache codepage()'s last answer. The code page is
        // worked out again when the font changes or when m_cachedCodepage has been reset to -1.
        int m_cachedFont = 0;
        int m_cachedCodepage = -1; // -1: recompute
        // One stateless decoder per code page, created the first time that code page is needed,
        // including the ones replaced by the default decoder.
        std::map<int, QStringDecoder> m_decoders;
    };

    QString Reader::read(qsizetype pos)
    {
        const qsizetype size = m_data.size();
        const char* data = m_data.data();
        while (pos < size) {
            const char c = data[pos];
            switch (c) {
            case '{':
                ++pos;
                openGroup();
                break;
            case '}':
                ++pos;
                closeGroup();
                break;
            case '\\':
                pos = controlAt(pos);
                break;
            case '\r':
            case '\n':
                ++pos;
                break;
            default:
                ++pos;
                // A plain byte counts as one fallback character even inside a skipped group.
                if (m_fallbackToSkip > 0)
                    --m_fallbackToSkip;
                else if (!top().skip)
                    textByte(uchar(c));
                break;
            }
        }
        flush();
        // The text ends exactly at the last paragraph mark only when nothing, not even flushed
        // bytes, was appended after it.
        if (m_paragraphEnd == m_text.size() && m_paragraphEnd > 0)
            m_text.chop(1);
        return m_text;
    }

    void Reader::openGroup()
    {
        m_fallbackToSkip = 0;
        if (m_groups.size() >= kMaxKeptDepth)
            ++m_unkeptDepth;
        else
            m_groups.push_back(m_groups.back());
        // "\*" marks the group it stands in, not the groups inside it.
        m_groups.back().afterStar = false;
    }

    // Uncounted levels are closed first, as they were opened last. A stray '}' at the outermost
    // level changes nothing. The cache is reset because the restored group may use another font.
    void Reader::closeGroup()
    {
        m_fallbackToSkip = 0;
        if (m_unkeptDepth > 0)
            --m_unkeptDepth;
        else if (m_groups.size() > 1)
            m_groups.pop_back();
        m_cachedCodepage = -1;
    }

    qsizetype Reader::controlAt(qsizetype pos)
    {
        const qsizetype size = m_data.size();
        const char* data = m_data.data();
        qsizetype p = pos + 1;
        // A backslash as the last byte reads nothing and ends the loop.
        if (p >= size)
            return size;
        const char c = data[p];
        const auto isLetter
            = [](char ch) { return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z'); };
        const auto isDigit = [](char ch) { return ch >= '0' && ch <= '9'; };
        if (isLetter(c)) {
            const qsizetype start = p;
            while (p < size && isLetter(data[p]))
                ++p;
            const std::string_view name(data + start, std::size_t(p - start));
            bool negative = false;
            // A '-' that no digit follows is not part of the word, so it stays in the data as
            // text.
            if (p + 1 < size && data[p] == '-' && isDigit(data[p + 1])) {
                negative = true;
                ++p;
            }
            bool hasParameter = false;
            qint64 parameter = 0;
            while (p < size && isDigit(data[p])) {
                hasParameter = true;
                parameter = std::min(parameter * 10 + (data[p] - '0'), kMaxParameter);
                ++p;
            }
            if (negative)
                parameter = -parameter;
            if (p < size && data[p] == ' ')
                ++p;
            if (m_fallbackToSkip > 0) {
                --m_fallbackToSkip;
                // Binary data belongs to its \bin even when the word is a skipped fallback.
                if (name == "bin" && parameter > 0)
                    p += std::min<qint64>(parameter, size - p);
                return p;
            }
            return word(name, hasParameter, parameter, p);
        }
        ++p;
        // \' takes at most two hex digits. "\'e" at the end of the data gives byte 14, and a \'
        // with no digit adds nothing but still counts as one fallback character.
        if (c == '\'') {
            int value = 0;
            int digits = 0;
            while (digits < 2 && p < size) {
                const char h = data[p];
                const int d = (h >= '0' && h <= '9') ? h - '0'
                    : (h >= 'a' && h <= 'f')         ? h - 'a' + 10
                    : (h >= 'A' && h <= 'F')         ? h - 'A' + 10
                                                     : -1;
                if (d < 0)
                    break;
                value = value * 16 + d;
                ++digits;
                ++p;
            }
            if (m_fallbackToSkip > 0)
                --m_fallbackToSkip;
            else if (digits > 0 && !top().skip)
                textByte(uchar(value));
            return p;
        }
        // Any other control symbol also counts as one fallback character.
        if (m_fallbackToSkip > 0) {
            --m_fallbackToSkip;
            return p;
        }
        symbol(c);
        return p;
    }

    // Words not in the table are ignored, but they still end a "\*" group's wait, leaving the
    // group skipped. So "{\*\foo text}" drops "text", while "{\*\fldrslt text}" keeps it.
    qsizetype Reader::word(
        std::string_view name, bool hasParameter, qint64 parameter, qsizetype pos)
    {
        const auto& table = keywords();
        const auto found = table.find(name);
        Group& group = top();
        // afterStar is cleared by the first word after "\*", so only that word decides the group's
        // fate.
        if (group.afterStar) {
            // Only a destination this reader keeps undoes the skip of "\*".
            group.afterStar = false;
            if (found != table.end() && found->second.action == Action::KeptDestination)
                group.skip = group.skipBeforeStar;
        }
        if (found == table.end())
            return pos;
        const Keyword keyword = found->second;
        switch (keyword.action) {
        case Action::Character:
        case Action::Paragraph:
        case Action::Cell:
        case Action::Row:
            // Words that make text add nothing inside a skipped destination.
            if (!group.skip)
                textWord(keyword);
            break;
        case Action::Unicode:
        case Action::UnicodeSkip:
            if (hasParameter)
                unicodeWord(keyword.action, parameter);
            break;
        case Action::Binary:
            // The jump is clamped to the bytes that are left; with no parameter or a negative one,
            // nothing is jumped. The space after the word was already taken by controlAt.
            if (parameter > 0)
                pos += std::min<qint64>(parameter, m_data.size() - pos);
            break;
        case Action::Font:
        case Action::FontCharset:
        case Action::FontCodepage:
        case Action::DefaultFont:
        case Action::DocumentCodepage:
        case Action::Plain:
            // These words act even inside skipped groups, because the font table that defines code
            // pages is itself skipped. The cache is reset since the current code page may have
            // changed.
            fontWord(keyword, parameter);
            m_cachedCodepage = -1;
            break;
        case Action::FontTable:
        case Action::Object:
        case Action::ObjectResult:
        case Action::KeptDestination:
        case Action::Skip:
            destinationWord(keyword.action);
            break;
        }
        return pos;
    }

    // A paragraph sets m_paragraphEnd just after its '\n', so read() can drop a mark that ends the
    // text.
    void Reader::textWord(Keyword keyword)
    {
        switch (keyword.action) {
        case Action::Paragraph:
            append(u'\n');
            m_paragraphEnd = m_text.size();
            break;
        case Action::Cell:
            append(u'\t');
            m_cellEnd = m_text.size();
            break;
        case Action::Row:
            // The flush comes first, so m_text.size() counts pending bytes before it is compared
            // with m_cellEnd. "a\cell b\cell\row" gives "a\tb\t", then "a\tb\n".
            flush();
            // The row's last cell ends the row itself: no tab before its line break.
            if (m_cellEnd == m_text.size() && m_cellEnd > 0)
                m_text[m_cellEnd - 1] = u'\n';
            else
                append(u'\n');
            break;
        default:
            append(keyword.character);
            break;
        }
    }

    void Reader::unicodeWord(Action action, qint64 parameter)
    {
        Group& group = top();
        if (action == Action::UnicodeSkip) {
            group.unicodeSkip = std::max(0, int(parameter));
            return;
        }
        if (!group.skip) {
            // A negative N is a signed 16-bit unit: -3913 + 65536 = 61623 (U+F0B7). Below -65536
            // the sum stays negative and becomes U+FFFD; above 0xFFFF a surrogate pair is
            // appended.
            qint64 code = parameter < 0 ? parameter + 65536 : parameter;
            if (code < 0 || code > 0x10FFFF)
                code = kReplacement;
            if (code > 0xFFFF) {
                append(QChar::highSurrogate(char32_t(code)));
                append(QChar::lowSurrogate(char32_t(code)));
            } else {
                append(char16_t(code));
            }
        }
        m_fallbackToSkip = group.unicodeSkip;
    }

    // A missing parameter counts as 0, so "\f" selects font 0. In the font table, \fcharset and
    // \cpg set the code page of m_definedFont, and the later of the two wins. A charset with no
    // code page removes the entry.
    void Reader::fontWord(Keyword keyword, qint64 parameter)
    {
        Group& group = top();
        const int value = int(parameter);
        switch (keyword.action) {
        case Action::Font:
            if (group.fontTable)
                m_definedFont = value;
            else
                group.font = value;
            break;
        case Action::FontCharset:
            if (!group.fontTable)
                break;
            if (const int codepage = codepageOfCharset(parameter); codepage > 0)
                m_fontCodepages.insert(m_definedFont, codepage);
            else
                m_fontCodepages.remove(m_definedFont);
            break;
        case Action::FontCodepage:
            if (group.fontTable && value > 0)
                m_fontCodepages.insert(m_definedFont, value);
            break;
        case Action::DefaultFont:
            m_defaultFont = value;
            break;
        case Action::DocumentCodepage:
            // \ansicpg names the code page exactly; \ansi and its kin only the family.
            if (keyword.character == 0 && value > 0) {
                m_documentCodepage = value;
                m_codepageNamed = true;
            } else if (keyword.character != 0 && !m_codepageNamed) {
                m_documentCodepage = keyword.character;
            }
            break;
        default: // Action::Plain
            group.font = -1;
            break;
        }
    }

    // The flags go on the current group only, so they end when it closes. Inner groups inherit
    // `object`, so in "{\object{\result text}}" the inner \result turns text back on. A skipped
    // destination clears `object`, so a later \result in that group stays skipped.
    void Reader::destinationWord(Action action)
    {
        Group& group = top();
        switch (action) {
        case Action::FontTable:
            group.fontTable = true;
            group.skip = true;
            break;
        case Action::Object:
            group.skip = true;
            group.object = true;
            break;
        case Action::ObjectResult:
            if (group.object) {
                group.skip = false;
                group.object = false;
            }
            break;
        case Action::Skip:
            group.skip = true;
            group.object = false;
            break;
        default: // Action::KeptDestination: its text is read
            break;
        }
    }

    // "\*" remembers the group's skip state and skips until word() sees the destination. An
    // escaped CR or LF ends a paragraph. Other symbols give text only outside skipped groups.
    void Reader::symbol(char c)
    {
        Group& group = top();
        switch (c) {
        case '*': // a destination that a reader may skip unless it knows it (see word())
            group.afterStar = true;
            group.skipBeforeStar = group.skip;
            group.skip = true;
            group.object = false;
            return;
        case '\r':
        case '\n': // a backslash before a line break is a paragraph mark
            if (!group.skip) {
                append(u'\n');
                m_paragraphEnd = m_text.size();
            }
            return;
        default:
            break;
        }
        if (group.skip)
            return;
        switch (c) {
        case '\\':
        case '{':
        case '}':
            textByte(uchar(c)); // may be the second byte of a double-byte character
            break;
        case '~':
            // \~ is a no-break space, \_ a non-breaking hyphen, and \- a soft hyphen.
            append(0x00A0);
            break;
        case '_':
            append(0x2011);
            break;
        case '-':
            append(0x00AD);
            break;
        case '\t':
            append(u'\t');
            break;
        default: // \| and \: (formulas, index entries) and the unknown ones
            break;
        }
    }

    // Control bytes add nothing except a tab. ASCII goes straight into the text when nothing is
    // pending, without looking up the code page. Once bytes are pending, ASCII joins the run, so
    // it keeps its place and can be the second byte of a double-byte character. A change of code
    // page decodes the earlier run first.
    void Reader::textByte(uchar byte)
    {
        if (byte < 0x20) {
            if (byte == '\t')
                append(u'\t');
            return;
        }
        if (byte < 0x80 && m_pending.isEmpty()) {
            m_text.append(QChar(byte));
            return;
        }
        const int cp = codepage();
        if (!m_pending.isEmpty() && cp != m_pendingCodepage)
            flush();
        m_pendingCodepage = cp;
        m_pending.append(char(byte));
    }

    // Pending bytes are decoded first, so they come before this character in the text.
    void Reader::append(char16_t character)
    {
        flush();
        m_text.append(QChar(character));
    }

    void Reader::flush()
    {
        if (m_pending.isEmpty())
            return;
        m_text.append(decode(m_pendingCodepage, m_pending));
        m_pending.resize(0);
    }

    // A group font of -1 means the document's default font. A font with no entry in
    // m_fontCodepages uses the document's code page.
    int Reader::codepage()
    {
        const int font = top().font < 0 ? m_defaultFont : top().font;
        if (m_cachedCodepage < 0 || font != m_cachedFont) {
            m_cachedFont = font;
            m_cachedCodepage = m_fontCodepages.value(font, m_documentCodepage);
        }
        return m_cachedCodepage;
    }

    // 1251 goes through decodeCp1251, not QStringDecoder. A symbol font is read as the default
    // code page with its middle dot turned into U+2022. Decoders are stateless, so each run stands
    // alone and a lead byte left at the end of a run is not carried into the next one. When even
    // the default decoder is invalid, the bytes are read as Latin-1.
    QString Reader::decode(int codepage, QByteArrayView bytes)
    {
        if (codepage == 1251)
            return decodeCp1251(bytes);
        if (codepage == kSymbolCodepage)
            return decode(kDefaultCodepage, bytes).replace(QChar(0x00B7), QChar(0x2022));
        auto found = m_decoders.find(codepage);
        if (found == m_decoders.end()) {
            QStringDecoder decoder(codecName(codepage), QStringConverter::Flag::Stateless);
            if (!decoder.isValid())
                decoder = QStringDecoder(
                    codecName(kDefaultCodepage), QStringConverter::Flag::Stateless);
            found = m_decoders.emplace(codepage, std::move(decoder)).first;
        }
        if (!found->second.isValid())
            return QString::fromLatin1(bytes);
        return found->second.decode(bytes);
    }

    // \uN with N a signed 16-bit number, as RTF has it, and "?" for readers without Unicode.
    void appendUnicode(QByteArray& out, char16_t unit)
    {
        char buffer[16] = { '\\', 'u' };
        const int value = unit < 0x8000 ? int(unit) : int(unit) - 0x10000;
        char* end = std::to_chars(buffer + 2, buffer + sizeof buffer - 1, value).ptr;
        *end++ = '?';
        out.append(buffer, end - buffer);
    }

    // One character of text (or of the face name) in RTF; '\n' and '\t' are the caller's.
    void appendCharacter(QByteArray& out, char16_t c)
    {
        if (c >= 0x20 && c < 0x7F) {
            if (c == u'\\' || c == u'{' || c == u'}')
                out += '\\';
            out += char(c);
            return;
        }
        const int byte = c >= 0x80 && c != 0x98 ? cp1251Byte(c) : -1;
        if (byte < 0) {
            appendUnicode(out, c);
            return;
        }
        static constexpr char kHex[] = "0123456789abcdef";
        out += "\\'";
        out += kHex[byte >> 4];
        out += kHex[byte & 0xF];
    }

} // namespace

// Spaces, tabs, CR and LF before "{\rtf" are skipped. The reader gets the whole view and starts at
// pos, because it indexes from the start of the data.
std::optional<QString> readRtf(QByteArrayView bytes)
{
    qsizetype pos = 0;
    while (pos < bytes.size()
        && (bytes[pos] == ' ' || bytes[pos] == '\t' || bytes[pos] == '\r' || bytes[pos] == '\n'))
        ++pos;
    if (!bytes.sliced(pos).startsWith("{\\rtf"))
        return std::nullopt;
    Reader reader(bytes);
    return reader.read(pos);
}

// \ansicpg1251 and \fcharset204 make 8-bit readers take the \'hh bytes as Windows-1251. readRtf's
// own charset table gives 1251 for 204 as well.
QByteArray writeRtf(QStringView text, const FontValue& font)
{
    QByteArray out;
    out.reserve(text.size() * 2 + 256);
    // The text's 8-bit characters are Windows-1251 whatever the font's own character set is.
    out += "{\\rtf1\\ansi\\ansicpg1251\\deff0\\deflang1049{\\fonttbl{\\f0\\fnil\\fcharset204 ";
    // In the face name, ';' is written as \'3b and control characters are dropped.
    for (const QChar c : font.face) {
        if (c == u';')
            out += "\\'3b"; // a bare ';' would end the name
        else if (c.unicode() >= 0x20)
            appendCharacter(out, c.unicode());
    }
    out += ";}}\n";
    // Only a colour that is neither a system colour nor kClNone gets a table. Its entry follows
    // the empty first one, so \cf1 refers to it. The low byte of font.color is red, the next green
    // and the next blue.
    const bool colored = !isSystemColor(font.color) && font.color != kClNone;
    if (colored) {
        out += "{\\colortbl ;\\red" + QByteArray::number(font.color & 0xFF) + "\\green"
            + QByteArray::number((font.color >> 8) & 0xFF) + "\\blue"
            + QByteArray::number((font.color >> 16) & 0xFF) + ";}\n";
    }
    // \fs is in half-points: a size of 0 or below becomes 12, the value is clamped to 1..1638, and
    // 12 gives "\fs24".
    out += "\\viewkind4\\uc1\\pard\\plain\\f0\\fs"
        + QByteArray::number(std::clamp(font.points > 0 ? font.points : 12, 1, 1638) * 2);
    if (font.bold)
        out += "\\b";
    if (font.italic)
        out += "\\i";
    if (font.underline)
        out += "\\ul";
    if (font.strikeOut)
        out += "\\strike";
    if (colored)
        out += "\\cf1";
    // The space ends the last control word, so text that starts with a digit or a letter is not
    // read as part of that word.
    out += ' ';
    // '\n' becomes "\par" and '\t' becomes "\tab". The line breaks written after \par are ignored
    // by readRtf, like any raw CR or LF byte.
    for (const QChar c : text) {
        if (c == u'\n')
            out += "\\par\n";
        else if (c == u'\t')
            out += "\\tab ";
        else
            appendCharacter(out, c.unicode());
    }
    // Every paragraph ends with its mark, the last one too, as word processors write them.
    out += "\\par\n}\n";
    // Because readRtf drops the mark that ends the text, text round-trips: "a\n" becomes
    // "a\par\n\par\n" and reads back as "a\n", and empty text reads back as "".
    return out;
}

} // namespace platform
