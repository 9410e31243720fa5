#!/usr/bin/env python3
"""Adds samples from bare Git mirrors of public repositories to a classifier corpus.

    collect_mirrors.py [--train N] [--holdout M] [--list] MIRROR_ROOT TRAIN_DIR HOLDOUT_DIR

MIRROR_ROOT holds one mirror per repository at MIRROR_ROOT/<owner>+<name>/repo (bare, or a work tree whose
.git is used). Every rule below names a language, a repository written mostly in that language and the path
rule that makes the label plain there (extensions, and where needed a pattern the path must match). Blobs
are read at the repository's HEAD commit with git; files of 300 to 51,200 bytes without NUL bytes qualify
unless their content belies the label (label_rules.py: the plain C headers of a C++ repository, say), and
identical contents are kept once (the first rule to claim a content keeps it; a label already present in
TRAIN_DIR or HOLDOUT_DIR keeps the contents it has there).

The split is by repository, so the evaluation measures the language and not one project: when a language
has two or more repositories, the last one listed is held out and the others train; with one repository
every sample trains, unless the language already has samples in TRAIN_DIR (collected from this machine's
files), which then sends it to the held-out side. Within a side the samples are taken round-robin over its
repositories, each repository's files in SHA-256 order of their contents; training samples fill the
language up to N samples in all (those from this machine count, but repositories give at least
--repository-share of them, so that public code stands beside the packaged files), held-out ones up to M from
repositories.

A sample is written to <side>/<label>/<owner>+<name>@<commit>/<path with "/" as "__">, so the manifest that
the trainer writes records the repository, the commit and the path of every sample.

Languages of collections that hold one small program in many languages, and the samples and test data of
language-detection tools, are never taken: no rule names such a repository.
"""

import argparse
import hashlib
import os
import re
import subprocess
import sys

import label_rules

MIN_BYTES = 300
MAX_BYTES = 51200
SKIP_DIRS = re.compile(r"(^|/)(vendor|third_party|thirdparty|node_modules|external|extern)/")

