// Stream decoding throughput on 16 MiB of generated multi-document Kubernetes manifests (the shapes kubectl and
// kustomize print: deployments, services, config maps with block text, and a GitLab-style file of anchors and
// merge keys every hundredth document).
//
//   bench_yaml_decode                       runs the benchmarks (MB/s via SetBytesProcessed)
//   bench_yaml_decode --write-doc=PATH      writes the same stream, for the peer (bench/yaml.sh)
//   bench_yaml_decode --decode-files ROUNDS decodes every file named on stdin (one path a line, read into memory
//                                           first) ROUNDS times and prints the files, bytes, documents, seconds
//                                           and the files whose stream stopped on an error
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include <yaml.h>

#include "listed_files.h"
#include "yaml/decode.h"

namespace {

using namespace tovrik;

// Returns one group of three documents whose names and numbers derive from i alone, so each run
// and the file written for the peer get the same bytes. For i = 17 the namespace is team-0,
// replicas is 1 + 17 % 5 = 3 and the image tag is 1.17.0.
std::string Manifests(size_t i) {
  std::string n = std::to_string(i);
  std::string out =
      "---\n"
      "apiVersion: apps/v1\n"
      "kind: Deployment\n"
      "metadata:\n"
      "  creationTimestamp: null\n"
      "  labels:\n"
      "    app.kubernetes.io/name: svc-" +
      n +
      "\n"
      "    app.kubernetes.io/part-of: shop\n"
      "  name: svc-" +
      n +
      "\n"
      "  namespace: team-" +
      std::to_string(i % 17) +
      "\n"
      "spec:\n"
      "  replicas: " +
      std::to_string(1 + i % 5) +
      "\n"
      "  selector:\n"
      "    matchLabels:\n"
      "      app.kubernetes.io/name: svc-" +
      n +
      "\n"
      "  strategy:\n"
      "    rollingUpdate:\n"
      "      maxSurge: 25%\n"
      "      maxUnavailable: 0\n"
      "  template:\n"
      "    metadata:\n"
      "      annotations:\n"
      "        prometheus.io/port: \"9090\"\n"
      "        prometheus.io/scrape: \"true\"\n"
      "      labels:\n"
      "        app.kubernetes.io/name: svc-" +
      n +
      "\n"
      "    spec:\n"
      "      containers:\n"
      "      - args:\n"
      "        - --port=8080\n"
      "        - --log-level=info\n"
      "        env:\n"
      "        - name: GOMAXPROCS\n"
      "          value: \"2\"\n"
      "        - name: DB_PASSWORD\n"
      "          valueFrom:\n"
      "            secretKeyRef:\n"
      "              key: password\n"
      "              name: db-credentials\n"
      "        image: ghcr.io/acme/svc-" +
      n + ":1." + std::to_string(i % 30) +
      ".0\n"
      "        imagePullPolicy: IfNotPresent\n"
      "        livenessProbe:\n"
      "          httpGet:\n"
      "            path: /healthz\n"
      "            port: 8080\n"
      "          initialDelaySeconds: 10\n"
      "        name: app\n"
      "        ports:\n"
      "        - containerPort: 8080\n"
      "          name: http\n"
      "          protocol: TCP\n"
      "        resources:\n"
      "          limits: {cpu: \"1\", memory: 512Mi}\n"
      "          requests: {cpu: 250m, memory: 128Mi}\n"
      "        securityContext:\n"
      "          readOnlyRootFilesystem: true\n"
      "          runAsNonRoot: yes\n"
      "          runAsUser: 10001\n"
      "status: {}\n"
      "---\n"
      "apiVersion: v1\n"
      "kind: Service\n"
      "metadata:\n"
      "  name: svc-" +
      n +
      "\n"
      "spec:\n"
      "  ports:\n"
      "  - name: http\n"
      "    port: 80\n"
      "    targetPort: 8080\n"
      "  selector:\n"
      "    app.kubernetes.io/name: svc-" +
      n +
      "\n"
      "  type: ClusterIP\n"
      "---\n"
      "apiVersion: v1\n"
      "kind: ConfigMap\n"
      "metadata:\n"
      "  name: svc-" +
      n +
      "-config\n"
      "data:\n"
      "  LOG_LEVEL: info\n"
      "  TIMEOUT_SECONDS: \"30\"\n"
      "  application.yaml: |\n"
      "    server:\n"
      "      port: 8080\n"
      "    upstream: https://svc-" +
      std::to_string(i + 1) +
      ".internal:8443\n"
      "    retries: 3\n";
  // Index 0 passes this test too, so the stream has anchors and merge keys from its first group
  // on. Such a group has four documents instead of three, which makes 301 documents for the first
  // 100 groups.
  if (i % 100 == 0) {
    out +=
        "---\n"
        ".defaults: &defaults\n"
        "  image: python:3.12\n"
        "  tags: [docker, linux]\n"
        "  retry: {max: 2, when: [runner_system_failure]}\n"
        "test:\n"
        "  <<: *defaults\n"
        "  script: [pytest -q]\n"
        "lint:\n"
        "  <<: *defaults\n"
        "  script: [ruff check .]\n";
  }
  return out;
}

// Builds the stream on first use and hands out the same string afterwards. Callers keep views or
// raw pointers into it, which stay valid because the static is never changed once built.
const std::string& Stream16MiB() {
  static const std::string doc = [] {
    std::string s;
    // The size is tested only between groups, so the stream ends on a whole document and runs past
    // 16,777,216 bytes by less than one group.
    for (size_t i = 0; s.size() < (16u << 20); ++i) s += Manifests(i);
    return s;
  }();
  return doc;
}

// Times a full pass over the stream in each iteration, from a new yaml::Stream to its end. The
// text is fetched before the loop, so generating it is not part of the measured time.
void DecodeStream(benchmark::State& state) {
  const std::string& doc = Stream16MiB();
  yaml::Options o;
  // Raises the limit to 1,073,741,824 documents, far above what 16 MiB of these manifests can
  // hold, so the limit does not end the pass early.
  o.max_documents = 1 << 30;
  size_t docs = 0;
  for (auto _ : state) {
    yaml::Stream s(doc, o);
    // Starts again at zero in each iteration, so the counter reported below is the number of
    // documents in one pass.
    docs = 0;
    for (;;) {
      auto d = s.Next();
      // Next has three outcomes: an error, a success with an empty optional at the end of the
      // stream, or a document, reached as **d. The error must be ruled out before the optional is
      // looked at.
      if (!d.ok()) {
        state.SkipWithError(d.error().message().c_str());
        // Leaves the function at once, so a failed run sets neither the document counter nor a
        // byte rate.
        return;
      }
      if (!d->has_value()) break;
      // Makes the decoded value count as used, so the compiler can't drop the work that produced
      // it.
      benchmark::DoNotOptimize(**d);
      ++docs;
    }
  }
  state.counters["documents"] = static_cast<double>(docs);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * doc.size()));
}
BENCHMARK(DecodeStream)->Unit(benchmark::kMillisecond)->MinTime(2)->UseRealTime();  // wall time, as the peer is timed

