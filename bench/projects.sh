#!/usr/bin/env bash
# The project inventory end to end on two generated trees, against Maven itself for the Maven half.
#   bench/projects.sh [BUILD_DIR] [REPO...]   (a Release build dir, default build/release; REPO: real
#   repositories, bare Git directories or folders)
# .NET: 2,000 SDK projects under one .sln, each with conditional property groups, package references and two
# project references (a chain and a fan into a shared core). Maven: a 500-module reactor, every module with a
# parent, properties and a dependency on the module before it. Both are Git repositories; each figure is the
# median of RUNS runs of `analyze projects` / `analyze graph` (JSON to /dev/null), and `mvn -o -B -q validate` on
# the same reactor (which reads the same POMs and builds the reactor model, without plugins).
# Then each REPO: its project count, edges and status, and the same `analyze projects` / `analyze graph` figures on
# its Git tree and on its HEAD written out to a folder (blobs a mirror lacks are left out; a command that fails on
# it is reported, not timed); with a root pom.xml, `mvn -o -B -q validate` there too, when it can run offline
# (a real reactor's parents and plugins are seldom all in the local Maven repository). REAL_ONLY=1 skips the
# generated trees.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
build=${1:-build/release}
bin=$(cd "$build" && pwd)/tovrik
runs=${RUNS:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
shift $(($# < 1 ? $# : 1))

report() {  # label seconds
  printf '%-52s %8.3f s\n' "$1" "$2"
}
real_runs() {
  local repo name tree kind src ours peer
  for repo in "$@"; do
    name=$(real_name "$repo")
    tree=$(real_tree "$repo" "$work/real/$name")
    echo "$name: $(tree_size "$tree")"
    # The counts come from the Git tree when there is one and tovrik reads it, else from the folder.
    kind=directory
    src=$tree
    if { is_bare "$repo" || [ -e "$repo/.git" ]; } && runs_ok "$bin" analyze graph --json --source git "$repo"; then
      kind=git
      src=$repo
    else
      runs_ok "$bin" analyze graph --json --source directory "$tree" || continue
    fi
    echo "  projects, graph edges/status: $("$bin" analyze projects --json --source "$kind" "$src" 2> /dev/null |
      python3 -c 'import json,sys; print(len(json.load(sys.stdin)["projects"]["projects"]))')," \
      "$("$bin" analyze graph --json --source "$kind" "$src" 2> /dev/null |
      python3 -c 'import json,sys; g=json.load(sys.stdin)["graph"]; print(g["coverage"]["unique_edges"], g["status"])')"
    if [ "$kind" = git ]; then
      ours=$(median "$runs" "$bin" analyze projects --json --source git "$repo")
      report "  analyze projects, git" "$ours"
      report "  analyze graph, git" "$(median "$runs" "$bin" analyze graph --json --source git "$repo")"
    fi
    ours=$(median "$runs" "$bin" analyze projects --json --source directory "$tree")
    report "  analyze projects, directory" "$ours"
    report "  analyze graph, directory" "$(median "$runs" "$bin" analyze graph --json --source directory "$tree")"
    if [ -f "$tree/pom.xml" ] && command -v mvn > /dev/null; then
      # Maven reports its errors on standard output.
      if ! (cd "$tree" && mvn -o -B -q validate > "$work/mvn.out" 2>&1); then
        grep -a -m1 ERROR "$work/mvn.out" | cut -c1-240 | sed 's/\x1b\[[0-9;]*m//g; s/^/    /' || true
        continue
      fi
      peer=$(median "$(( runs < 3 ? runs : 3 ))" mvn -o -B -q -f "$tree/pom.xml" validate)
      report "  mvn -o -B -q validate" "$peer"
      echo "  ratio (mvn validate time / analyze projects time, directory): $(ratio "$peer" "$ours")x"
    fi
  done
}
if [ "${REAL_ONLY:-0}" = 1 ]; then
  real_runs "$@"
  exit
fi

python3 - "$work" <<'PY'
import os, sys
root = sys.argv[1]
def write(rel, text):
    path = os.path.join(root, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)
n = 2000
lines = ["", "Microsoft Visual Studio Solution File, Format Version 12.00", "# Visual Studio Version 17"]
for i in range(n):
    lines.append('Project("{FAE04EC0-301F-11D3-BF4B-00C04F79EFBC}") = "P%d", "src\\P%d\\P%d.csproj", "{%08d-0000-0000-0000-000000000000}"' % (i, i, i, i))
    lines.append("EndProject")
write("dotnet/All.sln", "\r\n".join(lines) + "\r\n")
write("dotnet/Directory.Build.props", "<Project><PropertyGroup><LangVersion>12</LangVersion></PropertyGroup></Project>\n")
write("dotnet/global.json", '{"sdk": {"version": "8.0.100"}}\n')
for i in range(n):
    refs = ['    <ProjectReference Include="..\\P0\\P0.csproj" />' if i else ""]
    if i > 1:
        refs.append('    <ProjectReference Include="..\\P%d\\P%d.csproj" />' % (i - 1, i - 1))
    write("dotnet/src/P%d/P%d.csproj" % (i, i), """<Project Sdk="Microsoft.NET.Sdk">
  <PropertyGroup>
    <TargetFrameworks>net8.0;net9.0</TargetFrameworks>
    <AssemblyName>P%d</AssemblyName>
  </PropertyGroup>
  <PropertyGroup Condition="'$(Configuration)' == 'Release'">
    <RuntimeIdentifiers>linux-x64;win-x64</RuntimeIdentifiers>
  </PropertyGroup>
  <Choose>
    <When Condition="'$(TargetFramework)' == 'net8.0'"><ItemGroup><PackageReference Include="A" Version="1" /></ItemGroup></When>
    <Otherwise><ItemGroup><PackageReference Include="B" Version="2" /></ItemGroup></Otherwise>
  </Choose>
  <ItemGroup>
%s
    <PackageReference Include="Newtonsoft.Json" Version="13.0.3" />
  </ItemGroup>
</Project>
""" % (i, "\n".join(refs)))
    write("dotnet/src/P%d/Class%d.cs" % (i, i), "namespace P%d { public class C {} }\n" % i)
m = 500
mods = "".join("    <module>m%d</module>\n" % i for i in range(m))
write("maven/pom.xml", """<project xmlns="http://maven.apache.org/POM/4.0.0">
  <modelVersion>4.0.0</modelVersion>
  <groupId>org.example</groupId><artifactId>reactor</artifactId><version>1.0</version><packaging>pom</packaging>
  <properties><maven.compiler.release>17</maven.compiler.release><lib.version>2.3</lib.version></properties>
  <modules>
%s  </modules>
</project>
""" % mods)
for i in range(m):
    dep = ("<dependencies><dependency><groupId>org.example</groupId><artifactId>m%d</artifactId>"
           "<version>${project.parent.version}</version><type>pom</type></dependency></dependencies>" % (i - 1)) if i else ""
    write("maven/m%d/pom.xml" % i, """<project xmlns="http://maven.apache.org/POM/4.0.0">
  <modelVersion>4.0.0</modelVersion>
  <parent><groupId>org.example</groupId><artifactId>reactor</artifactId><version>1.0</version></parent>
  <artifactId>m%d</artifactId><packaging>pom</packaging>
  <properties><own>${lib.version}</own></properties>
  %s
</project>
""" % (i, dep))
PY

for d in dotnet maven; do
  git -C "$work/$d" init -q
  git -C "$work/$d" add -A
  git -C "$work/$d" -c user.name=b -c user.email=b@example.com commit -qm bench
done

nproj=$("$bin" analyze projects --json "$work/dotnet" | python3 -c 'import json,sys; print(len(json.load(sys.stdin)["projects"]["projects"]))')
edges=$("$bin" analyze graph --json "$work/dotnet" | python3 -c 'import json,sys; g=json.load(sys.stdin)["graph"]; print(g["coverage"]["unique_edges"], g["status"])')
echo ".NET tree: $nproj projects, graph edges/status: $edges"
report "analyze projects, .NET, git" "$(median "$runs" "$bin" analyze projects --json "$work/dotnet")"
report "analyze graph, .NET, git" "$(median "$runs" "$bin" analyze graph --json "$work/dotnet")"
report "analyze graph, .NET, directory" "$(median "$runs" "$bin" analyze graph --json --source directory "$work/dotnet")"
report "analyze graph, .NET, git, --workers 1" "$(median "$runs" "$bin" analyze graph --json --workers 1 "$work/dotnet")"
ours=$(median "$runs" "$bin" analyze projects --json "$work/maven")
report "analyze projects, Maven reactor, git" "$ours"
report "analyze graph, Maven reactor, git" "$(median "$runs" "$bin" analyze graph --json "$work/maven")"
if command -v mvn >/dev/null; then
  peer=$(median "$(( runs < 3 ? runs : 3 ))" mvn -o -B -q -f "$work/maven/pom.xml" validate)
  report "mvn -o -B -q validate, Maven reactor" "$peer"
  python3 -c "import sys; print(f'ratio (mvn validate time / analyze projects time): {float(sys.argv[2]) / float(sys.argv[1]):.1f}x')" "$ours" "$peer"
fi
real_runs "$@"
