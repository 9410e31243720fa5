"""Content checks that keep a file out of a language's samples when its repository's or package's label does
not hold for that file.

A repository written in C++ also holds plain C headers (a C interface, tables of #defines), a PL/pgSQL
project its plain SQL test scripts, a PL/SQL project its grant scripts, and a Python package its metadata
lists named *.txt. Labelled by their origin, such files teach a language what its neighbour looks like, and on
the held-out side they count a right answer as wrong. Both collectors ask `fits` before they take a file.
"""

import re

_C_COMMENTS = re.compile(rb"/\*.*?\*/|//[^\n]*", re.S)
_PREPROCESSOR = re.compile(rb"^[ \t]*#(?:\\\n|[^\n])*", re.M)
# Constructs of C++ that C lacks, in code (comments, strings of the preprocessor and its lines aside).
_CXX_CODE = re.compile(rb"::|\b(?:class|namespace|template|typename|virtual|operator|constexpr|nullptr|"
                       rb"static_cast|reinterpret_cast|const_cast|dynamic_cast|public:|private:|protected:|"
                       rb"using|decltype|noexcept|mutable|explicit|friend)\b")
# A PL/pgSQL body: a function or procedure in the language, or an anonymous block.
_PLPGSQL = re.compile(rb"(?i)\blanguage\s+'?plpgsql\b|\bdo\s+(?:language\s+\w+\s+)?\$")
# A PL/SQL unit: a stored program, or an anonymous block.
_PLSQL = re.compile(rb"(?im)\bcreate\s+(?:or\s+replace\s+)?(?:editionable\s+|noneditionable\s+)?"
                    rb"(?:package|procedure|function|trigger|type)\b|^\s*(?:declare|begin)\b")
_PYTHON_METADATA = re.compile(r"\.(?:egg|dist)-info/")


def cxx_code(data):
    """Whether C or C++ source holds a construct of C++ outside its comments and preprocessor lines."""
    code = _PREPROCESSOR.sub(b"", _C_COMMENTS.sub(b" ", data))
    return _CXX_CODE.search(code) is not None


def fits(label, path, data):
    """Whether a file of an origin labelled `label` (its path there, its bytes) is a sample of that label."""
    if label == "C++" and path.endswith(".h"):
        return cxx_code(data)
    if label == "PLpgSQL" and path.endswith(".sql"):
        return _PLPGSQL.search(data) is not None
    if label == "PLSQL" and path.endswith(".sql"):
        return _PLSQL.search(data) is not None
    if label == "Text":
        return _PYTHON_METADATA.search(path) is None
    return True