// libyaml's events alone, delivered and dropped: the floor under DecodeStream.
void LibyamlEventsOnly(benchmark::State& state) {
  const std::string& doc = Stream16MiB();
  for (auto _ : state) {
    // Each iteration sets up and deletes its own parser, so that cost is part of the floor, as
    // building a yaml::Stream is part of DecodeStream. libyaml keeps a pointer to the input and
    // doesn't copy it, so doc must outlive the parser.
    yaml_parser_t p;
    yaml_parser_initialize(&p);
    yaml_parser_set_input_string(&p, reinterpret_cast<const unsigned char*>(doc.data()), doc.size());
    for (;;) {
      yaml_event_t e;
      if (yaml_parser_parse(&p, &e) == 0) {
        state.SkipWithError("libyaml failed");
        // Leaves only the event loop, so yaml_parser_delete below still frees this parser.
        break;
      }
      // The type has to be read before yaml_event_delete, which frees what the event owns and
      // clears the struct. Testing e.type afterwards would never see the end event, and the loop
      // would go on past the end of the stream.
      bool end = e.type == YAML_STREAM_END_EVENT;
      yaml_event_delete(&e);
      if (end) break;
    }
    yaml_parser_delete(&p);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * doc.size()));
}
BENCHMARK(LibyamlEventsOnly)->Unit(benchmark::kMillisecond)->MinTime(2)->UseRealTime();

// Real files: any top-level value, no document limit, so every file is read to its end or its first error.
int DecodeFiles(int rounds) {
  size_t bytes = 0;
  // All files are in memory before the clock starts, so the seconds cover decoding and not disk
  // reads.
  const std::vector<std::string> docs = tovrik::bench::ReadListedFiles(bytes);
  yaml::Options o;
  o.top = yaml::Options::Top::kAny;
  o.max_documents = 1 << 30;
  size_t documents = 0;
  size_t refused = 0;
  const auto start = std::chrono::steady_clock::now();
  for (int r = 0; r < rounds; ++r) {
    for (const std::string& d : docs) {
      yaml::Stream s(d, o);
      for (;;) {
        auto next = s.Next();
        if (!next.ok()) {
          // Counts a stopped file once per round. The documents it gave before the error stay in
          // the document count, and the next file follows.
          ++refused;
          break;
        }
        if (!next->has_value()) break;
        benchmark::DoNotOptimize(**next);
        ++documents;
      }
    }
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // At least 1, because it divides below and atoi gives 0 for text that isn't a number. Documents
  // and refused files add up over the rounds and are divided back to one round, while the bytes
  // are multiplied to match the total seconds. With 3 rounds over 1,000 bytes holding 10
  // documents, the line shows 3,000 bytes and 30 / 3 = 10 documents.
  const size_t n = static_cast<size_t>(rounds > 0 ? rounds : 1);
  std::printf("%zu files, %zu bytes, %zu documents, %.4f s, %zu refused\n", docs.size(), bytes * n, documents / n,
              seconds, refused / n);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--decode-files") == 0) return DecodeFiles(std::atoi(argv[2]));
  for (int i = 1; i < argc; ++i) {
    // 12 is the length of "--write-doc=", so argv[i] + 12 is the path that follows it. The first
    // such argument wins, and no benchmark runs.
    if (std::strncmp(argv[i], "--write-doc=", 12) == 0) {
      FILE* f = std::fopen(argv[i] + 12, "wb");
      if (f == nullptr) return 1;
      const std::string& doc = Stream16MiB();
      bool ok = std::fwrite(doc.data(), 1, doc.size(), f) == doc.size();
      // fclose stands first in the condition so that the file is closed even after a short write.
      // It also flushes buffered data, so a failure there has to turn into exit status 1 as well.
      return std::fclose(f) == 0 && ok ? 0 : 1;
    }
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
