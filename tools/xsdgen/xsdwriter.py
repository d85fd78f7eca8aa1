"""A small model of XML Schema parts and a writer for it.

The model covers only what the JPK schemas need: simple types built by
restriction or union, complex types with sequences or choices (also as
extensions of another complex type), simple content with attributes, element
declarations, imports, includes and unique constraints.
"""

from dataclasses import dataclass, field
from typing import List, Optional, Tuple, Union
from xml.sax.saxutils import quoteattr, escape

XS = "xs"  # prefix of the XML Schema namespace in every generated file
XS_NS = "http://www.w3.org/2001/XMLSchema"


@dataclass
class Simple:
    """Simple type: restriction of `base` with facets in the given order.

    facets: (facet name, value) pairs; enumerations go to `values` instead,
    (value, documentation or None) pairs, and patterns to `patterns`.
    `union` lists anonymous member types and `members` named ones; either
    replaces the restriction.
    """

    base: Optional[str] = None
    facets: List[Tuple[str, str]] = field(default_factory=list)
    patterns: List[str] = field(default_factory=list)
    values: List[Tuple[str, Optional[str]]] = field(default_factory=list)
    union: List["Simple"] = field(default_factory=list)
    members: List[str] = field(default_factory=list)
    name: Optional[str] = None
    doc: Optional[str] = None


@dataclass
class Attr:
    name: str
    type: Optional[str] = None
    required: bool = True
    fixed: Optional[str] = None


@dataclass
class SimpleContent:
    """Complex type with text content of type `base` and attributes."""

    base: str
    attrs: List[Attr] = field(default_factory=list)


@dataclass
class Seq:
    items: List[Union["Elem", "Seq", "Choice"]]
    min: Optional[int] = None  # None: the default 1
    doc: Optional[str] = None


@dataclass
class Choice:
    items: List[Union["Elem", "Seq", "Choice"]]
    min: Optional[int] = None
    doc: Optional[str] = None


@dataclass
class Complex:
    """Complex type with element content; with `base`, an extension of that
    complex type by the content (which may then be None) and attributes."""

    seq: Union[Seq, Choice, None]
    attrs: List[Attr] = field(default_factory=list)
    name: Optional[str] = None
    doc: Optional[str] = None
    base: Optional[str] = None


@dataclass
class Unique:
    name: str
    selector: str
    field: str


@dataclass
class Elem:
    name: str
    type: Union[str, Simple, Complex, SimpleContent, None] = None
    min: Optional[int] = None
    max: Optional[str] = None
    doc: Optional[str] = None
    fixed: Optional[str] = None
    default: Optional[str] = None
    uniques: List[Unique] = field(default_factory=list)


@dataclass
class Schema:
    target: str
    prefixes: List[Tuple[str, str]]  # (prefix, namespace) besides xs
    imports: List[Tuple[str, str]] = field(default_factory=list)  # (ns, location)
    includes: List[str] = field(default_factory=list)
    types: List[Union[Simple, Complex]] = field(default_factory=list)
    elements: List[Elem] = field(default_factory=list)
    doc: Optional[str] = None
    comment: Optional[str] = None
    appinfo: Optional[str] = None  # text of an xs:appinfo beside doc


class _Out:
    def __init__(self):
        self.lines: List[str] = []
        self.depth = 0

    def line(self, text: str):
        self.lines.append("  " * self.depth + text if text else "")

    def open(self, tag: str, attrs=()):
        self.line("<%s:%s%s>" % (XS, tag, _attrs(attrs)))
        self.depth += 1

    def close(self, tag: str):
        self.depth -= 1
        self.line("</%s:%s>" % (XS, tag))

    def empty(self, tag: str, attrs=()):
        self.line("<%s:%s%s/>" % (XS, tag, _attrs(attrs)))

    def doc(self, text: Optional[str], appinfo: Optional[str] = None):
        if appinfo:
            self.open("annotation")
            self.line("<%s:appinfo>%s</%s:appinfo>" % (XS, escape(appinfo), XS))
            if text:
                self.line("<%s:documentation>%s</%s:documentation>" % (XS, escape(text), XS))
            self.close("annotation")
        elif text:
            self.line(
                "<%s:annotation><%s:documentation>%s</%s:documentation></%s:annotation>"
                % (XS, XS, escape(text), XS, XS)
            )


def _attrs(attrs) -> str:
    return "".join(" %s=%s" % (k, quoteattr(str(v))) for k, v in attrs if v is not None)


