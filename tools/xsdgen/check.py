#!/usr/bin/env python3
"""Checks that the program's schema files and the Ministry's published ones
give the same verdict on every file of the schema corpus and on the
reference samples.

    check.py [--reference DIR] [--xsd DIR] [--corpus DIR] [-v]

Runs xmllint (libxml2-utils) with --nonet, once as a tree validation and once
as a streaming one (--stream, as the program validates), against each form
schema of a family (JPK_VAT 1-3; JPK_V7M and JPK_V7K 1-3; a V7 file streams
against its own form's schema only), in four schema sets:

    official        published form schemas and published common files
    ours            our form schemas and our common files
    ours+official   our form schemas over the published common files
    official+ours   published form schemas over our common files

Where no published final schema exists, the reference is:
- V7M(2), V7K(2): the Ministry's July 2021 drafts, run on copies of the files
  with the final namespace swapped for the draft's (the verdicts of ours on
  the files themselves must equal the draft's on the copies);
- V7K(3): none; our verdict is the reference of the ours+official set, and
  a corpus file's name (good-/bad-) must match it.

Before that, both sets are compared as schema components: every global type
and element of ours must equal the published one once annotations,
prefixes, layout and defaults are set aside (components of the published
common files no form needs are listed as left out). V7M(2)/V7K(2) are
compared with the drafts (namespace mapped); V7K(3) with what turning the
published V7M(3) into a quarterly form gives, the same turn that makes the
published V7K(1) of V7M(1) and the draft V7K(2) of the draft V7M(2).

The http://crd.gov.pl/... imports resolve through an XML catalog written
into a temporary folder for each set. Every (file, schema, mode) verdict of
every set must equal the reference one, and a corpus file named good-* must
pass (bad-* must fail) the reference schema of its folder.
Exit code 0 when all agree, 1 otherwise; 77 when the reference data is absent.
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
from dataclasses import dataclass

sys.dont_write_bytecode = True  # keep the source folder clean
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import v7  # noqa: E402
from xsdgen import URL as VAT_URL  # noqa: E402
from xsdgen import VARIANTS  # noqa: E402


@dataclass
class Form:
    key: str  # corpus folder
    family: str  # "vat" or "v7"
    file: str  # our file name
    ns: str
    official: str = None  # the published file, if any
    swap: tuple = None  # (our namespace, the reference's) when the reference is a draft


def forms():
    out = [Form("vat%d" % n, "vat", VARIANTS[n]["file"], VARIANTS[n]["ns"], VARIANTS[n]["file"])
           for n in VARIANTS]
    for f in v7.FORMS.values():
        if f.key in v7.DRAFTS:
            draft, draft_ns = v7.DRAFTS[f.key]
            out.append(Form(f.key, "v7", f.file, f.ns, draft, (f.ns, draft_ns)))
        else:
            out.append(Form(f.key, "v7", f.file, f.ns, None if f.rebuilt else f.file))
    return out


FORMS = forms()
URLS = {"vat": VAT_URL, "v7": v7.URL}  # family: {common file: URL}
OFFICIAL_DIRS = {"vat": "xsd", "v7": os.path.join("v7", "xsd")}  # under the reference folder


def write_catalog(path, folders):
    """folders: {family: the folder holding that family's common files}."""
    rows = []
    for family, folder in folders.items():
        for name, url in URLS[family].items():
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
    # one pass over the output: a file's lines start with its path
    known = set(files)
    status, msgs = {}, {f: [] for f in files}
    for ln in err.splitlines():
        for tail, verdict in ((" : failed to parse", "malformed"), (" validates", "valid"),
                              (" fails to validate", "invalid")):
            if ln.endswith(tail) and ln[:-len(tail)] in known:
                # --stream also says "validates" for a file that failed to parse
                if status.get(ln[:-len(tail)]) != "malformed":
                    status[ln[:-len(tail)]] = verdict
                break
        else:
            head, sep, rest = ln.partition(":")
            if sep and head in known:
                msgs[head].append(rest)
    result = {f: (status.get(f, "malformed"), msgs[f]) for f in files}
    return result


# ---------------------------------------------------------------------------
# Components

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


def _norm(el, prefixes, ns_map):
    """A comparable form of a schema component: no annotations, QNames
    resolved to {namespace}name (namespaces renamed by ns_map), occurrence
    defaults dropped."""

    def uri(p):
        u = prefixes.get(p, "")
        return ns_map.get(u, u)

    def qname(v):
        p, _, local = v.rpartition(":")
        return "{%s}%s" % (uri(p), local)

    attrs = {}
    for k, v in el.attrib.items():
        if k in IGNORED_ATTRS or (k in ("minOccurs", "maxOccurs") and v == "1"):
            continue
        if k in QNAME_ATTRS:
            v = qname(v)
        elif k == "memberTypes":
            v = " ".join(qname(x) for x in v.split())
        elif k == "xpath":
            v = re.sub(r"([A-Za-z_][\w.-]*):", lambda m: "{%s}" % uri(m.group(1)), v)
        attrs[k] = v
    kids = [_norm(c, prefixes, ns_map) for c in el if c.tag != XSD + "annotation" and isinstance(c.tag, str)]
    if el.tag == XSD + "restriction":
        # facet order means nothing, except that libxml2 names the last
        # pattern and lists enumerations in order in its messages
        ordered = (XSD + "enumeration", XSD + "pattern")
        kids = sorted(k for k in kids if k[0] not in ordered) + [k for k in kids if k[0] in ordered]
    return (el.tag, tuple(sorted(attrs.items())), tuple(kids))


def _components(folder, names, ns_map=None):
    """{(namespace, kind, name): normalized component} of the named files,
    and {file: its sorted imports and includes}."""
    ns_map = ns_map or {}
    comps, links = {}, {}
    for name in names:
        root, prefixes = _load(os.path.join(folder, name))
        ns = root.get("targetNamespace", "")
        ns = ns_map.get(ns, ns)
        links[name] = sorted((c.tag, ns_map.get(c.get("namespace", ""), c.get("namespace", "")),
                              c.get("schemaLocation", ""))
                             for c in root if c.tag in (XSD + "import", XSD + "include"))
        for c in root:
            if c.get("name"):
                comps[(ns, c.tag[len(XSD):], c.get("name"))] = _norm(c, prefixes, ns_map)
    return comps, links


def _diff(ours, official, what):
    problems = []
    for key in sorted(ours):
        if key not in official:
            problems.append("%s: component %s {%s}%s is not in the reference" % (what, key[1], key[0], key[2]))
        elif ours[key] != official[key]:
            problems.append("%s: component %s {%s}%s differs from the reference" % (what, key[1], key[0], key[2]))
    return problems


def quarterly(comps, monthly, quarterly_form):
    """The components of a JPK_V7M schema turned into those of the JPK_V7K
    form of its variant: the quarterly codes and a Kwartal after
    WariantFormularzaDekl. `monthly`/`quarterly_form`: v7.Form."""
    m, k = monthly, quarterly_form
    m_type, k_type = "{%s}TKodFormularzaVAT7" % k.ns, "{%s}TKodFormularzaVATK" % k.ns
    texts = {m.kod: k.kod, m.dekl_kod: k.dekl_kod, m_type: k_type}

    def turn(node, in_wariant=False):
        tag, attrs, kids = node
        attrs = tuple((a, texts.get(v, v)) for a, v in attrs)
        name = dict(attrs).get("name")
        if in_wariant and tag == XSD + "enumeration":
            attrs = (("value", str(k.dekl_wariant)),)
        if tag == XSD + "enumeration" and dict(attrs).get("value") == m.dekl and not in_wariant:
            attrs = (("value", k.dekl),)
        kids = [turn(c, in_wariant or name == "WariantFormularzaDekl") for c in kids]
        for i, c in enumerate(kids):
            if c[0] == XSD + "element" and dict(c[1]).get("name") == "WariantFormularzaDekl":
                kids.insert(i + 1, (XSD + "element", (("name", "Kwartal"), ("type", "{%s}TKwartal" % _etd(comps))),
                                    ()))
                break
        return (tag, attrs, tuple(kids))

    out = {}
    for (ns, kind, name), node in comps.items():
        if name == "TKodFormularzaVAT7":
            name = "TKodFormularzaVATK"
            node = (node[0], (("name", name),), node[2])
        out[(ns, kind, name)] = turn(node)
    return out


def _etd(comps):
    """The etd namespace the form components refer to."""
    for node in comps.values():
        found = re.search(r"\{([^}]*DefinicjeTypy/)\}", repr(node))
        if found:
            return found.group(1)
    return ""


def compare_components(ours_dir, ref):
    """Problems, and [(published common file, the names of its components
    ours leave out)]."""
    problems, left_out = [], []
    for family in ("vat", "v7"):
        official_dir = os.path.join(ref, OFFICIAL_DIRS[family])
        common = list(URLS[family])
        straight = common + [f.file for f in FORMS if f.family == family and f.official == f.file]
        ours, our_links = _components(ours_dir, straight)
        official, official_links = _components(official_dir, straight)
        for name in straight:
            if our_links[name] != official_links[name]:
                problems.append("%s: imports/includes differ: %s vs %s"
                                % (name, our_links[name], official_links[name]))
        problems += _diff(ours, official, family)
        for name in common:
            theirs, _ = _components(official_dir, [name])
            missing = sorted(k[2] for k in theirs if k not in ours)
            if missing:
                left_out.append((name, missing))

    v7dir = os.path.join(ref, OFFICIAL_DIRS["v7"])
    for f in FORMS:
        if f.swap:  # a draft: its namespace read as the final one
            ours, our_links = _components(ours_dir, [f.file])
            draft, draft_links = _components(v7dir, [f.official], {f.swap[1]: f.swap[0]})
            if our_links[f.file] != draft_links[f.official]:
                problems.append("%s: imports differ from the draft's" % f.file)
            problems += _diff(ours, draft, f.key)
            problems += ["%s: component %s of the draft is missing" % (f.key, k[2]) for k in draft if k not in ours]

    # the monthly-to-quarterly turn, proved on the published pairs, applied to V7M(3)
    F = v7.FORMS
    pairs = [(F["v7m1"], F["v7k1"], v7dir, F["v7m1"].file, v7dir, F["v7k1"].file),
             (F["v7m2"], F["v7k2"], v7dir, v7.DRAFTS["v7m2"][0], v7dir, v7.DRAFTS["v7k2"][0]),
             (F["v7m3"], F["v7k3"], v7dir, F["v7m3"].file, ours_dir, F["v7k3"].file)]
    for m, k, m_dir, m_file, k_dir, k_file in pairs:
        # both read in the quarterly form's final namespace
        m_tns = _load(os.path.join(m_dir, m_file))[0].get("targetNamespace")
        k_tns = _load(os.path.join(k_dir, k_file))[0].get("targetNamespace")
        monthly, m_links = _components(m_dir, [m_file], {m_tns: k.ns})
        expected = quarterly(monthly, m, k)
        got, k_links = _components(k_dir, [k_file], {k_tns: k.ns})
        what = "%s from %s" % (k.key, m.key)
        if sorted(expected) != sorted(got):
            problems.append("%s: components %s vs %s" % (what, sorted(k[2] for k in expected),
                                                          sorted(k[2] for k in got)))
        problems += _diff(got, expected, what)
        if m_links[m_file] != k_links[k_file]:
            problems.append("%s: imports differ" % what)
    return problems, left_out


def all_our_files():
    return list(VAT_URL) + list(v7.URL) + [f.file for f in FORMS]


def compile_alone(ours_dir):
    """The program loads every *.xsd of its folder on its own, so each of our
    files must compile by itself (imports through the catalog)."""
    problems = []
    with tempfile.TemporaryDirectory(prefix="xsdcheck-") as tmp:
        catalog = os.path.join(tmp, "ours.xml")
        write_catalog(catalog, {"vat": ours_dir, "v7": ours_dir})
        doc = os.path.join(tmp, "empty.xml")
        with open(doc, "w") as f:
            f.write("<x/>\n")
        env = dict(os.environ, XML_CATALOG_FILES=pathlib.Path(catalog).as_uri())

        def one(name):
            p = subprocess.run(["xmllint", "--noout", "--nonet", "--schema", os.path.join(ours_dir, name), doc],
                               env=env, capture_output=True, text=True)
            if p.returncode not in (0, 3):
                return "%s does not compile on its own:\n%s" % (name, p.stderr[:2000])
            return None

        with ThreadPoolExecutor(max_workers=4) as pool:
            problems = [p for p in pool.map(one, all_our_files()) if p]
    return problems


def rebuilt_marks(ours_dir):
    """Exactly the rebuilt forms carry the mark, as an appinfo of the
    schema's first annotation."""
    problems = []
    for f in v7.FORMS.values():
        root, _ = _load(os.path.join(ours_dir, f.file))
        first = next(iter(root), None)
        infos = [] if first is None or first.tag != XSD + "annotation" else \
            ["".join(a.itertext()).strip() for a in first.findall(XSD + "appinfo")]
        if (v7.REBUILT_MARK in infos) != bool(f.rebuilt):
            problems.append("%s: the rebuilt mark is %s" % (f.file, "missing" if f.rebuilt else "wrongly there"))
    return problems


# ---------------------------------------------------------------------------


def corpus_files(corpus, ref):
    """[(path, form key)]: corpus files by folder, samples by folder or by the
    namespace of their root."""
    by_ns = {f.ns: f.key for f in FORMS}
    files = []
    for f in FORMS:
        for base in (corpus, os.path.join(ref, "samples")):
            folder = os.path.join(base, f.key)
            if os.path.isdir(folder):
                files += [(os.path.abspath(os.path.join(folder, n)), f.key)
                          for n in sorted(os.listdir(folder)) if n.endswith(".xml")]
    v7samples = os.path.join(ref, "v7", "samples")
    if os.path.isdir(v7samples):
        for n in sorted(os.listdir(v7samples)):
            if n.endswith(".xml"):
                path = os.path.abspath(os.path.join(v7samples, n))
                with open(path, "rb") as fh:
                    head = fh.read(4096).decode("utf-8", "replace")
                m = re.search(r'<(?:\w+:)?JPK\b[^>]*\bxmlns(?::\w+)?="([^"]+)"', head)
                ns = next((u for u in re.findall(r'xmlns(?::\w+)?="([^"]+)"', m.group(0)) if u in by_ns), None) \
                    if m else None
                if ns is None:
                    raise SystemExit("%s: no JPK_V7 namespace on its root" % path)
                files.append((path, by_ns[ns]))
    return files


def streamed(form, own_key, stream):
    """Whether a file written for own_key is run against form in this mode.
    xmllint compiles the schema anew for every file it streams, and the V7
    schemas are large, so V7 files stream only against their own form's
    schema; as a tree they run against every form of their family."""
    return not stream or form.family == "vat" or form.key == own_key


def swapped_copies(files, swap, tmp):
    """{original path: copy with the namespace swapped}."""
    out = {}
    folder = tempfile.mkdtemp(prefix="swap-", dir=tmp)
    for i, f in enumerate(files):
        with open(f, "rb") as fh:
            data = fh.read()
        copy = os.path.join(folder, "%04d-%s" % (i, os.path.basename(f)))
        with open(copy, "wb") as fh:
            fh.write(data.replace(swap[0].encode(), swap[1].encode()))
        out[f] = copy
    return out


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
    for family in OFFICIAL_DIRS:
        if not os.path.isdir(os.path.join(args.reference, OFFICIAL_DIRS[family])):
            print("skipped: published schemas not found in %s (use --reference)"
                  % os.path.join(args.reference, OFFICIAL_DIRS[family]))
            return 77

    files = corpus_files(args.corpus, args.reference)
    own = dict(files)
    family_of = {f.key: f.family for f in FORMS}
    paths = {fam: [p for p, k in files if family_of[k] == fam] for fam in OFFICIAL_DIRS}

    problems, left_out = compare_components(args.xsd, args.reference)
    problems += compile_alone(args.xsd)
    problems += rebuilt_marks(args.xsd)
    print("schema components: %d files compared, %d problems; components of the published common files "
          "no form needs, left out of ours: %s"
          % (len(all_our_files()), len(problems),
             ", ".join("%s %d" % (name, len(missing)) for name, missing in left_out) or "none"))
    if args.verbose:
        for name, missing in left_out:
            print("  %s: %s" % (name, ", ".join(missing)))

    with tempfile.TemporaryDirectory(prefix="xsdcheck-") as tmp:
        official_dirs = {fam: os.path.join(args.reference, d) for fam, d in OFFICIAL_DIRS.items()}
        cat = {"official": os.path.join(tmp, "official.xml"), "ours": os.path.join(tmp, "ours.xml")}
        write_catalog(cat["official"], official_dirs)
        write_catalog(cat["ours"], {fam: args.xsd for fam in OFFICIAL_DIRS})
        jobs = {}  # (set, form key, stream): (future, {path: path run})
        with ThreadPoolExecutor(max_workers=4) as pool:
            for f in FORMS:
                fam_paths = paths[f.family]
                copies = swapped_copies(fam_paths, f.swap, tmp) if f.swap else {p: p for p in fam_paths}
                own_copy = {p: p for p in fam_paths}
                sets = {"ours": (os.path.join(args.xsd, f.file), cat["ours"], own_copy),
                        "ours+official": (os.path.join(args.xsd, f.file), cat["official"], own_copy)}
                if f.official:
                    official = os.path.join(official_dirs[f.family], f.official)
                    sets["official"] = (official, cat["official"], copies)
                    sets["official+ours"] = (official, cat["ours"], copies)
                for s, (schema, catalog, run_paths) in sets.items():
                    for stream in (False, True):
                        chosen = [p for p in fam_paths if streamed(f, own[p], stream)]
                        jobs[(s, f.key, stream)] = (pool.submit(run_xmllint, schema, catalog,
                                                                [run_paths[p] for p in chosen], stream),
                                                    {p: run_paths[p] for p in chosen})
        res = {}
        for key, (job, run_paths) in jobs.items():
            got = job.result()
            res[key] = {p: got[run_paths[p]] for p in run_paths}

    failures = list(problems)
    same_msgs = diff_msgs = 0
    by_key = {f.key: f for f in FORMS}
    for path, own_key in files:
        rel = os.path.relpath(path, os.path.dirname(os.path.dirname(path)))
        for f in FORMS:
            if f.family != family_of[own_key]:
                continue
            reference = "official" if f.official else "ours"
            for stream in (False, True):
                if not streamed(f, own_key, stream):
                    continue
                mode = "stream" if stream else "tree"
                ref_verdict, ref_msgs = res[(reference, f.key, stream)][path]
                if f.key == own_key:
                    name = os.path.basename(path)
                    want = "valid" if name.startswith("good-") else "not valid" if name.startswith("bad-") else None
                    if want and (ref_verdict == "valid") != (want == "valid"):
                        failures.append("%s: %s schema of %s says %s (%s), the name says %s"
                                        % (rel, reference, f.key, ref_verdict, mode, want))
                for s in ("ours", "ours+official", "official+ours"):
                    if s == reference or (s, f.key, stream) not in res:
                        continue
                    verdict, msgs = res[(s, f.key, stream)][path]
                    if verdict != ref_verdict:
                        failures.append("%s against %s, %s, set %s: %s, %s %s\n    ours: %s\n    reference: %s"
                                        % (rel, f.key, mode, s, verdict, reference, ref_verdict,
                                           " | ".join(msgs[:2]), " | ".join(ref_msgs[:2])))
                    elif s == "ours":
                        if f.swap:
                            ref_msgs = [m.replace(f.swap[1], f.swap[0]) for m in ref_msgs]
                        if msgs == ref_msgs:
                            same_msgs += 1
                        else:
                            diff_msgs += 1
                            if args.verbose:
                                print("message differs: %s against %s, %s\n    ours: %s\n    reference: %s"
                                      % (rel, f.key, mode, " | ".join(msgs), " | ".join(ref_msgs)))
        if args.verbose:
            reference = "official" if by_key[own_key].official else "ours"
            print("%-60s %s" % (rel, res[(reference, own_key, False)][path][0]))

    tree_vs_stream = []
    for path, k in files:
        reference = "official" if by_key[k].official else "ours"
        if res[(reference, k, False)][path][0] != res[(reference, k, True)][path][0]:
            tree_vs_stream.append(path)
    counts = {fam: len(paths[fam]) for fam in paths}
    print("%d JPK_VAT files x 3 schemas x 2 modes, %d JPK_V7 files x 6 schemas as a tree and x their own as a "
          "stream; sets compared with the reference: ours, ours+official, official+ours"
          % (counts["vat"], counts["v7"]))
    print("messages, our set against the reference: %d runs alike, %d differ" % (same_msgs, diff_msgs))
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
