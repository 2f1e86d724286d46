#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""The pseudo-language "qps": msgfilter runs this on every English text.

Each text's letters become accented look-alikes, so no English word is left
in it, and the text is bracketed and padded to about 40 % more length, so a
text that does not go through the catalogue stands out and one that is cut
off loses its closing bracket. Printf directives, file patterns, line breaks, the leading
and trailing blanks, the '&' of a keyboard shortcut and a file filter's
patterns (from its first '|') stay as they are: the program reads them.
"""
import re
import sys

PLAIN = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
ACCENTED = "àƀçđéƒĝĥîĵķĺɱñöþǫŕšţüṽŵẋýžÀƁÇĐÉƑĜĤÎĴĶĹṀÑÖÞǪŔŠŢÜṼŴẊÝŽ"
LETTERS = str.maketrans(PLAIN, ACCENTED)
# Printf directives, and file patterns such as "*.fw" that the file dialog reads.
KEPT = re.compile(r"%[-+ #0]*[0-9]*(?:\.[0-9]+)?(?:hh|h|ll|l|z|j|t|L)?[diouxXcsfeEgGp%]|\*\.[A-Za-z0-9*]+")


def accented(text: str) -> str:
    pieces = []
    last = 0
    for m in KEPT.finditer(text):
        pieces.append(text[last:m.start()].translate(LETTERS))
        pieces.append(m.group(0))
        last = m.end()
    pieces.append(text[last:].translate(LETTERS))
    return "".join(pieces)


def pseudo(text: str) -> str:
    body = text.strip(" \n\r")
    if not body:
        return text
    start = text.index(body)
    lead, tail = text[:start], text[start + len(body):]
    kept = ""
    if "|" in body:
        body, kept = body[:body.index("|")], body[body.index("|"):]
    padding = "~" * max(1, round(len(body) * 0.4) - 2)
    return f"{lead}[{accented(body)} {padding}]{kept}{tail}"


if __name__ == "__main__":
    sys.stdout.write(pseudo(sys.stdin.read()))
