// clang-format off
// Alias table: every alias key (the key form of each language name and of each of its aliases) to the
// canonical language name.
// Written out from the language data once and reviewed as code; the counts and invariants are checked by
// ident_tables_test.cpp. Two parallel arrays, keys in ascending byte order.
#include "vexalang/data/ident_data.h"

namespace tovrik::vexalang::data::internal {
namespace {

constexpr std::string_view kKeys[1265] = {
    "1c_enterprise",
    "2-dimensional_array",
    "4d",
    "abap",
    "abap_cds",
    "abl",
    "abnf",
    "abuild",
    "acfm",
    "ackrc",
    "aconf",
    "actionscript",
    "actionscript3",
    "actionscript_3",
    "ad_block",
    "ad_block_filters",
    "ada",
    "ada2005",
    "ada95",
    "adb",
    "adblock",
    "adblock_filter_list",
    "adobe_composite_font_metrics",
    "adobe_font_metrics",
    "adobe_multiple_font_metrics",
    "advpl",
    "afdko",
    "agda",
    "ags",
    "ags_script",
    "ahk",
    "aidl",
    "aiken",
    "al",
    "aleo",
    "algol",
    "alloy",
    "alpine_abuild",
    "altium",
    "altium_designer",
    "amfm",
    "ampl",
    "amusewiki",
    "angelscript",
    "answer_set_programming",
    "ant_build_system",
    "antlers",
    "antlr",
    "apache",
    "apacheconf",
    "apex",
    "api_blueprint",
    "apkbuild",
    "apl",
    "apollo_guidance_computer",
    "apples",
    "applescript",
    "arc",
    "arexx",
    "as3",
    "ascii_stl",
    "asciidoc",
    "asl",
    "asm",
    "asn.1",
    "asp",
    "asp.net",
    "aspectj",
    "aspx",
    "aspx-vb",
    "assembly",
    "astro",
    "asymptote",
    "ats",
    "ats2",
    "au3",
    "augeas",
    "autoconf",
    "autohotkey",
    "autoit",
    "autoit3",
    "autoitscript",
    "avro_idl",
    "awk",
    "b",
    "b3d",
    "b4x",
    "b_(formal_method)",
    "ballerina",
    "baml",
    "bash",
    "bash_session",
    "basic",
    "basic_for_android",
    "bat",
    "batch",
    "batchfile",
    "bazel",
    "bbcode",
    "be",
    "beef",
    "befunge",
    "berry",
    "bh",
    "bibtex",
    "bibtex_style",
    "bicep",
    "bikeshed",
    "bird",
    "bird2",
    "bird3",
    "bison",
    "bitbake",
    "blade",
    "blitz3d",
    "blitzbasic",
    "blitzmax",
    "blitzplus",
    "blp",
    "blueprint",
    "bluespec",
    "bluespec_bh",
    "bluespec_bsv",
    "bluespec_classic",
    "bmax",
    "boo",
    "boogie",
    "bplus",
    "bqn",
    "brainfuck",
    "brighterscript",
    "brightscript",
    "bro",
    "browserslist",
    "bru",
    "bsdmake",
    "bsv",
    "buildstream",
    "byond",
    "bzl",
    "c",
    "c#",
    "c++",
    "c++-objdump",
    "c-objdump",
    "c2hs",
    "c2hs_haskell",
    "c3",
    "cabal",
    "cabal_config",
    "caddy",
    "caddyfile",
    "cadence",
    "cairo",
    "cairo_zero",
    "cake",
    "cakescript",
    "cameligo",
    "cangjie",
    "cap'n_proto",
    "cap_cds",
    "carbon",
    "carto",
    "cartocss",
    "cask",
    "cds",
    "ceylon",
    "cfc",
    "cfm",
    "cfml",
    "chapel",
    "charity",
    "checksum",
    "checksums",
    "chpl",
    "chuck",
    "cil",
    "circom",
    "cirru",
    "clarion",
    "clarity",
    "classic_asp",
    "classic_qbasic",
    "classic_quickbasic",
    "classic_visual_basic",
    "clean",
    "click",
    "clipper",
    "clips",
    "clojure",
    "closure_templates",
    "cloud_firestore_security_rules",
    "clue",
    "cmake",
    "cobol",
    "coccinelle",
    "codeowners",
    "codeql",
    "coffee",
    "coffee-script",
    "coffeescript",
    "coldfusion",
    "coldfusion_cfc",
    "coldfusion_html",
    "collada",
    "commit",
    "common_lisp",
    "common_workflow_language",
    "component_pascal",
    "conf",
    "conll",
    "conll-u",
    "conll-x",
    "console",
    "containerfile",
    "cooklang",
    "cool",
    "coq",
    "cperl",
    "cpp",
    "cpp-objdump",
    "cql",
    "creole",
    "cron",
    "cron_table",
    "crontab",
    "crystal",
    "csharp",
    "cson",
    "csound",
    "csound-csd",
    "csound-orc",
    "csound-sco",
    "csound_document",
    "csound_score",
    "css",
    "csv",
    "cucumber",
    "cuda",
    "cue",
    "cue_sheet",
    "curl_config",
    "curlrc",
    "curry",
    "cweb",
    "cwl",
    "cycript",
    "cylc",
    "cypher",
    "cython",
    "d",
    "d-objdump",
    "d2",
    "d2lang",
    "dafny",
    "darcs_patch",
    "dart",
    "daslang",
    "dataweave",
    "dcl",
    "debian_package_control_file",
    "delphi",
    "denizenscript",
    "desktop",
    "dhall",
    "diff",
    "digital_command_language",
    "dircolors",
    "directx_3d_file",
    "django",
    "dlang",
    "dm",
    "dns_zone",
    "dockerfile",
    "dogescript",
    "dosbatch",
    "dosini",
    "dotenv",
    "dpatch",
    "dtrace",
    "dtrace-script",
    "dune",
    "dylan",
    "e",
    "e-mail",
    "eagle",
    "earthfile",
    "earthly",
    "eask",
    "easybuild",
    "ebnf",
    "ec",
    "ecere_projects",
    "ecl",
    "eclipse",
    "ecmarkdown",
    "ecmarkup",
    "ecr",
    "edge",
    "edgeql",
    "editor-config",
    "editorconfig",
    "edje_data_collection",
    "edn",
    "eeschema_schematic",
    "eex",
    "eiffel",
    "ejs",
    "electronic_business_card",
    "elisp",
    "elixir",
    "elm",
    "elvish",
    "elvish_transcript",
    "emacs",
    "emacs_lisp",
    "emacs_muse",
    "email",
    "emberscript",
    "eml",
    "envrc",
    "eq",
    "erb",
    "erlang",
    "esdl",
    "euphoria",
    "f#",
    "f*",
    "factor",
    "fancy",
    "fantom",
    "faust",
    "fb",
    "fennel",
    "figfont",
    "figlet_font",
    "filebench_wml",
    "filterscript",
    "firrtl",
    "fish",
    "flatbuffers",
    "flex",
    "flix",
    "fluent",
    "flux",
    "formatted",
    "forth",
    "fortran",
    "fortran_free_form",
    "foxpro",
    "fpp",
    "freebasic",
    "freemarker",
    "frege",
    "fsharp",
    "fstar",
    "ftl",
    "fundamental",
    "futhark",
    "g-code",
    "game_maker_language",
    "gaml",
    "gams",
    "gap",
    "gas",
    "gcc_machine_description",
    "gdb",
    "gdscript",
    "gdshader",
    "gedcom",
    "gemfile.lock",
    "gemini",
    "gemtext",
    "genero_4gl",
    "genero_per",
    "genie",
    "genshi",
    "gentoo_ebuild",
    "gentoo_eclass",
    "geojson",
    "gerber_image",
    "gettext_catalog",
    "gf",
    "gherkin",
    "git-ignore",
    "git_attributes",
    "git_blame_ignore_revs",
    "git_commit",
    "git_config",
    "git_revision_list",
    "gitattributes",
    "gitconfig",
    "gitignore",
    "gitmodules",
    "gjs",
    "gleam",
    "glimmer_js",
    "glimmer_ts",
    "glsl",
    "glyph",
    "glyph_bitmap_distribution_format",
    "gn",
    "gno",
    "gnolang",
    "gnu_asm",
    "gnuplot",
    "go",
    "go.mod",
    "go.sum",
    "go.work",
    "go.work.sum",
    "go_checksums",
    "go_mod",
    "go_module",
    "go_sum",
    "go_template",
    "go_work",
    "go_work_sum",
    "go_workspace",
    "godot_resource",
    "golang",
    "golo",
    "gosu",
    "gotmpl",
    "grace",
    "gradle",
    "gradle_kotlin_dsl",
    "grammatical_framework",
    "graph_modeling_language",
    "graphql",
    "graphviz_(dot)",
    "groff",
    "groovy",
    "groovy_server_pages",
    "gsc",
    "gsp",
    "gtk",
    "gtk_1",
    "gtk_2",
    "gtkrc",
    "gts",
    "hack",
    "haml",
    "handlebars",
    "haproxy",
    "harbour",
    "hare",
    "hash",
    "hashes",
    "hashicorp_configuration_language",
    "haskell",
    "haxe",
    "hbs",
    "hcl",
    "heex",
    "help",
    "hip",
    "hiveql",
    "hls_playlist",
    "hlsl",
    "hocon",
    "holyc",
    "hoon",
    "hosts",
    "hosts_file",
    "html",
    "html+django",
    "html+ecr",
    "html+eex",
    "html+erb",
    "html+jinja",
    "html+php",
    "html+razor",
    "html+ruby",
    "htmlbars",
    "htmldjango",
    "http",
    "hurl",
    "hxml",
    "hy",
    "hylang",
    "hyphy",
    "i7",
    "ical",
    "icalendar",
    "idl",
    "idris",
    "ignore",
    "ignore_list",
    "igor",
    "igor_pro",
    "igorpro",
    "ijm",
    "il_assembly",
    "ilasm",
    "ile_rpg",
    "imagej_macro",
    "imba",
    "imhex",
    "imhex_pattern_language",
    "imhexpatternlanguage",
    "imhexpl",
    "inc",
    "inform7",
    "inform_7",
    "ini",
    "ink",
    "inno_setup",
    "inputrc",
    "io",
    "ioke",
    "ipython_notebook",
    "irc",
    "irc_log",
    "irc_logs",
    "isabelle",
    "isabelle_root",
    "ispc",
    "j",
    "jac",
    "jai",
    "janet",
    "jar_manifest",
    "jasmin",
    "jass",
    "jass2",
    "java",
    "java_properties",
    "java_server_page",
    "java_server_pages",
    "java_template_engine",
    "javascript",
    "javascript+erb",
    "jcl",
    "jest_snapshot",
    "jetbrains_mps",
    "jflex",
    "jinja",
    "jison",
    "jison_lex",
    "jolie",
    "jq",
    "jruby",
    "js",
    "json",
    "json5",
    "json_with_comments",
    "jsonc",
    "jsoniq",
    "jsonl",
    "jsonld",
    "jsonnet",
    "jsp",
    "jte",
    "julia",
    "julia_repl",
    "jupyter_notebook",
    "just",
    "justfile",
    "kaitai_struct",
    "kak",
    "kakounescript",
    "kakscript",
    "kcl",
    "kdl",
    "kerboscript",
    "keyvalues",
    "kframework",
    "kicad_layout",
    "kicad_legacy_layout",
    "kicad_schematic",
    "kickstart",
    "kit",
    "koka",
    "kolmafia_ash",
    "kotlin",
    "krl",
    "ksy",
    "kusto",
    "kvlang",
    "labview",
    "lambdapi",
    "langium",
    "lark",
    "lasso",
    "lassoscript",
    "latex",
    "latte",
    "lean",
    "lean4",
    "lean_4",
    "leex",
    "leo",
    "less",
    "less-css",
    "lex",
    "lfe",
    "lhaskell",
    "lhs",
    "ligolang",
    "lilypond",
    "limbo",
    "linear_programming",
    "linker_script",
    "linux_kernel_module",
    "liquid",
    "liquidsoap",
    "lisp",
    "litcoffee",
    "literate_agda",
    "literate_coffeescript",
    "literate_haskell",
    "live-script",
    "livecode_script",
    "livescript",
    "llvm",
    "lobster",
    "logos",
    "logtalk",
    "lolcode",
    "lookml",
    "loomscript",
    "ls",
    "lsl",
    "ltspice_symbol",
    "lua",
    "luau",
    "m",
    "m2",
    "m3u",
    "m3u_playlist",
    "m4",
    "m4sugar",
    "m68k",
    "macaulay2",
    "macruby",
    "mail",
    "make",
    "makefile",
    "mako",
    "man",
    "man-page",
    "man_page",
    "manpage",
    "markdown",
    "marko",
    "markojs",
    "mask",
    "mathematica",
    "mathematical_programming_system",
    "matlab",
    "maven_pom",
    "max",
    "max/msp",
    "maxmsp",
    "maxscript",
    "mbox",
    "mcfunction",
    "md",
    "mdoc",
    "mdsvex",
    "mdx",
    "mediawiki",
    "mercury",
    "mermaid",
    "mermaid_example",
    "meson",
    "metal",
    "metta",
    "mf",
    "microsoft_developer_studio_project",
    "microsoft_visual_studio_solution",
    "minid",
    "miniscript",
    "miniyaml",
    "minizinc",
    "minizinc_data",
    "mint",
    "mirah",
    "mirc_script",
    "mlir",
    "mma",
    "modelica",
    "modula-2",
    "modula-3",
    "module_management_system",
    "mojo",
    "monkey",
    "monkey_c",
    "moocode",
    "moonbit",
    "moonscript",
    "motoko",
    "motorola_68k_assembly",
    "move",
    "mps",
    "mql4",
    "mql5",
    "msil",
    "mtml",
    "muf",
    "mumps",
    "mupad",
    "muse",
    "mustache",
    "myghty",
    "nanorc",
    "nargo",
    "nasal",
    "nasl",
    "nasm",
    "ncl",
    "ne-on",
    "nearley",
    "nemerle",
    "neon",
    "neosnippet",
    "nesc",
    "netlinx",
    "netlinx+erb",
    "netlogo",
    "nette_object_notation",
    "newlisp",
    "nextflow",
    "nginx",
    "nginx_configuration_file",
    "nickel",
    "nim",
    "ninja",
    "nit",
    "nix",
    "nixos",
    "njk",
    "nl",
    "nmodl",
    "node",
    "noir",
    "npm_config",
    "npmrc",
    "nroff",
    "nsis",
    "nu",
    "nu-script",
    "numpy",
    "nunjucks",
    "nush",
    "nushell",
    "nushell-script",
    "nvim",
    "nwscript",
    "oasv2",
    "oasv2-json",
    "oasv2-yaml",
    "oasv3",
    "oasv3-json",
    "oasv3-yaml",
    "oberon",
    "obj-c",
    "obj-c++",
    "obj-j",
    "objc",
    "objc++",
    "objdump",
    "object_data_instance_notation",
    "objective-c",
    "objective-c++",
    "objective-j",
    "objectivec",
    "objectivec++",
    "objectivej",
    "objectpascal",
    "objectscript",
    "objj",
    "ocaml",
    "octave",
    "odin",
    "odin-lang",
    "odinlang",
    "omgrofl",
    "omnet++_msg",
    "omnet++_ned",
    "omnetpp-msg",
    "omnetpp-ned",
    "oncrpc",
    "ooc",
    "opa",
    "opal",
    "open_policy_agent",
    "openapi_specification_v2",
    "openapi_specification_v3",
    "opencl",
    "openedge",
    "openedge_abl",
    "openqasm",
    "openrc",
    "openrc_runscript",
    "openscad",
    "openstep_property_list",
    "opentofu",
    "opentype_feature_file",
    "option_list",
    "opts",
    "opy",
    "org",
    "osascript",
    "overpassql",
    "overpy",
    "ox",
    "oxygene",
    "oz",
    "p4",
    "pact",
    "pan",
    "pandoc",
    "papyrus",
    "parrot",
    "parrot_assembly",
    "parrot_internal_representation",
    "pascal",
    "pasm",
    "pawn",
    "pcbnew",
    "pddl",
    "peg.js",
    "pep8",
    "perl",
    "perl-6",
    "perl6",
    "php",
    "pic",
    "pickle",
    "picolisp",
    "piglatin",
    "pikchr",
    "pike",
    "pip_requirements",
    "pir",
    "pkg-config",
    "pkgconf",
    "pkl",
    "plain_text",
    "plantuml",
    "plpgsql",
    "plsql",
    "pod",
    "pod_6",
    "pogoscript",
    "polar",
    "pony",
    "portugol",
    "posh",
    "postcss",
    "postscr",
    "postscript",
    "pot",
    "pov-ray",
    "pov-ray_sdl",
    "povray",
    "power_query",
    "powerbuilder",
    "powerquery",
    "powershell",
    "praat",
    "prisma",
    "pro*c",
    "processing",
    "procfile",
    "progress",
    "proguard",
    "prolog",
    "promela",
    "propeller_spin",
    "proto",
    "protobuf",
    "protobuf_text_format",
    "protocol_buffer",
    "protocol_buffer_text_format",
    "protocol_buffers",
    "public_key",
    "pug",
    "puppet",
    "pure_data",
    "purebasic",
    "purescript",
    "pwsh",
    "py",
    "py3",
    "pycon",
    "pyret",
    "pyrex",
    "python",
    "python3",
    "python_console",
    "python_traceback",
    "q",
    "q#",
    "qb",
    "qb64",
    "qbasic",
    "ql",
    "qmake",
    "qml",
    "qsharp",
    "qt_script",
    "quake",
    "quakec",
    "quartus_simulation_ip",
    "quickbasic",
    "quint",
    "r",
    "racket",
    "ragel",
    "ragel-rb",
    "ragel-ruby",
    "rake",
    "raku",
    "raml",
    "rascal",
    "rascript",
    "raw",
    "raw_token_data",
    "razor",
    "rb",
    "rbs",
    "rbx",
    "rdoc",
    "readline",
    "readline_config",
    "realbasic",
    "reason",
    "reasonligo",
    "rebol",
    "record_jar",
    "red",
    "red/system",
    "redcode",
    "redirect_rules",
    "redirects",
    "redscript",
    "regex",
    "regexp",
    "regular_expression",
    "ren'py",
    "renderscript",
    "renpy",
    "rescript",
    "restructuredtext",
    "rexx",
    "rez",
    "rhai",
    "rhtml",
    "rich_text_format",
    "ring",
    "riot",
    "rmarkdown",
    "robotframework",
    "robots",
    "robots_exclusion_rules",
    "robots_txt",
    "robotx.txt",
    "roc",
    "rocq",
    "rocq_prover",
    "roff",
    "roff_manpage",
    "ron",
    "ros_interface",
    "rosmsg",
    "rouge",
    "routeros_script",
    "rpc",
    "rpcgen",
    "rpgle",
    "rpm_spec",
    "rs",
    "rs-274x",
    "rscript",
    "rss",
    "rst",
    "ruby",
    "runoff",
    "rust",
    "rusthon",
    "sage",
    "sail",
    "salt",
    "saltstack",
    "saltstate",
    "sarif",
    "sas",
    "sass",
    "scala",
    "scaml",
    "scenic",
    "scheme",
    "scilab",
    "scss",
    "sdc",
    "sed",
    "self",
    "selinux_kernel_policy_language",
    "selinux_policy",
    "sepolicy",
    "sfv",
    "sh",
    "shaderlab",
    "shell",
    "shell-script",
    "shellcheck_config",
    "shellcheckrc",
    "shellsession",
    "shen",
    "sieve",
    "simple_file_verification",
    "singularity",
    "sip",
    "slang",
    "slash",
    "slice",
    "slim",
    "slint",
    "smali",
    "smalltalk",
    "smarty",
    "smithy",
    "sml",
    "smpl",
    "smt",
    "snakefile",
    "snakemake",
    "snipmate",
    "snippet",
    "solidity",
    "soong",
    "sourcemod",
    "sourcepawn",
    "soy",
    "sparql",
    "specfile",
    "spicedb_schema",
    "spline_font_database",
    "splus",
    "sqf",
    "sql",
    "sqlpl",
    "sqlrpgle",
    "squeak",
    "squirrel",
    "srecode_template",
    "ssh_config",
    "sshconfig",
    "sshd_config",
    "sshdconfig",
    "stan",
    "standard_ml",
    "star",
    "starlark",
    "stata",
    "stl",
    "stla",
    "ston",
    "stringtemplate",
    "stylus",
    "subrip_text",
    "sugarss",
    "sum",
    "sums",
    "supercollider",
    "surql",
    "surrealql",
    "survex_data",
    "svelte",
    "svg",
    "sway",
    "sweave",
    "swift",
    "swig",
    "systemverilog",
    "tab-seperated_values",
    "tabular_model_definition_language",
    "tact",
    "talon",
    "tape",
    "tcl",
    "tcsh",
    "tea",
    "teal",
    "templ",
    "terra",
    "terraform",
    "terraform_template",
    "tex",
    "texinfo",
    "text",
    "text_proto",
    "textgrid",
    "textile",
    "textmate_properties",
    "thrift",
    "ti_program",
    "tl",
    "tl-verilog",
    "tla",
    "tm-properties",
    "tmdl",
    "toit",
    "tolk",
    "toml",
    "topojson",
    "tor_config",
    "torrc",
    "traveling_salesman_problem",
    "travelling_salesman_problem",
    "tree-sitter_query",
    "troff",
    "ts",
    "tsp",
    "tsplib_data",
    "tsq",
    "tsql",
    "tsv",
    "tsx",
    "turing",
    "turtle",
    "twig",
    "txl",
    "typ",
    "type_language",
    "typescript",
    "typescriptreact",
    "typespec",
    "typst",
    "ucode",
    "udiff",
    "ultisnip",
    "ultisnips",
    "unified_parallel_c",
    "unity3d_asset",
    "unix_asm",
    "unix_assembly",
    "uno",
    "unrealscript",
    "untyped_plutus_core",
    "ur",
    "ur/web",
    "urweb",
    "v",
    "vala",
    "valve_data_format",
    "vb.net",
    "vb6",
    "vb_.net",
    "vb_6",
    "vba",
    "vbnet",
    "vbscript",
    "vcard",
    "vcl",
    "vdf",
    "velocity",
    "velocity_template_language",
    "vento",
    "verilog",
    "verse",
    "vespa",
    "vespa_schema_definition",
    "vhdl",
    "vhs",
    "vim",
    "vim_help_file",
    "vim_script",
    "vim_snippet",
    "vimhelp",
    "viml",
    "vimscript",
    "virtual_contact_file",
    "visual_basic",
    "visual_basic_.net",
    "visual_basic_6",
    "visual_basic_6.0",
    "visual_basic_classic",
    "visual_basic_for_applications",
    "vlang",
    "volt",
    "vtl",
    "vtt",
    "vue",
    "vyper",
    "wasm",
    "wast",
    "wavefront_material",
    "wavefront_object",
    "wdl",
    "web_ontology_language",
    "webassembly",
    "webassembly_interface_type",
    "webidl",
    "webvtt",
    "wget_config",
    "wgetrc",
    "wgsl",
    "whiley",
    "wiki",
    "wikitext",
    "win32_message_file",
    "winbatch",
    "windows_registry_entries",
    "wisp",
    "wit",
    "witcher_script",
    "wl",
    "wolfram",
    "wolfram_lang",
    "wolfram_language",
    "wollok",
    "workflow_description_language",
    "world_of_warcraft_addon_data",
    "wren",
    "wrenlang",
    "wsdl",
    "x10",
    "x_bitmap",
    "x_font_directory_index",
    "x_pixmap",
    "xbase",
    "xbm",
    "xc",
    "xcompose",
    "xdc",
    "xdr",
    "xhtml",
    "xmake",
    "xml",
    "xml+genshi",
    "xml+kid",
    "xml_property_list",
    "xojo",
    "xonsh",
    "xpages",
    "xpm",
    "xproc",
    "xquery",
    "xs",
    "xsd",
    "xsl",
    "xslt",
    "xten",
    "xtend",
    "yacc",
    "yaml",
    "yang",
    "yara",
    "yas",
    "yasnippet",
    "yml",
    "yul",
    "zap",
    "zeek",
    "zenscript",
    "zephir",
    "zig",
    "zil",
    "zimpl",
    "zmodel",
    "zsh",
};

constexpr std::string_view kNames[1265] = {
    "1C Enterprise",  // 1c_enterprise
    "2-Dimensional Array",  // 2-dimensional_array
    "4D",  // 4d
    "ABAP",  // abap
    "ABAP CDS",  // abap_cds
    "OpenEdge ABL",  // abl
    "ABNF",  // abnf
    "Alpine Abuild",  // abuild
    "Adobe Font Metrics",  // acfm
    "Option List",  // ackrc
    "ApacheConf",  // aconf
    "ActionScript",  // actionscript
    "ActionScript",  // actionscript3
    "ActionScript",  // actionscript_3
    "Adblock Filter List",  // ad_block
    "Adblock Filter List",  // ad_block_filters
    "Ada",  // ada
    "Ada",  // ada2005
    "Ada",  // ada95
    "Adblock Filter List",  // adb
    "Adblock Filter List",  // adblock
    "Adblock Filter List",  // adblock_filter_list
    "Adobe Font Metrics",  // adobe_composite_font_metrics
    "Adobe Font Metrics",  // adobe_font_metrics
    "Adobe Font Metrics",  // adobe_multiple_font_metrics
    "xBase",  // advpl
    "OpenType Feature File",  // afdko
    "Agda",  // agda
    "AGS Script",  // ags
    "AGS Script",  // ags_script
    "AutoHotkey",  // ahk
    "AIDL",  // aidl
    "Aiken",  // aiken
    "AL",  // al
    "Aleo",  // aleo
    "ALGOL",  // algol
    "Alloy",  // alloy
    "Alpine Abuild",  // alpine_abuild
    "Altium Designer",  // altium
    "Altium Designer",  // altium_designer
    "Adobe Font Metrics",  // amfm
    "AMPL",  // ampl
    "Muse",  // amusewiki
    "AngelScript",  // angelscript
    "Answer Set Programming",  // answer_set_programming
    "Ant Build System",  // ant_build_system
    "Antlers",  // antlers
    "ANTLR",  // antlr
    "ApacheConf",  // apache
    "ApacheConf",  // apacheconf
    "Apex",  // apex
    "API Blueprint",  // api_blueprint
    "Alpine Abuild",  // apkbuild
    "APL",  // apl
    "Apollo Guidance Computer",  // apollo_guidance_computer
    "AppleScript",  // apples
    "AppleScript",  // applescript
    "Arc",  // arc
    "REXX",  // arexx
    "ActionScript",  // as3
    "STL",  // ascii_stl
    "AsciiDoc",  // asciidoc
    "ASL",  // asl
    "Assembly",  // asm
    "ASN.1",  // asn.1
    "Classic ASP",  // asp
    "ASP.NET",  // asp.net
    "AspectJ",  // aspectj
    "ASP.NET",  // aspx
    "ASP.NET",  // aspx-vb
    "Assembly",  // assembly
    "Astro",  // astro
    "Asymptote",  // asymptote
    "ATS",  // ats
    "ATS",  // ats2
    "AutoIt",  // au3
    "Augeas",  // augeas
    "M4Sugar",  // autoconf
    "AutoHotkey",  // autohotkey
    "AutoIt",  // autoit
    "AutoIt",  // autoit3
    "AutoIt",  // autoitscript
    "Avro IDL",  // avro_idl
    "Awk",  // awk
    "B",  // b
    "BlitzBasic",  // b3d
    "B4X",  // b4x
    "B (Formal Method)",  // b_(formal_method)
    "Ballerina",  // ballerina
    "BAML",  // baml
    "Shell",  // bash
    "ShellSession",  // bash_session
    "BASIC",  // basic
    "B4X",  // basic_for_android
    "Batchfile",  // bat
    "Batchfile",  // batch
    "Batchfile",  // batchfile
    "Starlark",  // bazel
    "BBCode",  // bbcode
    "Berry",  // be
    "Beef",  // beef
    "Befunge",  // befunge
    "Berry",  // berry
    "Bluespec BH",  // bh
    "BibTeX",  // bibtex
    "BibTeX Style",  // bibtex_style
    "Bicep",  // bicep
    "Bikeshed",  // bikeshed
    "BIRD2",  // bird
    "BIRD2",  // bird2
    "BIRD2",  // bird3
    "Bison",  // bison
    "BitBake",  // bitbake
    "Blade",  // blade
    "BlitzBasic",  // blitz3d
    "BlitzBasic",  // blitzbasic
    "BlitzMax",  // blitzmax
    "BlitzBasic",  // blitzplus
    "Blueprint",  // blp
    "Blueprint",  // blueprint
    "Bluespec",  // bluespec
    "Bluespec BH",  // bluespec_bh
    "Bluespec",  // bluespec_bsv
    "Bluespec BH",  // bluespec_classic
    "BlitzMax",  // bmax
    "Boo",  // boo
    "Boogie",  // boogie
    "BlitzBasic",  // bplus
    "BQN",  // bqn
    "Brainfuck",  // brainfuck
    "BrighterScript",  // brighterscript
    "Brightscript",  // brightscript
    "Zeek",  // bro
    "Browserslist",  // browserslist
    "Bru",  // bru
    "Makefile",  // bsdmake
    "Bluespec",  // bsv
    "BuildStream",  // buildstream
    "DM",  // byond
    "Starlark",  // bzl
    "C",  // c
    "C#",  // c#
    "C++",  // c++
    "Cpp-ObjDump",  // c++-objdump
    "C-ObjDump",  // c-objdump
    "C2hs Haskell",  // c2hs
    "C2hs Haskell",  // c2hs_haskell
    "C3",  // c3
    "Cabal Config",  // cabal
    "Cabal Config",  // cabal_config
    "Caddyfile",  // caddy
    "Caddyfile",  // caddyfile
    "Cadence",  // cadence
    "Cairo",  // cairo
    "Cairo Zero",  // cairo_zero
    "C#",  // cake
    "C#",  // cakescript
    "CameLIGO",  // cameligo
    "Cangjie",  // cangjie
    "Cap'n Proto",  // cap'n_proto
    "CAP CDS",  // cap_cds
    "Carbon",  // carbon
    "CartoCSS",  // carto
    "CartoCSS",  // cartocss
    "Emacs Lisp",  // cask
    "CAP CDS",  // cds
    "Ceylon",  // ceylon
    "ColdFusion CFC",  // cfc
    "ColdFusion",  // cfm
    "ColdFusion",  // cfml
    "Chapel",  // chapel
    "Charity",  // charity
    "Checksums",  // checksum
    "Checksums",  // checksums
    "Chapel",  // chpl
    "ChucK",  // chuck
    "CIL",  // cil
    "Circom",  // circom
    "Cirru",  // cirru
    "Clarion",  // clarion
    "Clarity",  // clarity
    "Classic ASP",  // classic_asp
    "QuickBASIC",  // classic_qbasic
    "QuickBASIC",  // classic_quickbasic
    "Visual Basic 6.0",  // classic_visual_basic
    "Clean",  // clean
    "Click",  // click
    "xBase",  // clipper
    "CLIPS",  // clips
    "Clojure",  // clojure
    "Closure Templates",  // closure_templates
    "Cloud Firestore Security Rules",  // cloud_firestore_security_rules
    "Clue",  // clue
    "CMake",  // cmake
    "COBOL",  // cobol
    "SmPL",  // coccinelle
    "CODEOWNERS",  // codeowners
    "CodeQL",  // codeql
    "CoffeeScript",  // coffee
    "CoffeeScript",  // coffee-script
    "CoffeeScript",  // coffeescript
    "ColdFusion",  // coldfusion
    "ColdFusion CFC",  // coldfusion_cfc
    "ColdFusion",  // coldfusion_html
    "COLLADA",  // collada
    "Git Commit",  // commit
    "Common Lisp",  // common_lisp
    "Common Workflow Language",  // common_workflow_language
    "Component Pascal",  // component_pascal
    "INI",  // conf
    "CoNLL-U",  // conll
    "CoNLL-U",  // conll-u
    "CoNLL-U",  // conll-x
    "ShellSession",  // console
    "Dockerfile",  // containerfile
    "Cooklang",  // cooklang
    "Cool",  // cool
    "Rocq Prover",  // coq
    "Perl",  // cperl
    "C++",  // cpp
    "Cpp-ObjDump",  // cpp-objdump
    "CQL",  // cql
    "Creole",  // creole
    "crontab",  // cron
    "crontab",  // cron_table
    "crontab",  // crontab
    "Crystal",  // crystal
    "C#",  // csharp
    "CSON",  // cson
    "Csound",  // csound
    "Csound Document",  // csound-csd
    "Csound",  // csound-orc
    "Csound Score",  // csound-sco
    "Csound Document",  // csound_document
    "Csound Score",  // csound_score
    "CSS",  // css
    "CSV",  // csv
    "Gherkin",  // cucumber
    "Cuda",  // cuda
    "CUE",  // cue
    "Cue Sheet",  // cue_sheet
    "cURL Config",  // curl_config
    "cURL Config",  // curlrc
    "Curry",  // curry
    "CWeb",  // cweb
    "Common Workflow Language",  // cwl
    "Cycript",  // cycript
    "Cylc",  // cylc
    "Cypher",  // cypher
    "Cython",  // cython
    "D",  // d
    "D-ObjDump",  // d-objdump
    "D2",  // d2
    "D2",  // d2lang
    "Dafny",  // dafny
    "Darcs Patch",  // darcs_patch
    "Dart",  // dart
    "Daslang",  // daslang
    "DataWeave",  // dataweave
    "DIGITAL Command Language",  // dcl
    "Debian Package Control File",  // debian_package_control_file
    "Pascal",  // delphi
    "DenizenScript",  // denizenscript
    "desktop",  // desktop
    "Dhall",  // dhall
    "Diff",  // diff
    "DIGITAL Command Language",  // digital_command_language
    "dircolors",  // dircolors
    "DirectX 3D File",  // directx_3d_file
    "Jinja",  // django
    "D",  // dlang
    "DM",  // dm
    "DNS Zone",  // dns_zone
    "Dockerfile",  // dockerfile
    "Dogescript",  // dogescript
    "Batchfile",  // dosbatch
    "INI",  // dosini
    "Dotenv",  // dotenv
    "Darcs Patch",  // dpatch
    "DTrace",  // dtrace
    "DTrace",  // dtrace-script
    "Dune",  // dune
    "Dylan",  // dylan
    "E",  // e
    "E-mail",  // e-mail
    "Eagle",  // eagle
    "Earthly",  // earthfile
    "Earthly",  // earthly
    "Emacs Lisp",  // eask
    "Easybuild",  // easybuild
    "EBNF",  // ebnf
    "eC",  // ec
    "Ecere Projects",  // ecere_projects
    "ECL",  // ecl
    "ECLiPSe",  // eclipse
    "Ecmarkup",  // ecmarkdown
    "Ecmarkup",  // ecmarkup
    "HTML+ECR",  // ecr
    "Edge",  // edge
    "EdgeQL",  // edgeql
    "EditorConfig",  // editor-config
    "EditorConfig",  // editorconfig
    "Edje Data Collection",  // edje_data_collection
    "edn",  // edn
    "KiCad Schematic",  // eeschema_schematic
    "HTML+EEX",  // eex
    "Eiffel",  // eiffel
    "EJS",  // ejs
    "vCard",  // electronic_business_card
    "Emacs Lisp",  // elisp
    "Elixir",  // elixir
    "Elm",  // elm
    "Elvish",  // elvish
    "Elvish Transcript",  // elvish_transcript
    "Emacs Lisp",  // emacs
    "Emacs Lisp",  // emacs_lisp
    "Muse",  // emacs_muse
    "E-mail",  // email
    "EmberScript",  // emberscript
    "E-mail",  // eml
    "Shell",  // envrc
    "EQ",  // eq
    "HTML+ERB",  // erb
    "Erlang",  // erlang
    "EdgeQL",  // esdl
    "Euphoria",  // euphoria
    "F#",  // f#
    "F*",  // f*
    "Factor",  // factor
    "Fancy",  // fancy
    "Fantom",  // fantom
    "Faust",  // faust
    "FreeBASIC",  // fb
    "Fennel",  // fennel
    "FIGlet Font",  // figfont
    "FIGlet Font",  // figlet_font
    "Filebench WML",  // filebench_wml
    "Filterscript",  // filterscript
    "FIRRTL",  // firrtl
    "fish",  // fish
    "FlatBuffers",  // flatbuffers
    "Lex",  // flex
    "Flix",  // flix
    "Fluent",  // fluent
    "FLUX",  // flux
    "Formatted",  // formatted
    "Forth",  // forth
    "Fortran",  // fortran
    "Fortran Free Form",  // fortran_free_form
    "xBase",  // foxpro
    "FPP",  // fpp
    "FreeBASIC",  // freebasic
    "FreeMarker",  // freemarker
    "Frege",  // frege
    "F#",  // fsharp
    "F*",  // fstar
    "FreeMarker",  // ftl
    "Text",  // fundamental
    "Futhark",  // futhark
    "G-code",  // g-code
    "Game Maker Language",  // game_maker_language
    "GAML",  // gaml
    "GAMS",  // gams
    "GAP",  // gap
    "Unix Assembly",  // gas
    "GCC Machine Description",  // gcc_machine_description
    "GDB",  // gdb
    "GDScript",  // gdscript
    "GDShader",  // gdshader
    "GEDCOM",  // gedcom
    "Gemfile.lock",  // gemfile.lock
    "Gemini",  // gemini
    "Gemini",  // gemtext
    "Genero 4gl",  // genero_4gl
    "Genero per",  // genero_per
    "Genie",  // genie
    "Genshi",  // genshi
    "Gentoo Ebuild",  // gentoo_ebuild
    "Gentoo Eclass",  // gentoo_eclass
    "JSON",  // geojson
    "Gerber Image",  // gerber_image
    "Gettext Catalog",  // gettext_catalog
    "Grammatical Framework",  // gf
    "Gherkin",  // gherkin
    "Ignore List",  // git-ignore
    "Git Attributes",  // git_attributes
    "Git Revision List",  // git_blame_ignore_revs
    "Git Commit",  // git_commit
    "Git Config",  // git_config
    "Git Revision List",  // git_revision_list
    "Git Attributes",  // gitattributes
    "Git Config",  // gitconfig
    "Ignore List",  // gitignore
    "Git Config",  // gitmodules
    "Glimmer JS",  // gjs
    "Gleam",  // gleam
    "Glimmer JS",  // glimmer_js
    "Glimmer TS",  // glimmer_ts
    "GLSL",  // glsl
    "Glyph",  // glyph
    "Glyph Bitmap Distribution Format",  // glyph_bitmap_distribution_format
    "GN",  // gn
    "Gno",  // gno
    "Gno",  // gnolang
    "Unix Assembly",  // gnu_asm
    "Gnuplot",  // gnuplot
    "Go",  // go
    "Go Module",  // go.mod
    "Go Checksums",  // go.sum
    "Go Workspace",  // go.work
    "Go Checksums",  // go.work.sum
    "Go Checksums",  // go_checksums
    "Go Module",  // go_mod
    "Go Module",  // go_module
    "Go Checksums",  // go_sum
    "Go Template",  // go_template
    "Go Workspace",  // go_work
    "Go Checksums",  // go_work_sum
    "Go Workspace",  // go_workspace
    "Godot Resource",  // godot_resource
    "Go",  // golang
    "Golo",  // golo
    "Gosu",  // gosu
    "Go Template",  // gotmpl
    "Grace",  // grace
    "Gradle",  // gradle
    "Gradle Kotlin DSL",  // gradle_kotlin_dsl
    "Grammatical Framework",  // grammatical_framework
    "Graph Modeling Language",  // graph_modeling_language
    "GraphQL",  // graphql
    "Graphviz (DOT)",  // graphviz_(dot)
    "Roff",  // groff
    "Groovy",  // groovy
    "Groovy Server Pages",  // groovy_server_pages
    "GSC",  // gsc
    "Groovy Server Pages",  // gsp
    "GtkRC",  // gtk
    "GtkRC",  // gtk_1
    "GtkRC",  // gtk_2
    "GtkRC",  // gtkrc
    "Glimmer TS",  // gts
    "Hack",  // hack
    "Haml",  // haml
    "Handlebars",  // handlebars
    "HAProxy",  // haproxy
    "Harbour",  // harbour
    "Hare",  // hare
    "Checksums",  // hash
    "Checksums",  // hashes
    "HCL",  // hashicorp_configuration_language
    "Haskell",  // haskell
    "Haxe",  // haxe
    "Handlebars",  // hbs
    "HCL",  // hcl
    "HTML+EEX",  // heex
    "Vim Help File",  // help
    "HIP",  // hip
    "HiveQL",  // hiveql
    "M3U",  // hls_playlist
    "HLSL",  // hlsl
    "HOCON",  // hocon
    "HolyC",  // holyc
    "hoon",  // hoon
    "Hosts File",  // hosts
    "Hosts File",  // hosts_file
    "HTML",  // html
    "Jinja",  // html+django
    "HTML+ECR",  // html+ecr
    "HTML+EEX",  // html+eex
    "HTML+ERB",  // html+erb
    "Jinja",  // html+jinja
    "HTML+PHP",  // html+php
    "HTML+Razor",  // html+razor
    "HTML+ERB",  // html+ruby
    "Handlebars",  // htmlbars
    "Jinja",  // htmldjango
    "HTTP",  // http
    "Hurl",  // hurl
    "HXML",  // hxml
    "Hy",  // hy
    "Hy",  // hylang
    "HyPhy",  // hyphy
    "Inform 7",  // i7
    "iCalendar",  // ical
    "iCalendar",  // icalendar
    "IDL",  // idl
    "Idris",  // idris
    "Ignore List",  // ignore
    "Ignore List",  // ignore_list
    "IGOR Pro",  // igor
    "IGOR Pro",  // igor_pro
    "IGOR Pro",  // igorpro
    "ImageJ Macro",  // ijm
    "IL Assembly",  // il_assembly
    "IL Assembly",  // ilasm
    "RPGLE",  // ile_rpg
    "ImageJ Macro",  // imagej_macro
    "Imba",  // imba
    "ImHex Pattern Language",  // imhex
    "ImHex Pattern Language",  // imhex_pattern_language
    "ImHex Pattern Language",  // imhexpatternlanguage
    "ImHex Pattern Language",  // imhexpl
    "PHP",  // inc
    "Inform 7",  // inform7
    "Inform 7",  // inform_7
    "INI",  // ini
    "Ink",  // ink
    "Inno Setup",  // inno_setup
    "Readline Config",  // inputrc
    "Io",  // io
    "Ioke",  // ioke
    "Jupyter Notebook",  // ipython_notebook
    "IRC log",  // irc
    "IRC log",  // irc_log
    "IRC log",  // irc_logs
    "Isabelle",  // isabelle
    "Isabelle ROOT",  // isabelle_root
    "ISPC",  // ispc
    "J",  // j
    "Jac",  // jac
    "Jai",  // jai
    "Janet",  // janet
    "JAR Manifest",  // jar_manifest
    "Jasmin",  // jasmin
    "JASS",  // jass
    "JASS",  // jass2
    "Java",  // java
    "Java Properties",  // java_properties
    "Groovy Server Pages",  // java_server_page
    "Java Server Pages",  // java_server_pages
    "Java Template Engine",  // java_template_engine
    "JavaScript",  // javascript
    "JavaScript+ERB",  // javascript+erb
    "JCL",  // jcl
    "Jest Snapshot",  // jest_snapshot
    "JetBrains MPS",  // jetbrains_mps
    "JFlex",  // jflex
    "Jinja",  // jinja
    "Jison",  // jison
    "Jison Lex",  // jison_lex
    "Jolie",  // jolie
    "jq",  // jq
    "Ruby",  // jruby
    "JavaScript",  // js
    "JSON",  // json
    "JSON5",  // json5
    "JSON with Comments",  // json_with_comments
    "JSON with Comments",  // jsonc
    "JSONiq",  // jsoniq
    "JSON",  // jsonl
    "JSONLD",  // jsonld
    "Jsonnet",  // jsonnet
    "Java Server Pages",  // jsp
    "Java Template Engine",  // jte
    "Julia",  // julia
    "Julia REPL",  // julia_repl
    "Jupyter Notebook",  // jupyter_notebook
    "Just",  // just
    "Just",  // justfile
    "Kaitai Struct",  // kaitai_struct
    "KakouneScript",  // kak
    "KakouneScript",  // kakounescript
    "KakouneScript",  // kakscript
    "KCL",  // kcl
    "KDL",  // kdl
    "KerboScript",  // kerboscript
    "Valve Data Format",  // keyvalues
    "KFramework",  // kframework
    "KiCad Layout",  // kicad_layout
    "KiCad Legacy Layout",  // kicad_legacy_layout
    "KiCad Schematic",  // kicad_schematic
    "Kickstart",  // kickstart
    "Kit",  // kit
    "Koka",  // koka
    "KoLmafia ASH",  // kolmafia_ash
    "Kotlin",  // kotlin
    "KRL",  // krl
    "Kaitai Struct",  // ksy
    "Kusto",  // kusto
    "kvlang",  // kvlang
    "LabVIEW",  // labview
    "Lambdapi",  // lambdapi
    "Langium",  // langium
    "Lark",  // lark
    "Lasso",  // lasso
    "Lasso",  // lassoscript
    "TeX",  // latex
    "Latte",  // latte
    "Lean",  // lean
    "Lean 4",  // lean4
    "Lean 4",  // lean_4
    "HTML+EEX",  // leex
    "Leo",  // leo
    "Less",  // less
    "Less",  // less-css
    "Lex",  // lex
    "LFE",  // lfe
    "Literate Haskell",  // lhaskell
    "Literate Haskell",  // lhs
    "LigoLANG",  // ligolang
    "LilyPond",  // lilypond
    "Limbo",  // limbo
    "Linear Programming",  // linear_programming
    "Linker Script",  // linker_script
    "Linux Kernel Module",  // linux_kernel_module
    "Liquid",  // liquid
    "Liquidsoap",  // liquidsoap
    "Common Lisp",  // lisp
    "Literate CoffeeScript",  // litcoffee
    "Literate Agda",  // literate_agda
    "Literate CoffeeScript",  // literate_coffeescript
    "Literate Haskell",  // literate_haskell
    "LiveScript",  // live-script
    "LiveCode Script",  // livecode_script
    "LiveScript",  // livescript
    "LLVM",  // llvm
    "Lobster",  // lobster
    "Logos",  // logos
    "Logtalk",  // logtalk
    "LOLCODE",  // lolcode
    "LookML",  // lookml
    "LoomScript",  // loomscript
    "LiveScript",  // ls
    "LSL",  // lsl
    "LTspice Symbol",  // ltspice_symbol
    "Lua",  // lua
    "Luau",  // luau
    "M",  // m
    "Macaulay2",  // m2
    "M3U",  // m3u
    "M3U",  // m3u_playlist
    "M4",  // m4
    "M4Sugar",  // m4sugar
    "Motorola 68K Assembly",  // m68k
    "Macaulay2",  // macaulay2
    "Ruby",  // macruby
    "E-mail",  // mail
    "Makefile",  // make
    "Makefile",  // makefile
    "Mako",  // mako
    "Roff",  // man
    "Roff",  // man-page
    "Roff",  // man_page
    "Roff",  // manpage
    "Markdown",  // markdown
    "Marko",  // marko
    "Marko",  // markojs
    "Mask",  // mask
    "Wolfram Language",  // mathematica
    "Mathematical Programming System",  // mathematical_programming_system
    "MATLAB",  // matlab
    "Maven POM",  // maven_pom
    "Max",  // max
    "Max",  // max/msp
    "Max",  // maxmsp
    "MAXScript",  // maxscript
    "E-mail",  // mbox
    "mcfunction",  // mcfunction
    "Markdown",  // md
    "Roff",  // mdoc
    "mdsvex",  // mdsvex
    "MDX",  // mdx
    "Wikitext",  // mediawiki
    "Mercury",  // mercury
    "Mermaid",  // mermaid
    "Mermaid",  // mermaid_example
    "Meson",  // meson
    "Metal",  // metal
    "MeTTa",  // metta
    "Makefile",  // mf
    "Microsoft Developer Studio Project",  // microsoft_developer_studio_project
    "Microsoft Visual Studio Solution",  // microsoft_visual_studio_solution
    "MiniD",  // minid
    "MiniScript",  // miniscript
    "MiniYAML",  // miniyaml
    "MiniZinc",  // minizinc
    "MiniZinc Data",  // minizinc_data
    "Mint",  // mint
    "Mirah",  // mirah
    "mIRC Script",  // mirc_script
    "MLIR",  // mlir
    "Wolfram Language",  // mma
    "Modelica",  // modelica
    "Modula-2",  // modula-2
    "Modula-3",  // modula-3
    "Module Management System",  // module_management_system
    "Mojo",  // mojo
    "Monkey",  // monkey
    "Monkey C",  // monkey_c
    "Moocode",  // moocode
    "MoonBit",  // moonbit
    "MoonScript",  // moonscript
    "Motoko",  // motoko
    "Motorola 68K Assembly",  // motorola_68k_assembly
    "Move",  // move
    "JetBrains MPS",  // mps
    "MQL4",  // mql4
    "MQL5",  // mql5
    "IL Assembly",  // msil
    "MTML",  // mtml
    "MUF",  // muf
    "M",  // mumps
    "mupad",  // mupad
    "Muse",  // muse
    "Mustache",  // mustache
    "Myghty",  // myghty
    "nanorc",  // nanorc
    "Noir",  // nargo
    "Nasal",  // nasal
    "NASL",  // nasl
    "Assembly",  // nasm
    "NCL",  // ncl
    "NEON",  // ne-on
    "Nearley",  // nearley
    "Nemerle",  // nemerle
    "NEON",  // neon
    "Vim Snippet",  // neosnippet
    "nesC",  // nesc
    "NetLinx",  // netlinx
    "NetLinx+ERB",  // netlinx+erb
    "NetLogo",  // netlogo
    "NEON",  // nette_object_notation
    "NewLisp",  // newlisp
    "Nextflow",  // nextflow
    "Nginx",  // nginx
    "Nginx",  // nginx_configuration_file
    "Nickel",  // nickel
    "Nim",  // nim
    "Ninja",  // ninja
    "Nit",  // nit
    "Nix",  // nix
    "Nix",  // nixos
    "Nunjucks",  // njk
    "NL",  // nl
    "NMODL",  // nmodl
    "JavaScript",  // node
    "Noir",  // noir
    "NPM Config",  // npm_config
    "NPM Config",  // npmrc
    "Roff",  // nroff
    "NSIS",  // nsis
    "Nu",  // nu
    "Nushell",  // nu-script
    "NumPy",  // numpy
    "Nunjucks",  // nunjucks
    "Nu",  // nush
    "Nushell",  // nushell
    "Nushell",  // nushell-script
    "Vim script",  // nvim
    "NWScript",  // nwscript
    "OpenAPI Specification v2",  // oasv2
    "OASv2-json",  // oasv2-json
    "OASv2-yaml",  // oasv2-yaml
    "OpenAPI Specification v3",  // oasv3
    "OASv3-json",  // oasv3-json
    "OASv3-yaml",  // oasv3-yaml
    "Oberon",  // oberon
    "Objective-C",  // obj-c
    "Objective-C++",  // obj-c++
    "Objective-J",  // obj-j
    "Objective-C",  // objc
    "Objective-C++",  // objc++
    "ObjDump",  // objdump
    "Object Data Instance Notation",  // object_data_instance_notation
    "Objective-C",  // objective-c
    "Objective-C++",  // objective-c++
    "Objective-J",  // objective-j
    "Objective-C",  // objectivec
    "Objective-C++",  // objectivec++
    "Objective-J",  // objectivej
    "Pascal",  // objectpascal
    "ObjectScript",  // objectscript
    "Objective-J",  // objj
    "OCaml",  // ocaml
    "MATLAB",  // octave
    "Odin",  // odin
    "Odin",  // odin-lang
    "Odin",  // odinlang
    "Omgrofl",  // omgrofl
    "OMNeT++ MSG",  // omnet++_msg
    "OMNeT++ NED",  // omnet++_ned
    "OMNeT++ MSG",  // omnetpp-msg
    "OMNeT++ NED",  // omnetpp-ned
    "RPC",  // oncrpc
    "ooc",  // ooc
    "Opa",  // opa
    "Opal",  // opal
    "Open Policy Agent",  // open_policy_agent
    "OpenAPI Specification v2",  // openapi_specification_v2
    "OpenAPI Specification v3",  // openapi_specification_v3
    "OpenCL",  // opencl
    "OpenEdge ABL",  // openedge
    "OpenEdge ABL",  // openedge_abl
    "OpenQASM",  // openqasm
    "OpenRC runscript",  // openrc
    "OpenRC runscript",  // openrc_runscript
    "OpenSCAD",  // openscad
    "OpenStep Property List",  // openstep_property_list
    "HCL",  // opentofu
    "OpenType Feature File",  // opentype_feature_file
    "Option List",  // option_list
    "Option List",  // opts
    "OverPy",  // opy
    "Org",  // org
    "AppleScript",  // osascript
    "OverpassQL",  // overpassql
    "OverPy",  // overpy
    "Ox",  // ox
    "Oxygene",  // oxygene
    "Oz",  // oz
    "P4",  // p4
    "Pact",  // pact
    "Pan",  // pan
    "Markdown",  // pandoc
    "Papyrus",  // papyrus
    "Parrot",  // parrot
    "Parrot Assembly",  // parrot_assembly
    "Parrot Internal Representation",  // parrot_internal_representation
    "Pascal",  // pascal
    "Parrot Assembly",  // pasm
    "Pawn",  // pawn
    "KiCad Layout",  // pcbnew
    "PDDL",  // pddl
    "PEG.js",  // peg.js
    "Pep8",  // pep8
    "Perl",  // perl
    "Raku",  // perl-6
    "Raku",  // perl6
    "PHP",  // php
    "Pic",  // pic
    "Pickle",  // pickle
    "PicoLisp",  // picolisp
    "PigLatin",  // piglatin
    "Pic",  // pikchr
    "Pike",  // pike
    "Pip Requirements",  // pip_requirements
    "Parrot Internal Representation",  // pir
    "pkg-config",  // pkg-config
    "pkg-config",  // pkgconf
    "Pkl",  // pkl
    "Text",  // plain_text
    "PlantUML",  // plantuml
    "PLpgSQL",  // plpgsql
    "PLSQL",  // plsql
    "Pod",  // pod
    "Pod 6",  // pod_6
    "PogoScript",  // pogoscript
    "Polar",  // polar
    "Pony",  // pony
    "Portugol",  // portugol
    "PowerShell",  // posh
    "PostCSS",  // postcss
    "PostScript",  // postscr
    "PostScript",  // postscript
    "Gettext Catalog",  // pot
    "POV-Ray SDL",  // pov-ray
    "POV-Ray SDL",  // pov-ray_sdl
    "POV-Ray SDL",  // povray
    "Power Query",  // power_query
    "PowerBuilder",  // powerbuilder
    "Power Query",  // powerquery
    "PowerShell",  // powershell
    "Praat",  // praat
    "Prisma",  // prisma
    "Pro*C",  // pro*c
    "Processing",  // processing
    "Procfile",  // procfile
    "OpenEdge ABL",  // progress
    "Proguard",  // proguard
    "Prolog",  // prolog
    "Promela",  // promela
    "Propeller Spin",  // propeller_spin
    "Protocol Buffer",  // proto
    "Protocol Buffer",  // protobuf
    "Protocol Buffer Text Format",  // protobuf_text_format
    "Protocol Buffer",  // protocol_buffer
    "Protocol Buffer Text Format",  // protocol_buffer_text_format
    "Protocol Buffer",  // protocol_buffers
    "Public Key",  // public_key
    "Pug",  // pug
    "Puppet",  // puppet
    "Pure Data",  // pure_data
    "PureBasic",  // purebasic
    "PureScript",  // purescript
    "PowerShell",  // pwsh
    "Python",  // py
    "Python",  // py3
    "Python console",  // pycon
    "Pyret",  // pyret
    "Cython",  // pyrex
    "Python",  // python
    "Python",  // python3
    "Python console",  // python_console
    "Python traceback",  // python_traceback
    "q",  // q
    "Q#",  // q#
    "QuickBASIC",  // qb
    "QuickBASIC",  // qb64
    "QuickBASIC",  // qbasic
    "CodeQL",  // ql
    "QMake",  // qmake
    "QML",  // qml
    "Q#",  // qsharp
    "Qt Script",  // qt_script
    "Quake",  // quake
    "QuakeC",  // quakec
    "Quartus Simulation IP",  // quartus_simulation_ip
    "QuickBASIC",  // quickbasic
    "Quint",  // quint
    "R",  // r
    "Racket",  // racket
    "Ragel",  // ragel
    "Ragel",  // ragel-rb
    "Ragel",  // ragel-ruby
    "Ruby",  // rake
    "Raku",  // raku
    "RAML",  // raml
    "Rascal",  // rascal
    "RAScript",  // rascript
    "Raw token data",  // raw
    "Raw token data",  // raw_token_data
    "HTML+Razor",  // razor
    "Ruby",  // rb
    "RBS",  // rbs
    "Ruby",  // rbx
    "RDoc",  // rdoc
    "Readline Config",  // readline
    "Readline Config",  // readline_config
    "REALbasic",  // realbasic
    "Reason",  // reason
    "ReasonLIGO",  // reasonligo
    "Rebol",  // rebol
    "Record Jar",  // record_jar
    "Red",  // red
    "Red",  // red/system
    "Redcode",  // redcode
    "Redirect Rules",  // redirect_rules
    "Redirect Rules",  // redirects
    "Redscript",  // redscript
    "Regular Expression",  // regex
    "Regular Expression",  // regexp
    "Regular Expression",  // regular_expression
    "Ren'Py",  // ren'py
    "RenderScript",  // renderscript
    "Ren'Py",  // renpy
    "ReScript",  // rescript
    "reStructuredText",  // restructuredtext
    "REXX",  // rexx
    "Rez",  // rez
    "Rhai",  // rhai
    "HTML+ERB",  // rhtml
    "Rich Text Format",  // rich_text_format
    "Ring",  // ring
    "Riot",  // riot
    "RMarkdown",  // rmarkdown
    "RobotFramework",  // robotframework
    "Robots Exclusion Rules",  // robots
    "Robots Exclusion Rules",  // robots_exclusion_rules
    "Robots Exclusion Rules",  // robots_txt
    "Robots Exclusion Rules",  // robotx.txt
    "Roc",  // roc
    "Rocq Prover",  // rocq
    "Rocq Prover",  // rocq_prover
    "Roff",  // roff
    "Roff Manpage",  // roff_manpage
    "RON",  // ron
    "ROS Interface",  // ros_interface
    "ROS Interface",  // rosmsg
    "Rouge",  // rouge
    "RouterOS Script",  // routeros_script
    "RPC",  // rpc
    "RPC",  // rpcgen
    "RPGLE",  // rpgle
    "RPM Spec",  // rpm_spec
    "Rust",  // rs
    "Gerber Image",  // rs-274x
    "R",  // rscript
    "XML",  // rss
    "reStructuredText",  // rst
    "Ruby",  // ruby
    "RUNOFF",  // runoff
    "Rust",  // rust
    "Python",  // rusthon
    "Sage",  // sage
    "Sail",  // sail
    "Salt",  // salt
    "Salt",  // saltstack
    "Salt",  // saltstate
    "JSON",  // sarif
    "SAS",  // sas
    "Sass",  // sass
    "Scala",  // scala
    "Scaml",  // scaml
    "Scenic",  // scenic
    "Scheme",  // scheme
    "Scilab",  // scilab
    "SCSS",  // scss
    "Tcl",  // sdc
    "sed",  // sed
    "Self",  // self
    "SELinux Policy",  // selinux_kernel_policy_language
    "SELinux Policy",  // selinux_policy
    "SELinux Policy",  // sepolicy
    "Simple File Verification",  // sfv
    "Shell",  // sh
    "ShaderLab",  // shaderlab
    "Shell",  // shell
    "Shell",  // shell-script
    "ShellCheck Config",  // shellcheck_config
    "ShellCheck Config",  // shellcheckrc
    "ShellSession",  // shellsession
    "Shen",  // shen
    "Sieve",  // sieve
    "Simple File Verification",  // simple_file_verification
    "Singularity",  // singularity
    "SIP",  // sip
    "Slang",  // slang
    "Slash",  // slash
    "Slice",  // slice
    "Slim",  // slim
    "Slint",  // slint
    "Smali",  // smali
    "Smalltalk",  // smalltalk
    "Smarty",  // smarty
    "Smithy",  // smithy
    "Standard ML",  // sml
    "SmPL",  // smpl
    "SMT",  // smt
    "Snakemake",  // snakefile
    "Snakemake",  // snakemake
    "Vim Snippet",  // snipmate
    "YASnippet",  // snippet
    "Solidity",  // solidity
    "Soong",  // soong
    "SourcePawn",  // sourcemod
    "SourcePawn",  // sourcepawn
    "Closure Templates",  // soy
    "SPARQL",  // sparql
    "RPM Spec",  // specfile
    "SpiceDB Schema",  // spicedb_schema
    "Spline Font Database",  // spline_font_database
    "R",  // splus
    "SQF",  // sqf
    "SQL",  // sql
    "SQLPL",  // sqlpl
    "RPGLE",  // sqlrpgle
    "Smalltalk",  // squeak
    "Squirrel",  // squirrel
    "SRecode Template",  // srecode_template
    "SSH Config",  // ssh_config
    "SSH Config",  // sshconfig
    "SSH Config",  // sshd_config
    "SSH Config",  // sshdconfig
    "Stan",  // stan
    "Standard ML",  // standard_ml
    "STAR",  // star
    "Starlark",  // starlark
    "Stata",  // stata
    "STL",  // stl
    "STL",  // stla
    "STON",  // ston
    "StringTemplate",  // stringtemplate
    "Stylus",  // stylus
    "SubRip Text",  // subrip_text
    "SugarSS",  // sugarss
    "Checksums",  // sum
    "Checksums",  // sums
    "SuperCollider",  // supercollider
    "SurrealQL",  // surql
    "SurrealQL",  // surrealql
    "Survex data",  // survex_data
    "Svelte",  // svelte
    "SVG",  // svg
    "Sway",  // sway
    "Sweave",  // sweave
    "Swift",  // swift
    "SWIG",  // swig
    "SystemVerilog",  // systemverilog
    "TSV",  // tab-seperated_values
    "TMDL",  // tabular_model_definition_language
    "Tact",  // tact
    "Talon",  // talon
    "Tape",  // tape
    "Tcl",  // tcl
    "Tcsh",  // tcsh
    "Tea",  // tea
    "Teal",  // teal
    "templ",  // templ
    "Terra",  // terra
    "HCL",  // terraform
    "Terraform Template",  // terraform_template
    "TeX",  // tex
    "Texinfo",  // texinfo
    "Text",  // text
    "Protocol Buffer Text Format",  // text_proto
    "TextGrid",  // textgrid
    "Textile",  // textile
    "TextMate Properties",  // textmate_properties
    "Thrift",  // thrift
    "TI Program",  // ti_program
    "Type Language",  // tl
    "TL-Verilog",  // tl-verilog
    "TLA",  // tla
    "TextMate Properties",  // tm-properties
    "TMDL",  // tmdl
    "Toit",  // toit
    "Tolk",  // tolk
    "TOML",  // toml
    "JSON",  // topojson
    "Tor Config",  // tor_config
    "Tor Config",  // torrc
    "TSPLIB data",  // traveling_salesman_problem
    "TSPLIB data",  // travelling_salesman_problem
    "Tree-sitter Query",  // tree-sitter_query
    "Roff",  // troff
    "TypeScript",  // ts
    "TypeSpec",  // tsp
    "TSPLIB data",  // tsplib_data
    "Tree-sitter Query",  // tsq
    "TSQL",  // tsql
    "TSV",  // tsv
    "TSX",  // tsx
    "Turing",  // turing
    "Turtle",  // turtle
    "Twig",  // twig
    "TXL",  // txl
    "Typst",  // typ
    "Type Language",  // type_language
    "TypeScript",  // typescript
    "TSX",  // typescriptreact
    "TypeSpec",  // typespec
    "Typst",  // typst
    "ucode",  // ucode
    "Diff",  // udiff
    "Vim Snippet",  // ultisnip
    "Vim Snippet",  // ultisnips
    "Unified Parallel C",  // unified_parallel_c
    "Unity3D Asset",  // unity3d_asset
    "Unix Assembly",  // unix_asm
    "Unix Assembly",  // unix_assembly
    "Uno",  // uno
    "UnrealScript",  // unrealscript
    "Untyped Plutus Core",  // untyped_plutus_core
    "UrWeb",  // ur
    "UrWeb",  // ur/web
    "UrWeb",  // urweb
    "V",  // v
    "Vala",  // vala
    "Valve Data Format",  // valve_data_format
    "Visual Basic .NET",  // vb.net
    "Visual Basic 6.0",  // vb6
    "Visual Basic .NET",  // vb_.net
    "Visual Basic 6.0",  // vb_6
    "VBA",  // vba
    "Visual Basic .NET",  // vbnet
    "VBScript",  // vbscript
    "vCard",  // vcard
    "VCL",  // vcl
    "Valve Data Format",  // vdf
    "Velocity Template Language",  // velocity
    "Velocity Template Language",  // velocity_template_language
    "Vento",  // vento
    "Verilog",  // verilog
    "Verse",  // verse
    "Vespa Schema Definition",  // vespa
    "Vespa Schema Definition",  // vespa_schema_definition
    "VHDL",  // vhdl
    "Tape",  // vhs
    "Vim script",  // vim
    "Vim Help File",  // vim_help_file
    "Vim script",  // vim_script
    "Vim Snippet",  // vim_snippet
    "Vim Help File",  // vimhelp
    "Vim script",  // viml
    "Vim script",  // vimscript
    "vCard",  // virtual_contact_file
    "Visual Basic .NET",  // visual_basic
    "Visual Basic .NET",  // visual_basic_.net
    "Visual Basic 6.0",  // visual_basic_6
    "Visual Basic 6.0",  // visual_basic_6.0
    "Visual Basic 6.0",  // visual_basic_classic
    "VBA",  // visual_basic_for_applications
    "V",  // vlang
    "Volt",  // volt
    "Velocity Template Language",  // vtl
    "WebVTT",  // vtt
    "Vue",  // vue
    "Vyper",  // vyper
    "WebAssembly",  // wasm
    "WebAssembly",  // wast
    "Wavefront Material",  // wavefront_material
    "Wavefront Object",  // wavefront_object
    "WDL",  // wdl
    "Web Ontology Language",  // web_ontology_language
    "WebAssembly",  // webassembly
    "WebAssembly Interface Type",  // webassembly_interface_type
    "WebIDL",  // webidl
    "WebVTT",  // webvtt
    "Wget Config",  // wget_config
    "Wget Config",  // wgetrc
    "WGSL",  // wgsl
    "Whiley",  // whiley
    "Wikitext",  // wiki
    "Wikitext",  // wikitext
    "Win32 Message File",  // win32_message_file
    "Batchfile",  // winbatch
    "Windows Registry Entries",  // windows_registry_entries
    "wisp",  // wisp
    "WebAssembly Interface Type",  // wit
    "Witcher Script",  // witcher_script
    "Wolfram Language",  // wl
    "Wolfram Language",  // wolfram
    "Wolfram Language",  // wolfram_lang
    "Wolfram Language",  // wolfram_language
    "Wollok",  // wollok
    "WDL",  // workflow_description_language
    "World of Warcraft Addon Data",  // world_of_warcraft_addon_data
    "Wren",  // wren
    "Wren",  // wrenlang
    "XML",  // wsdl
    "X10",  // x10
    "X BitMap",  // x_bitmap
    "X Font Directory Index",  // x_font_directory_index
    "X PixMap",  // x_pixmap
    "xBase",  // xbase
    "X BitMap",  // xbm
    "XC",  // xc
    "XCompose",  // xcompose
    "Tcl",  // xdc
    "RPC",  // xdr
    "HTML",  // xhtml
    "Xmake",  // xmake
    "XML",  // xml
    "Genshi",  // xml+genshi
    "Genshi",  // xml+kid
    "XML Property List",  // xml_property_list
    "Xojo",  // xojo
    "Xonsh",  // xonsh
    "XPages",  // xpages
    "X PixMap",  // xpm
    "XProc",  // xproc
    "XQuery",  // xquery
    "XS",  // xs
    "XML",  // xsd
    "XSLT",  // xsl
    "XSLT",  // xslt
    "X10",  // xten
    "Xtend",  // xtend
    "Yacc",  // yacc
    "YAML",  // yaml
    "YANG",  // yang
    "YARA",  // yara
    "YASnippet",  // yas
    "YASnippet",  // yasnippet
    "YAML",  // yml
    "Yul",  // yul
    "ZAP",  // zap
    "Zeek",  // zeek
    "ZenScript",  // zenscript
    "Zephir",  // zephir
    "Zig",  // zig
    "ZIL",  // zil
    "Zimpl",  // zimpl
    "Zmodel",  // zmodel
    "Shell",  // zsh
};

}  // namespace

std::span<const std::string_view> AliasKeys() { return kKeys; }
std::span<const std::string_view> AliasNames() { return kNames; }

}  // namespace tovrik::vexalang::data::internal
