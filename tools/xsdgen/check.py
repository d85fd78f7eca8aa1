#!/usr/bin/env python3
"""Checks that the program's schema files and the Ministry's published ones
give the same verdict on every file of the schema corpus and on the
reference samples.

    check.py [--reference DIR] [--xsd DIR] [--corpus DIR] [-v]

Runs xmllint (libxml2-utils) with --nonet, once as a tree validation and once
as a streaming one (--stream, as the program validates), against each of the
three JPK_VAT schemas, in four schema sets:

    official        published JPK_VAT schemas and published common files
    ours            our JPK_VAT schemas and our common files
    ours+official   our JPK_VAT schemas over the published common files
    official+ours   published JPK_VAT schemas over our common files

Before that, both sets are compared as schema components: every global
type and element of ours must equal the published one once annotations,
prefixes, layout and defaults are set aside (components of the published
common files that no JPK_VAT schema needs are listed as left out).

The http://crd.gov.pl/... imports resolve through an XML catalog written
into a temporary folder for each set. Every (file, schema, mode) verdict of
every set must equal the one of the official set, and a corpus file named
good-* must pass (bad-* must fail) the official schema of its folder.
Exit code 0 when all agree, 1 otherwise.
"""

import argparse
import io
import os
import pathlib
import re
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
from concurrent.futures import ThreadPoolExecutor

sys.dont_write_bytecode = True  # keep the source folder clean
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xsdgen import URL, VARIANTS  # noqa: E402

COMMON = list(URL)  # the five common files, by name


def write_catalog(path, folder):
    rows = []
    for name, url in URL.items():
        target = pathlib.Path(folder, name).resolve()
        if not target.is_file():
            raise SystemExit("missing schema file: %s" % target)
        uri = target.as_uri()
        rows.append('  <uri name="%s" uri="%s"/>' % (url, uri))
        rows.append('  <system systemId="%s" uri="%s"/>' % (url, uri))
    with open(path, "w", encoding="utf-8") as f:
        f.write('<?xml version="1.0"?>\n'
                '<catalog xmlns="urn:oasis:names:tc:entity:xmlns:xml:catalog">\n'
                + "\n".join(rows) + "\n</catalog>\n")


def run_xmllint(schema, catalog, files, stream):
    """Returns {file: (verdict, [message lines])}; verdict is valid,
    invalid or malformed."""
    cmd = ["xmllint", "--noout", "--nonet"] + (["--stream"] if stream else []) + ["--schema", schema] + files
    env = dict(os.environ, XML_CATALOG_FILES=pathlib.Path(catalog).as_uri())
    p = subprocess.run(cmd, env=env, capture_output=True, text=True)
    err = p.stderr
    if "failed to compile" in err or "network" in err.lower():
        raise SystemExit("schema %s did not compile:\n%s" % (schema, err[:3000]))
    result = {}
    for f in files:
        if re.search(r"^%s : failed to parse$" % re.escape(f), err, re.M):
            verdict = "malformed"  # --stream also says "validates" for such a file
        elif re.search(r"^%s validates$" % re.escape(f), err, re.M):
            verdict = "valid"
        elif re.search(r"^%s fails to validate$" % re.escape(f), err, re.M):
            verdict = "invalid"
        else:
            verdict = "malformed"
        msgs = [ln[len(f) + 1:] for ln in err.splitlines() if ln.startswith(f + ":")]
        result[f] = (verdict, msgs)
    return result


XSD = "{http://www.w3.org/2001/XMLSchema}"
QNAME_ATTRS = ("type", "base", "ref", "itemType")
IGNORED_ATTRS = ("id", "version", "{http://www.w3.org/XML/1998/namespace}lang")


def _load(path):
    """Root element and the prefix map of a schema document."""
    with open(path, "rb") as f:
        data = f.read()
    prefixes = {}
    for event, item in ET.iterparse(io.BytesIO(data), events=("start-ns",)):
        prefixes.setdefault(item[0], item[1])
    return ET.fromstring(data), prefixes