# (label, repository, extensions, path pattern or None). Extensions are matched case-sensitively at the end of
# the file name; a pattern must match somewhere in the path.
RULES = [
    ("AGS Script", "adventuregamestudio/ags-template-source", (".asc", ".ash"), None),
    ("AL", "microsoft/BCApps", (".al",), None),
    ("ActionScript", "robotlegs/robotlegs-framework", (".as",), None),
    ("ActionScript", "greensock/GreenSock-AS3", (".as",), None),
    ("Adblock Filter List", "yokoffing/filterlists", (".txt",), None),
    ("Answer Set Programming", "potassco/clingo", (".lp",), None),
    ("ApacheConf", "h5bp/server-configs-apache", (".conf", ".htaccess", ".apacheconf", ".vhost"), None),
    ("ApacheConf", "puppetlabs/puppetlabs-apache", (".conf",), r"^(files|templates)/"),
    ("Apex", "trailheadapps/apex-recipes", (".cls", ".trigger"), None),
    ("Apex", "apex-enterprise-patterns/fflib-apex-common", (".cls", ".trigger"), None),
    ("Apex", "SalesforceFoundation/NPSP", (".cls", ".trigger"), None),
    ("AsciiDoc", "progit/progit2", (".asc",), None),
    ("Assembly", "pret/pokered", (".asm",), None),
    ("Assembly", "nanochess/bootOS", (".asm",), None),
    ("Assembly", "cfenollosa/os-tutorial", (".asm",), None),
    ("Asymptote", "vectorgraphics/asymptote", (".asy",), None),
    ("Beef", "beefytech/Beef", (".bf",), None),
    ("Befunge", "catseye/Befunge-93", (".bf", ".befunge", ".b93"), None),
    ("Bikeshed", "gpuweb/gpuweb", (".bs",), None),
    ("BitBake", "agherzan/meta-raspberrypi", (".bb", ".bbappend", ".bbclass", ".inc"), None),
    ("BitBake", "openembedded/meta-openembedded", (".bb", ".bbappend", ".bbclass", ".inc"), None),
    ("BlitzBasic", "blitz-research/blitz3d", (".bb",), None),
    ("Bluespec BH", "B-Lang-org/bsc", (".bs",), None),
    ("Brainfuck", "fabianishere/brainfuck", (".bf", ".b"), None),
    ("Brainfuck", "Wilfred/bfc", (".bf", ".b"), r"^sample_programs/"),
    ("Brainfuck", "rdebath/Brainfuck", (".bf", ".b"), None),
    ("BrighterScript", "rokucommunity/brighterscript", (".bs",), None),
    ("BuildStream", "apache/buildstream", (".bst",), None),
    ("C", "libuv/libuv", (".c", ".h"), r"^(src|include)/"),
    ("C", "vim/vim", (".c", ".h"), r"^src/"),
    ("C", "redis/redis", (".c", ".h"), r"^src/"),
    ("C#", "AutoMapper/AutoMapper", (".cs",), None),
    ("C#", "serilog/serilog", (".cs",), None),
    ("C#", "JamesNK/Newtonsoft.Json", (".cs",), None),
    ("C++", "fmtlib/fmt", (".cc", ".h"), r"^(src|include|test)/"),
    ("C++", "google/leveldb", (".cc", ".h"), None),
    ("C++", "abseil/abseil-cpp", (".cc", ".h"), r"^absl/"),
    ("C++", "KhronosGroup/glslang", (".cpp", ".h", ".hpp"), r"^(glslang|SPIRV|StandAlone)/"),
    ("CUE", "cue-lang/cue", (".cue",), None),
    ("Cairo", "starkware-libs/cairo", (".cairo",), r"^corelib/"),
    ("Cairo Zero", "starkware-libs/cairo-lang", (".cairo",), None),
    ("Clojure", "technomancy/leiningen", (".clj",), None),
    ("Clojure", "ring-clojure/ring", (".clj",), None),
    ("Clojure", "clojure/clojure", (".clj",), None),
    ("CoffeeScript", "atom/tree-view", (".coffee",), None),
    ("CoffeeScript", "jashkenas/coffeescript", (".coffee", ".litcoffee"), None),
    ("Common Lisp", "sbcl/sbcl", (".lisp",), None),
    ("Common Lisp", "edicl/hunchentoot", (".lisp",), None),
    ("D", "dlang/phobos", (".d",), None),
    ("D", "dlang/dub", (".d",), None),
    ("DTrace", "opendtrace/toolkit", (".d",), None),
    ("DTrace", "brendangregg/DTrace-tools", (".d",), None),
    ("Ecmarkup", "tc39/ecma402", (".html",), r"^spec/"),
    ("Ecmarkup", "tc39/proposal-decorators", (".html",), None),
    ("Ecmarkup", "tc39/ecma426", (".html",), None),
    ("Ecmarkup", "tc39/proposal-temporal", (".html",), r"^spec/"),
    ("ECL", "hpcc-systems/HPCC-Platform", (".ecl",), None),
    ("Eiffel", "gobo-eiffel/gobo", (".e",), None),
    ("Elixir", "phoenixframework/phoenix", (".ex", ".exs"), None),
    ("Elixir", "elixir-lang/elixir", (".ex", ".exs"), None),
    ("Erlang", "erlang/rebar3", (".erl", ".hrl", ".escript"), None),
    ("Erlang", "ninenines/cowboy", (".erl", ".hrl"), None),
    ("Euphoria", "OpenEuphoria/euphoria", (".e", ".ex", ".exw"), None),
    ("F#", "fsprojects/fantomas", (".fs", ".fsi", ".fsx"), r"^src/"),
    ("F#", "fsprojects/Paket", (".fs", ".fsi", ".fsx"), None),
    ("F#", "giraffe-fsharp/Giraffe", (".fs", ".fsi", ".fsx"), None),
    ("FPP", "nasa/fprime", (".fpp",), None),
    ("Faust", "grame-cncm/faustlibraries", (".lib", ".dsp"), None),
    ("Filebench WML", "filebench/filebench", (".f",), r"^workloads/"),
    ("Fluent", "projectfluent/fluent.js", (".ftl",), None),
    ("Forth", "gerryjackson/forth2012-test-suite", (".fth", ".fs", ".4th"), None),
    ("Forth", "larsbrinkhoff/lbForth", (".fth", ".fs", ".4th", ".f"), None),
    ("Forth", "forthy42/gforth", (".fs", ".fth", ".4th"), None),
    ("Fortran", "jacobwilliams/json-fortran", (".f90", ".F90", ".f", ".inc"), None),
    ("Fortran", "Reference-LAPACK/lapack", (".f", ".f90", ".F", ".for"), None),
    ("Fortran", "fortran-lang/stdlib", (".f90", ".F90", ".fypp", ".f"), None),
    ("Fortran", "Reference-ScaLAPACK/scalapack", (".f", ".f90", ".F"), None),
    ("FreeBASIC", "freebasic/fbc", (".bas", ".bi"), None),
    ("FreeMarker", "apache/freemarker", (".ftl", ".ftlh", ".ftlx"), None),
    ("Frege", "Frege/frege", (".fr",), None),
    ("GAP", "gap-packages/smallgrp", (".g", ".gd", ".gi", ".tst"), None),
    ("GAP", "gap-system/gap", (".g", ".gd", ".gi", ".tst"), None),
    ("GDScript", "bitwes/Gut", (".gd",), None),
    ("GDScript", "godotengine/godot-demo-projects", (".gd",), None),
    ("Genie", "GNOME/vala", (".gs",), None),
    ("GLSL", "KhronosGroup/glslang", (".frag", ".vert", ".comp", ".geom", ".glsl", ".tesc", ".tese"), r"^Test/"),
    ("GLSL", "patriciogonzalezvivo/lygia", (".glsl", ".frag", ".vert"), None),
    ("Gnuplot", "Gnuplotting/gnuplot-palettes", (".plt", ".pal", ".gp", ".gnuplot"), None),
    ("Go Template", "prometheus-community/helm-charts", (".tpl",), None),
    ("Gosu", "gosu-lang/gosu-lang", (".gs", ".gsx", ".gst", ".gsp"), None),
    ("HAProxy", "haproxy/haproxy", (".cfg",), None),
    ("HLSL", "d3dcoder/d3d12book", (".hlsl", ".hlsli", ".fx"), None),
    ("HCL", "terraform-aws-modules/terraform-aws-vpc", (".tf", ".hcl"), None),
    ("HCL", "terraform-aws-modules/terraform-aws-eks", (".tf", ".hcl"), None),
    ("Hack", "hhvm/hsl", (".hack", ".hh", ".php"), None),
    ("Hack", "hhvm/hhast", (".hack", ".hh", ".php"), None),
    ("HyPhy", "veg/hyphy", (".bf",), None),
    ("IDL", "wlandsman/IDLAstro", (".pro",), None),
    ("JavaScript", "excalidraw/excalidraw", (".js",), None),
    ("KFramework", "runtimeverification/k", (".k",), None),
    ("KCL", "kcl-lang/konfig", (".k",), None),
    ("KerboScript", "KSP-KOS/KSLib", (".ks",), None),
    ("Kickstart", "rhinstaller/kickstart-tests", (".ks", ".ks.in"), None),
    ("KoLmafia ASH", "Loathing-Associates-Scripting-Society/autoscend", (".ash",), None),
    ("Lambdapi", "Deducteam/lambdapi", (".lp",), None),
    ("Lean", "leanprover/lean3", (".lean",), None),
    ("Lean 4", "leanprover-community/batteries", (".lean",), None),
    ("Lex", "westes/flex", (".l", ".ll", ".lex"), None),
    ("Limbo", "inferno-os/inferno-os", (".b", ".m"), r"^(appl|module)/"),
    ("LiveScript", "gkz/prelude-ls", (".ls",), None),
    ("LiveScript", "gkz/LiveScript", (".ls",), None),
    ("Lua", "nvim-telescope/telescope.nvim", (".lua",), None),
    ("Lua", "luarocks/luarocks", (".lua",), None),
    ("M", "YottaDB/YDB", (".m",), None),
    ("M", "shabiel/M-Web-Server", (".m",), None),
    ("M", "YottaDB/YDBOcto", (".m",), None),
    ("M", "WorldVistA/VistA-M", (".m",), None),
    ("MATLAB", "altmany/export_fig", (".m",), None),
    ("MATLAB", "petercorke/robotics-toolbox-matlab", (".m",), None),
    ("MATLAB", "chebfun/chebfun", (".m",), None),
    ("Mercury", "Mercury-Language/mercury", (".m",), r"^(library|compiler|mdbcomp|browser)/"),
    ("MiniYAML", "OpenRA/OpenRA", (".yaml",), r"^mods/"),
    ("MUF", "fuzzball-muck/fuzzball", (".m", ".muf"), r"/muf/"),
    ("Microsoft Developer Studio Project", "QB64Official/qb64", (".dsp",), None),
    ("Microsoft Developer Studio Project", "anjo76/angelscript", (".dsp",), None),
    ("MiniScript", "JoeStrout/miniscript", (".ms",), None),
    ("Monkey C", "garmin/connectiq-apps", (".mc",), None),
    ("Mojo", "modularml/mojo", (".mojo",), None),
    ("Modelica", "modelica/ModelicaStandardLibrary", (".mo",), None),
    ("Motoko", "dfinity/motoko-base", (".mo",), None),
    ("NCL", "NCAR/ncl", (".ncl",), None),
    ("NMODL", "neuronsimulator/nrn", (".mod",), None),
    ("Nemerle", "rsdn/nemerle", (".n",), None),
    ("Nginx", "h5bp/server-configs-nginx", (".conf", ".nginx", ".nginxconf", ".vhost"), None),
    ("Nickel", "tweag/nickel", (".ncl",), None),
    ("Noir", "noir-lang/noir-bignum", (".nr",), None),
    ("Nu", "programming-nu/nu", (".nu",), None),
    ("Nushell", "nushell/nu_scripts", (".nu",), None),
    ("OASv3-yaml", "OAI/OpenAPI-Specification", (".yaml", ".yml"), r"/v3\.[0-9]/pass/"),
    ("OCaml", "janestreet/base", (".ml", ".mli"), None),
    ("OCaml", "OCamlPro/alt-ergo", (".ml", ".mli"), None),
    ("OCaml", "ocaml/dune", (".ml", ".mli"), r"^(src|bin)/"),
    ("OMNeT++ MSG", "inet-framework/inet", (".msg",), None),
    ("ObjectScript", "intersystems/ipm", (".cls",), None),
    ("ObjectScript", "intersystems-community/objectscript-package-template", (".cls",), None),
    ("ObjectScript", "intersystems-community/webterminal", (".cls",), None),
    ("Objective-C", "CocoaLumberjack/CocoaLumberjack", (".m", ".h"), None),
    ("Objective-C", "SDWebImage/SDWebImage", (".m", ".h"), None),
    ("Objective-C", "AFNetworking/AFNetworking", (".m", ".h"), None),
    ("Objective-C++", "google/santa", (".mm",), None),
    ("Objective-J", "cappuccino/cappuccino", (".j",), None),
    ("Odin", "odin-lang/Odin", (".odin",), None),
    ("OpenCL", "hashcat/hashcat", (".cl",), None),
    ("OpenEdge ABL", "progress/ADE", (".p", ".w", ".cls", ".i"), None),
    ("OpenEdge ABL", "Riverside-Software/pct", (".p", ".w", ".cls", ".i"), None),
    ("PLSQL", "OraOpenSource/Logger", (".pks", ".pkb", ".plb", ".sql", ".pls"), None),
    ("PLSQL", "mortenbra/alexandria-plsql-utils", (".pks", ".pkb", ".sql"), r"^ora/"),
    ("PLSQL", "utPLSQL/utPLSQL", (".pks", ".pkb", ".sql", ".tpb", ".tps"), None),
    ("PLpgSQL", "theory/pgtap", (".sql", ".pgsql"), None),
    ("PLpgSQL", "timescale/timescaledb", (".sql",), r"^sql/"),
    ("PLpgSQL", "pgpartman/pg_partman", (".sql", ".pgsql"), None),
    ("POV-Ray SDL", "POV-Ray/povray", (".pov", ".inc"), None),
    ("Pawn", "pawn-lang/compiler", (".pwn", ".inc", ".p"), r"^(source/compiler/tests|include)"),
    ("Pawn", "Zeex/samp-plugin-crashdetect", (".inc", ".pwn"), None),
    ("Pawn", "pawn-lang/samp-stdlib", (".inc", ".pwn"), None),
    ("Pawn", "openmultiplayer/omp-stdlib", (".inc", ".pwn"), None),
    ("Perl", "mojolicious/mojo", (".pm", ".pl", ".t"), None),
    ("Perl", "maxmind/GeoIP2-perl", (".pm", ".pl", ".t"), None),
    ("Perl", "perltidy/perltidy", (".pm", ".pl", ".t"), None),
    ("Perl", "libwww-perl/libwww-perl", (".pm", ".pl", ".t"), None),
    ("Perl", "perl5-dbi/dbi", (".pm", ".pl", ".t"), None),
    ("Perl", "moose/Moose", (".pm", ".pl", ".t"), None),
    ("Perl", "Raku/App-Rakubrew", (".pm", ".pl", ".t"), None),
    ("Perl", "Perl/perl5", (".pm", ".pl", ".t"), r"^(lib|t|ext|dist)/"),
    ("Pkl", "apple/pkl", (".pkl",), None),
    ("Pod 6", "Raku/doc", (".rakudoc", ".pod6"), None),
    ("Proguard", "Guardsquare/proguard", (".pro",), None),
    ("Prolog", "mthom/scryer-prolog", (".pl",), None),
    ("Prolog", "SWI-Prolog/packages-http", (".pl",), None),
    ("Puppet", "puppetlabs/puppetlabs-apache", (".pp",), None),
    ("Puppet", "voxpupuli/puppet-nginx", (".pp",), None),
    ("Puppet", "puppetlabs/puppetlabs-mysql", (".pp",), None),
    ("Puppet", "puppetlabs/puppetlabs-stdlib", (".pp",), None),
    ("Q#", "microsoft/qsharp", (".qs",), None),
    ("Q#", "microsoft/QuantumKatas", (".qs",), None),
    ("QuickBASIC", "QB64-Phoenix-Edition/QB64pe", (".bas", ".bi", ".bm"), None),
    ("R", "r-lib/devtools", (".R", ".r"), None),
    ("R", "tidyverse/dplyr", (".R", ".r"), None),
    ("Rascal", "usethesource/rascal-website", (".rsc",), None),
    ("ROS Interface", "ros2/rcl_interfaces", (".msg", ".srv", ".action"), None),
    ("ROS Interface", "ros2/common_interfaces", (".msg", ".srv", ".action"), None),
    ("Raku", "rakudo/rakudo", (".rakumod", ".pm6", ".raku", ".p6", ".rakutest", ".t"), r"^(src|lib|t)/"),
    ("Raku", "ugexe/zef", (".rakumod", ".pm6", ".raku", ".p6", ".rakutest", ".t"), None),
    ("Raku", "raku-community-modules/DBIish", (".rakumod", ".pm6", ".raku", ".p6", ".rakutest", ".t"), None),
    ("Raku", "Raku/roast", (".t", ".rakutest", ".raku", ".pm6", ".rakumod"), None),
    ("RPM Spec", "rpm-software-management/rpm", (".spec",), None),
    ("ReScript", "rescript-lang/rescript-core", (".res", ".resi"), None),
    ("Reason", "reasonml/reason", (".re", ".rei"), None),
    ("Rebol", "rebol/rebol", (".r", ".reb"), None),
    ("Red", "red/red", (".red", ".reds"), None),
    ("Ren'Py", "renpy/renpy", (".rpy",), None),
    ("Rocq Prover", "math-comp/math-comp", (".v",), None),
    ("Rocq Prover", "rocq-prover/rocq", (".v",), r"^theories/"),
    ("Ruby", "sinatra/sinatra", (".rb",), None),
    ("Ruby", "jekyll/jekyll", (".rb",), None),
    ("Ruby", "rubocop/rubocop", (".rb",), None),
    ("Rust", "serde-rs/serde", (".rs",), None),
    ("Rust", "tokio-rs/tokio", (".rs",), None),
    ("Rust", "BurntSushi/ripgrep", (".rs",), None),
    ("SQL", "jOOQ/sakila", (".sql",), None),
    ("SQL", "dbt-labs/jaffle_shop", (".sql",), None),
    ("SQL", "lerocha/chinook-database", (".sql",), None),
    ("SQLPL", "IBM/db2-samples", (".db2", ".sql"), None),
    ("SWIG", "swig/swig", (".i", ".swg"), None),
    ("Salt", "saltstack-formulas/salt-formula", (".sls",), None),
    ("Scala", "akka/akka", (".scala",), None),
    ("Scala", "scala/scala", (".scala",), r"^src/library/"),
    ("Scala", "typelevel/cats", (".scala",), None),
    ("Scheme", "ashinn/chibi-scheme", (".scm", ".sld", ".ss"), None),
    ("ShaderLab", "TwoTailsGames/Unity-Built-in-Shaders", (".shader",), None),
    ("Slice", "zeroc-ice/ice", (".ice",), None),
    ("Smalltalk", "pharo-project/pharo", (".st",), None),
    ("Smarty", "smarty-php/smarty", (".tpl",), None),
    ("Solidity", "Uniswap/v3-core", (".sol",), None),
    ("Solidity", "OpenZeppelin/openzeppelin-contracts", (".sol",), None),
    ("SourcePawn", "alliedmodders/sourcemod", (".sp", ".inc"), r"^plugins/"),
    ("Standard ML", "smlnj/legacy", (".sml", ".sig", ".fun"), None),
    ("Standard ML", "MLton/mlton", (".sml", ".sig", ".fun"), None),
    ("Starlark", "bazelbuild/bazel-skylib", (".bzl", ".star"), None),
    ("Starlark", "bazelbuild/rules_go", (".bzl", ".star"), None),
    ("SuperCollider", "supercollider/supercollider", (".sc", ".scd"), None),
    ("Sway", "FuelLabs/sway", (".sw",), None),
    ("TSQL", "amachanic/sp_whoisactive", (".sql",), None),
    ("TSQL", "olahallengren/sql-server-maintenance-solution", (".sql",), None),
    ("TSQL", "Microsoft/sql-server-samples", (".sql",), None),
    # Its copies of the First Responder Kit (held out) are left out.
    ("TSQL", "ktaranov/sqlserver-kit", (".sql",), r"^(Scripts|Stored_Procedure|User_Defined_Function)/(?!.*Blitz)"),
    ("TSQL", "BrentOzarULTD/SQL-Server-First-Responder-Kit", (".sql",), None),
    ("TSX", "excalidraw/excalidraw", (".tsx",), None),
    ("Tact", "tact-lang/tact", (".tact",), None),
    ("TeX", "latex3/latex3", (".cls", ".sty", ".dtx", ".tex"), None),
    ("TeX", "latex3/latex2e", (".cls", ".sty", ".dtx", ".tex"), None),
    ("Text", "haproxy/haproxy", (".txt",), r"^doc/"),
    ("Text", "opendtrace/toolkit", (".txt",), r"^Notes/"),
    ("Teal", "teal-language/tl", (".tl",), None),
    ("Terra", "terralang/terra", (".t",), None),
    ("Tree-sitter Query", "nvim-treesitter/nvim-treesitter", (".scm",), None),
    ("TypeScript", "excalidraw/excalidraw", (".ts",), None),
    ("TypeSpec", "microsoft/typespec", (".tsp",), None),
    ("Typst", "typst/typst", (".typ",), None),
    ("V", "vlang/v", (".v", ".vsh"), None),
    ("V", "vlang/vinix", (".v",), None),
    ("VBA", "VBA-tools/VBA-Web", (".bas", ".cls", ".vba"), None),
    ("VBA", "VBA-tools/VBA-Dictionary", (".bas", ".cls", ".vba"), None),
    ("VBA", "VBA-tools/vba-test", (".bas", ".cls", ".vba"), None),
    ("VBA", "VBA-tools/VBA-JSON", (".bas", ".cls", ".vba"), None),
    ("VBA", "cristianbuse/VBA-MemoryTools", (".bas", ".cls", ".vba"), None),
    ("VBA", "cristianbuse/VBA-FastDictionary", (".bas", ".cls", ".vba"), None),
    ("VBA", "todar/VBA-Arrays", (".bas", ".cls", ".vba"), None),
    ("VBA", "GCuser99/SeleniumVBA", (".bas", ".cls", ".vba"), None),
    ("VBA", "sancarn/stdVBA", (".bas", ".cls", ".vba"), None),
    ("Visual Basic 6.0", "tannerhelland/PhotoDemon", (".cls", ".bas", ".frm", ".ctl"), None),
    ("Visual Basic 6.0", "wqweto/VbAsyncSocket", (".cls", ".bas", ".frm", ".ctl"), None),
    ("Visual Basic 6.0", "wqweto/ZipArchive", (".cls", ".bas", ".frm", ".ctl"), None),
    ("Visual Basic 6.0", "wqweto/VbPeg", (".cls", ".bas", ".frm", ".ctl"), None),
    ("Visual Basic 6.0", "dzzie/libs", (".cls", ".bas", ".frm", ".ctl"), None),
    ("Visual Basic 6.0", "Kr00l/VBCCR", (".cls", ".bas", ".frm", ".ctl"), None),
    ("Verilog", "ultraembedded/riscv", (".v", ".vh"), None),
    ("Verilog", "YosysHQ/picorv32", (".v", ".vh"), None),
    ("Verilog", "alexforencich/verilog-ethernet", (".v", ".vh"), None),
    ("Wolfram Language", "szhorvat/IGraphM", (".m", ".wl", ".wlt", ".mt"), None),
    ("Wolfram Language", "WolframResearch/WolframLanguageForJupyter", (".m", ".wl", ".wlt", ".mt"), None),
    ("World of Warcraft Addon Data", "WeakAuras/WeakAuras2", (".toc",), None),
    ("XML Property List", "CocoaLumberjack/CocoaLumberjack", (".plist",), None),
    ("XML Property List", "google/santa", (".plist",), None),
    ("Yacc", "westes/flex", (".y", ".yy"), None),
    ("Yacc", "akimd/bison", (".y", ".yy"), None),
    ("mdsvex", "pngwn/MDsveX", (".svx",), None),
    ("q", "KxSystems/ml", (".q",), None),
    ("q", "KxSystems/kdb", (".q",), None),
    ("xBase", "harbour/core", (".prg", ".ch"), None),
]


