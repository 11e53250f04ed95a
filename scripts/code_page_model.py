#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# Writes platform/code_page_tables.cpp: the single-byte Cyrillic code pages' characters and the
# model of Cyrillic text that tells them apart (letter-pair log-frequencies and where capitals
# stand), learned from Debian's documentation: Russian manual pages and aptitude manual, Ukrainian
# and Serbian manual pages (half of the Serbian ones), Bulgarian fortunes and computer terms, the
# Belarusian browser strings (half of them), and tables drawn with pseudo-graphics made here from
# their words (scripts/cyrillic_texts.py names the sources and installs their packages; run it as
# root). Run it again after changing the classes; the output is committed.
import math
import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cyrillic_texts  # noqa: E402

# The Cyrillic letters of Russian, then those of Ukrainian, Belarusian and Serbian (Bulgarian has
# none of its own): small, a capital is its small letter's class with CAPITAL added.
LETTERS = "абвгдеёжзийклмнопрстуфхцчшщъыьэюя" + "іїєґўђјљњћџ"
FIRST = len(LETTERS)
SPACE, DIGIT, LATIN, OPEN, CLOSE, SIGN, QUOTE, DASH, SYMBOL, RARE = range(FIRST, FIRST + 10)
# Pseudo-graphics: each box-drawing, shade and block character a class of its own, so that a
# line continues in the kind it started with.
BOXES = "".join(cyrillic_texts.ARMS) + cyrillic_texts.SHADES
BOX = FIRST + 10
CLASSES = BOX + len(BOXES)
CAPITAL = 128
OPENING = "([{«"
CLOSING = ")]}».,;:!?"
SIGNS = "-/\\\"'*+=<>@#$%^&_|~`"
SYMBOLS = "…№°©®™•§±·€‰"
QUOTES = "„“”‘’‚"
DASHES = "—–"
RARE_LOG = -14.0
FOREIGN_LOG = -12.0
PAGES = [  # name in the C++ table, Python's codec (which agrees with Qt's ICU tables)
    ("Windows1251", "cp1251"),
    ("Koi8R", "koi8_r"),
    ("Koi8U", "koi8_u"),
    ("Cp866", "cp866"),
    ("Iso88595", "iso8859_5"),
    ("MacCyrillic", "mac_cyrillic"),
]
# How much the tables drawn with pseudo-graphics weigh in a language's letter pairs, against its
# prose (each made the same size first).
TABLE_WEIGHT = 0.1
# The letter pairs' log-probabilities are written in eighths of a natural log unit, from -127
# (a pair that real text hardly ever holds) to 0.
LOG_UNITS = 8
TABLES_PER_LANGUAGE = 300


def page_chars(codec):
    chars = []
    for b in range(128, 256):
        try:
            chars.append(bytes([b]).decode(codec))
        except UnicodeDecodeError:
            chars.append(chr(b))  # Windows-1251's unassigned 0x98 is kept as U+0098
    return chars


def symbol(ch):
    """The class of a character, with CAPITAL added for a capital Cyrillic letter."""
    low = ch.lower()
    if low in LETTERS and len(low) == 1:
        return LETTERS.index(low) + (CAPITAL if ch != low else 0)
    if ch in BOXES:
        return BOX + BOXES.index(ch)
    if ch.isspace():
        return SPACE
    if ch.isdigit() and ch.isascii():
        return DIGIT
    if ch.isascii() and ch.isalpha():
        return LATIN
    if ch in OPENING:
        return OPEN
    if ch in CLOSING:
        return CLOSE
    if ch in SIGNS:
        return SIGN
    if ch in SYMBOLS:
        return SYMBOL
    if ch in QUOTES:
        return QUOTE
    if ch in DASHES:
        return DASH
    return RARE


def kind(sym):
    return sym & ~CAPITAL


def case_state(sym):
    if sym is None or kind(sym) >= FIRST:
        return 0
    return 2 if sym & CAPITAL else 1


def count(texts, pairs, cases):
    for text in texts:
        prev = SPACE
        for ch in text:
            sym = symbol(ch)
            pairs[kind(prev)][kind(sym)] += 1
            if kind(sym) < FIRST:
                cases[case_state(prev)][1 if sym & CAPITAL else 0] += 1
            prev = sym


def prior(a, b):
    """The count a pair starts with: a box-drawing character's line goes on in the same kind
    (a single line after a single one), and seldom breaks off into another."""
    arms = cyrillic_texts.ARMS
    if a < BOX or b < BOX:
        return 0.5
    left, right = BOXES[a - BOX], BOXES[b - BOX]
    if left in arms and right in arms:
        return 2.0 if arms[left][1] == arms[right][0] else 0.01
    return 0.05


