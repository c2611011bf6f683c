#!/usr/bin/env python3
"""Oracles for the text classifiers, written from their rules.

  numbers N SEED OUT   numbers as Python formats them, one "flag<TAB>text" a
                       line (flag 1: read with the decimal comma)
  random N SEED OUT    random texts over the number alphabet with a start and
                       the two flags, and what each rule answers
  dates OUT            every day 1900-01-01 .. 2099-12-31 with its serial
  months N SEED OUT    (month text, day text) pairs and the expected answer
  units OUT OURS       compares our answers for all 65,536 units with the two
                       sets; prints where the currency set differs from Sc

Texts are written as UTF-8, tabs separating fields.
"""
import calendar
import datetime
import random
import sys
import unicodedata

import numpy

SPACE = " "
HYPHENS = ("-", "\u00ad")


def is_digit(c):
    return "0" <= c <= "9"


def is_currency(c):
    o = ord(c)
    return c == "$" or 0xA2 <= o <= 0xA5 or 0x20A0 <= o <= 0x20B5


def is_space_char(c):
    return ord(c) in (0x0, 0x9, 0xA, 0xC, 0xD, 0x20, 0xA0)


def classify_number(text, allow_trailing_minus, start, decimal_comma):
    s = 0 if start < 0 else start
    if s == 0:
        while s < len(text) and text[s] == SPACE:
            s += 1
    last = len(text) - 1
    while last >= s and text[last] == SPACE:
        last -= 1
    if last < s:
        return 0
    n = last - s + 1
    if n >= 2 and text[s] == "0" and "0" <= text[s + 1] <= "9":
        if n == 2:
            return 0
        if "0" <= text[s + 2] <= "9":
            return 0
    result = 1
    seen = set()
    space_count = digit_count = 0
    decimal_pos = last_group_pos = -1
    trailing_hyphen = False
    for k in range(s, last + 1):
        c = text[k]
        hyphen = c in HYPHENS
        currency = is_currency(c)
        # a
        if not (is_digit(c) or c in "% .,()" or hyphen or currency or (c == "+" and k == 0)):
            return 0
        # b
        if hyphen:
            trailing_hyphen = k == last
        # c
        if (is_digit(c) or c == "(") and ("close" in seen or "percent" in seen):
            return 0
        # d
        if (hyphen or currency or c == "(") and ("digit" in seen or "open" in seen):
            ok = (currency and k == 1 and "open" in seen) or (allow_trailing_minus and hyphen and k == last)
            if not ok:
                return 0
        # e
        if is_digit(c):
            seen.add("digit")
            digit_count += 1
        elif c == "%":
            seen.add("percent")
        elif c == SPACE:
            space_count += 1
        elif hyphen:
            seen.add("minus")
        elif currency:
            seen.add("currency")
        elif c == "(":
            seen.add("open")
        elif c == ")":
            seen.add("close")
        # f
        if c == ".":
            if not decimal_comma:
                if "decimal" in seen:
                    result = 2
                seen.add("decimal")
                decimal_pos = k
            else:
                seen.add("group")
        # g
        if c == ",":
            if not decimal_comma:
                seen.add("group")
                if last_group_pos == -1 or k - last_group_pos == 4:
                    last_group_pos = k
                else:
                    result = 2
            else:
                seen.add("decimal")
                decimal_pos = k
        # h
        if k > s and "minus" in seen and c == SPACE and space_count == k - s:
            result = 2
    if space_count > 0 and "group" in seen:
        return 0
    if "percent" in seen and "currency" in seen:
        return 0
    if digit_count > 15 and "decimal" not in seen:
        return 0
    if digit_count == 0:
        return 0
    if space_count > 0:
        if decimal_pos == 0:
            return 0
        if decimal_pos > 0:
            digit_count = digit_count - (last - decimal_pos) + s
        if digit_count < 2 or digit_count > 3 * (space_count + 1):
            return 0
    if decimal_comma or trailing_hyphen or last_group_pos <= 0:
        return result
    end = last if "close" in seen else last + 1
    if "decimal" in seen:
        return result if decimal_pos - last_group_pos == 4 else 2
    return result if end - last_group_pos == 4 else 2


