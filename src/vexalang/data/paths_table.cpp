// clang-format off
// Path rules: the vendor patterns in their fixed order and their union, the documentation patterns, and the
// generated-file path predicates. Written out from the language data once and reviewed as code;
// paths_test.cpp checks the counts and rebuilds the union from the list.
#include "vexalang/data/paths_table.h"

namespace tovrik::vexalang::data::internal {
namespace {

// Each text is searched for in the path, so only its own anchors tie it down: "^deps/" matches
// "deps/x" but not "a/deps/x", "(^|/)cache/" matches "a/cache/b" but not "mycache/b", and
// "\.imageset/" may follow other bytes. Without a final "$" a rule also takes longer names, as
// "(^|/)aclocal\.m4" takes "aclocal.m4.bak". In "(^|/)[Ee]xtern(als?)?/" the nested options give
// extern, external and externals. The raw strings hand their backslashes to the engine unchanged.
// Too many entries for the stated size do not compile, but too few do, leaving empty views at the
// end.
constexpr std::string_view kVendor[168] = {
    R"((^|/)cache/)",
    R"(^[Dd]ependencies/)",
    R"((^|/)dist/)",
    R"(^deps/)",
    R"((^|/)configure$)",
    R"((^|/)config\.guess$)",
    R"((^|/)config\.sub$)",
    R"((^|/)aclocal\.m4)",
    R"((^|/)libtool\.m4)",
    R"((^|/)ltoptions\.m4)",
    R"((^|/)ltsugar\.m4)",
    R"((^|/)ltversion\.m4)",
    R"((^|/)lt~obsolete\.m4)",
    R"((^|/)dotnet-install\.(ps1|sh)$)",
    R"((^|/)cpplint\.py)",
    R"((^|/)node_modules/)",
    R"((^|/)\.yarn/releases/)",
    R"((^|/)\.yarn/plugins/)",
    R"((^|/)\.yarn/sdks/)",
    R"((^|/)\.yarn/versions/)",
    R"((^|/)\.yarn/unplugged/)",
    R"((^|/)_esy$)",
    R"((^|/)bower_components/)",
    R"(^rebar$)",
    R"((^|/)erlang\.mk)",
    R"((^|/)Godeps/_workspace/)",
    R"((^|/)testdata/)",
    R"((^|/)\.indent\.pro)",
    R"((\.|-)min\.(js|css)$)",
    R"(([^\s]*)import\.(css|less|scss|styl)$)",
    R"((^|/)bootstrap([^/.]*)(\..*)?\.(js|css|less|scss|styl)$)",
    R"((^|/)custom\.bootstrap([^\s]*)(js|css|less|scss|styl)$)",
    R"((^|/)font-?awesome\.(css|less|scss|styl)$)",
    R"((^|/)font-?awesome/.*\.(css|less|scss|styl)$)",
    R"((^|/)foundation\.(css|less|scss|styl)$)",
    R"((^|/)normalize\.(css|less|scss|styl)$)",
    R"((^|/)skeleton\.(css|less|scss|styl)$)",
    R"((^|/)[Bb]ourbon/.*\.(css|less|scss|styl)$)",
    R"((^|/)animate\.(css|less|scss|styl)$)",
    R"((^|/)materialize\.(css|less|scss|styl|js)$)",
    R"((^|/)select2/.*\.(css|scss|js)$)",
    R"((^|/)bulma\.(css|sass|scss)$)",
    R"((3rd|[Tt]hird)[-_]?[Pp]arty/)",
    R"((^|/)vendors?/)",
    R"((^|/)[Ee]xtern(als?)?/)",
    R"((^|/)[Vv]+endor/)",
    R"(^debian/)",
    R"((^|/)run\.n$)",
    R"((^|/)bootstrap-datepicker/)",
    R"((^|/)jquery([^.]*)\.js$)",
    R"((^|/)jquery\-\d\.\d+(\.\d+)?\.js$)",
    R"((^|/)jquery\-ui(\-\d\.\d+(\.\d+)?)?(\.\w+)?\.(js|css)$)",
    R"((^|/)jquery\.(ui|effects)\.([^.]*)\.(js|css)$)",
    R"((^|/)jquery\.fn\.gantt\.js)",
    R"((^|/)jquery\.fancybox\.(js|css))",
    R"((^|/)fuelux\.js)",
    R"((^|/)jquery\.fileupload(-\w+)?\.js$)",
    R"((^|/)jquery\.dataTables\.js)",
    R"((^|/)bootbox\.js)",
    R"((^|/)pdf\.worker\.js)",
    R"((^|/)slick\.\w+.js$)",
    R"((^|/)Leaflet\.Coordinates-\d+\.\d+\.\d+\.src\.js$)",
    R"((^|/)leaflet\.draw-src\.js)",
    R"((^|/)leaflet\.draw\.css)",
    R"((^|/)Control\.FullScreen\.css)",
    R"((^|/)Control\.FullScreen\.js)",
    R"((^|/)leaflet\.spin\.js)",
    R"((^|/)wicket-leaflet\.js)",
    R"((^|/)\.sublime-project)",
    R"((^|/)\.sublime-workspace)",
    R"((^|/)\.vscode/)",
    R"((^|/)prototype(.*)\.js$)",
    R"((^|/)effects\.js$)",
    R"((^|/)controls\.js$)",
    R"((^|/)dragdrop\.js$)",
    R"((.*?)\.d\.ts$)",
    R"((^|/)mootools([^.]*)\d+\.\d+.\d+([^.]*)\.js$)",
    R"((^|/)dojo\.js$)",
    R"((^|/)MochiKit\.js$)",
    R"((^|/)yahoo-([^.]*)\.js$)",
    R"((^|/)yui([^.]*)\.js$)",
    R"((^|/)ckeditor\.js$)",
    R"((^|/)tiny_mce([^.]*)\.js$)",
    R"((^|/)tiny_mce/(langs|plugins|themes|utils))",
    R"((^|/)ace-builds/)",
    R"((^|/)fontello(.*?)\.css$)",
    R"((^|/)MathJax/)",
    R"((^|/)Chart\.js$)",
    R"((^|/)[Cc]ode[Mm]irror/(\d+\.\d+/)?(lib|mode|theme|addon|keymap|demo))",
    R"((^|/)shBrush([^.]*)\.js$)",
    R"((^|/)shCore\.js$)",
    R"((^|/)shLegacy\.js$)",
    R"((^|/)angular([^.]*)\.js$)",
    R"((^|\/)d3(\.v\d+)?([^.]*)\.js$)",
    R"((^|/)react(-[^.]*)?\.js$)",
    R"((^|/)flow-typed/.*\.js$)",
    R"((^|/)modernizr\-\d\.\d+(\.\d+)?\.js$)",
    R"((^|/)modernizr\.custom\.\d+\.js$)",
    R"((^|/)knockout-(\d+\.){3}(debug\.)?js$)",
    R"((^|/)docs?/_?(build|themes?|templates?|static)/)",
    R"((^|/)admin_media/)",
    R"((^|/)env/)",
    R"((^|/)fabfile\.py$)",
    R"((^|/)waf$)",
    R"((^|/)\.osx$)",
    R"(\.xctemplate/)",
    R"(\.imageset/)",
    R"((^|/)Carthage/)",
    R"((^|/)Sparkle/)",
    R"((^|/)Crashlytics\.framework/)",
    R"((^|/)Fabric\.framework/)",
    R"((^|/)BuddyBuildSDK\.framework/)",
    R"((^|/)Realm\.framework)",
    R"((^|/)RealmSwift\.framework)",
    R"((^|/)\.gitattributes$)",
    R"((^|/)\.gitignore$)",
    R"((^|/)\.gitmodules$)",
    R"((^|/)gradlew$)",
    R"((^|/)gradlew\.bat$)",
    R"((^|/)gradle/wrapper/)",
    R"((^|/)mvnw$)",
    R"((^|/)mvnw\.cmd$)",
    R"((^|/)\.mvn/wrapper/)",
    R"(-vsdoc\.js$)",
    R"(\.intellisense\.js$)",
    R"((^|/)jquery([^.]*)\.validate(\.unobtrusive)?\.js$)",
    R"((^|/)jquery([^.]*)\.unobtrusive\-ajax\.js$)",
    R"((^|/)[Mm]icrosoft([Mm]vc)?([Aa]jax|[Vv]alidation)(\.debug)?\.js$)",
    R"((^|/)[Pp]ackages\/.+\.\d+\/)",
    R"((^|/)extjs/.*?\.js$)",
    R"((^|/)extjs/.*?\.xml$)",
    R"((^|/)extjs/.*?\.txt$)",
    R"((^|/)extjs/.*?\.html$)",
    R"((^|/)extjs/.*?\.properties$)",
    R"((^|/)extjs/\.sencha/)",
    R"((^|/)extjs/docs/)",
    R"((^|/)extjs/builds/)",
    R"((^|/)extjs/cmd/)",
    R"((^|/)extjs/examples/)",
    R"((^|/)extjs/locale/)",
    R"((^|/)extjs/packages/)",
    R"((^|/)extjs/plugins/)",
    R"((^|/)extjs/resources/)",
    R"((^|/)extjs/src/)",
    R"((^|/)extjs/welcome/)",
    R"((^|/)html5shiv\.js$)",
    R"((^|/)[Tt]ests?/fixtures/)",
    R"((^|/)[Ss]pecs?/fixtures/)",
    R"((^|/)cordova([^.]*)\.js$)",
    R"((^|/)cordova\-\d\.\d(\.\d)?\.js$)",
    R"((^|/)foundation(\..*)?\.js$)",
    R"((^|/)Vagrantfile$)",
    R"((^|/)\.[Dd][Ss]_[Ss]tore$)",
    R"((^|/)inst/extdata/)",
    R"((^|/)octicons\.css)",
    R"((^|/)sprockets-octicons\.scss)",
    R"((^|/)activator$)",
    R"((^|/)activator\.bat$)",
    R"((^|/)proguard\.pro$)",
    R"((^|/)proguard-rules\.pro$)",
    R"((^|/)puphpet/)",
    R"((^|/)\.google_apis/)",
    R"((^|/)Jenkinsfile$)",
    R"((^|/)\.gitpod\.Dockerfile$)",
    R"((^|/)\.github/)",
    R"((^|/)\.obsidian/)",
    R"((^|/)\.teamcity/)",
    R"((^|/)xvba_modules/)",
};

// The vendor patterns regrouped into one: those anchored with "^" (leading "^" removed), those beginning
// "(^|/)" (prefix removed), and the rest kept whole; each group sorted by bytes, every text wrapped in
// "(?:" ")", joined with "|", and the groups joined as "(?:^(?:A))|(?:(?:^|/)(?:B))|C".
constexpr std::string_view kVendorUnion =
    R"((?:^(?:)"
    R"((?:[Dd]ependencies/)|)"
    R"((?:debian/)|)"
    R"((?:deps/)|)"
    R"((?:rebar$)))|)"
    R"((?:(?:^|/)(?:)"
    R"((?:BuddyBuildSDK\.framework/)|)"
    R"((?:Carthage/)|)"
    R"((?:Chart\.js$)|)"
    R"((?:Control\.FullScreen\.css)|)"
    R"((?:Control\.FullScreen\.js)|)"
    R"((?:Crashlytics\.framework/)|)"
    R"((?:Fabric\.framework/)|)"
    R"((?:Godeps/_workspace/)|)"
    R"((?:Jenkinsfile$)|)"
    R"((?:Leaflet\.Coordinates-\d+\.\d+\.\d+\.src\.js$)|)"
    R"((?:MathJax/)|)"
    R"((?:MochiKit\.js$)|)"
    R"((?:RealmSwift\.framework)|)"
    R"((?:Realm\.framework)|)"
    R"((?:Sparkle/)|)"
    R"((?:Vagrantfile$)|)"
    R"((?:[Bb]ourbon/.*\.(css|less|scss|styl)$)|)"
    R"((?:[Cc]ode[Mm]irror/(\d+\.\d+/)?(lib|mode|theme|addon|keymap|demo))|)"
    R"((?:[Ee]xtern(als?)?/)|)"
    R"((?:[Mm]icrosoft([Mm]vc)?([Aa]jax|[Vv]alidation)(\.debug)?\.js$)|)"
    R"((?:[Pp]ackages\/.+\.\d+\/)|)"
    R"((?:[Ss]pecs?/fixtures/)|)"
    R"((?:[Tt]ests?/fixtures/)|)"
    R"((?:[Vv]+endor/)|)"
    R"((?:\.[Dd][Ss]_[Ss]tore$)|)"
    R"((?:\.gitattributes$)|)"
    R"((?:\.github/)|)"
    R"((?:\.gitignore$)|)"
    R"((?:\.gitmodules$)|)"
    R"((?:\.gitpod\.Dockerfile$)|)"
    R"((?:\.google_apis/)|)"
    R"((?:\.indent\.pro)|)"
    R"((?:\.mvn/wrapper/)|)"
    R"((?:\.obsidian/)|)"
    R"((?:\.osx$)|)"
    R"((?:\.sublime-project)|)"
    R"((?:\.sublime-workspace)|)"
    R"((?:\.teamcity/)|)"
    R"((?:\.vscode/)|)"
    R"((?:\.yarn/plugins/)|)"
    R"((?:\.yarn/releases/)|)"
    R"((?:\.yarn/sdks/)|)"
    R"((?:\.yarn/unplugged/)|)"
    R"((?:\.yarn/versions/)|)"
    R"((?:_esy$)|)"
    R"((?:ace-builds/)|)"
    R"((?:aclocal\.m4)|)"
    R"((?:activator$)|)"
    R"((?:activator\.bat$)|)"
    R"((?:admin_media/)|)"
    R"((?:angular([^.]*)\.js$)|)"
    R"((?:animate\.(css|less|scss|styl)$)|)"
    R"((?:bootbox\.js)|)"
    R"((?:bootstrap([^/.]*)(\..*)?\.(js|css|less|scss|styl)$)|)"
    R"((?:bootstrap-datepicker/)|)"
    R"((?:bower_components/)|)"
    R"((?:bulma\.(css|sass|scss)$)|)"
    R"((?:cache/)|)"
    R"((?:ckeditor\.js$)|)"
    R"((?:config\.guess$)|)"
    R"((?:config\.sub$)|)"
    R"((?:configure$)|)"
    R"((?:controls\.js$)|)"
    R"((?:cordova([^.]*)\.js$)|)"
    R"((?:cordova\-\d\.\d(\.\d)?\.js$)|)"
    R"((?:cpplint\.py)|)"
    R"((?:custom\.bootstrap([^\s]*)(js|css|less|scss|styl)$)|)"
    R"((?:dist/)|)"
    R"((?:docs?/_?(build|themes?|templates?|static)/)|)"
    R"((?:dojo\.js$)|)"
    R"((?:dotnet-install\.(ps1|sh)$)|)"
    R"((?:dragdrop\.js$)|)"
    R"((?:effects\.js$)|)"
    R"((?:env/)|)"
    R"((?:erlang\.mk)|)"
    R"((?:extjs/.*?\.html$)|)"
    R"((?:extjs/.*?\.js$)|)"
    R"((?:extjs/.*?\.properties$)|)"
    R"((?:extjs/.*?\.txt$)|)"
    R"((?:extjs/.*?\.xml$)|)"
    R"((?:extjs/\.sencha/)|)"
    R"((?:extjs/builds/)|)"
    R"((?:extjs/cmd/)|)"
    R"((?:extjs/docs/)|)"
    R"((?:extjs/examples/)|)"
    R"((?:extjs/locale/)|)"
    R"((?:extjs/packages/)|)"
    R"((?:extjs/plugins/)|)"
    R"((?:extjs/resources/)|)"
    R"((?:extjs/src/)|)"
    R"((?:extjs/welcome/)|)"
    R"((?:fabfile\.py$)|)"
    R"((?:flow-typed/.*\.js$)|)"
    R"((?:font-?awesome/.*\.(css|less|scss|styl)$)|)"
    R"((?:font-?awesome\.(css|less|scss|styl)$)|)"
    R"((?:fontello(.*?)\.css$)|)"
    R"((?:foundation(\..*)?\.js$)|)"
    R"((?:foundation\.(css|less|scss|styl)$)|)"
    R"((?:fuelux\.js)|)"
    R"((?:gradle/wrapper/)|)"
    R"((?:gradlew$)|)"
    R"((?:gradlew\.bat$)|)"
    R"((?:html5shiv\.js$)|)"
    R"((?:inst/extdata/)|)"
    R"((?:jquery([^.]*)\.js$)|)"
    R"((?:jquery([^.]*)\.unobtrusive\-ajax\.js$)|)"
    R"((?:jquery([^.]*)\.validate(\.unobtrusive)?\.js$)|)"
    R"((?:jquery\-\d\.\d+(\.\d+)?\.js$)|)"
    R"((?:jquery\-ui(\-\d\.\d+(\.\d+)?)?(\.\w+)?\.(js|css)$)|)"
    R"((?:jquery\.(ui|effects)\.([^.]*)\.(js|css)$)|)"
    R"((?:jquery\.dataTables\.js)|)"
    R"((?:jquery\.fancybox\.(js|css))|)"
    R"((?:jquery\.fileupload(-\w+)?\.js$)|)"
    R"((?:jquery\.fn\.gantt\.js)|)"
    R"((?:knockout-(\d+\.){3}(debug\.)?js$)|)"
    R"((?:leaflet\.draw-src\.js)|)"
    R"((?:leaflet\.draw\.css)|)"
    R"((?:leaflet\.spin\.js)|)"
    R"((?:libtool\.m4)|)"
    R"((?:ltoptions\.m4)|)"
    R"((?:ltsugar\.m4)|)"
    R"((?:ltversion\.m4)|)"
    R"((?:lt~obsolete\.m4)|)"
    R"((?:materialize\.(css|less|scss|styl|js)$)|)"
    R"((?:modernizr\-\d\.\d+(\.\d+)?\.js$)|)"
    R"((?:modernizr\.custom\.\d+\.js$)|)"
    R"((?:mootools([^.]*)\d+\.\d+.\d+([^.]*)\.js$)|)"
    R"((?:mvnw$)|)"
    R"((?:mvnw\.cmd$)|)"
    R"((?:node_modules/)|)"
    R"((?:normalize\.(css|less|scss|styl)$)|)"
    R"((?:octicons\.css)|)"
    R"((?:pdf\.worker\.js)|)"
    R"((?:proguard-rules\.pro$)|)"
    R"((?:proguard\.pro$)|)"
    R"((?:prototype(.*)\.js$)|)"
    R"((?:puphpet/)|)"
    R"((?:react(-[^.]*)?\.js$)|)"
    R"((?:run\.n$)|)"
    R"((?:select2/.*\.(css|scss|js)$)|)"
    R"((?:shBrush([^.]*)\.js$)|)"
    R"((?:shCore\.js$)|)"
    R"((?:shLegacy\.js$)|)"
    R"((?:skeleton\.(css|less|scss|styl)$)|)"
    R"((?:slick\.\w+.js$)|)"
    R"((?:sprockets-octicons\.scss)|)"
    R"((?:testdata/)|)"
    R"((?:tiny_mce([^.]*)\.js$)|)"
    R"((?:tiny_mce/(langs|plugins|themes|utils))|)"
    R"((?:vendors?/)|)"
    R"((?:waf$)|)"
    R"((?:wicket-leaflet\.js)|)"
    R"((?:xvba_modules/)|)"
    R"((?:yahoo-([^.]*)\.js$)|)"
    R"((?:yui([^.]*)\.js$)))|)"
    R"((?:(.*?)\.d\.ts$)|)"
    R"((?:(3rd|[Tt]hird)[-_]?[Pp]arty/)|)"
    R"((?:([^\s]*)import\.(css|less|scss|styl)$)|)"
    R"((?:(\.|-)min\.(js|css)$)|)"
    R"((?:(^|\/)d3(\.v\d+)?([^.]*)\.js$)|)"
    R"((?:-vsdoc\.js$)|)"
    R"((?:\.imageset/)|)"
    R"((?:\.intellisense\.js$)|)"
    R"((?:\.xctemplate/))";

// The directory rules have two reaches: "^[Dd]ocs?/" takes "docs/x.md" only at the path's start,
// while "(^|/)[Jj]avadoc/" takes "a/javadoc/x" too. The name rules other than CITATION end in
// "(\.|$)", so README and README.md match but "README/" and "LICENSE-MIT" do not. CITATION has two
// branches before its "$": ".cff" directly, or an optional S and then an optional ".bib" or ".md",
// so CITATIONS.bib matches and CITATIONS.cff does not. All 18 open with an anchor and then a
// literal byte or class; LeadFilter::Make gives no filter to a list with even one rule outside
// that form.
constexpr std::string_view kDocumentation[18] = {
    R"(^[Dd]ocs?/)",
    R"((^|/)[Dd]ocumentation/)",
    R"((^|/)[Gg]roovydoc/)",
    R"((^|/)[Jj]avadoc/)",
    R"(^[Mm]an/)",
    R"(^[Ee]xamples/)",
    R"(^[Dd]emos?/)",
    R"((^|/)inst/doc/)",
    R"((^|/)CITATION(\.cff|(S)?(\.(bib|md))?)$)",
    R"((^|/)CHANGE(S|LOG)?(\.|$))",
    R"((^|/)CONTRIBUTING(\.|$))",
    R"((^|/)COPYING(\.|$))",
    R"((^|/)INSTALL(\.|$))",
    R"((^|/)LICEN[CS]E(\.|$))",
    R"((^|/)[Ll]icen[cs]e(\.|$))",
    R"((^|/)README(\.|$))",
    R"((^|/)[Rr]eadme(\.|$))",
    R"(^[Ss]amples?/)",
};

using enum PathPredicateKind;

// The kind decides how a row's text is read, so the two must change together: kNameMatches rows
// hold regular expressions, the others plain text with bare dots. The vendor row wants a host
// name: in "vendor/github.com/x/y.go" the repeated group takes "github." and the list supplies
// "com", while "vendor/b.go" fails because "go" is not listed. "(?i)" lets "Form1.Designer.cs"
// match a lower-case text. The ".zep" row needs one character before its dot, so "a.zep.c" matches
// and a bare ".zep.c" does not. "(^|\/)flake\.lock$" starts at a segment, but an ending such as
// "uv.lock" has no such tie.
constexpr PathPredicateSpec kGenerated[31] = {
    {kNameMatches, R"((?:^|\/)\.idea\/)"},
    {kNameMatches, R"((^Pods|\/Pods)\/)"},
    {kNameMatches, R"((^|\/)Carthage\/Build\/)"},
    {kNameMatches, R"((?i)\.designer\.(cs|vb)$)"},
    {kNameMatches, R"((?i)\.feature\.cs$)"},
    {kNameContains, R"(node_modules/)"},
    {kNameMatches, R"(vendor\/([-0-9A-Za-z]+\.)+(com|edu|gov|in|me|net|org|fm|io))"},
    {kNameEndsWith, R"(Gopkg.lock)"},
    {kNameEndsWith, R"(glide.lock)"},
    {kNameEndsWith, R"(poetry.lock)"},
    {kNameEndsWith, R"(pdm.lock)"},
    {kNameEndsWith, R"(uv.lock)"},
    {kNameMatches, R"((^|\/)(\w+\.)?esy.lock$)"},
    {kNameEndsWith, R"(deno.lock)"},
    {kNameEndsWith, R"(npm-shrinkwrap.json)"},
    {kNameEndsWith, R"(package-lock.json)"},
    {kNameEndsWith, R"(pnpm-lock.yaml)"},
    {kNameMatches, R"((^|\/)\.pnp\..*$)"},
    {kNameContains, R"(Godeps/)"},
    {kNameEndsWith, R"(composer.lock)"},
    {kNameMatches, R"(.\.zep\.(?:c|h|php)$)"},
    {kNameEndsWith, R"(Cargo.lock)"},
    {kNameEndsWith, R"(Cargo.toml.orig)"},
    {kNameMatches, R"((^|\/)flake\.lock$)"},
    {kNameMatches, R"((^|\/)MODULE\.bazel\.lock$)"},
    {kNameEndsWith, R"(Pipfile.lock)"},
    {kNameMatches, R"((?:^|\/)\.terraform\.lock\.hcl$)"},
    {kNameContains, R"(__generated__/)"},
    {kNameMatches, R"((?i)_tlb\.pas$)"},
    {kNameMatches, R"((?:^|\/)htmlcov\/)"},
    {kNameMatches, R"((?:^|.*\/)\.sqlx\/query-.+\.json$)"},
};

}  // namespace

// The span views the constexpr table itself, so nothing is copied and it stays valid for the whole
// run. Its length is part of the type: a new vendor rule means changing 168 at the array, here and
// in the declaration, or the code does not compile. The rule must also go into the union text at
// its sorted place, since LeadFilterTest compares MatchesVendorPath with a search of that text.
// Callers that take a span of any length, such as LiteralRules::Make, accept this one by implicit
// conversion. With more than 64 entries, the list is too long for LeadFilter::Make.
std::span<const std::string_view, 168> VendorPatternTexts() { return kVendor; }
// The group after each shared anchor is needed: in "^a|b" the "^" binds to a alone, and "debian/"
// would then match in "x/debian/y". For "x/vendor/y" the second branch takes "/" and then
// "vendors?/" without its "s". Nine patterns begin with neither anchor spelling and stay whole,
// among them d3, whose anchor is written "(^|\/)". Byte order puts capitals before "[", "[" before
// "\", and lower case after both. Neighbouring literals are joined with nothing between them, so a
// missing "|" would fuse two rules into one. The view points into a string literal and does not
// dangle.
std::string_view VendorUnionText() { return kVendorUnion; }
// These rules have no regrouped text beside them: the reference in LeadFilterTest hands this list
// to regex::DeferredUnion, so a new documentation rule needs an entry in the table and the count
// of 18 raised at the array, here and in the declaration. MatchesDocumentationPath must then give
// the same answer as that plain union, over random paths and over odd ones such as "a//README.md",
// which matches because the empty segment still ends in "/". Reordering the entries does not
// change whether some rule matches. The span refers to static data, so a caller may keep it as
// long as the program runs.
std::span<const std::string_view, 18> DocumentationPatternTexts() { return kDocumentation; }
// Kind and text are handed out together, since a text cannot be read without its kind: as an
// ending, "Cargo.lock" fits "a/Cargo.lock", but taken as a pattern its bare dot would also fit
// "Cargo-lock". One path may satisfy several rows: "node_modules/a/package-lock.json" has both the
// contained text "node_modules/" and the ending "package-lock.json". Code that stops at the first
// hit therefore depends on the row order for which row it finds, though not for whether there is
// one. The 31 in the type must agree with the array, so a row cannot be added there alone.
std::span<const PathPredicateSpec, 31> GeneratedPathPredicateSpecs() { return kGenerated; }

}  // namespace tovrik::vexalang::data::internal
