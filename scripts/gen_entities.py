#!/usr/bin/env python3
"""Writes tokenizer/modern_entities.cpp: the named character references of
HTML5 (the WHATWG table of 2,231 names, with the legacy names that may stand
without ";") sorted for a binary search.

The table comes from Python's standard library (html.entities.html5, made
from the WHATWG entities.json), or from a copy of entities.json given as the
first argument. The build uses only the generated file.

    python3 scripts/gen_entities.py [entities.json] > tokenizer/modern_entities.cpp
"""
import json
import sys


def load(argv):
    if len(argv) > 1:
        with open(argv[1], encoding="utf-8") as source:
            table = json.load(source)
        # "&amp;": {"codepoints": [38], ...}
        return {name[1:]: "".join(chr(c) for c in row["codepoints"]) for name, row in table.items()}
    import html.entities
    return dict(html.entities.html5)


def main(argv):
    table = load(argv)
    if len(table) != 2231:
        sys.exit("expected 2,231 names, found %d" % len(table))
    names = sorted(table, key=lambda n: n.encode("ascii"))
    legacy = [n for n in names if not n.endswith(";")]
    longest = max(len(n) for n in names)            # with its ";"
    longest_legacy = max(len(n) for n in legacy)
    shortest_legacy = min(len(n) for n in legacy)
    out = []
    out.append("// modern_entities.cpp -- the named character references of HTML5, written")
    out.append("// by scripts/gen_entities.py from the WHATWG table; do not edit by hand.")
    out.append("// Names are as written in a page after the \"&\", with their \";\" (the")
    out.append("// %d legacy names also appear without it), sorted byte by byte." % len(legacy))
    out.append("#include <algorithm>")
    out.append("#include <cstdint>")
    out.append("#include <iterator>")
    out.append("#include <string_view>")
    out.append("")
    out.append('#include "tokenizer/tokenizer.h"')
    out.append("")
    out.append("namespace {")
    out.append("")
    out.append("struct NamedReference {")
    out.append("    const char* name;")
    out.append("    uint32_t first;")
    out.append("    uint32_t second;  // 0 when the name stands for one character")
    out.append("};")
    out.append("")
    out.append("constexpr NamedReference kNamedReferences[] = {")
    for name in names:
        value = table[name]
        if not 1 <= len(value) <= 2:
            sys.exit("%s stands for %d characters" % (name, len(value)))
        second = ord(value[1]) if len(value) == 2 else 0
        out.append('    {"%s", 0x%04X, 0x%04X},' % (name, ord(value[0]), second))
    out.append("};")
    out.append("static_assert(std::size(kNamedReferences) == %d, \"the full table of HTML5\");" % len(names))
    out.append("static_assert(kModernReferenceLongest == %d && kModernLegacyLongest == %d &&"
               % (longest, longest_legacy))
    out.append("                  kModernLegacyShortest == %d," % shortest_legacy)
    out.append("              \"name lengths as the tokenizer assumes them\");")
    out.append("static_assert(std::is_sorted(std::begin(kNamedReferences), std::end(kNamedReferences),")
    out.append("                             [](const NamedReference& a, const NamedReference& b) {")
    out.append("                                 return std::string_view(a.name) < std::string_view(b.name);")
    out.append("                             }),")
    out.append("              \"names sorted for the binary search\");")
    out.append("")
    out.append("}  // namespace")
    out.append("")
    out.append("bool ModernNamedReference(std::string_view name, ModernReference& reference) {")
    out.append("    const NamedReference* end = std::end(kNamedReferences);")
    out.append("    const NamedReference* row = std::lower_bound(")
    out.append("        std::begin(kNamedReferences), end, name,")
    out.append("        [](const NamedReference& r, std::string_view n) { return std::string_view(r.name) < n; });")
    out.append("    if (row == end || std::string_view(row->name) != name) return false;")
    out.append("    reference.first = row->first;")
    out.append("    reference.second = row->second;")
    out.append("    return true;")
    out.append("}")
    sys.stdout.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main(sys.argv)
