// clang-format off
// File-name table: exact base file names to their languages.
// Written out from the language data once and reviewed as code; the counts and invariants are checked by
// ident_tables_test.cpp. Keep entries in the order stated below: lookups do not depend on it, the tests do.
#include "vexalang/data/ident_data.h"

namespace tovrik::vexalang::data::internal {
namespace {

// Languages of every row, row after row, each row in ascending byte order of the names.
constexpr std::string_view kNames[423] = {
    "Just",  // .JUSTFILE
    "Just",  // .Justfile
    "R",  // .Rapp.history
    "R",  // .Rhistory
    "R",  // .Rprofile
    "XCompose",  // .XCompose
    "Emacs Lisp",  // .abbrev_defs
    "Option List",  // .ackrc
    "Ignore List",  // .agignore
    "JSON",  // .all-contributorsrc
    "JSON",  // .arcconfig
    "Ignore List",  // .atomignore
    "JSON",  // .auto-changelog
    "Ignore List",  // .babelignore
    "JSON with Comments",  // .babelrc
    "Shell",  // .bash_aliases
    "Shell",  // .bash_functions
    "Shell",  // .bash_history
    "Shell",  // .bash_logout
    "Shell",  // .bash_profile
    "Shell",  // .bashrc
    "Browserslist",  // .browserslistrc
    "INI",  // .buckconfig
    "Ignore List",  // .bzrignore
    "JSON",  // .c8rc
    "Ignore List",  // .ckignore
    "YAML",  // .clang-format
    "YAML",  // .clang-tidy
    "YAML",  // .clangd
    "XML",  // .classpath
    "Ignore List",  // .coffeelintignore
    "INI",  // .coveragerc
    "XML",  // .cproject
    "Shell",  // .cshrc
    "cURL Config",  // .curlrc
    "Ignore List",  // .cvsignore
    "JSON with Comments",  // .devcontainer.json
    "dircolors",  // .dir_colors
    "dircolors",  // .dircolors
    "Ignore List",  // .dockerignore
    "Ignore List",  // .easignore
    "EditorConfig",  // .editorconfig
    "Ignore List",  // .eleventyignore
    "Emacs Lisp",  // .emacs
    "Emacs Lisp",  // .emacs.desktop
    "Dotenv",  // .env
    "Dotenv",  // .env.ci
    "Dotenv",  // .env.dev
    "Dotenv",  // .env.development
    "Dotenv",  // .env.development.local
    "Dotenv",  // .env.example
    "Dotenv",  // .env.local
    "Dotenv",  // .env.prod
    "Dotenv",  // .env.production
    "Dotenv",  // .env.sample
    "Dotenv",  // .env.staging
    "Dotenv",  // .env.template
    "Dotenv",  // .env.test
    "Dotenv",  // .env.testing
    "Shell",  // .envrc
    "Ignore List",  // .eslint-ignore
    "Ignore List",  // .eslintignore
    "JSON with Comments", "YAML",  // .eslintrc
    "JSON with Comments",  // .eslintrc.json
    "Vim script",  // .exrc
    "Factor",  // .factor-boot-rc
    "Factor",  // .factor-rc
    "INI",  // .flake8
    "Shell",  // .flaskenv
    "Python",  // .gclient
    "YAML",  // .gemrc
    "Git Revision List",  // .git-blame-ignore-revs
    "Git Attributes",  // .gitattributes
    "Git Config",  // .gitconfig
    "Ignore List",  // .gitignore
    "Git Commit",  // .gitmessage
    "Git Config",  // .gitmodules
    "INI",  // .gitreview
    "GN",  // .gn
    "Emacs Lisp",  // .gnus
    "Vim script",  // .gvimrc
    "ApacheConf",  // .htaccess
    "JSON",  // .htmlhintrc
    "Ignore List",  // .ignore
    "JSON",  // .imgbotconfig
    "Readline Config",  // .inputrc
    "Ruby",  // .irbrc
    "JSON with Comments",  // .jscsrc
    "JSON with Comments",  // .jshintrc
    "JSON with Comments",  // .jslintrc
    "Just",  // .justfile
    "Shell",  // .kshrc
    "Perl",  // .latexmkrc
    "Shell",  // .login
    "Lua",  // .luacheckrc
    "Ignore List",  // .markdownlintignore
    "nanorc",  // .nanorc
    "Ignore List",  // .nodemonignore
    "Ignore List",  // .npmignore
    "NPM Config",  // .npmrc
    "Vim script",  // .nvimrc
    "JSON",  // .nycrc
    "JSON with Comments",  // .oxlintrc.json
    "PHP",  // .php
    "PHP",  // .php_cs
    "PHP",  // .php_cs.dist
    "Ignore List",  // .prettierignore
    "Shell",  // .profile
    "XML",  // .project
    "Ruby",  // .pryrc
    "INI",  // .pylintrc
    "JSON", "YAML",  // .releaserc
    "Ignore List",  // .rgignore
    "Option List",  // .rspec
    "HOCON",  // .scalafix.conf
    "HOCON",  // .scalafmt.conf
    "JSON",  // .secrets.baseline
    "ShellCheck Config",  // .shellcheckrc
    "Ruby",  // .simplecov
    "Emacs Lisp",  // .spacemacs
    "Ignore List",  // .stylelintignore
    "JSON with Comments",  // .swcrc
    "JSON",  // .tern-config
    "JSON",  // .tern-project
    "Git Config",  // .tgitconfig
    "TextMate Properties",  // .tm_properties
    "Shell",  // .tmux.conf
    "Ignore List",  // .vercelignore
    "Vim script",  // .vimrc
    "Emacs Lisp",  // .viper
    "Ignore List",  // .vscodeignore
    "JSON",  // .watchmanconfig
    "Wget Config",  // .wgetrc
    "Shell",  // .xinitrc
    "Shell",  // .xsession
    "Option List",  // .yardopts
    "Shell",  // .zlogin
    "Shell",  // .zlogout
    "Shell",  // .zprofile
    "Shell",  // .zshenv
    "Shell",  // .zshrc
    "Shell",  // 9fs
    "Alpine Abuild",  // APKBUILD
    "Soong",  // Android.bp
    "XML",  // App.config
    "Ruby",  // Appraisals
    "Makefile",  // BSDmakefile
    "Starlark",  // BUCK
    "Starlark",  // BUILD
    "Starlark",  // BUILD.bazel
    "Ruby",  // Berksfile
    "Ruby",  // Brewfile
    "Ruby",  // Buildfile
    "Text",  // CITATION
    "YAML",  // CITATION.cff
    "Text",  // CITATIONS
    "CMake",  // CMakeLists.txt
    "CODEOWNERS",  // CODEOWNERS
    "Git Commit",  // COMMIT_EDITMSG
    "Text",  // COPYING
    "Text",  // COPYING.regex
    "Text",  // COPYRIGHT.regex
    "Caddyfile",  // Caddyfile
    "CoffeeScript",  // Cakefile
    "Ruby",  // Capfile
    "TOML",  // Cargo.lock
    "TOML",  // Cargo.toml.orig
    "Emacs Lisp",  // Cask
    "Dockerfile",  // Containerfile
    "Python",  // DEPS
    "dircolors",  // DIR_COLORS
    "Ruby",  // Dangerfile
    "Ruby",  // Deliverfile
    "Dockerfile",  // Dockerfile
    "Earthly",  // Earthfile
    "Emacs Lisp",  // Eask
    "Erlang",  // Emakefile
    "Text",  // FONTLOG
    "Fancy",  // Fakefile
    "Ruby",  // Fastfile
    "Makefile",  // GNUmakefile
    "Ruby",  // Gemfile
    "Gemfile.lock",  // Gemfile.lock
    "TOML",  // Gopkg.lock
    "Ruby",  // Guardfile
    "Hosts File", "INI",  // HOSTS
    "Text",  // INSTALL
    "Text",  // INSTALL.mysql
    "Just",  // JUSTFILE
    "JavaScript",  // Jakefile
    "Ruby",  // Jarfile
    "Groovy",  // Jenkinsfile
    "Just",  // Justfile
    "Makefile",  // Kbuild
    "Text",  // LICENSE
    "Text",  // LICENSE.mysql
    "Lex",  // Lexer.x
    "JAR Manifest",  // MANIFEST.MF
    "Checksums",  // MD5SUMS
    "Starlark",  // MODULE.bazel
    "JSON",  // MODULE.bazel.lock
    "Makefile",  // Makefile
    "Perl",  // Makefile.PL
    "Makefile",  // Makefile.am
    "Makefile",  // Makefile.boot
    "Makefile",  // Makefile.frag
    "Makefile",  // Makefile.in
    "Makefile",  // Makefile.inc
    "Makefile",  // Makefile.pc
    "Makefile",  // Makefile.wat
    "Ruby",  // Mavenfile
    "Puppet",  // Modulefile
    "Text",  // NEWS
    "Jupyter Notebook",  // Notebook
    "XML",  // NuGet.config
    "Nu",  // Nukefile
    "Shell",  // PKGBUILD
    "JSON",  // Package.resolved
    "PHP",  // Phakefile
    "TOML",  // Pipfile
    "JSON",  // Pipfile.lock
    "Ruby",  // Podfile
    "Procfile",  // Procfile
    "Emacs Lisp",  // Project.ede
    "Ruby",  // Puppetfile
    "Text",  // README.me
    "Text",  // README.mysql
    "Text",  // README.nss
    "Text",  // README.pc
    "Isabelle ROOT",  // ROOT
    "Ruby",  // Rakefile
    "Perl",  // Rexfile
    "Python",  // SConscript
    "Python",  // SConstruct
    "Checksums",  // SHA1SUMS
    "Checksums",  // SHA256SUMS
    "Checksums",  // SHA256SUMS.txt
    "Checksums",  // SHA512SUMS
    "XML",  // Settings.StyleCop
    "Singularity",  // Singularity
    "LiveScript",  // Slakefile
    "Snakemake",  // Snakefile
    "Ruby",  // Snapfile
    "Ruby",  // Steepfile
    "Ruby",  // Thorfile
    "Starlark",  // Tiltfile
    "Ruby",  // Vagrantfile
    "Starlark",  // WORKSPACE
    "Starlark",  // WORKSPACE.bazel
    "Starlark",  // WORKSPACE.bzlmod
    "XML",  // Web.Debug.config
    "XML",  // Web.Release.config
    "XML",  // Web.config
    "XCompose",  // XCompose
    "cURL Config",  // _curlrc
    "dircolors",  // _dir_colors
    "dircolors",  // _dircolors
    "Emacs Lisp",  // _emacs
    "Go Template",  // _helpers.tpl
    "Redirect Rules",  // _redirects
    "Vim script",  // _vimrc
    "Emacs Lisp",  // abbrev_defs
    "Perl",  // ack
    "Option List",  // ackrc
    "Ant Build System",  // ant.xml
    "ApacheConf",  // apache2.conf
    "JSON with Comments",  // api-extractor.json
    "Shell",  // bash_aliases
    "Shell",  // bash_logout
    "Shell",  // bash_profile
    "Shell",  // bashrc
    "BIRD2",  // bird.conf
    "Browserslist",  // browserslist
    "Ant Build System",  // build.xml
    "Ruby",  // buildfile
    "INI",  // buildozer.spec
    "JSON",  // bun.lock
    "Cabal Config",  // cabal.config
    "Cabal Config",  // cabal.project
    "Checksums",  // checksums.txt
    "Checksums",  // cksums
    "Text",  // click.me
    "JSON",  // composer.lock
    "Git Config",  // config.worktree
    "M4Sugar",  // configure.ac
    "Markdown",  // contents.lr
    "Perl",  // cpanfile
    "crontab",  // crontab
    "Shell",  // cshrc
    "Text",  // delete.me
    "JSON",  // deno.lock
    "Module Management System",  // descrip.mmk
    "Module Management System",  // descrip.mms
    "Pip Requirements",  // dev-requirements.txt
    "JSON with Comments",  // devcontainer.json
    "dircolors",  // dir_colors
    "Dune",  // dune-project
    "X Font Directory Index",  // encodings.dir
    "Roff",  // eqnrc
    "R",  // expr-dist
    "SELinux Policy",  // file_contexts
    "Cloud Firestore Security Rules",  // firestore.rules
    "JSON",  // flake.lock
    "X Font Directory Index",  // fonts.alias
    "X Font Directory Index",  // fonts.dir
    "X Font Directory Index",  // fonts.scale
    "KiCad Layout",  // fp-lib-table
    "SELinux Policy",  // genfs_contexts
    "Ignore List",  // gitignore-global
    "Ignore List",  // gitignore_global
    "YAML",  // glide.lock
    "Go Module",  // go.mod
    "Go Checksums",  // go.sum
    "Go Workspace",  // go.work
    "Go Checksums",  // go.work.sum
    "Shell",  // gradlew
    "Batchfile",  // gradlew.bat
    "GtkRC",  // gtkrc
    "GtkRC",  // gtkrc-2.0
    "Vim script",  // gvimrc
    "HAProxy",  // haproxy.cfg
    "Hosts File", "INI",  // hosts
    "Hosts File",  // hosts.txt
    "ApacheConf",  // httpd.conf
    "SELinux Policy",  // initial_sids
    "Readline Config",  // inputrc
    "Qt Script",  // installscript.qs
    "JSON with Comments",  // jsconfig.json
    "Just",  // justfile
    "KakouneScript",  // kakrc
    "KCL",  // kcl.mod
    "KCL",  // kcl.mod.lock
    "Text",  // keep.me
    "Shell",  // kshrc
    "JSON with Comments",  // language-configuration.json
    "Record Jar",  // language-subtag-registry.txt
    "Perl",  // latexmkrc
    "Linker Script",  // ld.script
    "Lex",  // lexer.x
    "Shell",  // login
    "Quake",  // m3makefile
    "Quake",  // m3overrides
    "Makefile",  // makefile
    "Makefile",  // makefile.sco
    "Shell",  // man
    "JSON",  // mcmod.info
    "Checksums",  // md5sum.txt
    "Meson",  // meson.build
    "Meson",  // meson_options.txt
    "TOML",  // mise.local.lock
    "TOML",  // mise.lock
    "Elixir",  // mix.lock
    "Makefile",  // mkfile
    "Roff",  // mmn
    "Roff",  // mmt
    "Option List",  // mocha.opts
    "Shell",  // mvnw
    "Batchfile",  // mvnw.cmd
    "nanorc",  // nanorc
    "Nextflow",  // nextflow.config
    "Nginx",  // nginx.conf
    "Nim",  // nim.cfg
    "Vim script",  // nvimrc
    "Tcl",  // owh
    "Text",  // package.mask
    "Text",  // package.use.mask
    "Text",  // package.use.stable.mask
    "XML",  // packages.config
    "TOML",  // pdm.lock
    "YAML",  // pixi.lock
    "TOML",  // poetry.lock
    "Maven POM",  // pom.xml
    "SELinux Policy",  // port_contexts
    "Shell",  // profile
    "Godot Resource",  // project.godot
    "INI",  // pylintrc
    "Text",  // read.me
    "Text",  // readme.1st
    "Erlang",  // rebar.config
    "Erlang",  // rebar.config.lock
    "Erlang",  // rebar.lock
    "Pip Requirements",  // requirements-dev.txt
    "Pip Requirements",  // requirements.lock.txt
    "Pip Requirements",  // requirements.txt
    "Clojure",  // riemann.config
    "Robots Exclusion Rules",  // robots.txt
    "SELinux Policy",  // security_classes
    "SSH Config",  // ssh-config
    "SSH Config",  // ssh_config
    "SSH Config",  // sshconfig
    "SSH Config",  // sshconfig.snip
    "SSH Config",  // sshd-config
    "SSH Config",  // sshd_config
    "Tcl",  // starfield
    "Cylc",  // suite.rc
    "Text",  // test.me
    "Shell",  // tmux.conf
    "Qt Script",  // toolchain_installscript.qs
    "Tor Config",  // torrc
    "Roff",  // troffrc
    "Roff",  // troffrc-end
    "JSON with Comments",  // tsconfig.json
    "JSON with Comments",  // tslint.json
    "Text",  // use.mask
    "Text",  // use.stable.mask
    "TOML",  // uv.lock
    "Vim script",  // vimrc
    "INI",  // vlcrc
    "Python",  // wscript
    "XCompose",  // xcompose
    "Shell",  // xinitrc
    "Xmake",  // xmake.lua
    "Shell",  // xsession
    "YAML",  // yarn.lock
    "Shell",  // zlogin
    "Shell",  // zlogout
    "Shell",  // zprofile
    "Shell",  // zshenv
    "Shell",  // zshrc
};

// Keys in ascending byte order; each row is kNames[first, first + count).
constexpr KeyedRow kRows[419] = {
    {".JUSTFILE", 0, 1},
    {".Justfile", 1, 1},
    {".Rapp.history", 2, 1},
    {".Rhistory", 3, 1},
    {".Rprofile", 4, 1},
    {".XCompose", 5, 1},
    {".abbrev_defs", 6, 1},
    {".ackrc", 7, 1},
    {".agignore", 8, 1},
    {".all-contributorsrc", 9, 1},
    {".arcconfig", 10, 1},
    {".atomignore", 11, 1},
    {".auto-changelog", 12, 1},
    {".babelignore", 13, 1},
    {".babelrc", 14, 1},
    {".bash_aliases", 15, 1},
    {".bash_functions", 16, 1},
    {".bash_history", 17, 1},
    {".bash_logout", 18, 1},
    {".bash_profile", 19, 1},
    {".bashrc", 20, 1},
    {".browserslistrc", 21, 1},
    {".buckconfig", 22, 1},
    {".bzrignore", 23, 1},
    {".c8rc", 24, 1},
    {".ckignore", 25, 1},
    {".clang-format", 26, 1},
    {".clang-tidy", 27, 1},
    {".clangd", 28, 1},
    {".classpath", 29, 1},
    {".coffeelintignore", 30, 1},
    {".coveragerc", 31, 1},
    {".cproject", 32, 1},
    {".cshrc", 33, 1},
    {".curlrc", 34, 1},
    {".cvsignore", 35, 1},
    {".devcontainer.json", 36, 1},
    {".dir_colors", 37, 1},
    {".dircolors", 38, 1},
    {".dockerignore", 39, 1},
    {".easignore", 40, 1},
    {".editorconfig", 41, 1},
    {".eleventyignore", 42, 1},
    {".emacs", 43, 1},
    {".emacs.desktop", 44, 1},
    {".env", 45, 1},
    {".env.ci", 46, 1},
    {".env.dev", 47, 1},
    {".env.development", 48, 1},
    {".env.development.local", 49, 1},
    {".env.example", 50, 1},
    {".env.local", 51, 1},
    {".env.prod", 52, 1},
    {".env.production", 53, 1},
    {".env.sample", 54, 1},
    {".env.staging", 55, 1},
    {".env.template", 56, 1},
    {".env.test", 57, 1},
    {".env.testing", 58, 1},
    {".envrc", 59, 1},
    {".eslint-ignore", 60, 1},
    {".eslintignore", 61, 1},
    {".eslintrc", 62, 2},
    {".eslintrc.json", 64, 1},
    {".exrc", 65, 1},
    {".factor-boot-rc", 66, 1},
    {".factor-rc", 67, 1},
    {".flake8", 68, 1},
    {".flaskenv", 69, 1},
    {".gclient", 70, 1},
    {".gemrc", 71, 1},
    {".git-blame-ignore-revs", 72, 1},
    {".gitattributes", 73, 1},
    {".gitconfig", 74, 1},
    {".gitignore", 75, 1},
    {".gitmessage", 76, 1},
    {".gitmodules", 77, 1},
    {".gitreview", 78, 1},
    {".gn", 79, 1},
    {".gnus", 80, 1},
    {".gvimrc", 81, 1},
    {".htaccess", 82, 1},
    {".htmlhintrc", 83, 1},
    {".ignore", 84, 1},
    {".imgbotconfig", 85, 1},
    {".inputrc", 86, 1},
    {".irbrc", 87, 1},
    {".jscsrc", 88, 1},
    {".jshintrc", 89, 1},
    {".jslintrc", 90, 1},
    {".justfile", 91, 1},
    {".kshrc", 92, 1},
    {".latexmkrc", 93, 1},
    {".login", 94, 1},
    {".luacheckrc", 95, 1},
    {".markdownlintignore", 96, 1},
    {".nanorc", 97, 1},
    {".nodemonignore", 98, 1},
    {".npmignore", 99, 1},
    {".npmrc", 100, 1},
    {".nvimrc", 101, 1},
    {".nycrc", 102, 1},
    {".oxlintrc.json", 103, 1},
    {".php", 104, 1},
    {".php_cs", 105, 1},
    {".php_cs.dist", 106, 1},
    {".prettierignore", 107, 1},
    {".profile", 108, 1},
    {".project", 109, 1},
    {".pryrc", 110, 1},
    {".pylintrc", 111, 1},
    {".releaserc", 112, 2},
    {".rgignore", 114, 1},
    {".rspec", 115, 1},
    {".scalafix.conf", 116, 1},
    {".scalafmt.conf", 117, 1},
    {".secrets.baseline", 118, 1},
    {".shellcheckrc", 119, 1},
    {".simplecov", 120, 1},
    {".spacemacs", 121, 1},
    {".stylelintignore", 122, 1},
    {".swcrc", 123, 1},
    {".tern-config", 124, 1},
    {".tern-project", 125, 1},
    {".tgitconfig", 126, 1},
    {".tm_properties", 127, 1},
    {".tmux.conf", 128, 1},
    {".vercelignore", 129, 1},
    {".vimrc", 130, 1},
    {".viper", 131, 1},
    {".vscodeignore", 132, 1},
    {".watchmanconfig", 133, 1},
    {".wgetrc", 134, 1},
    {".xinitrc", 135, 1},
    {".xsession", 136, 1},
    {".yardopts", 137, 1},
    {".zlogin", 138, 1},
    {".zlogout", 139, 1},
    {".zprofile", 140, 1},
    {".zshenv", 141, 1},
    {".zshrc", 142, 1},
    {"9fs", 143, 1},
    {"APKBUILD", 144, 1},
    {"Android.bp", 145, 1},
    {"App.config", 146, 1},
    {"Appraisals", 147, 1},
    {"BSDmakefile", 148, 1},
    {"BUCK", 149, 1},
    {"BUILD", 150, 1},
    {"BUILD.bazel", 151, 1},
    {"Berksfile", 152, 1},
    {"Brewfile", 153, 1},
    {"Buildfile", 154, 1},
    {"CITATION", 155, 1},
    {"CITATION.cff", 156, 1},
    {"CITATIONS", 157, 1},
    {"CMakeLists.txt", 158, 1},
    {"CODEOWNERS", 159, 1},
    {"COMMIT_EDITMSG", 160, 1},
    {"COPYING", 161, 1},
    {"COPYING.regex", 162, 1},
    {"COPYRIGHT.regex", 163, 1},
    {"Caddyfile", 164, 1},
    {"Cakefile", 165, 1},
    {"Capfile", 166, 1},
    {"Cargo.lock", 167, 1},
    {"Cargo.toml.orig", 168, 1},
    {"Cask", 169, 1},
    {"Containerfile", 170, 1},
    {"DEPS", 171, 1},
    {"DIR_COLORS", 172, 1},
    {"Dangerfile", 173, 1},
    {"Deliverfile", 174, 1},
    {"Dockerfile", 175, 1},
    {"Earthfile", 176, 1},
    {"Eask", 177, 1},
    {"Emakefile", 178, 1},
    {"FONTLOG", 179, 1},
    {"Fakefile", 180, 1},
    {"Fastfile", 181, 1},
    {"GNUmakefile", 182, 1},
    {"Gemfile", 183, 1},
    {"Gemfile.lock", 184, 1},
    {"Gopkg.lock", 185, 1},
    {"Guardfile", 186, 1},
    {"HOSTS", 187, 2},
    {"INSTALL", 189, 1},
    {"INSTALL.mysql", 190, 1},
    {"JUSTFILE", 191, 1},
    {"Jakefile", 192, 1},
    {"Jarfile", 193, 1},
    {"Jenkinsfile", 194, 1},
    {"Justfile", 195, 1},
    {"Kbuild", 196, 1},
    {"LICENSE", 197, 1},
    {"LICENSE.mysql", 198, 1},
    {"Lexer.x", 199, 1},
    {"MANIFEST.MF", 200, 1},
    {"MD5SUMS", 201, 1},
    {"MODULE.bazel", 202, 1},
    {"MODULE.bazel.lock", 203, 1},
    {"Makefile", 204, 1},
    {"Makefile.PL", 205, 1},
    {"Makefile.am", 206, 1},
    {"Makefile.boot", 207, 1},
    {"Makefile.frag", 208, 1},
    {"Makefile.in", 209, 1},
    {"Makefile.inc", 210, 1},
    {"Makefile.pc", 211, 1},
    {"Makefile.wat", 212, 1},
    {"Mavenfile", 213, 1},
    {"Modulefile", 214, 1},
    {"NEWS", 215, 1},
    {"Notebook", 216, 1},
    {"NuGet.config", 217, 1},
    {"Nukefile", 218, 1},
    {"PKGBUILD", 219, 1},
    {"Package.resolved", 220, 1},
    {"Phakefile", 221, 1},
    {"Pipfile", 222, 1},
    {"Pipfile.lock", 223, 1},
    {"Podfile", 224, 1},
    {"Procfile", 225, 1},
    {"Project.ede", 226, 1},
    {"Puppetfile", 227, 1},
    {"README.me", 228, 1},
    {"README.mysql", 229, 1},
    {"README.nss", 230, 1},
    {"README.pc", 231, 1},
    {"ROOT", 232, 1},
    {"Rakefile", 233, 1},
    {"Rexfile", 234, 1},
    {"SConscript", 235, 1},
    {"SConstruct", 236, 1},
    {"SHA1SUMS", 237, 1},
    {"SHA256SUMS", 238, 1},
    {"SHA256SUMS.txt", 239, 1},
    {"SHA512SUMS", 240, 1},
    {"Settings.StyleCop", 241, 1},
    {"Singularity", 242, 1},
    {"Slakefile", 243, 1},
    {"Snakefile", 244, 1},
    {"Snapfile", 245, 1},
    {"Steepfile", 246, 1},
    {"Thorfile", 247, 1},
    {"Tiltfile", 248, 1},
    {"Vagrantfile", 249, 1},
    {"WORKSPACE", 250, 1},
    {"WORKSPACE.bazel", 251, 1},
    {"WORKSPACE.bzlmod", 252, 1},
    {"Web.Debug.config", 253, 1},
    {"Web.Release.config", 254, 1},
    {"Web.config", 255, 1},
    {"XCompose", 256, 1},
    {"_curlrc", 257, 1},
    {"_dir_colors", 258, 1},
    {"_dircolors", 259, 1},
    {"_emacs", 260, 1},
    {"_helpers.tpl", 261, 1},
    {"_redirects", 262, 1},
    {"_vimrc", 263, 1},
    {"abbrev_defs", 264, 1},
    {"ack", 265, 1},
    {"ackrc", 266, 1},
    {"ant.xml", 267, 1},
    {"apache2.conf", 268, 1},
    {"api-extractor.json", 269, 1},
    {"bash_aliases", 270, 1},
    {"bash_logout", 271, 1},
    {"bash_profile", 272, 1},
    {"bashrc", 273, 1},
    {"bird.conf", 274, 1},
    {"browserslist", 275, 1},
    {"build.xml", 276, 1},
    {"buildfile", 277, 1},
    {"buildozer.spec", 278, 1},
    {"bun.lock", 279, 1},
    {"cabal.config", 280, 1},
    {"cabal.project", 281, 1},
    {"checksums.txt", 282, 1},
    {"cksums", 283, 1},
    {"click.me", 284, 1},
    {"composer.lock", 285, 1},
    {"config.worktree", 286, 1},
    {"configure.ac", 287, 1},
    {"contents.lr", 288, 1},
    {"cpanfile", 289, 1},
    {"crontab", 290, 1},
    {"cshrc", 291, 1},
    {"delete.me", 292, 1},
    {"deno.lock", 293, 1},
    {"descrip.mmk", 294, 1},
    {"descrip.mms", 295, 1},
    {"dev-requirements.txt", 296, 1},
    {"devcontainer.json", 297, 1},
    {"dir_colors", 298, 1},
    {"dune-project", 299, 1},
    {"encodings.dir", 300, 1},
    {"eqnrc", 301, 1},
    {"expr-dist", 302, 1},
    {"file_contexts", 303, 1},
    {"firestore.rules", 304, 1},
    {"flake.lock", 305, 1},
    {"fonts.alias", 306, 1},
    {"fonts.dir", 307, 1},
    {"fonts.scale", 308, 1},
    {"fp-lib-table", 309, 1},
    {"genfs_contexts", 310, 1},
    {"gitignore-global", 311, 1},
    {"gitignore_global", 312, 1},
    {"glide.lock", 313, 1},
    {"go.mod", 314, 1},
    {"go.sum", 315, 1},
    {"go.work", 316, 1},
    {"go.work.sum", 317, 1},
    {"gradlew", 318, 1},
    {"gradlew.bat", 319, 1},
    {"gtkrc", 320, 1},
    {"gtkrc-2.0", 321, 1},
    {"gvimrc", 322, 1},
    {"haproxy.cfg", 323, 1},
    {"hosts", 324, 2},
    {"hosts.txt", 326, 1},
    {"httpd.conf", 327, 1},
    {"initial_sids", 328, 1},
    {"inputrc", 329, 1},
    {"installscript.qs", 330, 1},
    {"jsconfig.json", 331, 1},
    {"justfile", 332, 1},
    {"kakrc", 333, 1},
    {"kcl.mod", 334, 1},
    {"kcl.mod.lock", 335, 1},
    {"keep.me", 336, 1},
    {"kshrc", 337, 1},
    {"language-configuration.json", 338, 1},
    {"language-subtag-registry.txt", 339, 1},
    {"latexmkrc", 340, 1},
    {"ld.script", 341, 1},
    {"lexer.x", 342, 1},
    {"login", 343, 1},
    {"m3makefile", 344, 1},
    {"m3overrides", 345, 1},
    {"makefile", 346, 1},
    {"makefile.sco", 347, 1},
    {"man", 348, 1},
    {"mcmod.info", 349, 1},
    {"md5sum.txt", 350, 1},
    {"meson.build", 351, 1},
    {"meson_options.txt", 352, 1},
    {"mise.local.lock", 353, 1},
    {"mise.lock", 354, 1},
    {"mix.lock", 355, 1},
    {"mkfile", 356, 1},
    {"mmn", 357, 1},
    {"mmt", 358, 1},
    {"mocha.opts", 359, 1},
    {"mvnw", 360, 1},
    {"mvnw.cmd", 361, 1},
    {"nanorc", 362, 1},
    {"nextflow.config", 363, 1},
    {"nginx.conf", 364, 1},
    {"nim.cfg", 365, 1},
    {"nvimrc", 366, 1},
    {"owh", 367, 1},
    {"package.mask", 368, 1},
    {"package.use.mask", 369, 1},
    {"package.use.stable.mask", 370, 1},
    {"packages.config", 371, 1},
    {"pdm.lock", 372, 1},
    {"pixi.lock", 373, 1},
    {"poetry.lock", 374, 1},
    {"pom.xml", 375, 1},
    {"port_contexts", 376, 1},
    {"profile", 377, 1},
    {"project.godot", 378, 1},
    {"pylintrc", 379, 1},
    {"read.me", 380, 1},
    {"readme.1st", 381, 1},
    {"rebar.config", 382, 1},
    {"rebar.config.lock", 383, 1},
    {"rebar.lock", 384, 1},
    {"requirements-dev.txt", 385, 1},
    {"requirements.lock.txt", 386, 1},
    {"requirements.txt", 387, 1},
    {"riemann.config", 388, 1},
    {"robots.txt", 389, 1},
    {"security_classes", 390, 1},
    {"ssh-config", 391, 1},
    {"ssh_config", 392, 1},
    {"sshconfig", 393, 1},
    {"sshconfig.snip", 394, 1},
    {"sshd-config", 395, 1},
    {"sshd_config", 396, 1},
    {"starfield", 397, 1},
    {"suite.rc", 398, 1},
    {"test.me", 399, 1},
    {"tmux.conf", 400, 1},
    {"toolchain_installscript.qs", 401, 1},
    {"torrc", 402, 1},
    {"troffrc", 403, 1},
    {"troffrc-end", 404, 1},
    {"tsconfig.json", 405, 1},
    {"tslint.json", 406, 1},
    {"use.mask", 407, 1},
    {"use.stable.mask", 408, 1},
    {"uv.lock", 409, 1},
    {"vimrc", 410, 1},
    {"vlcrc", 411, 1},
    {"wscript", 412, 1},
    {"xcompose", 413, 1},
    {"xinitrc", 414, 1},
    {"xmake.lua", 415, 1},
    {"xsession", 416, 1},
    {"yarn.lock", 417, 1},
    {"zlogin", 418, 1},
    {"zlogout", 419, 1},
    {"zprofile", 420, 1},
    {"zshenv", 421, 1},
    {"zshrc", 422, 1},
};

}  // namespace

std::span<const KeyedRow> FilenameRows() { return kRows; }
std::span<const std::string_view> FilenameRowNames() { return kNames; }

}  // namespace tovrik::vexalang::data::internal
