# SPDX-License-Identifier: GPL-3.0-or-later
# Texts of the Cyrillic languages other than Russian (Ukrainian, Belarusian, Bulgarian, Serbian)
# and tables drawn with pseudo-graphics: shared by the code-page corpus and the model's generator.
# Each language's sources are split in two: the model learns from one half, the corpus is cut
# from the other. No gettext message catalog (.po, .mo) is read here.
import glob
import gzip
import os
import random
import re
import subprocess
import zipfile

import russian_texts

# The Debian packages that hold the texts below (with the Russian ones of russian_texts.py).
PACKAGES = [
    "manpages-ru", "aptitude-doc-ru", "debian-faq-ru", "maint-guide-ru", "developers-reference-ru",
    "manpages-uk", "doublecmd-help-uk", "ubuntu-packaging-guide-html-uk",
    "debian-edu-doc-legacy-uk", "manpages-sr", "fortunes-bg", "bgoffice-computer-terms",
    "firefox-esr-l10n-be",
]

LANGUAGES = ["ru", "uk", "be", "bg", "sr"]
# The letters of each language beyond ASCII, small; a text is kept when nearly all its Cyrillic
# letters are its language's.
ALPHABETS = {
    "ru": "абвгдеёжзийклмнопрстуфхцчшщъыьэюя",
    "uk": "абвгґдеєжзиіїйклмнопрстуфхцчшщьюя",
    "be": "абвгдеёжзійклмнопрстуўфхцчшыьэюя",
    "bg": "абвгдежзийклмнопрстуфхцчшщъьюя",
    "sr": "абвгдђежзијклљмнњопрстћуфхцчџш",
}
# Signs that some single-byte pages lack are written as ASCII, as russian_texts.py does.
REPLACEMENTS = russian_texts.REPLACEMENTS | {"’": "'", "ʼ": "'"}


def ensure_packages():
    """Installs the packages above that are missing (as root, through apt-get)."""
    missing = [p for p in PACKAGES if subprocess.run(
        ["dpkg-query", "-W", "-f=${Status}", p], capture_output=True, text=True
    ).stdout != "install ok installed"]
    if missing:
        subprocess.run(["apt-get", "install", "-y", "-qq", "--no-install-recommends"] + missing,
                       check=True, env=os.environ | {"DEBIAN_FRONTEND": "noninteractive"})


def clean(text):
    return "".join(REPLACEMENTS.get(ch, ch) for ch in text)


def paragraphs(text, language):
    """Paragraphs of prose in the language, each on one line."""
    alphabet = set(ALPHABETS[language])
    result = []
    for block in re.split(r"\n\s*\n", text):
        block = " ".join(clean(block).split())
        letters = sum(ch.isalpha() for ch in block)
        cyrillic = [ch.lower() for ch in block if "\u0400" <= ch <= "\u04ff"]
        own = sum(ch in alphabet for ch in cyrillic)
        if letters >= 20 and len(cyrillic) >= 0.6 * letters and own >= 0.99 * len(cyrillic):
            result.append(block)
    return result


def _halves(paths):
    """Every other source for the model, the rest for the corpus."""
    paths = sorted(paths)
    return paths[0::2], paths[1::2]


def _man_pages(language):
    # Pages that list a character set's characters are tables, not text.
    return [p for p in glob.glob(f"/usr/share/man/{language}/man*/*.gz")
            if not re.search(r"iso_8859|iso-8859|koi8|cp125|charset|ascii|latin|utf-8|unicode",
                             os.path.basename(p))]


def _fortunes(path):
    with open(path, encoding="utf-8") as f:
        return "\n\n".join(re.sub(r"\s+--\s.*$", "", piece.strip(), flags=re.S)
                           for piece in f.read().split("\n%\n"))


def _computer_terms():
    with open("/usr/share/bgoffice/computer-terms.dat", encoding="cp1251") as f:
        return "\n\n".join(f.read().split("\n"))


def _firefox_strings():
    """Belarusian sentences of the browser's language pack (Fluent files, not gettext), one
    paragraph per file: the values of its messages."""
    xpi = glob.glob("/usr/lib/firefox-esr/browser/extensions/langpack-be@*.xpi")
    if not xpi:
        return []
    with zipfile.ZipFile(xpi[0]) as z:
        names = sorted(n for n in z.namelist() if n.endswith(".ftl"))
        texts = []
        for name in names:
            values = []
            for line in z.read(name).decode("utf-8").splitlines():
                value = line.split("=", 1)[1] if "=" in line and not line.startswith("#") else line
                if line.startswith(("#", "-")) or "{" in value:
                    continue
                values.append(value.strip())
            texts.append((name, "\n\n".join(v for v in values if v)))
        return texts


def _sources(language):
    """(for the model, for the corpus): lists of (name, text)."""
    if language == "ru":
        return list(russian_texts.training_sources()), list(russian_texts.test_sources())
    if language == "uk":
        model = [(p, russian_texts.roff_text(p)) for p in sorted(_man_pages("uk"))]
        corpus = [(p, russian_texts.html_text(p)) for p in sorted(
            glob.glob("/usr/share/doublecmd/doc/uk/*.html")
            + glob.glob("/usr/share/doc/ubuntu-packaging-guide-html-uk/*.html")
            + glob.glob("/usr/share/doc/debian-edu-doc-legacy-uk/*.html"))]
        return model, corpus
    if language == "sr":
        model, corpus = _halves(_man_pages("sr"))
        return ([(p, russian_texts.roff_text(p)) for p in model],
                [(p, russian_texts.roff_text(p)) for p in corpus])
    if language == "bg":
        folder = "/usr/share/games/fortunes/bg/"
        model = [(n, _fortunes(folder + n + ".u8")) for n in ("bgauthors", "history",
                                                               "intauthors")]
        model.append(("computer-terms", _computer_terms()))
        corpus = [(n, _fortunes(folder + n + ".u8")) for n in ("bgproverb", "intproverb",
                                                                "others")]
        return model, corpus
    strings = _firefox_strings()
    return strings[0::2], strings[1::2]


