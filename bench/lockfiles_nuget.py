"""Writes the .NET solution of bench/lockfiles_nuget.sh: N SDK projects (default 4,096) in 64 folders, all sharing
one large Directory.Build.props, Directory.Build.targets and Directory.Packages.props at the root (each within
1 MiB and close to the 100,000-token limit of one MSBuild file), every project importing a chain of 32 nested .props files and
keeping its own packages.lock.json.
    python3 bench/lockfiles_nuget.py ROOT [N]"""

import json
import os
import sys


def write(root, rel, text):
    path = os.path.join(root, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)


def main():
    root = sys.argv[1]
    n = int(sys.argv[2]) if len(sys.argv) > 2 else 4096
    # 24,000 properties (four tokens each with the line break), conditional ones among them.
    props = []
    for i in range(24000):
        cond = f" Condition=\"'$(C)'=='{i % 7}'\"" if i % 5 == 0 else ""
        props.append(f"<S{i}{cond}>v{i}</S{i}>")
    write(root, "Directory.Build.props",
          "<Project>\n  <PropertyGroup>\n    <RestorePackagesWithLockFile>true</RestorePackagesWithLockFile>\n"
          + "\n".join(props) + "\n  </PropertyGroup>\n</Project>\n")
    # 19,000 targets with a task each (five tokens each with the line break).
    targets = [f'<Target Name="T{i}"><Message Text="s{i}"/></Target>' for i in range(19000)]
    write(root, "Directory.Build.targets", "<Project>\n" + "\n".join(targets) + "\n</Project>\n")
    versions = [f'<PackageVersion Include="Package.{i}" Version="1.{i}"/>' for i in range(17000)]
    write(root, "Directory.Packages.props",
          "<Project>\n  <ItemGroup>\n    <GlobalPackageReference Include=\"Shared.Analyzers\" />\n"
          + "\n".join(versions) + "\n  </ItemGroup>\n</Project>\n")
    for i in range(1, 33):
        body = (f'<Import Project="$(MSBuildThisFileDirectory){i + 1}.props" />' if i < 32
                else '<ItemGroup><PackageReference Include="Chain.Leaf" /></ItemGroup>')
        write(root, f"build/chain/{i}.props", f"<Project>\n  {body}\n</Project>\n")
    entry = {"type": "Direct", "requested": "[1.0.0, )", "resolved": "1.0.0", "contentHash": "AA=="}
    for k in range(n):
        d = f"src/g{k % 64:02d}/P{k:04d}"
        write(root, f"{d}/P{k:04d}.csproj", f"""<Project Sdk="Microsoft.NET.Sdk">
  <PropertyGroup Condition="'$(TargetFramework)' == 'net8.0'"><DefineConstants>NET8</DefineConstants></PropertyGroup>
  <Import Project="../../../build/chain/1.props" />
  <ItemGroup>
    <PackageReference Include="Package.{k % 17000}" />
    <PackageReference Include="Serilog" Condition="'$(Configuration)' == 'Debug'" />
  </ItemGroup>
</Project>
""")
        ids = ["Package.%d" % (k % 17000), "Shared.Analyzers", "Chain.Leaf"]
        write(root, f"{d}/packages.lock.json",
              json.dumps({"version": 1, "dependencies": {"net8.0": {i: entry for i in ids}}}))


if __name__ == "__main__":
    main()