def _norm(el, prefixes):
    """A comparable form of a schema component: no annotations, QNames
    resolved to {namespace}name, occurrence defaults dropped."""

    def qname(v):
        p, _, local = v.rpartition(":")
        return "{%s}%s" % (prefixes.get(p, ""), local)

    attrs = {}
    for k, v in el.attrib.items():
        if k in IGNORED_ATTRS or (k in ("minOccurs", "maxOccurs") and v == "1"):
            continue
        if k in QNAME_ATTRS:
            v = qname(v)
        elif k == "memberTypes":
            v = " ".join(qname(x) for x in v.split())
        elif k == "xpath":
            v = re.sub(r"([A-Za-z_][\w.-]*):", lambda m: "{%s}" % prefixes.get(m.group(1), ""), v)
        attrs[k] = v
    kids = [_norm(c, prefixes) for c in el if c.tag != XSD + "annotation" and isinstance(c.tag, str)]
    if el.tag == XSD + "restriction":
        # facet order means nothing, except that libxml2 names the last
        # pattern and lists enumerations in order in its messages
        ordered = (XSD + "enumeration", XSD + "pattern")
        kids = sorted(k for k in kids if k[0] not in ordered) + [k for k in kids if k[0] in ordered]
    return (el.tag, tuple(sorted(attrs.items())), tuple(kids))


def _components(folder):
    """{(namespace, kind, name): normalized component} of the eight files,
    plus the import and include lists of each file."""
    comps, links = {}, {}
    for name in COMMON + [VARIANTS[v]["file"] for v in VARIANTS]:
        root, prefixes = _load(os.path.join(folder, name))
        ns = root.get("targetNamespace", "")
        links[name] = sorted((c.tag, c.get("namespace", ""), c.get("schemaLocation", ""))
                             for c in root if c.tag in (XSD + "import", XSD + "include"))
        for c in root:
            if c.get("name"):
                comps[(ns, c.tag[len(XSD):], c.get("name"))] = _norm(c, prefixes)
    return comps, links


def compile_alone(ours_dir):
    """The program loads every *.xsd of its folder on its own, so each of our
    files must compile by itself (imports through the catalog)."""
    problems = []
    with tempfile.TemporaryDirectory(prefix="xsdcheck-") as tmp:
        catalog = os.path.join(tmp, "ours.xml")
        write_catalog(catalog, ours_dir)
        doc = os.path.join(tmp, "empty.xml")
        with open(doc, "w") as f:
            f.write("<x/>\n")
        env = dict(os.environ, XML_CATALOG_FILES=pathlib.Path(catalog).as_uri())
        for name in COMMON + [VARIANTS[v]["file"] for v in VARIANTS]:
            p = subprocess.run(["xmllint", "--noout", "--nonet", "--schema", os.path.join(ours_dir, name), doc],
                               env=env, capture_output=True, text=True)
            if p.returncode not in (0, 3):
                problems.append("%s does not compile on its own:\n%s" % (name, p.stderr[:2000]))
    return problems