def check_number_punctuation(text, allow_hyphens, start, decimal_comma):
    start = max(start, 0)
    if start >= len(text):
        return False
    sep = "," if decimal_comma else "."
    sep_pos = -1
    for k in range(start, len(text)):
        if text[k] in HYPHENS and not allow_hyphens:
            if k > start + 1 or text[k + 1:].strip(" ") == "":
                return False
        if text[k] == sep:
            if sep_pos > start:
                return False
            sep_pos = k
    return sep_pos >= start


def is_currency_amount(text):
    if len(text) <= 4 or text[-3:] not in ("Eur", "EUR"):
        return False
    return classify_number(text[:-3].rstrip(" "), False, 0, True) == 1


def formatted_numbers(count, rng):
    """Texts of numbers that the rules take as well formed."""
    out = []
    while len(out) < count:
        kind = rng.randrange(9)
        magnitude = 10 ** rng.randrange(0, 13)
        x = rng.randrange(0, magnitude + 1)
        f = rng.random() * magnitude
        if kind == 0:
            out.append((0, f"{x:,}"))
        elif kind == 1:
            out.append((0, f"{f:,.2f}"))
        elif kind == 2:
            out.append((0, rng.choice(["-", "+", "$", "-$", "+$", ""]) + f"{f:,.{rng.randrange(1, 4)}f}"))
        elif kind == 3:
            out.append((0, rng.choice(["(", "($"]) + f"{f:,.2f}" + ")"))
        elif kind == 4:
            # A percentage keeps its comma groups only before a decimal point.
            out.append((0, f"{f:,.1f}%" if rng.randrange(2) else f"{x}%"))
        elif kind == 5:
            t = f"{f:,.2f}".replace(",", " ").replace(".", ",")
            out.append((1, t.replace(" ", ".")))
        elif kind == 6:
            out.append((1, rng.choice(["", "-", "$", "\u20ac"]) + f"{f:.2f}".replace(".", ",")))
        elif kind == 7:
            out.append((0, f"{x:,}".replace(",", " ")))
        else:
            out.append((rng.randrange(2), (" " * rng.randrange(3)) + f"{x}" + (" " * rng.randrange(3))))
    return out


ALPHABET = "0123456789 ,.-$%()+\u20ac\u00a2\u00ad"


