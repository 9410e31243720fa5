// clang-format off
// Interpreter table: interpreter command names to their languages.
// Written out from the language data once and reviewed as code; the counts and invariants are checked by
// ident_tables_test.cpp. Keep entries in the order stated below: lookups do not depend on it, the tests do.
#include "vexalang/data/ident_data.h"

namespace tovrik::vexalang::data::internal {
namespace {

// Languages of every row, row after row, each row in ascending byte order of the names.
constexpr std::string_view kNames[176] = {
    "Macaulay2",  // M2
    "Wolfram Language",  // MathKernel
    "Wolfram Language",  // Mathematica
    "Wolfram Language",  // MathematicaScript
    "RouterOS Script",  // RouterOS
    "R",  // Rscript
    "Wolfram Language",  // WolframKernel
    "Wolfram Language",  // WolframNB
    "AIDL",  // aidl
    "APL",  // apl
    "APL",  // aplx
    "Shell",  // ash
    "Asymptote",  // asy
    "Awk",  // awk
    "Shell",  // bash
    "Clojure",  // bb
    "Scheme",  // bigloo
    "Boogie",  // boogie
    "SMT",  // boolector
    "JavaScript", "TypeScript",  // bun
    "Common Lisp",  // ccl
    "JavaScript",  // chakra
    "Scheme",  // chicken
    "Answer Set Programming",  // clingo
    "Common Lisp",  // clisp
    "CoffeeScript",  // coffee
    "Perl",  // cperl
    "Crystal",  // crystal
    "Tcsh",  // csh
    "Scheme",  // csi
    "SMT",  // cvc4
    "Common Workflow Language",  // cwl-runner
    "JavaScript",  // d8
    "Dafny",  // dafny
    "Dart",  // dart
    "Shell",  // dash
    "JavaScript", "TypeScript",  // deno
    "DTrace",  // dtrace
    "APL",  // dyalog
    "Common Lisp",  // ecl
    "Elixir",  // elixir
    "Elvish",  // elvish
    "Erlang",  // escript
    "Euphoria",  // eui
    "Euphoria",  // euiw
    "Fennel",  // fennel
    "fish",  // fish
    "Awk",  // gawk
    "Gerber Image",  // gerbv
    "Gerber Image",  // gerbview
    "JavaScript",  // gjs
    "GN",  // gn
    "Gnuplot",  // gnuplot
    "jq",  // gojq
    "Scheme",  // gosh
    "Groovy",  // groovy
    "sed",  // gsed
    "Scheme",  // guile
    "Hy",  // hy
    "Pascal",  // instantfpc
    "Io",  // io
    "Ioke",  // ioke
    "Janet",  // janet
    "jq",  // jaq
    "J",  // jconsole
    "Jolie",  // jolie
    "jq",  // jq
    "jq",  // jqjq
    "jq",  // jqq
    "Ruby",  // jruby
    "JavaScript",  // js
    "Julia",  // julia
    "Koka",  // koka
    "Shell",  // ksh
    "Common Lisp",  // lisp
    "LSL",  // lsl
    "Lua", "Terra",  // lua
    "Lua",  // luajit
    "Luau",  // luau
    "Ruby",  // macruby
    "Makefile",  // make
    "Texinfo",  // makeinfo
    "Wolfram Language",  // math
    "SMT",  // mathsat5
    "Awk",  // mawk
    "sed",  // minised
    "Shell",  // mksh
    "Mercury",  // mmi
    "MoonScript",  // moon
    "Awk",  // nawk
    "NewLisp",  // newlisp
    "Nextflow",  // nextflow
    "JavaScript", "TypeScript",  // node
    "JavaScript",  // nodejs
    "Nushell",  // nu
    "Nu",  // nush
    "OCaml", "ReScript",  // ocaml
    "OCaml",  // ocamlrun
    "OCaml",  // ocamlscript
    "OpenRC runscript",  // openrc-run
    "SMT",  // opensmt
    "AppleScript",  // osascript
    "Parrot Assembly", "Parrot Internal Representation",  // parrot
    "Shell",  // pdksh
    "Perl", "Pod",  // perl
    "Pod 6", "Raku",  // perl6
    "PHP",  // php
    "PicoLisp",  // picolisp
    "Pike",  // pike
    "PicoLisp",  // pil
    "Pkl",  // pkl
    "PowerShell",  // pwsh
    "Python",  // py
    "Python",  // pypy
    "Python",  // pypy3
    "Python",  // python
    "Python",  // python2
    "Python",  // python3
    "JavaScript",  // qjs
    "QMake",  // qmake
    "jq",  // query-json
    "Scheme",  // r6rs
    "Racket",  // racket
    "Ruby",  // rake
    "Raku",  // raku
    "Raku",  // rakudo
    "Ruby",  // rbx
    "Shell",  // rc
    "REXX",  // regina
    "REXX",  // rexx
    "JavaScript",  // rhino
    "Ruby",  // ruby
    "E",  // rune
    "Haskell",  // runghc
    "Haskell",  // runhaskell
    "Haskell",  // runhugs
    "Rust",  // rust-script
    "Common Lisp",  // sbcl
    "Scala",  // scala
    "Scenic",  // scenic
    "Scheme",  // scheme
    "SuperCollider",  // sclang
    "SuperCollider",  // scsynth
    "sed",  // sed
    "Shell",  // sh
    "SMT",  // smt-rat
    "SMT",  // smtinterpol
    "sed",  // ssed
    "SMT",  // stp
    "Prolog",  // swipl
    "C",  // tcc
    "Tcl",  // tclsh
    "Tcsh",  // tcsh
    "Teal",  // tl
    "TypeScript",  // ts-node
    "TypeScript",  // tsx
    "ucode",  // ucode
    "Python",  // uv
    "JavaScript",  // v8
    "JavaScript",  // v8-shell
    "SMT",  // verit
    "Tcl",  // wish
    "Wolfram Language",  // wolfram
    "Wolfram Language",  // wolframscript
    "Prolog",  // yap
    "SMT",  // yices2
    "SMT",  // z3
    "Shell",  // zsh
};

// Keys in ascending byte order; each row is kNames[first, first + count).
constexpr KeyedRow kRows[168] = {
    {"M2", 0, 1},
    {"MathKernel", 1, 1},
    {"Mathematica", 2, 1},
    {"MathematicaScript", 3, 1},
    {"RouterOS", 4, 1},
    {"Rscript", 5, 1},
    {"WolframKernel", 6, 1},
    {"WolframNB", 7, 1},
    {"aidl", 8, 1},
    {"apl", 9, 1},
    {"aplx", 10, 1},
    {"ash", 11, 1},
    {"asy", 12, 1},
    {"awk", 13, 1},
    {"bash", 14, 1},
    {"bb", 15, 1},
    {"bigloo", 16, 1},
    {"boogie", 17, 1},
    {"boolector", 18, 1},
    {"bun", 19, 2},
    {"ccl", 21, 1},
    {"chakra", 22, 1},
    {"chicken", 23, 1},
    {"clingo", 24, 1},
    {"clisp", 25, 1},
    {"coffee", 26, 1},
    {"cperl", 27, 1},
    {"crystal", 28, 1},
    {"csh", 29, 1},
    {"csi", 30, 1},
    {"cvc4", 31, 1},
    {"cwl-runner", 32, 1},
    {"d8", 33, 1},
    {"dafny", 34, 1},
    {"dart", 35, 1},
    {"dash", 36, 1},
    {"deno", 37, 2},
    {"dtrace", 39, 1},
    {"dyalog", 40, 1},
    {"ecl", 41, 1},
    {"elixir", 42, 1},
    {"elvish", 43, 1},
    {"escript", 44, 1},
    {"eui", 45, 1},
    {"euiw", 46, 1},
    {"fennel", 47, 1},
    {"fish", 48, 1},
    {"gawk", 49, 1},
    {"gerbv", 50, 1},
    {"gerbview", 51, 1},
    {"gjs", 52, 1},
    {"gn", 53, 1},
    {"gnuplot", 54, 1},
    {"gojq", 55, 1},
    {"gosh", 56, 1},
    {"groovy", 57, 1},
    {"gsed", 58, 1},
    {"guile", 59, 1},
    {"hy", 60, 1},
    {"instantfpc", 61, 1},
    {"io", 62, 1},
    {"ioke", 63, 1},
    {"janet", 64, 1},
    {"jaq", 65, 1},
    {"jconsole", 66, 1},
    {"jolie", 67, 1},
    {"jq", 68, 1},
    {"jqjq", 69, 1},
    {"jqq", 70, 1},
    {"jruby", 71, 1},
    {"js", 72, 1},
    {"julia", 73, 1},
    {"koka", 74, 1},
    {"ksh", 75, 1},
    {"lisp", 76, 1},
    {"lsl", 77, 1},
    {"lua", 78, 2},
    {"luajit", 80, 1},
    {"luau", 81, 1},
    {"macruby", 82, 1},
    {"make", 83, 1},
    {"makeinfo", 84, 1},
    {"math", 85, 1},
    {"mathsat5", 86, 1},
    {"mawk", 87, 1},
    {"minised", 88, 1},
    {"mksh", 89, 1},
    {"mmi", 90, 1},
    {"moon", 91, 1},
    {"nawk", 92, 1},
    {"newlisp", 93, 1},
    {"nextflow", 94, 1},
    {"node", 95, 2},
    {"nodejs", 97, 1},
    {"nu", 98, 1},
    {"nush", 99, 1},
    {"ocaml", 100, 2},
    {"ocamlrun", 102, 1},
    {"ocamlscript", 103, 1},
    {"openrc-run", 104, 1},
    {"opensmt", 105, 1},
    {"osascript", 106, 1},
    {"parrot", 107, 2},
    {"pdksh", 109, 1},
    {"perl", 110, 2},
    {"perl6", 112, 2},
    {"php", 114, 1},
    {"picolisp", 115, 1},
    {"pike", 116, 1},
    {"pil", 117, 1},
    {"pkl", 118, 1},
    {"pwsh", 119, 1},
    {"py", 120, 1},
    {"pypy", 121, 1},
    {"pypy3", 122, 1},
    {"python", 123, 1},
    {"python2", 124, 1},
    {"python3", 125, 1},
    {"qjs", 126, 1},
    {"qmake", 127, 1},
    {"query-json", 128, 1},
    {"r6rs", 129, 1},
    {"racket", 130, 1},
    {"rake", 131, 1},
    {"raku", 132, 1},
    {"rakudo", 133, 1},
    {"rbx", 134, 1},
    {"rc", 135, 1},
    {"regina", 136, 1},
    {"rexx", 137, 1},
    {"rhino", 138, 1},
    {"ruby", 139, 1},
    {"rune", 140, 1},
    {"runghc", 141, 1},
    {"runhaskell", 142, 1},
    {"runhugs", 143, 1},
    {"rust-script", 144, 1},
    {"sbcl", 145, 1},
    {"scala", 146, 1},
    {"scenic", 147, 1},
    {"scheme", 148, 1},
    {"sclang", 149, 1},
    {"scsynth", 150, 1},
    {"sed", 151, 1},
    {"sh", 152, 1},
    {"smt-rat", 153, 1},
    {"smtinterpol", 154, 1},
    {"ssed", 155, 1},
    {"stp", 156, 1},
    {"swipl", 157, 1},
    {"tcc", 158, 1},
    {"tclsh", 159, 1},
    {"tcsh", 160, 1},
    {"tl", 161, 1},
    {"ts-node", 162, 1},
    {"tsx", 163, 1},
    {"ucode", 164, 1},
    {"uv", 165, 1},
    {"v8", 166, 1},
    {"v8-shell", 167, 1},
    {"verit", 168, 1},
    {"wish", 169, 1},
    {"wolfram", 170, 1},
    {"wolframscript", 171, 1},
    {"yap", 172, 1},
    {"yices2", 173, 1},
    {"z3", 174, 1},
    {"zsh", 175, 1},
};

}  // namespace

std::span<const KeyedRow> InterpreterRows() { return kRows; }
std::span<const std::string_view> InterpreterRowNames() { return kNames; }

}  // namespace tovrik::vexalang::data::internal
