#!/usr/bin/env python3
"""Writes data/sql/us_insert.sql from the official list of tax office codes.

Usage: tools/gen-slo-us.py CODES.csv > data/sql/us_insert.sql
The list has the columns kod,nazwa (the office code and its official name).
NAZWA holds at most 35 characters, so "URZĄD SKARBOWY" is shortened to "US"
there; NAZWA_EDEK keeps the full name.
"""
import csv
import sys


def quote(text):
    return "'" + text.replace("'", "''") + "'"


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    with open(sys.argv[1], encoding="utf-8") as f:
        rows = list(csv.DictReader(f))
    out = sys.stdout
    out.write("/* Tax offices: the official code list. Row 500 stands for an office\n"
              "   missing from the list and is added by the upgrade. */\n")
    for row in rows:
        code = row["kod"].strip()
        name = row["nazwa"].strip()
        short = name.replace("URZĄD SKARBOWY", "US")
        if len(short) > 35:
            short = short[:35]
        if len(name) > 50:
            sys.exit("name longer than 50 characters: " + name)
        out.write("INSERT INTO SLO_US (ID, NAZWA, NAZWA_EDEK, NUMER_EDEK) VALUES "
                  f"({int(code)}, {quote(short)}, {quote(name)}, {quote(code)});\n")
    out.write("COMMIT;\n")


if __name__ == "__main__":
    main()