def training_sources(language):
    """The model's texts, with the signs that some pages lack written as ASCII (as the Russian
    manual pages write them)."""
    sources = _sources(language)[0]
    return sources if language == "ru" else [(name, clean(text)) for name, text in sources]


def test_sources(language):
    return _sources(language)[1]


# Pseudo-graphics: the arms of each box-drawing character (left, right, up, down; 0 none, 1 a
# single line, 2 a double one), as CP866 and KOI8-R hold them.
ARMS = {
    "─": "1100", "│": "0011", "┌": "0101", "┐": "1001", "└": "0110", "┘": "1010", "├": "0111",
    "┤": "1011", "┬": "1101", "┴": "1110", "┼": "1111", "═": "2200", "║": "0022", "╒": "0201",
    "╓": "0102", "╔": "0202", "╕": "2001", "╖": "1002", "╗": "2002", "╘": "0210", "╙": "0120",
    "╚": "0220", "╛": "2010", "╜": "1020", "╝": "2020", "╞": "0211", "╟": "0122", "╠": "0222",
    "╡": "2011", "╢": "1022", "╣": "2022", "╤": "2201", "╥": "1102", "╦": "2202", "╧": "2210",
    "╨": "1120", "╩": "2220", "╪": "2211", "╫": "1122", "╬": "2222",
}
BY_ARMS = {arms: ch for ch, arms in ARMS.items()}
SHADES = "░▒▓█▄▀▌▐■"


def _box(left, right, up, down):
    return BY_ARMS.get(f"{left}{right}{up}{down}") or BY_ARMS.get(
        f"{left}{right}{up and max(up, down)}{down and max(up, down)}", " ")


def draw_table(rows, frame_h, frame_v, inner_h, inner_v, rule_every=1):
    """rows: lists of cells. A frame of frame_h/frame_v lines (1 single, 2 double), inner lines of
    inner_h between rows (0: none after the header) and inner_v between columns."""
    widths = [max(len(r[c]) for r in rows) + 2 for c in range(len(rows[0]))]

    # The top line's joints go down the inner lines only.
    top = [_box(0, frame_h, 0, frame_v)]
    for c, w in enumerate(widths):
        top.append(_box(frame_h, frame_h, 0, 0) * w)
        if c + 1 < len(widths):
            top.append(_box(frame_h, frame_h, 0, inner_v))
    top.append(_box(frame_h, 0, 0, frame_v))
    lines = ["".join(top)]
    for i, row in enumerate(rows):
        cells = [" " + cell.ljust(w - 1) for cell, w in zip(row, widths)]
        lines.append(_box(0, 0, frame_v, frame_v) + _box(0, 0, inner_v, inner_v).join(cells)
                     + _box(0, 0, frame_v, frame_v))
        if i + 1 < len(rows) and (i == 0 or (inner_h and (i % rule_every == 0))):
            h = inner_h or 1
            mid = [_box(0, h, frame_v, frame_v)]
            for c, w in enumerate(widths):
                mid.append(_box(h, h, 0, 0) * w)
                if c + 1 < len(widths):
                    mid.append(_box(h, h, inner_v, inner_v))
            mid.append(_box(h, 0, frame_v, frame_v))
            lines.append("".join(mid))
    bottom = [_box(0, frame_h, frame_v, 0)]
    for c, w in enumerate(widths):
        bottom.append(_box(frame_h, frame_h, 0, 0) * w)
        if c + 1 < len(widths):
            bottom.append(_box(frame_h, frame_h, inner_v, 0))
    bottom.append(_box(frame_h, 0, frame_v, 0))
    lines.append("".join(bottom))
    return "\r\n".join(lines)


STYLES = [(1, 1, 1, 1), (2, 2, 1, 1), (2, 2, 0, 1), (1, 1, 0, 1), (2, 1, 1, 1), (1, 2, 1, 2),
          (2, 2, 2, 2), (2, 2, 1, 2)]


def random_table(rng, words, numbers=True):
    """A table of a few columns of words and numbers, in one of the usual styles."""
    columns = rng.randint(2, 5)
    rows = []
    for r in range(rng.randint(2, 12)):
        row = []
        for c in range(columns):
            if numbers and c > 0 and rng.random() < 0.5:
                row.append(rng.choice([f"{rng.randint(1, 999)}", f"{rng.randint(1, 99999)}.00",
                                       f"{rng.randint(1, 31):02}.{rng.randint(1, 12):02}",
                                       f"{rng.randint(8, 20)}:{rng.choice(['00', '30'])}"]))
            else:
                row.append(" ".join(rng.choice(words) for _ in range(rng.randint(1, 3))))
        rows.append(row)
    frame_h, frame_v, inner_h, inner_v = rng.choice(STYLES)
    table = draw_table(rows, frame_h, frame_v, inner_h, inner_v, rng.choice([1, 1, 2, 100]))
    if rng.random() < 0.3:
        shade = rng.choice(SHADES[:4])
        bar = "".join(shade if rng.random() < 0.8 else rng.choice(SHADES)
                      for _ in range(rng.randint(5, 40)))
        table += "\r\n" + " ".join(rng.choice(words) for _ in range(2)) + " " + bar
    return table


def words_of(texts, alphabet):
    found = []
    for text in texts:
        found += [w for w in re.findall(r"\w+", text) if all(ch.lower() in alphabet for ch in w)]
    return found
