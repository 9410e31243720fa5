/*
 * Checks the Python import reader at three levels: the bare module list, the observations after
 * the catalogue lookup, and the result a detector gives for a whole file. The table cases go
 * through a helper that flattens each observation into one string, so expected results read as
 * short lists. The bare list has its own test because an import without a capability leaves no
 * trace in the observations.
 */
#include "intentmap/python_source.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/context.h"
#include "intentmap/detector.h"
#include "intentmap/observer.h"

namespace tovrik::intentmap {
namespace {

// One observation as "name line import", " test" when its scope is the test-path convention. Every Python
// observation is an "observed" capability "imported" on one line; that is checked here once for all.
std::vector<std::string> Read(const std::string& path, const std::string& src) {
  std::vector<std::string> out;
  for (const Observation& o : ParsePythonImports(path, src)) {
    // EXPECT and not ASSERT, because GoogleTest's fatal checks cannot be used in a function that
    // returns a value; a failure is recorded and the loop goes on.
    EXPECT_EQ(o.Kind, "capability");
    EXPECT_EQ(o.State, "observed");
    EXPECT_EQ(o.Basis, "imported");
    EXPECT_EQ(o.Path, path);
    EXPECT_EQ(o.EndLine, o.StartLine);
    // Exactly the two properties read below, so a further property on the observation fails each
    // case that yields one until this number is changed.
    EXPECT_EQ(o.Properties.size(), 2u);
    std::string c = o.Name + " " + std::to_string(o.StartLine) + " " + o.Properties.at("import");
    if (o.Properties.at("evidence_scope") == "test_path_convention") c += " test";
    out.push_back(c);
  }
  return out;
}

// `path` also decides whether the " test" suffix is expected; `want` holds the helper's strings in
// file order and is empty when nothing should be observed.
struct Case {
  const char* name;
  const char* path;
  const char* src;
  std::vector<std::string> want;
};

TEST(PythonSource, RealShapedFiles) {
  const std::vector<Case> cases = {
      {"plain imports, a comma list reads its first module only",
       "app/db.py",
       "\"\"\"Database access.\"\"\"\nimport os, sys\nimport redis, requests\nimport psycopg2\n",
       {"cache:redis 3 redis", "datastore:postgresql 4 psycopg2"}},
      {"import x as y and dotted modules give the top-level package",
       "app/models.py",
       "import sqlalchemy.orm as orm\nimport yaml as pyyaml\n",
       {"datastore:relational 1 sqlalchemy", "serialization:yaml 2 yaml"}},
      {"from x import y, with a dotted module and a parenthesised list",
       "app/aws.py",
       "from __future__ import annotations\n\nfrom botocore.config import Config\nfrom kafka import (\n"
       "    KafkaConsumer,\n    KafkaProducer,\n)\n",
       {"cloud:aws 3 botocore", "messaging:kafka 4 kafka"}},
      {"relative imports name no outside package",
       "app/views.py",
       "from .models import User\nfrom . import redis\nfrom ..celery import app\n",
       {}},
      {"imports inside functions, classes, if and try blocks are not read",
       "app/lazy.py",
       "def connect():\n    import pymongo\n    return pymongo\n\nclass C:\n\timport redis\n\n"
       "try:\n    import ujson as json\n    import aiohttp\nexcept ImportError:\n    aiohttp = None\n\n"
       "if TYPE_CHECKING:\n    from celery import Celery\n",
       {}},
      {"the word import must be followed by a space; comments are no imports",
       "app/odd.py",
       "import\tredis\n# import requests\nimport  httpx\nfrom  pika import BlockingConnection\n",
       {"net:http-client 3 httpx", "messaging:amqp 4 pika"}},
      {"two blanks before the word import keep one in the module, which then names nothing",
       "app/odd2.py",
       "from pika  import BlockingConnection\n",
       {}},
      {"carriage returns and a last line without a line feed",
       "app/crlf.py",
       "import redis\r\nfrom elasticsearch import Elasticsearch\r\nimport celery",
       {"cache:redis 1 redis", "search:elasticsearch 2 elasticsearch", "messaging:amqp 3 celery"}},
      {"lines are read, not Python: a docstring line beginning with import counts",
       "app/doc.py",
       "\"\"\"Usage:\n\nimport requests\n\"\"\"\n",
       {"net:http-client 3 requests"}},
      {"the catalogue is looked up in lower case; the import is kept as written",
       "app/case.py",
       "import Redis\n",
       {"cache:redis 1 Redis"}},
      {"test files by name and by directory",
       "tests/conftest.py",
       "import pytest\nimport httpx\n",
       {"net:http-client 2 httpx test"}},
      {"test_ prefix", "app/test_api.py", "import requests\n", {"net:http-client 1 requests test"}},
      {"Test_ in another case is not a test file",
       "app/Test_api.py",
       "import requests\n",
       {"net:http-client 1 requests"}},
  };
  for (const Case& c : cases) {
    // Whole lists are compared, so a missing, extra or reordered observation fails; the name tells
    // which row it was.
    EXPECT_EQ(Read(c.path, c.src), c.want) << c.name;
  }
}

TEST(PythonSource, ModuleImportsBeforeTheCatalogue) {
  const auto got = internal::PythonModuleImports(
      "import os.path\nfrom a.b import c\n  import x\nfrom . import y\nimport\nimport \nx = 1\nfrom\n");
  // Fatal, since the checks below index both elements.
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].line, 1);
  EXPECT_EQ(got[0].module, "os");
  EXPECT_EQ(got[1].line, 2);
  EXPECT_EQ(got[1].module, "a");
  EXPECT_TRUE(internal::PythonModuleImports("").empty());
}

TEST(PythonSource, ThroughTheDetector) {
  Detector d(kDefaultMaxObservations, {&GoSourceReader(), &PythonSourceReader()});
  profile::File f;
  f.Path = "svc/worker.py";
  f.Content = "import celery\nimport boto3\n";
  f.Size = static_cast<int64_t>(f.Content.size());
  std::vector<profile::Finding> findings;
  EXPECT_FALSE(d.Detect(base::Context::Background(), f, findings));
  auto r = d.Finish(base::Context::Background());
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.value().Coverage.Status, "complete");
  EXPECT_EQ(r.value().Coverage.InspectedFiles, 1);
  ASSERT_EQ(r.value().Observations.size(), 2u);
  EXPECT_EQ(r.value().Observations[0].Name, "cloud:aws");
  EXPECT_EQ(r.value().Observations[1].Name, "messaging:amqp");
}

}  // namespace
}  // namespace tovrik::intentmap