def git_dir(mirror_root, repo):
    base = os.path.join(mirror_root, repo.replace("/", "+"), "repo")
    return os.path.join(base, ".git") if os.path.isdir(os.path.join(base, ".git")) else base


def git(gd, *args, data=None):
    return subprocess.run(["git", "--git-dir=" + gd, *args], input=data, capture_output=True, check=True).stdout


def tree_entries(gd):
    """(path, blob id, size) of every blob at HEAD, sorted by path."""
    out = []
    for line in git(gd, "ls-tree", "-r", "-l", "-z", "HEAD").split(b"\0"):
        if not line:
            continue
        meta, _, path = line.partition(b"\t")
        mode, kind, oid, size = meta.split()
        if kind != b"blob" or mode == b"120000" or not size.isdigit():
            continue  # links, submodules, and blobs the mirror lacks
        out.append((path.decode("utf-8", "surrogateescape"), oid.decode(), int(size)))
    out.sort()
    return out


def read_blobs(gd, oids):
    if not oids:
        return {}
    out = git(gd, "cat-file", "--batch", data=("\n".join(oids) + "\n").encode())
    blobs, at = {}, 0
    while at < len(out):
        nl = out.index(b"\n", at)
        fields = out[at:nl].split()
        if len(fields) != 3:  # "<oid> missing": the mirror lacks the blob
            at = nl + 1
            continue
        oid, kind, size = fields
        size = int(size)
        blobs[oid.decode()] = out[nl + 1:nl + 1 + size]
        at = nl + 1 + size + 1
    return blobs


