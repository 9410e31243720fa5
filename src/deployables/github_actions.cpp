// GitHub Actions workflows: one workflow definition per document of a file directly in .github/workflows/, with
// evidence for its jobs, triggers, permissions and default working directories, and references to the workflows
// and actions it uses, job dependencies, working directories, Docker build contexts and checkout paths.
//
// Each job's checkout steps are followed so that a working directory or build context can say under which
// checkout it lies (Reference::Checkout), and whether that checkout is another repository (CheckoutNamed) or
// could not be placed (CheckoutUnknown, which makes a local path unresolved).
#include <optional>
#include <string>
#include <vector>

#include "base/credentials.h"
#include "base/lazy_regex.h"
#include "base/path.h"
#include "base/strings.h"
#include "deployables/yaml_frame.h"

namespace tovrik::deployables::internal {
namespace {

// Anchored at both ends, so only the bare expression counts as the workflow's own repository, with
// any spacing inside the braces. A value such as "${{ github.repository }}-docs" does not match
// and is treated as another repository.
const base::LazyRegex kOwnRepository(R"(^\$\{\{\s*github\.repository\s*\}\}$)");

// The flags are independent: a checkout of another repository to a path that cannot be placed has
// both set. When unknown is set, path is empty and must not be compared with anything.
struct WorkflowCheckout {
  std::string path;  // cleaned, relative to the job's workspace; "." for the workspace; empty when unknown
  bool named = false;
  bool unknown = false;
};

// The "@" is part of the prefix, so an action whose name merely begins the same way, such as
// actions/checkout-extra@v1, is not taken for a checkout.
bool IsCheckoutStep(const yaml::Value& step) {
  const std::string* uses = FindString(step, "uses");
  return uses != nullptr && base::HasPrefix(*uses, "actions/checkout@");
}

// The checkout fetches another repository than the workflow's own.
bool NamedCheckout(const yaml::Value& step) {
  const yaml::Value* with = FindMap(step, "with");
  if (with == nullptr) return false;
  const std::string* repository = FindString(*with, "repository");
  if (repository == nullptr) return false;
  std::string_view trimmed = base::TrimSpaceASCII(*repository);
  return !trimmed.empty() && !kOwnRepository->Match(trimmed);
}

// Serves only the checkout_path reference, so it keeps the path as written, uncleaned. A checkout
// without a literal path leaves found false, whereas CheckoutContext still yields an entry for it.
struct CheckoutPath {
  std::string path;
  bool named = false;
  bool found = false;
};

// The declared, literal path of a checkout step.
CheckoutPath CheckoutPathOf(const yaml::Value& step) {
  CheckoutPath out;
  if (!IsCheckoutStep(step)) return out;
  const yaml::Value* with = FindMap(step, "with");
  if (with == nullptr) return out;
  const std::string* path = FindString(*with, "path");
  if (path == nullptr || Dynamic(*path)) return out;
  // The path may still be one that SafeRelative rejects; ReadSteps tests that and reports it as
  // unresolved.
  return {*path, NamedCheckout(step), true};
}

// The checkout a step makes, as later steps see it; nothing for a step that is not a checkout.
std::optional<WorkflowCheckout> CheckoutContext(const yaml::Value& step) {
  if (!IsCheckoutStep(step)) return std::nullopt;
  const yaml::Value* with = FindMap(step, "with");
  // Without inputs the action checks out the workflow's own repository into the workspace root.
  if (with == nullptr) return WorkflowCheckout{".", false, false};
  const bool named = NamedCheckout(step);
  const std::string* path = FindString(*with, "path");
  if (path == nullptr) return WorkflowCheckout{".", named, false};
  // Such a step still yields an entry. Dropping it would let WithCheckout place later paths as if
  // this checkout had never happened.
  if (Dynamic(*path) || !SafeRelative(*path)) return WorkflowCheckout{"", named, true};
  return WorkflowCheckout{base::path::Clean(*path), named, false};
}

// Collects the checkouts of the whole job in step order, for a default that belongs to no single
// step. ReadSteps keeps its own list instead, since there a step may only see the checkouts before
// it.
std::vector<WorkflowCheckout> JobCheckouts(const yaml::Value& job) {
  std::vector<WorkflowCheckout> out;
  const yaml::Value* steps = FindList(job, "steps");
  if (steps == nullptr) return out;
  for (const yaml::Value& step : steps->items()) {
    if (!step.is_map()) continue;
    if (std::optional<WorkflowCheckout> c = CheckoutContext(step)) out.push_back(std::move(*c));
  }
  return out;
}

// The longest covering checkout wins; of two equally long ones, the later.
void WithCheckout(std::string_view path, const std::vector<WorkflowCheckout>& checkouts, Reference& ref) {
  const std::string cleaned = base::path::Clean(path);
  ref.Checkout.clear();
  for (const WorkflowCheckout& c : checkouts) {
    // An unplaced checkout might cover any path, so the flag is set even when a known checkout
    // matches as well. The known ones are still compared, so Checkout can be filled while
    // CheckoutUnknown is true.
    if (c.unknown) {
      ref.CheckoutUnknown = true;
      continue;
    }
    bool covers = base::path::Within(cleaned, c.path);
    // For "lib/app" with checkouts at "." and "lib", the lengths are 1 and 3, so "lib" wins in
    // either order. CheckoutNamed is replaced together with Checkout, so both describe the same
    // checkout.
    if (covers && c.path.size() >= ref.Checkout.size()) {
      ref.Checkout = c.path;
      ref.CheckoutNamed = c.named;
    }
  }
}

// defaults -> run -> working-directory, each level of its type.
const std::string* DefaultsWorkdirOf(const yaml::Value& mapping) {
  const yaml::Value* defaults = FindMap(mapping, "defaults");
  if (defaults == nullptr) return nullptr;
  const yaml::Value* run = FindMap(*defaults, "run");
  return run != nullptr ? FindString(*run, "working-directory") : nullptr;
}

// Gives the shape of a permissions value without its content: "read-all" becomes "scalar", a block
// of scopes "map", and a value that is neither "declared".
std::string StructuralType(const yaml::Value& v) {
  if (v.is_map()) return "map";
  if (v.is_string()) return "scalar";
  return "declared";
}

// Never answers "external"; a caller that knows of a URL or of another repository's checkout
// changes the result itself.
std::string LocalOrUnresolved(std::string_view value) {
  return Dynamic(value) || !SafeRelative(value) ? "unresolved" : "local";
}

Reference WorkflowRef(std::string_view kind, std::string_view value, std::string_view content) {
  std::string qualification = base::HasPrefix(value, "./") ? "local" : "external";
  // Tested last so that it overrides the prefix: "./${{ matrix.dir }}" starts like a local path
  // but ends as unresolved.
  if (Dynamic(value)) qualification = "unresolved";
  // A docker:// image or another address keeps no credentials.
  std::string kept = Bounded(base::WithoutCredentials(value));
  return NewReference(std::string(kind), kept, qualification,
                      {"uses", kept, LineOf(content, "uses:"), "github-workflow-field"});
}

void ReadSteps(const yaml::Value& steps, std::string_view content, Definition& d) {
  // Checkouts of the steps already passed. Each step is judged against this list before its own
  // checkout is added at the end of the loop.
  std::vector<WorkflowCheckout> running;
  for (const yaml::Value& step : steps.items()) {
    if (!step.is_map()) continue;
    if (const std::string* uses = FindString(step, "uses")) {
      d.References.push_back(WorkflowRef("action", *uses, content));
      const yaml::Value* with = FindMap(step, "with");
      const std::string* context = with != nullptr ? FindString(*with, "context") : nullptr;
      // The comparison ignores case, so Docker/Build-Push-Action@v6 matches too. The action
      // reference has already been added, so such a step yields a second reference for its
      // context.
      if (base::HasPrefix(base::ToLowerASCII(*uses), "docker/build-push-action@") && context != nullptr) {
        // A Git URL context is outside the repository, and its credentials never leave the reader.
        const bool external = base::path::IsExternal(*context);
        std::string kept = Bounded(base::WithoutCredentials(*context));
        Reference ref = NewReference("build_context", kept, LocalOrUnresolved(*context),
                                     {"with.context", kept, LineOf(content, "context:"), "github-build-push-action"});
        // A URL does not lie under the workspace, so no checkout is looked up for it.
        if (external) {
          ref.Qualification = Dynamic(*context) ? "unresolved" : "external";
        } else {
          WithCheckout(*context, running, ref);
          // Unknown is tested before named, because a path that cannot be placed cannot be
          // assigned to another repository either. With the own repository at "." and another at
          // "lib", the context "lib/app" becomes external while "app" stays local. A context that
          // is already unresolved is left alone.
          if (ref.Qualification == "local" && ref.CheckoutUnknown) {
            ref.Qualification = "unresolved";
          } else if (ref.Qualification == "local" && ref.CheckoutNamed) {
            ref.Qualification = "external";
          }
        }
        d.References.push_back(std::move(ref));
      }
    }
    if (CheckoutPath cp = CheckoutPathOf(step); cp.found) {
      std::string kept = Bounded(cp.path);
      std::string qualification = !SafeRelative(cp.path) ? "unresolved" : cp.named ? "external" : "local";
      d.References.push_back(NewReference("checkout_path", kept, qualification,
                                          {"with.path", kept, LineOf(content, "path:"), "github-checkout-path"}));
    }
    if (const std::string* wd = FindString(step, "working-directory")) {
      const bool dynamic = Dynamic(*wd);
      // The expression text is not kept; the word "unresolved" stands in for it in both the
      // reference and its evidence.
      std::string kept = dynamic ? "unresolved" : Bounded(*wd);
      Reference ref =
          NewReference("working_directory", kept, LocalOrUnresolved(*wd),
                       {"working-directory", kept, LineOf(content, "working-directory:"), "github-step-field"});
      WithCheckout(dynamic ? "" : std::string_view(*wd), running, ref);
      // Unlike a build context, a directory under another repository's checkout stays "local"
      // here; CheckoutNamed on the reference carries that fact.
      if (ref.Qualification == "local" && ref.CheckoutUnknown) ref.Qualification = "unresolved";
      d.References.push_back(std::move(ref));
    }
    // Must stay last in the loop: added earlier, a checkout would count as already present for its
    // own step's paths.
    if (std::optional<WorkflowCheckout> c = CheckoutContext(step)) running.push_back(std::move(*c));
  }
}

void ReadJob(const std::string& key, const yaml::Value& job, std::string_view content, Definition& d) {
  if (const std::string* uses = FindString(job, "uses")) {
    d.References.push_back(WorkflowRef("reusable_workflow", *uses, content));
  }
  // Looked up with Find, not FindMap, because permissions may be a single word as well as a map.
  if (const yaml::Value* permissions = job.Find("permissions")) {
    d.Evidence.push_back(
        {"job_permissions", StructuralType(*permissions), LineOf(content, "permissions:"), "github-workflow-field"});
  }
  if (const yaml::Value* needs = job.Find("needs")) {
    const int64_t line = LineOf(content, "needs:");
    // One reference for each name: "needs: [build, test]" gives two, sharing the line found above.
    for (const std::string& name : NamesOf(*needs)) {
      std::string kept = Bounded(name);
      d.References.push_back(NewReference("job_needs", kept, "local", {"needs", kept, line, "github-job-dependency"}));
    }
  }
  if (const std::string* wd = DefaultsWorkdirOf(job)) {
    std::string kept = Bounded(*wd);
    const int64_t line = LineOf(content, "working-directory:");
    d.Evidence.push_back({"job." + Bounded(key) + ".defaults.run.working-directory", kept, line, "github-job-default"});
    // A dynamic default is recorded as evidence only; a reference is made just for a literal path.
    if (!Dynamic(*wd)) {
      Reference ref = NewReference("working_directory", kept, LocalOrUnresolved(*wd),
                                   {"defaults.run.working-directory", kept, line, "github-job-default"});
      // The default applies across the job's steps, so it is placed against all of the job's
      // checkouts, not only those before some step.
      WithCheckout(*wd, JobCheckouts(job), ref);
      if (ref.Qualification == "local" && ref.CheckoutUnknown) ref.Qualification = "unresolved";
      d.References.push_back(std::move(ref));
    }
  }
  if (const yaml::Value* steps = FindList(job, "steps")) ReadSteps(*steps, content, d);
}

}  // namespace

// Yields at most one definition. A document without a non-empty jobs map returns the untouched
// result, since recognised is set only at the very end.
DocumentResult GithubDefinitions(const yaml::Value& document, std::string_view content) {
  DocumentResult result;
  const yaml::Value* jobs = FindMap(document, "jobs");
  if (jobs == nullptr || jobs->size() == 0) return result;
  Definition d;
  d.Kind = kinds::kWorkflow;
  d.Provider = providers::kGitHubActions;
  const std::string* name = FindString(document, "name");
  d.Name = name != nullptr && !name->empty() ? Bounded(*name) : "workflow";
  d.Coverage = kCoverageQualified;
  d.Evidence.push_back({"jobs", std::to_string(jobs->size()), LineOf(content, "jobs:"), "github-workflow-map"});
  // The key is sought in the text, not in the parsed tree. YAML 1.1 rules read a bare "on" as a
  // boolean, so a lookup by that string can miss it.
  if (int64_t line = TopLevelKeyLine(content, "on"); line != 0) {
    d.Evidence.push_back({"triggers", "declared", line, "github-workflow-field"});
  }
  if (const std::string* wd = DefaultsWorkdirOf(document)) {
    std::string kept = Bounded(*wd);
    const int64_t line = LineOf(content, "working-directory:");
    d.Evidence.push_back({"defaults.run.working-directory", kept, line, "github-workflow-default"});
    // No checkout is looked up here: checkouts belong to jobs, and this default spans them all.
    if (!Dynamic(*wd)) {
      d.References.push_back(NewReference("working_directory", kept, LocalOrUnresolved(*wd),
                                          {"defaults.run.working-directory", kept, line, "github-workflow-default"}));
    }
  }
  // Sorted keys keep the output order independent of how the map stores its jobs. An entry that is
  // not a map is skipped, though it is included in the count recorded above.
  for (const std::string& key : SortedKeys(*jobs)) {
    if (const yaml::Value* job = FindMap(*jobs, key)) ReadJob(key, *job, content, d);
  }
  if (document.Find("permissions") != nullptr) {
    d.Evidence.push_back({"workflow_permissions", "", LineOf(content, "permissions:"), "github-workflow-field"});
  }
  // One reference stands for the whole text, however many expressions it holds. The search runs
  // over raw content, so an expression inside a run script or a YAML comment counts too.
  if (content.find("${{") != std::string_view::npos) {
    d.References.push_back(NewReference("expression", "unresolved", "unresolved",
                                        {"expression", "", LineOf(content, "${{"), "unexpanded-expression"}));
  }
  result.definitions.push_back(std::move(d));
  result.recognised = true;
  return result;
}

}  // namespace tovrik::deployables::internal
