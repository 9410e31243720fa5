#!/usr/bin/env bash
# Makes the fixture repositories of the golden map test under DIR, each a Git repository with one commit:
#   fixtures.sh DIR
# polyglot: Go, Python and Node services with Dockerfiles, a Compose file and Kubernetes manifests;
# cargo: a Cargo workspace with two member crates, a build script and a root Dockerfile that builds them; dotnet: a
# .NET solution with two projects, a project reference and a HintPath to a vendored library; maven: a war service
# built by a multi-stage Dockerfile; zig: a Cargo server cross-compiled by cargo zigbuild; aspire: a .NET Aspire app
# host and the projects it starts; procfile: a Node app and its Procfile. Polyglot also has a workflow that builds
# and pushes an image.
set -euo pipefail
dir=$1
commit() {
  git -C "$1" init -q
  git -C "$1" add -A
  GIT_AUTHOR_DATE=2024-01-01T00:00:00Z GIT_COMMITTER_DATE=2024-01-01T00:00:00Z \
    git -C "$1" -c user.name=t -c user.email=t@example.com commit -qm fixture
}

p=$dir/polyglot
mkdir -p "$p/services/api" "$p/services/worker" "$p/services/web/src" "$p/deploy/k8s" "$p/docs"
cat >"$p/services/api/go.mod" <<'X'
module example.com/shop/api

go 1.22

require github.com/lib/pq v1.10.9
X
cat >"$p/services/api/main.go" <<'X'
package main

import (
	"database/sql"
	"net/http"

	_ "github.com/lib/pq"
)

func main() {
	db, _ := sql.Open("postgres", "")
	_ = db
	http.ListenAndServe(":8080", nil)
}
X
cat >"$p/services/api/Dockerfile" <<'X'
FROM golang:1.22 AS build
WORKDIR /src
COPY . .
RUN go build -o /out/api .
FROM gcr.io/distroless/base
COPY --from=build /out/api /api
EXPOSE 8080
ENTRYPOINT ["/api"]
X
cat >"$p/services/worker/pyproject.toml" <<'X'
[project]
name = "worker"
version = "0.1.0"
dependencies = ["redis>=5", "celery"]

[build-system]
requires = ["hatchling"]
build-backend = "hatchling.build"
X
cat >"$p/services/worker/worker.py" <<'X'
import redis
from celery import Celery

app = Celery("worker")
X
cat >"$p/services/worker/Dockerfile" <<'X'
FROM python:3.12-slim
COPY . /app
CMD ["python", "-m", "worker"]
X
cat >"$p/services/web/package.json" <<'X'
{
  "name": "web",
  "version": "1.0.0",
  "dependencies": { "express": "^4.19.0", "ioredis": "^5.0.0" }
}
X
cat >"$p/services/web/src/index.js" <<'X'
const express = require("express");
const Redis = require("ioredis");
const app = express();
app.listen(3000);
X
cat >"$p/services/web/Dockerfile" <<'X'
FROM node:20
WORKDIR /app
COPY package.json .
COPY src src
CMD ["node", "src/index.js"]
X
cat >"$p/compose.yaml" <<'X'
services:
  api:
    build: ./services/api
    ports: ["8080:8080"]
    depends_on: [db]
  worker:
    build:
      context: ./services/worker
  web:
    build: ./services/web
    ports: ["3000:3000"]
  db:
    image: postgres:16
X
cat >"$p/deploy/k8s/api.yaml" <<'X'
apiVersion: apps/v1
kind: Deployment
metadata:
  name: api
  namespace: shop
spec:
  template:
    spec:
      containers:
        - name: api
          image: example.com/shop/api:1.0
          ports:
            - containerPort: 8080
---
apiVersion: v1
kind: Service
metadata:
  name: api
  namespace: shop
spec:
  ports:
    - port: 80
      targetPort: 8080
X
mkdir -p "$p/.github/workflows"
cat >"$p/.github/workflows/images.yml" <<'X'
name: images
on: [push]
jobs:
  api:
    runs-on: ubuntu-latest
    steps:
      - uses: actions/checkout@v4
      - uses: docker/setup-buildx-action@v3
      - uses: docker/login-action@v3
        with:
          registry: ghcr.io
          username: ${{ github.actor }}
          password: ${{ secrets.GITHUB_TOKEN }}
      - uses: docker/build-push-action@v6
        with:
          context: ./services/api
          push: true
          tags: ghcr.io/example/shop-api:latest
  worker:
    runs-on: ubuntu-latest
    defaults:
      run:
        working-directory: services/worker
    steps:
      - uses: actions/checkout@v4
      - run: python -m pytest