def sample_name(path):
    return re.sub(r"[^A-Za-z0-9._+-]", "_", path.replace("/", "__"))


def repo_candidates(mirror_root, label, repo, exts, pattern):
    """The qualifying samples of one rule, as (digest, path, data) in digest order, and the commit."""
    gd = git_dir(mirror_root, repo)
    if not os.path.isdir(gd):
        return None, []
    commit = git(gd, "rev-parse", "HEAD").decode().strip()
    picked = [(p, oid) for p, oid, size in tree_entries(gd)
              if p.endswith(exts) and MIN_BYTES <= size <= MAX_BYTES and not SKIP_DIRS.search(p)
              and (pattern is None or re.search(pattern, p))]
    blobs = read_blobs(gd, sorted({oid for _, oid in picked}))
    out = []
    for path, oid in picked:
        data = blobs.get(oid)
        if data is None or b"\0" in data or not label_rules.fits(label, path, data):
            continue
        out.append((hashlib.sha256(data).hexdigest(), path, data))
    out.sort()
    return commit, out


def existing_digests(*dirs):
    """Contents already in the corpus, and the labels that have training samples from this machine."""
    seen, local = set(), set()
    for base in dirs:
        if not os.path.isdir(base):
            continue
        for label in sorted(os.listdir(base)):
            for dirpath, _, files in os.walk(os.path.join(base, label)):
                for name in files:
                    with open(os.path.join(dirpath, name), "rb") as f:
                        seen.add(hashlib.sha256(f.read()).hexdigest())
                    if base == dirs[0] and "@" not in os.path.relpath(dirpath, base):
                        local.add(label)
    return seen, local


