#!/usr/bin/env python3
"""Font names with runs of style words, and what the style-word rules give.

  style_words_oracle.py N SEED OUT

OUT gets rows "name<TAB>styles<TAB>remove<TAB>suffixes<TAB>found<TAB>
stripped<TAB>removed<TAB>has": lists joined with "|"; found is what
FindStyleWords gives for styles; stripped is the name without the words that
"Bold Italic" holds, removed the name without those of remove; has is
FontNameHasStyles (name, styles).
"""
import random
import sys

WORDS = ["Regular", "Italic", "Inclined", "Oblique", "Extra Bold", "Bold"]


def style_suffixes(name):
    rest = name.rstrip(" ")
    out = []
    for w in WORDS:
        if len(rest) > len(w) and rest.endswith(" " + w):
            out.append(w)
            rest = rest[:len(rest) - len(w)].rstrip(" ")
    return out


def find_style_words(text):
    rest = " " + text
    out = []
    for w in WORDS:
        at = rest.find(" " + w)
        if at >= 0:
            out.append(w)
            rest = rest[:at + 1] + rest[at + 1 + len(w):]
    return out


def remove_styles(name, remove):
    found = style_suffixes(name)
    if not found:
        return name
    name = name[:name.rfind(found[-1])]
    found = [w for w in found if w not in remove]
    joined = " ".join(reversed(found))
    name = name.rstrip(" ")
    return name + " " + joined if joined else name


def has_styles(name, styles):
    if not styles:
        return False
    have = style_suffixes(name)
    return not [w for w in find_style_words(styles) if w not in have]


FAMILIES = ["Arial", "Times New Roman", "Helvetica", "Courier", "ArialBold", "Bolder", "Semibold", "Book",
            "Regularity", "A", "", "Italica Sans", "Extra", "Oblique Serif"]
EXTRA = ["bold", "Boldface", "Condensed", "Black", "BOLD", "Extra", "Light", "MT"]


def random_name(rng):
    parts = [rng.choice(FAMILIES)]
    for _ in range(rng.randrange(0, 5)):
        parts.append(rng.choice(WORDS) if rng.randrange(4) else rng.choice(EXTRA))
    glue = [rng.choice([" ", " ", " ", "  ", ""]) for _ in parts]
    name = "".join(p + g for p, g in zip(parts, glue[1:] + [""]))
    return name + " " * rng.choice([0, 0, 0, 1, 3])


def main():
    count, seed, path = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
    rng = random.Random(seed)
    bold_italic = find_style_words("Bold Italic")
    with open(path, "w") as out:
        for _ in range(count):
            name = random_name(rng)
            styles = rng.choice(["", "Italic", "Bold", "Bold Italic", "Condensed", "Extra Bold"]) \
                if rng.randrange(2) else random_name(rng).strip()
            remove = rng.sample(WORDS + ["Condensed"], rng.randrange(0, 4))
            fields = [name, styles, "|".join(remove), "|".join(style_suffixes(name)),
                      "|".join(find_style_words(styles)), remove_styles(name, bold_italic),
                      remove_styles(name, remove), str(int(has_styles(name, styles)))]
            out.write("\t".join(fields) + "\n")


if __name__ == "__main__":
    main()