X
printf '# Shop\n\nA fixture.\n' >"$p/README.md"
printf 'Design notes.\n' >"$p/docs/design.md"
printf 'id,name\n1,a\n' >"$p/docs/sample.csv"
commit "$p"

c=$dir/cargo
mkdir -p "$c/crates/core/src" "$c/crates/cli/src"
cat >"$c/Cargo.toml" <<'X'
[workspace]
members = ["crates/core", "crates/cli"]
resolver = "2"

[workspace.dependencies]
serde = "1"
X
cat >"$c/crates/core/Cargo.toml" <<'X'
[package]
name = "core"
version = "0.1.0"
edition = "2021"
build = "build.rs"

[dependencies]
serde = { workspace = true }
tokio = { version = "1", features = ["full"] }
X
printf 'fn main() {}\n' >"$c/crates/core/build.rs"
printf 'pub fn f() {}\n' >"$c/crates/core/src/lib.rs"
cat >"$c/crates/cli/Cargo.toml" <<'X'
[package]
name = "cli"
version = "0.1.0"
edition = "2021"

[dependencies]
core = { path = "../core" }
X
printf 'fn main() { core::f(); }\n' >"$c/crates/cli/src/main.rs"
cat >"$c/Dockerfile" <<'X'
FROM rust:1.79 AS chef
RUN cargo install cargo-chef
FROM rust:1.79 AS app
WORKDIR /src
COPY Cargo.toml ./
COPY crates crates
RUN cargo build --release
CMD ["/src/target/release/cli"]
X
commit "$c"

n=$dir/dotnet
mkdir -p "$n/src/App" "$n/src/Lib" "$n/lib"
cat >"$n/Shop.sln" <<'X'
Microsoft Visual Studio Solution File, Format Version 12.00
Project("{FAE04EC0-301F-11D3-BF4B-00C04F79EFBC}") = "App", "src\App\App.csproj", "{11111111-1111-1111-1111-111111111111}"
EndProject
Project("{FAE04EC0-301F-11D3-BF4B-00C04F79EFBC}") = "Lib", "src\Lib\Lib.csproj", "{22222222-2222-2222-2222-222222222222}"
EndProject
X
cat >"$n/src/App/App.csproj" <<'X'
<Project Sdk="Microsoft.NET.Sdk.Web">
  <PropertyGroup>
    <TargetFramework>net8.0</TargetFramework>
  </PropertyGroup>
  <ItemGroup>
    <ProjectReference Include="..\Lib\Lib.csproj" />
    <PackageReference Include="Npgsql" Version="8.0.0" />
    <Reference Include="Vendor">
      <HintPath>..\..\lib\Vendor.dll</HintPath>
    </Reference>
  </ItemGroup>
</Project>
X
printf 'var app = WebApplication.Create(args);\napp.Run();\n' >"$n/src/App/Program.cs"
cat >"$n/src/Lib/Lib.csproj" <<'X'
<Project Sdk="Microsoft.NET.Sdk">
  <PropertyGroup>
    <TargetFramework>net8.0</TargetFramework>
  </PropertyGroup>
</Project>
X
printf 'namespace Lib; public static class L { }\n' >"$n/src/Lib/L.cs"
printf 'MZ\x90\x00\x03\x00\x00\x00\x04\x00\x00\x00\xff\xff\x00\x00' >"$n/lib/Vendor.dll"
commit "$n"

# odd: content the map cannot state as it is: a ZIP named like documentation, a binary named README, a package
# whose name reads as an absolute path and holds a line feed, configuration values that read as absolute paths
# and a very long one.
o=$dir/odd
mkdir -p "$o/docs" "$o/app"
printf 'PK\x03\x04\x14\x00\x00\x00\x08\x00' >"$o/docs/guide.md"
printf '\x7fELF\x02\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00' >"$o/README"
printf '{"name": "/abs/name\\nx", "version": "1.0.0", "dependencies": {"pg": "8"}}\n' >"$o/app/package.json"
{ printf 'DATABASE_URL=/var/run/postgres\nLOG_DIR=C:/logs\nTOKEN='; head -c 10000 /dev/zero | tr '\0' 'a'; printf '\n'; } >"$o/app/.env"
printf 'const pg = require("pg");\n' >"$o/app/index.js"
commit "$o"

# maven: a war-packaged service built by a multi-stage Dockerfile at the root.
v=$dir/maven
mkdir -p "$v/src/main/java/com/example" "$v/src/main/webapp/WEB-INF"
cat >"$v/pom.xml" <<'X'
<?xml version="1.0" encoding="UTF-8"?>
<project xmlns="http://maven.apache.org/POM/4.0.0">
  <modelVersion>4.0.0</modelVersion>
  <groupId>com.example</groupId>
  <artifactId>shop</artifactId>
  <version>1.0</version>
  <packaging>war</packaging>
  <build>
    <finalName>shop</finalName>
  </build>
