# SPDX-License-Identifier: GPL-3.0-or-later
# Russian prose from Debian's Russian documentation packages, as plain text: shared by the
# code-page corpus and the letter-pair model's generator.
import glob
import gzip
import html.parser
import os
import re

# Characters every single-byte Cyrillic code page holds get through as they are; common signs
# that some lack are written as ASCII, and anything else is dropped.
REPLACEMENTS = {
    "«": '"', "»": '"', "„": '"', "“": '"', "”": '"', "‘": "'", "’": "'",
    "—": "-", "–": "-", "‑": "-", "…": "...", "\u00a0": " ", "№": "N",
}
SINGLE_BYTE = ["cp1251", "koi8_r", "cp866", "iso8859_5", "mac_cyrillic"]


def portable(text):
    out = []
    for ch in text:
        ch = REPLACEMENTS.get(ch, ch)
        if all(_fits(ch, page) for page in SINGLE_BYTE):
            out.append(ch)
    return "".join(out)


def _fits(text, page):
    try:
        text.encode(page)
        return True
    except UnicodeEncodeError:
        return False


class _HtmlText(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.parts = []
        self.skip = 0

    def handle_starttag(self, tag, attrs):
        if tag in ("script", "style", "pre", "code"):
            self.skip += 1
        if tag in ("p", "div", "li", "h1", "h2", "h3", "h4", "br", "tr", "dt", "dd"):
            self.parts.append("\n")

    def handle_endtag(self, tag):
        if tag in ("script", "style", "pre", "code") and self.skip:
            self.skip -= 1
        if tag in ("p", "div", "li", "h1", "h2", "h3", "h4"):
            self.parts.append("\n")

    def handle_data(self, data):
        if not self.skip:
            self.parts.append(data)


def html_text(path):
    parser = _HtmlText()
    with open(path, encoding="utf-8", errors="replace") as f:
        parser.feed(f.read())
    return "".join(parser.parts)


def roff_text(path):
    lines = []
    with gzip.open(path, "rt", encoding="utf-8", errors="replace") as f:
        for line in f:
            if line.startswith((".", "'")):
                line = re.sub(r"^\.(B|I|BR|IR|RB|BI|IB|SH|SS|TP|IP)\s+", "", line)
                if line.startswith((".", "'")):
                    continue
            line = re.sub(r"\\f[BIRP]|\\f\(..|\\\(..|\\[-&e]|\\s[-+]?\d", "", line)
            lines.append(line.replace('"', ""))
    return "".join(lines)


def paragraphs(text, keep=None):
    """Paragraphs of mostly Russian prose, each on one line, made portable (or, given a code
    page's codec as keep, with the characters that it holds)."""
    result = []
    for block in re.split(r"\n\s*\n", text):
        block = " ".join(block.split())
        block = (portable(block) if keep is None else
                 "".join(ch for ch in block if _fits(ch, keep))).strip()
        letters = sum(ch.isalpha() for ch in block)
        cyrillic = sum("а" <= ch.lower() <= "я" or ch in "ёЁ" for ch in block)
        if letters >= 20 and cyrillic >= 0.6 * letters:
            result.append(block)
    return result


def training_sources():
    """Texts the model learns from: manual pages and the aptitude manual."""
    for path in sorted(glob.glob("/usr/share/man/ru/man*/*.gz")):
        # Pages that list a character set's characters are tables, not text.
        if not re.search(r"iso_8859|iso-8859|koi8|cp125|charset|ascii|latin|utf-8|unicode",
                         os.path.basename(path)):
            yield path, roff_text(path)
    for path in sorted(glob.glob("/usr/share/doc/aptitude/html/ru/*.html")):
        yield path, html_text(path)


def test_sources():
    """Texts the corpus is cut from: the FAQ, the maintainers' guide, the developers' reference."""
    with gzip.open("/usr/share/doc/debian/FAQ/debian-faq.ru.txt.gz", "rt", encoding="utf-8") as f:
        yield "debian-faq", f.read()
    for path in sorted(glob.glob("/usr/share/doc/maint-guide-ru/html/*.ru.html")):
        yield path, html_text(path)
    for path in sorted(glob.glob("/usr/share/developers-reference/ru/_sources/*.rst.txt")):
        with open(path, encoding="utf-8") as f:
            yield path, f.read()
