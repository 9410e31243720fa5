# Prints, for each XML file named on standard input (one path a line), the path, the declared encoding, whether
# it has a document type declaration, and the SHA-256 of its element and text events as python's expat parser
# reports them (namespaces resolved), or "ERROR" when expat refuses the file. The tokenizer test builds the same
# event text from its own tokens and compares the digests.
import hashlib
import sys
import xml.parsers.expat


def events(data):
    out, buf = [], []
    state = {"depth": 0, "encoding": "", "doctype": False}

    def flush():
        if buf and state["depth"] > 0:
            text = "".join(buf)
            if text:
                out.append("T" + text + "\n")
        buf.clear()

    def split(name):
        space, _, local = name.rpartition(" ")
        return space, local

    def start(name, attrs):
        flush()
        state["depth"] += 1
        space, local = split(name)
        parts = []
        for i in range(0, len(attrs), 2):
            aspace, alocal = split(attrs[i])
            parts.append(aspace + "\x1f" + alocal + "=" + attrs[i + 1])
        out.append("S" + space + "\x1f" + local + "\x1f" + "\x1e".join(parts) + "\n")

    def end(name):
        flush()
        state["depth"] -= 1
        out.append("E\n")

    def decl(version, encoding, standalone):
        state["encoding"] = encoding or ""

    def doctype(*args):
        state["doctype"] = True

    p = xml.parsers.expat.ParserCreate(namespace_separator=" ")
    p.ordered_attributes = True
    p.StartElementHandler = start
    p.EndElementHandler = end
    p.CharacterDataHandler = buf.append
    p.XmlDeclHandler = decl
    p.StartDoctypeDeclHandler = doctype
    p.Parse(data, True)
    digest = hashlib.sha256("".join(out).encode("utf-8", "surrogatepass")).hexdigest()
    return state["encoding"], state["doctype"], digest


for line in sys.stdin:
    path = line.rstrip("\n")
    try:
        with open(path, "rb") as f:
            encoding, has_doctype, digest = events(f.read())
        print(f"{path}\t{encoding}\t{int(has_doctype)}\t{digest}")
    except Exception:
        print(f"{path}\tERROR")