</project>
X
printf 'package com.example;\npublic class App {}\n' >"$v/src/main/java/com/example/App.java"
printf '<web-app/>\n' >"$v/src/main/webapp/WEB-INF/web.xml"
cat >"$v/Dockerfile" <<'X'
FROM maven:3.9-eclipse-temurin-21 AS build
WORKDIR /app
COPY . /app
RUN mvn -B -DskipTests package
FROM tomcat:10.1
RUN rm -rf /usr/local/tomcat/webapps/ROOT
COPY --from=build /app/target/shop.war /usr/local/tomcat/webapps/
EXPOSE 8080
CMD ["catalina.sh", "run"]
X
commit "$v"

# zig: a Cargo workspace whose root Dockerfile cross-compiles the server crate with cargo zigbuild.
z=$dir/zig
mkdir -p "$z/crates/server/src" "$z/crates/proto/src"
cat >"$z/Cargo.toml" <<'X'
[workspace]
members = ["crates/server", "crates/proto"]
resolver = "2"
X
cat >"$z/crates/server/Cargo.toml" <<'X'
[package]
name = "server"
version = "0.1.0"
edition = "2021"
default-run = "server"

[dependencies]
proto = { path = "../proto" }
X
printf 'fn main() {}\n' >"$z/crates/server/src/main.rs"
cat >"$z/crates/proto/Cargo.toml" <<'X'
[package]
name = "proto"
version = "0.1.0"
edition = "2021"
X
printf 'pub fn f() {}\n' >"$z/crates/proto/src/lib.rs"
cat >"$z/Dockerfile" <<'X'
FROM alpine:3.20 AS certs
RUN apk add ca-certificates
FROM rust:1.79 AS build
RUN cargo install cargo-zigbuild
WORKDIR /src
COPY Cargo.toml ./
COPY crates crates
RUN cargo zigbuild --release --bin server --target aarch64-unknown-linux-musl
X
commit "$z"

# aspire: a .NET Aspire app host that starts an API project and a worker.
a=$dir/aspire
mkdir -p "$a/src/AppHost" "$a/src/Api" "$a/src/Order.Worker"
cat >"$a/src/AppHost/AppHost.csproj" <<'X'
<Project Sdk="Aspire.AppHost.Sdk/9.1.0">
  <PropertyGroup>
    <OutputType>Exe</OutputType>
    <TargetFramework>net9.0</TargetFramework>
  </PropertyGroup>
  <ItemGroup>
    <ProjectReference Include="..\Api\Api.csproj" />
    <ProjectReference Include="..\Order.Worker\Order.Worker.csproj" />
  </ItemGroup>
</Project>
X
cat >"$a/src/AppHost/Program.cs" <<'X'
var builder = DistributedApplication.CreateBuilder(args);

var api = builder.AddProject<Projects.Api>("api");
builder.AddProject<Projects.Order_Worker>("worker")
    .WithReference(api);

builder.Build().Run();
X
cat >"$a/src/Api/Api.csproj" <<'X'
<Project Sdk="Microsoft.NET.Sdk.Web">
  <PropertyGroup>
    <TargetFramework>net9.0</TargetFramework>
  </PropertyGroup>
</Project>
X
printf 'var app = WebApplication.Create(args);\napp.Run();\n' >"$a/src/Api/Program.cs"
cat >"$a/src/Order.Worker/Order.Worker.csproj" <<'X'
<Project Sdk="Microsoft.NET.Sdk.Worker">
  <PropertyGroup>
    <TargetFramework>net9.0</TargetFramework>
  </PropertyGroup>
</Project>
X
printf 'Host.CreateDefaultBuilder(args).Build().Run();\n' >"$a/src/Order.Worker/Program.cs"
commit "$a"

# procfile: a Node app started by its Procfile, with a release process that runs a script.
f=$dir/procfile
mkdir -p "$f/scripts"
cat >"$f/package.json" <<'X'
{
  "name": "hello",
  "version": "1.0.0",
  "dependencies": { "express": "^4.19.0" }
}
X
printf 'const express = require("express");\nexpress().listen(process.env.PORT);\n' >"$f/server.js"
printf 'console.log("migrate");\n' >"$f/scripts/migrate.js"
cat >"$f/Procfile" <<'X'
web: node server.js
release: node scripts/migrate.js
worker: ./bin/worker
X
commit "$f"