def random_cases(count, seed, first):
    rng = numpy.random.default_rng([seed, first])
    sizes = rng.integers(0, 13, count)
    points = numpy.array([ord(c) for c in ALPHABET], dtype="<u4")
    units = points[rng.integers(0, len(ALPHABET), int(sizes.sum()))].tobytes().decode("utf-32-le")
    at = 0
    for i, size in enumerate(sizes.tolist(), first):
        text = units[at:at + size]
        at += size
        # Every start from -1 to one past the end and every flag pair, in turn.
        start = i % (size + 3) - 1
        flags = (i // 7) % 4
        yield text, start, flags & 1 == 1, flags & 2 == 2


def random_chunk(job):
    count, seed, first = job
    lines = []
    known = {}
    for case in random_cases(count, seed, first):
        line = known.get(case)
        if line is None:
            text, start, trailing, comma = case
            cn = classify_number(text, trailing, start, comma)
            cp = check_number_punctuation(text, trailing, start, comma)
            ca = is_currency_amount(text)
            line = f"{start}\t{int(trailing)}\t{int(comma)}\t{cn}\t{int(cp)}\t{int(ca)}\t{text}\n"
            if len(text) < 4:
                known[case] = line
        lines.append(line)
    return "".join(lines)


def write_numbers(count, seed, path):
    rng = random.Random(seed)
    with open(path, "w", encoding="utf-8") as out:
        for comma, text in formatted_numbers(count, rng):
            out.write(f"{comma}\t{text}\n")


def write_random(count, seed, path):
    chunk = 50000
    with open(path, "w", encoding="utf-8") as out:
        for first in range(0, count, chunk):
            out.write(random_chunk((min(chunk, count - first), seed, first)))


def write_dates(path):
    epoch = datetime.date(1899, 12, 30)
    with open(path, "w") as out:
        d = datetime.date(1900, 1, 1)
        while d.year < 2100:
            serial = (d - epoch).days
            if d < datetime.date(1900, 3, 1):
                serial -= 1
            out.write(f"{d.year} {d.month} {d.day} {serial}\n")
            if d == datetime.date(1900, 2, 28):
                out.write("1900 2 29 60\n")
            d += datetime.timedelta(days=1)


def read_day(text):
    """A plain decimal reader: a sign, zeros, digits; the rest is ignored."""
    k = 0
    sign = 1
    if k < len(text) and text[k] in "+-":
        sign = -1 if text[k] == "-" else 1
        k += 1
    digits = ""
    while k < len(text) and "0" <= text[k] <= "9":
        digits += text[k]
        k += 1
    return sign * int(digits) if digits else None


def is_date_with_month_name(m, d):
    if len(m) <= 2 or not (2 <= len(d) <= 4) or not d.endswith(","):
        return False
    value = read_day(d[:-1])
    if value is None or not 1 <= value <= 31:
        return False
    space = m.rfind(" ")
    word = m if space < 0 or space == len(m) - 1 else m[space + 1:]
    return any(word.startswith(name) for name in calendar.month_name[1:])


def write_months(count, seed, path):
    rng = random.Random(seed)
    names = list(calendar.month_name[1:])
    words = ["Due", "Sept", "Mayor", "may", "MARCH", "Jun", "Mar", "Marc", "Dec.", "Augusta", "Octobers", "x", ""]
    with open(path, "w", encoding="utf-8") as out:
        for _ in range(count):
            word = rng.choice(names) if rng.randrange(3) else rng.choice(words)
            if rng.randrange(4) == 0 and word:
                cut = rng.randrange(len(word) + 1)
                word = word[:cut] + rng.choice(["", "e", " ", "s"]) + word[cut:]
            m = rng.choice(["", "", "Due ", "on ", "Paid  ", " "]) + word + rng.choice(["", "", "", " ", "ly"])
            d = "".join(rng.choice("0123456789+-x ,") for _ in range(rng.randrange(0, 5)))
            if rng.randrange(2):
                d = d[:3] + ","
            out.write(f"{int(is_date_with_month_name(m, d))}\t{m}\t{d}\n")


def compare_units(path, ours):
    answers = open(ours).read().split()
    bad = 0
    for u in range(0x10000):
        c = chr(u)
        space, currency = answers[u][0] == "1", answers[u][1] == "1"
        if space != is_space_char(c) or currency != is_currency(c):
            print(f"U+{u:04X}: ours {answers[u]}")
            bad += 1
        if is_currency(c) != (unicodedata.category(c) == "Sc"):
            side = "in our set only" if is_currency(c) else "Sc only"
            print(f"differs from Sc: U+{u:04X} {unicodedata.name(c, '?')} ({side})")
    with open(path, "w") as out:
        out.write(f"{bad}\n")


def main():
    mode = sys.argv[1]
    if mode == "numbers":
        write_numbers(int(sys.argv[2]), int(sys.argv[3]), sys.argv[4])
    elif mode == "random":
        write_random(int(sys.argv[2]), int(sys.argv[3]), sys.argv[4])
    elif mode == "dates":
        write_dates(sys.argv[2])
    elif mode == "months":
        write_months(int(sys.argv[2]), int(sys.argv[3]), sys.argv[4])
    elif mode == "units":
        compare_units(sys.argv[2], sys.argv[3])
    else:
        sys.exit(f"unknown mode {mode}")


if __name__ == "__main__":
    main()