def compare_components(ours_dir, official_dir):
    ours, our_links = _components(ours_dir)
    official, official_links = _components(official_dir)
    problems = []
    for name in our_links:
        if our_links[name] != official_links[name]:
            problems.append("%s: imports/includes differ: %s vs %s" % (name, our_links[name], official_links[name]))
    for key in sorted(ours):
        if key not in official:
            problems.append("component %s %s{%s} is not in the published schemas" % (key[1], key[0], key[2]))
        elif ours[key] != official[key]:
            problems.append("component %s {%s}%s differs from the published one" % (key[1], key[0], key[2]))
    left_out = sorted(k for k in official if k not in ours)
    return problems, left_out


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    repo = os.path.dirname(os.path.dirname(here))
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--reference", default=os.environ.get("TALIRON_REFERENCE_DIR")
                    or os.path.join(repo, "..", "shared", "reference"))
    ap.add_argument("--xsd", default=os.path.join(repo, "data", "xsd"))
    ap.add_argument("--corpus", default=os.path.join(repo, "tests", "fixtures", "schema-corpus"))
    ap.add_argument("-v", "--verbose", action="store_true", help="list every file and message difference")
    args = ap.parse_args()
    official_dir = os.path.join(args.reference, "xsd")
    if not os.path.isdir(official_dir):
        print("skipped: published schemas not found in %s (use --reference)" % official_dir)
        return 77

    # files, with the variant whose schema they are written for
    files = []
    for base in (args.corpus, os.path.join(args.reference, "samples")):
        for v in (1, 2, 3):
            folder = os.path.join(base, "vat%d" % v)
            if os.path.isdir(folder):
                files += [(os.path.abspath(os.path.join(folder, n)), v)
                          for n in sorted(os.listdir(folder)) if n.endswith(".xml")]
    paths = [f for f, _ in files]

    problems, left_out = compare_components(args.xsd, official_dir)
    problems += compile_alone(args.xsd)
    print("schema components: %d compared, %d differ; left out of ours: %s"
          % (len(_components(args.xsd)[0]), len(problems), ", ".join(k[2] for k in left_out) or "none"))

    with tempfile.TemporaryDirectory(prefix="xsdcheck-") as tmp:
        cat = {"official": os.path.join(tmp, "official.xml"), "ours": os.path.join(tmp, "ours.xml")}
        write_catalog(cat["official"], official_dir)
        write_catalog(cat["ours"], args.xsd)
        sets = {  # name: (folder of the JPK_VAT schemas, catalog of the common files)
            "official": (official_dir, cat["official"]),
            "ours": (args.xsd, cat["ours"]),
            "ours+official": (args.xsd, cat["official"]),
            "official+ours": (official_dir, cat["ours"]),
        }
        jobs = {}
        with ThreadPoolExecutor(max_workers=2) as pool:
            for name, (folder, catalog) in sets.items():
                for v in VARIANTS:
                    schema = os.path.join(folder, VARIANTS[v]["file"])
                    for stream in (False, True):
                        jobs[(name, v, stream)] = pool.submit(run_xmllint, schema, catalog, paths, stream)
        res = {k: j.result() for k, j in jobs.items()}

    failures = list(problems)
    same_msgs = diff_msgs = 0
    for f, own in files:
        rel = os.path.relpath(f, os.path.dirname(os.path.dirname(f)))
        for v in VARIANTS:
            for stream in (False, True):
                mode = "stream" if stream else "tree"
                ref_verdict, ref_msgs = res[("official", v, stream)][f]
                if v == own:
                    name = os.path.basename(f)
                    want = "valid" if name.startswith("good-") else "not valid" if name.startswith("bad-") else None
                    got_ok = ref_verdict == "valid"
                    if want and got_ok != (want == "valid"):
                        failures.append("%s: official schema says %s (%s), the name says %s"
                                        % (rel, ref_verdict, mode, want))
                for s in sets:
                    if s == "official":
                        continue
                    verdict, msgs = res[(s, v, stream)][f]
                    if verdict != ref_verdict:
                        failures.append("%s against VAT(%d), %s, set %s: %s, official %s\n    ours: %s\n    official: %s"
                                        % (rel, v, mode, s, verdict, ref_verdict,
                                           " | ".join(msgs[:2]), " | ".join(ref_msgs[:2])))
                    elif s == "ours":
                        if msgs == ref_msgs:
                            same_msgs += 1
                        else:
                            diff_msgs += 1
                            if args.verbose:
                                print("message differs: %s against VAT(%d), %s\n    ours: %s\n    official: %s"
                                      % (rel, v, mode, " | ".join(msgs), " | ".join(ref_msgs)))
            if args.verbose and v == own:
                print("%-55s %s" % (rel, res[("official", v, False)][f][0]))

    tree_vs_stream = [f for f, v in files
                      if res[("official", v, False)][f][0] != res[("official", v, True)][f][0]]
    print("%d files x 3 schemas x 2 modes, sets compared with the official one: %s"
          % (len(files), ", ".join(s for s in sets if s != "official")))
    print("messages, our set against the official one: %d runs alike, %d differ" % (same_msgs, diff_msgs))
    for f in tree_vs_stream:
        print("note: tree and stream validation disagree on %s (in every set alike)" % os.path.relpath(f))
    if failures:
        print("\n".join(failures))
        print("FAILED: %d differences" % len(failures))
        return 1
    print("OK: every verdict agrees")
    return 0


if __name__ == "__main__":
    sys.exit(main())
