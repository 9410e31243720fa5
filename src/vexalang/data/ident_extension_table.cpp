// clang-format off
// Extension table: lower-case extensions with their dot to candidate languages.
// Written out from the language data once and reviewed as code; the counts and invariants are checked by
// ident_tables_test.cpp. Keep entries in the order stated below: lookups do not depend on it, the tests do.
#include "vexalang/data/ident_data.h"

namespace tovrik::vexalang::data::internal {
namespace {

// Languages of every row, row after row, each row in ascending byte order of the names.
constexpr std::string_view kNames[1746] = {
    "Roff", "Roff Manpage",  // .1
    "Roff", "Roff Manpage",  // .1in
    "Roff", "Roff Manpage",  // .1m
    "Roff", "Roff Manpage",  // .1x
    "Roff", "Roff Manpage",  // .2
    "2-Dimensional Array",  // .2da
    "Roff", "Roff Manpage",  // .3
    "Roff", "Roff Manpage",  // .3in
    "Roff", "Roff Manpage",  // .3m
    "Roff", "Roff Manpage",  // .3p
    "Roff", "Roff Manpage",  // .3pm
    "Roff", "Roff Manpage",  // .3qt
    "Roff", "Roff Manpage",  // .3x
    "Roff", "Roff Manpage",  // .4
    "JSON",  // .4dform
    "4D",  // .4dm
    "JSON",  // .4dproject
    "Genero 4gl",  // .4gl
    "Forth",  // .4th
    "Roff", "Roff Manpage",  // .5
    "Roff", "Roff Manpage",  // .6
    "Raku",  // .6pl
    "Raku",  // .6pm
    "Roff", "Roff Manpage",  // .7
    "Roff", "Roff Manpage",  // .8
    "TI Program",  // .8xp
    "TI Program",  // .8xp.txt
    "Roff", "Roff Manpage",  // .9
    "CoffeeScript",  // ._coffee
    "JavaScript",  // ._js
    "LiveScript",  // ._ls
    "Assembly",  // .a51
    "ABAP",  // .abap
    "ABNF",  // .abnf
    "ROS Interface",  // .action
    "Ada",  // .ada
    "Ada",  // .adb
    "XML",  // .adml
    "XML",  // .admx
    "Stata",  // .ado
    "AsciiDoc",  // .adoc
    "Tcl",  // .adp
    "Ada",  // .ads
    "Adobe Font Metrics",  // .afm
    "Apollo Guidance Computer",  // .agc
    "Agda",  // .agda
    "AutoHotkey",  // .ah1
    "AutoHotkey",  // .ah2
    "AutoHotkey",  // .ahk
    "AutoHotkey",  // .ahkl
    "AIDL",  // .aidl
    "AspectJ",  // .aj
    "Aiken",  // .ak
    "AL", "Perl",  // .al
    "Aleo",  // .aleo
    "ALGOL",  // .alg
    "Alloy",  // .als
    "AMPL",  // .ampl
    "AngelScript",  // .angelscript
    "Unity3D Asset",  // .anim
    "XML",  // .ant
    "Antlers",  // .antlers.html
    "Antlers",  // .antlers.php
    "Antlers",  // .antlers.xml
    "ApacheConf",  // .apacheconf
    "Apex",  // .apex
    "API Blueprint",  // .apib
    "APL",  // .apl
    "Erlang",  // .app
    "Erlang",  // .app.src
    "AppleScript",  // .applescript
    "Arc",  // .arc
    "DNS Zone",  // .arpa
    "Pyret",  // .arr
    "ActionScript", "AngelScript",  // .as
    "ASP.NET",  // .asax
    "AGS Script", "AsciiDoc", "Public Key",  // .asc
    "AsciiDoc",  // .asciidoc
    "ASP.NET",  // .ascx
    "Common Lisp",  // .asd
    "ABAP CDS",  // .asddls
    "AGS Script", "KoLmafia ASH",  // .ash
    "ASP.NET",  // .ashx
    "ASL",  // .asl
    "Assembly", "Motorola 68K Assembly",  // .asm
    "ASP.NET",  // .asmx
    "ASN.1",  // .asn
    "ASN.1",  // .asn1
    "Classic ASP",  // .asp
    "ASP.NET",  // .aspx
    "Unity3D Asset",  // .asset
    "Astro",  // .astro
    "Asymptote", "LTspice Symbol",  // .asy
    "AutoIt",  // .au3
    "Augeas",  // .aug
    "Awk",  // .auk
    "TeX",  // .aux
    "Avro IDL",  // .avdl
    "JSON",  // .avsc
    "PHP",  // .aw
    "Awk",  // .awk
    "XML",  // .axaml
    "ASP.NET",  // .axd
    "NetLinx",  // .axi
    "NetLinx+ERB",  // .axi.erb
    "XML",  // .axml
    "NetLinx",  // .axs
    "NetLinx+ERB",  // .axs.erb
    "B", "Brainfuck", "Limbo",  // .b
    "Ballerina",  // .bal
    "BAML",  // .baml
    "B4X", "BASIC", "FreeBASIC", "QuickBASIC", "VBA", "Visual Basic 6.0",  // .bas
    "Shell",  // .bash
    "Batchfile",  // .bat
    "Shell",  // .bats
    "BitBake", "BlitzBasic", "Clojure",  // .bb
    "BitBake",  // .bbappend
    "BitBake",  // .bbclass
    "BBCode",  // .bbcode
    "TeX",  // .bbx
    "Glyph Bitmap Distribution Format",  // .bdf
    "PLSQL",  // .bdy
    "Berry",  // .be
    "Befunge",  // .befunge
    "Beef", "Befunge", "Brainfuck", "HyPhy",  // .bf
    "FreeBASIC", "QuickBASIC",  // .bi
    "BibTeX",  // .bib
    "BibTeX",  // .bibtex
    "Bicep",  // .bicep
    "Bicep",  // .bicepparam
    "Bison",  // .bison
    "Blade",  // .blade
    "Blade",  // .blade.php
    "Blueprint",  // .blp
    "BlitzMax",  // .bmx
    "JavaScript",  // .bones
    "Boo",  // .boo
    "Clojure",  // .boot
    "Boogie",  // .bpl
    "BQN",  // .bqn
    "Eagle", "KiCad Legacy Layout",  // .brd
    "Zeek",  // .bro
    "Brightscript",  // .brs
    "Bru",  // .bru
    "Bikeshed", "Bluespec BH", "BrighterScript",  // .bs
    "1C Enterprise",  // .bsl
    "BibTeX Style", "BuildStream",  // .bst
    "Bluespec",  // .bsv
    "Ruby",  // .builder
    "XML",  // .builds
    "Starlark",  // .bzl
    "C",  // .c
    "C++",  // .c++
    "Cpp-ObjDump",  // .c++-objdump
    "Cpp-ObjDump",  // .c++objdump
    "C-ObjDump",  // .c-objdump
    "C3",  // .c3
    "Cabal Config",  // .cabal
    "Caddyfile",  // .caddyfile
    "Cairo", "Cairo Zero",  // .cairo
    "C#", "CoffeeScript",  // .cake
    "Cap'n Proto",  // .capnp
    "Carbon",  // .carbon
    "C",  // .cats
    "COBOL",  // .cbl
    "TeX",  // .cbx
    "C++",  // .cc
    "COBOL",  // .ccp
    "XML",  // .ccproj
    "XML",  // .ccxml
    "Cadence",  // .cdc
    "Wolfram Language",  // .cdf
    "CAP CDS",  // .cds
    "Ceylon",  // .ceylon
    "ColdFusion CFC",  // .cfc
    "HAProxy", "INI",  // .cfg
    "ColdFusion",  // .cfm
    "ColdFusion",  // .cfml
    "Perl", "Python", "Shell",  // .cgi
    "HLSL",  // .cginc
    "Charity", "xBase",  // .ch
    "Pic",  // .chem
    "Chapel",  // .chpl
    "C2hs Haskell",  // .chs
    "CIL",  // .cil
    "Circom",  // .circom
    "Cirru",  // .cirru
    "Cangjie",  // .cj
    "JavaScript",  // .cjs
    "CoffeeScript",  // .cjsx
    "ChucK",  // .ck
    "Common Lisp", "Cool", "OpenCL",  // .cl
    "Clojure",  // .cl2
    "Clarity",  // .clar
    "Click",  // .click
    "XML",  // .clixml
    "Clojure",  // .clj
    "Clojure",  // .cljc
    "Clojure",  // .cljs
    "Clojure",  // .cljs.hl
    "Clojure",  // .cljscm
    "Clojure",  // .cljx
    "CLIPS",  // .clp
    "Apex", "ObjectScript", "OpenEdge ABL", "TeX", "VBA", "Visual Basic 6.0",  // .cls
    "Clue",  // .clue
    "Clarion",  // .clw
    "CMake",  // .cmake
    "CMake",  // .cmake.in
    "Batchfile",  // .cmd
    "Gerber Image",  // .cmp
    "G-code",  // .cnc
    "INI",  // .cnf
    "COBOL",  // .cob
    "COBOL",  // .cobol
    "SmPL",  // .cocci
    "JSON with Comments",  // .code-snippets
    "JSON with Comments",  // .code-workspace
    "CoffeeScript",  // .coffee
    "CoffeeScript",  // .coffee.erb
    "Literate CoffeeScript",  // .coffee.md
    "DIGITAL Command Language",  // .com
    "Shell",  // .command
    "CoNLL-U",  // .conll
    "CoNLL-U",  // .conllu
    "INI",  // .container
    "Dockerfile",  // .containerfile
    "Cooklang",  // .cook
    "Rocq Prover",  // .coq
    "C++", "Component Pascal",  // .cp
    "C++",  // .cpp
    "Cpp-ObjDump",  // .cpp-objdump
    "C++",  // .cppm
    "Cpp-ObjDump",  // .cppobjdump
    "XML",  // .cproject
    "Component Pascal",  // .cps
    "COBOL",  // .cpy
    "CQL",  // .cql
    "Crystal",  // .cr
    "Checksums",  // .crc32
    "Creole",  // .creole
    "C#", "Smalltalk",  // .cs
    "C#",  // .cs.pp
    "GSC",  // .csc
    "XML",  // .cscfg
    "Csound Document",  // .csd
    "XML",  // .csdef
    "Tcsh",  // .csh
    "HTML+Razor",  // .cshtml
    "Kusto", "XML",  // .csl
    "CSON",  // .cson
    "XML",  // .csproj
    "CSS",  // .css
    "CSV",  // .csv
    "C#",  // .csx
    "XML",  // .ct
    "Visual Basic 6.0",  // .ctl
    "PHP",  // .ctp
    "TypeScript",  // .cts
    "Cuda",  // .cu
    "CUE", "Cue Sheet",  // .cue
    "Cuda",  // .cuh
    "Curry",  // .curry
    "Redcode",  // .cw
    "Common Workflow Language",  // .cwl
    "C++",  // .cxx
    "Cpp-ObjDump",  // .cxx-objdump
    "Cycript",  // .cy
    "Cylc",  // .cylc
    "Cypher",  // .cyp
    "Cypher",  // .cypher
    "D", "DTrace", "Makefile",  // .d
    "D-ObjDump",  // .d-objdump
    "D2",  // .d2
    "COLLADA",  // .dae
    "Darcs Patch",  // .darcspatch
    "Dart",  // .dart
    "Daslang",  // .das
    "ATS",  // .dats
    "SQLPL",  // .db2
    "Clean",  // .dcl
    "PLSQL", "SQL",  // .ddl
    "BlitzBasic",  // .decls
    "XML",  // .depproj
    "desktop",  // .desktop
    "desktop",  // .desktop.in
    "Pascal",  // .dfm
    "Dafny",  // .dfy
    "Dhall",  // .dhall
    "D",  // .di
    "Diff",  // .diff
    "dircolors",  // .dircolors
    "XML",  // .dita
    "XML",  // .ditamap
    "XML",  // .ditaval
    "Dogescript",  // .djs
    "XML",  // .dll.config
    "IDL",  // .dlm
    "DM",  // .dm
    "Stata",  // .do
    "Dockerfile",  // .dockerfile
    "INI",  // .dof
    "Stata",  // .doh
    "Graphviz (DOT)",  // .dot
    "XML",  // .dotsettings
    "Darcs Patch",  // .dpatch
    "Pascal",  // .dpr
    "Mirah",  // .druby
    "Debian Package Control File", "DenizenScript",  // .dsc
    "ASL",  // .dsl
    "Faust", "Microsoft Developer Studio Project",  // .dsp
    "Visual Basic 6.0",  // .dsr
    "TeX",  // .dtx
    "Mirah",  // .duby
    "DataWeave",  // .dwl
    "APL",  // .dyalog
    "Dylan",  // .dyl
    "Dylan",  // .dylan
    "MiniZinc Data",  // .dzn
    "E", "Eiffel", "Euphoria",  // .e
    "Formatted",  // .eam.fs
    "Easybuild",  // .eb
    "EBNF",  // .ebnf
    "Gentoo Ebuild",  // .ebuild
    "eC",  // .ec
    "ECL", "ECLiPSe",  // .ecl
    "Gentoo Eclass",  // .eclass
    "ECL",  // .eclxml
    "HTML+ECR",  // .ecr
    "EJS",  // .ect
    "Edje Data Collection",  // .edc
    "Edge",  // .edge
    "EdgeQL",  // .edgeql
    "EditorConfig",  // .editorconfig
    "edn",  // .edn
    "eC",  // .eh
    "EJS",  // .ejs
    "EJS",  // .ejs.t
    "Emacs Lisp",  // .el
    "OCaml",  // .eliom
    "OCaml",  // .eliomi
    "Elm",  // .elm
    "Elvish",  // .elv
    "EmberScript",  // .em
    "Emacs Lisp",  // .emacs
    "Emacs Lisp",  // .emacs.desktop
    "EmberScript",  // .emberscript
    "E-mail",  // .eml
    "Dotenv",  // .env
    "Ecere Projects",  // .epj
    "PostScript",  // .eps
    "PostScript",  // .epsi
    "EQ",  // .eq
    "HTML+ERB",  // .erb
    "HTML+ERB",  // .erb.deface
    "Erlang",  // .erl
    "Erlang", "JavaScript",  // .es
    "JavaScript",  // .es6
    "Erlang",  // .escript
    "EdgeQL",  // .esdl
    "Elixir", "Euphoria",  // .ex
    "Elixir",  // .exs
    "Ruby",  // .eye
    "Filebench WML", "Forth", "Fortran",  // .f
    "Fortran Free Form",  // .f03
    "Fortran Free Form",  // .f08
    "Fortran",  // .f77
    "Fortran Free Form",  // .f90
    "Fortran Free Form",  // .f95
    "Factor",  // .factor
    "Fantom",  // .fan
    "Fancy",  // .fancypack
    "FlatBuffers",  // .fbs
    "Lua", "PHP", "Perl", "Python", "Ruby", "Shell",  // .fcgi
    "OpenType Feature File",  // .fea
    "Gherkin",  // .feature
    "XML",  // .filters
    "FIRRTL",  // .fir
    "fish",  // .fish
    "JFlex",  // .flex
    "FIGlet Font",  // .flf
    "Flix",  // .flix
    "FLUX",  // .flux
    "PLSQL",  // .fnc
    "Fennel",  // .fnl
    "Formatted", "Forth", "Fortran",  // .for
    "Forth",  // .forth
    "GLSL",  // .fp
    "FPP", "Fortran",  // .fpp
    "FPP",  // .fppi
    "Forth", "Frege", "Text",  // .fr
    "GLSL", "JavaScript",  // .frag
    "GLSL",  // .frg
    "INI", "VBA", "Visual Basic 6.0",  // .frm
    "Forth",  // .frt
    "F#", "Filterscript", "Forth", "GLSL",  // .fs
    "GLSL",  // .fsh
    "GLSL",  // .fshader
    "F#",  // .fsi
    "XML",  // .fsproj
    "F*",  // .fst
    "F*",  // .fsti
    "F#",  // .fsx
    "Forth",  // .fth
    "Fluent", "FreeMarker",  // .ftl
    "FreeMarker",  // .ftlh
    "Standard ML",  // .fun
    "Futhark",  // .fut
    "FLUX", "HLSL",  // .fx
    "HLSL",  // .fxh
    "XML",  // .fxml
    "Fancy",  // .fy
    "G-code", "GAP",  // .g
    "ANTLR",  // .g4
    "GAML",  // .gaml
    "GAP",  // .gap
    "Awk",  // .gawk
    "Gerber Image",  // .gbl
    "Gerber Image",  // .gbo
    "Gerber Image",  // .gbp
    "Gerber Image",  // .gbr
    "Gerber Image",  // .gbs
    "G-code",  // .gco
    "G-code",  // .gcode
    "GAP", "GDScript",  // .gd
    "GDB",  // .gdb
    "GDB",  // .gdbinit
    "Godot Resource",  // .gdnlib
    "Godot Resource",  // .gdns
    "GDShader",  // .gdshader
    "GDShader",  // .gdshaderinc
    "GEDCOM",  // .ged
    "Ruby",  // .gemspec
    "GLSL",  // .geo
    "JSON",  // .geojson
    "GLSL",  // .geom
    "Grammatical Framework",  // .gf
    "GAP",  // .gi
    "Git Config",  // .gitconfig
    "Ignore List",  // .gitignore
    "Glimmer JS",  // .gjs
    "Gerber Image",  // .gko
    "XML",  // .glade
    "Gleam",  // .gleam
    "Glyph",  // .glf
    "GLSL",  // .glsl
    "GLSL",  // .glslf
    "GLSL",  // .glslv
    "JSON",  // .gltf
    "OpenStep Property List",  // .glyphs
    "Gemini",  // .gmi
    "Game Maker Language", "Gerber Image", "Graph Modeling Language", "XML",  // .gml
    "GAMS",  // .gms
    "XML",  // .gmx
    "GN",  // .gn
    "GN",  // .gni
    "Gno",  // .gno
    "Gnuplot",  // .gnu
    "Gnuplot",  // .gnuplot
    "Go",  // .go
    "Ruby",  // .god
    "Go Template",  // .gohtml
    "Golo",  // .golo
    "Go Template",  // .gotmpl
    "Gnuplot",  // .gp
    "Gerber Image",  // .gpb
    "Gerber Image",  // .gpt
    "XML",  // .gpx
    "GraphQL",  // .gql
    "Grace",  // .grace
    "Gradle",  // .gradle
    "Gradle Kotlin DSL",  // .gradle.kts
    "GraphQL",  // .graphql
    "GraphQL",  // .graphqls
    "Groovy",  // .groovy
    "Groovy",  // .grt
    "XML",  // .grxml
    "GLSL", "Genie", "Gosu", "JavaScript",  // .gs
    "GSC",  // .gsc
    "GSC",  // .gsh
    "GLSL",  // .gshader
    "Groovy Server Pages",  // .gsp
    "Gosu", "XML",  // .gst
    "Gosu",  // .gsx
    "GtkRC",  // .gtkrc
    "Gerber Image",  // .gtl
    "Gerber Image",  // .gto
    "Gerber Image",  // .gtp
    "Groovy",  // .gtpl
    "Gerber Image", "Glimmer TS",  // .gts
    "Graphviz (DOT)",  // .gv
    "Groovy",  // .gvy
    "Python",  // .gyp
    "Python",  // .gypi
    "C", "C++", "Objective-C",  // .h
    "C++",  // .h++
    "C",  // .h.in
    "Hare",  // .ha
    "Hack",  // .hack
    "Haml",  // .haml
    "Haml",  // .haml.deface
    "Handlebars",  // .handlebars
    "JSON",  // .har
    "ATS",  // .hats
    "Harbour",  // .hb
    "Handlebars",  // .hbs
    "HolyC",  // .hc
    "HCL",  // .hcl
    "HTML+EEX",  // .heex
    "ImHex Pattern Language",  // .hexpat
    "C++", "Hack",  // .hh
    "Hack",  // .hhi
    "Clojure",  // .hic
    "HIP",  // .hip
    "Lean",  // .hlean
    "HLSL",  // .hlsl
    "HLSL",  // .hlsli
    "HOCON",  // .hocon
    "hoon",  // .hoon
    "C++",  // .hpp
    "SQF",  // .hqf
    "HiveQL",  // .hql
    "Erlang",  // .hrl
    "Haskell",  // .hs
    "Haskell",  // .hs-boot
    "Haskell",  // .hsc
    "HTML",  // .hta
    "HTML",  // .htm
    "Ecmarkup", "HTML",  // .html
    "HTML+EEX",  // .html.eex
    "HTML",  // .html.hl
    "Go Template",  // .html.tmpl
    "HTTP",  // .http
    "JSON with Comments",  // .hujson
    "Hurl",  // .hurl
    "Haxe",  // .hx
    "HXML",  // .hxml
    "Haxe",  // .hxsl
    "C++",  // .hxx
    "Hy",  // .hy
    "XML",  // .hzp
    "Assembly", "Motorola 68K Assembly", "SWIG",  // .i
    "Modula-3",  // .i3
    "Inform 7",  // .i7x
    "iCalendar",  // .ical
    "JSON", "Slice",  // .ice
    "CoffeeScript",  // .iced
    "Clean",  // .icl
    "XML",  // .icls
    "iCalendar",  // .ics
    "C",  // .idc
    "Idris",  // .idr
    "Modula-3",  // .ig
    "Stata",  // .ihlp
    "ImageJ Macro",  // .ijm
    "J",  // .ijs
    "Ioke",  // .ik
    "IL Assembly",  // .il
    "LilyPond",  // .ily
    "Imba",  // .imba
    "XML",  // .iml
    "Assembly", "BitBake", "C++", "HTML", "Motorola 68K Assembly", "NASL", "PHP", "POV-Ray SDL", "Pascal", "Pawn", "SQL", "SourcePawn",  // .inc
    "INI",  // .ini
    "Ink",  // .ink
    "C++",  // .inl
    "C++",  // .ino
    "TeX",  // .ins
    "Dylan",  // .intr
    "Io",  // .io
    "Jolie",  // .iol
    "IGOR Pro",  // .ipf
    "C++",  // .ipp
    "Jupyter Notebook",  // .ipynb
    "IRC log",  // .irclog
    "Inno Setup",  // .isl
    "ISPC",  // .ispc
    "Inno Setup",  // .iss
    "PlantUML",  // .iuml
    "XML",  // .ivy
    "C++",  // .ixx
    "JASS", "Jasmin", "Objective-J",  // .j
    "Jinja",  // .j2
    "Jac",  // .jac
    "Pug",  // .jade
    "Jai",  // .jai
    "JavaScript",  // .jake
    "Janet",  // .janet
    "Java",  // .jav
    "Java",  // .java
    "JavaScript",  // .javascript
    "Ruby",  // .jbuilder
    "JCL",  // .jcl
    "XML",  // .jelly
    "JFlex",  // .jflex
    "Jinja",  // .jinja
    "Jinja",  // .jinja2
    "Jison",  // .jison
    "Jison Lex",  // .jisonlex
    "Julia",  // .jl
    "JSONiq", "jq",  // .jq
    "JavaScript",  // .js
    "JavaScript+ERB",  // .js.erb
    "JavaScript",  // .jsb
    "JavaScript",  // .jscad
    "JavaScript",  // .jsfl
    "Java",  // .jsh
    "JavaScript",  // .jslib
    "JavaScript",  // .jsm
    "JSON", "OASv2-json", "OASv3-json",  // .json
    "JSON",  // .json-tmlanguage
    "JSON",  // .json.example
    "JSON5",  // .json5
    "JSON with Comments",  // .jsonc
    "JSON",  // .jsonl
    "JSONLD",  // .jsonld
    "Jsonnet",  // .jsonnet
    "Java Server Pages",  // .jsp
    "JavaScript",  // .jspre
    "XML",  // .jsproj
    "JavaScript",  // .jss
    "EJS",  // .jst
    "JavaScript",  // .jsx
    "Java Template Engine",  // .jte
    "Just",  // .just
    "KCL", "KFramework",  // .k
    "KakouneScript",  // .kak
    "KDL",  // .kdl
    "KiCad Layout",  // .kicad_mod
    "KiCad Layout",  // .kicad_pcb
    "KiCad Schematic",  // .kicad_sch
    "KiCad Schematic",  // .kicad_sym
    "KiCad Layout",  // .kicad_wks
    "Genshi",  // .kid
    "Kit",  // .kit
    "Koka",  // .kk
    "XML",  // .kml
    "Scala",  // .kojo
    "Kusto",  // .kql
    "KRL",  // .krl
    "KerboScript", "Kickstart",  // .ks
    "Shell",  // .ksh
    "Kaitai Struct",  // .ksy
    "Kotlin",  // .kt
    "Kotlin",  // .ktm
    "Kotlin",  // .kts
    "kvlang",  // .kv
    "Common Lisp", "Lex", "PicoLisp", "Roff",  // .l
    "Literate Agda",  // .lagda
    "Langium",  // .langium
    "Lark",  // .lark
    "Lasso",  // .las
    "Lasso",  // .lasso
    "Lasso",  // .lasso8
    "Lasso",  // .lasso9
    "Latte",  // .latte
    "XML",  // .launch
    "TeX",  // .lbx
    "Linker Script",  // .ld
    "Linker Script",  // .lds
    "Lean", "Lean 4",  // .lean
    "HTML+EEX",  // .leex
    "INI",  // .lektorproject
    "Leo",  // .leo
    "Less",  // .less
    "Lex",  // .lex
    "LFE",  // .lfe
    "Logtalk",  // .lgt
    "Literate Haskell",  // .lhs
    "Jsonnet",  // .libsonnet
    "Dylan",  // .lid
    "Idris",  // .lidr
    "LigoLANG",  // .ligo
    "C#",  // .linq
    "Liquidsoap",  // .liq
    "Liquid",  // .liquid
    "Common Lisp", "NewLisp",  // .lisp
    "Literate CoffeeScript",  // .litcoffee
    "LiveCode Script",  // .livecodescript
    "Markdown",  // .livemd
    "LookML",  // .lkml
    "LLVM",  // .ll
    "Python",  // .lmi
    "Lobster",  // .lobster
    "Logtalk",  // .logtalk
    "LOLCODE",  // .lol
    "LookML",  // .lookml
    "Answer Set Programming", "Lambdapi", "Linear Programming",  // .lp
    "Pascal",  // .lpr
    "LiveScript", "LoomScript",  // .ls
    "LSL",  // .lsl
    "LSL",  // .lslp
    "Common Lisp", "NewLisp",  // .lsp
    "TeX",  // .ltx
    "Lua",  // .lua
    "Luau",  // .luau
    "LabVIEW",  // .lvclass
    "LabVIEW",  // .lvlib
    "LabVIEW",  // .lvproj
    "LilyPond",  // .ly
    "Limbo", "M", "MATLAB", "MUF", "Mercury", "Objective-C", "Wolfram Language",  // .m
    "Macaulay2",  // .m2
    "Modula-3",  // .m3
    "M3U",  // .m3u
    "M3U",  // .m3u8
    "M4", "M4Sugar",  // .m4
    "Wolfram Language",  // .ma
    "Makefile",  // .mak
    "Makefile",  // .make
    "Makefile",  // .makefile
    "Mako",  // .mako
    "Roff", "Roff Manpage",  // .man
    "Mako",  // .mao
    "Markdown",  // .markdown
    "Marko",  // .marko
    "Mask", "Unity3D Asset",  // .mask
    "Unity3D Asset",  // .mat
    "Stata",  // .mata
    "Stata",  // .matah
    "Wolfram Language",  // .mathematica
    "MATLAB",  // .matlab
    "Awk",  // .mawk
    "Max",  // .maxhelp
    "Max",  // .maxpat
    "Max",  // .maxproj
    "E-mail",  // .mbox
    "MoonBit",  // .mbt
    "M4", "Monkey C", "Win32 Message File",  // .mc
    "mcfunction",  // .mcfunction
    "B (Formal Method)",  // .mch
    "JSON",  // .mcmeta
    "MAXScript",  // .mcr
    "GCC Machine Description", "Markdown",  // .md
    "Checksums",  // .md2
    "Checksums",  // .md4
    "Checksums",  // .md5
    "Roff", "Roff Manpage",  // .mdoc
    "Markdown",  // .mdown
    "XML",  // .mdpolicy
    "Markdown",  // .mdwn
    "MDX",  // .mdx
    "Roff",  // .me
    "Wikitext",  // .mediawiki
    "Mermaid",  // .mermaid
    "Unity3D Asset",  // .meta
    "XML",  // .meta4
    "Metal",  // .metal
    "MeTTa",  // .metta
    "Modula-3",  // .mg
    "MiniD",  // .minid
    "Mint",  // .mint
    "YAML",  // .mir
    "Mirah",  // .mirah
    "XML",  // .mjml
    "JavaScript",  // .mjs
    "Makefile",  // .mk
    "Markdown",  // .mkd
    "Markdown",  // .mkdn
    "Markdown",  // .mkdown
    "Makefile",  // .mkfile
    "TeX",  // .mkii
    "TeX",  // .mkiv
    "TeX",  // .mkvi
    "OCaml", "Standard ML",  // .ml
    "OCaml",  // .ml4
    "OCaml",  // .mli
    "CameLIGO",  // .mligo
    "MLIR",  // .mlir
    "OCaml",  // .mll
    "OCaml",  // .mly
    "Objective-C++", "XML",  // .mm
    "Mermaid",  // .mmd
    "Module Management System",  // .mmk
    "Module Management System",  // .mms
    "Modelica", "Motoko",  // .mo
    "AMPL", "Linux Kernel Module", "Modula-2", "NMODL", "XML",  // .mod
    "Mojo", "XML",  // .mojo
    "Monkey",  // .monkey
    "Monkey",  // .monkey2
    "Mercury", "Moocode",  // .moo
    "MoonScript",  // .moon
    "INI",  // .mount
    "Move",  // .move
    "JetBrains MPS",  // .mpl
    "JetBrains MPS", "Mathematical Programming System",  // .mps
    "MQL4",  // .mq4
    "MQL5",  // .mq5
    "MQL4", "MQL5",  // .mqh
    "mIRC Script",  // .mrc
    "MAXScript", "MiniScript", "Roff", "Unix Assembly",  // .ms
    "JetBrains MPS",  // .msd
    "OMNeT++ MSG", "ROS Interface",  // .msg
    "Ruby",  // .mspec
    "CartoCSS",  // .mss
    "Wolfram Language",  // .mt
    "Wavefront Material",  // .mtl
    "MTML",  // .mtml
    "TypeScript",  // .mts
    "mupad",  // .mu
    "ZIL",  // .mud
    "MUF",  // .muf
    "M",  // .mumps
    "Muse",  // .muse
    "Mustache",  // .mustache
    "XML",  // .mxml
    "Max",  // .mxt
    "SQL",  // .mysql
    "Myghty",  // .myt
    "MiniZinc",  // .mzn
    "Nemerle", "Roff",  // .n
    "nanorc",  // .nanorc
    "Assembly", "Nasal",  // .nas
    "NASL",  // .nasl
    "Assembly",  // .nasm
    "XML",  // .natvis
    "Awk",  // .nawk
    "Text", "Wolfram Language",  // .nb
    "Wolfram Language",  // .nbp
    "nesC",  // .nc
    "Gerber Image", "NCL", "Nickel", "Text", "XML",  // .ncl
    "XML",  // .ndproj
    "Nearley",  // .ne
    "Nearley",  // .nearley
    "OMNeT++ NED",  // .ned
    "NEON",  // .neon
    "INI",  // .network
    "Nextflow",  // .nf
    "Nginx",  // .nginx
    "Nginx",  // .nginxconf
    "Inform 7",  // .ni
    "Nim",  // .nim
    "Nim",  // .nim.cfg
    "Nim",  // .nimble
    "Nim",  // .nimrod
    "Nim",  // .nims
    "Ninja",  // .ninja
    "Nit",  // .nit
    "Nix",  // .nix
    "Nunjucks",  // .njk
    "JavaScript",  // .njs
    "NL", "NewLisp",  // .nl
    "NetLogo",  // .nlogo
    "Text",  // .no
    "HCL",  // .nomad
    "XML",  // .nproj
    "Raku",  // .nqp
    "Noir", "Roff",  // .nr
    "Lua",  // .nse
    "NSIS",  // .nsh
    "NSIS",  // .nsi
    "NWScript",  // .nss
    "Nu", "Nushell",  // .nu
    "NumPy",  // .numpy
    "NumPy",  // .numpyw
    "NumPy",  // .numsc
    "XML",  // .nuspec
    "Squirrel",  // .nut
    "Common Lisp",  // .ny
    "Oberon",  // .ob2
    "Wavefront Object",  // .obj
    "ObjDump",  // .objdump
    "XML",  // .odd
    "Object Data Instance Notation", "Odin",  // .odin
    "Jolie",  // .ol
    "Omgrofl",  // .omgrofl
    "ooc",  // .ooc
    "Opa",  // .opa
    "Opal",  // .opal
    "OpenCL",  // .opencl
    "OverPy",  // .opy
    "Csound",  // .orc
    "Org",  // .org
    "1C Enterprise",  // .os
    "XML",  // .osm
    "Altium Designer",  // .outjob
    "OverpassQL",  // .overpassql
    "Web Ontology Language",  // .owl
    "Ox",  // .ox
    "Ox",  // .oxh
    "Ox",  // .oxo
    "Oxygene",  // .oxygene
    "Oz",  // .oz
    "Gnuplot", "OpenEdge ABL",  // .p
    "P4",  // .p4
    "Raku",  // .p6
    "Raku",  // .p6l
    "Raku",  // .p6m
    "Lua",  // .p8
    "JavaScript",  // .pac
    "Shell",  // .pacscript
    "Pact",  // .pact
    "Pan",  // .pan
    "Parrot",  // .parrot
    "Pascal",  // .pas
    "Pascal",  // .pascal
    "Parrot Assembly",  // .pasm
    "Max",  // .pat
    "Diff",  // .patch
    "PureBasic",  // .pb
    "PureBasic",  // .pbi
    "PowerBuilder", "Protocol Buffer Text Format",  // .pbt
    "Protocol Buffer Text Format",  // .pbtxt
    "Pro*C", "pkg-config",  // .pc
    "pkg-config",  // .pc.in
    "Altium Designer",  // .pcbdoc
    "PLSQL",  // .pck
    "PostCSS",  // .pcss
    "Pure Data",  // .pd
    "Lua",  // .pd_lua
    "PDDL",  // .pddl
    "Processing",  // .pde
    "PEG.js",  // .peggy
    "PEG.js",  // .pegjs
    "Pep8",  // .pep
    "Genero per",  // .per
    "Perl",  // .perl
    "PostScript",  // .pfa
    "PLpgSQL",  // .pgsql
    "Perl",  // .ph
    "Hack", "PHP",  // .php
    "PHP",  // .php3
    "PHP",  // .php4
    "PHP",  // .php5
    "PHP",  // .phps
    "PHP",  // .phpt
    "HTML+PHP",  // .phtml
    "Pic",  // .pic
    "PigLatin",  // .pig
    "Pike",  // .pike
    "Parrot Internal Representation",  // .pir
    "PLSQL",  // .pkb
    "XML",  // .pkgproj
    "Pickle", "Pkl",  // .pkl
    "PLSQL",  // .pks
    "Perl", "Prolog", "Raku",  // .pl
    "Raku",  // .pl6
    "PlantUML",  // .plantuml
    "PLSQL",  // .plb
    "OpenStep Property List", "XML Property List",  // .plist
    "Gnuplot",  // .plot
    "PLSQL",  // .pls
    "PLSQL",  // .plsql
    "Gnuplot", "Prolog",  // .plt
    "Ruby", "XML",  // .pluginspec
    "Perl",  // .plx
    "Perl", "Raku", "X PixMap",  // .pm
    "Raku",  // .pm6
    "Promela",  // .pml
    "Pike",  // .pmod
    "Gettext Catalog",  // .po
    "Pod", "Pod 6",  // .pod
    "Pod 6",  // .pod6
    "Common Lisp",  // .podsl
    "Ruby",  // .podspec
    "PogoScript",  // .pogo
    "Polar",  // .polar
    "Pony",  // .pony
    "Portugol",  // .por
    "PostCSS",  // .postcss
    "Gettext Catalog",  // .pot
    "POV-Ray SDL",  // .pov
    "Pascal", "Puppet",  // .pp
    "REXX",  // .pprx
    "Power Query",  // .pq
    "Praat",  // .praat
    "Ruby",  // .prawn
    "PLSQL", "SQL",  // .prc
    "Unity3D Asset",  // .prefab
    "INI",  // .prefs
    "xBase",  // .prg
    "QMake",  // .pri
    "Prisma",  // .prisma
    "Altium Designer",  // .prjpcb
    "IDL", "INI", "Proguard", "Prolog", "QMake",  // .pro
    "XML",  // .proj
    "Prolog",  // .prolog
    "INI", "Java Properties",  // .properties
    "XML",  // .props
    "Protocol Buffer",  // .proto
    "xBase",  // .prw
    "PostScript",  // .ps
    "PowerShell",  // .ps1
    "XML",  // .ps1xml
    "Papyrus",  // .psc
    "XML",  // .psc1
    "PowerShell",  // .psd1
    "Perl",  // .psgi
    "PowerShell",  // .psm1
    "XML",  // .pt
    "Public Key",  // .pub
    "XML",  // .pubxml
    "Pug",  // .pug
    "PlantUML",  // .puml
    "PureScript",  // .purs
    "Pawn",  // .pwn
    "Cython",  // .pxd
    "Cython",  // .pxi
    "Python",  // .py
    "Python",  // .py3
    "Python",  // .pyde
    "Python",  // .pyi
    "Python",  // .pyp
    "Python",  // .pyt
    "Python traceback",  // .pytb
    "Python",  // .pyw
    "Cython",  // .pyx
    "HiveQL", "q",  // .q
    "OpenQASM",  // .qasm
    "QML",  // .qbs
    "QuakeC",  // .qc
    "XML",  // .qhelp
    "CodeQL",  // .ql
    "CodeQL",  // .qll
    "RMarkdown",  // .qmd
    "QML",  // .qml
    "Quint",  // .qnt
    "Q#", "Qt Script",  // .qs
    "R", "Rebol", "Rez",  // .r
    "Rebol",  // .r2
    "Rebol",  // .r3
    "Ruby",  // .rabl
    "Ruby",  // .rake
    "Raku",  // .raku
    "Raku",  // .rakumod
    "RAML",  // .raml
    "RAScript",  // .rascript
    "Raw token data",  // .raw
    "HTML+Razor",  // .razor
    "Ruby",  // .rb
    "REALbasic",  // .rbbas
    "REALbasic",  // .rbfrm
    "Ruby",  // .rbi
    "REALbasic",  // .rbmnu
    "REALbasic",  // .rbres
    "RBS",  // .rbs
    "REALbasic",  // .rbtbar
    "Ruby",  // .rbuild
    "REALbasic",  // .rbuistate
    "Ruby",  // .rbw
    "Ruby",  // .rbx
    "XML",  // .rbxmx
    "Lua",  // .rbxs
    "GLSL",  // .rchit
    "R",  // .rd
    "XML",  // .rdf
    "RDoc",  // .rdoc
    "C++", "Reason",  // .re
    "Rebol",  // .reb
    "Rebol",  // .rebol
    "Red",  // .red
    "Red", "Redscript",  // .reds
    "YAML",  // .reek
    "Windows Registry Entries",  // .reg
    "Regular Expression",  // .regex
    "Regular Expression",  // .regexp
    "Open Policy Agent",  // .rego
    "Reason",  // .rei
    "ReasonLIGO",  // .religo
    "ReScript", "XML",  // .res
    "ReScript",  // .resi
    "RobotFramework",  // .resource
    "reStructuredText",  // .rest
    "reStructuredText",  // .rest.txt
    "XML",  // .resx
    "REXX",  // .rex
    "REXX",  // .rexx
    "Rouge",  // .rg
    "Rhai",  // .rhai
    "R",  // .rhistory
    "HTML+ERB",  // .rhtml
    "Ring",  // .ring
    "Riot",  // .riot
    "Racket",  // .rkt
    "Racket",  // .rktd
    "Racket",  // .rktl
    "Ragel",  // .rl
    "RMarkdown",  // .rmd
    "GLSL",  // .rmiss
    "RUNOFF",  // .rnh
    "RUNOFF", "Roff",  // .rno
    "Sweave",  // .rnw
    "RobotFramework",  // .robot
    "Roc",  // .roc
    "Lua",  // .rockspec
    "Roff",  // .roff
    "RON",  // .ron
    "Markdown",  // .ronn
    "RPGLE",  // .rpgle
    "Python", "Ren'Py",  // .rpy
    "SPARQL",  // .rq
    "RenderScript", "Rust", "XML",  // .rs
    "Rust",  // .rs.in
    "Rascal", "RouterOS Script",  // .rsc
    "RenderScript",  // .rsh
    "XML",  // .rss
    "reStructuredText",  // .rst
    "reStructuredText",  // .rst.txt
    "R",  // .rsx
    "Rich Text Format",  // .rtf
    "Ruby",  // .ru
    "Ruby",  // .ruby
    "YAML",  // .rviz
    "Assembly", "Motorola 68K Assembly", "Unix Assembly",  // .s
    "Sage",  // .sage
    "Sage",  // .sagews
    "Sail",  // .sail
    "JSON",  // .sarif
    "SAS",  // .sas
    "Sass",  // .sass
    "ATS",  // .sats
    "Shell",  // .sbatch
    "Scala",  // .sbt
    "Scala", "SuperCollider",  // .sc
    "OpenSCAD",  // .scad
    "Scala",  // .scala
    "Scaml",  // .scaml
    "Markdown", "SuperCollider",  // .scd
    "Scilab",  // .sce
    "Scenic",  // .scenic
    "Eagle", "KiCad Schematic", "Scheme", "XML",  // .sch
    "Altium Designer",  // .schdoc
    "Scilab",  // .sci
    "Scheme", "Tree-sitter Query",  // .scm
    "Csound Score",  // .sco
    "AppleScript",  // .scpt
    "Racket",  // .scrbl
    "SCSS",  // .scss
    "XML",  // .scxml
    "Vespa Schema Definition",  // .sd
    "Tcl",  // .sdc
    "sed",  // .sed
    "Self",  // .self
    "INI",  // .service
    "Common Lisp",  // .sexp
    "Spline Font Database",  // .sfd
    "XML",  // .sfproj
    "Simple File Verification",  // .sfv
    "Shell",  // .sh
    "ShellSession",  // .sh-session
    "Shell",  // .sh.in
    "Checksums",  // .sha1
    "Checksums",  // .sha2
    "Checksums",  // .sha224
    "Checksums",  // .sha256
    "Checksums",  // .sha256sum
    "Checksums",  // .sha3
    "Checksums",  // .sha384
    "Checksums",  // .sha512
    "GLSL", "ShaderLab",  // .shader
    "Shen",  // .shen
    "XML",  // .shproj
    "Sieve",  // .sieve
    "Standard ML",  // .sig
    "Quartus Simulation IP", "SIP",  // .sip
    "Objective-J",  // .sj
    "JavaScript",  // .sjs
    "Slash",  // .sl
    "Slang",  // .slang
    "Scheme",  // .sld
    "Slim",  // .slim
    "Slint",  // .slint
    "Microsoft Visual Studio Solution",  // .sln
    "JSON",  // .slnlaunch
    "XML",  // .slnx
    "Salt", "Scheme",  // .sls
    "Shell",  // .slurm
    "Pawn",  // .sma
    "Smali",  // .smali
    "Smithy",  // .smithy
    "Snakemake",  // .smk
    "Standard ML",  // .sml
    "SMT",  // .smt
    "SMT",  // .smt2
    "Snakemake",  // .snakefile
    "Jest Snapshot",  // .snap
    "Vim Snippet",  // .snip
    "Vim Snippet",  // .snippet
    "Vim Snippet",  // .snippets
    "INI",  // .socket
    "Gerber Image", "Solidity",  // .sol
    "Closure Templates",  // .soy
    "SourcePawn",  // .sp
    "SPARQL",  // .sparql
    "PLSQL",  // .spc
    "Python", "RPM Spec", "Ruby",  // .spec
    "Propeller Spin",  // .spin
    "Scheme",  // .sps
    "SQF",  // .sqf
    "PLSQL", "PLpgSQL", "SQL", "SQLPL", "TSQL",  // .sql
    "RPGLE",  // .sqlrpgle
    "PowerBuilder",  // .sra
    "XML",  // .srdf
    "SRecode Template", "SubRip Text",  // .srt
    "PowerBuilder",  // .sru
    "ROS Interface",  // .srv
    "PowerBuilder",  // .srw
    "Scheme",  // .ss
    "JavaScript",  // .ssjs
    "SugarSS",  // .sss
    "Smalltalk", "StringTemplate",  // .st
    "Stan",  // .stan
    "STAR", "Starlark",  // .star
    "Stata",  // .sthlp
    "STL",  // .stl
    "STON",  // .ston
    "Gherkin",  // .story
    "XML",  // .storyboard
    "XML Property List",  // .sttheme
    "TeX",  // .sty
    "Stylus",  // .styl
    "JSON with Comments",  // .sublime-build
    "JSON with Comments",  // .sublime-color-scheme
    "JSON with Comments",  // .sublime-commands
    "JSON with Comments",  // .sublime-completions
    "JSON with Comments",  // .sublime-keymap
    "JSON with Comments",  // .sublime-macro
    "JSON with Comments",  // .sublime-menu
    "JSON with Comments",  // .sublime-mousemap
    "JSON with Comments",  // .sublime-project
    "JSON with Comments",  // .sublime-settings
    "XML",  // .sublime-snippet
    "YAML",  // .sublime-syntax
    "JSON with Comments",  // .sublime-theme
    "JSON with Comments",  // .sublime-workspace
    "JSON with Comments",  // .sublime_metrics
    "JSON with Comments",  // .sublime_session
    "SurrealQL",  // .surql
    "SystemVerilog",  // .sv
    "Svelte",  // .svelte
    "SVG",  // .svg
    "SystemVerilog",  // .svh
    "Survex data", "mdsvex",  // .svx
    "Sway", "XML",  // .sw
    "SWIG",  // .swg
    "Swift",  // .swift
    "SWIG",  // .swig
    "YAML",  // .syntax
    "Perl", "Raku", "Terra", "Turing",  // .t
    "SQL",  // .tab
    "Python",  // .tac
    "JSON", "Tact",  // .tact
    "Java Server Pages",  // .tag
    "Talon",  // .talon
    "Tape",  // .tape
    "INI",  // .target
    "XML",  // .targets
    "C++",  // .tcc
    "Tcl",  // .tcl
    "Tcl",  // .tcl.in
    "Tcsh",  // .tcsh
    "SELinux Policy",  // .te
    "Tea",  // .tea
    "templ",  // .templ
    "GLSL",  // .tesc
    "GLSL",  // .tese
    "TeX",  // .tex
    "Texinfo",  // .texi
    "Texinfo",  // .texinfo
    "TextGrid",  // .textgrid
    "Textile",  // .textile
    "Protocol Buffer Text Format",  // .textproto
    "HCL",  // .tf
    "JSON",  // .tfstate
    "JSON",  // .tfstate.backup
    "Terraform Template",  // .tftpl
    "HCL",  // .tfvars
    "Ruby",  // .thor
    "Thrift",  // .thrift
    "Isabelle",  // .thy
    "INI",  // .timer
    "Teal", "Type Language",  // .tl
    "TLA",  // .tla
    "TL-Verilog",  // .tlv
    "Tcl",  // .tm
    "Roff",  // .tmac
    "XML Property List",  // .tmcommand
    "TMDL",  // .tmdl
    "XML",  // .tml
    "XML Property List",  // .tmlanguage
    "Go Template",  // .tmpl
    "XML Property List",  // .tmpreferences
    "XML Property List",  // .tmsnippet
    "XML Property List",  // .tmtheme
    "Shell",  // .tmux
    "TeX", "World of Warcraft Addon Data",  // .toc
    "HCL",  // .tofu
    "Toit",  // .toit
    "Tolk",  // .tolk
    "TOML",  // .toml
    "TOML",  // .toml.example
    "Shell",  // .tool
    "JSON",  // .topojson
    "PLSQL",  // .tpb
    "Go Template", "Smarty",  // .tpl
    "C++",  // .tpp
    "PLSQL",  // .tps
    "Godot Resource",  // .tres
    "PLSQL",  // .trg
    "Apex", "Shell",  // .trigger
    "TypeScript", "XML",  // .ts
    "Godot Resource",  // .tscn
    "JSON with Comments",  // .tsconfig.json
    "TSPLIB data", "TypeSpec",  // .tsp
    "GAP", "Scilab",  // .tst
    "TSV",  // .tsv
    "TSX", "XML",  // .tsx
    "Turtle",  // .ttl
    "Turing",  // .tu
    "Twig",  // .twig
    "Texinfo",  // .txi
    "TXL",  // .txl
    "Adblock Filter List", "Text", "Vim Help File",  // .txt
    "Protocol Buffer Text Format",  // .txtpb
    "C++",  // .txx
    "Typst", "XML",  // .typ
    "UnrealScript", "ucode",  // .uc
    "SQL",  // .udf
    "Csound",  // .udo
    "XML",  // .ui
    "Unity3D Asset",  // .unity
    "Uno",  // .uno
    "Unified Parallel C",  // .upc
    "Untyped Plutus Core",  // .uplc
    "UrWeb",  // .ur
    "XML",  // .urdf
    "INI",  // .url
    "UrWeb",  // .urs
    "XML",  // .ux
    "Rocq Prover", "V", "Verilog",  // .v
    "Vala",  // .vala
    "Vala",  // .vapi
    "Gosu",  // .vark
    "Visual Basic .NET",  // .vb
    "VBA", "Vim script",  // .vba
    "Visual Basic .NET",  // .vbhtml
    "XML",  // .vbproj
    "VBScript",  // .vbs
    "TSV", "vCard",  // .vcf
    "VCL",  // .vcl
    "XML",  // .vcxproj
    "Valve Data Format",  // .vdf
    "Verilog",  // .veo
    "Verse",  // .verse
    "GLSL",  // .vert
    "SystemVerilog",  // .vh
    "VHDL",  // .vhd
    "VHDL",  // .vhdl
    "VHDL",  // .vhf
    "VHDL",  // .vhi
    "VHDL",  // .vho
    "ApacheConf", "Nginx",  // .vhost
    "VHDL",  // .vhs
    "VHDL",  // .vht
    "VHDL",  // .vhw
    "Vim script",  // .vim
    "Vim script",  // .vimrc
    "SQL",  // .viw
    "Vim script",  // .vmb
    "Valve Data Format",  // .vmf
    "Volt",  // .volt
    "GLSL",  // .vrx
    "GLSL",  // .vs
    "GLSL",  // .vsh
    "GLSL",  // .vshader
    "XML",  // .vsixmanifest
    "XML",  // .vssettings
    "XML",  // .vstemplate
    "Velocity Template Language",  // .vtl
    "Vento",  // .vto
    "WebVTT",  // .vtt
    "Vue",  // .vue
    "PLSQL",  // .vw
    "XML",  // .vxml
    "Vyper",  // .vy
    "CWeb", "OpenEdge ABL",  // .w
    "WebAssembly",  // .wast
    "WebAssembly",  // .wat
    "Ruby",  // .watchr
    "WDL",  // .wdl
    "JSON",  // .webapp
    "WebIDL",  // .webidl
    "JSON",  // .webmanifest
    "IRC log",  // .weechatlog
    "WGSL",  // .wgsl
    "Whiley",  // .whiley
    "Wikitext",  // .wiki
    "Wikitext",  // .wikitext
    "wisp",  // .wisp
    "WebAssembly Interface Type",  // .wit
    "XML",  // .wixproj
    "Wolfram Language",  // .wl
    "Wollok",  // .wlk
    "Wolfram Language",  // .wls
    "Wolfram Language",  // .wlt
    "Lua",  // .wlua
    "Markdown",  // .workbook
    "HCL", "XML",  // .workflow
    "Wren",  // .wren
    "Witcher Script",  // .ws
    "XML",  // .wsdl
    "XML",  // .wsf
    "Python",  // .wsgi
    "XML",  // .wxi
    "XML",  // .wxl
    "XML",  // .wxs
    "DirectX 3D File", "Linker Script", "Logos", "RPC",  // .x
    "X10",  // .x10
    "XML",  // .x3d
    "Motorola 68K Assembly",  // .x68
    "XML",  // .xacro
    "XML",  // .xaml
    "X BitMap",  // .xbm
    "XC",  // .xc
    "Tcl",  // .xdc
    "HTML",  // .xht
    "HTML",  // .xhtml
    "Logos",  // .xi
    "XML",  // .xib
    "XML",  // .xlf
    "XML",  // .xliff
    "Logos",  // .xm
    "XML",  // .xmi
    "XML",  // .xml
    "XML",  // .xml.dist
    "XML",  // .xmp
    "Xojo",  // .xojo_code
    "Xojo",  // .xojo_menu
    "Xojo",  // .xojo_report
    "Xojo",  // .xojo_script
    "Xojo",  // .xojo_toolbar
    "Xojo",  // .xojo_window
    "XProc",  // .xpl
    "X PixMap",  // .xpm
    "XProc",  // .xproc
    "XML",  // .xproj
    "Python",  // .xpy
    "XQuery",  // .xq
    "XQuery",  // .xql
    "XQuery",  // .xqm
    "XQuery",  // .xquery
    "XQuery",  // .xqy
    "Erlang",  // .xrl
    "XS",  // .xs
    "XML",  // .xsd
    "Xonsh",  // .xsh
    "JavaScript",  // .xsjs
    "JavaScript",  // .xsjslib
    "XSLT",  // .xsl
    "XSLT",  // .xslt
    "XPages",  // .xsp-config
    "XPages",  // .xsp.metadata
    "XML",  // .xspec
    "Xtend",  // .xtend
    "XML",  // .xul
    "ZAP",  // .xzap
    "Yacc",  // .y
    "Yacc",  // .yacc
    "MiniYAML", "OASv2-yaml", "OASv3-yaml", "YAML",  // .yaml
    "YAML",  // .yaml-tmlanguage
    "YAML",  // .yaml.sed
    "YANG",  // .yang
    "Prolog",  // .yap
    "YARA",  // .yar
    "YARA",  // .yara
    "YASnippet",  // .yasnippet
    "MiniYAML", "OASv2-yaml", "OASv3-yaml", "YAML",  // .yml
    "YAML",  // .yml.mysql
    "Erlang",  // .yrl
    "Yul",  // .yul
    "JSON", "Yacc",  // .yy
    "JSON",  // .yyp
    "SMT",  // .z3
    "ZAP",  // .zap
    "XML",  // .zcml
    "SpiceDB Schema",  // .zed
    "Zeek",  // .zeek
    "Zephir",  // .zep
    "Zig",  // .zig
    "Zig",  // .zig.zon
    "ZIL",  // .zil
    "Zimpl",  // .zimpl
    "Zmodel",  // .zmodel
    "Zimpl",  // .zmpl
    "DNS Zone",  // .zone
    "Zimpl",  // .zpl
    "ZenScript",  // .zs
    "Shell",  // .zsh
    "Shell",  // .zsh-theme
};

// Keys in ascending byte order; each row is kNames[first, first + count).
constexpr KeyedRow kRows[1486] = {
    {".1", 0, 2},
    {".1in", 2, 2},
    {".1m", 4, 2},
    {".1x", 6, 2},
    {".2", 8, 2},
    {".2da", 10, 1},
    {".3", 11, 2},
    {".3in", 13, 2},
    {".3m", 15, 2},
    {".3p", 17, 2},
    {".3pm", 19, 2},
    {".3qt", 21, 2},
    {".3x", 23, 2},
    {".4", 25, 2},
    {".4dform", 27, 1},
    {".4dm", 28, 1},
    {".4dproject", 29, 1},
    {".4gl", 30, 1},
    {".4th", 31, 1},
    {".5", 32, 2},
    {".6", 34, 2},
    {".6pl", 36, 1},
    {".6pm", 37, 1},
    {".7", 38, 2},
    {".8", 40, 2},
    {".8xp", 42, 1},
    {".8xp.txt", 43, 1},
    {".9", 44, 2},
    {"._coffee", 46, 1},
    {"._js", 47, 1},
    {"._ls", 48, 1},
    {".a51", 49, 1},
    {".abap", 50, 1},
    {".abnf", 51, 1},
    {".action", 52, 1},
    {".ada", 53, 1},
    {".adb", 54, 1},
    {".adml", 55, 1},
    {".admx", 56, 1},
    {".ado", 57, 1},
    {".adoc", 58, 1},
    {".adp", 59, 1},
    {".ads", 60, 1},
    {".afm", 61, 1},
    {".agc", 62, 1},
    {".agda", 63, 1},
    {".ah1", 64, 1},
    {".ah2", 65, 1},
    {".ahk", 66, 1},
    {".ahkl", 67, 1},
    {".aidl", 68, 1},
    {".aj", 69, 1},
    {".ak", 70, 1},
    {".al", 71, 2},
    {".aleo", 73, 1},
    {".alg", 74, 1},
    {".als", 75, 1},
    {".ampl", 76, 1},
    {".angelscript", 77, 1},
    {".anim", 78, 1},
    {".ant", 79, 1},
    {".antlers.html", 80, 1},
    {".antlers.php", 81, 1},
    {".antlers.xml", 82, 1},
    {".apacheconf", 83, 1},
    {".apex", 84, 1},
    {".apib", 85, 1},
    {".apl", 86, 1},
    {".app", 87, 1},
    {".app.src", 88, 1},
    {".applescript", 89, 1},
    {".arc", 90, 1},
    {".arpa", 91, 1},
    {".arr", 92, 1},
    {".as", 93, 2},
    {".asax", 95, 1},
    {".asc", 96, 3},
    {".asciidoc", 99, 1},
    {".ascx", 100, 1},
    {".asd", 101, 1},
    {".asddls", 102, 1},
    {".ash", 103, 2},
    {".ashx", 105, 1},
    {".asl", 106, 1},
    {".asm", 107, 2},
    {".asmx", 109, 1},
    {".asn", 110, 1},
    {".asn1", 111, 1},
    {".asp", 112, 1},
    {".aspx", 113, 1},
    {".asset", 114, 1},
    {".astro", 115, 1},
    {".asy", 116, 2},
    {".au3", 118, 1},
    {".aug", 119, 1},
    {".auk", 120, 1},
    {".aux", 121, 1},
    {".avdl", 122, 1},
    {".avsc", 123, 1},
    {".aw", 124, 1},
    {".awk", 125, 1},
    {".axaml", 126, 1},
    {".axd", 127, 1},
    {".axi", 128, 1},
    {".axi.erb", 129, 1},
    {".axml", 130, 1},
    {".axs", 131, 1},
    {".axs.erb", 132, 1},
    {".b", 133, 3},
    {".bal", 136, 1},
    {".baml", 137, 1},
    {".bas", 138, 6},
    {".bash", 144, 1},
    {".bat", 145, 1},
    {".bats", 146, 1},
    {".bb", 147, 3},
    {".bbappend", 150, 1},
    {".bbclass", 151, 1},
    {".bbcode", 152, 1},
    {".bbx", 153, 1},
    {".bdf", 154, 1},
    {".bdy", 155, 1},
    {".be", 156, 1},
    {".befunge", 157, 1},
    {".bf", 158, 4},
    {".bi", 162, 2},
    {".bib", 164, 1},
    {".bibtex", 165, 1},
    {".bicep", 166, 1},
    {".bicepparam", 167, 1},
    {".bison", 168, 1},
    {".blade", 169, 1},
    {".blade.php", 170, 1},
    {".blp", 171, 1},
    {".bmx", 172, 1},
    {".bones", 173, 1},
    {".boo", 174, 1},
    {".boot", 175, 1},
    {".bpl", 176, 1},
    {".bqn", 177, 1},
    {".brd", 178, 2},
    {".bro", 180, 1},
    {".brs", 181, 1},
    {".bru", 182, 1},
    {".bs", 183, 3},
    {".bsl", 186, 1},
    {".bst", 187, 2},
    {".bsv", 189, 1},
    {".builder", 190, 1},
    {".builds", 191, 1},
    {".bzl", 192, 1},
    {".c", 193, 1},
    {".c++", 194, 1},
    {".c++-objdump", 195, 1},
    {".c++objdump", 196, 1},
    {".c-objdump", 197, 1},
    {".c3", 198, 1},
    {".cabal", 199, 1},
    {".caddyfile", 200, 1},
    {".cairo", 201, 2},
    {".cake", 203, 2},
    {".capnp", 205, 1},
    {".carbon", 206, 1},
    {".cats", 207, 1},
    {".cbl", 208, 1},
    {".cbx", 209, 1},
    {".cc", 210, 1},
    {".ccp", 211, 1},
    {".ccproj", 212, 1},
    {".ccxml", 213, 1},
    {".cdc", 214, 1},
    {".cdf", 215, 1},
    {".cds", 216, 1},
    {".ceylon", 217, 1},
    {".cfc", 218, 1},
    {".cfg", 219, 2},
    {".cfm", 221, 1},
    {".cfml", 222, 1},
    {".cgi", 223, 3},
    {".cginc", 226, 1},
    {".ch", 227, 2},
    {".chem", 229, 1},
    {".chpl", 230, 1},
    {".chs", 231, 1},
    {".cil", 232, 1},
    {".circom", 233, 1},
    {".cirru", 234, 1},
    {".cj", 235, 1},
    {".cjs", 236, 1},
    {".cjsx", 237, 1},
    {".ck", 238, 1},
    {".cl", 239, 3},
    {".cl2", 242, 1},
    {".clar", 243, 1},
    {".click", 244, 1},
    {".clixml", 245, 1},
    {".clj", 246, 1},
    {".cljc", 247, 1},
    {".cljs", 248, 1},
    {".cljs.hl", 249, 1},
    {".cljscm", 250, 1},
    {".cljx", 251, 1},
    {".clp", 252, 1},
    {".cls", 253, 6},
    {".clue", 259, 1},
    {".clw", 260, 1},
    {".cmake", 261, 1},
    {".cmake.in", 262, 1},
    {".cmd", 263, 1},
    {".cmp", 264, 1},
    {".cnc", 265, 1},
    {".cnf", 266, 1},
    {".cob", 267, 1},
    {".cobol", 268, 1},
    {".cocci", 269, 1},
    {".code-snippets", 270, 1},
    {".code-workspace", 271, 1},
    {".coffee", 272, 1},
    {".coffee.erb", 273, 1},
    {".coffee.md", 274, 1},
    {".com", 275, 1},
    {".command", 276, 1},
    {".conll", 277, 1},
    {".conllu", 278, 1},
    {".container", 279, 1},
    {".containerfile", 280, 1},
    {".cook", 281, 1},
    {".coq", 282, 1},
    {".cp", 283, 2},
    {".cpp", 285, 1},
    {".cpp-objdump", 286, 1},
    {".cppm", 287, 1},
    {".cppobjdump", 288, 1},
    {".cproject", 289, 1},
    {".cps", 290, 1},
    {".cpy", 291, 1},
    {".cql", 292, 1},
    {".cr", 293, 1},
    {".crc32", 294, 1},
    {".creole", 295, 1},
    {".cs", 296, 2},
    {".cs.pp", 298, 1},
    {".csc", 299, 1},
    {".cscfg", 300, 1},
    {".csd", 301, 1},
    {".csdef", 302, 1},
    {".csh", 303, 1},
    {".cshtml", 304, 1},
    {".csl", 305, 2},
    {".cson", 307, 1},
    {".csproj", 308, 1},
    {".css", 309, 1},
    {".csv", 310, 1},
    {".csx", 311, 1},
    {".ct", 312, 1},
    {".ctl", 313, 1},
    {".ctp", 314, 1},
    {".cts", 315, 1},
    {".cu", 316, 1},
    {".cue", 317, 2},
    {".cuh", 319, 1},
    {".curry", 320, 1},
    {".cw", 321, 1},
    {".cwl", 322, 1},
    {".cxx", 323, 1},
    {".cxx-objdump", 324, 1},
    {".cy", 325, 1},
    {".cylc", 326, 1},
    {".cyp", 327, 1},
    {".cypher", 328, 1},
    {".d", 329, 3},
    {".d-objdump", 332, 1},
    {".d2", 333, 1},
    {".dae", 334, 1},
    {".darcspatch", 335, 1},
    {".dart", 336, 1},
    {".das", 337, 1},
    {".dats", 338, 1},
    {".db2", 339, 1},
    {".dcl", 340, 1},
    {".ddl", 341, 2},
    {".decls", 343, 1},
    {".depproj", 344, 1},
    {".desktop", 345, 1},
    {".desktop.in", 346, 1},
    {".dfm", 347, 1},
    {".dfy", 348, 1},
    {".dhall", 349, 1},
    {".di", 350, 1},
    {".diff", 351, 1},
    {".dircolors", 352, 1},
    {".dita", 353, 1},
    {".ditamap", 354, 1},
    {".ditaval", 355, 1},
    {".djs", 356, 1},
    {".dll.config", 357, 1},
    {".dlm", 358, 1},
    {".dm", 359, 1},
    {".do", 360, 1},
    {".dockerfile", 361, 1},
    {".dof", 362, 1},
    {".doh", 363, 1},
    {".dot", 364, 1},
    {".dotsettings", 365, 1},
    {".dpatch", 366, 1},
    {".dpr", 367, 1},
    {".druby", 368, 1},
    {".dsc", 369, 2},
    {".dsl", 371, 1},
    {".dsp", 372, 2},
    {".dsr", 374, 1},
    {".dtx", 375, 1},
    {".duby", 376, 1},
    {".dwl", 377, 1},
    {".dyalog", 378, 1},
    {".dyl", 379, 1},
    {".dylan", 380, 1},
    {".dzn", 381, 1},
    {".e", 382, 3},
    {".eam.fs", 385, 1},
    {".eb", 386, 1},
    {".ebnf", 387, 1},
    {".ebuild", 388, 1},
    {".ec", 389, 1},
    {".ecl", 390, 2},
    {".eclass", 392, 1},
    {".eclxml", 393, 1},
    {".ecr", 394, 1},
    {".ect", 395, 1},
    {".edc", 396, 1},
    {".edge", 397, 1},
    {".edgeql", 398, 1},
    {".editorconfig", 399, 1},
    {".edn", 400, 1},
    {".eh", 401, 1},
    {".ejs", 402, 1},
    {".ejs.t", 403, 1},
    {".el", 404, 1},
    {".eliom", 405, 1},
    {".eliomi", 406, 1},
    {".elm", 407, 1},
    {".elv", 408, 1},
    {".em", 409, 1},
    {".emacs", 410, 1},
    {".emacs.desktop", 411, 1},
    {".emberscript", 412, 1},
    {".eml", 413, 1},
    {".env", 414, 1},
    {".epj", 415, 1},
    {".eps", 416, 1},
    {".epsi", 417, 1},
    {".eq", 418, 1},
    {".erb", 419, 1},
    {".erb.deface", 420, 1},
    {".erl", 421, 1},
    {".es", 422, 2},
    {".es6", 424, 1},
    {".escript", 425, 1},
    {".esdl", 426, 1},
    {".ex", 427, 2},
    {".exs", 429, 1},
    {".eye", 430, 1},
    {".f", 431, 3},
    {".f03", 434, 1},
    {".f08", 435, 1},
    {".f77", 436, 1},
    {".f90", 437, 1},
    {".f95", 438, 1},
    {".factor", 439, 1},
    {".fan", 440, 1},
    {".fancypack", 441, 1},
    {".fbs", 442, 1},
    {".fcgi", 443, 6},
    {".fea", 449, 1},
    {".feature", 450, 1},
    {".filters", 451, 1},
    {".fir", 452, 1},
    {".fish", 453, 1},
    {".flex", 454, 1},
    {".flf", 455, 1},
    {".flix", 456, 1},
    {".flux", 457, 1},
    {".fnc", 458, 1},
    {".fnl", 459, 1},
    {".for", 460, 3},
    {".forth", 463, 1},
    {".fp", 464, 1},
    {".fpp", 465, 2},
    {".fppi", 467, 1},
    {".fr", 468, 3},
    {".frag", 471, 2},
    {".frg", 473, 1},
    {".frm", 474, 3},
    {".frt", 477, 1},
    {".fs", 478, 4},
    {".fsh", 482, 1},
    {".fshader", 483, 1},
    {".fsi", 484, 1},
    {".fsproj", 485, 1},
    {".fst", 486, 1},
    {".fsti", 487, 1},
    {".fsx", 488, 1},
    {".fth", 489, 1},
    {".ftl", 490, 2},
    {".ftlh", 492, 1},
    {".fun", 493, 1},
    {".fut", 494, 1},
    {".fx", 495, 2},
    {".fxh", 497, 1},
    {".fxml", 498, 1},
    {".fy", 499, 1},
    {".g", 500, 2},
    {".g4", 502, 1},
    {".gaml", 503, 1},
    {".gap", 504, 1},
    {".gawk", 505, 1},
    {".gbl", 506, 1},
    {".gbo", 507, 1},
    {".gbp", 508, 1},
    {".gbr", 509, 1},
    {".gbs", 510, 1},
    {".gco", 511, 1},
    {".gcode", 512, 1},
    {".gd", 513, 2},
    {".gdb", 515, 1},
    {".gdbinit", 516, 1},
    {".gdnlib", 517, 1},
    {".gdns", 518, 1},
    {".gdshader", 519, 1},
    {".gdshaderinc", 520, 1},
    {".ged", 521, 1},
    {".gemspec", 522, 1},
    {".geo", 523, 1},
    {".geojson", 524, 1},
    {".geom", 525, 1},
    {".gf", 526, 1},
    {".gi", 527, 1},
    {".gitconfig", 528, 1},
    {".gitignore", 529, 1},
    {".gjs", 530, 1},
    {".gko", 531, 1},
    {".glade", 532, 1},
    {".gleam", 533, 1},
    {".glf", 534, 1},
    {".glsl", 535, 1},
    {".glslf", 536, 1},
    {".glslv", 537, 1},
    {".gltf", 538, 1},
    {".glyphs", 539, 1},
    {".gmi", 540, 1},
    {".gml", 541, 4},
    {".gms", 545, 1},
    {".gmx", 546, 1},
    {".gn", 547, 1},
    {".gni", 548, 1},
    {".gno", 549, 1},
    {".gnu", 550, 1},
    {".gnuplot", 551, 1},
    {".go", 552, 1},
    {".god", 553, 1},
    {".gohtml", 554, 1},
    {".golo", 555, 1},
    {".gotmpl", 556, 1},
    {".gp", 557, 1},
    {".gpb", 558, 1},
    {".gpt", 559, 1},
    {".gpx", 560, 1},
    {".gql", 561, 1},
    {".grace", 562, 1},
    {".gradle", 563, 1},
    {".gradle.kts", 564, 1},
    {".graphql", 565, 1},
    {".graphqls", 566, 1},
    {".groovy", 567, 1},
    {".grt", 568, 1},
    {".grxml", 569, 1},
    {".gs", 570, 4},
    {".gsc", 574, 1},
    {".gsh", 575, 1},
    {".gshader", 576, 1},
    {".gsp", 577, 1},
    {".gst", 578, 2},
    {".gsx", 580, 1},
    {".gtkrc", 581, 1},
    {".gtl", 582, 1},
    {".gto", 583, 1},
    {".gtp", 584, 1},
    {".gtpl", 585, 1},
    {".gts", 586, 2},
    {".gv", 588, 1},
    {".gvy", 589, 1},
    {".gyp", 590, 1},
    {".gypi", 591, 1},
    {".h", 592, 3},
    {".h++", 595, 1},
    {".h.in", 596, 1},
    {".ha", 597, 1},
    {".hack", 598, 1},
    {".haml", 599, 1},
    {".haml.deface", 600, 1},
    {".handlebars", 601, 1},
    {".har", 602, 1},
    {".hats", 603, 1},
    {".hb", 604, 1},
    {".hbs", 605, 1},
    {".hc", 606, 1},
    {".hcl", 607, 1},
    {".heex", 608, 1},
    {".hexpat", 609, 1},
    {".hh", 610, 2},
    {".hhi", 612, 1},
    {".hic", 613, 1},
    {".hip", 614, 1},
    {".hlean", 615, 1},
    {".hlsl", 616, 1},
    {".hlsli", 617, 1},
    {".hocon", 618, 1},
    {".hoon", 619, 1},
    {".hpp", 620, 1},
    {".hqf", 621, 1},
    {".hql", 622, 1},
    {".hrl", 623, 1},
    {".hs", 624, 1},
    {".hs-boot", 625, 1},
    {".hsc", 626, 1},
    {".hta", 627, 1},
    {".htm", 628, 1},
    {".html", 629, 2},
    {".html.eex", 631, 1},
    {".html.hl", 632, 1},
    {".html.tmpl", 633, 1},
    {".http", 634, 1},
    {".hujson", 635, 1},
    {".hurl", 636, 1},
    {".hx", 637, 1},
    {".hxml", 638, 1},
    {".hxsl", 639, 1},
    {".hxx", 640, 1},
    {".hy", 641, 1},
    {".hzp", 642, 1},
    {".i", 643, 3},
    {".i3", 646, 1},
    {".i7x", 647, 1},
    {".ical", 648, 1},
    {".ice", 649, 2},
    {".iced", 651, 1},
    {".icl", 652, 1},
    {".icls", 653, 1},
    {".ics", 654, 1},
    {".idc", 655, 1},
    {".idr", 656, 1},
    {".ig", 657, 1},
    {".ihlp", 658, 1},
    {".ijm", 659, 1},
    {".ijs", 660, 1},
    {".ik", 661, 1},
    {".il", 662, 1},
    {".ily", 663, 1},
    {".imba", 664, 1},
    {".iml", 665, 1},
    {".inc", 666, 12},
    {".ini", 678, 1},
    {".ink", 679, 1},
    {".inl", 680, 1},
    {".ino", 681, 1},
    {".ins", 682, 1},
    {".intr", 683, 1},
    {".io", 684, 1},
    {".iol", 685, 1},
    {".ipf", 686, 1},
    {".ipp", 687, 1},
    {".ipynb", 688, 1},
    {".irclog", 689, 1},
    {".isl", 690, 1},
    {".ispc", 691, 1},
    {".iss", 692, 1},
    {".iuml", 693, 1},
    {".ivy", 694, 1},
    {".ixx", 695, 1},
    {".j", 696, 3},
    {".j2", 699, 1},
    {".jac", 700, 1},
    {".jade", 701, 1},
    {".jai", 702, 1},
    {".jake", 703, 1},
    {".janet", 704, 1},
    {".jav", 705, 1},
    {".java", 706, 1},
    {".javascript", 707, 1},
    {".jbuilder", 708, 1},
    {".jcl", 709, 1},
    {".jelly", 710, 1},
    {".jflex", 711, 1},
    {".jinja", 712, 1},
    {".jinja2", 713, 1},
    {".jison", 714, 1},
    {".jisonlex", 715, 1},
    {".jl", 716, 1},
    {".jq", 717, 2},
    {".js", 719, 1},
    {".js.erb", 720, 1},
    {".jsb", 721, 1},
    {".jscad", 722, 1},
    {".jsfl", 723, 1},
    {".jsh", 724, 1},
    {".jslib", 725, 1},
    {".jsm", 726, 1},
    {".json", 727, 3},
    {".json-tmlanguage", 730, 1},
    {".json.example", 731, 1},
    {".json5", 732, 1},
    {".jsonc", 733, 1},
    {".jsonl", 734, 1},
    {".jsonld", 735, 1},
    {".jsonnet", 736, 1},
    {".jsp", 737, 1},
    {".jspre", 738, 1},
    {".jsproj", 739, 1},
    {".jss", 740, 1},
    {".jst", 741, 1},
    {".jsx", 742, 1},
    {".jte", 743, 1},
    {".just", 744, 1},
    {".k", 745, 2},
    {".kak", 747, 1},
    {".kdl", 748, 1},
    {".kicad_mod", 749, 1},
    {".kicad_pcb", 750, 1},
    {".kicad_sch", 751, 1},
    {".kicad_sym", 752, 1},
    {".kicad_wks", 753, 1},
    {".kid", 754, 1},
    {".kit", 755, 1},
    {".kk", 756, 1},
    {".kml", 757, 1},
    {".kojo", 758, 1},
    {".kql", 759, 1},
    {".krl", 760, 1},
    {".ks", 761, 2},
    {".ksh", 763, 1},
    {".ksy", 764, 1},
    {".kt", 765, 1},
    {".ktm", 766, 1},
    {".kts", 767, 1},
    {".kv", 768, 1},
    {".l", 769, 4},
    {".lagda", 773, 1},
    {".langium", 774, 1},
    {".lark", 775, 1},
    {".las", 776, 1},
    {".lasso", 777, 1},
    {".lasso8", 778, 1},
    {".lasso9", 779, 1},
    {".latte", 780, 1},
    {".launch", 781, 1},
    {".lbx", 782, 1},
    {".ld", 783, 1},
    {".lds", 784, 1},
    {".lean", 785, 2},
    {".leex", 787, 1},
    {".lektorproject", 788, 1},
    {".leo", 789, 1},
    {".less", 790, 1},
    {".lex", 791, 1},
    {".lfe", 792, 1},
    {".lgt", 793, 1},
    {".lhs", 794, 1},
    {".libsonnet", 795, 1},
    {".lid", 796, 1},
    {".lidr", 797, 1},
    {".ligo", 798, 1},
    {".linq", 799, 1},
    {".liq", 800, 1},
    {".liquid", 801, 1},
    {".lisp", 802, 2},
    {".litcoffee", 804, 1},
    {".livecodescript", 805, 1},
    {".livemd", 806, 1},
    {".lkml", 807, 1},
    {".ll", 808, 1},
    {".lmi", 809, 1},
    {".lobster", 810, 1},
    {".logtalk", 811, 1},
    {".lol", 812, 1},
    {".lookml", 813, 1},
    {".lp", 814, 3},
    {".lpr", 817, 1},
    {".ls", 818, 2},
    {".lsl", 820, 1},
    {".lslp", 821, 1},
    {".lsp", 822, 2},
    {".ltx", 824, 1},
    {".lua", 825, 1},
    {".luau", 826, 1},
    {".lvclass", 827, 1},
    {".lvlib", 828, 1},
    {".lvproj", 829, 1},
    {".ly", 830, 1},
    {".m", 831, 7},
    {".m2", 838, 1},
    {".m3", 839, 1},
    {".m3u", 840, 1},
    {".m3u8", 841, 1},
    {".m4", 842, 2},
    {".ma", 844, 1},
    {".mak", 845, 1},
    {".make", 846, 1},
    {".makefile", 847, 1},
    {".mako", 848, 1},
    {".man", 849, 2},
    {".mao", 851, 1},
    {".markdown", 852, 1},
    {".marko", 853, 1},
    {".mask", 854, 2},
    {".mat", 856, 1},
    {".mata", 857, 1},
    {".matah", 858, 1},
    {".mathematica", 859, 1},
    {".matlab", 860, 1},
    {".mawk", 861, 1},
    {".maxhelp", 862, 1},
    {".maxpat", 863, 1},
    {".maxproj", 864, 1},
    {".mbox", 865, 1},
    {".mbt", 866, 1},
    {".mc", 867, 3},
    {".mcfunction", 870, 1},
    {".mch", 871, 1},
    {".mcmeta", 872, 1},
    {".mcr", 873, 1},
    {".md", 874, 2},
    {".md2", 876, 1},
    {".md4", 877, 1},
    {".md5", 878, 1},
    {".mdoc", 879, 2},
    {".mdown", 881, 1},
    {".mdpolicy", 882, 1},
    {".mdwn", 883, 1},
    {".mdx", 884, 1},
    {".me", 885, 1},
    {".mediawiki", 886, 1},
    {".mermaid", 887, 1},
    {".meta", 888, 1},
    {".meta4", 889, 1},
    {".metal", 890, 1},
    {".metta", 891, 1},
    {".mg", 892, 1},
    {".minid", 893, 1},
    {".mint", 894, 1},
    {".mir", 895, 1},
    {".mirah", 896, 1},
    {".mjml", 897, 1},
    {".mjs", 898, 1},
    {".mk", 899, 1},
    {".mkd", 900, 1},
    {".mkdn", 901, 1},
    {".mkdown", 902, 1},
    {".mkfile", 903, 1},
    {".mkii", 904, 1},
    {".mkiv", 905, 1},
    {".mkvi", 906, 1},
    {".ml", 907, 2},
    {".ml4", 909, 1},
    {".mli", 910, 1},
    {".mligo", 911, 1},
    {".mlir", 912, 1},
    {".mll", 913, 1},
    {".mly", 914, 1},
    {".mm", 915, 2},
    {".mmd", 917, 1},
    {".mmk", 918, 1},
    {".mms", 919, 1},
    {".mo", 920, 2},
    {".mod", 922, 5},
    {".mojo", 927, 2},
    {".monkey", 929, 1},
    {".monkey2", 930, 1},
    {".moo", 931, 2},
    {".moon", 933, 1},
    {".mount", 934, 1},
    {".move", 935, 1},
    {".mpl", 936, 1},
    {".mps", 937, 2},
    {".mq4", 939, 1},
    {".mq5", 940, 1},
    {".mqh", 941, 2},
    {".mrc", 943, 1},
    {".ms", 944, 4},
    {".msd", 948, 1},
    {".msg", 949, 2},
    {".mspec", 951, 1},
    {".mss", 952, 1},
    {".mt", 953, 1},
    {".mtl", 954, 1},
    {".mtml", 955, 1},
    {".mts", 956, 1},
    {".mu", 957, 1},
    {".mud", 958, 1},
    {".muf", 959, 1},
    {".mumps", 960, 1},
    {".muse", 961, 1},
    {".mustache", 962, 1},
    {".mxml", 963, 1},
    {".mxt", 964, 1},
    {".mysql", 965, 1},
    {".myt", 966, 1},
    {".mzn", 967, 1},
    {".n", 968, 2},
    {".nanorc", 970, 1},
    {".nas", 971, 2},
    {".nasl", 973, 1},
    {".nasm", 974, 1},
    {".natvis", 975, 1},
    {".nawk", 976, 1},
    {".nb", 977, 2},
    {".nbp", 979, 1},
    {".nc", 980, 1},
    {".ncl", 981, 5},
    {".ndproj", 986, 1},
    {".ne", 987, 1},
    {".nearley", 988, 1},
    {".ned", 989, 1},
    {".neon", 990, 1},
    {".network", 991, 1},
    {".nf", 992, 1},
    {".nginx", 993, 1},
    {".nginxconf", 994, 1},
    {".ni", 995, 1},
    {".nim", 996, 1},
    {".nim.cfg", 997, 1},
    {".nimble", 998, 1},
    {".nimrod", 999, 1},
    {".nims", 1000, 1},
    {".ninja", 1001, 1},
    {".nit", 1002, 1},
    {".nix", 1003, 1},
    {".njk", 1004, 1},
    {".njs", 1005, 1},
    {".nl", 1006, 2},
    {".nlogo", 1008, 1},
    {".no", 1009, 1},
    {".nomad", 1010, 1},
    {".nproj", 1011, 1},
    {".nqp", 1012, 1},
    {".nr", 1013, 2},
    {".nse", 1015, 1},
    {".nsh", 1016, 1},
    {".nsi", 1017, 1},
    {".nss", 1018, 1},
    {".nu", 1019, 2},
    {".numpy", 1021, 1},
    {".numpyw", 1022, 1},
    {".numsc", 1023, 1},
    {".nuspec", 1024, 1},
    {".nut", 1025, 1},
    {".ny", 1026, 1},
    {".ob2", 1027, 1},
    {".obj", 1028, 1},
    {".objdump", 1029, 1},
    {".odd", 1030, 1},
    {".odin", 1031, 2},
    {".ol", 1033, 1},
    {".omgrofl", 1034, 1},
    {".ooc", 1035, 1},
    {".opa", 1036, 1},
    {".opal", 1037, 1},
    {".opencl", 1038, 1},
    {".opy", 1039, 1},
    {".orc", 1040, 1},
    {".org", 1041, 1},
    {".os", 1042, 1},
    {".osm", 1043, 1},
    {".outjob", 1044, 1},
    {".overpassql", 1045, 1},
    {".owl", 1046, 1},
    {".ox", 1047, 1},
    {".oxh", 1048, 1},
    {".oxo", 1049, 1},
    {".oxygene", 1050, 1},
    {".oz", 1051, 1},
    {".p", 1052, 2},
    {".p4", 1054, 1},
    {".p6", 1055, 1},
    {".p6l", 1056, 1},
    {".p6m", 1057, 1},
    {".p8", 1058, 1},
    {".pac", 1059, 1},
    {".pacscript", 1060, 1},
    {".pact", 1061, 1},
    {".pan", 1062, 1},
    {".parrot", 1063, 1},
    {".pas", 1064, 1},
    {".pascal", 1065, 1},
    {".pasm", 1066, 1},
    {".pat", 1067, 1},
    {".patch", 1068, 1},
    {".pb", 1069, 1},
    {".pbi", 1070, 1},
    {".pbt", 1071, 2},
    {".pbtxt", 1073, 1},
    {".pc", 1074, 2},
    {".pc.in", 1076, 1},
    {".pcbdoc", 1077, 1},
    {".pck", 1078, 1},
    {".pcss", 1079, 1},
    {".pd", 1080, 1},
    {".pd_lua", 1081, 1},
    {".pddl", 1082, 1},
    {".pde", 1083, 1},
    {".peggy", 1084, 1},
    {".pegjs", 1085, 1},
    {".pep", 1086, 1},
    {".per", 1087, 1},
    {".perl", 1088, 1},
    {".pfa", 1089, 1},
    {".pgsql", 1090, 1},
    {".ph", 1091, 1},
    {".php", 1092, 2},
    {".php3", 1094, 1},
    {".php4", 1095, 1},
    {".php5", 1096, 1},
    {".phps", 1097, 1},
    {".phpt", 1098, 1},
    {".phtml", 1099, 1},
    {".pic", 1100, 1},
    {".pig", 1101, 1},
    {".pike", 1102, 1},
    {".pir", 1103, 1},
    {".pkb", 1104, 1},
    {".pkgproj", 1105, 1},
    {".pkl", 1106, 2},
    {".pks", 1108, 1},
    {".pl", 1109, 3},
    {".pl6", 1112, 1},
    {".plantuml", 1113, 1},
    {".plb", 1114, 1},
    {".plist", 1115, 2},
    {".plot", 1117, 1},
    {".pls", 1118, 1},
    {".plsql", 1119, 1},
    {".plt", 1120, 2},
    {".pluginspec", 1122, 2},
    {".plx", 1124, 1},
    {".pm", 1125, 3},
    {".pm6", 1128, 1},
    {".pml", 1129, 1},
    {".pmod", 1130, 1},
    {".po", 1131, 1},
    {".pod", 1132, 2},
    {".pod6", 1134, 1},
    {".podsl", 1135, 1},
    {".podspec", 1136, 1},
    {".pogo", 1137, 1},
    {".polar", 1138, 1},
    {".pony", 1139, 1},
    {".por", 1140, 1},
    {".postcss", 1141, 1},
    {".pot", 1142, 1},
    {".pov", 1143, 1},
    {".pp", 1144, 2},
    {".pprx", 1146, 1},
    {".pq", 1147, 1},
    {".praat", 1148, 1},
    {".prawn", 1149, 1},
    {".prc", 1150, 2},
    {".prefab", 1152, 1},
    {".prefs", 1153, 1},
    {".prg", 1154, 1},
    {".pri", 1155, 1},
    {".prisma", 1156, 1},
    {".prjpcb", 1157, 1},
    {".pro", 1158, 5},
    {".proj", 1163, 1},
    {".prolog", 1164, 1},
    {".properties", 1165, 2},
    {".props", 1167, 1},
    {".proto", 1168, 1},
    {".prw", 1169, 1},
    {".ps", 1170, 1},
    {".ps1", 1171, 1},
    {".ps1xml", 1172, 1},
    {".psc", 1173, 1},
    {".psc1", 1174, 1},
    {".psd1", 1175, 1},
    {".psgi", 1176, 1},
    {".psm1", 1177, 1},
    {".pt", 1178, 1},
    {".pub", 1179, 1},
    {".pubxml", 1180, 1},
    {".pug", 1181, 1},
    {".puml", 1182, 1},
    {".purs", 1183, 1},
    {".pwn", 1184, 1},
    {".pxd", 1185, 1},
    {".pxi", 1186, 1},
    {".py", 1187, 1},
    {".py3", 1188, 1},
    {".pyde", 1189, 1},
    {".pyi", 1190, 1},
    {".pyp", 1191, 1},
    {".pyt", 1192, 1},
    {".pytb", 1193, 1},
    {".pyw", 1194, 1},
    {".pyx", 1195, 1},
    {".q", 1196, 2},
    {".qasm", 1198, 1},
    {".qbs", 1199, 1},
    {".qc", 1200, 1},
    {".qhelp", 1201, 1},
    {".ql", 1202, 1},
    {".qll", 1203, 1},
    {".qmd", 1204, 1},
    {".qml", 1205, 1},
    {".qnt", 1206, 1},
    {".qs", 1207, 2},
    {".r", 1209, 3},
    {".r2", 1212, 1},
    {".r3", 1213, 1},
    {".rabl", 1214, 1},
    {".rake", 1215, 1},
    {".raku", 1216, 1},
    {".rakumod", 1217, 1},
    {".raml", 1218, 1},
    {".rascript", 1219, 1},
    {".raw", 1220, 1},
    {".razor", 1221, 1},
    {".rb", 1222, 1},
    {".rbbas", 1223, 1},
    {".rbfrm", 1224, 1},
    {".rbi", 1225, 1},
    {".rbmnu", 1226, 1},
    {".rbres", 1227, 1},
    {".rbs", 1228, 1},
    {".rbtbar", 1229, 1},
    {".rbuild", 1230, 1},
    {".rbuistate", 1231, 1},
    {".rbw", 1232, 1},
    {".rbx", 1233, 1},
    {".rbxmx", 1234, 1},
    {".rbxs", 1235, 1},
    {".rchit", 1236, 1},
    {".rd", 1237, 1},
    {".rdf", 1238, 1},
    {".rdoc", 1239, 1},
    {".re", 1240, 2},
    {".reb", 1242, 1},
    {".rebol", 1243, 1},
    {".red", 1244, 1},
    {".reds", 1245, 2},
    {".reek", 1247, 1},
    {".reg", 1248, 1},
    {".regex", 1249, 1},
    {".regexp", 1250, 1},
    {".rego", 1251, 1},
    {".rei", 1252, 1},
    {".religo", 1253, 1},
    {".res", 1254, 2},
    {".resi", 1256, 1},
    {".resource", 1257, 1},
    {".rest", 1258, 1},
    {".rest.txt", 1259, 1},
    {".resx", 1260, 1},
    {".rex", 1261, 1},
    {".rexx", 1262, 1},
    {".rg", 1263, 1},
    {".rhai", 1264, 1},
    {".rhistory", 1265, 1},
    {".rhtml", 1266, 1},
    {".ring", 1267, 1},
    {".riot", 1268, 1},
    {".rkt", 1269, 1},
    {".rktd", 1270, 1},
    {".rktl", 1271, 1},
    {".rl", 1272, 1},
    {".rmd", 1273, 1},
    {".rmiss", 1274, 1},
    {".rnh", 1275, 1},
    {".rno", 1276, 2},
    {".rnw", 1278, 1},
    {".robot", 1279, 1},
    {".roc", 1280, 1},
    {".rockspec", 1281, 1},
    {".roff", 1282, 1},
    {".ron", 1283, 1},
    {".ronn", 1284, 1},
    {".rpgle", 1285, 1},
    {".rpy", 1286, 2},
    {".rq", 1288, 1},
    {".rs", 1289, 3},
    {".rs.in", 1292, 1},
    {".rsc", 1293, 2},
    {".rsh", 1295, 1},
    {".rss", 1296, 1},
    {".rst", 1297, 1},
    {".rst.txt", 1298, 1},
    {".rsx", 1299, 1},
    {".rtf", 1300, 1},
    {".ru", 1301, 1},
    {".ruby", 1302, 1},
    {".rviz", 1303, 1},
    {".s", 1304, 3},
    {".sage", 1307, 1},
    {".sagews", 1308, 1},
    {".sail", 1309, 1},
    {".sarif", 1310, 1},
    {".sas", 1311, 1},
    {".sass", 1312, 1},
    {".sats", 1313, 1},
    {".sbatch", 1314, 1},
    {".sbt", 1315, 1},
    {".sc", 1316, 2},
    {".scad", 1318, 1},
    {".scala", 1319, 1},
    {".scaml", 1320, 1},
    {".scd", 1321, 2},
    {".sce", 1323, 1},
    {".scenic", 1324, 1},
    {".sch", 1325, 4},
    {".schdoc", 1329, 1},
    {".sci", 1330, 1},
    {".scm", 1331, 2},
    {".sco", 1333, 1},
    {".scpt", 1334, 1},
    {".scrbl", 1335, 1},
    {".scss", 1336, 1},
    {".scxml", 1337, 1},
    {".sd", 1338, 1},
    {".sdc", 1339, 1},
    {".sed", 1340, 1},
    {".self", 1341, 1},
    {".service", 1342, 1},
    {".sexp", 1343, 1},
    {".sfd", 1344, 1},
    {".sfproj", 1345, 1},
    {".sfv", 1346, 1},
    {".sh", 1347, 1},
    {".sh-session", 1348, 1},
    {".sh.in", 1349, 1},
    {".sha1", 1350, 1},
    {".sha2", 1351, 1},
    {".sha224", 1352, 1},
    {".sha256", 1353, 1},
    {".sha256sum", 1354, 1},
    {".sha3", 1355, 1},
    {".sha384", 1356, 1},
    {".sha512", 1357, 1},
    {".shader", 1358, 2},
    {".shen", 1360, 1},
    {".shproj", 1361, 1},
    {".sieve", 1362, 1},
    {".sig", 1363, 1},
    {".sip", 1364, 2},
    {".sj", 1366, 1},
    {".sjs", 1367, 1},
    {".sl", 1368, 1},
    {".slang", 1369, 1},
    {".sld", 1370, 1},
    {".slim", 1371, 1},
    {".slint", 1372, 1},
    {".sln", 1373, 1},
    {".slnlaunch", 1374, 1},
    {".slnx", 1375, 1},
    {".sls", 1376, 2},
    {".slurm", 1378, 1},
    {".sma", 1379, 1},
    {".smali", 1380, 1},
    {".smithy", 1381, 1},
    {".smk", 1382, 1},
    {".sml", 1383, 1},
    {".smt", 1384, 1},
    {".smt2", 1385, 1},
    {".snakefile", 1386, 1},
    {".snap", 1387, 1},
    {".snip", 1388, 1},
    {".snippet", 1389, 1},
    {".snippets", 1390, 1},
    {".socket", 1391, 1},
    {".sol", 1392, 2},
    {".soy", 1394, 1},
    {".sp", 1395, 1},
    {".sparql", 1396, 1},
    {".spc", 1397, 1},
    {".spec", 1398, 3},
    {".spin", 1401, 1},
    {".sps", 1402, 1},
    {".sqf", 1403, 1},
    {".sql", 1404, 5},
    {".sqlrpgle", 1409, 1},
    {".sra", 1410, 1},
    {".srdf", 1411, 1},
    {".srt", 1412, 2},
    {".sru", 1414, 1},
    {".srv", 1415, 1},
    {".srw", 1416, 1},
    {".ss", 1417, 1},
    {".ssjs", 1418, 1},
    {".sss", 1419, 1},
    {".st", 1420, 2},
    {".stan", 1422, 1},
    {".star", 1423, 2},
    {".sthlp", 1425, 1},
    {".stl", 1426, 1},
    {".ston", 1427, 1},
    {".story", 1428, 1},
    {".storyboard", 1429, 1},
    {".sttheme", 1430, 1},
    {".sty", 1431, 1},
    {".styl", 1432, 1},
    {".sublime-build", 1433, 1},
    {".sublime-color-scheme", 1434, 1},
    {".sublime-commands", 1435, 1},
    {".sublime-completions", 1436, 1},
    {".sublime-keymap", 1437, 1},
    {".sublime-macro", 1438, 1},
    {".sublime-menu", 1439, 1},
    {".sublime-mousemap", 1440, 1},
    {".sublime-project", 1441, 1},
    {".sublime-settings", 1442, 1},
    {".sublime-snippet", 1443, 1},
    {".sublime-syntax", 1444, 1},
    {".sublime-theme", 1445, 1},
    {".sublime-workspace", 1446, 1},
    {".sublime_metrics", 1447, 1},
    {".sublime_session", 1448, 1},
    {".surql", 1449, 1},
    {".sv", 1450, 1},
    {".svelte", 1451, 1},
    {".svg", 1452, 1},
    {".svh", 1453, 1},
    {".svx", 1454, 2},
    {".sw", 1456, 2},
    {".swg", 1458, 1},
    {".swift", 1459, 1},
    {".swig", 1460, 1},
    {".syntax", 1461, 1},
    {".t", 1462, 4},
    {".tab", 1466, 1},
    {".tac", 1467, 1},
    {".tact", 1468, 2},
    {".tag", 1470, 1},
    {".talon", 1471, 1},
    {".tape", 1472, 1},
    {".target", 1473, 1},
    {".targets", 1474, 1},
    {".tcc", 1475, 1},
    {".tcl", 1476, 1},
    {".tcl.in", 1477, 1},
    {".tcsh", 1478, 1},
    {".te", 1479, 1},
    {".tea", 1480, 1},
    {".templ", 1481, 1},
    {".tesc", 1482, 1},
    {".tese", 1483, 1},
    {".tex", 1484, 1},
    {".texi", 1485, 1},
    {".texinfo", 1486, 1},
    {".textgrid", 1487, 1},
    {".textile", 1488, 1},
    {".textproto", 1489, 1},
    {".tf", 1490, 1},
    {".tfstate", 1491, 1},
    {".tfstate.backup", 1492, 1},
    {".tftpl", 1493, 1},
    {".tfvars", 1494, 1},
    {".thor", 1495, 1},
    {".thrift", 1496, 1},
    {".thy", 1497, 1},
    {".timer", 1498, 1},
    {".tl", 1499, 2},
    {".tla", 1501, 1},
    {".tlv", 1502, 1},
    {".tm", 1503, 1},
    {".tmac", 1504, 1},
    {".tmcommand", 1505, 1},
    {".tmdl", 1506, 1},
    {".tml", 1507, 1},
    {".tmlanguage", 1508, 1},
    {".tmpl", 1509, 1},
    {".tmpreferences", 1510, 1},
    {".tmsnippet", 1511, 1},
    {".tmtheme", 1512, 1},
    {".tmux", 1513, 1},
    {".toc", 1514, 2},
    {".tofu", 1516, 1},
    {".toit", 1517, 1},
    {".tolk", 1518, 1},
    {".toml", 1519, 1},
    {".toml.example", 1520, 1},
    {".tool", 1521, 1},
    {".topojson", 1522, 1},
    {".tpb", 1523, 1},
    {".tpl", 1524, 2},
    {".tpp", 1526, 1},
    {".tps", 1527, 1},
    {".tres", 1528, 1},
    {".trg", 1529, 1},
    {".trigger", 1530, 2},
    {".ts", 1532, 2},
    {".tscn", 1534, 1},
    {".tsconfig.json", 1535, 1},
    {".tsp", 1536, 2},
    {".tst", 1538, 2},
    {".tsv", 1540, 1},
    {".tsx", 1541, 2},
    {".ttl", 1543, 1},
    {".tu", 1544, 1},
    {".twig", 1545, 1},
    {".txi", 1546, 1},
    {".txl", 1547, 1},
    {".txt", 1548, 3},
    {".txtpb", 1551, 1},
    {".txx", 1552, 1},
    {".typ", 1553, 2},
    {".uc", 1555, 2},
    {".udf", 1557, 1},
    {".udo", 1558, 1},
    {".ui", 1559, 1},
    {".unity", 1560, 1},
    {".uno", 1561, 1},
    {".upc", 1562, 1},
    {".uplc", 1563, 1},
    {".ur", 1564, 1},
    {".urdf", 1565, 1},
    {".url", 1566, 1},
    {".urs", 1567, 1},
    {".ux", 1568, 1},
    {".v", 1569, 3},
    {".vala", 1572, 1},
    {".vapi", 1573, 1},
    {".vark", 1574, 1},
    {".vb", 1575, 1},
    {".vba", 1576, 2},
    {".vbhtml", 1578, 1},
    {".vbproj", 1579, 1},
    {".vbs", 1580, 1},
    {".vcf", 1581, 2},
    {".vcl", 1583, 1},
    {".vcxproj", 1584, 1},
    {".vdf", 1585, 1},
    {".veo", 1586, 1},
    {".verse", 1587, 1},
    {".vert", 1588, 1},
    {".vh", 1589, 1},
    {".vhd", 1590, 1},
    {".vhdl", 1591, 1},
    {".vhf", 1592, 1},
    {".vhi", 1593, 1},
    {".vho", 1594, 1},
    {".vhost", 1595, 2},
    {".vhs", 1597, 1},
    {".vht", 1598, 1},
    {".vhw", 1599, 1},
    {".vim", 1600, 1},
    {".vimrc", 1601, 1},
    {".viw", 1602, 1},
    {".vmb", 1603, 1},
    {".vmf", 1604, 1},
    {".volt", 1605, 1},
    {".vrx", 1606, 1},
    {".vs", 1607, 1},
    {".vsh", 1608, 1},
    {".vshader", 1609, 1},
    {".vsixmanifest", 1610, 1},
    {".vssettings", 1611, 1},
    {".vstemplate", 1612, 1},
    {".vtl", 1613, 1},
    {".vto", 1614, 1},
    {".vtt", 1615, 1},
    {".vue", 1616, 1},
    {".vw", 1617, 1},
    {".vxml", 1618, 1},
    {".vy", 1619, 1},
    {".w", 1620, 2},
    {".wast", 1622, 1},
    {".wat", 1623, 1},
    {".watchr", 1624, 1},
    {".wdl", 1625, 1},
    {".webapp", 1626, 1},
    {".webidl", 1627, 1},
    {".webmanifest", 1628, 1},
    {".weechatlog", 1629, 1},
    {".wgsl", 1630, 1},
    {".whiley", 1631, 1},
    {".wiki", 1632, 1},
    {".wikitext", 1633, 1},
    {".wisp", 1634, 1},
    {".wit", 1635, 1},
    {".wixproj", 1636, 1},
    {".wl", 1637, 1},
    {".wlk", 1638, 1},
    {".wls", 1639, 1},
    {".wlt", 1640, 1},
    {".wlua", 1641, 1},
    {".workbook", 1642, 1},
    {".workflow", 1643, 2},
    {".wren", 1645, 1},
    {".ws", 1646, 1},
    {".wsdl", 1647, 1},
    {".wsf", 1648, 1},
    {".wsgi", 1649, 1},
    {".wxi", 1650, 1},
    {".wxl", 1651, 1},
    {".wxs", 1652, 1},
    {".x", 1653, 4},
    {".x10", 1657, 1},
    {".x3d", 1658, 1},
    {".x68", 1659, 1},
    {".xacro", 1660, 1},
    {".xaml", 1661, 1},
    {".xbm", 1662, 1},
    {".xc", 1663, 1},
    {".xdc", 1664, 1},
    {".xht", 1665, 1},
    {".xhtml", 1666, 1},
    {".xi", 1667, 1},
    {".xib", 1668, 1},
    {".xlf", 1669, 1},
    {".xliff", 1670, 1},
    {".xm", 1671, 1},
    {".xmi", 1672, 1},
    {".xml", 1673, 1},
    {".xml.dist", 1674, 1},
    {".xmp", 1675, 1},
    {".xojo_code", 1676, 1},
    {".xojo_menu", 1677, 1},
    {".xojo_report", 1678, 1},
    {".xojo_script", 1679, 1},
    {".xojo_toolbar", 1680, 1},
    {".xojo_window", 1681, 1},
    {".xpl", 1682, 1},
    {".xpm", 1683, 1},
    {".xproc", 1684, 1},
    {".xproj", 1685, 1},
    {".xpy", 1686, 1},
    {".xq", 1687, 1},
    {".xql", 1688, 1},
    {".xqm", 1689, 1},
    {".xquery", 1690, 1},
    {".xqy", 1691, 1},
    {".xrl", 1692, 1},
    {".xs", 1693, 1},
    {".xsd", 1694, 1},
    {".xsh", 1695, 1},
    {".xsjs", 1696, 1},
    {".xsjslib", 1697, 1},
    {".xsl", 1698, 1},
    {".xslt", 1699, 1},
    {".xsp-config", 1700, 1},
    {".xsp.metadata", 1701, 1},
    {".xspec", 1702, 1},
    {".xtend", 1703, 1},
    {".xul", 1704, 1},
    {".xzap", 1705, 1},
    {".y", 1706, 1},
    {".yacc", 1707, 1},
    {".yaml", 1708, 4},
    {".yaml-tmlanguage", 1712, 1},
    {".yaml.sed", 1713, 1},
    {".yang", 1714, 1},
    {".yap", 1715, 1},
    {".yar", 1716, 1},
    {".yara", 1717, 1},
    {".yasnippet", 1718, 1},
    {".yml", 1719, 4},
    {".yml.mysql", 1723, 1},
    {".yrl", 1724, 1},
    {".yul", 1725, 1},
    {".yy", 1726, 2},
    {".yyp", 1728, 1},
    {".z3", 1729, 1},
    {".zap", 1730, 1},
    {".zcml", 1731, 1},
    {".zed", 1732, 1},
    {".zeek", 1733, 1},
    {".zep", 1734, 1},
    {".zig", 1735, 1},
    {".zig.zon", 1736, 1},
    {".zil", 1737, 1},
    {".zimpl", 1738, 1},
    {".zmodel", 1739, 1},
    {".zmpl", 1740, 1},
    {".zone", 1741, 1},
    {".zpl", 1742, 1},
    {".zs", 1743, 1},
    {".zsh", 1744, 1},
    {".zsh-theme", 1745, 1},
};

}  // namespace

std::span<const KeyedRow> ExtensionRows() { return kRows; }
std::span<const std::string_view> ExtensionRowNames() { return kNames; }

}  // namespace tovrik::vexalang::data::internal