def _simple_body(out: _Out, t: Simple):
    if t.members:
        out.empty("union", [("memberTypes", " ".join(t.members))])
        return
    if t.union:
        out.open("union")
        for member in t.union:
            _simple(out, member)
        out.close("union")
        return
    if not (t.facets or t.patterns or t.values):
        out.empty("restriction", [("base", t.base)])
        return
    out.open("restriction", [("base", t.base)])
    for facet, value in t.facets:
        out.empty(facet, [("value", value)])
    for p in t.patterns:
        out.empty("pattern", [("value", p)])
    for value, doc in t.values:
        if doc:
            out.line(
                '<%s:enumeration value=%s><%s:annotation><%s:documentation>%s'
                "</%s:documentation></%s:annotation></%s:enumeration>"
                % (XS, quoteattr(value), XS, XS, escape(doc), XS, XS, XS)
            )
        else:
            out.empty("enumeration", [("value", value)])
    out.close("restriction")


def _simple(out: _Out, t: Simple):
    out.open("simpleType", [("name", t.name)])
    out.doc(t.doc)
    _simple_body(out, t)
    out.close("simpleType")


def _attr(out: _Out, a: Attr):
    out.empty(
        "attribute",
        [
            ("name", a.name),
            ("type", a.type),
            ("use", "required" if a.required else None),
            ("fixed", a.fixed),
        ],
    )


def _group(out: _Out, s: Union[Seq, Choice]):
    tag = "sequence" if isinstance(s, Seq) else "choice"
    out.open(tag, [("minOccurs", s.min)])
    out.doc(s.doc)
    for item in s.items:
        if isinstance(item, (Seq, Choice)):
            _group(out, item)
        else:
            _elem(out, item)
    out.close(tag)


def _complex(out: _Out, t: Complex):
    out.open("complexType", [("name", t.name)])
    out.doc(t.doc)
    if t.base:
        out.open("complexContent")
        if t.seq is None and not t.attrs:
            out.empty("extension", [("base", t.base)])
        else:
            out.open("extension", [("base", t.base)])
    if t.seq is not None:
        _group(out, t.seq)
    for a in t.attrs:
        _attr(out, a)
    if t.base:
        if t.seq is not None or t.attrs:
            out.close("extension")
        out.close("complexContent")
    out.close("complexType")


def _elem(out: _Out, e: Elem):
    attrs = [
        ("name", e.name),
        ("type", e.type if isinstance(e.type, str) else None),
        ("minOccurs", e.min),
        ("maxOccurs", e.max),
        ("fixed", e.fixed),
        ("default", e.default),
    ]
    inline = e.type is not None and not isinstance(e.type, str)
    if not (inline or e.doc or e.uniques):
        out.empty("element", attrs)
        return
    out.open("element", attrs)
    out.doc(e.doc)
    if isinstance(e.type, Simple):
        _simple(out, e.type)
    elif isinstance(e.type, Complex):
        _complex(out, e.type)
    elif isinstance(e.type, SimpleContent):
        out.open("complexType")
        out.open("simpleContent")
        out.open("extension", [("base", e.type.base)])
        for a in e.type.attrs:
            _attr(out, a)
        out.close("extension")
        out.close("simpleContent")
        out.close("complexType")
    for u in e.uniques:
        out.open("unique", [("name", u.name)])
        out.empty("selector", [("xpath", u.selector)])
        out.empty("field", [("xpath", u.field)])
        out.close("unique")
    out.close("element")


def render(schema: Schema) -> str:
    out = _Out()
    out.lines.append('<?xml version="1.0" encoding="UTF-8"?>')
    if schema.comment:
        out.lines.append("<!--")
        out.lines.extend("  " + c if c else "" for c in schema.comment.splitlines())
        out.lines.append("-->")
    ns = [("xmlns:" + XS, XS_NS)] + [("xmlns:" + p, u) for p, u in schema.prefixes]
    out.line("<%s:schema" % XS)
    for k, v in ns + [
        ("targetNamespace", schema.target),
        ("elementFormDefault", "qualified"),
        ("attributeFormDefault", "unqualified"),
        ("xml:lang", "pl"),
    ]:
        out.line("    %s=%s" % (k, quoteattr(v)))
    out.lines[-1] += ">"
    out.depth = 1
    out.doc(schema.doc, schema.appinfo)
    for loc in schema.includes:
        out.empty("include", [("schemaLocation", loc)])
    for ns_uri, loc in schema.imports:
        out.empty("import", [("namespace", ns_uri), ("schemaLocation", loc)])
    for t in schema.types:
        out.line("")
        if isinstance(t, Simple):
            _simple(out, t)
        else:
            _complex(out, t)
    for e in schema.elements:
        out.line("")
        _elem(out, e)
    out.depth = 0
    out.line("</%s:schema>" % XS)
    return "\n".join(out.lines) + "\n"