def learn_language(sources, language, rng):
    """The letter pairs and cases of one language's text, with tables drawn in its words."""
    pairs = [[prior(a, b) for b in range(CLASSES)] for a in range(CLASSES)]
    cases = [[1.0, 1.0] for _ in range(3)]
    texts = sources[language]
    words = cyrillic_texts.words_of(texts[:40], cyrillic_texts.ALPHABETS[language])
    tables = [cyrillic_texts.random_table(rng, words) for _ in range(TABLES_PER_LANGUAGE)]
    for weight, part in ((1.0, texts), (TABLE_WEIGHT, tables)):
        own_pairs = [[0.0] * CLASSES for _ in range(CLASSES)]
        own_cases = [[0.0, 0.0] for _ in range(3)]
        count(part, own_pairs, own_cases)
        scale = weight * 1e6 / sum(map(sum, own_pairs))
        for a in range(CLASSES):
            for b in range(CLASSES):
                pairs[a][b] += own_pairs[a][b] * scale
        for s in range(3):
            for c in range(2):
                cases[s][c] += own_cases[s][c] * scale
    # A letter that the language does not have is as rare as any rare character.
    foreign = [LETTERS.index(ch) for ch in LETTERS if ch not in cyrillic_texts.ALPHABETS[language]]
    pair_log = []
    for row in pairs:
        total = sum(row)
        pair_log.append([math.log(c / total) for c in row])
        # The training text holds some odd characters (arrows, Latin letters with accents); in
        # Cyrillic text a rare character is rarer than they make it look, and so is a letter
        # next to one.
        pair_log[-1][RARE] = min(pair_log[-1][RARE], RARE_LOG)
        # A letter of a neighbouring language is rare, though less so than a sign in a word.
        for letter in foreign:
            pair_log[-1][letter] = max(pair_log[-1][letter], FOREIGN_LOG)
    for letter in range(FIRST):
        pair_log[RARE][letter] = min(pair_log[RARE][letter], RARE_LOG)
    case_log = [[math.log(c / sum(row)) for c in row] for row in cases]
    return pair_log, case_log


def learn():
    """A model of each language: the letter pairs and the cases. What follows a letter that the
    language lacks is learned from the first language that has it."""
    rng = random.Random(866)
    sources = {language: [text for _, text in cyrillic_texts.training_sources(language)]
               for language in cyrillic_texts.LANGUAGES}
    models = [learn_language(sources, language, rng) for language in cyrillic_texts.LANGUAGES]
    for (pair_log, _), language in zip(models, cyrillic_texts.LANGUAGES):
        for letter, ch in enumerate(LETTERS):
            if ch not in cyrillic_texts.ALPHABETS[language]:
                owner = next(i for i, other in enumerate(cyrillic_texts.LANGUAGES)
                             if ch in cyrillic_texts.ALPHABETS[other])
                pair_log[letter] = list(models[owner][0][letter])
    return models


def main():
    out_path = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "platform", "code_page_tables.cpp")
    cyrillic_texts.ensure_packages()
    models = learn()
    lines = [
        "// SPDX-License-Identifier: GPL-3.0-or-later",
        "// Generated by scripts/code_page_model.py: the single-byte Cyrillic code pages and the",
        "// model of Cyrillic text that tells them apart. Do not edit by hand.",
        '#include "platform/code_page_tables.h"',
        "",
        "// The tables keep the rows they are written in.",
        "// clang-format off",
        "namespace platform::codepagetables {",
        "",
        f"static_assert(kClasses == {CLASSES} && kLetters == {FIRST} && kCapital == {CAPITAL}",
        f"    && kSingleBytePages == {len(PAGES)} && kLanguages == {len(models)}",
        f"    && kLogUnits == {LOG_UNITS});",
        "",
    ]
    for name, codec in PAGES[1:]:
        chars = page_chars(codec)
        lines.append(f"const std::array<char16_t, 128> k{name}High = {{")
        for row in range(16):
            lines.append("    " + ", ".join(f"0x{ord(c):04X}" for c in chars[row * 8:row * 8 + 8])
                         + ", //")
        lines.append("};")
        lines.append("")
    lines.append("const std::array<std::array<unsigned char, 256>, kSingleBytePages> kSymbols = { {")
    for name, codec in PAGES:
        chars = [chr(b) for b in range(128)] + page_chars(codec)
        syms = [symbol(c) for c in chars]
        lines.append(f"    {{ // {name}")
        for row in range(16):
            lines.append("        " + ", ".join(str(s) for s in syms[row * 16:row * 16 + 16]) + ",")
        lines.append("    },")
    lines.append("} };")
    lines.append("")
    lines.append("const std::array<std::array<std::array<signed char, kClasses>, kClasses>, kLanguages> "
                 "kPairLog = { {")
    for language, (pair_log, _) in zip(cyrillic_texts.LANGUAGES, models):
        lines.append(f"    {{ {{ // {language}")
        for row in pair_log:
            values = [str(max(-127, round(v * LOG_UNITS))) for v in row]
            lines.append("        {")
            for at in range(0, len(values), 26):
                lines.append("            " + ", ".join(values[at:at + 26]) + ",")
            lines.append("        },")
        lines.append("    } },")
    lines.append("} };")
    lines.append("")
    lines.append("const std::array<std::array<std::array<float, 2>, 3>, kLanguages> kCaseLog = { {")
    for language, (_, case_log) in zip(cyrillic_texts.LANGUAGES, models):
        lines.append(f"    {{ {{ // {language}")
        for row in case_log:
            lines.append("        { " + ", ".join(f"{v:.3f}f" for v in row) + " },")
        lines.append("    } },")
    lines.append("} };")
    lines.append("")
    lines.append("} // namespace platform::codepagetables")
    lines.append("// clang-format on")
    with open(out_path, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
