// clang-format off
// The built-in counter grammar database: 203 grammar records, in the byte order of their names.
//
// Generated once from the grammar rows (comment syntax, string syntax, complexity tokens) and reviewed like
// code. Tokens are byte strings; the few tokens outside ASCII are written as UTF-8 text. Lists shared by
// several grammars are written once and named after their first grammar.
#include "codemetrics/ucxprocessor/grammar_data.h"

namespace tovrik::codemetrics::ucxprocessor::internal {
namespace {

// Constant data that tells a counter, for each grammar, which tokens open line comments, blocks
// and strings and which ones add to complexity. The token arrays come first, grouped by kind, and
// the table at the end builds every record by naming those arrays, or {} where a grammar has
// nothing of that kind. No code runs here; the arrays must only stand above the table that names
// them. A shared array feeds several records, so editing one token changes all of them. To change
// a single grammar, give it an array of its own and name that in its record.
constexpr std::string_view kABAP_LineComment[] = {"*", "\\\""};
// 9 grammars: ABNF, Assembly, Clojure, Emacs Lisp, Fennel, Lisp, Racket, Rebol, Scheme.
constexpr std::string_view kSharedLineComment_ABNF[] = {";"};
// 76 grammars: AL, ATS, ActionScript, Apex, Astro, Bicep, Blueprint, Boo, C, C#, C++, C3, CSS, Cairo, Cangjie,
// Ceylon, Chapel, Circom, CodeQL, Cuda, Cypher, D, DM, Dart, F#, GLSL, Go, Gradle, Groovy, Hare, Haxe, IDL, JSON5,
// Java, JavaScript, Kotlin, LESS, MLIR, MQL4, MQL5, Metal, Monkey C, Move, Objective C, Objective C++, Odin,
// OpenQASM, Pascal, Pkl, Pony, Processing, Protocol Buffers, Q#, QML, ReScript, Rust, Sass, Scala, Slang, Slint,
// Solidity, Stylus, Svelte, Swift, SystemVerilog, Teal, TypeScript, TypeSpec, Typst, V, Vala, Verilog, Vue, Wren,
// Xtend, Zig.
constexpr std::string_view kSharedLineComment_AL[] = {"//"};
// One visible character but three UTF-8 bytes (E2 8D 9D), so the view's size is 3. The source must
// stay saved and compiled as UTF-8, or the bytes no longer match APL text.
constexpr std::string_view kAPL_LineComment[] = {"⍝"};
// 14 grammars: Ada, Agda, Dhall, Elm, Futhark, Haskell, Idris, Isabelle, Lean, Lua, Luau, PureScript, SQL, VHDL.
constexpr std::string_view kSharedLineComment_Ada[] = {"--"};
constexpr std::string_view kAlloy_LineComment[] = {"//", "--"};
// Either marker is enough to start a comment. "--" alone would be the shared Ada list; the extra
// "#" is what makes a separate array necessary.
constexpr std::string_view kAppleScript_LineComment[] = {"#", "--"};
// 40 grammars: BuildStream, CMake, Cap'n Proto, CoffeeScript, Crystal, Cython, D2, Dockerfile, Elixir, GDScript, GN,
// Gherkin Specification, GraphQL, HCL, Janet, Julia, Just, LiveScript, Makefile, Meson, Mojo, Nim, Nix, Nushell,
// Perl, Powershell, Puppet, Python, R, RAML, Raku, Ruby, Shell, Sieve, Snakemake, TCL, TOML, YAML, jq, sed.
constexpr std::string_view kSharedLineComment_BuildStream[] = {"#"};
// 2 grammars: COBOL, SAS.
constexpr std::string_view kSharedLineComment_COBOL[] = {"*"};
// 6 grammars: Erlang, MATLAB, Oz, PostScript, Prolog, TeX.
constexpr std::string_view kSharedLineComment_Erlang[] = {"%"};
// Tokens are plain bytes, so "c" and "C" need separate entries. In fixed-form Fortran the letters
// and "*" mark a comment only in column one, a condition this list does not carry. Fortran Modern
// is free-form and uses the shared "!" list instead.
constexpr std::string_view kFORTRAN_Legacy_LineComment[] = {"c", "C", "!", "*"};
// 2 grammars: Factor, Fortran Modern.
constexpr std::string_view kSharedLineComment_Factor[] = {"!"};
// The escaped literal is a single backslash in memory. In Forth the backslash is a word of its own
// and needs white space around it, and Forth's record is the only one that sets CommentIsWord to
// true.
constexpr std::string_view kForth_LineComment[] = {"\\"};
// 3 grammars: Game Maker Language, Redscript, Tact.
constexpr std::string_view kSharedLineComment_Game_Maker_Language[] = {"//", "///"};
// Each longer marker starts with the shorter ones: a line opening with "////" matches all three.
// Whichever one is taken, the line is a comment, so the overlap does not change its kind.
constexpr std::string_view kGleam_LineComment[] = {"//", "///", "////"};
// The marker is two bytes; a lone "#" or "-" has another meaning in HAML. This is the only list
// HAML's record names, the other columns being {}.
constexpr std::string_view kHAML_LineComment[] = {"-#"};
// Both comment styles found in INI files are accepted. The record fills no other column, so these
// two markers are all the syntax known for this grammar.
constexpr std::string_view kINI_LineComment[] = {"#", ";"};
// The third character matters. Ordinary JCL statements begin with "//", so using the shared "//"
// list here would turn every statement into a comment.
constexpr std::string_view kJCL_LineComment[] = {"//*"};
// 3 grammars: Jsonnet, PHP, Stan.
constexpr std::string_view kSharedLineComment_Jsonnet[] = {"#", "//"};
// BTW is also the tail of OBTW, the block opener in kLOLCODE_MultiLine. Read from left to right,
// the block opener starts one byte earlier, at the O.
constexpr std::string_view kLOLCODE_LineComment[] = {"BTW"};
// Two signs are needed because a template's own text may hold a single "#", for example in a
// colour or a CSS selector, and that is not a Mako comment.
constexpr std::string_view kMako_LineComment[] = {"##"};
// The trailing space is part of the marker. It keeps Org keyword lines such as "#+TITLE:" out,
// because their second byte is "+" and not a space.
constexpr std::string_view kOrg_LineComment[] = {"# "};
// Two semicolons, unlike the single ";" that the Lisp family shares, so a line with just one ";"
// does not match.
constexpr std::string_view kSRecode_Template_LineComment[] = {";;"};
constexpr std::string_view kStata_LineComment[] = {"//", "*"};
// Five bytes, the last a space. The block opener in kTextile_MultiLine is "###.. ", which has a
// second dot as its fifth byte, so neither token is a prefix of the other and a position can match
// only one.
constexpr std::string_view kTextile_LineComment[] = {"###. "};
// Thrift takes both the C and the shell style. The same pair is in the shared Jsonnet list in the
// other order, and as the two differ in their first byte, order cannot change which one matches.
constexpr std::string_view kThrift_LineComment[] = {"//", "#"};
// Because the apostrophe starts a comment here, it must not also open a string. That is why the
// record uses the quote list holding only the double quote.
constexpr std::string_view kVisual_Basic_LineComment[] = {"'"};
// The grammar's name starts in lower case, hence the array name khoon. In byte order lower-case
// names follow all upper-case ones, so its record stands after Zig.
constexpr std::string_view khoon_LineComment[] = {"::"};
// 72 grammars: ABAP, ASP.NET, ActionScript, Ada, Agda, Assembly, COBOL, CSS, Ceylon, CoffeeScript, ColdFusion,
// Crystal, D, Dart, Dockerfile, Emacs Lisp, Erlang, F*, FORTRAN Legacy, Forth, Fortran Modern, GDScript, GLSL,
// Groovy, Handlebars, Haxe, IDL, Idris, Isabelle, Just, Lean, Lisp, MQL4, MQL5, Monkey C, Mustache, Nim, Nix, OCaml,
// Objective C, Objective C++, Org, Oz, PHP, Processing, Prolog, Protocol Buffers, Puppet, PureScript, QML, R, Razor,
// Ruby, Ruby HTML, SQL, SRecode Template, SVG, Sass, Scheme, Shell, Slang, Standard ML (SML), Svelte, TCL, TOML, TeX,
// V, VHDL, Verilog, Vue, Wren, Xtend.
constexpr std::string_view kSharedComplexityChecks_ABAP[] = {
    "for ", "for(", "if ", "if(", "switch ", "while ", "else ", "|| ", "&& ", "!= ", "== ",
};
// The text "=/ " contains "/ " from its second byte on. Taken at the "=" it is one three-byte hit,
// while skipping the "=" would find the two-byte alternation token instead.
constexpr std::string_view kABNF_ComplexityChecks[] = {"=/ ", "/ ", "% ", "( "};
// Every keyword appears in lower and in upper case because the two differ as bytes. A mixed
// spelling such as "If " equals neither entry byte for byte. Only the lower and upper forms of
// "if" also have a variant with a parenthesis.
constexpr std::string_view kAL_ComplexityChecks[] = {
    "if ", "if(", "IF ", "IF(", "case ", "CASE ", "while ", "WHILE ", "for ", "FOR ", "foreach ", "FOREACH ",
    "until ", "UNTIL ", "else ", "ELSE ", "and ", "AND ", "or ", "OR ", "xor ", "XOR ", "not ", "NOT ",
};
// The lone ":" at the end is a prefix of every colon keyword above it, so ":For " also matches as
// ":". ":Case " and ":CaseList " part at the sixth byte, space against L. The symbols are
// multi-byte UTF-8, except "~", "=" and ":".
constexpr std::string_view kAPL_ComplexityChecks[] = {
    ":For ", ":If ", ":Case ", ":CaseList ", ":While ", ":Repeat ", ":Else ", "∨", "∧", "≠", "~", "¨", "=", ":",
};
// " then " and " else " need a space on both sides, so they do not match as the end of a longer
// word. "ifcase" and "case+ " are ATS forms that the shared lists lack.
constexpr std::string_view kATS_ComplexityChecks[] = {
    "if ", "if(", " then ", " else ", "case+ ", "ifcase", "let ", "and ",
};
// Written for logic formulas: "implies " counts as a branch, and "<= " and ">= " count beside the
// equality tests. There is no "if " or "while " entry.
constexpr std::string_view kAlloy_ComplexityChecks[] = {
    "implies ", "else ", "for ", "|| ", "&& ", "!= ", "== ", "<= ", ">= ",
};
// 2 grammars: Apex, Java.
constexpr std::string_view kSharedComplexityChecks_Apex[] = {
    "for ", "for(", "if ", "if(", "switch ", "switch(", "while ", "while(", "else ", "else{", "try ", "try{",
    "catch ", "catch(", "finally ", "finally{", "|| ", "&& ", "!= ", "== ",
};
// "else if " is eight bytes, starts with "else " and ends with "if ". Matching the longest token
// gives one hit for it; taking the shortest would give two.
constexpr std::string_view kAppleScript_ComplexityChecks[] = {
    "considering ", "ignoring ", "repeat ", "while ", "if ", "else ", "else if ", "try ", "on error ", "and ", "or ",
};
// The shared ABAP list plus ".map", since Astro templates usually repeat markup by calling map on
// an array. There is no parenthesis in the token, so a longer name that begins with .map matches
// as well.
constexpr std::string_view kAstro_ComplexityChecks[] = {
    "for ", "for(", "if ", "if(", "switch ", "while ", "else ", "|| ", "&& ", "!= ", "== ", ".map",
};
// Loops in Bicep are written inside an array or object, so the bracket belongs to "[for ".
// Decorators that constrain a parameter count too. The comparison tokens want a space on both
// sides, unlike those in most lists here.
constexpr std::string_view kBicep_ComplexityChecks[] = {
    "@minLength(", "@maxLength(", "@secure(", "[for ", "if(", "if (", " == ", " != ", " ? ", "using ", "range(",
    "type ", "func ",
};
// The leading space of " and " keeps it from matching the end of a word: "brand " contains "and "
// but not " and ". "unless " is the negated if.
constexpr std::string_view kBoo_ComplexityChecks[] = {
    "for ", "if ", "elif ", "unless ", " and ", "for ", "while ", "else ", "|| ", "&& ", "!= ", "== ",
};
// All eight commands of the language are listed, so each instruction is a hit. Any other character
// is a comment by definition in Brainfuck, which is why the record names no comment list.
constexpr std::string_view kBrainfuck_ComplexityChecks[] = {"[", "]", "<", ">", "+", "-", ".", ","};
// 2 grammars: C, Cuda.
constexpr std::string_view kSharedComplexityChecks_C[] = {
    "for ", "for(", "if ", "if(", "switch ", "switch(", "while ", "while(", "else ", "else{", "|| ", "&& ", "!= ",
    "== ",
};
// The shared ABAP list plus the two foreach forms. They need their own entries because "foreach "
// has an "e" as its fourth byte and so matches neither "for " nor "for(".
constexpr std::string_view kCSharp_ComplexityChecks[] = {
    "for ", "for(", "if ", "if(", "foreach ", "foreach(", "switch ", "while ", "else ", "|| ", "&& ", "!= ", "== ",
};
// The shared C list plus try and catch in both spellings. There is no finally entry because C++
// has no such clause; that is the difference from the list Apex and Java share.
constexpr std::string_view kCPlusPlus_ComplexityChecks[] = {
    "for ", "for(", "if ", "if(", "switch ", "switch(", "while ", "while(", "else ", "else{", "try ", "try{",
    "catch ", "catch(", "|| ", "&& ", "!= ", "== ",
};
// Both the switch and its cases are listed, so a switch with three cases gives four hits, one for
// "switch " and three for "case ". "defer " and "macro " count although they are not branches.
constexpr std::string_view kC3_ComplexityChecks[] = {
    "for ", "for(", "foreach ", "foreach(", "if ", "if(", "switch ", "switch(", "case ", "while ", "while(", "else ",
    "|| ", "&& ", "!= ", "== ", "defer ", "macro ",
};
// Commands are followed directly by a parenthesis, hence "else(" and "elseif(". "STREQUAL ",
// "VERSION_EQUAL " and "PATH_EQUAL " all end in "EQUAL ", so the longer token has to be taken
// first if one comparison is to be one hit.
constexpr std::string_view kCMake_ComplexityChecks[] = {
    "foreach ", "foreach(", "if ", "if(", "elseif ", "elseif(", "while ", "while(", "else ", "else(", "OR ", "AND ",
    "EQUAL ", "STREQUAL ", "VERSION_EQUAL ", "PATH_EQUAL ",
};
// "loop " and "match " stand where other lists have while and switch. Only "if" and "match" have a
// variant with an opening parenthesis.
constexpr std::string_view kCairo_ComplexityChecks[] = {
    "loop ", "if ", "if(", "match ", "match(", "else ", "|| ", "&& ", "!= ", "== ",
};
// Equal to the shared ABAP list without "switch ". Reusing the shared list would add that one
// token.
constexpr std::string_view kCangjie_ComplexityChecks[] = {
    "for ", "for(", "if ", "if(", "while ", "else ", "|| ", "&& ", "!= ", "== ",
};
// Keywords appear only with a trailing space, so "if(x)" is not a hit. "do " is counted on its
// own: a one-line "while x do f();" holds two tokens.
constexpr std::string_view kChapel_ComplexityChecks[] = {
    "for ", "if ", "switch ", "while ", "else ", "do ", "|| ", "&& ", "!= ", "== ",
};
// Widens the shared ABAP list with "while(" and "else(". The record names no quote list, so for
// this grammar no token opens a string.
constexpr std::string_view kCircom_ComplexityChecks[] = {
    "for ", "for(", "if ", "if(", "switch ", "while ", "while(", "else ", "else(", "|| ", "&& ", "!= ", "== ",
};
// The opening parenthesis is part of each token, so a name counts only at the head of a form and
// not as an argument. "(if" has no trailing space and therefore also matches the start of
// "(if-let"; "(if-not " contains it as well.
constexpr std::string_view kClojure_ComplexityChecks[] = {
    "(for ", "(when ", "(loop ", "(doseq ", "(cond ", "(if", "(if-not ", "(and ", "(or ", "(not ", "(= ", "(not= ",
    "(recur ",
};
// Aggregates count like branches here. "strictcount(" contains "count(" from its seventh byte, and
// the other strict forms contain their plain ones likewise, so a token must be consumed whole to
// give one hit.
constexpr std::string_view kCodeQL_ComplexityChecks[] = {
    "and ", "or ", "implies ", "if ", "else ", "not ", "instanceof ", "in ", "exists(", "forall( ", "avg(", "concat(",
    "count(", "max(", "min(", "rank(", "strictconcat(", "strictcount(", "strictsum(", "sum(",
};
// Clause names have no trailing space, so one at the end of a line still matches. "OPTIONAL MATCH"
// contains "MATCH". "allShortestPaths" does not contain "shortestPath", because its S is upper
// case.
constexpr std::string_view kCypher_ComplexityChecks[] = {
    "MATCH", "OPTIONAL MATCH", "WHERE", "UNION", "CALL", "UNWIND", "STARTS WITH", "ENDS WITH", "CONTAINS",
    "shortestPath", "allShortestPaths", "-[*..]->",
};
// 2 grammars: Cython, sed.
constexpr std::string_view kSharedComplexityChecks_Cython[] = {
    "for ", "for(", "if ", "if(", "switch ", "while ", "else ", "and ", "or ", "not ", "in ",
};
// The operators have no trailing space, so "a==b" matches as well as "a == b"; the shared C list
// would need the space. "<>" is a second spelling of not equal.
constexpr std::string_view kDM_ComplexityChecks[] = {
    "for ", "for(", "if ", "if(", "switch ", "switch(", "while ", "while(", "else ", "||", "&&", "!=", "<>", "==",
    "in ",
};
// The pipe "|> " is counted, so a chain of three pipes adds three hits. "with " and "rescue " are
// Elixir's own branching forms and have no counterpart in the shared lists.
constexpr std::string_view kElixir_ComplexityChecks[] = {
    "case ", "cond ", "if ", "for ", "with ", "try ", "catch ", "rescue ", "else ", "and ", "or ", "not ", "|| ",
    "&& ", "!= ", "== ", "|> ",
};
// The shared ABAP list with "case " in place of "switch ", since Elm branches on patterns with
// case.
constexpr std::string_view kElm_ComplexityChecks[] = {
    "for ", "for(", "if ", "if(", "case ", "while ", "else ", "|| ", "&& ", "!= ", "== ",
};
// The shared ABAP list with "match " in place of "switch ", the F# keyword for pattern branches.
constexpr std::string_view kFSharp_ComplexityChecks[] = {
    "for ", "for(", "if ", "if(", "match ", "while ", "else ", "|| ", "&& ", "!= ", "== ",
};
// Factor words end at white space, and these entries are bare words without that delimiter. Many
// contain each other: "smart-if*" holds "smart-if", "if*" and "if". Only a whole-word or longest
// match tells them apart.
constexpr std::string_view kFactor_ComplexityChecks[] = {
    "if", "when", "unless", "if*", "when*", "unless*", "?if", "?", "cond", "case", "cond>quot", "case>quot",
    "alist>quot", "while", "until", "loop", "0&&", "1&&", "2&&", "3&&", "n&&", "&&", "0||", "1||", "2||", "3||",
    "n||", "||", "and", "or", "xor", "eq", "=", "smart-if", "smart-if*", "smart-when", "smart-when*", "smart-unless",
    "smart-unless*",
};
// The parenthesis ties each name to the head of a form. As no space follows, "(do" also matches
// the start of "(doto" and "(for" needs nothing after it.
constexpr std::string_view kFennel_ComplexityChecks[] = {
    "(for", "(each", "(if", "(when", "(while", "(switch", "(do", "(..", "(=", "(and", "(or",
};
// An expression "if a then b else c" holds three tokens, because the condition, "then " and "else
// " are all listed. "loop " covers Futhark's sequential loops.
constexpr std::string_view kFuthark_ComplexityChecks[] = {
    "if ", "else ", "then ", "for ", "loop ", "while ", "|| ", "&& ", "!= ", ">= ", "<= ",
};
// Both spacings before the parenthesis are spelled out, as GN code may have either. "else if (" is
// nine bytes and ends in "if (", so it is one hit only when the longer token wins.
constexpr std::string_view kGN_ComplexityChecks[] = {
    "if(", "if (", "else if(", "else if (", "else(", "else (", "|| ", "&& ", "!= ", "== ",
};
// Logical operators exist here as words and as symbols, and both are listed. "or " is also the
// tail of "for ", so "for " has to be consumed whole before the scan moves on.
constexpr std::string_view kGame_Maker_Language_ComplexityChecks[] = {
    "for ", "for(", "if ", "if(", "switch ", "while ", "else ", "repeat ", "repeat(", "|| ", "or ", "&& ", "and ",
    "!= ", "== ",
};
constexpr std::string_view kGherkin_Specification_ComplexityChecks[] = {"given", "when", "then", "and"};
// Arrows count, both in return types and in case arms. The line "pub fn f() -> Int {" has two
// hits, "fn " and "-> ".
constexpr std::string_view kGleam_ComplexityChecks[] = {"fn ", "case ", "-> ", "if "};
// Adds "go " and "select " to the usual branches. The brace forms are needed because Go allows a
// header to be empty: "for{" is an endless loop and "switch{" a switch without a value.
constexpr std::string_view kGo_ComplexityChecks[] = {
    "go ", "for ", "for(", "for{", "if ", "if(", "switch ", "switch(", "switch{", "select ", "select{", "else ",
    "else{", "|| ", "&& ", "!= ", "== ",
};
// The action braces belong to the tokens, so the word if in the surrounding text is no hit. The
// else and with forms have no trailing space, which lets "{{else}}" match as well as "{{else if".
constexpr std::string_view kGo_Template_ComplexityChecks[] = {
    "{{if ", "{{ if ", "{{else", "{{ else", "{{range ", "{{ range ", "{{with", "{{ with",
};
// A schema or query has no branches to count, so definitions are counted instead: a schema with
// two types and one enum gives three hits.
constexpr std::string_view kGraphQL_ComplexityChecks[] = {
    "type ", "input ", "query ", "mutation ", "subscription ", "directive ", "scalar ", "enum ", "interface ",
    "union ", "fragment ",
};
// "for_each " and "count " are listed because they repeat a whole block, much as a loop would.
// "for_each " does not match "for ", since its fourth byte is an underscore.
constexpr std::string_view kHCL_ComplexityChecks[] = {
    "for_each ", "for ", "count ", "coalesce(", "== ", "!= ", "> ", "< ", "&& ", "|| ",
};
// Only forms with a trailing space are present; "if(x)" matches nothing here. "match " and "switch
// " are both listed because Hare has both.
constexpr std::string_view kHare_ComplexityChecks[] = {
    "for ", "if ", "else ", "match ", "switch ", "|| ", "&& ", "!= ", "== ",
};
// Haskell writes not equal as "/= ", so "!= " is absent. "do {" covers the explicit brace form
// only; a layout-style do matches nothing. One if-then-else gives three hits.
constexpr std::string_view kHaskell_ComplexityChecks[] = {
    "if ", "then ", "else ", "|| ", "&& ", "/= ", "== ", "case ", "otherwise ", "wildcard ", "do {",
};
// Each token starts with a space because the operation field in JCL follows the name field.
// Parameters such as " PGM=" and " COND=" count too, so one EXEC statement can give several hits.
constexpr std::string_view kJCL_ComplexityChecks[] = {
    " IF", " THEN", " ELSE", " PROC=", " PGM=", " DD ", " EXEC ", " JOB ", " COND=", " INCLUDE", " PEND",
};
// The trailing space keeps related names apart: "(if " does not match "(if-let ", and "(when "
// does not match "(when-let ".
constexpr std::string_view kJanet_ComplexityChecks[] = {
    "(if ", "(for ", "(for ", "(cond ", "(switch ", "(when ", "(while ", "(loop ", "(case ",
};
constexpr std::string_view kJavaScript_ComplexityChecks[] = {
    "for ", "for(", "if ", "if(", "switch ", "while ", "else ", "|| ", "&& ", "!= ", "== ", "?.", "?\? ", "?\?= ",
};
// The dash that trims white space sits right after the percent sign, so "{%- if " differs from "{%
// if " at the third byte and needs an entry of its own. The braces keep words in the surrounding
// text from counting.
constexpr std::string_view kJinja_ComplexityChecks[] = {
    "{% for ", "{%- for ", "{% if ", "{%- if ", "{% else ", "{%- else ", "{% elif ", "{% macro ", "{%- macro ",
    "{% call ", "{%- call ", "{% filter ", "{%- filter ", "{% set ", "{% include ", "{% from ", "{% extends ",
    "{% with ",
};
// Nothing follows the keywords, so "if" covers "if x" and "if(x)" with one entry. The price is
// that the letters also match inside longer words unless the matcher checks word edges.
constexpr std::string_view kJsonnet_ComplexityChecks[] = {"for", "if", "else", "||", "&&", "!=", "=="};
// Julia has no switch, so none is listed. "elseif " does not start with "else ", as its fifth byte
// is "i", but it does end in "if ".
constexpr std::string_view kJulia_ComplexityChecks[] = {
    "for ", "for(", "if ", "if(", "while ", "else ", "elseif ", "elseif(", "try ", "catch ", "finally ", "|| ", "&& ",
};
// The list shared by Apex and Java with "when" in place of "switch", in both the space and the
// parenthesis form.
constexpr std::string_view kKotlin_ComplexityChecks[] = {
    "for ", "for(", "if ", "if(", "when ", "when(", "while ", "while(", "else ", "else{", "try ", "try{", "catch ",
    "catch(", "finally ", "finally{", "|| ", "&& ", "!= ", "== ",
};
// "O RLY?" opens an if, "WTF?" a switch and "IM IN YR " a loop. The entries that repeat the first
// two with a trailing space are covered by the shorter ones, since those are their prefixes.
constexpr std::string_view kLOLCODE_ComplexityChecks[] = {
    "AWSUM THX ", "O NOES ", "PLZ OPEN FILE ", "IM IN YR ", "O RLY?", "O RLY? ", "WTF?", "WTF? ",
};
// The combining operators nest inside each other: "<<<< " ends in "<<< ", which ends in "<< ".
// Likewise "!== " contains "== ". One operator is one hit only if the longest token is taken at
// its first byte.
constexpr std::string_view kLiveScript_ComplexityChecks[] = {
    "for ", "for(", "if ", "if(", "switch ", "case ", "while ", "when ", "else ", "|| ", "&& ", "!= ", "!== ", "xor ",
    "and ", "or ", "|> ", "<< ", "<<< ", "<<<< ", ">> ", "== ",
};
// 2 grammars: Lua, Luau.
constexpr std::string_view kSharedComplexityChecks_Lua[] = {
    "for ", "for(", "if ", "if(", "while ", "while(", "else ", "else(", "elseif ", "elseif(", "until ", "until(",
    "or ", "and ", "~= ", "== ",
};
// "try" has no trailing space because in MATLAB it normally stands alone on its line, where a
// newline follows. "otherwise " is the default branch of a switch.
constexpr std::string_view kMATLAB_ComplexityChecks[] = {
    "if ", "elseif ", "case ", "otherwise ", "try", "for ", "while ",
};
// Control flow in MLIR is a set of dialect operations, so the dialect prefix is part of the token.
// The comma in "arith.cmpi eq," picks the predicate: only eq and ne count, not orderings such as
// slt.
constexpr std::string_view kMLIR_ComplexityChecks[] = {
    "affine.for ", "affine.if ", "else ", "else{", "cf.switch ", "cf.br ", "cf.cond_br", "scf.for ", "scf.forall ",
    "scf.forall{", "scf.forall.in_parallel ", "scf.forall.in_parallel{", "scf.if ", "scf.index_switch ", "scf.while ",
    "arith.cmpi eq,", "arith.cmpi ne,", "index.cmp eq,", "index.cmp ne,",
};
// Serves make conditionals and the shell code in recipes at once. The "@" variants are for recipe
// lines whose echo is turned off; "@if " ends in "if ", so it must be consumed whole to count
// once.
constexpr std::string_view kMakefile_ComplexityChecks[] = {
    "for ", "@for ", "for(", "@for(", "if ", "@if ", "if(", "@if(", "switch ", "while ", "@while ", "ifeq ", "ifneq ",
    "ifdef ", "ifndef ", "else ", "include ", "define ", "|| ", "&& ", "!= ", "== ",
};
// Control lines need the percent sign and a space, which keeps plain words in the template text
// from matching. Opening tags such as those for blocks and inheritance count as well.
constexpr std::string_view kMako_ComplexityChecks[] = {
    "% for ", "% if ", "% else ", "% elif ", "<% include ", "<%def ", "<%page ", "<%def ", "<%block ", "<%namespace ",
    "<%inherit ",
};
// Meson's only loop is foreach, so "for " and "while " have no entries.
constexpr std::string_view kMeson_ComplexityChecks[] = {
    "foreach ", "if ", "elif ", "unless ", "and ", "or ", "else ",
};
// The shared C list without "else{". Merging the two would make "else{" count for Metal as well.
constexpr std::string_view kMetal_ComplexityChecks[] = {
    "for ", "for(", "if ", "if(", "switch ", "switch(", "while ", "while(", "else ", "|| ", "&& ", "!= ", "== ",
};
// Follows the Python list but has no match and adds "== " and "!= ". The colon forms matter
// because "else", "try" and "finally" are normally followed by a colon with no space between.
constexpr std::string_view kMojo_ComplexityChecks[] = {
    "for ", "for(", "while ", "while(", "if ", "if(", "elif ", "elif(", "else ", "else:", "try ", "try:", "except ",
    "except:", "finally ", "finally:", "with ", "with (", "and ", "and(", "or ", "or(", "== ", "!= ",
};
// "abort " counts because it ends the transaction at that point, often as the result of a check.
// "loop{" and "else{" cover code written without a space before the brace.
constexpr std::string_view kMove_ComplexityChecks[] = {
    "for ", "for(", "if ", "if(", "while ", "while(", "loop ", "loop{", "else ", "else{", "match ", "match(", "|| ",
    "&& ", "!= ", "== ", "abort ",
};
// Closures that repeat or group work are matched with their brace: "each {" needs exactly one
// space, and "do { " needs one on both sides of the brace.
constexpr std::string_view kNushell_ComplexityChecks[] = {
    "for ", "do { ", "each {", "if ", "|| ", "&& ", "!= ", "== ",
};
// "when " is Odin's compile-time if and is counted like the run-time one. "defer " is counted
// although it only delays a statement.
constexpr std::string_view kOdin_ComplexityChecks[] = {
    "for ", "for(", "if ", "if(", "when ", "switch ", "defer ", "else ", "|| ", "&& ", "!= ", "== ",
};
// Keywords other than "for " have both a space and a parenthesis form. Loop headers in OpenQASM
// name a type or variable after for, so no parenthesis directly follows it.
constexpr std::string_view kOpenQASM_ComplexityChecks[] = {
    "for ", "if ", "if(", "switch ", "switch(", "while ", "while(", "else ", "else(", "|| ", "&& ", "!= ", "== ",
};
// The shared ABAP list with four upper-case words added. Pascal itself ignores case, but "IF " and
// "if " are different bytes, so both are written out.
constexpr std::string_view kPascal_ComplexityChecks[] = {
    "for ", "for(", "if ", "if(", "switch ", "while ", "else ", "|| ", "&& ", "!= ", "== ", "AND ", "OR ", "IF ",
    "ELSE ",
};
// Perl compares strings with "eq " and "ne " and numbers with "== " and "!= ", so all four are
// needed. "elsif " ends in "if " and counts once only when it is consumed whole.
constexpr std::string_view kPerl_ComplexityChecks[] = {
    "for ", "for(", "foreach ", "foreach(", "if ", "if(", "elsif ", "elsif(", "while ", "while(", "until ", "until(",
    "unless ", "unless(", "given ", "given(", "when ", "when(", "catch ", "catch(", "eq ", "ne ", "else ", "and ",
    "or ", "|| ", "&& ", "!= ", "== ",
};
// "?\? " is the two question marks of the null-coalescing operator plus a space, escaped as in the
// JavaScript list. "..." counts a spread, and " else " asks for a space on each side.
constexpr std::string_view kPkl_ComplexityChecks[] = {
    "function ", "?\? ", "?.", "ifNonNull(", "if ", " else ", ".map", "for ", "when ", "...",
};
// In Pony "| " starts each arm of a match and also joins union types. It is the tail of "|| " too.
// "repeat" has no trailing space, as its body usually begins on the next line.
constexpr std::string_view kPony_ComplexityChecks[] = {
    "for ", "if ", "match ", "repeat", "while ", "else ", "elseif ", "| ", "|| ", "&& ", "!= ", "== ",
};
// Operators follow their operands in PostScript, so no parenthesis or space form is needed. The
// names overlap: "if" starts "ifelse", "for" starts "forall", and "pathforall" ends in "forall".
constexpr std::string_view kPostScript_ComplexityChecks[] = {
    "if", "ifelse", "for", "repeat", "loop", "forall", "pathforall", "eq", "ne", "not", "and", "or",
};
// Comparisons are named operators, and the leading dash is part of each. The dash also keeps "-in"
// from matching inside "-notin", and "-contains" from matching inside "-notcontains".
constexpr std::string_view kPowershell_ComplexityChecks[] = {
    "while ", "while(", "until ", "until(", "for ", "for(", "foreach ", "foreach(", "if ", "elseif ", "else ",
    "switch", "switch(", "-gt", "-lt", "-eq", "-ne", "-ge", "-le", "-in", "-notin", "-contains", "-notcontains",
};
// A block keyword can be followed by a space, a parenthesis or a colon, so the likely forms of
// each are listed: "else:" and "try:" but "elif(". Comparison operators are not in this list,
// unlike Mojo's.
constexpr std::string_view kPython_ComplexityChecks[] = {
    "for ", "for(", "while ", "while(", "if ", "if(", "elif ", "elif(", "else ", "else:", "match ", "match(", "try ",
    "try:", "except ", "except:", "finally ", "finally:", "with ", "with (", "and ", "and(", "or ", "or(",
};
// Q# writes its bitwise operators with three characters. They are listed with the logical tests:
// "||| " and "&&& " need a trailing space, while the shifts, "^^^" and "~~~" do not.
constexpr std::string_view kQSharp_ComplexityChecks[] = {
    "for ", "for(", "repeat ", "repeat{", "until (", "until(", "if ", "if(", "elif ", "elif{", "else ", "else{",
    "||| ", "&&& ", "<<<", ">>>", "^^^", "~~~", "!= ", "== ",
};
// "[else" has a bracket because cond clauses are usually written in brackets. With nothing after
// it, "(for" also matches the start of "(for/list" and "(for*". The "#:when" group are clause
// keywords inside such loops.
constexpr std::string_view kRacket_ComplexityChecks[] = {
    "(if", "(cond", "[else", "(and", "(or", "(for", "#:when", "#:unless", "#:break", "#:final", "(do", "(when",
    "(unless", "(shared", "(case",
};
// Many operators appear twice, as ASCII and as a Unicode sign, because Raku accepts both. "≠ " is
// four bytes, three for the sign and one for the space. "with " and "without " part at the fifth
// byte, so neither is a prefix of the other.
constexpr std::string_view kRaku_ComplexityChecks[] = {
    "== ", "≡ ", "!= ", "≠ ", "!== ", "≢ ", "< ", "⊂ ", "!< ", "⊄ ", "<= ", "≤ ", "⊆ ", "!<= ", "⊈ ", "> ", "⊃ ",
    "!> ", "⊅ ", ">= ", "≥ ", "⊇ ", "!>= ", "⊉ ", "=~= ", "≅ ", "=== ", "eq ", "!eq ", "eqv ", "ne ", "gt ", "ge ",
    "lt ", "le ", "=:=", "CATCH ", "CONTROL ", "DOC ", "NEXT ", "and ", "default ", "do {", "else ", "elsif ",
    "emit ", "for ", "gather ", "given ", "if ", "last ", "loop (", "next ", "once ", "or ", "orwith ", "react {",
    "redo ", "repeat ", "start {", "supply ", "unless ", "until ", "when ", "whenever ", "while ", "with ",
    "without ",
};
// The shared ABAP list plus "=== ", which contains "== " from its second byte on. Only the longest
// match makes one strict comparison a single hit.
constexpr std::string_view kReScript_ComplexityChecks[] = {
    "for ", "for(", "if ", "if(", "switch ", "while ", "else ", "|| ", "&& ", "!= ", "== ", "=== ",
};
// Refinements belong to the word, so "switch/default " and "case/all " have entries of their own;
// "switch " does not match them because a slash follows. "either " is the two-way branch, and "= "
// tests equality in Rebol.
constexpr std::string_view kRebol_ComplexityChecks[] = {
    "for ", "for(", "forever ", "foreach ", "forall ", "forskip ", "loop ", "repeat ", "if ", "if(", "either ",
    "either(", "switch ", "switch(", "switch/default ", "switch/default(", "case ", "case(", "case/all ", "case/all(",
    "while ", "while(", "until ", "until(", "or ", "and ", "<> ", "= ",
};
// A declaration counts here: "func f() -> Int32" holds "func " and "-> ", two hits. "@if(" is an
// annotation for conditional compilation, not a statement.
constexpr std::string_view kRedscript_ComplexityChecks[] = {
    "for ", "@if(", "switch ", "while ", "else ", "func ", "-> ",
};
// The "?" operator is kept out of this list and stands in kRust_ComplexityChecksPostfix, because
// it follows an expression and needs an exclusion. Rust's record is the only one that fills all
// three complexity columns.
constexpr std::string_view kRust_ComplexityChecks[] = {
    "for ", "for(", "if ", "if(", "while ", "while(", "loop ", "loop{", "else ", "else{", "|| ", "&& ", "!= ", "== ",
    "match ", "match(",
};
// Both statement and macro forms are listed; "%do" contains "do" from its second byte. SAS has
// several spellings of not equal, among them "¬=", which is three bytes because its first
// character takes two in UTF-8.
constexpr std::string_view kSAS_ComplexityChecks[] = {
    "do", "%do", "if", "%if", "else", "%else", "case", "or", "and", "^=", "¬=", "~=", "ne", "eq",
};
// The shared ABAP list plus the four ordering comparisons, so "a >= b" counts for Scala but not
// for grammars that use the shared list.
constexpr std::string_view kScala_ComplexityChecks[] = {
    "for ", "for(", "if ", "if(", "switch ", "while ", "else ", "|| ", "&& ", "!= ", "== ", ">= ", "> ", "<= ", "< ",
};
// "allof" and "anyof" are Sieve's and-tests and or-tests, so they count like && and ||. The bare
// entries are prefixes of those with a space or parenthesis and match wherever the longer ones do.
constexpr std::string_view kSieve_ComplexityChecks[] = {
    "if", "if ", "elsif", "elsif ", "allof", "allof ", "anyof", "anyof ", "allof(", "anyof(",
};
// A "states" block holds conditions that switch an element between states, so it counts as a
// branch, with or without a space before its bracket.
constexpr std::string_view kSlint_ComplexityChecks[] = {
    "for ", "if ", "if(", "states ", "states[", "else ", "|| ", "&& ", "!= ", "== ",
};
constexpr std::string_view kSmalltalk_ComplexityChecks[] = {
    "bitAnd ", "bitOr ", "bitXor ", "bitInvert ", "bitShift ", "bitAt ", "highbit ", "allMask ", "anyMask ",
    "noMask ", "ifTrue ", "ifFalse ", "switch ", "whileTrue ", "whileFalse ", "to: ",
};
// The shared ABAP list plus "include ". Unlike the Jinja and Go Template lists, these tokens carry
// no tag delimiter, so they are not tied to the inside of a tag.
constexpr std::string_view kSmarty_Template_ComplexityChecks[] = {
    "for ", "for(", "if ", "if(", "switch ", "while ", "else ", "|| ", "&& ", "!= ", "== ", "include ",
};
// Differs from kPython_ComplexityChecks in one entry: "except(" stands where Python has "except:".
// Merging the two lists would change the counts of one of the grammars.
constexpr std::string_view kSnakemake_ComplexityChecks[] = {
    "for ", "for(", "while ", "while(", "if ", "if(", "elif ", "elif(", "else ", "else:", "match ", "match(", "try ",
    "try:", "except ", "except(", "finally ", "finally:", "with ", "with (", "and ", "and(", "or ", "or(",
};
// "assembly" and "unchecked" blocks count, with or without a space before the brace, on top of the
// shared ABAP list.
constexpr std::string_view kSolidity_ComplexityChecks[] = {
    "for ", "for(", "if ", "if(", "switch ", "while ", "else ", "|| ", "&& ", "!= ", "== ", "assembly ", "assembly{",
    "unchecked ", "unchecked{",
};
// A single "|" and "&" are the logical operators in Stata. No token needs a space after it, so
// "a==1&b==2" holds three hits: "==", "&" and "==".
constexpr std::string_view kStata_ComplexityChecks[] = {
    "foreach", "forvalues", "if", "else", "while", "switch", "|", "&", "!=", "==",
};
// Only forms with a trailing space are listed. "unless " is the negated if, and there is no "while
// " entry.
constexpr std::string_view kStylus_ComplexityChecks[] = {
    "for ", "if ", "unless ", "else ", "|| ", "&& ", "!= ", "== ",
};
constexpr std::string_view kSwift_ComplexityChecks[] = {
    "for ", "for(", "if ", "if(", "switch ", "while ", "else ", "catch ", "guard ", "?", "|| ", "&& ", "!= ", "== ",
};
// Every case variant is spelled out, since "casex " does not match "case ": its fifth byte is "x".
// The single "| " also occurs at the second bar of "|| ", so a logical or is covered by the same
// entry.
constexpr std::string_view kSystemVerilog_ComplexityChecks[] = {
    "for ", "for(", "if ", "if(", "switch ", "while ", "else ", "| ", "& ", "!= ", "!== ", "== ", "foreach ",
    "foreach(", "case ", "case(", "casex ", "casex(", "casez ", "casez(", "casexz ", "casexz(", "fork ", " ? ",
    "inside", "with", "event ",
};
// "do " and "until " are both listed, so one do-until loop gives two hits. "repeat" loops a fixed
// number of times and has both spellings.
constexpr std::string_view kTact_ComplexityChecks[] = {
    "if ", "if(", "else ", "try ", "catch ", "catch(", "repeat ", "repeat(", "while ", "while(", "do ", "until ",
    "until(", "foreach ", "foreach(", "|| ", "&& ", "!= ", "== ",
};
// These are tokens of an assembly-like language: "callsub " and "retsub" enter and leave a
// subroutine. "loop:" is a label, so only a label whose name ends in loop matches.
constexpr std::string_view kTeal_ComplexityChecks[] = {"loop:", "retsub", "callsub ", "&&", "==", "||", "<=", ">="};
// Has "case " and the strict comparisons, which JavaScript's list lacks. The question-mark
// operators that JavaScript lists with its keywords are in kTypeScript_ComplexityChecksPostfix
// instead.
constexpr std::string_view kTypeScript_ComplexityChecks[] = {
    "for ", "for(", "if ", "if(", "switch ", "while ", "else ", "|| ", "&& ", "!= ", "!== ", "== ", "=== ", "case ",
    "case(",
};
// The shared C list with both foreach forms added and without "else{".
constexpr std::string_view kVala_ComplexityChecks[] = {
    "for ", "for(", "foreach ", "foreach(", "if ", "if(", "switch ", "switch(", "while ", "while(", "else ", "|| ",
    "&& ", "!= ", "== ",
};
// The shared ABAP list plus "elseif ", which ends in "if " but does not start with "else ".
constexpr std::string_view kVisual_Basic_ComplexityChecks[] = {
    "for ", "for(", "if ", "if(", "elseif ", "switch ", "while ", "else ", "|| ", "&& ", "!= ", "== ",
};
// Error handling is control flow in Zig, so "try ", "catch ", "errdefer " and "orelse " count.
// "orelse " ends in "else ", so it must be consumed whole. The symbols need no space after them.
constexpr std::string_view kZig_ComplexityChecks[] = {
    "catch ", "while ", "for ", "if ", "else ", "errdefer ", "try ", "switch ", "orelse ", "||", "&&", "!=", "==",
};
// Hoon's rune expressions have a tall form, where two spaces follow the rune, and a wide form with
// a parenthesis; most runes appear in both. Short forms nest in longer ones: "?|(" ends in "|("
// and "!=(" ends in "=(".
constexpr std::string_view khoon_ComplexityChecks[] = {
    "%+  turn", "(turn ", "%+  roll", "(roll ", "%+  reel", "(reel ", "|.  ", "|.(", "|-  ", "|-(", "|?  ", "|?(",
    "?|  ", "?|(", "|(", "?-  ", "?-(", "?:  ", "?:(", "?.  ", "?.(", "?^  ", "?^(", "?<  ", "?<(", "?>  ", "?>(",
    "?+  ", "?+(", "?&  ", "?&(", "&(", "?@  ", "?@(", "?~  ", "?~(", "?=  ", "?=(", ".=  ", "=(", "!=(",
};
// "// " is jq's alternative operator, which picks a fallback value, and not a comment; jq comments
// start with "#". The lone "." makes every path step a hit, so ".a.b" gives two.
constexpr std::string_view kjq_ComplexityChecks[] = {
    ".", "if ", "elif ", "else ", "!= ", "== ", ">= ", "<= ", "< ", "> ", "and ", "or ", "not ", "// ", "try ",
    "break ",
};
// Error propagation is written after an expression, as in "read()?;", where no keyword form with a
// trailing space could find it. The token is a single byte, so
// kRust_ComplexityChecksPostfixExcludes is needed to rule out its other use.
constexpr std::string_view kRust_ComplexityChecksPostfix[] = {"?"};
constexpr std::string_view kTypeScript_ComplexityChecksPostfix[] = {"?.", "?\?", "?\?="};
// In a bound such as "T: ?Sized" the question mark relaxes a constraint and branches nowhere. This
// entry names that text so it can be told from a real "?" operator; TypeScript's record leaves
// this column empty.
constexpr std::string_view kRust_ComplexityChecksPostfixExcludes[] = {"?Sized"};
// 78 grammars: AL, ActionScript, Alloy, Apex, Assembly, Bicep, Blueprint, Boo, C, C#, C++, CSS, Cangjie, Ceylon,
// Chapel, Circom, CodeQL, Cuda, Cypher, DM, Dart, GLSL, Game Maker Language, Go, Gradle, Groovy, HCL, Haxe, IDL,
// Java, JavaScript, Jsonnet, Kotlin, LESS, LiveScript, MQL4, MQL5, Metal, Monkey C, Move, Nix, Objective C, Objective
// C++, Odin, OpenQASM, Oz, PHP, Pkl, Pony, Processing, Prolog, Protocol Buffers, QML, ReScript, Redscript, Rust, SAS,
// SQL, Sass, Scala, Sieve, Slang, Slint, Solidity, Stan, Stata, Stylus, Swift, SystemVerilog, Tact, Thrift,
// TypeScript, TypeSpec, Typst, Vala, Verilog, Wren, Xtend.
constexpr BlockPair kSharedMultiLine_AL[] = {{"/*", "*/"}};
// Pages mix client comments, which reach the browser, with server comments, which do not. The
// openers part at the second byte, "!" against "%", so they cannot be confused.
constexpr BlockPair kASP_NET_MultiLine[] = {{"<!--", "-->"}, {"<%--", "--%>"}};
// In ATS "////" comments out the rest of the file. A pair needs a closer, so this one names text
// not expected in any source and the block runs to the end. "////" also begins with the "//" line
// marker, so the longer token must win.
constexpr BlockPair kATS_MultiLine[] = {{"/*", "*/"}, {"(*", "*)"}, {"////", "THISSHOULDNEVERAPPEARWEHOPE"}};
// 6 grammars: Agda, Dhall, Elm, Haskell, Idris, PureScript.
constexpr BlockPair kSharedMultiLine_Agda[] = {{"{-", "-}"}};
// 5 grammars: AppleScript, F#, F*, OCaml, Standard ML (SML).
constexpr BlockPair kSharedMultiLine_AppleScript[] = {{"(*", "*)"}};
// 3 grammars: Astro, Svelte, Vue.
constexpr BlockPair kSharedMultiLine_Astro[] = {{"<!--", "-->"}, {"/*", "*/"}};
// The second pair is C3's documentation and contract comment. Its body often holds contract lines,
// all of which are thereby comment text.
constexpr BlockPair kC3_MultiLine[] = {{"/*", "*/"}, {"<*", "*>"}};
// A CMake bracket comment closes only with as many equals signs as it opened with. Pairs are fixed
// text, so each level is its own entry, from none to eight. Every opener starts with "#", the line
// marker, and must be preferred to it.
constexpr BlockPair kCMake_MultiLine[] = {
    {"#[[", "]]"}, {"#[=[", "]=]"}, {"#[==[", "]==]"}, {"#[===[", "]===]"}, {"#[====[", "]====]"},
    {"#[=====[", "]=====]"}, {"#[======[", "]======]"}, {"#[=======[", "]=======]"}, {"#[========[", "]========]"},
};
// Opener and closer are the same text, so such blocks cannot nest: the next "###" always closes.
// The opener also starts with "#", the line marker of this grammar.
constexpr BlockPair kCoffeeScript_MultiLine[] = {{"###", "###"}};
// Three dashes, one more than in HTML. An ordinary HTML comment is too short to match this opener,
// and only this ColdFusion form is listed.
constexpr BlockPair kColdFusion_MultiLine[] = {{"<!---", "--->"}};
// The slash-plus pair nests in D, which is why its record sets NestedMultiLine. That flag belongs
// to the whole record and cannot be set for one pair alone.
constexpr BlockPair kD_MultiLine[] = {{"/*", "*/"}, {"/+", "+/"}};
// Seven bracket levels, from none to six equals signs, each closed by the same count. The bracket
// openers start with "!", Factor's line marker, so they must be preferred to it. The last two
// pairs follow other rules and need no levels.
constexpr BlockPair kFactor_MultiLine[] = {
    {"![[", "]]"}, {"![=[", "]=]"}, {"![==[", "]==]"}, {"![===[", "]===]"}, {"![====[", "]====]"},
    {"![=====[", "]=====]"}, {"![======[", "]======]"}, {"/*", "*/"}, {"((", "))"},
};
// The space is part of the opener because the parenthesis is a Forth word and must be followed by
// white space. A word such as "(local)" therefore opens nothing. The closer needs no space.
constexpr BlockPair kForth_MultiLine[] = {{"( ", ")"}};
constexpr BlockPair kGo_Template_MultiLine[] = {{"{{/*", "*/}}"}};
// GraphQL uses triple quotes for descriptions. The same delimiters also stand in kGraphQL_Quotes,
// so look at both lists before changing either.
constexpr BlockPair kGraphQL_MultiLine[] = {{"\"\"\"", "\"\"\""}};
// 4 grammars: HTML, Ruby HTML, SVG, XML.
constexpr BlockPair kSharedMultiLine_HTML[] = {{"<!--", "-->"}};
// The second opener also covers Handlebars' longer form with two dashes, as that starts with the
// same three characters. It closes at the first pair of braces.
constexpr BlockPair kHandlebars_MultiLine[] = {{"<!--", "-->"}, {"{{!", "}}"}};
// The single angle quotes are three UTF-8 bytes each. They differ from each other, so an opener
// can be told from a closer, unlike languages that use the same sign for both.
constexpr BlockPair kIsabelle_MultiLine[] = {{"{*", "*}"}, {"(*", "*)"}, {"‹", "›"}, {"\\\\<open>", "\\\\<close>"}};
// Jinja's comment tag is its only comment form here; the record has no line marker, so a "#"
// without the brace before it stays ordinary text.
constexpr BlockPair kJinja_MultiLine[] = {{"{#", "#}"}};
// The opener begins with "#", which alone starts a line comment, so the two-byte token must win.
// Julia's record allows nesting: in "#= a #= b =# c =#" the block ends at the last closer.
constexpr BlockPair kJulia_MultiLine[] = {{"#=", "=#"}};
// OBTW and TLDR are whole words. BTW inside the opener is the line marker, as noted there, so the
// block has to be recognised from its O.
constexpr BlockPair kLOLCODE_MultiLine[] = {{"OBTW", "TLDR"}};
// Documentation comments, which open with a second dash, start with the same two bytes and are
// covered by this pair. The record allows nesting.
constexpr BlockPair kLean_MultiLine[] = {{"/-", "-/"}};
// 3 grammars: Lisp, Racket, Scheme.
constexpr BlockPair kSharedMultiLine_Lisp[] = {{"#|", "|#"}};
// 2 grammars: Lua, Luau.
constexpr BlockPair kSharedMultiLine_Lua[] = {
    {"--[[", "]]"}, {"--[=[", "]=]"}, {"--[==[", "]==]"}, {"--[===[", "]===]"}, {"--[====[", "]====]"},
    {"--[=====[", "]=====]"},
};
// Begins with "%", the line marker, so the two-byte opener must be preferred. MATLAB wants both
// tokens alone on their lines, which this pair does not express.
constexpr BlockPair kMATLAB_MultiLine[] = {{"%{", "%}"}};
// The text between the doc tags is dropped by Mako. Both tokens are complete tags, so neither
// matches another tag whose name merely starts with doc.
constexpr BlockPair kMako_MultiLine[] = {{"<%doc>", "</%doc>"}};
// The comment tag ends at the first closing pair of braces, and it may span several lines, so it
// is a block and not a line marker.
constexpr BlockPair kMustache_MultiLine[] = {{"{{!", "}}"}};
// The two styles are separate pairs, each with its own closer, so a "}" inside a (* *) block does
// not end it.
constexpr BlockPair kPascal_MultiLine[] = {{"{", "}"}, {"(*", "*)"}};
// Perl's embedded documentation. "=cut" is the directive that returns to code, and everything from
// "=pod" up to it is comment.
constexpr BlockPair kPerl_MultiLine[] = {{"=pod", "=cut"}};
// Powershell's record is the only one that sets Escape, to a backtick, because there the backslash
// is an ordinary character, as in Windows paths. The "#" in the opener is also the line marker,
// but "<" comes first in the text.
constexpr BlockPair kPowershell_MultiLine[] = {{"<#", "#>"}};
// 2 grammars: Puppet, Ruby.
constexpr BlockPair kSharedMultiLine_Puppet[] = {{"=begin", "=end"}};
// An embedded comment opens with "#", a backtick and a bracket, and closes with the matching
// bracket, so each bracket kind needs its own pair. These openers start with the line marker "#"
// and must win over it.
constexpr BlockPair kRaku_MultiLine[] = {{"=begin", "=end"}, {"#`(", ")"}, {"#`[", "]"}, {"#`{", "}"}, {"#`｢", "｣"}};
// Razor pages carry HTML comments and Razor's own. The two openers share no first byte, so their
// order does not matter.
constexpr BlockPair kRazor_MultiLine[] = {{"<!--", "-->"}, {"@*", "*@"}};
// Braces hold multi-line text in Rebol. Listed here and not with the quotes, such text is treated
// as a block comment, while kSharedQuotes_ATS covers ordinary strings.
constexpr BlockPair kRebol_MultiLine[] = {{"{", "}"}};
// In Smalltalk double quotes enclose comments and single quotes enclose strings. That is why the
// record uses the single-quote list; the double-quote list would make the same sign open both.
constexpr BlockPair kSmalltalk_MultiLine[] = {{"\"", "\""}};
// Only the tag form with a brace opens a comment, so a "*" elsewhere in the template has no
// effect. Smarty's record has no line marker.
constexpr BlockPair kSmarty_Template_MultiLine[] = {{"{*", "*}"}};
// The double dot makes this an extended block that runs across blank lines until another block
// tag. "p. ", the paragraph tag, serves as that end.
constexpr BlockPair kTextile_MultiLine[] = {{"###.. ", "p. "}};
// 9 grammars: AL, APL, Apex, Bicep, Cairo, JCL, MATLAB, Pascal, Smalltalk.
constexpr Quote kSharedQuotes_AL[] = {{"'", "'", false, false, false}};
// 76 grammars: ATS, ActionScript, AppleScript, Astro, Blueprint, Bru, C, CSS, Ceylon, CodeQL, Cuda, Dart, Dhall, Elm,
// F*, Fortran Modern, GLSL, GN, Game Maker Language, Gleam, HCL, HTML, Handlebars, Haxe, IDL, Just, Kotlin, LESS,
// LOLCODE, MLIR, MQL4, MQL5, Metal, Monkey C, Move, Mustache, Nix, OCaml, Objective C, Objective C++, Odin, OpenQASM,
// Oz, Powershell, Processing, Prolog, Protocol Buffers, Q#, QML, Racket, ReScript, Rebol, Redscript, Ruby HTML, SVG,
// Sass, Scala, Sieve, Slang, Slint, Solidity, Stan, Standard ML (SML), Stylus, Svelte, Swift, SystemVerilog, Tact,
// Typst, Verilog, Visual Basic, Vue, Wren, XML, Xtend, jq.
constexpr Quote kSharedQuotes_ATS[] = {{"\"", "\"", false, false, false}};
// 20 grammars: Assembly, Chapel, CoffeeScript, ColdFusion, Crystal, D, DM, Dockerfile, FORTRAN Legacy, Java,
// LiveScript, Nushell, PHP, Perl, Puppet, Ruby, SAS, Shell, TCL, Thrift.
constexpr Quote kSharedQuotes_Assembly[] = {{"\"", "\"", false, false, false}, {"'", "'", false, false, false}};
// 2 grammars: Boo, GDScript.
constexpr Quote kSharedQuotes_Boo[] = {
    {"\"", "\"", false, false, false}, {"'", "'", false, false, false}, {"\"\"\"", "\"\"\"", false, false, false},
};
// Each entry is an opener, a closer and three flags. The first flag is set on the verbatim form,
// in which a backslash is an ordinary character: @"C:\" is a complete literal. In the plain form
// the same backslash would escape the closing quote.
constexpr Quote kCSharp_Quotes[] = {
    {"@\"", "\"", true, false, false}, {"\"", "\"", false, false, false}, {"'", "'", false, false, false},
};
// The five raw prefixes are the only entries in these lists with the third flag set. A C++ raw
// string may name a delimiter, as in R"ab(x)ab", where the true end is )ab" and the fixed closer
// alone cannot describe it. Ordinary strings use the last entry.
constexpr Quote kCPlusPlus_Quotes[] = {
    {"R\"", ")\"", true, false, true}, {"u8R\"", ")\"", true, false, true}, {"uR\"", ")\"", true, false, true},
    {"UR\"", ")\"", true, false, true}, {"LR\"", ")\"", true, false, true}, {"\"", "\"", false, false, false},
};
// The backtick string is raw, so its first flag is set and a backslash in it escapes nothing; the
// double-quoted string keeps its escapes.
constexpr Quote kC3_Quotes[] = {{"\"", "\"", false, false, false}, {"`", "`", true, false, false}};
// Bracket arguments have the same levels as the comments in kCMake_MultiLine, none to eight equals
// signs, so keep the two lists in step. A comment opener is one of these with "#" in front, and
// the "#" is met first. Brackets take no escapes, hence the first flag.
constexpr Quote kCMake_Quotes[] = {
    {"[[", "]]", true, false, false}, {"[=[", "]=]", true, false, false}, {"[==[", "]==]", true, false, false},
    {"[===[", "]===]", true, false, false}, {"[====[", "]====]", true, false, false},
    {"[=====[", "]=====]", true, false, false}, {"[======[", "]======]", true, false, false},
    {"[=======[", "]=======]", true, false, false}, {"[========[", "]========]", true, false, false},
    {"\"", "\"", false, false, false},
};
// Three quotes read with the one-quote entry would be an empty string followed by a new opener.
// The longer opener therefore has to win at the same position, although it stands later in this
// list.
constexpr Quote kCangjie_Quotes[] = {
    {"'", "'", false, false, false}, {"\"", "\"", false, false, false}, {"\"\"\"", "\"\"\"", false, false, false},
    {"'''", "'''", false, false, false},
};
// Holds the same two entries as the shared Assembly list in the other order. Their first bytes
// differ, so at most one can match at a position and the order has no effect on the result.
constexpr Quote kCypher_Quotes[] = {{"'", "'", false, false, false}, {"\"", "\"", false, false, false}};
// 2 grammars: Cython, TOML.
constexpr Quote kSharedQuotes_Cython[] = {
    {"\"", "\"", false, false, false}, {"'", "'", false, false, false}, {"\"\"\"", "\"\"\"", false, false, false},
    {"'''", "'''", false, false, false},
};
// The triple forms stand before the single ones they start with, so even a scan that takes the
// first fitting entry reads a heredoc correctly.
constexpr Quote kElixir_Quotes[] = {
    {"\"\"\"", "\"\"\"", false, false, false}, {"\"", "\"", false, false, false}, {"'''", "'''", false, false, false},
    {"'", "'", false, false, false},
};
// Both the "@" form and the triple-quoted form take no backslash escapes, so each has the first
// flag set. In F# the triple form exists so that text can hold plain quotes.
constexpr Quote kFSharp_Quotes[] = {
    {"\"", "\"", false, false, false}, {"@\"", "\"", true, false, false}, {"\"\"\"", "\"\"\"", true, false, false},
};
// Multi-line strings come in seven bracket levels, from six equals signs down to none. Two levels
// never fit the same position, since they differ at the byte where the shorter run of signs ends.
// "STRING:" instead runs to a semicolon.
constexpr Quote kFactor_Quotes[] = {
    {"\"", "\"", false, false, false}, {"STRING:", ";", false, false, false},
    {"[======[", "]======]", false, false, false}, {"[=====[", "]=====]", false, false, false},
    {"[====[", "]====]", false, false, false}, {"[===[", "]===]", false, false, false},
    {"[==[", "]==]", false, false, false}, {"[=[", "]=]", false, false, false}, {"[[", "]]", false, false, false},
};
constexpr Quote kFennel_Quotes[] = {{"\"", "\"", false, false, false}, {",", "'", false, false, false}};
// The apostrophe entry covers rune literals. Without it the quote in '"' would open a string and
// hide the code after it. Backtick strings are raw, so only they have the first flag.
constexpr Quote kGo_Quotes[] = {
    {"\"", "\"", false, false, false}, {"`", "`", true, false, false}, {"'", "'", false, false, false},
};
// 2 grammars: Gradle, Groovy.
constexpr Quote kSharedQuotes_Gradle[] = {
    {"\"\"\"", "\"\"\"", false, false, false}, {"'''", "'''", false, false, false}, {"\"", "\"", false, false, false},
    {"'", "'", false, false, false},
};
// The triple form has the second flag set, as Python's does: it can hold documentation. The same
// delimiters are in kGraphQL_MultiLine as well.
constexpr Quote kGraphQL_Quotes[] = {{"\"", "\"", false, false, false}, {"\"\"\"", "\"\"\"", false, true, false}};
// 2 grammars: Hare, V.
constexpr Quote kSharedQuotes_Hare[] = {{"\"", "\"", false, false, false}, {"`", "`", false, false, false}};
// 4 grammars: Idris, Julia, Nim, Pony.
constexpr Quote kSharedQuotes_Idris[] = {
    {"\"", "\"", false, false, false}, {"\"\"\"", "\"\"\"", false, false, false},
};
// Each delimiter is two apostrophes, not one double quote; the two look alike in many fonts. A
// single apostrophe is common in Isabelle names such as x' and must not open a string.
constexpr Quote kIsabelle_Quotes[] = {{"''", "''", false, false, false}};
// The third entry is a buffer literal, a string with "@" in front; it has the same closer as the
// first entry, so both end at the same place.
constexpr Quote kJanet_Quotes[] = {
    {"\"", "\"", false, false, false}, {"``", "``", false, false, false}, {"@\"", "\"", false, false, false},
};
// 2 grammars: JavaScript, TypeScript.
constexpr Quote kSharedQuotes_JavaScript[] = {
    {"\"", "\"", false, false, false}, {"'", "'", false, false, false}, {"`", "`", false, false, false},
};
// The text-block delimiter "|||" contains "||", which is also a complexity token of this grammar.
// Recognising the string first keeps its delimiters out of the count.
constexpr Quote kJsonnet_Quotes[] = {
    {"\"", "\"", false, false, false}, {"'", "'", false, false, false}, {"|||", "|||", false, false, false},
    {"@\"", "\"", false, false, false}, {"@'", "'", false, false, false},
};
// Long brackets take no escapes, so the first flag is set. A block comment in this grammar is "--"
// followed by the same brackets, and its dashes come first in the text.
constexpr Quote kLua_Quotes[] = {
    {"\"", "\"", false, false, false}, {"'", "'", false, false, false}, {"[[", "]]", true, false, false},
};
// The Lua list plus the backtick, which Luau uses for interpolated strings. That one entry is why
// the two grammars share comment and complexity lists but not this one.
constexpr Quote kLuau_Quotes[] = {
    {"\"", "\"", false, false, false}, {"'", "'", false, false, false}, {"`", "`", false, false, false},
    {"[[", "]]", true, false, false},
};
// The triple form begins with the single one, so it has to win where both fit; otherwise a
// multi-line string would be read as an empty string and a new opener.
constexpr Quote kMeson_Quotes[] = {{"'", "'", false, false, false}, {"'''", "'''", false, false, false}};
// Prefixes differ as bytes, so every spelling is listed. The flags follow two rules: the first is
// set when the prefix contains r or R, the second when the delimiter is tripled. So t" has
// neither, rt" only the first, t""" only the second, and rt""" both.
constexpr Quote kMojo_Quotes[] = {
    {"\"", "\"", false, false, false}, {"'", "'", false, false, false}, {"r'", "'", true, false, false},
    {"r\"", "\"", true, false, false}, {"R'", "'", true, false, false}, {"R\"", "\"", true, false, false},
    {"t\"", "\"", false, false, false}, {"rt\"", "\"", true, false, false}, {"tr\"", "\"", true, false, false},
    {"rT\"", "\"", true, false, false}, {"tR\"", "\"", true, false, false}, {"\"\"\"", "\"\"\"", false, true, false},
    {"'''", "'''", false, true, false}, {"r\"\"\"", "\"\"\"", true, true, false}, {"r'''", "'''", true, true, false},
    {"R\"\"\"", "\"\"\"", true, true, false}, {"R'''", "'''", true, true, false},
    {"t\"\"\"", "\"\"\"", false, true, false}, {"rt\"\"\"", "\"\"\"", true, true, false},
    {"tr\"\"\"", "\"\"\"", true, true, false}, {"rT\"\"\"", "\"\"\"", true, true, false},
    {"tR\"\"\"", "\"\"\"", true, true, false},
};
constexpr Quote kPkl_Quotes[] = {
    {"\"", "\"", false, false, false}, {"\"#", "#\"", false, false, false}, {"\"##", "##\"", false, false, false},
    {"\"\"\"", "\"\"\"", true, false, false},
};
// Three string forms: text in parentheses, hexadecimal in angle brackets and base-85 with tildes.
// "<~" starts with "<" but closes differently, so the longer opener must win.
constexpr Quote kPostScript_Quotes[] = {
    {"(", ")", false, false, false}, {"<", ">", false, false, false}, {"<~", "~>", false, false, false},
};
// The first flag marks the r prefix, the second the tripled delimiters, which can be docstrings:
// r" has only the first, f""" only the second, r""" both. A new prefix needs one entry for each
// quote style.
constexpr Quote kPython_Quotes[] = {
    {"\"", "\"", false, false, false}, {"'", "'", false, false, false}, {"r'", "'", true, false, false},
    {"r\"", "\"", true, false, false}, {"\"\"\"", "\"\"\"", false, true, false}, {"'''", "'''", false, true, false},
    {"r\"\"\"", "\"\"\"", true, true, false}, {"r'''", "'''", true, true, false},
    {"f\"\"\"", "\"\"\"", false, true, false}, {"f'''", "'''", false, true, false},
};
// Opener and closer differ in most pairs. The sign “ plays both parts: it closes a string opened
// by „ and opens one that ends with ”. Which part it plays depends on whether a string is already
// open.
constexpr Quote kRaku_Quotes[] = {
    {"\"", "\"", false, false, false}, {"'", "'", false, false, false}, {"„", "“", false, false, false},
    {"«", "»", false, false, false}, {"<<", ">>", false, false, false}, {"“", "”", false, false, false},
    {"’", "‘", false, false, false}, {"｢", "｣", false, false, false},
};
// A raw string closes only with as many "#" as it opened with, so r#"a"b"# ends at the last two
// characters. Each level from none to eight is listed for r and br. "b'" is there but a bare
// apostrophe is not, since lifetimes such as 'a never close.
constexpr Quote kRust_Quotes[] = {
    {"r\"", "\"", true, false, false}, {"r#\"", "\"#", true, false, false}, {"r##\"", "\"##", true, false, false},
    {"r###\"", "\"###", true, false, false}, {"r####\"", "\"####", true, false, false},
    {"r#####\"", "\"#####", true, false, false}, {"r######\"", "\"######", true, false, false},
    {"r#######\"", "\"#######", true, false, false}, {"r########\"", "\"########", true, false, false},
    {"br\"", "\"", true, false, false}, {"br#\"", "\"#", true, false, false}, {"br##\"", "\"##", true, false, false},
    {"br###\"", "\"###", true, false, false}, {"br####\"", "\"####", true, false, false},
    {"br#####\"", "\"#####", true, false, false}, {"br######\"", "\"######", true, false, false},
    {"br#######\"", "\"#######", true, false, false}, {"br########\"", "\"########", true, false, false},
    {"b'", "'", false, false, false}, {"\"", "\"", false, false, false},
};
// Standard SQL treats the backslash as an ordinary character, hence the first flag. A quote is
// escaped by doubling: 'it''s' reads as two adjacent literals that cover the same text. Double
// quotes enclose identifiers and are not listed.
constexpr Quote kSQL_Quotes[] = {{"'", "'", true, false, false}};
// The second flag is set on all four tripled forms, as in kPython_Quotes. The two lists are
// separate arrays, so a change to Python's strings does not reach Snakemake.
constexpr Quote kSnakemake_Quotes[] = {
    {"\"", "\"", false, false, false}, {"'", "'", false, false, false}, {"\"\"\"", "\"\"\"", false, true, false},
    {"'''", "'''", false, true, false}, {"r\"\"\"", "\"\"\"", false, true, false},
    {"r'''", "'''", false, true, false},
};
// Compound quotes open with a backtick and close with an apostrophe, which lets the text between
// them hold plain double quotes. The distinct closer is what makes that possible.
constexpr Quote kStata_Quotes[] = {{"\"", "\"", false, false, false}, {"`\"", "\"'", false, false, false}};
// The first flag is set only on the triple-quoted form. It starts with the single quote of the
// first entry, so it must be preferred where both fit.
constexpr Quote kTypeSpec_Quotes[] = {{"\"", "\"", false, false, false}, {"\"\"\"", "\"\"\"", true, false, false}};
// Here "@" marks a template string, which still has escapes, so its first flag is false; in
// kCSharp_Quotes the same opener is verbatim and has it true. In Vala the triple-quoted form is
// the verbatim one.
constexpr Quote kVala_Quotes[] = {
    {"\"", "\"", false, false, false}, {"@\"", "\"", false, false, false}, {"\"\"\"", "\"\"\"", true, false, false},
};
// The second opener is two backslashes in memory and its closer is a newline: each line of a Zig
// multi-line string is a literal of its own. Its text can therefore hold quotes freely, and the
// next line must open again.
constexpr Quote kZig_Quotes[] = {{"\"", "\"", false, false, false}, {"\\\\", "\n", false, false, false}};
// No opener is a prefix of another, so at most one of the three fits a position and their order
// has no effect.
constexpr Quote khoon_Quotes[] = {
    {"\"", "\"", false, false, false}, {"'", "'", false, false, false}, {"```", "```", false, false, false},
};

}  // namespace

// Columns: LineComment, ComplexityChecks, ComplexityChecksPostfix, ComplexityChecksPostfixExcludes, MultiLine,
// Quotes, NestedMultiLine, LineSplice, Escape, CommentIsWord.
const GrammarEntry kGrammarDatabase[kGrammarCount] = {
    {"ABAP", {kABAP_LineComment, kSharedComplexityChecks_ABAP, {}, {}, {}, {}, false, false, "", false}},
    {"ABNF", {kSharedLineComment_ABNF, kABNF_ComplexityChecks, {}, {}, {}, {}, false, false, "", false}},
    {"AL",
     {kSharedLineComment_AL, kAL_ComplexityChecks, {}, {}, kSharedMultiLine_AL, kSharedQuotes_AL, false, false, "",
      false}},
    {"APL", {kAPL_LineComment, kAPL_ComplexityChecks, {}, {}, {}, kSharedQuotes_AL, false, false, "", false}},
    {"ASP.NET", {{}, kSharedComplexityChecks_ABAP, {}, {}, kASP_NET_MultiLine, {}, false, false, "", false}},
    {"ATS",
     {kSharedLineComment_AL, kATS_ComplexityChecks, {}, {}, kATS_MultiLine, kSharedQuotes_ATS, false, false, "",
      false}},
    {"ActionScript",
     {kSharedLineComment_AL, kSharedComplexityChecks_ABAP, {}, {}, kSharedMultiLine_AL, kSharedQuotes_ATS, false,
      false, "", false}},
    {"Ada", {kSharedLineComment_Ada, kSharedComplexityChecks_ABAP, {}, {}, {}, {}, false, false, "", false}},
    {"Agda",
     {kSharedLineComment_Ada, kSharedComplexityChecks_ABAP, {}, {}, kSharedMultiLine_Agda, {}, true, false, "",
      false}},
    {"Alloy",
     {kAlloy_LineComment, kAlloy_ComplexityChecks, {}, {}, kSharedMultiLine_AL, {}, false, false, "", false}},
    {"Apex",
     {kSharedLineComment_AL, kSharedComplexityChecks_Apex, {}, {}, kSharedMultiLine_AL, kSharedQuotes_AL, false,
      false, "", false}},
    {"AppleScript",
     {kAppleScript_LineComment, kAppleScript_ComplexityChecks, {}, {}, kSharedMultiLine_AppleScript,
      kSharedQuotes_ATS, false, false, "", false}},
    {"AsciiDoc", {{}, {}, {}, {}, {}, {}, false, false, "", false}},
    {"Assembly",
     {kSharedLineComment_ABNF, kSharedComplexityChecks_ABAP, {}, {}, kSharedMultiLine_AL, kSharedQuotes_Assembly,
      false, false, "", false}},
    {"Astro",
     {kSharedLineComment_AL, kAstro_ComplexityChecks, {}, {}, kSharedMultiLine_Astro, kSharedQuotes_ATS, false,
      false, "", false}},
    {"Bicep",
     {kSharedLineComment_AL, kBicep_ComplexityChecks, {}, {}, kSharedMultiLine_AL, kSharedQuotes_AL, false, false,
      "", false}},
    {"Blueprint",
     {kSharedLineComment_AL, {}, {}, {}, kSharedMultiLine_AL, kSharedQuotes_ATS, false, false, "", false}},
    {"Boo",
     {kSharedLineComment_AL, kBoo_ComplexityChecks, {}, {}, kSharedMultiLine_AL, kSharedQuotes_Boo, false, false, "",
      false}},
    {"Brainfuck", {{}, kBrainfuck_ComplexityChecks, {}, {}, {}, {}, false, false, "", false}},
    {"Bru", {{}, {}, {}, {}, {}, kSharedQuotes_ATS, false, false, "", false}},
    {"BuildStream", {kSharedLineComment_BuildStream, {}, {}, {}, {}, {}, false, false, "", false}},
    {"C",
     {kSharedLineComment_AL, kSharedComplexityChecks_C, {}, {}, kSharedMultiLine_AL, kSharedQuotes_ATS, false, true,
      "", false}},
    {"C#",
     {kSharedLineComment_AL, kCSharp_ComplexityChecks, {}, {}, kSharedMultiLine_AL, kCSharp_Quotes, false, false, "",
      false}},
    {"C++",
     {kSharedLineComment_AL, kCPlusPlus_ComplexityChecks, {}, {}, kSharedMultiLine_AL, kCPlusPlus_Quotes, false,
      true, "", false}},
    {"C3", {kSharedLineComment_AL, kC3_ComplexityChecks, {}, {}, kC3_MultiLine, kC3_Quotes, false, false, "", false}},
    {"CMake",
     {kSharedLineComment_BuildStream, kCMake_ComplexityChecks, {}, {}, kCMake_MultiLine, kCMake_Quotes, false, false,
      "", false}},
    {"COBOL", {kSharedLineComment_COBOL, kSharedComplexityChecks_ABAP, {}, {}, {}, {}, false, false, "", false}},
    {"CSS",
     {kSharedLineComment_AL, kSharedComplexityChecks_ABAP, {}, {}, kSharedMultiLine_AL, kSharedQuotes_ATS, false,
      false, "", false}},
    {"CSV", {{}, {}, {}, {}, {}, {}, false, false, "", false}},
    {"Cairo",
     {kSharedLineComment_AL, kCairo_ComplexityChecks, {}, {}, {}, kSharedQuotes_AL, false, false, "", false}},
    {"Cangjie",
     {kSharedLineComment_AL, kCangjie_ComplexityChecks, {}, {}, kSharedMultiLine_AL, kCangjie_Quotes, false, false,
      "", false}},
    {"Cap'n Proto", {kSharedLineComment_BuildStream, {}, {}, {}, {}, {}, false, false, "", false}},
    {"Ceylon",
     {kSharedLineComment_AL, kSharedComplexityChecks_ABAP, {}, {}, kSharedMultiLine_AL, kSharedQuotes_ATS, false,
      false, "", false}},
    {"Chapel",
     {kSharedLineComment_AL, kChapel_ComplexityChecks, {}, {}, kSharedMultiLine_AL, kSharedQuotes_Assembly, false,
      false, "", false}},
    {"Circom",
     {kSharedLineComment_AL, kCircom_ComplexityChecks, {}, {}, kSharedMultiLine_AL, {}, false, false, "", false}},
    {"Clojure", {kSharedLineComment_ABNF, kClojure_ComplexityChecks, {}, {}, {}, {}, false, false, "", false}},
    {"CodeQL",
     {kSharedLineComment_AL, kCodeQL_ComplexityChecks, {}, {}, kSharedMultiLine_AL, kSharedQuotes_ATS, false, false,
      "", false}},
    {"CoffeeScript",
     {kSharedLineComment_BuildStream, kSharedComplexityChecks_ABAP, {}, {}, kCoffeeScript_MultiLine,
      kSharedQuotes_Assembly, false, false, "", false}},
    {"ColdFusion",
     {{}, kSharedComplexityChecks_ABAP, {}, {}, kColdFusion_MultiLine, kSharedQuotes_Assembly, false, false, "",
      false}},
    {"Creole", {{}, {}, {}, {}, {}, {}, false, false, "", false}},
    {"Crystal",
     {kSharedLineComment_BuildStream, kSharedComplexityChecks_ABAP, {}, {}, {}, kSharedQuotes_Assembly, false, false,
      "", false}},
    {"Cuda",
     {kSharedLineComment_AL, kSharedComplexityChecks_C, {}, {}, kSharedMultiLine_AL, kSharedQuotes_ATS, false, true,
      "", false}},
    {"Cypher",
     {kSharedLineComment_AL, kCypher_ComplexityChecks, {}, {}, kSharedMultiLine_AL, kCypher_Quotes, false, false, "",
      false}},
    {"Cython",
     {kSharedLineComment_BuildStream, kSharedComplexityChecks_Cython, {}, {}, {}, kSharedQuotes_Cython, false, false,
      "", false}},
    {"D",
     {kSharedLineComment_AL, kSharedComplexityChecks_ABAP, {}, {}, kD_MultiLine, kSharedQuotes_Assembly, true, false,
      "", false}},
    {"D2", {kSharedLineComment_BuildStream, {}, {}, {}, {}, {}, false, false, "", false}},
    {"DM",
     {kSharedLineComment_AL, kDM_ComplexityChecks, {}, {}, kSharedMultiLine_AL, kSharedQuotes_Assembly, true, false,
      "", false}},
    {"Dart",
     {kSharedLineComment_AL, kSharedComplexityChecks_ABAP, {}, {}, kSharedMultiLine_AL, kSharedQuotes_ATS, true,
      false, "", false}},
    {"Dhall",
     {kSharedLineComment_Ada, {}, {}, {}, kSharedMultiLine_Agda, kSharedQuotes_ATS, false, false, "", false}},
    {"Dockerfile",
     {kSharedLineComment_BuildStream, kSharedComplexityChecks_ABAP, {}, {}, {}, kSharedQuotes_Assembly, false, false,
      "", false}},
    {"Elixir",
     {kSharedLineComment_BuildStream, kElixir_ComplexityChecks, {}, {}, {}, kElixir_Quotes, false, false, "", false}},
    {"Elm",
     {kSharedLineComment_Ada, kElm_ComplexityChecks, {}, {}, kSharedMultiLine_Agda, kSharedQuotes_ATS, true, false,
      "", false}},
    {"Emacs Lisp", {kSharedLineComment_ABNF, kSharedComplexityChecks_ABAP, {}, {}, {}, {}, false, false, "", false}},
    {"Erlang", {kSharedLineComment_Erlang, kSharedComplexityChecks_ABAP, {}, {}, {}, {}, false, false, "", false}},
    {"Extensible Stylesheet Language Transformations", {{}, {}, {}, {}, {}, {}, false, false, "", false}},
    {"F#",
     {kSharedLineComment_AL, kFSharp_ComplexityChecks, {}, {}, kSharedMultiLine_AppleScript, kFSharp_Quotes, true,
      false, "", false}},
    {"F*",
     {{}, kSharedComplexityChecks_ABAP, {}, {}, kSharedMultiLine_AppleScript, kSharedQuotes_ATS, false, false, "",
      false}},
    {"FORTRAN Legacy",
     {kFORTRAN_Legacy_LineComment, kSharedComplexityChecks_ABAP, {}, {}, {}, kSharedQuotes_Assembly, false, false,
      "", false}},
    {"Factor",
     {kSharedLineComment_Factor, kFactor_ComplexityChecks, {}, {}, kFactor_MultiLine, kFactor_Quotes, false, false,
      "", false}},
    {"Fennel",
     {kSharedLineComment_ABNF, kFennel_ComplexityChecks, {}, {}, {}, kFennel_Quotes, false, false, "", false}},
    {"Forth",
     {kForth_LineComment, kSharedComplexityChecks_ABAP, {}, {}, kForth_MultiLine, {}, false, false, "", true}},
    {"Fortran Modern",
     {kSharedLineComment_Factor, kSharedComplexityChecks_ABAP, {}, {}, {}, kSharedQuotes_ATS, false, false, "",
      false}},
    {"Futhark", {kSharedLineComment_Ada, kFuthark_ComplexityChecks, {}, {}, {}, {}, false, false, "", false}},
    {"GDScript",
     {kSharedLineComment_BuildStream, kSharedComplexityChecks_ABAP, {}, {}, {}, kSharedQuotes_Boo, false, false, "",
      false}},
    {"GLSL",
     {kSharedLineComment_AL, kSharedComplexityChecks_ABAP, {}, {}, kSharedMultiLine_AL, kSharedQuotes_ATS, false,
      true, "", false}},
    {"GN",
     {kSharedLineComment_BuildStream, kGN_ComplexityChecks, {}, {}, {}, kSharedQuotes_ATS, false, false, "", false}},
    {"Game Maker Language",
     {kSharedLineComment_Game_Maker_Language, kGame_Maker_Language_ComplexityChecks, {}, {}, kSharedMultiLine_AL,
      kSharedQuotes_ATS, false, false, "", false}},
    {"Gherkin Specification",
     {kSharedLineComment_BuildStream, kGherkin_Specification_ComplexityChecks, {}, {}, {}, {}, false, false, "",
      false}},
    {"Gleam", {kGleam_LineComment, kGleam_ComplexityChecks, {}, {}, {}, kSharedQuotes_ATS, false, false, "", false}},
    {"Go",
     {kSharedLineComment_AL, kGo_ComplexityChecks, {}, {}, kSharedMultiLine_AL, kGo_Quotes, false, false, "", false}},
    {"Go Template", {{}, kGo_Template_ComplexityChecks, {}, {}, kGo_Template_MultiLine, {}, false, false, "", false}},
    {"Gradle",
     {kSharedLineComment_AL, {}, {}, {}, kSharedMultiLine_AL, kSharedQuotes_Gradle, false, false, "", false}},
    {"GraphQL",
     {kSharedLineComment_BuildStream, kGraphQL_ComplexityChecks, {}, {}, kGraphQL_MultiLine, kGraphQL_Quotes, false,
      false, "", false}},
    {"Groovy",
     {kSharedLineComment_AL, kSharedComplexityChecks_ABAP, {}, {}, kSharedMultiLine_AL, kSharedQuotes_Gradle, false,
      false, "", false}},
    {"HAML", {kHAML_LineComment, {}, {}, {}, {}, {}, false, false, "", false}},
    {"HCL",
     {kSharedLineComment_BuildStream, kHCL_ComplexityChecks, {}, {}, kSharedMultiLine_AL, kSharedQuotes_ATS, false,
      false, "", false}},
    {"HTML", {{}, {}, {}, {}, kSharedMultiLine_HTML, kSharedQuotes_ATS, false, false, "", false}},
    {"Handlebars",
     {{}, kSharedComplexityChecks_ABAP, {}, {}, kHandlebars_MultiLine, kSharedQuotes_ATS, false, false, "", false}},
    {"Hare",
     {kSharedLineComment_AL, kHare_ComplexityChecks, {}, {}, {}, kSharedQuotes_Hare, false, false, "", false}},
    {"Haskell",
     {kSharedLineComment_Ada, kHaskell_ComplexityChecks, {}, {}, kSharedMultiLine_Agda, {}, true, false, "", false}},
    {"Haxe",
     {kSharedLineComment_AL, kSharedComplexityChecks_ABAP, {}, {}, kSharedMultiLine_AL, kSharedQuotes_ATS, false,
      false, "", false}},
    {"IDL",
     {kSharedLineComment_AL, kSharedComplexityChecks_ABAP, {}, {}, kSharedMultiLine_AL, kSharedQuotes_ATS, false,
      false, "", false}},
    {"INI", {kINI_LineComment, {}, {}, {}, {}, {}, false, false, "", false}},
    {"Idris",
     {kSharedLineComment_Ada, kSharedComplexityChecks_ABAP, {}, {}, kSharedMultiLine_Agda, kSharedQuotes_Idris, true,
      false, "", false}},
    {"Isabelle",
     {kSharedLineComment_Ada, kSharedComplexityChecks_ABAP, {}, {}, kIsabelle_MultiLine, kIsabelle_Quotes, false,
      false, "", false}},
    {"JCL", {kJCL_LineComment, kJCL_ComplexityChecks, {}, {}, {}, kSharedQuotes_AL, false, false, "", false}},
    {"JSON", {{}, {}, {}, {}, {}, {}, false, false, "", false}},
    {"JSON5", {kSharedLineComment_AL, {}, {}, {}, {}, {}, false, false, "", false}},
    {"Janet",
     {kSharedLineComment_BuildStream, kJanet_ComplexityChecks, {}, {}, {}, kJanet_Quotes, false, false, "", false}},
    {"Java",
     {kSharedLineComment_AL, kSharedComplexityChecks_Apex, {}, {}, kSharedMultiLine_AL, kSharedQuotes_Assembly,
      false, false, "", false}},
    {"JavaScript",
     {kSharedLineComment_AL, kJavaScript_ComplexityChecks, {}, {}, kSharedMultiLine_AL, kSharedQuotes_JavaScript,
      false, false, "", false}},
    {"Jinja", {{}, kJinja_ComplexityChecks, {}, {}, kJinja_MultiLine, {}, false, false, "", false}},
    {"Jsonnet",
     {kSharedLineComment_Jsonnet, kJsonnet_ComplexityChecks, {}, {}, kSharedMultiLine_AL, kJsonnet_Quotes, false,
      false, "", false}},
    {"Julia",
     {kSharedLineComment_BuildStream, kJulia_ComplexityChecks, {}, {}, kJulia_MultiLine, kSharedQuotes_Idris, true,
      false, "", false}},
    {"Just",
     {kSharedLineComment_BuildStream, kSharedComplexityChecks_ABAP, {}, {}, {}, kSharedQuotes_ATS, false, false, "",
      false}},
    {"Kotlin",
     {kSharedLineComment_AL, kKotlin_ComplexityChecks, {}, {}, kSharedMultiLine_AL, kSharedQuotes_ATS, true, false,
      "", false}},
    {"LESS", {kSharedLineComment_AL, {}, {}, {}, kSharedMultiLine_AL, kSharedQuotes_ATS, false, false, "", false}},
    {"LOLCODE",
     {kLOLCODE_LineComment, kLOLCODE_ComplexityChecks, {}, {}, kLOLCODE_MultiLine, kSharedQuotes_ATS, false, false,
      "", false}},
    {"Lean",
     {kSharedLineComment_Ada, kSharedComplexityChecks_ABAP, {}, {}, kLean_MultiLine, {}, true, false, "", false}},
    {"Lisp",
     {kSharedLineComment_ABNF, kSharedComplexityChecks_ABAP, {}, {}, kSharedMultiLine_Lisp, {}, true, false, "",
      false}},
    {"LiveScript",
     {kSharedLineComment_BuildStream, kLiveScript_ComplexityChecks, {}, {}, kSharedMultiLine_AL,
      kSharedQuotes_Assembly, false, false, "", false}},
    {"Lua",
     {kSharedLineComment_Ada, kSharedComplexityChecks_Lua, {}, {}, kSharedMultiLine_Lua, kLua_Quotes, false, false,
      "", false}},
    {"Luau",
     {kSharedLineComment_Ada, kSharedComplexityChecks_Lua, {}, {}, kSharedMultiLine_Lua, kLuau_Quotes, false, false,
      "", false}},
    {"MATLAB",
     {kSharedLineComment_Erlang, kMATLAB_ComplexityChecks, {}, {}, kMATLAB_MultiLine, kSharedQuotes_AL, false, false,
      "", false}},
    {"MDX", {{}, {}, {}, {}, {}, {}, false, false, "", false}},
    {"MLIR", {kSharedLineComment_AL, kMLIR_ComplexityChecks, {}, {}, {}, kSharedQuotes_ATS, false, false, "", false}},
    {"MQL4",
     {kSharedLineComment_AL, kSharedComplexityChecks_ABAP, {}, {}, kSharedMultiLine_AL, kSharedQuotes_ATS, false,
      false, "", false}},
    {"MQL5",
     {kSharedLineComment_AL, kSharedComplexityChecks_ABAP, {}, {}, kSharedMultiLine_AL, kSharedQuotes_ATS, false,
      false, "", false}},
    {"Makefile",
     {kSharedLineComment_BuildStream, kMakefile_ComplexityChecks, {}, {}, {}, {}, false, false, "", false}},
    {"Mako", {kMako_LineComment, kMako_ComplexityChecks, {}, {}, kMako_MultiLine, {}, false, false, "", false}},
    {"Markdown", {{}, {}, {}, {}, {}, {}, false, false, "", false}},
    {"Max", {{}, {}, {}, {}, {}, {}, false, false, "", false}},
    {"Meson",
     {kSharedLineComment_BuildStream, kMeson_ComplexityChecks, {}, {}, {}, kMeson_Quotes, false, false, "", false}},
    {"Metal",
     {kSharedLineComment_AL, kMetal_ComplexityChecks, {}, {}, kSharedMultiLine_AL, kSharedQuotes_ATS, false, true,
      "", false}},
    {"Mojo",
     {kSharedLineComment_BuildStream, kMojo_ComplexityChecks, {}, {}, {}, kMojo_Quotes, false, false, "", false}},
    {"Monkey C",
     {kSharedLineComment_AL, kSharedComplexityChecks_ABAP, {}, {}, kSharedMultiLine_AL, kSharedQuotes_ATS, false,
      false, "", false}},
    {"Move",
     {kSharedLineComment_AL, kMove_ComplexityChecks, {}, {}, kSharedMultiLine_AL, kSharedQuotes_ATS, true, false, "",
      false}},
    {"Mustache",
     {{}, kSharedComplexityChecks_ABAP, {}, {}, kMustache_MultiLine, kSharedQuotes_ATS, false, false, "", false}},
    {"Nim",
     {kSharedLineComment_BuildStream, kSharedComplexityChecks_ABAP, {}, {}, {}, kSharedQuotes_Idris, false, false,
      "", false}},
    {"Nix",
     {kSharedLineComment_BuildStream, kSharedComplexityChecks_ABAP, {}, {}, kSharedMultiLine_AL, kSharedQuotes_ATS,
      false, false, "", false}},
    {"Nushell",
     {kSharedLineComment_BuildStream, kNushell_ComplexityChecks, {}, {}, {}, kSharedQuotes_Assembly, false, false,
      "", false}},
    {"OCaml",
     {{}, kSharedComplexityChecks_ABAP, {}, {}, kSharedMultiLine_AppleScript, kSharedQuotes_ATS, true, false, "",
      false}},
    {"Objective C",
     {kSharedLineComment_AL, kSharedComplexityChecks_ABAP, {}, {}, kSharedMultiLine_AL, kSharedQuotes_ATS, false,
      true, "", false}},
    {"Objective C++",
     {kSharedLineComment_AL, kSharedComplexityChecks_ABAP, {}, {}, kSharedMultiLine_AL, kSharedQuotes_ATS, false,
      true, "", false}},
    {"Odin",
     {kSharedLineComment_AL, kOdin_ComplexityChecks, {}, {}, kSharedMultiLine_AL, kSharedQuotes_ATS, true, false, "",
      false}},
    {"OpenQASM",
     {kSharedLineComment_AL, kOpenQASM_ComplexityChecks, {}, {}, kSharedMultiLine_AL, kSharedQuotes_ATS, false,
      false, "", false}},
    {"Org", {kOrg_LineComment, kSharedComplexityChecks_ABAP, {}, {}, {}, {}, false, false, "", false}},
    {"Oz",
     {kSharedLineComment_Erlang, kSharedComplexityChecks_ABAP, {}, {}, kSharedMultiLine_AL, kSharedQuotes_ATS, false,
      false, "", false}},
    {"PHP",
     {kSharedLineComment_Jsonnet, kSharedComplexityChecks_ABAP, {}, {}, kSharedMultiLine_AL, kSharedQuotes_Assembly,
      false, false, "", false}},
    {"Pascal",
     {kSharedLineComment_AL, kPascal_ComplexityChecks, {}, {}, kPascal_MultiLine, kSharedQuotes_AL, false, false, "",
      false}},
    {"Perl",
     {kSharedLineComment_BuildStream, kPerl_ComplexityChecks, {}, {}, kPerl_MultiLine, kSharedQuotes_Assembly, false,
      false, "", false}},
    {"Pkl",
     {kSharedLineComment_AL, kPkl_ComplexityChecks, {}, {}, kSharedMultiLine_AL, kPkl_Quotes, false, false, "",
      false}},
    {"Plain Text", {{}, {}, {}, {}, {}, {}, false, false, "", false}},
    {"Pony",
     {kSharedLineComment_AL, kPony_ComplexityChecks, {}, {}, kSharedMultiLine_AL, kSharedQuotes_Idris, false, false,
      "", false}},
    {"PostScript",
     {kSharedLineComment_Erlang, kPostScript_ComplexityChecks, {}, {}, {}, kPostScript_Quotes, false, false, "",
      false}},
    {"Powershell",
     {kSharedLineComment_BuildStream, kPowershell_ComplexityChecks, {}, {}, kPowershell_MultiLine, kSharedQuotes_ATS,
      false, false, "`", false}},
    {"Processing",
     {kSharedLineComment_AL, kSharedComplexityChecks_ABAP, {}, {}, kSharedMultiLine_AL, kSharedQuotes_ATS, false,
      false, "", false}},
    {"Prolog",
     {kSharedLineComment_Erlang, kSharedComplexityChecks_ABAP, {}, {}, kSharedMultiLine_AL, kSharedQuotes_ATS, false,
      false, "", false}},
    {"Protocol Buffers",
     {kSharedLineComment_AL, kSharedComplexityChecks_ABAP, {}, {}, kSharedMultiLine_AL, kSharedQuotes_ATS, false,
      false, "", false}},
    {"Puppet",
     {kSharedLineComment_BuildStream, kSharedComplexityChecks_ABAP, {}, {}, kSharedMultiLine_Puppet,
      kSharedQuotes_Assembly, false, false, "", false}},
    {"PureScript",
     {kSharedLineComment_Ada, kSharedComplexityChecks_ABAP, {}, {}, kSharedMultiLine_Agda, {}, true, false, "",
      false}},
    {"Python",
     {kSharedLineComment_BuildStream, kPython_ComplexityChecks, {}, {}, {}, kPython_Quotes, false, false, "", false}},
    {"Q#", {kSharedLineComment_AL, kQSharp_ComplexityChecks, {}, {}, {}, kSharedQuotes_ATS, false, false, "", false}},
    {"QML",
     {kSharedLineComment_AL, kSharedComplexityChecks_ABAP, {}, {}, kSharedMultiLine_AL, kSharedQuotes_ATS, false,
      false, "", false}},
    {"R", {kSharedLineComment_BuildStream, kSharedComplexityChecks_ABAP, {}, {}, {}, {}, false, false, "", false}},
    {"RAML", {kSharedLineComment_BuildStream, {}, {}, {}, {}, {}, false, false, "", false}},
    {"Racket",
     {kSharedLineComment_ABNF, kRacket_ComplexityChecks, {}, {}, kSharedMultiLine_Lisp, kSharedQuotes_ATS, true,
      false, "", false}},
    {"Raku",
     {kSharedLineComment_BuildStream, kRaku_ComplexityChecks, {}, {}, kRaku_MultiLine, kRaku_Quotes, false, false,
      "", false}},
    {"Razor", {{}, kSharedComplexityChecks_ABAP, {}, {}, kRazor_MultiLine, {}, false, false, "", false}},
    {"ReScript",
     {kSharedLineComment_AL, kReScript_ComplexityChecks, {}, {}, kSharedMultiLine_AL, kSharedQuotes_ATS, false,
      false, "", false}},
    {"ReStructuredText", {{}, {}, {}, {}, {}, {}, false, false, "", false}},
    {"Rebol",
     {kSharedLineComment_ABNF, kRebol_ComplexityChecks, {}, {}, kRebol_MultiLine, kSharedQuotes_ATS, false, false,
      "", false}},
    {"Redscript",
     {kSharedLineComment_Game_Maker_Language, kRedscript_ComplexityChecks, {}, {}, kSharedMultiLine_AL,
      kSharedQuotes_ATS, true, false, "", false}},
    {"Rich Text Format", {{}, {}, {}, {}, {}, {}, false, false, "", false}},
    {"Ruby",
     {kSharedLineComment_BuildStream, kSharedComplexityChecks_ABAP, {}, {}, kSharedMultiLine_Puppet,
      kSharedQuotes_Assembly, false, false, "", false}},
    {"Ruby HTML",
     {{}, kSharedComplexityChecks_ABAP, {}, {}, kSharedMultiLine_HTML, kSharedQuotes_ATS, false, false, "", false}},
    {"Rust",
     {kSharedLineComment_AL, kRust_ComplexityChecks, kRust_ComplexityChecksPostfix,
      kRust_ComplexityChecksPostfixExcludes, kSharedMultiLine_AL, kRust_Quotes, true, false, "", false}},
    {"SAS",
     {kSharedLineComment_COBOL, kSAS_ComplexityChecks, {}, {}, kSharedMultiLine_AL, kSharedQuotes_Assembly, false,
      false, "", false}},
    {"SQL",
     {kSharedLineComment_Ada, kSharedComplexityChecks_ABAP, {}, {}, kSharedMultiLine_AL, kSQL_Quotes, false, false,
      "", false}},
    {"SRecode Template",
     {kSRecode_Template_LineComment, kSharedComplexityChecks_ABAP, {}, {}, {}, {}, false, false, "", false}},
    {"SVG",
     {{}, kSharedComplexityChecks_ABAP, {}, {}, kSharedMultiLine_HTML, kSharedQuotes_ATS, false, false, "", false}},
    {"Sass",
     {kSharedLineComment_AL, kSharedComplexityChecks_ABAP, {}, {}, kSharedMultiLine_AL, kSharedQuotes_ATS, false,
      false, "", false}},
    {"Scala",
     {kSharedLineComment_AL, kScala_ComplexityChecks, {}, {}, kSharedMultiLine_AL, kSharedQuotes_ATS, true, false,
      "", false}},
    {"Scheme",
     {kSharedLineComment_ABNF, kSharedComplexityChecks_ABAP, {}, {}, kSharedMultiLine_Lisp, {}, true, false, "",
      false}},
    {"Shell",
     {kSharedLineComment_BuildStream, kSharedComplexityChecks_ABAP, {}, {}, {}, kSharedQuotes_Assembly, false, false,
      "", false}},
    {"Sieve",
     {kSharedLineComment_BuildStream, kSieve_ComplexityChecks, {}, {}, kSharedMultiLine_AL, kSharedQuotes_ATS, false,
      false, "", false}},
    {"Slang",
     {kSharedLineComment_AL, kSharedComplexityChecks_ABAP, {}, {}, kSharedMultiLine_AL, kSharedQuotes_ATS, false,
      false, "", false}},
    {"Slint",
     {kSharedLineComment_AL, kSlint_ComplexityChecks, {}, {}, kSharedMultiLine_AL, kSharedQuotes_ATS, false, false,
      "", false}},
    {"Smalltalk",
     {{}, kSmalltalk_ComplexityChecks, {}, {}, kSmalltalk_MultiLine, kSharedQuotes_AL, false, false, "", false}},
    {"Smarty Template",
     {{}, kSmarty_Template_ComplexityChecks, {}, {}, kSmarty_Template_MultiLine, {}, false, false, "", false}},
    {"Snakemake",
     {kSharedLineComment_BuildStream, kSnakemake_ComplexityChecks, {}, {}, {}, kSnakemake_Quotes, false, false, "",
      false}},
    {"Solidity",
     {kSharedLineComment_AL, kSolidity_ComplexityChecks, {}, {}, kSharedMultiLine_AL, kSharedQuotes_ATS, false,
      false, "", false}},
    {"Stan",
     {kSharedLineComment_Jsonnet, {}, {}, {}, kSharedMultiLine_AL, kSharedQuotes_ATS, false, false, "", false}},
    {"Standard ML (SML)",
     {{}, kSharedComplexityChecks_ABAP, {}, {}, kSharedMultiLine_AppleScript, kSharedQuotes_ATS, false, false, "",
      false}},
    {"Stata",
     {kStata_LineComment, kStata_ComplexityChecks, {}, {}, kSharedMultiLine_AL, kStata_Quotes, false, false, "",
      false}},
    {"Stylus",
     {kSharedLineComment_AL, kStylus_ComplexityChecks, {}, {}, kSharedMultiLine_AL, kSharedQuotes_ATS, false, false,
      "", false}},
    {"Svelte",
     {kSharedLineComment_AL, kSharedComplexityChecks_ABAP, {}, {}, kSharedMultiLine_Astro, kSharedQuotes_ATS, false,
      false, "", false}},
    {"Swift",
     {kSharedLineComment_AL, kSwift_ComplexityChecks, {}, {}, kSharedMultiLine_AL, kSharedQuotes_ATS, true, false,
      "", false}},
    {"SystemVerilog",
     {kSharedLineComment_AL, kSystemVerilog_ComplexityChecks, {}, {}, kSharedMultiLine_AL, kSharedQuotes_ATS, false,
      false, "", false}},
    {"TCL",
     {kSharedLineComment_BuildStream, kSharedComplexityChecks_ABAP, {}, {}, {}, kSharedQuotes_Assembly, false, false,
      "", false}},
    {"TOML",
     {kSharedLineComment_BuildStream, kSharedComplexityChecks_ABAP, {}, {}, {}, kSharedQuotes_Cython, false, false,
      "", false}},
    {"Tact",
     {kSharedLineComment_Game_Maker_Language, kTact_ComplexityChecks, {}, {}, kSharedMultiLine_AL, kSharedQuotes_ATS,
      false, false, "", false}},
    {"TeX", {kSharedLineComment_Erlang, kSharedComplexityChecks_ABAP, {}, {}, {}, {}, false, false, "", false}},
    {"Teal", {kSharedLineComment_AL, kTeal_ComplexityChecks, {}, {}, {}, {}, false, false, "", false}},
    {"Textile", {kTextile_LineComment, {}, {}, {}, kTextile_MultiLine, {}, false, false, "", false}},
    {"Thrift",
     {kThrift_LineComment, {}, {}, {}, kSharedMultiLine_AL, kSharedQuotes_Assembly, false, false, "", false}},
    {"TypeScript",
     {kSharedLineComment_AL, kTypeScript_ComplexityChecks, kTypeScript_ComplexityChecksPostfix, {},
      kSharedMultiLine_AL, kSharedQuotes_JavaScript, false, false, "", false}},
    {"TypeSpec", {kSharedLineComment_AL, {}, {}, {}, kSharedMultiLine_AL, kTypeSpec_Quotes, false, false, "", false}},
    {"Typst", {kSharedLineComment_AL, {}, {}, {}, kSharedMultiLine_AL, kSharedQuotes_ATS, true, false, "", false}},
    {"V",
     {kSharedLineComment_AL, kSharedComplexityChecks_ABAP, {}, {}, {}, kSharedQuotes_Hare, false, false, "", false}},
    {"VHDL", {kSharedLineComment_Ada, kSharedComplexityChecks_ABAP, {}, {}, {}, {}, false, false, "", false}},
    {"Vala",
     {kSharedLineComment_AL, kVala_ComplexityChecks, {}, {}, kSharedMultiLine_AL, kVala_Quotes, false, false, "",
      false}},
    {"Verilog",
     {kSharedLineComment_AL, kSharedComplexityChecks_ABAP, {}, {}, kSharedMultiLine_AL, kSharedQuotes_ATS, false,
      false, "", false}},
    {"Visual Basic",
     {kVisual_Basic_LineComment, kVisual_Basic_ComplexityChecks, {}, {}, {}, kSharedQuotes_ATS, false, false, "",
      false}},
    {"Vue",
     {kSharedLineComment_AL, kSharedComplexityChecks_ABAP, {}, {}, kSharedMultiLine_Astro, kSharedQuotes_ATS, false,
      false, "", false}},
    {"Wren",
     {kSharedLineComment_AL, kSharedComplexityChecks_ABAP, {}, {}, kSharedMultiLine_AL, kSharedQuotes_ATS, true,
      false, "", false}},
    {"XML", {{}, {}, {}, {}, kSharedMultiLine_HTML, kSharedQuotes_ATS, false, false, "", false}},
    {"Xtend",
     {kSharedLineComment_AL, kSharedComplexityChecks_ABAP, {}, {}, kSharedMultiLine_AL, kSharedQuotes_ATS, false,
      false, "", false}},
    {"YAML", {kSharedLineComment_BuildStream, {}, {}, {}, {}, {}, false, false, "", false}},
    {"Zig", {kSharedLineComment_AL, kZig_ComplexityChecks, {}, {}, {}, kZig_Quotes, false, false, "", false}},
    {"hoon", {khoon_LineComment, khoon_ComplexityChecks, {}, {}, {}, khoon_Quotes, false, false, "", false}},
    {"jq",
     {kSharedLineComment_BuildStream, kjq_ComplexityChecks, {}, {}, {}, kSharedQuotes_ATS, false, false, "", false}},
    {"sed",
     {kSharedLineComment_BuildStream, kSharedComplexityChecks_Cython, {}, {}, {}, {}, false, false, "", false}},
};

}  // namespace tovrik::codemetrics::ucxprocessor::internal