def count_samples(base, label):
    return sum(len(files) for _, _, files in os.walk(os.path.join(base, label)))


def round_robin(groups, limit, claimed):
    """Up to limit samples taken in turn from each group (a list of (repo, commit, candidates))."""
    out, cursors = [], [0] * len(groups)
    while len(out) < limit:
        moved = False
        for g, (repo, commit, cands) in enumerate(groups):
            while cursors[g] < len(cands):
                digest, path, data = cands[cursors[g]]
                cursors[g] += 1
                if digest in claimed:
                    continue
                claimed.add(digest)
                out.append((repo, commit, path, data))
                moved = True
                break
            if len(out) == limit:
                break
        if not moved:
            break
    return out


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--train", type=int, default=40)
    ap.add_argument("--holdout", type=int, default=25)
    ap.add_argument("--repository-share", type=int, default=15,
                    help="training samples repositories give a language that has samples from this machine, "
                         "even past N")
    ap.add_argument("--list", action="store_true", help="print the repositories of the rules and stop")
    ap.add_argument("mirror_root", nargs="?")
    ap.add_argument("train_dir", nargs="?")
    ap.add_argument("holdout_dir", nargs="?")
    args = ap.parse_args()
    if args.list:
        for repo in sorted({r for _, r, _, _ in RULES}):
            print(repo)
        return
    if args.holdout_dir is None:
        ap.error("MIRROR_ROOT, TRAIN_DIR and HOLDOUT_DIR are needed")

    claimed, local = existing_digests(args.train_dir, args.holdout_dir)
    by_label = {}
    for label, repo, exts, pattern in RULES:
        by_label.setdefault(label, []).append((repo, exts, pattern))
    for label in sorted(by_label):
        groups = []
        for repo, exts, pattern in by_label[label]:
            commit, cands = repo_candidates(args.mirror_root, label, repo, exts, pattern)
            if commit is None:
                print(f"{label:28} {repo}: no mirror", file=sys.stderr)
                continue
            groups.append((repo, commit, cands))
        if not groups:
            continue
        have = count_samples(args.train_dir, label)
        if label in local and len(groups) == 1:
            train_groups, held_groups = [], groups
        elif len(groups) >= 2:
            train_groups, held_groups = groups[:-1], groups[-1:]
        else:
            train_groups, held_groups = groups, []
        room = max(args.train - have, args.repository_share if have else 0)
        sides = ((args.train_dir, round_robin(train_groups, room, claimed)),
                 (args.holdout_dir, round_robin(held_groups, args.holdout, claimed)))
        for base, samples in sides:
            for repo, commit, path, data in samples:
                directory = os.path.join(base, label, repo.replace("/", "+") + "@" + commit)
                os.makedirs(directory, exist_ok=True)
                with open(os.path.join(directory, sample_name(path)), "wb") as f:
                    f.write(data)
        print(f"{label:28} {len(sides[0][1]):4} training, {len(sides[1][1]):4} held out "
              f"({len(groups)} repositories)", file=sys.stderr)


if __name__ == "__main__":
    main()
