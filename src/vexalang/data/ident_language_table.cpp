// clang-format off
// Language table: the canonical language names in ascending byte order with their ids and type codes
// (1 data, 2 programming, 3 markup, 4 prose), as three parallel arrays, and the group table as two.
// Written out from the language data once and reviewed as code; the counts and invariants are checked by
// ident_tables_test.cpp.
#include "vexalang/data/ident_data.h"

namespace tovrik::vexalang::data::internal {
namespace {

constexpr std::string_view kNames[833] = {
    "1C Enterprise",
    "2-Dimensional Array",
    "4D",
    "ABAP",
    "ABAP CDS",
    "ABNF",
    "AGS Script",
    "AIDL",
    "AL",
    "ALGOL",
    "AMPL",
    "ANTLR",
    "API Blueprint",
    "APL",
    "ASL",
    "ASN.1",
    "ASP.NET",
    "ATS",
    "ActionScript",
    "Ada",
    "Adblock Filter List",
    "Adobe Font Metrics",
    "Agda",
    "Aiken",
    "Aleo",
    "Alloy",
    "Alpine Abuild",
    "Altium Designer",
    "AngelScript",
    "Answer Set Programming",
    "Ant Build System",
    "Antlers",
    "ApacheConf",
    "Apex",
    "Apollo Guidance Computer",
    "AppleScript",
    "Arc",
    "AsciiDoc",
    "AspectJ",
    "Assembly",
    "Astro",
    "Asymptote",
    "Augeas",
    "AutoHotkey",
    "AutoIt",
    "Avro IDL",
    "Awk",
    "B",
    "B (Formal Method)",
    "B4X",
    "BAML",
    "BASIC",
    "BBCode",
    "BIRD2",
    "BQN",
    "Ballerina",
    "Batchfile",
    "Beef",
    "Befunge",
    "Berry",
    "BibTeX",
    "BibTeX Style",
    "Bicep",
    "Bikeshed",
    "Bison",
    "BitBake",
    "Blade",
    "BlitzBasic",
    "BlitzMax",
    "Blueprint",
    "Bluespec",
    "Bluespec BH",
    "Boo",
    "Boogie",
    "Brainfuck",
    "BrighterScript",
    "Brightscript",
    "Browserslist",
    "Bru",
    "BuildStream",
    "C",
    "C#",
    "C++",
    "C-ObjDump",
    "C2hs Haskell",
    "C3",
    "CAP CDS",
    "CIL",
    "CLIPS",
    "CMake",
    "COBOL",
    "CODEOWNERS",
    "COLLADA",
    "CQL",
    "CSON",
    "CSS",
    "CSV",
    "CUE",
    "CWeb",
    "Cabal Config",
    "Caddyfile",
    "Cadence",
    "Cairo",
    "Cairo Zero",
    "CameLIGO",
    "Cangjie",
    "Cap'n Proto",
    "Carbon",
    "CartoCSS",
    "Ceylon",
    "Chapel",
    "Charity",
    "Checksums",
    "ChucK",
    "Circom",
    "Cirru",
    "Clarion",
    "Clarity",
    "Classic ASP",
    "Clean",
    "Click",
    "Clojure",
    "Closure Templates",
    "Cloud Firestore Security Rules",
    "Clue",
    "CoNLL-U",
    "CodeQL",
    "CoffeeScript",
    "ColdFusion",
    "ColdFusion CFC",
    "Common Lisp",
    "Common Workflow Language",
    "Component Pascal",
    "Cooklang",
    "Cool",
    "Cpp-ObjDump",
    "Creole",
    "Crystal",
    "Csound",
    "Csound Document",
    "Csound Score",
    "Cuda",
    "Cue Sheet",
    "Curry",
    "Cycript",
    "Cylc",
    "Cypher",
    "Cython",
    "D",
    "D-ObjDump",
    "D2",
    "DIGITAL Command Language",
    "DM",
    "DNS Zone",
    "DTrace",
    "Dafny",
    "Darcs Patch",
    "Dart",
    "Daslang",
    "DataWeave",
    "Debian Package Control File",
    "DenizenScript",
    "Dhall",
    "Diff",
    "DirectX 3D File",
    "Dockerfile",
    "Dogescript",
    "Dotenv",
    "Dune",
    "Dylan",
    "E",
    "E-mail",
    "EBNF",
    "ECL",
    "ECLiPSe",
    "EJS",
    "EQ",
    "Eagle",
    "Earthly",
    "Easybuild",
    "Ecere Projects",
    "Ecmarkup",
    "Edge",
    "EdgeQL",
    "EditorConfig",
    "Edje Data Collection",
    "Eiffel",
    "Elixir",
    "Elm",
    "Elvish",
    "Elvish Transcript",
    "Emacs Lisp",
    "EmberScript",
    "Erlang",
    "Euphoria",
    "F#",
    "F*",
    "FIGlet Font",
    "FIRRTL",
    "FLUX",
    "FPP",
    "Factor",
    "Fancy",
    "Fantom",
    "Faust",
    "Fennel",
    "Filebench WML",
    "Filterscript",
    "FlatBuffers",
    "Flix",
    "Fluent",
    "Formatted",
    "Forth",
    "Fortran",
    "Fortran Free Form",
    "FreeBASIC",
    "FreeMarker",
    "Frege",
    "Futhark",
    "G-code",
    "GAML",
    "GAMS",
    "GAP",
    "GCC Machine Description",
    "GDB",
    "GDScript",
    "GDShader",
    "GEDCOM",
    "GLSL",
    "GN",
    "GSC",
    "Game Maker Language",
    "Gemfile.lock",
    "Gemini",
    "Genero 4gl",
    "Genero per",
    "Genie",
    "Genshi",
    "Gentoo Ebuild",
    "Gentoo Eclass",
    "Gerber Image",
    "Gettext Catalog",
    "Gherkin",
    "Git Attributes",
    "Git Commit",
    "Git Config",
    "Git Revision List",
    "Gleam",
    "Glimmer JS",
    "Glimmer TS",
    "Glyph",
    "Glyph Bitmap Distribution Format",
    "Gno",
    "Gnuplot",
    "Go",
    "Go Checksums",
    "Go Module",
    "Go Template",
    "Go Workspace",
    "Godot Resource",
    "Golo",
    "Gosu",
    "Grace",
    "Gradle",
    "Gradle Kotlin DSL",
    "Grammatical Framework",
    "Graph Modeling Language",
    "GraphQL",
    "Graphviz (DOT)",
    "Groovy",
    "Groovy Server Pages",
    "GtkRC",
    "HAProxy",
    "HCL",
    "HIP",
    "HLSL",
    "HOCON",
    "HTML",
    "HTML+ECR",
    "HTML+EEX",
    "HTML+ERB",
    "HTML+PHP",
    "HTML+Razor",
    "HTTP",
    "HXML",
    "Hack",
    "Haml",
    "Handlebars",
    "Harbour",
    "Hare",
    "Haskell",
    "Haxe",
    "HiveQL",
    "HolyC",
    "Hosts File",
    "Hurl",
    "Hy",
    "HyPhy",
    "IDL",
    "IGOR Pro",
    "IL Assembly",
    "INI",
    "IRC log",
    "ISPC",
    "Idris",
    "Ignore List",
    "ImHex Pattern Language",
    "ImageJ Macro",
    "Imba",
    "Inform 7",
    "Ink",
    "Inno Setup",
    "Io",
    "Ioke",
    "Isabelle",
    "Isabelle ROOT",
    "J",
    "JAR Manifest",
    "JASS",
    "JCL",
    "JFlex",
    "JSON",
    "JSON with Comments",
    "JSON5",
    "JSONLD",
    "JSONiq",
    "Jac",
    "Jai",
    "Janet",
    "Jasmin",
    "Java",
    "Java Properties",
    "Java Server Pages",
    "Java Template Engine",
    "JavaScript",
    "JavaScript+ERB",
    "Jest Snapshot",
    "JetBrains MPS",
    "Jinja",
    "Jison",
    "Jison Lex",
    "Jolie",
    "Jsonnet",
    "Julia",
    "Julia REPL",
    "Jupyter Notebook",
    "Just",
    "KCL",
    "KDL",
    "KFramework",
    "KRL",
    "Kaitai Struct",
    "KakouneScript",
    "KerboScript",
    "KiCad Layout",
    "KiCad Legacy Layout",
    "KiCad Schematic",
    "Kickstart",
    "Kit",
    "KoLmafia ASH",
    "Koka",
    "Kotlin",
    "Kusto",
    "LFE",
    "LLVM",
    "LOLCODE",
    "LSL",
    "LTspice Symbol",
    "LabVIEW",
    "Lambdapi",
    "Langium",
    "Lark",
    "Lasso",
    "Latte",
    "Lean",
    "Lean 4",
    "Leo",
    "Less",
    "Lex",
    "LigoLANG",
    "LilyPond",
    "Limbo",
    "Linear Programming",
    "Linker Script",
    "Linux Kernel Module",
    "Liquid",
    "Liquidsoap",
    "Literate Agda",
    "Literate CoffeeScript",
    "Literate Haskell",
    "LiveCode Script",
    "LiveScript",
    "Lobster",
    "Logos",
    "Logtalk",
    "LookML",
    "LoomScript",
    "Lua",
    "Luau",
    "M",
    "M3U",
    "M4",
    "M4Sugar",
    "MATLAB",
    "MAXScript",
    "MDX",
    "MLIR",
    "MQL4",
    "MQL5",
    "MTML",
    "MUF",
    "Macaulay2",
    "Makefile",
    "Mako",
    "Markdown",
    "Marko",
    "Mask",
    "Mathematical Programming System",
    "Maven POM",
    "Max",
    "MeTTa",
    "Mercury",
    "Mermaid",
    "Meson",
    "Metal",
    "Microsoft Developer Studio Project",
    "Microsoft Visual Studio Solution",
    "MiniD",
    "MiniScript",
    "MiniYAML",
    "MiniZinc",
    "MiniZinc Data",
    "Mint",
    "Mirah",
    "Modelica",
    "Modula-2",
    "Modula-3",
    "Module Management System",
    "Mojo",
    "Monkey",
    "Monkey C",
    "Moocode",
    "MoonBit",
    "MoonScript",
    "Motoko",
    "Motorola 68K Assembly",
    "Move",
    "Muse",
    "Mustache",
    "Myghty",
    "NASL",
    "NCL",
    "NEON",
    "NL",
    "NMODL",
    "NPM Config",
    "NSIS",
    "NWScript",
    "Nasal",
    "Nearley",
    "Nemerle",
    "NetLinx",
    "NetLinx+ERB",
    "NetLogo",
    "NewLisp",
    "Nextflow",
    "Nginx",
    "Nickel",
    "Nim",
    "Ninja",
    "Nit",
    "Nix",
    "Noir",
    "Nu",
    "NumPy",
    "Nunjucks",
    "Nushell",
    "OASv2-json",
    "OASv2-yaml",
    "OASv3-json",
    "OASv3-yaml",
    "OCaml",
    "OMNeT++ MSG",
    "OMNeT++ NED",
    "Oberon",
    "ObjDump",
    "Object Data Instance Notation",
    "ObjectScript",
    "Objective-C",
    "Objective-C++",
    "Objective-J",
    "Odin",
    "Omgrofl",
    "Opa",
    "Opal",
    "Open Policy Agent",
    "OpenAPI Specification v2",
    "OpenAPI Specification v3",
    "OpenCL",
    "OpenEdge ABL",
    "OpenQASM",
    "OpenRC runscript",
    "OpenSCAD",
    "OpenStep Property List",
    "OpenType Feature File",
    "Option List",
    "Org",
    "OverPy",
    "OverpassQL",
    "Ox",
    "Oxygene",
    "Oz",
    "P4",
    "PDDL",
    "PEG.js",
    "PHP",
    "PLSQL",
    "PLpgSQL",
    "POV-Ray SDL",
    "Pact",
    "Pan",
    "Papyrus",
    "Parrot",
    "Parrot Assembly",
    "Parrot Internal Representation",
    "Pascal",
    "Pawn",
    "Pep8",
    "Perl",
    "Pic",
    "Pickle",
    "PicoLisp",
    "PigLatin",
    "Pike",
    "Pip Requirements",
    "Pkl",
    "PlantUML",
    "Pod",
    "Pod 6",
    "PogoScript",
    "Polar",
    "Pony",
    "Portugol",
    "PostCSS",
    "PostScript",
    "Power Query",
    "PowerBuilder",
    "PowerShell",
    "Praat",
    "Prisma",
    "Pro*C",
    "Processing",
    "Procfile",
    "Proguard",
    "Prolog",
    "Promela",
    "Propeller Spin",
    "Protocol Buffer",
    "Protocol Buffer Text Format",
    "Public Key",
    "Pug",
    "Puppet",
    "Pure Data",
    "PureBasic",
    "PureScript",
    "Pyret",
    "Python",
    "Python console",
    "Python traceback",
    "Q#",
    "QML",
    "QMake",
    "Qt Script",
    "Quake",
    "QuakeC",
    "Quartus Simulation IP",
    "QuickBASIC",
    "Quint",
    "R",
    "RAML",
    "RAScript",
    "RBS",
    "RDoc",
    "REALbasic",
    "REXX",
    "RMarkdown",
    "RON",
    "ROS Interface",
    "RPC",
    "RPGLE",
    "RPM Spec",
    "RUNOFF",
    "Racket",
    "Ragel",
    "Raku",
    "Rascal",
    "Raw token data",
    "ReScript",
    "Readline Config",
    "Reason",
    "ReasonLIGO",
    "Rebol",
    "Record Jar",
    "Red",
    "Redcode",
    "Redirect Rules",
    "Redscript",
    "Regular Expression",
    "Ren'Py",
    "RenderScript",
    "Rez",
    "Rhai",
    "Rich Text Format",
    "Ring",
    "Riot",
    "RobotFramework",
    "Robots Exclusion Rules",
    "Roc",
    "Rocq Prover",
    "Roff",
    "Roff Manpage",
    "Rouge",
    "RouterOS Script",
    "Ruby",
    "Rust",
    "SAS",
    "SCSS",
    "SELinux Policy",
    "SIP",
    "SMT",
    "SPARQL",
    "SQF",
    "SQL",
    "SQLPL",
    "SRecode Template",
    "SSH Config",
    "STAR",
    "STL",
    "STON",
    "SVG",
    "SWIG",
    "Sage",
    "Sail",
    "Salt",
    "Sass",
    "Scala",
    "Scaml",
    "Scenic",
    "Scheme",
    "Scilab",
    "Self",
    "ShaderLab",
    "Shell",
    "ShellCheck Config",
    "ShellSession",
    "Shen",
    "Sieve",
    "Simple File Verification",
    "Singularity",
    "Slang",
    "Slash",
    "Slice",
    "Slim",
    "Slint",
    "SmPL",
    "Smali",
    "Smalltalk",
    "Smarty",
    "Smithy",
    "Snakemake",
    "Solidity",
    "Soong",
    "SourcePawn",
    "SpiceDB Schema",
    "Spline Font Database",
    "Squirrel",
    "Stan",
    "Standard ML",
    "Starlark",
    "Stata",
    "StringTemplate",
    "Stylus",
    "SubRip Text",
    "SugarSS",
    "SuperCollider",
    "SurrealQL",
    "Survex data",
    "Svelte",
    "Sway",
    "Sweave",
    "Swift",
    "SystemVerilog",
    "TI Program",
    "TL-Verilog",
    "TLA",
    "TMDL",
    "TOML",
    "TSPLIB data",
    "TSQL",
    "TSV",
    "TSX",
    "TXL",
    "Tact",
    "Talon",
    "Tape",
    "Tcl",
    "Tcsh",
    "TeX",
    "Tea",
    "Teal",
    "Terra",
    "Terraform Template",
    "Texinfo",
    "Text",
    "TextGrid",
    "TextMate Properties",
    "Textile",
    "Thrift",
    "Toit",
    "Tolk",
    "Tor Config",
    "Tree-sitter Query",
    "Turing",
    "Turtle",
    "Twig",
    "Type Language",
    "TypeScript",
    "TypeSpec",
    "Typst",
    "Unified Parallel C",
    "Unity3D Asset",
    "Unix Assembly",
    "Uno",
    "UnrealScript",
    "Untyped Plutus Core",
    "UrWeb",
    "V",
    "VBA",
    "VBScript",
    "VCL",
    "VHDL",
    "Vala",
    "Valve Data Format",
    "Velocity Template Language",
    "Vento",
    "Verilog",
    "Verse",
    "Vespa Schema Definition",
    "Vim Help File",
    "Vim Snippet",
    "Vim script",
    "Visual Basic .NET",
    "Visual Basic 6.0",
    "Volt",
    "Vue",
    "Vyper",
    "WDL",
    "WGSL",
    "Wavefront Material",
    "Wavefront Object",
    "Web Ontology Language",
    "WebAssembly",
    "WebAssembly Interface Type",
    "WebIDL",
    "WebVTT",
    "Wget Config",
    "Whiley",
    "Wikitext",
    "Win32 Message File",
    "Windows Registry Entries",
    "Witcher Script",
    "Wolfram Language",
    "Wollok",
    "World of Warcraft Addon Data",
    "Wren",
    "X BitMap",
    "X Font Directory Index",
    "X PixMap",
    "X10",
    "XC",
    "XCompose",
    "XML",
    "XML Property List",
    "XPages",
    "XProc",
    "XQuery",
    "XS",
    "XSLT",
    "Xmake",
    "Xojo",
    "Xonsh",
    "Xtend",
    "YAML",
    "YANG",
    "YARA",
    "YASnippet",
    "Yacc",
    "Yul",
    "ZAP",
    "ZIL",
    "Zeek",
    "ZenScript",
    "Zephir",
    "Zig",
    "Zimpl",
    "Zmodel",
    "cURL Config",
    "crontab",
    "desktop",
    "dircolors",
    "eC",
    "edn",
    "fish",
    "hoon",
    "iCalendar",
    "jq",
    "kvlang",
    "mIRC Script",
    "mcfunction",
    "mdsvex",
    "mupad",
    "nanorc",
    "nesC",
    "ooc",
    "pkg-config",
    "q",
    "reStructuredText",
    "sed",
    "templ",
    "ucode",
    "vCard",
    "wisp",
    "xBase",
};

constexpr std::int64_t kIDs[833] = {
    0,  // 1C Enterprise
    387204628,  // 2-Dimensional Array
    577529595,  // 4D
    1,  // ABAP
    2,  // ABAP CDS
    3,  // ABNF
    4,  // AGS Script
    5,  // AIDL
    6,  // AL
    7,  // ALGOL
    9,  // AMPL
    10,  // ANTLR
    11,  // API Blueprint
    12,  // APL
    13,  // ASL
    597485051,  // ASN.1
    564186416,  // ASP.NET
    574752083,  // ATS
    768832005,  // ActionScript
    582545919,  // Ada
    295701043,  // Adblock Filter List
    147198098,  // Adobe Font Metrics
    753417853,  // Agda
    899409497,  // Aiken
    566431048,  // Aleo
    475254007,  // Alloy
    14,  // Alpine Abuild
    15,  // Altium Designer
    16,  // AngelScript
    17,  // Answer Set Programming
    18,  // Ant Build System
    19,  // Antlers
    20,  // ApacheConf
    634977832,  // Apex
    582380630,  // Apollo Guidance Computer
    186189737,  // AppleScript
    663671688,  // Arc
    22,  // AsciiDoc
    23,  // AspectJ
    24,  // Assembly
    25,  // Astro
    26,  // Asymptote
    27,  // Augeas
    28,  // AutoHotkey
    29,  // AutoIt
    30,  // Avro IDL
    31,  // Awk
    32,  // B
    33,  // B (Formal Method)
    34,  // B4X
    35,  // BAML
    36,  // BASIC
    37,  // BBCode
    38,  // BIRD2
    39,  // BQN
    720859680,  // Ballerina
    159770000,  // Batchfile
    545626333,  // Beef
    761051838,  // Befunge
    121855308,  // Berry
    982188347,  // BibTeX
    909569041,  // BibTeX Style
    321200902,  // Bicep
    1055528081,  // Bikeshed
    1038568032,  // Bison
    999365513,  // BitBake
    939446520,  // Blade
    2120942,  // BlitzBasic
    901358542,  // BlitzMax
    765545512,  // Blueprint
    708554912,  // Bluespec
    641580358,  // Bluespec BH
    263516178,  // Boo
    955017407,  // Boogie
    394220904,  // Brainfuck
    833230229,  // BrighterScript
    753475153,  // Brightscript
    461071416,  // Browserslist
    906627898,  // Bru
    84359046,  // BuildStream
    41,  // C
    42,  // C#
    43,  // C++
    44,  // C-ObjDump
    45,  // C2hs Haskell
    46,  // C3
    47,  // CAP CDS
    48,  // CIL
    49,  // CLIPS
    50,  // CMake
    51,  // COBOL
    52,  // CODEOWNERS
    53,  // COLLADA
    54,  // CQL
    55,  // CSON
    56,  // CSS
    57,  // CSV
    58,  // CUE
    59,  // CWeb
    60,  // Cabal Config
    61,  // Caddyfile
    62,  // Cadence
    63,  // Cairo
    64,  // Cairo Zero
    65,  // CameLIGO
    66,  // Cangjie
    67,  // Cap'n Proto
    68,  // Carbon
    70,  // CartoCSS
    71,  // Ceylon
    72,  // Chapel
    73,  // Charity
    74,  // Checksums
    75,  // ChucK
    76,  // Circom
    77,  // Cirru
    78,  // Clarion
    79,  // Clarity
    8,  // Classic ASP
    80,  // Clean
    81,  // Click
    82,  // Clojure
    83,  // Closure Templates
    84,  // Cloud Firestore Security Rules
    85,  // Clue
    86,  // CoNLL-U
    87,  // CodeQL
    88,  // CoffeeScript
    89,  // ColdFusion
    90,  // ColdFusion CFC
    91,  // Common Lisp
    92,  // Common Workflow Language
    93,  // Component Pascal
    94,  // Cooklang
    95,  // Cool
    96,  // Cpp-ObjDump
    97,  // Creole
    98,  // Crystal
    99,  // Csound
    100,  // Csound Document
    101,  // Csound Score
    102,  // Cuda
    103,  // Cue Sheet
    104,  // Curry
    105,  // Cycript
    106,  // Cylc
    107,  // Cypher
    108,  // Cython
    109,  // D
    110,  // D-ObjDump
    111,  // D2
    112,  // DIGITAL Command Language
    627413394,  // DM
    1053542470,  // DNS Zone
    287489414,  // DTrace
    969323346,  // Dafny
    75122305,  // Darcs Patch
    208437166,  // Dart
    648759486,  // Daslang
    974514097,  // DataWeave
    527438264,  // Debian Package Control File
    435000929,  // DenizenScript
    793969321,  // Dhall
    502228052,  // Diff
    201049282,  // DirectX 3D File
    993149894,  // Dockerfile
    638428991,  // Dogescript
    111148035,  // Dotenv
    754574151,  // Dune
    575500617,  // Dylan
    302397704,  // E
    602507861,  // E-mail
    342399445,  // EBNF
    976380523,  // ECL
    539127284,  // ECLiPSe
    102930850,  // EJS
    596867005,  // EQ
    13831486,  // Eagle
    963512632,  // Earthly
    342840477,  // Easybuild
    463584982,  // Ecere Projects
    844766630,  // Ecmarkup
    460509620,  // Edge
    364853435,  // EdgeQL
    96139566,  // EditorConfig
    1030691823,  // Edje Data Collection
    1042913436,  // Eiffel
    67307948,  // Elixir
    515361645,  // Elm
    570996448,  // Elvish
    282018961,  // Elvish Transcript
    87533573,  // Emacs Lisp
    476430918,  // EmberScript
    109195975,  // Erlang
    880693982,  // Euphoria
    840742197,  // F#
    336943375,  // F*
    686129783,  // FIGlet Font
    906694254,  // FIRRTL
    378137431,  // FLUX
    252360067,  // FPP
    1058849016,  // Factor
    397188291,  // Fancy
    72098040,  // Fantom
    622529198,  // Faust
    239946126,  // Fennel
    1040567511,  // Filebench WML
    376936178,  // Filterscript
    577640576,  // FlatBuffers
    800935960,  // Flix
    206353404,  // Fluent
    113,  // Formatted
    114,  // Forth
    115,  // Fortran
    116,  // Fortran Free Form
    117,  // FreeBASIC
    118,  // FreeMarker
    119,  // Frege
    120,  // Futhark
    121,  // G-code
    122,  // GAML
    123,  // GAMS
    124,  // GAP
    125,  // GCC Machine Description
    126,  // GDB
    127,  // GDScript
    128,  // GDShader
    129,  // GEDCOM
    130,  // GLSL
    131,  // GN
    132,  // GSC
    133,  // Game Maker Language
    134,  // Gemfile.lock
    135,  // Gemini
    136,  // Genero 4gl
    137,  // Genero per
    138,  // Genie
    139,  // Genshi
    140,  // Gentoo Ebuild
    141,  // Gentoo Eclass
    142,  // Gerber Image
    143,  // Gettext Catalog
    144,  // Gherkin
    145,  // Git Attributes
    131750475,  // Git Commit
    807968997,  // Git Config
    276110092,  // Git Revision List
    1054258749,  // Gleam
    5523150,  // Glimmer JS
    95110458,  // Glimmer TS
    97445592,  // Glyph
    997665271,  // Glyph Bitmap Distribution Format
    279301301,  // Gno
    657219781,  // Gnuplot
    630190396,  // Go
    35522754,  // Go Checksums
    947461016,  // Go Module
    247918769,  // Go Template
    934546256,  // Go Workspace
    738107771,  // Godot Resource
    1021055169,  // Golo
    617753427,  // Gosu
    544012938,  // Grace
    142237555,  // Gradle
    432600901,  // Gradle Kotlin DSL
    752713718,  // Grammatical Framework
    904513338,  // Graph Modeling Language
    342149323,  // GraphQL
    506270357,  // Graphviz (DOT)
    18631373,  // Groovy
    534604453,  // Groovy Server Pages
    876401352,  // GtkRC
    366607477,  // HAProxy
    545225458,  // HCL
    674379998,  // HIP
    575932052,  // HLSL
    679725279,  // HOCON
    146,  // HTML
    147,  // HTML+ECR
    148,  // HTML+EEX
    149,  // HTML+ERB
    150,  // HTML+PHP
    151,  // HTML+Razor
    152,  // HTTP
    153,  // HXML
    154,  // Hack
    155,  // Haml
    156,  // Handlebars
    157,  // Harbour
    158,  // Hare
    159,  // Haskell
    160,  // Haxe
    161,  // HiveQL
    162,  // HolyC
    163,  // Hosts File
    164,  // Hurl
    165,  // Hy
    166,  // HyPhy
    167,  // IDL
    168,  // IGOR Pro
    169,  // IL Assembly
    170,  // INI
    171,  // IRC log
    327071,  // ISPC
    172,  // Idris
    173,  // Ignore List
    805861688,  // ImHex Pattern Language
    575143428,  // ImageJ Macro
    1057618448,  // Imba
    136500913,  // Inform 7
    838252715,  // Ink
    628696018,  // Inno Setup
    405027341,  // Io
    614806788,  // Ioke
    531928707,  // Isabelle
    801511666,  // Isabelle ROOT
    970508358,  // J
    107741736,  // JAR Manifest
    504860504,  // JASS
    316620079,  // JCL
    754568496,  // JFlex
    174,  // JSON
    175,  // JSON with Comments
    176,  // JSON5
    177,  // JSONLD
    179,  // JSONiq
    180,  // Jac
    181,  // Jai
    182,  // Janet
    456760091,  // Jasmin
    623951822,  // Java
    519377561,  // Java Properties
    212521134,  // Java Server Pages
    599494012,  // Java Template Engine
    183,  // JavaScript
    184,  // JavaScript+ERB
    185,  // Jest Snapshot
    186,  // JetBrains MPS
    187,  // Jinja
    188,  // Jison
    189,  // Jison Lex
    190,  // Jolie
    191,  // Jsonnet
    192,  // Julia
    193,  // Julia REPL
    194,  // Jupyter Notebook
    195,  // Just
    196,  // KCL
    197,  // KDL
    198,  // KFramework
    199,  // KRL
    200,  // Kaitai Struct
    201,  // KakouneScript
    202,  // KerboScript
    203,  // KiCad Layout
    204,  // KiCad Legacy Layout
    205,  // KiCad Schematic
    206,  // Kickstart
    207,  // Kit
    208,  // KoLmafia ASH
    209,  // Koka
    210,  // Kotlin
    211,  // Kusto
    212,  // LFE
    213,  // LLVM
    214,  // LOLCODE
    215,  // LSL
    216,  // LTspice Symbol
    217,  // LabVIEW
    218,  // Lambdapi
    219,  // Langium
    220,  // Lark
    56989767,  // Lasso
    935540407,  // Latte
    182654433,  // Lean
    455147478,  // Lean 4
    916034822,  // Leo
    300330544,  // Less
    444579895,  // Lex
    722907202,  // LigoLANG
    238691782,  // LilyPond
    117796209,  // Limbo
    842748834,  // Linear Programming
    681177555,  // Linker Script
    49665008,  // Linux Kernel Module
    251373770,  // Liquid
    614641732,  // Liquidsoap
    720129212,  // Literate Agda
    842055044,  // Literate CoffeeScript
    473249804,  // Literate Haskell
    89424188,  // LiveCode Script
    61076311,  // LiveScript
    790066842,  // Lobster
    578187796,  // Logos
    221,  // Logtalk
    1013740324,  // LookML
    333972189,  // LoomScript
    121581742,  // Lua
    365050359,  // Luau
    125679234,  // M
    89638692,  // M3U
    1050061805,  // M4
    858186613,  // M4Sugar
    505581596,  // MATLAB
    402582362,  // MAXScript
    512838272,  // MDX
    448253929,  // MLIR
    480346175,  // MQL4
    890978383,  // MQL5
    563705023,  // MTML
    913495352,  // MUF
    34167825,  // Macaulay2
    159771610,  // Makefile
    604165870,  // Mako
    222,  // Markdown
    223,  // Marko
    224,  // Mask
    225,  // Mathematical Programming System
    226,  // Maven POM
    227,  // Max
    228,  // MeTTa
    229,  // Mercury
    230,  // Mermaid
    231,  // Meson
    232,  // Metal
    233,  // Microsoft Developer Studio Project
    234,  // Microsoft Visual Studio Solution
    235,  // MiniD
    236,  // MiniScript
    237,  // MiniYAML
    238,  // MiniZinc
    239,  // MiniZinc Data
    240,  // Mint
    241,  // Mirah
    242,  // Modelica
    243,  // Modula-2
    244,  // Modula-3
    245,  // Module Management System
    246,  // Mojo
    247,  // Monkey
    248,  // Monkey C
    249,  // Moocode
    250,  // MoonBit
    251,  // MoonScript
    252,  // Motoko
    253,  // Motorola 68K Assembly
    254,  // Move
    255,  // Muse
    256,  // Mustache
    257,  // Myghty
    258,  // NASL
    259,  // NCL
    260,  // NEON
    261,  // NL
    262,  // NMODL
    263,  // NPM Config
    264,  // NSIS
    265,  // NWScript
    266,  // Nasal
    267,  // Nearley
    268,  // Nemerle
    269,  // NetLinx
    270,  // NetLinx+ERB
    271,  // NetLogo
    272,  // NewLisp
    273,  // Nextflow
    274,  // Nginx
    1067292664,  // Nickel
    275,  // Nim
    276,  // Ninja
    277,  // Nit
    278,  // Nix
    279,  // Noir
    280,  // Nu
    281,  // NumPy
    282,  // Nunjucks
    283,  // Nushell
    284,  // OASv2-json
    285,  // OASv2-yaml
    286,  // OASv3-json
    287,  // OASv3-yaml
    288,  // OCaml
    289,  // OMNeT++ MSG
    290,  // OMNeT++ NED
    291,  // Oberon
    292,  // ObjDump
    293,  // Object Data Instance Notation
    294,  // ObjectScript
    295,  // Objective-C
    296,  // Objective-C++
    297,  // Objective-J
    298,  // Odin
    299,  // Omgrofl
    300,  // Opa
    301,  // Opal
    840483232,  // Open Policy Agent
    7158308,  // OpenAPI Specification v2
    845513414,  // OpenAPI Specification v3
    778506422,  // OpenCL
    714775450,  // OpenEdge ABL
    153739399,  // OpenQASM
    66596283,  // OpenRC runscript
    390635380,  // OpenSCAD
    598917541,  // OpenStep Property List
    374317347,  // OpenType Feature File
    723589315,  // Option List
    172372645,  // Org
    492781155,  // OverPy
    689079655,  // OverpassQL
    534395245,  // Ox
    780921418,  // Oxygene
    38123008,  // Oz
    348895984,  // P4
    736235603,  // PDDL
    239987435,  // PEG.js
    1011740367,  // PHP
    1059506985,  // PLSQL
    1055689964,  // PLpgSQL
    411315078,  // POV-Ray SDL
    756774415,  // Pact
    381579495,  // Pan
    88783155,  // Papyrus
    895912515,  // Parrot
    316116714,  // Parrot Assembly
    672836808,  // Parrot Internal Representation
    985265306,  // Pascal
    932138107,  // Pawn
    840372442,  // Pep8
    302,  // Perl
    66393712,  // Pic
    96796939,  // Pickle
    968824035,  // PicoLisp
    857366770,  // PigLatin
    213391361,  // Pike
    684385621,  // Pip Requirements
    288822799,  // Pkl
    833504686,  // PlantUML
    548103811,  // Pod
    676443657,  // Pod 6
    412248906,  // PogoScript
    839112914,  // Polar
    3154887,  // Pony
    600535353,  // Portugol
    262764437,  // PostCSS
    835913798,  // PostScript
    37496382,  // Power Query
    835640247,  // PowerBuilder
    490431766,  // PowerShell
    106029007,  // Praat
    499933428,  // Prisma
    991047534,  // Pro*C
    801909478,  // Processing
    305313959,  // Procfile
    716513858,  // Proguard
    85518829,  // Prolog
    441858312,  // Promela
    811490436,  // Propeller Spin
    238731090,  // Protocol Buffer
    576540577,  // Protocol Buffer Text Format
    396034827,  // Public Key
    688157925,  // Pug
    481093858,  // Puppet
    598186058,  // Pure Data
    828712153,  // PureBasic
    872662738,  // PureScript
    252961827,  // Pyret
    303,  // Python
    304,  // Python console
    305,  // Python traceback
    306,  // Q#
    307,  // QML
    308,  // QMake
    309,  // Qt Script
    310,  // Quake
    311,  // QuakeC
    313,  // Quartus Simulation IP
    314,  // QuickBASIC
    315,  // Quint
    316,  // R
    317,  // RAML
    318,  // RAScript
    319,  // RBS
    320,  // RDoc
    321,  // REALbasic
    322,  // REXX
    323,  // RMarkdown
    324,  // RON
    325,  // ROS Interface
    326,  // RPC
    327,  // RPGLE
    328,  // RPM Spec
    329,  // RUNOFF
    330,  // Racket
    331,  // Ragel
    332,  // Raku
    333,  // Rascal
    334,  // Raw token data
    335,  // ReScript
    336,  // Readline Config
    337,  // Reason
    338,  // ReasonLIGO
    339,  // Rebol
    340,  // Record Jar
    341,  // Red
    342,  // Redcode
    343,  // Redirect Rules
    344,  // Redscript
    345,  // Regular Expression
    879973502,  // Ren'Py
    140520029,  // RenderScript
    498022874,  // Rez
    713228814,  // Rhai
    1487116,  // Rich Text Format
    584629340,  // Ring
    878396783,  // Riot
    364012994,  // RobotFramework
    1037270393,  // Robots Exclusion Rules
    440182480,  // Roc
    69,  // Rocq Prover
    694998503,  // Roff
    612669833,  // Roff Manpage
    525611981,  // Rouge
    592853203,  // RouterOS Script
    924828184,  // Ruby
    492945732,  // Rust
    308530525,  // SAS
    777229110,  // SCSS
    880010326,  // SELinux Policy
    796891177,  // SIP
    268641048,  // SMT
    606736716,  // SPARQL
    370782599,  // SQF
    981977710,  // SQL
    954406157,  // SQLPL
    768375256,  // SRecode Template
    825123505,  // SSH Config
    424510560,  // STAR
    455361735,  // STL
    913934493,  // STON
    778745016,  // SVG
    1066250075,  // SWIG
    287937386,  // Sage
    1029438153,  // Sail
    901865443,  // Salt
    551729188,  // Sass
    386764171,  // Scala
    192401602,  // Scaml
    619814037,  // Scenic
    827022301,  // Scheme
    848086925,  // Scilab
    560675028,  // Self
    664257356,  // ShaderLab
    346,  // Shell
    347,  // ShellCheck Config
    348,  // ShellSession
    349,  // Shen
    350,  // Sieve
    351,  // Simple File Verification
    352,  // Singularity
    353,  // Slang
    354,  // Slash
    355,  // Slice
    356,  // Slim
    357,  // Slint
    358,  // SmPL
    359,  // Smali
    360,  // Smalltalk
    361,  // Smarty
    362,  // Smithy
    363,  // Snakemake
    364,  // Solidity
    365,  // Soong
    366,  // SourcePawn
    367,  // SpiceDB Schema
    368,  // Spline Font Database
    369,  // Squirrel
    370,  // Stan
    371,  // Standard ML
    960266174,  // Starlark
    319839919,  // Stata
    883121756,  // StringTemplate
    1020372929,  // Stylus
    135394614,  // SubRip Text
    826404698,  // SugarSS
    136157387,  // SuperCollider
    735141027,  // SurrealQL
    24470517,  // Survex data
    928734530,  // Svelte
    271471144,  // Sway
    558779190,  // Sweave
    738969397,  // Swift
    137821318,  // SystemVerilog
    58013897,  // TI Program
    118656070,  // TL-Verilog
    266692985,  // TLA
    769162295,  // TMDL
    351003371,  // TOML
    821061370,  // TSPLIB data
    918334941,  // TSQL
    1035892117,  // TSV
    94901924,  // TSX
    367362590,  // TXL
    606708469,  // Tact
    959889508,  // Talon
    516874200,  // Tape
    277559317,  // Tcl
    400539956,  // Tcsh
    750619028,  // TeX
    704425166,  // Tea
    719038619,  // Teal
    850247683,  // Terra
    856832701,  // Terraform Template
    988020015,  // Texinfo
    372,  // Text
    373,  // TextGrid
    374,  // TextMate Properties
    375,  // Textile
    376,  // Thrift
    377,  // Toit
    678673060,  // Tolk
    1016912802,  // Tor Config
    611001420,  // Tree-sitter Query
    1061017857,  // Turing
    422654056,  // Turtle
    368717049,  // Twig
    632765617,  // Type Language
    378,  // TypeScript
    379,  // TypeSpec
    380,  // Typst
    381,  // Unified Parallel C
    382,  // Unity3D Asset
    383,  // Unix Assembly
    384,  // Uno
    385,  // UnrealScript
    386,  // Untyped Plutus Core
    387,  // UrWeb
    388,  // V
    389,  // VBA
    390,  // VBScript
    391,  // VCL
    392,  // VHDL
    393,  // Vala
    394,  // Valve Data Format
    395,  // Velocity Template Language
    396,  // Vento
    397,  // Verilog
    398,  // Verse
    587879709,  // Vespa Schema Definition
    508563686,  // Vim Help File
    249733930,  // Vim Snippet
    90580410,  // Vim script
    1005329927,  // Visual Basic .NET
    842459219,  // Visual Basic 6.0
    884949712,  // Volt
    662169370,  // Vue
    1055641948,  // Vyper
    58100537,  // WDL
    650662890,  // WGSL
    59510668,  // Wavefront Material
    741726335,  // Wavefront Object
    952914317,  // Web Ontology Language
    956556503,  // WebAssembly
    134534086,  // WebAssembly Interface Type
    23406501,  // WebIDL
    658679714,  // WebVTT
    668457123,  // Wget Config
    888779559,  // Whiley
    380923112,  // Wikitext
    950967261,  // Win32 Message File
    403758253,  // Windows Registry Entries
    360478203,  // Witcher Script
    222489079,  // Wolfram Language
    632745969,  // Wollok
    639506711,  // World of Warcraft Addon Data
    713580619,  // Wren
    782911107,  // X BitMap
    208700028,  // X Font Directory Index
    184216507,  // X PixMap
    1051016782,  // X10
    483556938,  // XC
    225167241,  // XCompose
    399,  // XML
    400,  // XML Property List
    401,  // XPages
    402,  // XProc
    403,  // XQuery
    404,  // XS
    405,  // XSLT
    406,  // Xmake
    557383204,  // Xojo
    614078284,  // Xonsh
    245930251,  // Xtend
    407,  // YAML
    408,  // YANG
    409,  // YARA
    410,  // YASnippet
    411,  // Yacc
    412,  // Yul
    413,  // ZAP
    414,  // ZIL
    40,  // Zeek
    415,  // ZenScript
    416,  // Zephir
    417,  // Zig
    418,  // Zimpl
    419,  // Zmodel
    420,  // cURL Config
    421,  // crontab
    422,  // desktop
    423,  // dircolors
    424,  // eC
    425,  // edn
    426,  // fish
    427,  // hoon
    428,  // iCalendar
    429,  // jq
    430,  // kvlang
    431,  // mIRC Script
    462488745,  // mcfunction
    566198445,  // mdsvex
    982419025,  // mupad
    775996197,  // nanorc
    174408036,  // nesC
    242827749,  // ooc
    925023573,  // pkg-config
    970539067,  // q
    375596007,  // reStructuredText
    847830017,  // sed
    795579337,  // templ
    365454253,  // ucode
    851476558,  // vCard
    713563585,  // wisp
    431539183,  // xBase
};

constexpr std::uint8_t kTypes[833] = {
    2,  // 1C Enterprise
    1,  // 2-Dimensional Array
    2,  // 4D
    2,  // ABAP
    2,  // ABAP CDS
    1,  // ABNF
    2,  // AGS Script
    2,  // AIDL
    2,  // AL
    2,  // ALGOL
    2,  // AMPL
    2,  // ANTLR
    3,  // API Blueprint
    2,  // APL
    2,  // ASL
    1,  // ASN.1
    2,  // ASP.NET
    2,  // ATS
    2,  // ActionScript
    2,  // Ada
    1,  // Adblock Filter List
    1,  // Adobe Font Metrics
    2,  // Agda
    2,  // Aiken
    2,  // Aleo
    2,  // Alloy
    2,  // Alpine Abuild
    1,  // Altium Designer
    2,  // AngelScript
    2,  // Answer Set Programming
    1,  // Ant Build System
    3,  // Antlers
    1,  // ApacheConf
    2,  // Apex
    2,  // Apollo Guidance Computer
    2,  // AppleScript
    2,  // Arc
    4,  // AsciiDoc
    2,  // AspectJ
    2,  // Assembly
    3,  // Astro
    2,  // Asymptote
    2,  // Augeas
    2,  // AutoHotkey
    2,  // AutoIt
    1,  // Avro IDL
    2,  // Awk
    2,  // B
    2,  // B (Formal Method)
    2,  // B4X
    2,  // BAML
    2,  // BASIC
    3,  // BBCode
    1,  // BIRD2
    2,  // BQN
    2,  // Ballerina
    2,  // Batchfile
    2,  // Beef
    2,  // Befunge
    2,  // Berry
    3,  // BibTeX
    2,  // BibTeX Style
    2,  // Bicep
    3,  // Bikeshed
    2,  // Bison
    2,  // BitBake
    3,  // Blade
    2,  // BlitzBasic
    2,  // BlitzMax
    3,  // Blueprint
    2,  // Bluespec
    2,  // Bluespec BH
    2,  // Boo
    2,  // Boogie
    2,  // Brainfuck
    2,  // BrighterScript
    2,  // Brightscript
    1,  // Browserslist
    3,  // Bru
    1,  // BuildStream
    2,  // C
    2,  // C#
    2,  // C++
    1,  // C-ObjDump
    2,  // C2hs Haskell
    2,  // C3
    2,  // CAP CDS
    1,  // CIL
    2,  // CLIPS
    2,  // CMake
    2,  // COBOL
    1,  // CODEOWNERS
    1,  // COLLADA
    2,  // CQL
    1,  // CSON
    3,  // CSS
    1,  // CSV
    2,  // CUE
    2,  // CWeb
    1,  // Cabal Config
    1,  // Caddyfile
    2,  // Cadence
    2,  // Cairo
    2,  // Cairo Zero
    2,  // CameLIGO
    2,  // Cangjie
    2,  // Cap'n Proto
    2,  // Carbon
    2,  // CartoCSS
    2,  // Ceylon
    2,  // Chapel
    2,  // Charity
    1,  // Checksums
    2,  // ChucK
    2,  // Circom
    2,  // Cirru
    2,  // Clarion
    2,  // Clarity
    2,  // Classic ASP
    2,  // Clean
    2,  // Click
    2,  // Clojure
    3,  // Closure Templates
    1,  // Cloud Firestore Security Rules
    2,  // Clue
    1,  // CoNLL-U
    2,  // CodeQL
    2,  // CoffeeScript
    2,  // ColdFusion
    2,  // ColdFusion CFC
    2,  // Common Lisp
    2,  // Common Workflow Language
    2,  // Component Pascal
    3,  // Cooklang
    2,  // Cool
    1,  // Cpp-ObjDump
    4,  // Creole
    2,  // Crystal
    2,  // Csound
    2,  // Csound Document
    2,  // Csound Score
    2,  // Cuda
    1,  // Cue Sheet
    2,  // Curry
    2,  // Cycript
    1,  // Cylc
    2,  // Cypher
    2,  // Cython
    2,  // D
    1,  // D-ObjDump
    3,  // D2
    2,  // DIGITAL Command Language
    2,  // DM
    1,  // DNS Zone
    2,  // DTrace
    2,  // Dafny
    1,  // Darcs Patch
    2,  // Dart
    2,  // Daslang
    2,  // DataWeave
    1,  // Debian Package Control File
    2,  // DenizenScript
    2,  // Dhall
    1,  // Diff
    1,  // DirectX 3D File
    2,  // Dockerfile
    2,  // Dogescript
    1,  // Dotenv
    2,  // Dune
    2,  // Dylan
    2,  // E
    1,  // E-mail
    1,  // EBNF
    2,  // ECL
    2,  // ECLiPSe
    3,  // EJS
    2,  // EQ
    1,  // Eagle
    2,  // Earthly
    1,  // Easybuild
    1,  // Ecere Projects
    3,  // Ecmarkup
    3,  // Edge
    2,  // EdgeQL
    1,  // EditorConfig
    1,  // Edje Data Collection
    2,  // Eiffel
    2,  // Elixir
    2,  // Elm
    2,  // Elvish
    2,  // Elvish Transcript
    2,  // Emacs Lisp
    2,  // EmberScript
    2,  // Erlang
    2,  // Euphoria
    2,  // F#
    2,  // F*
    1,  // FIGlet Font
    2,  // FIRRTL
    2,  // FLUX
    2,  // FPP
    2,  // Factor
    2,  // Fancy
    2,  // Fantom
    2,  // Faust
    2,  // Fennel
    2,  // Filebench WML
    2,  // Filterscript
    1,  // FlatBuffers
    2,  // Flix
    2,  // Fluent
    1,  // Formatted
    2,  // Forth
    2,  // Fortran
    2,  // Fortran Free Form
    2,  // FreeBASIC
    2,  // FreeMarker
    2,  // Frege
    2,  // Futhark
    2,  // G-code
    2,  // GAML
    2,  // GAMS
    2,  // GAP
    2,  // GCC Machine Description
    2,  // GDB
    2,  // GDScript
    2,  // GDShader
    1,  // GEDCOM
    2,  // GLSL
    1,  // GN
    2,  // GSC
    2,  // Game Maker Language
    1,  // Gemfile.lock
    4,  // Gemini
    2,  // Genero 4gl
    3,  // Genero per
    2,  // Genie
    2,  // Genshi
    2,  // Gentoo Ebuild
    2,  // Gentoo Eclass
    1,  // Gerber Image
    4,  // Gettext Catalog
    2,  // Gherkin
    1,  // Git Attributes
    1,  // Git Commit
    1,  // Git Config
    1,  // Git Revision List
    2,  // Gleam
    2,  // Glimmer JS
    2,  // Glimmer TS
    2,  // Glyph
    1,  // Glyph Bitmap Distribution Format
    2,  // Gno
    2,  // Gnuplot
    2,  // Go
    1,  // Go Checksums
    1,  // Go Module
    3,  // Go Template
    1,  // Go Workspace
    1,  // Godot Resource
    2,  // Golo
    2,  // Gosu
    2,  // Grace
    1,  // Gradle
    1,  // Gradle Kotlin DSL
    2,  // Grammatical Framework
    1,  // Graph Modeling Language
    1,  // GraphQL
    1,  // Graphviz (DOT)
    2,  // Groovy
    2,  // Groovy Server Pages
    1,  // GtkRC
    1,  // HAProxy
    2,  // HCL
    2,  // HIP
    2,  // HLSL
    1,  // HOCON
    3,  // HTML
    3,  // HTML+ECR
    3,  // HTML+EEX
    3,  // HTML+ERB
    3,  // HTML+PHP
    3,  // HTML+Razor
    1,  // HTTP
    1,  // HXML
    2,  // Hack
    3,  // Haml
    3,  // Handlebars
    2,  // Harbour
    2,  // Hare
    2,  // Haskell
    2,  // Haxe
    2,  // HiveQL
    2,  // HolyC
    1,  // Hosts File
    2,  // Hurl
    2,  // Hy
    2,  // HyPhy
    2,  // IDL
    2,  // IGOR Pro
    2,  // IL Assembly
    1,  // INI
    1,  // IRC log
    2,  // ISPC
    2,  // Idris
    1,  // Ignore List
    2,  // ImHex Pattern Language
    2,  // ImageJ Macro
    2,  // Imba
    2,  // Inform 7
    2,  // Ink
    2,  // Inno Setup
    2,  // Io
    2,  // Ioke
    2,  // Isabelle
    2,  // Isabelle ROOT
    2,  // J
    1,  // JAR Manifest
    2,  // JASS
    2,  // JCL
    2,  // JFlex
    1,  // JSON
    1,  // JSON with Comments
    1,  // JSON5
    1,  // JSONLD
    2,  // JSONiq
    2,  // Jac
    2,  // Jai
    2,  // Janet
    2,  // Jasmin
    2,  // Java
    1,  // Java Properties
    2,  // Java Server Pages
    2,  // Java Template Engine
    2,  // JavaScript
    2,  // JavaScript+ERB
    1,  // Jest Snapshot
    2,  // JetBrains MPS
    3,  // Jinja
    2,  // Jison
    2,  // Jison Lex
    2,  // Jolie
    2,  // Jsonnet
    2,  // Julia
    2,  // Julia REPL
    3,  // Jupyter Notebook
    2,  // Just
    2,  // KCL
    1,  // KDL
    2,  // KFramework
    2,  // KRL
    2,  // Kaitai Struct
    2,  // KakouneScript
    2,  // KerboScript
    1,  // KiCad Layout
    1,  // KiCad Legacy Layout
    1,  // KiCad Schematic
    1,  // Kickstart
    3,  // Kit
    2,  // KoLmafia ASH
    2,  // Koka
    2,  // Kotlin
    1,  // Kusto
    2,  // LFE
    2,  // LLVM
    2,  // LOLCODE
    2,  // LSL
    1,  // LTspice Symbol
    2,  // LabVIEW
    2,  // Lambdapi
    2,  // Langium
    1,  // Lark
    2,  // Lasso
    3,  // Latte
    2,  // Lean
    2,  // Lean 4
    2,  // Leo
    3,  // Less
    2,  // Lex
    2,  // LigoLANG
    2,  // LilyPond
    2,  // Limbo
    2,  // Linear Programming
    2,  // Linker Script
    1,  // Linux Kernel Module
    3,  // Liquid
    2,  // Liquidsoap
    2,  // Literate Agda
    2,  // Literate CoffeeScript
    2,  // Literate Haskell
    2,  // LiveCode Script
    2,  // LiveScript
    2,  // Lobster
    2,  // Logos
    2,  // Logtalk
    2,  // LookML
    2,  // LoomScript
    2,  // Lua
    2,  // Luau
    2,  // M
    1,  // M3U
    2,  // M4
    2,  // M4Sugar
    2,  // MATLAB
    2,  // MAXScript
    3,  // MDX
    2,  // MLIR
    2,  // MQL4
    2,  // MQL5
    3,  // MTML
    2,  // MUF
    2,  // Macaulay2
    2,  // Makefile
    2,  // Mako
    4,  // Markdown
    3,  // Marko
    3,  // Mask
    2,  // Mathematical Programming System
    1,  // Maven POM
    2,  // Max
    2,  // MeTTa
    2,  // Mercury
    3,  // Mermaid
    2,  // Meson
    2,  // Metal
    1,  // Microsoft Developer Studio Project
    1,  // Microsoft Visual Studio Solution
    2,  // MiniD
    2,  // MiniScript
    1,  // MiniYAML
    2,  // MiniZinc
    1,  // MiniZinc Data
    2,  // Mint
    2,  // Mirah
    2,  // Modelica
    2,  // Modula-2
    2,  // Modula-3
    2,  // Module Management System
    2,  // Mojo
    2,  // Monkey
    2,  // Monkey C
    2,  // Moocode
    2,  // MoonBit
    2,  // MoonScript
    2,  // Motoko
    2,  // Motorola 68K Assembly
    2,  // Move
    4,  // Muse
    3,  // Mustache
    2,  // Myghty
    2,  // NASL
    2,  // NCL
    1,  // NEON
    1,  // NL
    2,  // NMODL
    1,  // NPM Config
    2,  // NSIS
    2,  // NWScript
    2,  // Nasal
    2,  // Nearley
    2,  // Nemerle
    2,  // NetLinx
    2,  // NetLinx+ERB
    2,  // NetLogo
    2,  // NewLisp
    2,  // Nextflow
    1,  // Nginx
    2,  // Nickel
    2,  // Nim
    1,  // Ninja
    2,  // Nit
    2,  // Nix
    2,  // Noir
    2,  // Nu
    2,  // NumPy
    3,  // Nunjucks
    2,  // Nushell
    1,  // OASv2-json
    1,  // OASv2-yaml
    1,  // OASv3-json
    1,  // OASv3-yaml
    2,  // OCaml
    2,  // OMNeT++ MSG
    2,  // OMNeT++ NED
    2,  // Oberon
    1,  // ObjDump
    1,  // Object Data Instance Notation
    2,  // ObjectScript
    2,  // Objective-C
    2,  // Objective-C++
    2,  // Objective-J
    2,  // Odin
    2,  // Omgrofl
    2,  // Opa
    2,  // Opal
    2,  // Open Policy Agent
    1,  // OpenAPI Specification v2
    1,  // OpenAPI Specification v3
    2,  // OpenCL
    2,  // OpenEdge ABL
    2,  // OpenQASM
    2,  // OpenRC runscript
    2,  // OpenSCAD
    1,  // OpenStep Property List
    1,  // OpenType Feature File
    1,  // Option List
    4,  // Org
    2,  // OverPy
    2,  // OverpassQL
    2,  // Ox
    2,  // Oxygene
    2,  // Oz
    2,  // P4
    2,  // PDDL
    2,  // PEG.js
    2,  // PHP
    2,  // PLSQL
    2,  // PLpgSQL
    2,  // POV-Ray SDL
    2,  // Pact
    2,  // Pan
    2,  // Papyrus
    2,  // Parrot
    2,  // Parrot Assembly
    2,  // Parrot Internal Representation
    2,  // Pascal
    2,  // Pawn
    2,  // Pep8
    2,  // Perl
    3,  // Pic
    1,  // Pickle
    2,  // PicoLisp
    2,  // PigLatin
    2,  // Pike
    1,  // Pip Requirements
    2,  // Pkl
    1,  // PlantUML
    4,  // Pod
    4,  // Pod 6
    2,  // PogoScript
    2,  // Polar
    2,  // Pony
    2,  // Portugol
    3,  // PostCSS
    3,  // PostScript
    2,  // Power Query
    2,  // PowerBuilder
    2,  // PowerShell
    2,  // Praat
    1,  // Prisma
    2,  // Pro*C
    2,  // Processing
    2,  // Procfile
    1,  // Proguard
    2,  // Prolog
    2,  // Promela
    2,  // Propeller Spin
    1,  // Protocol Buffer
    1,  // Protocol Buffer Text Format
    1,  // Public Key
    3,  // Pug
    2,  // Puppet
    1,  // Pure Data
    2,  // PureBasic
    2,  // PureScript
    2,  // Pyret
    2,  // Python
    2,  // Python console
    1,  // Python traceback
    2,  // Q#
    2,  // QML
    2,  // QMake
    2,  // Qt Script
    2,  // Quake
    2,  // QuakeC
    1,  // Quartus Simulation IP
    2,  // QuickBASIC
    2,  // Quint
    2,  // R
    3,  // RAML
    2,  // RAScript
    1,  // RBS
    4,  // RDoc
    2,  // REALbasic
    2,  // REXX
    4,  // RMarkdown
    1,  // RON
    1,  // ROS Interface
    2,  // RPC
    2,  // RPGLE
    1,  // RPM Spec
    3,  // RUNOFF
    2,  // Racket
    2,  // Ragel
    2,  // Raku
    2,  // Rascal
    1,  // Raw token data
    2,  // ReScript
    1,  // Readline Config
    2,  // Reason
    2,  // ReasonLIGO
    2,  // Rebol
    1,  // Record Jar
    2,  // Red
    2,  // Redcode
    1,  // Redirect Rules
    2,  // Redscript
    1,  // Regular Expression
    2,  // Ren'Py
    2,  // RenderScript
    2,  // Rez
    2,  // Rhai
    3,  // Rich Text Format
    2,  // Ring
    3,  // Riot
    2,  // RobotFramework
    1,  // Robots Exclusion Rules
    2,  // Roc
    2,  // Rocq Prover
    3,  // Roff
    3,  // Roff Manpage
    2,  // Rouge
    2,  // RouterOS Script
    2,  // Ruby
    2,  // Rust
    2,  // SAS
    3,  // SCSS
    1,  // SELinux Policy
    2,  // SIP
    2,  // SMT
    1,  // SPARQL
    2,  // SQF
    1,  // SQL
    2,  // SQLPL
    3,  // SRecode Template
    1,  // SSH Config
    1,  // STAR
    1,  // STL
    1,  // STON
    1,  // SVG
    2,  // SWIG
    2,  // Sage
    2,  // Sail
    2,  // Salt
    3,  // Sass
    2,  // Scala
    3,  // Scaml
    2,  // Scenic
    2,  // Scheme
    2,  // Scilab
    2,  // Self
    2,  // ShaderLab
    2,  // Shell
    1,  // ShellCheck Config
    2,  // ShellSession
    2,  // Shen
    2,  // Sieve
    1,  // Simple File Verification
    2,  // Singularity
    2,  // Slang
    2,  // Slash
    2,  // Slice
    3,  // Slim
    3,  // Slint
    2,  // SmPL
    2,  // Smali
    2,  // Smalltalk
    2,  // Smarty
    2,  // Smithy
    2,  // Snakemake
    2,  // Solidity
    1,  // Soong
    2,  // SourcePawn
    1,  // SpiceDB Schema
    1,  // Spline Font Database
    2,  // Squirrel
    2,  // Stan
    2,  // Standard ML
    2,  // Starlark
    2,  // Stata
    3,  // StringTemplate
    3,  // Stylus
    1,  // SubRip Text
    3,  // SugarSS
    2,  // SuperCollider
    2,  // SurrealQL
    1,  // Survex data
    3,  // Svelte
    2,  // Sway
    4,  // Sweave
    2,  // Swift
    2,  // SystemVerilog
    2,  // TI Program
    2,  // TL-Verilog
    2,  // TLA
    1,  // TMDL
    1,  // TOML
    1,  // TSPLIB data
    2,  // TSQL
    1,  // TSV
    2,  // TSX
    2,  // TXL
    2,  // Tact
    2,  // Talon
    2,  // Tape
    2,  // Tcl
    2,  // Tcsh
    3,  // TeX
    3,  // Tea
    2,  // Teal
    2,  // Terra
    3,  // Terraform Template
    4,  // Texinfo
    4,  // Text
    1,  // TextGrid
    1,  // TextMate Properties
    4,  // Textile
    2,  // Thrift
    2,  // Toit
    2,  // Tolk
    1,  // Tor Config
    2,  // Tree-sitter Query
    2,  // Turing
    1,  // Turtle
    3,  // Twig
    1,  // Type Language
    2,  // TypeScript
    2,  // TypeSpec
    2,  // Typst
    2,  // Unified Parallel C
    1,  // Unity3D Asset
    2,  // Unix Assembly
    2,  // Uno
    2,  // UnrealScript
    2,  // Untyped Plutus Core
    2,  // UrWeb
    2,  // V
    2,  // VBA
    2,  // VBScript
    2,  // VCL
    2,  // VHDL
    2,  // Vala
    1,  // Valve Data Format
    3,  // Velocity Template Language
    3,  // Vento
    2,  // Verilog
    2,  // Verse
    1,  // Vespa Schema Definition
    4,  // Vim Help File
    3,  // Vim Snippet
    2,  // Vim script
    2,  // Visual Basic .NET
    2,  // Visual Basic 6.0
    2,  // Volt
    3,  // Vue
    2,  // Vyper
    2,  // WDL
    2,  // WGSL
    1,  // Wavefront Material
    1,  // Wavefront Object
    1,  // Web Ontology Language
    2,  // WebAssembly
    1,  // WebAssembly Interface Type
    2,  // WebIDL
    1,  // WebVTT
    1,  // Wget Config
    2,  // Whiley
    4,  // Wikitext
    1,  // Win32 Message File
    1,  // Windows Registry Entries
    2,  // Witcher Script
    2,  // Wolfram Language
    2,  // Wollok
    1,  // World of Warcraft Addon Data
    2,  // Wren
    1,  // X BitMap
    1,  // X Font Directory Index
    1,  // X PixMap
    2,  // X10
    2,  // XC
    1,  // XCompose
    1,  // XML
    1,  // XML Property List
    1,  // XPages
    2,  // XProc
    2,  // XQuery
    2,  // XS
    2,  // XSLT
    2,  // Xmake
    2,  // Xojo
    2,  // Xonsh
    2,  // Xtend
    1,  // YAML
    1,  // YANG
    2,  // YARA
    3,  // YASnippet
    2,  // Yacc
    2,  // Yul
    2,  // ZAP
    2,  // ZIL
    2,  // Zeek
    2,  // ZenScript
    2,  // Zephir
    2,  // Zig
    2,  // Zimpl
    1,  // Zmodel
    1,  // cURL Config
    1,  // crontab
    1,  // desktop
    1,  // dircolors
    2,  // eC
    1,  // edn
    2,  // fish
    2,  // hoon
    1,  // iCalendar
    2,  // jq
    3,  // kvlang
    2,  // mIRC Script
    2,  // mcfunction
    3,  // mdsvex
    2,  // mupad
    1,  // nanorc
    2,  // nesC
    2,  // ooc
    1,  // pkg-config
    2,  // q
    4,  // reStructuredText
    2,  // sed
    3,  // templ
    2,  // ucode
    1,  // vCard
    2,  // wisp
    2,  // xBase
};

// Grouped languages in ascending byte order, and the group of each.
constexpr std::string_view kGroupMembers[85] = {
    "Alpine Abuild",
    "Apollo Guidance Computer",
    "BibTeX",
    "Bison",
    "Bluespec BH",
    "C2hs Haskell",
    "Cairo",
    "Cairo Zero",
    "CameLIGO",
    "ColdFusion CFC",
    "Cylc",
    "ECLiPSe",
    "Easybuild",
    "Ecere Projects",
    "Ecmarkup",
    "EditorConfig",
    "Elvish Transcript",
    "Filterscript",
    "Fortran",
    "Fortran Free Form",
    "Gentoo Ebuild",
    "Gentoo Eclass",
    "Git Config",
    "Glimmer JS",
    "Glimmer TS",
    "Gradle Kotlin DSL",
    "Groovy Server Pages",
    "HTML+ECR",
    "HTML+EEX",
    "HTML+ERB",
    "HTML+PHP",
    "HTML+Razor",
    "Isabelle ROOT",
    "JFlex",
    "JSON with Comments",
    "Java Server Pages",
    "Java Template Engine",
    "JavaScript+ERB",
    "Jison",
    "Jison Lex",
    "Julia REPL",
    "Lean 4",
    "LigoLANG",
    "Literate Agda",
    "Literate CoffeeScript",
    "Literate Haskell",
    "M4Sugar",
    "MUF",
    "Maven POM",
    "Motorola 68K Assembly",
    "NPM Config",
    "NumPy",
    "OASv2-json",
    "OASv2-yaml",
    "OASv3-json",
    "OASv3-yaml",
    "OpenCL",
    "OpenRC runscript",
    "Parrot Assembly",
    "Parrot Internal Representation",
    "Pic",
    "PostCSS",
    "Python console",
    "Python traceback",
    "RBS",
    "Readline Config",
    "ReasonLIGO",
    "Roff Manpage",
    "SSH Config",
    "STON",
    "Simple File Verification",
    "Snakemake",
    "TSX",
    "Tcsh",
    "Terraform Template",
    "Unified Parallel C",
    "Unix Assembly",
    "Wget Config",
    "X BitMap",
    "X PixMap",
    "XML Property List",
    "cURL Config",
    "desktop",
    "fish",
    "nanorc",
};

constexpr std::string_view kGroups[85] = {
    "Shell",  // Alpine Abuild
    "Assembly",  // Apollo Guidance Computer
    "TeX",  // BibTeX
    "Yacc",  // Bison
    "Bluespec",  // Bluespec BH
    "Haskell",  // C2hs Haskell
    "Cairo",  // Cairo
    "Cairo",  // Cairo Zero
    "LigoLANG",  // CameLIGO
    "ColdFusion",  // ColdFusion CFC
    "INI",  // Cylc
    "Prolog",  // ECLiPSe
    "Python",  // Easybuild
    "JavaScript",  // Ecere Projects
    "HTML",  // Ecmarkup
    "INI",  // EditorConfig
    "Elvish",  // Elvish Transcript
    "RenderScript",  // Filterscript
    "Fortran",  // Fortran
    "Fortran",  // Fortran Free Form
    "Shell",  // Gentoo Ebuild
    "Shell",  // Gentoo Eclass
    "INI",  // Git Config
    "JavaScript",  // Glimmer JS
    "TypeScript",  // Glimmer TS
    "Gradle",  // Gradle Kotlin DSL
    "Groovy",  // Groovy Server Pages
    "HTML",  // HTML+ECR
    "HTML",  // HTML+EEX
    "HTML",  // HTML+ERB
    "HTML",  // HTML+PHP
    "HTML",  // HTML+Razor
    "Isabelle",  // Isabelle ROOT
    "Lex",  // JFlex
    "JSON",  // JSON with Comments
    "Java",  // Java Server Pages
    "Java",  // Java Template Engine
    "JavaScript",  // JavaScript+ERB
    "Yacc",  // Jison
    "Lex",  // Jison Lex
    "Julia",  // Julia REPL
    "Lean",  // Lean 4
    "LigoLANG",  // LigoLANG
    "Agda",  // Literate Agda
    "CoffeeScript",  // Literate CoffeeScript
    "Haskell",  // Literate Haskell
    "M4",  // M4Sugar
    "Forth",  // MUF
    "XML",  // Maven POM
    "Assembly",  // Motorola 68K Assembly
    "INI",  // NPM Config
    "Python",  // NumPy
    "OpenAPI Specification v2",  // OASv2-json
    "OpenAPI Specification v2",  // OASv2-yaml
    "OpenAPI Specification v3",  // OASv3-json
    "OpenAPI Specification v3",  // OASv3-yaml
    "C",  // OpenCL
    "Shell",  // OpenRC runscript
    "Parrot",  // Parrot Assembly
    "Parrot",  // Parrot Internal Representation
    "Roff",  // Pic
    "CSS",  // PostCSS
    "Python",  // Python console
    "Python",  // Python traceback
    "Ruby",  // RBS
    "INI",  // Readline Config
    "LigoLANG",  // ReasonLIGO
    "Roff",  // Roff Manpage
    "INI",  // SSH Config
    "Smalltalk",  // STON
    "Checksums",  // Simple File Verification
    "Python",  // Snakemake
    "TypeScript",  // TSX
    "Shell",  // Tcsh
    "HCL",  // Terraform Template
    "C",  // Unified Parallel C
    "Assembly",  // Unix Assembly
    "INI",  // Wget Config
    "C",  // X BitMap
    "C",  // X PixMap
    "XML",  // XML Property List
    "INI",  // cURL Config
    "INI",  // desktop
    "Shell",  // fish
    "INI",  // nanorc
};

}  // namespace

std::span<const std::string_view> LanguageNameArray() { return kNames; }
std::span<const std::int64_t> LanguageIDArray() { return kIDs; }
std::span<const std::uint8_t> LanguageTypeArray() { return kTypes; }
std::span<const std::string_view> GroupMembers() { return kGroupMembers; }
std::span<const std::string_view> GroupNames() { return kGroups; }

}  // namespace tovrik::vexalang::data::internal
