// Real-shaped Dockerfiles shared by the Dockerfile reader's tests (the documented results in dockerfile_test.cpp,
// the comparison with the npm parser in dockerfile_oracle_test.cpp). Tests only.
#pragma once

#include <string>
#include <vector>

namespace tovrik::deployables::testdata {

struct DockerfileSample {
  std::string path;
  std::string content;
};

inline const std::vector<DockerfileSample>& DockerfileSamples() {
  static const std::vector<DockerfileSample> samples = {
      // A Go service: ARG before FROM, a named build stage, a continued RUN, COPY --from with a flag before it.
      {"services/api/Dockerfile", R"(# syntax=docker/dockerfile:1.6
ARG GO_VERSION=1.22
FROM --platform=$BUILDPLATFORM golang:${GO_VERSION}-alpine AS Build
WORKDIR /src
COPY go.mod go.sum ./
RUN --mount=type=cache,target=/go/pkg/mod \
    go mod download
COPY . .
ARG TARGETOS=linux
RUN CGO_ENABLED=0 GOOS=$TARGETOS go build -o /out/app ./cmd/app

FROM gcr.io/distroless/static:nonroot
COPY --chown=nonroot:nonroot --from=build /out/app /usr/local/bin/app
USER nonroot
ENTRYPOINT ["/usr/local/bin/app"]
)"},
      // A Python web app: continued ENV, COPY --chown, exec-form CMD of an allow-listed launcher, CRLF line ends.
      {"Dockerfile",
       "FROM python:3.12-slim\r\nENV PYTHONDONTWRITEBYTECODE=1 \\\r\n    PYTHONUNBUFFERED=1\r\nWORKDIR /app\r\n"
       "COPY --chown=app:app requirements.txt .\r\nRUN pip install --no-cache-dir -r requirements.txt && \\\r\n"
       "    rm -rf /root/.cache\r\nCOPY --chown=app:app . .\r\nEXPOSE 8000\r\n"
       "CMD [\"python\", \"-m\", \"uvicorn\", \"main:app\", \"--host\", \"0.0.0.0\"]\r\n"},
      // A front end: stages built on stages, here-documents whose bodies hold instruction-like lines.
      {"web/Dockerfile.prod", R"(FROM node:20 AS deps
WORKDIR /app
COPY package*.json ./
RUN npm ci

FROM deps AS build
COPY . .
RUN npm run build

FROM nginx:1.25-alpine
COPY <<EOF /etc/nginx/conf.d/default.conf
server {
    listen 80;
    add_header X-Frame-Options DENY;
    location / { root /usr/share/nginx/html; }
}
EOF
COPY --from=build /app/dist /usr/share/nginx/html
RUN <<-EOT bash
	set -e
	env X=1
	FROM evil
	EOT
CMD nginx -g "daemon off;"
)"},
      // A Rails base image: ONBUILD triggers, a RUN of "&&" lines with an in-image cp, shell-form ENTRYPOINT,
      // a CMD continued over two lines.
      {"ruby/onbuild/Dockerfile", R"(FROM ruby:3.2
ONBUILD COPY Gemfile Gemfile.lock /usr/src/app/
ONBUILD RUN bundle install
RUN apt-get update \
 && apt-get install -y --no-install-recommends nodejs \
 && cp /usr/src/app/bin/start /usr/local/bin/start \
 && rm -rf /var/lib/apt/lists/*
ENTRYPOINT /docker-entrypoint.sh
CMD ["rails", \
     "server"]
)"},
      // A Windows image: the escape directive makes the backtick the continuation character, which is not read.
      {"win/Dockerfile", R"(# escape=`
FROM mcr.microsoft.com/windows/servercore:ltsc2022 AS base
RUN mkdir C:\app\
FROM base
COPY --from=base C:\app\ C:\app\
CMD ["cmd.exe"]
)"},
      // Forms outside the reader's patterns: a FROM continued over two lines, a FROM flag other than --platform,
      // bracketed launch text that is no JSON array, --from without "=", templated and plain-variable images.
      {"tools/Dockerfile", R"(FROM --platform=linux/amd64 \
    debian:bookworm AS fetch
RUN echo hi
FROM --pull=always alpine:3.19
CMD [echo, hi]
ENTRYPOINT ['sh', '-c']
COPY --from fetch /etc/os-release /
from ubuntu as Runner
FROM ${BASE}
FROM $BASE AS x
)"},
  };
  return samples;
}

}  // namespace tovrik::deployables::testdata
